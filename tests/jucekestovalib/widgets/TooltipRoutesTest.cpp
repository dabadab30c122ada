// Where the editor's tooltips go, on fixture screens built from GUI XML by the builder and driven
// by mouse events: a "text_tooltip" after the "messagemanager" moves the components' own texts
// into a bubble while the parameters' stay in the panel (the other order, or two panels, fails
// the build); the parameter tooltip's popup beside the hovered widget shows for sliders, not for
// text sliders, unless "param-tooltip-popup" says otherwise; and a panel without a "parent" lies
// under the components built after it, one that names the root as its parent over them (the
// line it shows a text in comes to the front either way); and a manager deleted while it shows a
// text hides it.

#include "jucekestovalib/src/widgets/MessageManager.h"
#include "jucekestovalib/src/widgets/Tooltip.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

struct Screen
{
    Screen(const std::string& components, const std::string& shared)
    {
        table.Add(1, {"Cutoff", {}, 0.25f, 0.5f});
        table.Add(2, {"Mode", {"Saw", "Square", "Sine"}, 0.5f, 0.0f});
        root.setSize(400, 300);
        path = files.Write("gui.xml", "<rootnode><sharedcomponents>" + shared
                                          + "</sharedcomponents><components x=\"0\" y=\"0\" w=\"400\" h=\"300\">"
                                          + components + "</components></rootnode>");
        builder = std::make_unique<BuilderTest::TestBuilder>(table, &root);
        built = builder->BuildUI(path, "zeph", false);
    }
    SmartComponent& Find(const std::string& name)
    {
        SmartComponent* found = builder->FindComponent(name);
        if (found == nullptr)
            throw std::runtime_error("no component " + name);
        return *found;
    }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    std::string path;
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    bool built = false;
};

// Runs the message loop until `done` or 10 s (a loaded machine's timers come late).
bool Until(const std::function<bool()>& done)
{
    for (int waited = 0; waited < 10000 && !done(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return done();
}

void Enter(SmartComponent& component)
{
    ZephGuiTest::MouseEventBuilder(component).Move(4, 4);
    component.mouseEnter(ZephGuiTest::MouseEventBuilder(component).At(4, 4).Build());
}

void Leave(SmartComponent& component)
{
    component.mouseExit(ZephGuiTest::MouseEventBuilder(component).At(4, 4).Build());
}

const std::string kPanel = R"(<messagemanager x="0" y="270" w="400" h="20" text-color="FFFFFFFF" bg-color="FF000000"
                                              popup-active="1" popup-bg-color="FF0000FF"/>)";

TEST(TooltipRoutes, ATextTooltipAfterThePanelShowsTextsInABubbleAndParametersInThePanel)
{
    Screen screen(R"(<button title="Go" x="10" y="10" w="60" h="20" text="GO" tooltip="Starts the run"/>
                     <softknob title="Knob" param="Cutoff" x="100" y="10" w="40" h="40"/>)",
                  kPanel + "<text_tooltip/>");
    ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
    MessageManager* panel = screen.builder->GetMessageManager();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(screen.builder->GetTextTooltipManager(), nullptr);
    auto* bubble = dynamic_cast<TooltipBubble*>(screen.builder->GetTextTooltipManager()->GetDisplay());
    ASSERT_NE(bubble, nullptr) << "the text tooltips show in a bubble";

    SmartComponent& button = screen.Find("Go");
    Enter(button);
    EXPECT_TRUE(Until([&] { return bubble->isVisible() && bubble->GetShownText() == "Starts the run"; }))
        << bubble->GetShownText();
    EXPECT_NE(panel->GetMessageLine().GetText(), "Starts the run") << "the panel has no text tooltips";
    Leave(button);
    // The bubble fades out a moment after the pointer leaves.
    EXPECT_TRUE(Until([&] { return !bubble->isVisible(); })) << "the bubble hides once the pointer has left";

    SmartComponent& knob = screen.Find("Knob");
    Enter(knob);
    EXPECT_TRUE(Until([&] { return panel->GetMessageLine().GetText().rfind("Cutoff", 0) == 0; }))
        << panel->GetMessageLine().GetText();
    EXPECT_FALSE(bubble->isVisible()) << "the parameters' tooltips stay out of the bubble";
    Leave(knob);
}

TEST(TooltipRoutes, AMessagePanelAfterATextTooltipOrASecondPanelFailsTheBuild)
{
    for (const std::string& shared : {"<text_tooltip/>" + kPanel, kPanel + kPanel, kPanel + "<text_tooltip/>" + kPanel}) {
        Screen screen(R"(<smartcomponent title="A" x="0" y="0" w="10" h="10"/>)", shared);
        EXPECT_FALSE(screen.built) << shared;
        EXPECT_NE(screen.builder->GetLastError().find("Can't have both \"text_tooltip\" and \"messagemanager\"."),
                  std::string::npos)
            << shared << ": " << screen.builder->GetLastError();
    }
}

// A manager that goes while it shows a text takes the text with it: its display (a bubble, a
// panel, the message line) stays behind it. One that shows nothing leaves its display alone.
TEST(TooltipRoutes, AManagerDeletedWhileItShowsATextHidesItAndOneShowingNothingLeavesItsDisplay)
{
    // No shared section: the builder's own managers do not watch these components.
    Screen plain(R"(<button title="Go" x="10" y="10" w="60" h="20" text="GO" tooltip="Starts the run"/>)", "");
    ASSERT_TRUE(plain.built) << plain.builder->GetLastError();
    SmartComponent& button = plain.Find("Go");

    TooltipBubble bubble;
    auto bubbleManager = std::make_unique<TextTooltipManager>(&bubble);
    bubbleManager->Watch(&button, &button);
    Enter(button);
    ASSERT_TRUE(Until([&] { return bubble.isVisible() && bubble.GetShownText() == "Starts the run"; }));
    bubbleManager.reset();
    EXPECT_TRUE(Until([&] { return !bubble.isVisible(); })) << "the bubble goes with the manager that showed it";

    SmartComponent panel("Panel");
    plain.root.addAndMakeVisible(panel);
    auto panelManager = std::make_unique<TextTooltipManager>(&panel);
    panelManager->Watch(&button, &button);
    Enter(button);
    ASSERT_TRUE(panel.isVisible());
    ASSERT_EQ(panel.GetText(), "Starts the run");
    panelManager.reset();
    EXPECT_FALSE(panel.isVisible()) << "the panel's text goes with its manager";

    panel.setVisible(true);
    auto idle = std::make_unique<TextTooltipManager>(&panel);
    idle->Watch(&button, &button);
    idle.reset();
    EXPECT_TRUE(panel.isVisible()) << "a manager that showed nothing leaves its display as it was";

    // The message line: a knob kept out of the builder's own parameter tooltips.
    Screen screen(R"(<softknob title="Knob" param="Cutoff" param-tooltip="0" x="100" y="10" w="40" h="40"/>)", kPanel);
    ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
    MessageManager* line = screen.builder->GetMessageManager();
    ASSERT_NE(line, nullptr);
    SmartComponent& knob = screen.Find("Knob");
    auto* binding = dynamic_cast<IViewControlled*>(&knob);
    ASSERT_NE(binding, nullptr);
    auto parameters = std::make_unique<ParamTooltipManager>(line);
    parameters->Watch(&knob, binding);
    Enter(knob);
    ASSERT_TRUE(Until([&] { return line->GetMessageLine().GetText().rfind("Cutoff", 0) == 0; }))
        << line->GetMessageLine().GetText();
    parameters.reset();
    EXPECT_TRUE(Until([&] { return !line->GetMessageLine().isVisible(); }))
        << "the value goes with the manager that showed it: " << line->GetMessageLine().GetText();
}

TEST(TooltipRoutes, TheParameterPopupShowsForSlidersAndForWidgetsThatAskForIt)
{
    struct Case
    {
        const char* element;
        bool popup;
    };
    const Case cases[] = {
        {R"(<softknob title="W" param="Cutoff" x="10" y="10" w="40" h="40"/>)", true},
        {R"(<softknob title="W" param="Cutoff" x="10" y="10" w="40" h="40" param-tooltip-popup="0"/>)", false},
        {R"(<textslider title="W" param="Cutoff" x="10" y="10" w="80" h="20"/>)", false},
        {R"(<textslider title="W" param="Cutoff" x="10" y="10" w="80" h="20" param-tooltip-popup="1"/>)", true},
        {R"(<buttoncontrolled title="W" param="Mode" x="10" y="10" w="80" h="20" text="M"/>)", false},
        {R"(<buttoncontrolled title="W" param="Mode" x="10" y="10" w="80" h="20" text="M" param-tooltip-popup="1"/>)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        Screen screen(c.element, kPanel);
        ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
        MessageManager* panel = screen.builder->GetMessageManager();
        ASSERT_NE(panel, nullptr);
        SmartComponent& widget = screen.Find("W");
        Enter(widget);
        // The line describes the widget either way; the popup's delay runs out, and the next
        // refresh shows it where it is allowed.
        ASSERT_TRUE(Until([&] { return !panel->GetMessageLine().GetText().empty(); }));
        ASSERT_TRUE(Until([&] { return !panel->GetPopup().isTimerRunning(); }));
        const std::string line = panel->GetMessageLine().GetText();
        if (c.popup) {
            EXPECT_TRUE(Until([&] { return panel->GetPopup().isVisible(); }));
            const juce::Image image = ZephGuiTest::Snapshot(screen.root);
            const juce::Rectangle<int> at = panel->GetPopup().getBounds();
            EXPECT_TRUE(ZephGuiTest::ProbePixels(
                image, {{"popup background", at.getRight() - 3, at.getCentreY(), juce::Colour(0xFF0000FFu)}}, "param-popup"));
            // No "popup-position" on the element: the popup stands 5 pixels right of the widget,
            // level with its middle.
            const juce::Component* parent = panel->GetPopup().getParentComponent();
            ASSERT_NE(parent, nullptr);
            const juce::Rectangle<int> target = parent->getLocalArea(&widget, widget.getLocalBounds());
            EXPECT_EQ(at.getX(), target.getRight() + 5) << "beside the widget, not over its corner";
            EXPECT_EQ(at.getY(), target.getY() + target.getHeight() / 2 - at.getHeight() / 2);
        } else {
            // Two refreshes after the delay: the popup would have shown by then.
            int refreshes = 0;
            std::string seen = line;
            panel->GetMessageLine().SetText("");
            EXPECT_TRUE(Until([&] {
                if (!panel->GetMessageLine().GetText().empty()) {
                    ++refreshes;
                    panel->GetMessageLine().SetText("");
                }
                return refreshes >= 2;
            }));
            EXPECT_FALSE(panel->GetPopup().isVisible());
        }
        Leave(widget);
    }
}

TEST(TooltipRoutes, APanelWithoutParentLiesUnderTheComponentsAndTheRootAsParentPutsItOverThem)
{
    // An opaque green box over the panel's line.
    const std::string box = R"(<smartcomponent title="Box" x="0" y="260" w="400" h="40" bg-color="FF00FF00"/>)";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "parent named" : "no parent");
        std::string shared = kPanel;
        if (named)
            shared.replace(shared.find("<messagemanager") + 15, 0, " parent=\"View Component\"");
        Screen screen(box, shared);
        ASSERT_TRUE(screen.built) << screen.builder->GetLastError();
        MessageManager* panel = screen.builder->GetMessageManager();
        ASSERT_NE(panel, nullptr);
        // The panel's own black face (its line, hidden while nothing is hovered, comes to the
        // front when it shows a text).
        EXPECT_FALSE(panel->GetMessageLine().isVisible());
        const juce::Image image = ZephGuiTest::Snapshot(screen.root);
        const juce::Colour expected = named ? juce::Colour(0xFF000000u) : juce::Colour(0xFF00FF00u);
        EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"panel area", 390, 280, expected}},
                                             named ? "panel-over" : "panel-under"));
    }
}

} // namespace

// A panel that names its parent joins it once the components and the actions are built, as its
// last child; it is known as "Message Manager" from the shared section on, so an action names it.
TEST(TooltipRoutes, APanelNamingItsParentJoinsItLastAndAnActionNamesIt)
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    root.setSize(400, 300);
    const std::string path = files.Write(
        "gui.xml",
        "<rootnode><sharedcomponents>" + std::string(R"(<messagemanager parent="Panel" x="0" y="170" w="400" h="20"
                                                     text-color="FFFFFFFF" bg-color="FF000000"/>)") +
            R"(</sharedcomponents><components x="0" y="0" w="400" h="300">
                 <smartcomponent title="Panel" x="0" y="100" w="400" h="200">
                   <smartcomponent title="Inner" x="0" y="0" w="400" h="40"/>
                 </smartcomponent>
                 <smartcomponent title="Box" x="0" y="0" w="40" h="40"/>
               </components><actions>
                 <connect title="press" src="Message Manager" signal="MouseDownVoid" dest="Box" slot="CloseComponentVoid"/>
               </actions></rootnode>)");
    BuilderTest::TestBuilder builder(table, &root);
    ASSERT_TRUE(builder.BuildUI(path, "zeph", false)) << builder.GetLastError();
    SmartComponent* line = builder.FindComponent("Message Manager");
    SmartComponent* panel = builder.FindComponent("Panel");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(line->getParentComponent(), panel);
    SmartComponent* inner = builder.FindComponent("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_GT(panel->getIndexOfChildComponent(line), panel->getIndexOfChildComponent(inner))
        << "over the panel's own children";
    EXPECT_EQ(line->getBounds(), juce::Rectangle<int>(0, 170, 400, 20)) << "laid out in its parent";
    SmartComponent* box = builder.FindComponent("Box");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    line->mouseDown(ZephGuiTest::MouseEventBuilder(*line).At(4, 4).Build());
    EXPECT_FALSE(box->isVisible()) << "the action that names the panel was connected";
}
