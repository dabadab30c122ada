// Animations run on a clock the test sets and on timer ticks the test calls: at every tick the
// multiple-step animator's component sits where the step's easing curve puts it for the time
// elapsed, steps follow one another, a request in the middle of a step turns it round, and the
// disable parameter makes every change instant. The component flasher blends its widgets' colours
// towards its flash colour and back, one step per tick.

#include "BuiltGui.h"

#include "jucekestovalib/src/actions/layout/AnimatedLayout.h"
#include "jucekestovalib/src/widgets/AnimationClock.h"
#include "jucekestovalib/src/actions/layout/ComponentFlasher.h"
#include "jucekestovalib/src/actions/layout/Easing.h"
#include "jucekestovalib/src/actions/layout/KnobMover.h"
#include "jucekestovalib/src/actions/layout/MultipleStepComponentAnimator.h"

#include <boost/any.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ActionsTest;
using Kestova::JuceKestovaLib::ApplyEasing;
using Kestova::JuceKestovaLib::MultipleStepComponentAnimator;
using Kestova::JuceKestovaLib::SetAnimationClock;

// Nanoseconds in a millisecond; the animation clock counts in nanoseconds.
constexpr std::int64_t kMs = 1000000;

// The test's clock: starts at one second and moves only when told.
class TestClock
{
public:
    // The installed function captures `this`, so the object must stay where it was built while the
    // clock is in use.
    TestClock() { SetAnimationClock([this] { return now; }); }
    // An empty function replaces the lambda, so nothing can call into this object once it is gone.
    ~TestClock() { SetAnimationClock({}); }
    // kMs is 64 bits wide, so the product is computed in 64 bits and does not overflow an int.
    void Advance(int ms) { now += ms * kMs; }
    std::int64_t now = 1000 * kMs;
};

// A panel of 100 x 75 in a 400 x 300 root: it slides right by 200 pixels in 200 ms (OutQuad), then
// down by 150 pixels in 100 ms (linear).
constexpr const char* kAnimator = R"(
<components x="0" y="0" w="400" h="300">
  <smartcomponent title="Panel" x="0" y="0" w="100" h="75"/>
</components>
<actions>
  <ms-component-animator title="Anim" param="Switch">
    <smartcomponent title="Panel">
      <step time-ms="200" easing="OutQuad" final-pos-x="0.5" initial-width="0.25" initial-height="0.25"
            final-width="0.25" final-height="0.25" draw-as-image="0"/>
      <step time-ms="100" initial-pos-x="0.5" final-pos-x="0.5" final-pos-y="0.5" initial-width="0.25"
            initial-height="0.25" final-width="0.25" final-height="0.25" draw-as-image="0"/>
      <step easing="InQuad" final-pos-x="1"/>
    </smartcomponent>
  </ms-component-animator>
</actions>)";

// Drives one animator through its slots and a hand-set clock, and records what its two signals
// report. SetUp builds the same layout for each test, so positions can be worked out from the 400
// x 300 root.
class Animator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gui.Build(kAnimator)) << gui.error;
        animator = gui.Action<MultipleStepComponentAnimator>("Anim");
        ASSERT_NE(animator, nullptr);
        panel = gui.Component("Panel");
        SignalSlotEntry entry;
        ASSERT_TRUE(animator->GetSignal("mscompanim_ended", entry));
        // Counts completed runs. The tests check it stays at 0 between two steps and rises by one
        // when the whole movement is over.
        boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([this] { ++ended; });
        ASSERT_TRUE(animator->GetSignal("mscompanim_direction", entry));
        // This signal carries an int, so the cast names a different signal type from the one
        // above; the wrong signature would throw.
        boost::any_cast<Signal<void(int)>*>(entry.mHolder)->connect([this](int d) { directions.push_back(d); });
    }

    // Runs an int slot by name. The value is the direction wanted: 0 asks for backwards, and the
    // tests use 1 or 5 for forwards.
    void Call(const std::string& slot, int value)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(animator->GetSlot(slot, entry));
        boost::any_cast<std::function<void(int)>>(entry.mHolder)(value);
        animator->stopTimer(); // the test ticks by hand
    }
    void Tick(int ms)
    {
        // Time moves first, because the callback reads the clock to work out how much of the step
        // has elapsed.
        clock.Advance(ms);
        animator->timerCallback();
        animator->stopTimer();
    }

    // Declared before gui, so the test clock is installed before the interface is built and is
    // still there while the interface is destroyed.
    TestClock clock;
    BuiltGui gui;
    MultipleStepComponentAnimator* animator = nullptr;
    SmartComponent* panel = nullptr;
    int ended = 0;
    std::vector<int> directions;
};

TEST_F(Animator, EachTickPlacesTheComponentOnTheStepsEasingCurve)
{
    Call("animate", 5); // counts as forwards
    // Asking for the animation moves nothing yet: the panel stands at its initial place, a quarter
    // of the root in both directions, 400 / 4 = 100 by 300 / 4 = 75.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 100, 75));
    for (int k = 1; k <= 5; ++k) {
        Tick(40);
        // The distance is 0.5 of the root's 400, so 200 pixels, and 2 selects OutQuad. At 40 ms
        // progress is 0.2, the curve gives 1 - 0.8 * 0.8 = 0.36 and x is 72; at 80 ms it is 128.
        // The fraction is cut off, not rounded, as in the result compared.
        const int expected = static_cast<int>(ApplyEasing(static_cast<float>(k * 40) / 200.0f, 2) * 200.0f);
        EXPECT_EQ(panel->getX(), expected) << "at " << k * 40 << " ms";
        EXPECT_EQ(panel->getY(), 0);
    }
    EXPECT_EQ(panel->getX(), 200);
    // This tick stands at 240 ms, past the step's 200. The extra 40 ms are not carried over to the
    // second step.
    Tick(40); // past the first step's end: the second begins
    // Unlike the first step, whose time ran from the request, the second counts from this tick, so
    // the panel has not moved yet.
    Tick(40); // its first tick starts its clock
    EXPECT_EQ(panel->getPosition(), juce::Point<int>(200, 0));
    // The second step is linear over 150 pixels in 100 ms: 40 ms give 60 and 80 ms give 120, while
    // x stays at 200.
    for (const int y : {60, 120}) {
        Tick(40);
        EXPECT_EQ(panel->getPosition(), juce::Point<int>(200, y));
    }
    EXPECT_EQ(ended, 0);
    // At 120 ms the step is over its 100, and y is held at the target 150 rather than going on to
    // 180. The run ends here, without a move towards the final-pos-x of 1 in the last step
    // element, which has no time-ms.
    Tick(40);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(200, 150, 100, 75)) << "the last step ends on its target";
    EXPECT_EQ(ended, 1);
    // The 5 passed to the slot is reported as 1, and the change of step does not report a
    // direction again.
    EXPECT_EQ(directions, std::vector<int>{1});
}

TEST_F(Animator, ARequestInTheMiddleOfAStepTurnsItRoundWhereItStands)
{
    Call("animate", 1);
    Tick(40);
    Tick(40); // 80 ms of 200: OutQuad gives 0.64
    EXPECT_EQ(panel->getX(), 128);
    Call("animate", 0);
    // Backwards from 128 towards 0 with 120 ms of the step's 200 left to cover.
    Tick(40);
    const int x = panel->getX();
    EXPECT_LT(x, 128);
    // The reversal mirrors the elapsed time: 80 ms forwards count as 200 - 80 = 120 ms of the way
    // back, and this tick makes 160. Progress 0.8 gives 0.96 on OutQuad, so x is about 200 - 192 =
    // 8. The curve is applied again from the far end, not run in reverse.
    EXPECT_EQ(x, static_cast<int>(ApplyEasing((200.0f - 80.0f + 40.0f) / 200.0f, 2) * -200.0f + 200.0f));
    // More ticks than the way back needs. The surplus ones must neither move the panel below 0 nor
    // report a second end.
    for (int k = 0; k < 5; ++k)
        Tick(40);
    EXPECT_EQ(panel->getX(), 0);
    EXPECT_EQ(ended, 1);
    // One entry for each request: forwards, then backwards. Turning round in mid-step therefore
    // reports the new direction but, as the count above shows, no end for the abandoned one.
    EXPECT_EQ(directions, (std::vector<int>{1, 0}));
}

TEST_F(Animator, WithTheDisableParameterOnAChangeIsInstant)
{
    gui.SetParameter(2, 1.0f);
    // The new value is in the model already; this call, with the same parameter id, is what makes
    // the animator take it in.
    animator->UpdateViewFromModel(2);
    ASSERT_TRUE(animator->IsDisabled());
    Call("animate", 1);
    // Both steps are applied within the slot call, with no tick and no clock movement: x comes
    // from the first step and y from the second.
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(200, 150, 100, 75));
    EXPECT_EQ(ended, 1);
    // Backwards is just as immediate and undoes both steps, back to the first step's starting
    // place.
    Call("animate", 0);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 100, 75));
}

} // namespace

namespace {

using Kestova::JuceKestovaLib::ComponentFlasher;

// Three widgets on black: the first two flash their background in the flasher's white, the third
// its text in a half-strength red.
std::string Flasher(const std::string& attributes)
{
    // The flasher's children refer by title to the widgets above and say which colour flashes.
    // Only C names its own flash colour; A and B use the flasher's.
    return R"(<components x="0" y="0" w="400" h="300">
        <smartcomponent title="A" x="0" y="0" w="10" h="10" bg-color="FF000000"/>
        <smartcomponent title="B" x="20" y="0" w="10" h="10" bg-color="FF000000"/>
        <label title="C" x="40" y="0" w="10" h="10" text="c" text-color="FF000000"/></components>
        <actions><component-flasher title="F" )" + attributes + R"(>
        <smartcomponent title="A" flash-type="bg-color"/><smartcomponent title="B" flash-type="bg-color"/>
        <smartcomponent title="C" flash-type="text-color" flash-color="80FF0000"/></component-flasher></actions>)";
}

juce::Colour Blend(juce::Colour base, juce::Colour flash, float proportion)
{
    // The same JUCE function works out the expected colours, so rounding in the 8-bit channels
    // agrees and the tests can compare exactly. A proportion of 0 is the base and 1 the flash
    // colour.
    return base.interpolatedWith(flash, proportion);
}

TEST(ComponentFlasherTest, AFlashJumpsToTheFlashColourAndFadesBackOverTheFadeOutTicks)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(Flasher(""))) << gui.error;
    auto* flasher = gui.Action<ComponentFlasher>("F");
    ASSERT_NE(flasher, nullptr);
    // With no attributes the period is 50 ms; together with the twenty ticks below, that makes a
    // fade-out of one second.
    EXPECT_EQ(flasher->GetPeriodMs(), 50);
    SmartComponent* a = gui.Component("A");
    SmartComponent* c = gui.Component("C");
    const juce::Colour black(0xFF000000u);
    flasher->FlashComponents();
    // Only the ticks made below may move the fade on.
    flasher->stopTimer();
    // No fade-in is set, so the full flash colour is there as soon as FlashComponents returns,
    // before any tick.
    EXPECT_EQ(a->GetBackgroundColour(), juce::Colour(0xFFFFFFFFu));
    // 0x80 of alpha: 128/255 of the way to the opaque red.
    EXPECT_EQ(c->GetTextColour(), Blend(black, juce::Colour(0xFFFF0000u), 128.0f / 255.0f));
    // The share of white falls by 1/20 on each tick: 0.95 after the first, 0.5 after the tenth, 0
    // after the twentieth.
    for (int tick = 1; tick <= 20; ++tick) {
        flasher->timerCallback();
        EXPECT_EQ(a->GetBackgroundColour(), Blend(black, juce::Colours::white, static_cast<float>(20 - tick) / 20.0f))
            << "tick " << tick;
    }
    EXPECT_EQ(a->GetBackgroundColour(), black);
    // The timer was stopped by hand earlier, so it is started again first; otherwise the check
    // below would hold whatever the callback did.
    flasher->startTimer(50);
    flasher->timerCallback();
    EXPECT_FALSE(flasher->isTimerRunning()) << "one more tick stops the timer";
}

TEST(ComponentFlasherTest, AFadeInRisesOverItsTicksAndAWidgetRecolouredMeanwhileKeepsItsColour)
{
    BuiltGui gui;
    // The refresh rate is in ticks per second: 20 gives 50 ms a tick, so a fade-in of 100 ms takes
    // two ticks.
    ASSERT_TRUE(gui.Build(Flasher("fade-in=\"100\" fade-out=\"10\" refresh-rate=\"20\""))) << gui.error;
    auto* flasher = gui.Action<ComponentFlasher>("F");
    SmartComponent* a = gui.Component("A");
    SmartComponent* b = gui.Component("B");
    const juce::Colour black(0xFF000000u);
    flasher->FlashComponents();
    flasher->stopTimer();
    // With a fade-in, the request itself leaves the colour alone; the first tick brings half of
    // the flash.
    EXPECT_EQ(a->GetBackgroundColour(), black);
    flasher->timerCallback();
    EXPECT_EQ(a->GetBackgroundColour(), Blend(black, juce::Colours::white, 0.5f));
    // The flasher must notice that B no longer has the colour it last gave it. From then on it
    // leaves B alone, both at the top of the flash and when A returns to black.
    b->SetBackgroundColour(juce::Colour(0xFF00FF00u)); // someone else's colour
    flasher->timerCallback();
    EXPECT_EQ(a->GetBackgroundColour(), juce::Colours::white);
    EXPECT_EQ(b->GetBackgroundColour(), juce::Colour(0xFF00FF00u));
    // A fade-out shorter than a tick still takes one.
    flasher->timerCallback();
    EXPECT_EQ(a->GetBackgroundColour(), black);
    EXPECT_EQ(b->GetBackgroundColour(), juce::Colour(0xFF00FF00u));
}

TEST(ComponentFlasherTest, AnUnknownFlashTypeIsRefused)
{
    BuiltGui gui;
    EXPECT_FALSE(gui.Build(R"(<components x="0" y="0" w="40" h="30"><smartcomponent title="A" x="0" y="0" w="1" h="1"/>
        </components><actions><component-flasher title="F"><smartcomponent title="A" flash-type="border-color"/>
        </component-flasher></actions>)"));
    // The message names the flasher and the rejected type, so an author can find the faulty
    // element in a layout.
    EXPECT_EQ(gui.error, "Unknown flash-type in component-flasher F: border-color");
}

} // namespace

namespace {

using Kestova::JuceKestovaLib::AnimatedLayout;
using Kestova::JuceKestovaLib::ComponentAnimator;

// Ticks a layout's moves by hand on the test's clock.
template <typename T>
void TickLayout(TestClock& clock, T& layout, int ms)
{
    // Time moves before the callback reads it. A step of 0 ms is used after a request to give a
    // new move its starting time.
    clock.Advance(ms);
    layout.timerCallback();
}

TEST(ComponentAnimatorTest, AnimateTogglesAnItemBetweenItsTwoPlacesLinearlyInTime)
{
    // The clock comes before the interface, so that it is installed first and removed last.
    TestClock clock;
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(R"(<components x="0" y="0" w="400" h="300">
        <smartcomponent title="Box" x="0" y="0" w="400" h="100">
          <smartcomponent title="Slide" x="0" y="0" w="50" h="50"/></smartcomponent></components>
        <actions><component-animator title="CA" component="Box" horizontal="1" fixed-width="1">
          <smartcomponent title="Slide" time-ms="200" nb-step="4" initial-pos-x="0" final-pos-x="0.5"/>
        </component-animator></actions>)"))
        << gui.error;
    auto* animator = gui.Action<ComponentAnimator>("CA");
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetDuration(), 200);
    SmartComponent* slide = gui.Component("Slide");
    animator->AnimateLayout();
    // This first tick fixes the move's start without moving anything, so the 50 ms steps below
    // count from zero.
    TickLayout(clock, *animator, 0);
    // Half of the box's 400 pixels is 200, covered linearly in 200 ms, so one pixel a millisecond.
    for (const int x : {50, 100, 150, 200}) {
        TickLayout(clock, *animator, 50);
        EXPECT_EQ(slide->getX(), x);
    }
    // A tick beyond the end is what removes the finished move from the list; the item stays on its
    // target.
    TickLayout(clock, *animator, 50);
    EXPECT_EQ(slide->getX(), 200) << "the move ends exactly on its target";
    EXPECT_TRUE(animator->GetMoves().empty());

    // At its final place it goes back; a second request half-way turns it round.
    animator->AnimateLayout();
    TickLayout(clock, *animator, 0);
    TickLayout(clock, *animator, 100);
    EXPECT_EQ(slide->getX(), 100);
    // The turned move needs no 0 ms tick: the next 50 ms already count, taking the item from 100
    // to 150. The last tick, 150 ms after the turn, is past the end and stops at 200.
    animator->AnimateLayout();
    TickLayout(clock, *animator, 50);
    EXPECT_EQ(slide->getX(), 150);
    TickLayout(clock, *animator, 100);
    EXPECT_EQ(slide->getX(), 200);
}

TEST(AnimatedLayoutTest, AHiddenItemsNeighbourSlidesIntoItsPlaceAndTheRowShrinksAfterwards)
{
    TestClock clock;
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(R"(<components x="0" y="0" w="400" h="300">
        <smartcomponent title="Box" x="0" y="0" w="120" h="50">
          <smartcomponent title="A" x="0" y="0" w="30" h="50"/><smartcomponent title="B" x="30" y="0" w="40" h="50"/>
          <smartcomponent title="C" x="70" y="0" w="50" h="50"/></smartcomponent></components>
        <actions><animated-layout title="AL" component="Box" horizontal="1">
          <smartcomponent title="A"/><smartcomponent title="B"/><smartcomponent title="C"/>
        </animated-layout></actions>)"))
        << gui.error;
    auto* layout = gui.Action<AnimatedLayout>("AL");
    ASSERT_NE(layout, nullptr);
    SmartComponent* box = gui.Component("Box");
    SmartComponent* c = gui.Component("C");
    ASSERT_EQ(c->getX(), 70);
    // B was 40 wide, so C has to travel from 70 to 30 to close the gap.
    gui.Component("B")->setVisible(false);
    EXPECT_EQ(box->getWidth(), 120) << "shrinking waits for the move";
    TickLayout(clock, *layout, 0);
    // Forty pixels in five ticks of 100 ms are 8 pixels a tick, so the whole move takes 500 ms.
    for (const int x : {62, 54, 46, 38, 30}) {
        TickLayout(clock, *layout, 100);
        EXPECT_EQ(c->getX(), x);
    }
    // C has arrived, but the box keeps its width until the move is finished off by the next tick;
    // shrinking earlier would cut off the items still sliding. It then fits A and C: 30 + 50 = 80.
    EXPECT_EQ(box->getWidth(), 120);
    TickLayout(clock, *layout, 100);
    EXPECT_EQ(c->getX(), 30);
    EXPECT_EQ(box->getWidth(), 80);
}

} // namespace

namespace {

using Kestova::JuceKestovaLib::KnobMover;

// The children go inside the knob-mover element and name, by title, the knob and label already in
// the layout.
std::string Mover(const std::string& attributes, const std::string& children)
{
    return R"(<components x="0" y="0" w="400" h="300">
        <knob title="K" param="Level" x="10" y="10" w="40" h="40"/>
        <label title="L" x="60" y="10" w="40" h="20" text="Cutoff"/>
        <smartcomponent title="Stage" x="0" y="0" w="400" h="300"/></components>
        <actions><knob-mover title="KM" component="Stage" )" + attributes + ">" + children +
           "</knob-mover></actions>";
}

TEST(KnobMoverTest, ShowTurnsTheCopiedKnobFromTheMiddleTowardsTheKnobWhileTheLabelFadesIn)
{
    BuiltGui gui;
    // Set before the build, so the knob already holds its value of 0.8 when the animation is
    // requested.
    gui.SetParameter(4, 0.8f);
    ASSERT_TRUE(gui.Build(Mover(R"(type="show" time-ms="500" nb-step="10")",
                                R"(<knob title="K"/><smartcomponent title="L"/>)")))
        << gui.error;
    auto* mover = gui.Action<KnobMover>("KM");
    ASSERT_NE(mover, nullptr);
    // The period is 500 / 10 here: the time is divided by the number of steps itself, not by one
    // less as in the image-sequence animation.
    EXPECT_EQ(mover->GetPeriodMs(), 50);
    std::vector<std::string> log;
    for (const char* name : {"AnimationLastStep", "AnimationEnded"}) {
        SignalSlotEntry entry;
        ASSERT_TRUE(mover->GetSignal(name, entry));
        boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([&log, name] { log.emplace_back(name); });
    }
    SmartComponent* stage = gui.Component("Stage");
    // Building a mover of type "show" hides its stage; StartAnimation brings it back for the
    // length of the run.
    EXPECT_FALSE(stage->isVisible());
    SignalSlotEntry start;
    ASSERT_TRUE(mover->GetSlot("StartAnimation", start));
    boost::any_cast<std::function<void()>>(start.mHolder)();
    mover->stopTimer();
    EXPECT_TRUE(stage->isVisible());
    // The mover animates copies, not the layout's own widgets. The references are to entries in
    // lists it owns.
    const auto& knob = mover->GetFakeSliders().at(0);
    const auto& label = mover->GetFakeComponents().at(0);
    EXPECT_EQ(knob->getBounds(), gui.Component("K")->getBounds());
    EXPECT_FLOAT_EQ(knob->mPosition, 0.5f);
    EXPECT_EQ(label->getAlpha(), 0.0f);
    // The knob covers 0.8 - 0.5 = 0.3 in ten steps of 0.03, so it is at 0.77 after nine ticks. The
    // label runs one tick behind: alpha 0 after the first tick and 0.8 after the ninth.
    for (int k = 0; k < 9; ++k) {
        mover->timerCallback();
        EXPECT_NEAR(knob->mPosition, 0.5f + 0.03f * static_cast<float>(k + 1), 1e-5f) << "tick " << k + 1;
        EXPECT_NEAR(label->getAlpha(), static_cast<float>(k) / 10.0f, 1.0f / 255.0f) << "tick " << k + 1;
    }
    EXPECT_EQ(log, std::vector<std::string>{"AnimationLastStep"});
    // The tenth tick ends the run instead of drawing another step: it hides the stage and the
    // copied knob together.
    mover->timerCallback();
    EXPECT_EQ(log, (std::vector<std::string>{"AnimationLastStep", "AnimationEnded"}));
    EXPECT_FALSE(stage->isVisible());
    EXPECT_FALSE(knob->isVisible());
}

TEST(KnobMoverTest, RefusalTexts)
{
    struct Case
    {
        const char* attributes;
        const char* children;
        const char* expected;
    };
    // The first two cases fail on the mover's own attributes, so they need no children. In the
    // others the element name decides what is expected: L exists, but as a knob it is refused
    // because it is a label, and the element "label" is not accepted at all.
    const Case cases[] = {
        {R"(type="spin" time-ms="500" nb-step="10")", "", "Invalid type for knob mover: valid types are 'show' and 'hide'."},
        {R"(type="show" nb-step="10")", "", "Attribute (time-ms) required not defined"},
        {R"(type="show" time-ms="500" nb-step="10")", R"(<knob title="L"/>)", "The child component L is not a slider."},
        {R"(type="show" time-ms="500" nb-step="10")", R"(<knob title="none"/>)",
         "The child component none has not been found."},
        {R"(type="show" time-ms="500" nb-step="10")", R"(<label title="L"/>)", "[Fake Animator] Unknown node label"},
    };
    for (const Case& c : cases) {
        BuiltGui gui;
        EXPECT_FALSE(gui.Build(Mover(c.attributes, c.children)));
        EXPECT_EQ(gui.error, c.expected);
    }
}

} // namespace
