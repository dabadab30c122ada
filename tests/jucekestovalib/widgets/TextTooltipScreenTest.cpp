// Components' own tooltip texts in the message manager, on a test screen built by the real
// builder, shown in a window of the test display and driven with the X server's test pointer:
// with "text-popup-active" resting on a button with a tooltip shows its text in the bubble at that
// button's popup position, also after the bubble has shown a knob's value elsewhere; a click on
// the button ends its tip in the line until the pointer comes back; and the bubble of
// "text_tooltip" fades out when its component goes.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/src/widgets/MessageManager.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace text_tooltip_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace XWindow = Zeph::HostTool::XWindow;

const juce::Colour kBubble(0xFF0000FFu);

class TextTooltipScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameters.Add(1, {"Cutoff", {}, 0.25f, 0.5f});
        const std::string path = files.Write("tooltip_page.xml", R"(<rootnode><sharedcomponents>
          <messagemanager x="0" y="270" w="400" h="20" text-color="FFFFFFFF" bg-color="FF000000" popup-active="1"
            text-popup-active="1" popup-bg-color="FF0000FF" popup-text-color="FFFFFFFF"/>
        </sharedcomponents><components x="0" y="0" w="400" h="300" bg-color="FF141519">
          <button title="Go" x="20" y="40" w="60" h="24" text="GO" bg-color="FF23272C" tooltip="Starts the run"
            popup-position="66,0"/>
          <softknob title="Knob" param="Cutoff" x="200" y="160" w="40" h="40" popup-position="46,8"/>
        </components></rootnode>)");
        ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
        panel = builder.GetMessageManager();
        tips = builder.GetTextTooltipManager();
        ASSERT_NE(tips, nullptr);
        ASSERT_NE(panel, nullptr);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override { WidgetScreen::Hide(root); }

    juce::Rectangle<int> InRoot(juce::Component& component)
    {
        return root.getLocalArea(&component, component.getLocalBounds());
    }
    // The pointer on the component's middle, then the bubble waited for at the component's popup
    // position (`offset` from its top left); false when it did not come there.
    bool RestOn(const std::string& name, juce::Point<int> offset)
    {
        SmartComponent* component = builder.FindComponent(name);
        if (component == nullptr)
            return false;
        const juce::Rectangle<int> target = InRoot(*component);
        if (!XWindow::Move(window, target.getCentreX(), target.getCentreY(), [] { WidgetScreen::RunMessageLoop(20); }))
            return false;
        return ZephGuiTest::PumpUntil([&] {
            TooltipComponent& bubble = panel->GetPopup();
            const juce::Rectangle<int> at = InRoot(bubble);
            return bubble.isShowing() && at.getPosition() == target.getPosition() + offset;
        });
    }
    // The bubble's body on the screen, at its right end.
    void ExpectBubbleShown(const char* label)
    {
        const juce::Rectangle<int> at = InRoot(panel->GetPopup());
        juce::Image image;
        for (int i = 0; i < 50; ++i) {
            image = WidgetScreen::Capture(window);
            if (image.isValid() && image.getPixelAt(at.getRight() - 3, at.getCentreY()).getARGB() == kBubble.getARGB())
                break;
        }
        EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"the bubble's body", at.getRight() - 3, at.getCentreY(), kBubble, 8}},
                                             label));
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (std::string(label) + ".png"));
    }

    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
    MessageManager* panel = nullptr;
    TextTooltipManager* tips = nullptr;
    unsigned long window = 0;
};

TEST_F(TextTooltipScreen, ATooltipTextShowsInTheBubbleBesideItsComponent)
{
    ASSERT_TRUE(RestOn("Go", {66, 0})) << "no bubble beside the button";
    EXPECT_EQ(panel->GetPopup().GetText(), "Starts the run");
    ExpectBubbleShown("text-popup-button");
    ASSERT_TRUE(RestOn("Knob", {46, 8})) << "no bubble beside the knob";
    ASSERT_TRUE(RestOn("Go", {66, 0})) << "the bubble did not come back beside the button";
    EXPECT_EQ(panel->GetPopup().GetText(), "Starts the run");
    ExpectBubbleShown("text-popup-button-again");
}

// The line shows the button's tip while the pointer rests on it; a click there hides it and nothing
// brings it back (the tip's refresh has stopped) until the pointer leaves and comes again.
TEST_F(TextTooltipScreen, AClickOnAComponentEndsItsTipUntilThePointerComesBack)
{
    SmartComponent& line = panel->GetMessageLine();
    const auto pump = [] { WidgetScreen::RunMessageLoop(20); };
    ASSERT_TRUE(XWindow::Move(window, 50, 52, pump));
    ASSERT_TRUE(ZephGuiTest::PumpUntil([&] { return line.isVisible() && line.GetText() == "Starts the run"; }))
        << "the tip in the line: \"" << line.GetText() << "\"";
    ASSERT_TRUE(XWindow::Button(window, 1, 50, 52, true, pump));
    ASSERT_TRUE(XWindow::Button(window, 1, 50, 52, false, pump));
    ASSERT_TRUE(ZephGuiTest::PumpUntil([&] { return !line.isVisible(); })) << "the click leaves the tip shown";
    EXPECT_FALSE(tips->isTimerRunning()) << "the tip's refresh would bring it back";
    EXPECT_EQ(tips->GetCurrent(), nullptr);
    // No text left in the panel's black band.
    const juce::Image image = WidgetScreen::Capture(window);
    int lit = 0;
    for (int y = 271; y < 289; ++y)
        for (int x = 0; x < 400; ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.5f)
                ++lit;
    EXPECT_EQ(lit, 0) << "text pixels in the message panel";
    if (lit != 0)
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "text-tip-clicked.png");
    ASSERT_TRUE(XWindow::Move(window, 300, 100, pump));
    ASSERT_TRUE(XWindow::Move(window, 50, 52, pump));
    EXPECT_TRUE(ZephGuiTest::PumpUntil([&] { return line.isVisible() && line.GetText() == "Starts the run"; }))
        << "the tip comes back with the pointer";
}

// The bubble of "text_tooltip" shows the hovered button's text beside it; when the button goes
// while its tip shows (a panel that drops it), the bubble fades out with it.
TEST_F(TextTooltipScreen, TheBubbleOfAComponentThatGoesFadesOut)
{
    // A screen of its own, with the bubble instead of the message manager.
    WidgetScreen::Hide(root);
    SmartComponent bubbleRoot{"View Component"};
    TestBuilder bubbleBuilder{parameters, &bubbleRoot};
    const std::string path = files.Write("bubble_page.xml", R"(<rootnode><sharedcomponents><text_tooltip/></sharedcomponents>
        <components x="0" y="0" w="300" h="200" bg-color="FF141519">
          <smartcomponent title="Holder" x="10" y="10" w="200" h="100">
            <button title="Go" x="10" y="30" w="60" h="24" text="GO" bg-color="FF23272C" tooltip="Starts the run"/>
          </smartcomponent>
        </components></rootnode>)");
    ASSERT_TRUE(bubbleBuilder.BuildUI(path, "", false)) << bubbleBuilder.GetLastError();
    ASSERT_NE(bubbleBuilder.GetTextTooltipManager(), nullptr);
    auto* bubble = dynamic_cast<TooltipBubble*>(bubbleBuilder.GetTextTooltipManager()->GetDisplay());
    ASSERT_NE(bubble, nullptr);
    SmartComponent* holder = bubbleBuilder.FindComponent("Holder");
    SmartComponent* go = bubbleBuilder.FindComponent("Go");
    ASSERT_TRUE(holder != nullptr && go != nullptr);
    const unsigned long screen = WidgetScreen::Show(bubbleRoot);
    ASSERT_NE(screen, 0u) << "the screen has no window";
    const auto pump = [] { WidgetScreen::RunMessageLoop(20); };
    ASSERT_TRUE(XWindow::Move(screen, 50, 52, pump));
    EXPECT_TRUE(ZephGuiTest::PumpUntil([&] { return bubble->isShowing() && bubble->GetShownText() == "Starts the run"; }))
        << "no bubble over the button: \"" << bubble->GetShownText() << "\"";
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS");
        keep != nullptr && *keep == '1' && bubble->getPeer() != nullptr)
        ZephGuiTest::WritePng(WidgetScreen::Capture(reinterpret_cast<unsigned long>(bubble->getPeer()->getNativeHandle())),
                              ZephGuiTest::ArtifactFolder() / "text-tooltip-bubble.png");
    holder->removeChildComponent(go);
    holder->RemoveSmartChild(go);
    EXPECT_TRUE(ZephGuiTest::PumpUntil([&] { return !bubble->isVisible(); })) << "the bubble stays after its button went";
    WidgetScreen::Hide(bubbleRoot);
}

} // namespace text_tooltip_screen_test
