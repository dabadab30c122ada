// Tabbed groups built from GUI XML: the buttons show one page at a time and report the change in
// order, the controlled group follows and writes its parameter, the sliding group's ticks (run by
// hand) place the pages where the eased progress puts them, and the easing curves' ends and
// chosen points.

#include "BuiltGui.h"

#include "jucekestovalib/src/actions/layout/Easing.h"
#include "jucekestovalib/src/actions/layout/TabbedGroup.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <boost/any.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ActionsTest;
using Kestova::JuceKestovaLib::ApplyEasing;
using Kestova::JuceKestovaLib::Button;
using Kestova::JuceKestovaLib::GetEasingType;
using Kestova::JuceKestovaLib::SlidingTabbedGroupControlled;
using Kestova::JuceKestovaLib::TabbedGroup;
using Kestova::JuceKestovaLib::TabbedGroupControlled;

// Four tab buttons over four pages that fill the stage below them.
std::string Pages(int count)
{
    // The buttons stand 60 pixels apart in the top row, so B2 is at x = 120. The pages lie on top
    // of each other inside the stage, and their positions count from the stage's corner: a page at
    // rest is at 0, 0.
    std::string text = R"(<components x="0" y="0" w="400" h="300">)";
    for (int i = 0; i < count; ++i)
        text += "<button title=\"B" + std::to_string(i) + "\" x=\"" + std::to_string(i * 60) +
                "\" y=\"0\" w=\"50\" h=\"20\" text=\"" + std::to_string(i) + "\"/>";
    text += R"(<smartcomponent title="Stage" x="0" y="30" w="400" h="270">)";
    for (int i = 0; i < count; ++i)
        text += "<smartcomponent title=\"P" + std::to_string(i) + "\" x=\"0\" y=\"0\" w=\"400\" h=\"270\"/>";
    // The Off widget lies outside the stage and takes part only when a controller names it as
    // component_off.
    text += "</smartcomponent><smartcomponent title=\"Off\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></components>";
    return text;
}

std::string Controllers(int count)
{
    // Pairs button i with page i. The order of these elements gives the index that the slots,
    // signals and parameter positions use.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<controller control=\"B" + std::to_string(i) + "\" component=\"P" + std::to_string(i) + "\"/>";
    return text;
}

// A left click in the middle of the component as JUCE delivers it (the pointer counts as over it).
void Click(SmartComponent& component)
{
    // Marks the component as hovered for the length of the click, since the real pointer is
    // somewhere else. It is undone at the end so that the next click starts from the normal state.
    component.SetForcedHighlight(true);
    const juce::Point<float> at(static_cast<float>(component.getWidth()) / 2.0f,
                                static_cast<float>(component.getHeight()) / 2.0f);
    // The press position equals the current position and the drag flag is false, so the sequence
    // is a plain click and not a drag.
    const auto event = [&](juce::ModifierKeys mods) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, juce::Time::getCurrentTime(), at,
                                juce::Time::getCurrentTime(), 1, false);
    };
    // Enter, press, release and exit follow in the order a real pointer causes them; the button
    // modifier is set for the press alone.
    component.mouseEnter(event({}));
    component.mouseDown(event(juce::ModifierKeys::leftButtonModifier));
    component.mouseUp(event({}));
    component.mouseExit(event({}));
    component.SetForcedHighlight(false);
}

std::string ShownPages(const BuiltGui& gui, int count)
{
    // One digit per visible page, so "012" means three pages at once and an empty string none. It
    // reads the page's own flag and not whether its parents are visible, and it suits up to ten
    // pages.
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (gui.Component("P" + std::to_string(i))->isVisible())
            text += std::to_string(i);
    }
    return text;
}

std::string LitButtons(const BuiltGui& gui, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The component must exist and be a Button; a failed cast gives null, which is
        // dereferenced here.
        if (dynamic_cast<Button*>(gui.Component("B" + std::to_string(i)))->GetToggleState())
            text += std::to_string(i);
    }
    return text;
}

// Appends "<signal>(<value>)" to `log` whenever the group emits one of its four signals.
void Record(TabbedGroup& group, std::vector<std::string>& log)
{
    // These three signals carry an index. The handlers keep a reference to the log, so it must
    // outlive whatever the group still emits; the name is a literal and can be kept as a pointer.
    for (const char* name : {"SwitchVisible", "SwitchVisibleByClick", "ChangeFinishedForComponent"}) {
        SignalSlotEntry entry;
        ASSERT_TRUE(group.GetSignal(name, entry));
        boost::any_cast<Signal<void(int)>*>(entry.mHolder)->connect([&log, name](int v) {
            log.push_back(std::string(name) + "(" + std::to_string(v) + ")");
        });
    }
    // ChangeFinished has no argument, so it needs a different signal type in the cast and its own
    // handler.
    SignalSlotEntry entry;
    ASSERT_TRUE(group.GetSignal("ChangeFinished", entry));
    boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([&log] { log.push_back("ChangeFinished"); });
}

template <typename Signature, typename... Args>
void CallGroupSlot(Slots& owner, const std::string& name, Args... args)
{
    // The signature is given by the caller and must match the stored std::function exactly, or
    // any_cast throws. It cannot be deduced from the arguments, because the slot's own parameter
    // types decide.
    SignalSlotEntry entry;
    ASSERT_TRUE(owner.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Signature>>(entry.mHolder)(args...);
}

TEST(TabbedGroupTest, EachButtonShowsItsPageAloneAndTheAllOffPageTakesOverWhenItsButtonGoesOff)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(Pages(3) + "<actions><tabbed_group title=\"T\" all-off-idx=\"0\">" + Controllers(3) +
                          "<default idx=\"1\"/></tabbed_group></actions>"))
        << gui.error;
    auto* group = gui.Action<TabbedGroup>("T");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ShownPages(gui, 3), "1");
    EXPECT_EQ(LitButtons(gui, 3), "1");
    std::vector<std::string> log;
    // Recording starts after the build, so the choice of the default page is not in the log.
    Record(*group, log);

    Click(*gui.Component("B2"));
    EXPECT_EQ(ShownPages(gui, 3), "2");
    EXPECT_EQ(LitButtons(gui, 3), "2");
    // The lit button clicked again goes off: the all-off page 0 is shown instead.
    Click(*gui.Component("B2"));
    EXPECT_EQ(ShownPages(gui, 3), "0");
    EXPECT_EQ(LitButtons(gui, 3), "0");
    // A switch reports in a fixed order: the click, the switch, then the end of the change. The
    // second click was on B2 but reports 0, the page that took over, and not the button that was
    // hit.
    const std::vector<std::string> expected = {"SwitchVisibleByClick(2)", "SwitchVisible(2)",
                                               "ChangeFinishedForComponent(2)", "SwitchVisibleByClick(0)",
                                               "SwitchVisible(0)", "ChangeFinishedForComponent(0)"};
    EXPECT_EQ(log, expected);

    // HidePage hides button and page without touching toggles; SetActive re-shows the page only.
    CallGroupSlot<void(int)>(*group, "HidePage", 1);
    EXPECT_FALSE(gui.Component("B1")->isVisible());
    // The page comes back without its button, so a hidden tab can still be shown from code.
    CallGroupSlot<void(int)>(*group, "SetActive", 1);
    EXPECT_EQ(ShownPages(gui, 3), "1");
    EXPECT_FALSE(gui.Component("B1")->isVisible());
    // AllVisible ends the one-page rule for now: it brings back the hidden button and shows all
    // three pages together.
    CallGroupSlot<void()>(*group, "AllVisible");
    EXPECT_TRUE(gui.Component("B1")->isVisible());
    EXPECT_EQ(ShownPages(gui, 3), "012");
}

TEST(TabbedGroupTest, ASinglePageGroupSwitchesItsPageAgainstTheOffWidget)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(Pages(1) + "<actions><tabbed_group title=\"T\"><controller control=\"B0\" "
                                     "component=\"P0\" component_off=\"Off\"/><default idx=\"0\"/></tabbed_group>"
                                     "</actions>"))
        << gui.error;
    auto* group = gui.Action<TabbedGroup>("T");
    std::vector<std::string> log;
    Record(*group, log);
    // With a single controller the default index does not switch the page on: the group starts
    // with the Off widget showing.
    EXPECT_FALSE(gui.Component("P0")->isVisible());
    EXPECT_TRUE(gui.Component("Off")->isVisible());
    Click(*gui.Component("B0"));
    EXPECT_TRUE(gui.Component("P0")->isVisible());
    EXPECT_FALSE(gui.Component("Off")->isVisible());
    // Such a group has no other page to name, so none of the signals with an index appear.
    EXPECT_EQ(log, std::vector<std::string>{"ChangeFinished"});
    // Takes the page away again, back to how the group started.
    CallGroupSlot<void()>(*group, "ResetActive");
    EXPECT_FALSE(gui.Component("P0")->isVisible());
}

TEST(TabbedGroupTest, AControlledGroupFollowsItsParameterAndItsButtonsWriteIt)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(Pages(4) + "<actions><tabbed_group title=\"T\">" + Controllers(4) +
                          "<default param=\"Page\"/></tabbed_group></actions>"))
        << gui.error;
    auto* group = gui.Action<TabbedGroupControlled>("T");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(ShownPages(gui, 4), "0");

    // Four pages lie at thirds of the parameter range, so page 3 is 3 / 3 = 1 and page 2 is 2/3.
    // The click writes the parameter and shows the page.
    Click(*gui.Component("B3"));
    EXPECT_FLOAT_EQ(gui.Parameter(1), 1.0f);
    EXPECT_EQ(ShownPages(gui, 4), "3");
    // The index is part of the slot's name and not an argument, so the slot can be connected to a
    // signal that carries nothing.
    CallGroupSlot<void()>(*group, "ActivateParameterIdx_2");
    EXPECT_FLOAT_EQ(gui.Parameter(1), 2.0f / 3.0f);
    EXPECT_EQ(ShownPages(gui, 4), "2");
    EXPECT_EQ(LitButtons(gui, 4), "2");

    // The host moves the parameter: the group shows its page; SetActive shows the parameter's page.
    gui.SetParameter(1, 1.0f / 3.0f);
    // Setting the value here does not reach the group by itself; the test passes the change on by
    // hand.
    group->UpdateViewFromModel(1);
    EXPECT_EQ(ShownPages(gui, 4), "1");
    // The argument 3 is ignored: the parameter still stands at 1/3, and the page must agree with
    // it.
    CallGroupSlot<void(int)>(*group, "SetActive", 3);
    EXPECT_EQ(ShownPages(gui, 4), "1");
}

TEST(TabbedGroupTest, WithNoChangeAfterInitTheHostNoLongerSwitchesPagesButTheButtonsStillDo)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(Pages(4) + "<actions><tabbed_group title=\"T\" no-change-after-init=\"1\">" +
                          Controllers(4) + "<default param=\"Page\"/></tabbed_group></actions>"))
        << gui.error;
    auto* group = gui.Action<TabbedGroupControlled>("T");
    // A value of 1 would bring up page 3 in a normal controlled group. Here the page from the
    // build stays.
    gui.SetParameter(1, 1.0f);
    group->UpdateViewFromModel(1);
    EXPECT_EQ(ShownPages(gui, 4), "0");
    // The click still writes the parameter, 1 / 3 for page 1, so only the direction from the host
    // to the page is cut.
    Click(*gui.Component("B1"));
    EXPECT_EQ(ShownPages(gui, 4), "1");
    EXPECT_FLOAT_EQ(gui.Parameter(1), 1.0f / 3.0f);
}

// The sliding group: 400 ms in 50 ms ticks is 8 steps; the pages keep their size and move by the
// eased progress; the old page is hidden on the eighth tick, the new one lands at 0 on the ninth.
TEST(TabbedGroupTest, ASlideTowardsAHigherPageMovesBothPagesLeftByTheEasedProgress)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(Pages(4) + "<actions><sliding_tabbed_group title=\"T\" time-ms=\"400\" easing=\"OutCubic\" "
                                     "horizontal-sliding=\"1\">" +
                          Controllers(4) + "<default param=\"Page\"/></sliding_tabbed_group></actions>"))
        << gui.error;
    auto* group = gui.Action<SlidingTabbedGroupControlled>("T");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetSteps(), 8);
    std::vector<std::string> log;
    Record(*group, log);
    // From page 0 to page 3: a higher index, so the old page leaves to the left and the new one
    // comes in from the right.
    gui.SetParameter(1, 1.0f);
    group->UpdateViewFromModel(1);
    ASSERT_TRUE(group->isTimerRunning());
    // Checked as running first, then stopped, so that no real tick can slip in between the manual
    // ones and shift the step count.
    group->stopTimer(); // the test ticks by hand
    EXPECT_FALSE(group->IsTowardsLower());
    SmartComponent* a = gui.Component("P0");
    SmartComponent* b = gui.Component("P3");
    for (int step = 1; step < 8; ++step) {
        group->timerCallback();
        // Curve 5 is the OutCubic named in the XML. The conversion to int drops the fraction just
        // as the group does, which is why the positions can be compared exactly.
        const float p = ApplyEasing(static_cast<float>(step) / 8.0f, 5);
        const int l = static_cast<int>(400.0f - 400.0f * p);
        // Both pages move as one strip: the old one stays exactly one page width to the left of
        // the new one. At step 4 that is -350 and 50.
        EXPECT_EQ(a->getX(), l - 400) << "step " << step;
        EXPECT_EQ(b->getX(), l) << "step " << step;
        EXPECT_EQ(a->getWidth(), 400);
        EXPECT_TRUE(a->isVisible() && b->isVisible()) << "step " << step;
        if (step == 4) {
            EXPECT_EQ(b->getX(), 50) << "(0.5 - 1)^3 + 1 = 0.875 of 400 moved";
        }
    }
    // Nothing is reported while the pages are moving, so listeners are not told of a change that
    // is still under way.
    EXPECT_TRUE(log.empty());
    // The eighth tick hides the old page, and both signals carry 0, the index of the page that has
    // left and not of the one arriving.
    group->timerCallback();
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"SwitchVisible(0)", "ChangeFinishedForComponent(0)"}));
    // The last tick sets the new page to exactly 0, 0, so no rounding is left over from the slide,
    // and then reports the end.
    group->timerCallback();
    EXPECT_EQ(b->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(log.back(), "ChangeFinished");
    EXPECT_EQ(ShownPages(gui, 4), "3");
}

TEST(TabbedGroupTest, ACircularSlideTakesTheShorterWayAndGoesUpOnATie)
{
    BuiltGui gui;
    // 100 ms in ticks of 50 ms is two steps, and one more tick sets the final position, so three
    // ticks complete a slide.
    ASSERT_TRUE(gui.Build(Pages(4) + "<actions><sliding_tabbed_group title=\"T\" time-ms=\"100\" circular-order=\"1\">" +
                          Controllers(4) + "<default param=\"Page\"/></sliding_tabbed_group></actions>"))
        << gui.error;
    auto* group = gui.Action<SlidingTabbedGroupControlled>("T");
    struct Move
    {
        int to;
        bool towardsLower;
    };
    // The moves build on each other. From 0 to 3 it is one step down against three up; from 3 to 0
    // one step up, across the end; from 0 to 2 both ways take two steps, and the tie goes up.
    for (const Move& move : {Move{3, true}, Move{0, false}, Move{2, false}}) {
        gui.SetParameter(1, static_cast<float>(move.to) / 3.0f);
        group->UpdateViewFromModel(1);
        group->stopTimer();
        EXPECT_EQ(group->IsTowardsLower(), move.towardsLower) << "to " << move.to;
        // The slide is run to its end so that the next move starts from a page at rest.
        for (int tick = 0; tick < 3; ++tick)
            group->timerCallback();
        EXPECT_EQ(ShownPages(gui, 4), std::to_string(move.to));
    }
}

TEST(EasingTest, EveryCurveRunsFromZeroToOneButTheBackEaseInEndsAtAHalf)
{
    // Runs through all curve numbers from 0 to 30. A curve that did not start at 0 or end at its
    // target would make the pages jump at the start or the end of a slide.
    for (int curve = 0; curve <= 30; ++curve) {
        EXPECT_NEAR(ApplyEasing(0.0f, curve), 0.0f, 1e-5f) << "curve " << curve;
        EXPECT_NEAR(ApplyEasing(1.0f, curve), curve == 25 ? 0.5f : 1.0f, 1e-5f) << "curve " << curve;
    }
    struct Point
    {
        const char* name;
        float x;
        float y;
    };
    // Values that can be worked out by hand: 0.25 squared is 0.0625, 16 * 0.25^5 is 16 / 1024, the
    // sine of 30 degrees is 0.5, and 1 - 2^(-10 * 0.1) is 0.5. A name that is not known behaves
    // like linear and returns x.
    const Point points[] = {{"InQuad", 0.25f, 0.0625f},          {"OutCubic", 0.5f, 0.875f},
                            {"InOutQuint", 0.25f, 16.0f / 1024.0f}, {"SineEaseOut", 1.0f / 3.0f, 0.5f},
                            {"BounceEaseOut", 0.5f, 0.71875f},    {"ExponentialEaseOut", 0.1f, 0.5f},
                            {"no such curve", 0.3f, 0.3f},        {"linear", 0.3f, 0.3f}};
    for (const Point& point : points)
        EXPECT_NEAR(ApplyEasing(point.x, GetEasingType(point.name)), point.y, 1e-5f) << point.name;
    EXPECT_EQ(GetEasingType("BounceEaseInOut"), 30);
    // One past the last curve returns the input untouched, so the comparison can be exact.
    EXPECT_EQ(ApplyEasing(0.3f, 31), 0.3f);
}

} // namespace
