// Animations run on a clock the test sets and on timer ticks the test calls: at every tick the
// multiple-step animator's component sits where the step's easing curve puts it for the time
// elapsed, steps follow one another, a request in the middle of a step turns it round, and the
// disable parameter makes every change instant.

#include "ActionsTestSupport.h"

#include "jucekestovalib/src/actions/AnimationClock.h"
#include "jucekestovalib/src/actions/Easing.h"
#include "jucekestovalib/src/actions/MultipleStepComponentAnimator.h"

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

constexpr std::int64_t kMs = 1000000;

// The test's clock: starts at one second and moves only when told.
class TestClock
{
public:
    TestClock() { SetAnimationClock([this] { return now; }); }
    ~TestClock() { SetAnimationClock({}); }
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
        boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([this] { ++ended; });
        ASSERT_TRUE(animator->GetSignal("mscompanim_direction", entry));
        boost::any_cast<Signal<void(int)>*>(entry.mHolder)->connect([this](int d) { directions.push_back(d); });
    }

    void Call(const std::string& slot, int value)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(animator->GetSlot(slot, entry));
        boost::any_cast<std::function<void(int)>>(entry.mHolder)(value);
        animator->stopTimer(); // the test ticks by hand
    }
    void Tick(int ms)
    {
        clock.Advance(ms);
        animator->timerCallback();
        animator->stopTimer();
    }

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
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 100, 75));
    for (int k = 1; k <= 5; ++k) {
        Tick(40);
        const int expected = static_cast<int>(ApplyEasing(static_cast<float>(k * 40) / 200.0f, 2) * 200.0f);
        EXPECT_EQ(panel->getX(), expected) << "at " << k * 40 << " ms";
        EXPECT_EQ(panel->getY(), 0);
    }
    EXPECT_EQ(panel->getX(), 200);
    Tick(40); // past the first step's end: the second begins
    Tick(40); // its first tick starts its clock
    EXPECT_EQ(panel->getPosition(), juce::Point<int>(200, 0));
    for (const int y : {60, 120}) {
        Tick(40);
        EXPECT_EQ(panel->getPosition(), juce::Point<int>(200, y));
    }
    EXPECT_EQ(ended, 0);
    Tick(40);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(200, 150, 100, 75)) << "the last step ends on its target";
    EXPECT_EQ(ended, 1);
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
    EXPECT_EQ(x, static_cast<int>(ApplyEasing((200.0f - 80.0f + 40.0f) / 200.0f, 2) * -200.0f + 200.0f));
    for (int k = 0; k < 5; ++k)
        Tick(40);
    EXPECT_EQ(panel->getX(), 0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(directions, (std::vector<int>{1, 0}));
}

TEST_F(Animator, WithTheDisableParameterOnAChangeIsInstant)
{
    gui.SetParameter(2, 1.0f);
    animator->UpdateViewFromModel(2);
    ASSERT_TRUE(animator->IsDisabled());
    Call("animate", 1);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(200, 150, 100, 75));
    EXPECT_EQ(ended, 1);
    Call("animate", 0);
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(0, 0, 100, 75));
}

} // namespace
