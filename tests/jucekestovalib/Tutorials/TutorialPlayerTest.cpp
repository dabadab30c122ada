// The tutorial player on a small editor built from GUI XML with the real tutorial widgets: the
// list shows the tutorials by category, a click on a list button starts one, each condition ends
// its step (a click on a listened component, a parameter change, a signal, Next, the timer), a
// step's settings apply on entry and the closing step on close, the step counter and texts
// follow, and the overlay darkens all but the framed component.

#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"
#include "jucekestovalib/src/Tutorials/TutoListComponent.h"
#include "jucekestovalib/src/Tutorials/TutoTextDisplay.h"
#include "jucekestovalib/src/Tutorials/TutorialAction.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// The tests rely on these places. Osc Panel covers x 10 to 110 and y 10 to 60, the tutorial's own
// panel starts at y 200, and the overlay comes last and covers everything. Two tests also search
// this text for a whole element, the overlay's or the title's, so a change to either must be made
// there too.
constexpr const char* kGui = R"(<rootnode><components x="0" y="0" w="400" h="300">
  <button title="Osc Panel" x="10" y="10" w="100" h="50"/>
  <button title="Filter Panel" x="150" y="10" w="100" h="50"/>
  <tuto-list title="Tuto_List" x="270" y="10" w="120" h="150"/>
  <smartcomponent title="Tutorial_Main" x="0" y="200" w="400" h="100">
    <smartcomponent title="Tutorial_Title" x="0" y="0" w="200" h="20"/>
    <zoomablecomponent title="Tuto Text Viewport" x="0" y="20" w="300" h="80" attached_comp="Tutorial_TextDisplay" zooming="0">
      <tuto_text_display title="Tutorial_TextDisplay" x="0" y="0" w="300" h="10"/>
    </zoomablecomponent>
    <smartcomponent title="tuto_TextBox" x="300" y="0" w="100" h="100">
      <smartcomponent title="tuto_TextBox_Steps" x="0" y="0" w="100" h="20"/>
      <button title="tuto_TextBox_Close" x="0" y="30" w="100" h="20"/>
      <button title="tuto_TextBox_Next" x="0" y="60" w="100" h="20" text="Next"/>
    </smartcomponent>
  </smartcomponent>
  <tuto_focus_component title="Tutorial_Focus" x="0" y="0" w="400" h="300"/>
</components>
<actions><tuto_action title="Tutorial" param="Host"/></actions></rootnode>)";

using Files = std::map<std::string, std::string>;

// Builds the whole editor in its constructor and keeps the outcome instead of failing, so a test
// must check `built` before it uses the action, the list, the overlay or the display.
class Player
{
public:
    // The parameters, the tutorial files and the flags are all in place before BuildUI runs.
    explicit Player(const Files& tutorials, const std::string& gui = kGui, std::uint32_t flags = 0)
    {
        table.Add(1, {"Host", {"Unknown", "Ableton Live 11 Suite"}, 0.0f, 0.0f});
        // Neither number equals 0.75 or 0.1, the values the tour sets, so a setting that was not
        // applied shows up.
        table.Add(2, {"Cutoff", {}, 0.25f, 0.5f});
        // Five items, so item 3 maps to 3 / (5 - 1) = 0.75.
        table.Add(3, {"Wave", {"Saw", "Square", "Sine", "Noise", "Pulse"}, 0.0f, 0.0f});
        for (const auto& [name, body] : tutorials)
            files.Write("gui_xml/tutorials/" + name + ".xml", body);
        root = std::make_unique<SmartComponent>("View Component");
        root->setSize(400, 300);
        root->setVisible(true);
        builder = std::make_unique<BuilderTest::TestBuilder>(table, root.get());
        if (flags != 0)
            builder->SetBuildFlags(flags);
        built = builder->BuildUI(files.Write("gui.xml", gui), "", false);
        error = builder->GetLastError();
        // The casts give null for a missing name as well as for a component of another type, and
        // the tests read that as a failed build.
        action = dynamic_cast<TutorialAction*>(builder->FindAction("Tutorial"));
        list = dynamic_cast<TutoListComponent*>(builder->FindComponent("Tuto_List"));
        overlay = dynamic_cast<TutoFocusComponent*>(builder->FindComponent("Tutorial_Focus"));
        display = dynamic_cast<TutoTextDisplay*>(builder->FindComponent("Tutorial_TextDisplay"));
    }
    SmartComponent* Component(const std::string& name) const { return builder->FindComponent(name); }
    // A button takes a release only under the pointer, which these off-screen events lack: the
    // button is held highlighted for the click.
    static void ClickOn(SmartComponent& target)
    {
        target.SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(target).Click(5, 5);
        target.SetForcedHighlight(false);
    }
    // The name must exist in the GUI, since the result of the search is used without a check.
    void Click(const std::string& name) { ClickOn(*Component(name)); }
    // The counter as the user sees it, counted from 1: "1/3" is step 0 of three.
    std::string Steps() const { return list->GetStepsLabel()->GetText(); }
    // The first text is the title when the screen has one. A display without texts gives an empty
    // string.
    std::string FirstText() const
    {
        const auto& children = display->GetChildEntries();
        return children.empty() ? std::string() : children.front().mChild->GetText();
    }
    // Runs the message loop until `done` or ten seconds have passed (a loaded machine runs timers late).
    template <typename F>
    bool WaitFor(F done)
    {
        // 2000 rounds of 5 milliseconds make the ten seconds. The condition is tested before each
        // round, so one that already holds returns without running the loop.
        for (int i = 0; i < 2000 && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        // Asked once more after the loop, so the condition must be one that can be evaluated
        // repeatedly without changing anything.
        return done();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // builder goes before the root component and the table it was given. The plain pointers below
    // own nothing.
    BuilderTest::GuiFiles files;
    ParameterTable table;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<BuilderTest::TestBuilder> builder;
    bool built = false;
    std::string error;
    TutorialAction* action = nullptr;
    TutoListComponent* list = nullptr;
    TutoFocusComponent* overlay = nullptr;
    TutoTextDisplay* display = nullptr;
};

// Three steps, each ended in another way: a click, a parameter change, then Next. The first set
// belongs to the "Oscillators" step, and set_on_close is no step of its own, so the counter ends
// at 3. No category is given, so the tour appears under the default one.
const char* const kTour = R"(<rootnode>
  <set><multiple_params param="Cutoff" title="Set:0.75"/><multiple_params param="Wave" title="SetToMapped:3"/></set>
  <screen title="Oscillators" text="Click the oscillator panel." cond="mouseClick" listeners="Osc Panel" force-to-next="1" waiting-time="-1"/>
  <screen title="Filter" text="Turn the cutoff." cond="paramChangedOnly" param="Cutoff" force-to-next="1" waiting-time="-1"/>
  <screen title="Done" text="Press Next." cond="next" components="Filter Panel"/>
  <set_on_close><multiple_params param="Cutoff" title="Set:0.1"/></set_on_close>
</rootnode>)";

// Plays one tour from the list button to the closing step, in the order a user would, so each
// check depends on the step reached by the one before.
TEST(TutorialPlayer, TheListStartsATourWhoseConditionsEndTheSteps)
{
    Player p(Files{{"01_Learn_Tour", kTour}, {"02_Routing", "<rootnode><category title=\"Basics\"/></rootnode>"}});
    ASSERT_TRUE(p.built) << p.error;
    ASSERT_NE(p.action, nullptr);
    ASSERT_NE(p.list, nullptr);
    // The categories come sorted by name and not in file order: "Basics" belongs to the second
    // file. The tour's button is therefore the second one.
    EXPECT_EQ(p.list->GetCategories(), (std::vector<std::string>{"Basics", "Learn The Instrument"}));
    const std::vector<Button*> buttons = p.list->GetTutorialButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[1]->GetText(), "Learn") << "the display name";
    EXPECT_FALSE(p.overlay->isVisible()) << "idle: the overlay is hidden";

    Player::ClickOn(*buttons[1]);
    // Compared by name, because a button's place follows the categories and need not be the
    // tutorial's index.
    ASSERT_EQ(p.action->GetCurrentTutorialIndex(), p.action->FindTutorialByName("01_Learn_Tour"));
    EXPECT_TRUE(p.overlay->isVisible());
    EXPECT_EQ(p.Steps(), "1/3");
    EXPECT_EQ(p.FirstText(), "Oscillators");
    EXPECT_FLOAT_EQ(p.table.Find(2)->mValue, 0.75f) << "the step's setting";
    // "SetToMapped:3" is turned into the parameter's range only here, on entering the step: 3 / (5
    // - 1) = 0.75.
    EXPECT_FLOAT_EQ(p.table.Find(3)->mValue, 0.75f) << "item 3 of 5, mapped";
    EXPECT_FALSE(p.list->GetNextButton()->isVisible()) << "a click step hides Next";
    // The screen names no components to frame, so the listened one is framed. The point lies
    // within Osc Panel, which begins at 10, 10.
    EXPECT_EQ(p.overlay->GetFocusRectangles().containsPoint({20, 20}), true) << "the listened panel is framed";

    p.Click("Filter Panel"); // not listened: nothing
    EXPECT_EQ(p.Steps(), "1/3");
    p.Click("Osc Panel");
    EXPECT_EQ(p.Steps(), "2/3") << "the click moved on at once (waiting time -1)";

    // The call stands in for the editor's notice of a changed parameter. Id 3 is Wave, while the
    // step waits for Cutoff, which is id 2.
    p.action->UpdateViewFromModel(3); // another parameter
    EXPECT_EQ(p.Steps(), "2/3");
    p.action->UpdateViewFromModel(2);
    EXPECT_EQ(p.Steps(), "3/3");
    // The same button serves both purposes: on the last step its text changes from "Next" to
    // "Close".
    EXPECT_EQ(p.list->GetNextButton()->GetText(), "Close");
    EXPECT_TRUE(p.list->GetNextButton()->isVisible());

    p.Click("tuto_TextBox_Next");
    EXPECT_EQ(p.action->GetCurrentTutorialIndex(), -1) << "Next on the last step closes";
    EXPECT_FLOAT_EQ(p.table.Find(2)->mValue, 0.1f) << "the closing step applied";
    EXPECT_FALSE(p.overlay->isVisible());
    // The check starts tutorials itself, so it has to run after the tour and must put the player
    // back to idle.
    EXPECT_TRUE(p.builder->CheckTutorialsAreValid()) << p.builder->GetLastError();
    EXPECT_EQ(p.action->GetCurrentTutorialIndex(), -1) << "the check leaves no tutorial running";
}

// Four steps without force-to-next: a click that only reveals Next, a Next that starts a wait, a
// signal with a waiting time, and a plain last step.
TEST(TutorialPlayer, ConditionsWithoutForceRevealNextAndTimersMoveOn)
{
    Player p(Files{{"T", R"(<rootnode>
      <screen title="A" cond="mouseClick" listeners="Osc Panel"/>
      <screen title="B" cond="next" waiting-time="30"/>
      <screen title="C" cond="signal" src="Osc Panel" signal="MouseUpVoid" waiting-time="20"/>
      <screen title="D"/></rootnode>)"}});
    ASSERT_TRUE(p.built) << p.error;
    p.action->StartTutorial(0);
    EXPECT_EQ(p.Steps(), "1/4");
    p.Click("Osc Panel");
    EXPECT_EQ(p.Steps(), "1/4") << "without force-to-next the click only reveals Next";
    EXPECT_TRUE(p.list->GetNextButton()->isVisible());
    p.Click("tuto_TextBox_Next");
    EXPECT_EQ(p.Steps(), "2/4");
    p.Click("tuto_TextBox_Next");
    // No message loop has run since the click, so the timer of 30 milliseconds cannot have fired
    // yet and the check does not depend on the machine's speed.
    EXPECT_EQ(p.Steps(), "2/4") << "Next with a waiting time moves on only when it has passed";
    EXPECT_TRUE(p.WaitFor([&] { return p.Steps() == "3/4"; })) << p.Steps();
    EXPECT_EQ(p.FirstText(), "C");
    // Still on the third step with no timer running, so the move to the fourth below must come
    // from the signal and not from time passing.
    EXPECT_TRUE(p.WaitFor([&] { return p.Steps() == "3/4" && !p.action->IsStepTimerRunning(); }));
    SignalSlotEntry entry;
    // Checked first, because without this signal the wait below would run its full ten seconds and
    // then fail without saying why.
    ASSERT_TRUE(p.Component("Osc Panel")->GetSignal("MouseUpVoid", entry)) << "the button's mouse-up signal";
    p.Click("Osc Panel");
    EXPECT_TRUE(p.WaitFor([&] { return p.Steps() == "4/4"; })) << "the source's signal ends the step";
}

// An index outside the list is ignored quietly, while a step that cannot be shown throws to the
// caller. The builder's check turns that same exception into a false result and an error text.
TEST(TutorialPlayer, StartingOutsideTheListAndBadStepsAreRefusedSafely)
{
    Player p(Files{{"T", R"(<rootnode><screen title="A" cond="next" highlight="Missing Component"/></rootnode>)"}});
    ASSERT_TRUE(p.built) << p.error;
    // The list holds one tutorial, so 5 is past its end and -1 before its start.
    p.action->StartTutorial(5);
    p.action->LaunchTutorial(-1);
    EXPECT_EQ(p.action->GetCurrentTutorialIndex(), -1) << "an index outside the list is ignored";
    EXPECT_THROW(p.action->StartTutorial(0), std::exception) << "a highlight naming no component";
    {
        // Opened only now, so that the failed start above is not counted among the messages of the
        // check.
        ZephTest::LogCapture log({"gui"});
        EXPECT_FALSE(p.builder->CheckTutorialsAreValid());
        EXPECT_EQ(p.builder->GetLastError(), "[XML] Fail to load tutorial T") << "the error text names the tutorial";
        const std::vector<std::string> errors = log.Messages("gui", "error");
        // Two errors in a fixed order: first the cause, then the summary that also becomes the
        // last error. The test stops here on another count, since both are indexed below.
        ASSERT_EQ(errors.size(), 2u) << log.All();
        EXPECT_NE(errors[0].find("[XML] Tutorial T: "), std::string::npos) << log.All();
        EXPECT_NE(errors[0].find("Highlight comp  Missing Component does not exists."), std::string::npos)
            << "the log says what failed first: " << log.All();
        EXPECT_NE(errors[1].find("[XML] Fail to load tutorial T"), std::string::npos) << errors[1];
    }
    // The name is cut at the word that is a number, along with everything after it: "11 Suite"
    // goes. A name without a number stays whole.
    EXPECT_EQ(TutorialAction::ReduceHostName("Ableton Live 11 Suite"), "Ableton Live");
    EXPECT_EQ(TutorialAction::ReduceHostName("Steinberg Cubase 13"), "Steinberg Cubase");
    EXPECT_EQ(TutorialAction::ReduceHostName("Bitwig Studio"), "Bitwig Studio");
    // The escapes are written between semicolons: ";amp;" gives an ampersand and ";lt;" a
    // less-than sign.
    EXPECT_EQ(TutoTextDisplay::UnescapeText("Fish ;amp; Chips ;lt;3"), "Fish & Chips <3");
    // An "&amp" without its closing semicolon is replaced by a space.
    EXPECT_EQ(TutoTextDisplay::UnescapeText("A&ampB"), "A B");
}

// Checks the frame twice at the same points, once in the drawn pixels and once in the mouse
// handling, since the two must agree for the user.
TEST(TutorialPlayer, TheOverlayDarkensAllButTheFramedComponent)
{
    Player p(Files{{"T", R"(<rootnode><screen title="A" cond="next" components="Osc Panel"/></rootnode>)"}});
    ASSERT_TRUE(p.built) << p.error;
    p.root->setOpaque(true);
    p.action->StartTutorial(0);
    const juce::Image shot = ZephGuiTest::Snapshot(*p.overlay);
    // The overlay begins at 0, 0, so its pixels have the GUI's coordinates. This point lies on no
    // panel, and 60, 35 below is the middle of Osc Panel.
    const juce::Colour outside = shot.getPixelAt(200, 120);
    const juce::Colour inside = shot.getPixelAt(60, 35);
    EXPECT_GE(outside.getAlpha(), 100) << "dimmed outside the frame";
    EXPECT_EQ(inside.getAlpha(), 0) << "clear inside the framed component";
    // When hitTest returns false, JUCE offers the mouse event to the component behind, here the
    // framed button.
    EXPECT_FALSE(p.overlay->hitTest(60, 35)) << "clicks pass inside the frame";
    EXPECT_TRUE(p.overlay->hitTest(200, 120)) << "and are swallowed outside";
    // The point lies in Tutorial_Main, which starts at y 200. It is not framed, yet it must take
    // clicks, or Next and Close could not be reached.
    EXPECT_FALSE(p.overlay->hitTest(10, 250)) << "the tutorial's own panel stays usable";
    EXPECT_EQ(p.overlay->GetOutlineCount(), 1u);
}

// A GUI whose overlay names a main viewport ("Main View", 180 high over 600 of content), or one
// that names `viewport`.
std::string WithMainViewport(const std::string& viewport = "Main View")
{
    // Works on a copy, so kGui stays as it is for the other tests.
    std::string gui = kGui;
    const std::string focus = R"(<tuto_focus_component title="Tutorial_Focus" x="0" y="0" w="400" h="300"/>)";
    // The viewport is put in front of the overlay element, so the overlay still comes last. The
    // text searched for must match kGui to the letter: if it is not found, replace throws
    // std::out_of_range.
    gui.replace(gui.find(focus), focus.size(),
                R"(<zoomablecomponent title="Main View" x="0" y="0" w="260" h="180" attached_comp="Main Content" zooming="0">)"
                R"(<smartcomponent title="Main Content" x="0" y="0" w="260" h="600" check-bounds="0"/></zoomablecomponent>)"
                R"(<tuto_focus_component title="Tutorial_Focus" x="0" y="0" w="400" h="300" viewport=")" + viewport + R"("/>)");
    return gui;
}

// With a main viewport the focus zones are places of its content: scrolled by 100 pixels, a zone's
// frame stands 100 pixels higher; the wheel over the overlay goes to the content. A viewport name
// that names nothing stops the build with its text.
TEST(TutorialPlayer, TheOverlaysZonesScrollWithTheMainViewport)
{
    // No tutorial is started: the zones are set by hand and UpdateFocusArea turns them into the
    // framed rectangles.
    Player p(Files{{"T", R"(<rootnode><screen title="A" cond="next"/></rootnode>)"}}, WithMainViewport());
    ASSERT_TRUE(p.built) << p.error;
    ASSERT_NE(p.overlay->GetMainViewport(), nullptr);
    // The zone spans y 150 to 180, so it holds 40, 160. Scrolled by 100 it spans 50 to 80, which
    // holds 40, 60 and no longer the first point.
    p.overlay->zones = juce::RectangleList<int>(juce::Rectangle<int>(20, 150, 50, 30));
    p.overlay->UpdateFocusArea();
    EXPECT_TRUE(p.overlay->GetFocusRectangles().containsPoint({40, 160}));
    auto& viewport = p.overlay->GetMainViewport()->GetViewport();
    viewport.setViewPosition(0, 100);
    // A viewport limits its position to what the content allows. With 600 of content in a height
    // of 180 there are 420 to scroll, so 100 is taken as it is.
    ASSERT_EQ(viewport.getViewArea().getY(), 100);
    // The rectangles are worked out from the scroll position at the time of the call, so it is
    // called again after the scroll.
    p.overlay->UpdateFocusArea();
    EXPECT_TRUE(p.overlay->GetFocusRectangles().containsPoint({40, 60})) << "moved up by the scroll";
    EXPECT_FALSE(p.overlay->GetFocusRectangles().containsPoint({40, 160}));
    juce::MouseWheelDetails wheel{};
    // A negative delta scrolls down, towards larger y, and from 100 there is still room to move.
    wheel.deltaY = -1.0f;
    p.overlay->mouseWheelMove(ZephGuiTest::MouseEventOn(*p.overlay, {100.0f, 100.0f}, {100.0f, 100.0f}), wheel);
    EXPECT_GT(viewport.getViewArea().getY(), 100) << "the wheel scrolls the content under the overlay";

    // There are no tutorials here, so the error can only come from the viewport's name.
    Player missing(Files{}, WithMainViewport("Nowhere"));
    EXPECT_FALSE(missing.built);
    EXPECT_NE(missing.error.find("Tutorial_Focus: viewport comp Nowhere not found."), std::string::npos) << missing.error;
}

// Without the tutorial's title the build fails with its text, unless the builder tolerates
// missing components: then the GUI builds and no tutorial starts.
TEST(TutorialPlayer, AMissingComponentFailsTheBuildUnlessTheBuilderToleratesIt)
{
    std::string gui = kGui;
    const std::string title = R"(<smartcomponent title="Tutorial_Title" x="0" y="0" w="200" h="20"/>)";
    // As above, the element must stand in kGui letter for letter, or erase throws
    // std::out_of_range.
    gui.erase(gui.find(title), title.size());
    const Files tour{{"T", R"(<rootnode><screen title="A" cond="next" components="Osc Panel"/></rootnode>)"}};
    Player strict(tour, gui);
    EXPECT_FALSE(strict.built);
    EXPECT_NE(strict.error.find("TutoTitle Tutorial_Title not found."), std::string::npos) << strict.error;
    // The same GUI and the same tour, with only the flag changed, so the difference in outcome
    // comes from the flag.
    Player tolerant(tour, gui, UIBuilder::kFlagTolerateMissingComponents);
    ASSERT_TRUE(tolerant.built) << tolerant.error;
    // The index is valid, and the call must return without throwing and without showing the
    // overlay.
    tolerant.action->StartTutorial(0);
    EXPECT_FALSE(tolerant.overlay->isVisible()) << "no tutorial starts without its title";
}

// Each text's block holds the text as it is drawn (its font at the style's size in points), so
// that a long text's last lines are not cut off by the next block.
TEST(TutorialPlayer, ATextBlockHoldsItsTextAsDrawn)
{
    // The screen has no title, so the two body texts are the only blocks in the display.
    Player p(Files{{"T", R"(<rootnode><screen cond="next" components="Osc Panel">
      <body style="body" text="A long text that needs several lines in a narrow display: every one of them must fit in its own block, above the next."/>
      <body style="body" text="Next."/></screen></rootnode>)"}});
    ASSERT_TRUE(p.built) << p.error;
    p.action->StartTutorial(0);
    const auto& children = p.display->GetChildEntries();
    ASSERT_EQ(children.size(), 2u);
    SmartComponent& first = *children[0].mChild;
    // Lays the text out a second time, apart from the display, with the block's own font and
    // width, to find the height it really needs.
    juce::GlyphArrangement drawn;
    drawn.addJustifiedText(first.GetEffectiveFont(), juce::String(first.GetText()), 0.0f, 0.0f,
                           static_cast<float>(first.getWidth()), juce::Justification::horizontallyJustified);
    // A count of -1 takes all glyphs from the first one on, and true includes the white space.
    const float height = drawn.getBoundingBox(0, -1, true).getHeight();
    // Makes sure that the text wraps at all. With a single line the next check would prove nothing
    // about long texts.
    EXPECT_GT(height, 2.0f * first.GetEffectiveFont().getHeight()) << "several lines";
    EXPECT_GE(static_cast<float>(first.getHeight()), height) << "the block holds them";
    // Equal, not just greater: the blocks follow each other with neither a gap nor an overlap.
    EXPECT_EQ(children[1].mChild->getY(), first.getBottom()) << "the next block starts below";
}

} // namespace
