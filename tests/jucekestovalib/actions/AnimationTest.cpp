// The image-sequence animation on timer ticks called by hand: a "show" fades the component in along
// its easing curve, one frame per tick, and ends a tick after its last frame; a "hide" keeps the
// component visible until its end; with "trig-on-signal" the change waits for the slot; the frame
// images are drawn in order (backwards with "reverse").

#include "BuiltGui.h"

#include "jucekestovalib/src/actions/layout/Animation.h"
#include "jucekestovalib/src/actions/layout/Easing.h"
#include "support/gui/GuiTestSupport.h"

#include <boost/any.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ActionsTest;
using Kestova::JuceKestovaLib::Animation;
using Kestova::JuceKestovaLib::ApplyEasing;

// The attributes are pasted into the animation's own tag as raw XML text, and the action refers to
// the 20 x 20 dark grey component by its title.
std::string Glow(const std::string& attributes)
{
    return R"(<components x="0" y="0" w="400" h="300">
        <smartcomponent title="Glow" x="10" y="10" w="20" h="20" bg-color="FF202020"/></components>
        <actions><animation title="Fx" component="Glow" )" + attributes + "/></actions>";
}

class AnimationFixture : public ::testing::Test
{
protected:
    // Returns void because the ASSERT macros need it. It must run before anything else in a test,
    // since it fills the two pointers and connects the log.
    void Build(const std::string& attributes)
    {
        ASSERT_TRUE(gui.Build(Glow(attributes))) << gui.error;
        animation = gui.Action<Animation>("Fx");
        ASSERT_NE(animation, nullptr);
        glow = gui.Component("Glow");
        // The lambda copies only the pointer `name`; it points at a string literal, so it stays
        // valid after the loop and for as long as the signal can fire.
        for (const char* name : {"AnimationStarted", "AnimationLastStep", "AnimationEnded"}) {
            SignalSlotEntry entry;
            ASSERT_TRUE(animation->GetSignal(name, entry));
            boost::any_cast<Signal<void()>*>(entry.mHolder)->connect([this, name] { log.emplace_back(name); });
        }
    }
    // Calling the callback directly makes one call equal one frame. The timer is stopped
    // afterwards so that no real tick can slip in between two checks.
    void Tick()
    {
        animation->timerCallback();
        animation->stopTimer();
    }

    // Owns what the two raw pointers below refer to; they are valid only after Build has succeeded
    // and while this member lives.
    BuiltGui gui;
    Animation* animation = nullptr;
    SmartComponent* glow = nullptr;
    std::vector<std::string> log;
};

TEST_F(AnimationFixture, AShowFadesInAlongTheEasingOneFramePerTick)
{
    Build(R"(type="show" time-ms="400" nb-step="5" alpha-fading="1" easing="InQuad")");
    // Five frames have four gaps between them, so the period is 400 / (5 - 1) = 100 ms.
    EXPECT_EQ(animation->GetPeriodMs(), 100);
    glow->setVisible(false); // the first event only records the state
    EXPECT_FALSE(glow->isVisible());
    EXPECT_TRUE(log.empty());
    glow->setVisible(true);
    // The show has just begun playing, so its timer is stopped here and the frames advance only
    // through Tick.
    animation->stopTimer();
    EXPECT_TRUE(glow->isVisible());
    EXPECT_EQ(log, std::vector<std::string>{"AnimationStarted"});
    // InQuad squares the progress: frames 0 to 4 stand at 0, 0.25, 0.5, 0.75 and 1, which gives
    // these alphas.
    const float expected[] = {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f};
    // JUCE keeps a component's alpha in eight bits, so the value read back can be off by up to one
    // part in 255.
    EXPECT_NEAR(glow->getAlpha(), expected[0], 1.0f / 255.0f);
    for (int frame = 1; frame < 5; ++frame) {
        Tick();
        EXPECT_NEAR(glow->getAlpha(), expected[frame], 1.0f / 255.0f) << "frame " << frame;
    }
    EXPECT_EQ(log.back(), "AnimationLastStep");
    Tick();
    EXPECT_EQ(log.back(), "AnimationEnded");
    // An index of -1 means no frame is playing; it is reached on the tick after the last frame,
    // not on the last frame itself.
    EXPECT_EQ(animation->GetFrameIndex(), -1);
}

TEST_F(AnimationFixture, AHideKeepsTheComponentVisibleUntilItsEnd)
{
    Build(R"(type="hide" time-ms="200" nb-step="3" alpha-fading="1")");
    glow->setVisible(true); // recorded only
    glow->setVisible(false);
    animation->stopTimer();
    EXPECT_TRUE(glow->isVisible());
    // The log compared at the end holds a single AnimationStarted, which shows that this repeated
    // request did not restart the run.
    glow->setVisible(false); // the same request while it plays: no change
    Tick();
    Tick();
    EXPECT_TRUE(glow->isVisible());
    // Frame 2 of 0 to 2 is fully transparent, yet the component still counts as visible; the next
    // tick is the one that hides it.
    EXPECT_NEAR(glow->getAlpha(), 0.0f, 1.0f / 255.0f);
    Tick();
    EXPECT_FALSE(glow->isVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"AnimationStarted", "AnimationLastStep", "AnimationEnded"}));
}

TEST_F(AnimationFixture, WithTrigOnSignalAShowWaitsForTheSlotAndAHideTakesEffectAtOnce)
{
    Build(R"(type="show" time-ms="100" nb-step="2" trig-on-signal="1")");
    glow->setVisible(false); // the first event only records the state
    glow->setVisible(true);
    EXPECT_FALSE(glow->isVisible()) << "the show waits for TrigAnimation";
    EXPECT_TRUE(log.empty());
    SignalSlotEntry slot;
    ASSERT_TRUE(animation->GetSlot("TrigAnimation", slot));
    // A slot's holder contains the callable itself, whereas a signal's holder contains a pointer
    // to the signal. any_cast needs the exact type and throws on another.
    boost::any_cast<std::function<void()>>(slot.mHolder)();
    animation->stopTimer();
    EXPECT_TRUE(glow->isVisible());
    EXPECT_EQ(log, std::vector<std::string>{"AnimationStarted"});
    // With two frames, the first tick shows the last frame and the second ends the animation, so
    // the hide below meets an idle action.
    Tick();
    Tick();
    glow->setVisible(false);
    EXPECT_FALSE(glow->isVisible()) << "hiding a show animation is not held";
}

// Three frames of distinct colours written as the image files the animation requires.
TEST_F(AnimationFixture, TheFramesAreDrawnInOrderAndBackwardsWhenReversed)
{
    const juce::Colour colours[] = {juce::Colour(0xFFFF0000u), juce::Colour(0xFF00FF00u), juce::Colour(0xFF0000FFu)};
    // Files are numbered from 1, and img-path is the prefix before the number: fx/glow_ becomes
    // fx/glow_1.png. They must exist before Build, which refuses a missing frame.
    for (int n = 1; n <= 3; ++n) {
        juce::Image image(juce::Image::ARGB, 20, 20, true);
        image.clear(image.getBounds(), colours[n - 1]);
        ASSERT_TRUE(ZephGuiTest::WritePng(image, gui.files.Path() / "fx" / ("glow_" + std::to_string(n) + ".png")));
    }
    Build(R"(type="show" time-ms="200" nb-step="3" img-path="fx/glow_" reverse="1" trig-even-on-first-time="1")");
    glow->setVisible(false);
    glow->setVisible(true);
    animation->stopTimer();
    // The picture is read before the tick, so pass 0 sees the frame drawn at the start: image 3,
    // blue. The third tick ends the run and leaves the plain background.
    for (int frame = 0; frame < 3; ++frame) {
        const juce::Colour shown = ZephGuiTest::Snapshot(*glow).getPixelAt(10, 10);
        EXPECT_EQ(shown, colours[2 - frame]) << "frame " << frame;
        Tick();
    }
    EXPECT_EQ(ZephGuiTest::Snapshot(*glow).getPixelAt(10, 10), juce::Colour(0xFF202020u)) << "cleared at the end";
}

TEST(AnimationErrors, RefusalTexts)
{
    struct Case
    {
        const char* attributes;
        const char* expected;
    };
    // Texts are compared whole, including the trailing space in the last one. "on" is a known type
    // but is refused here because Glow is not a button.
    const Case cases[] = {
        {R"(time-ms="100" nb-step="3")", "Attribute (type) required not defined"},
        {R"(type="blink" time-ms="100" nb-step="3")", "Type not known for animation Fx. Enabled are show or hide"},
        {R"(type="on" time-ms="100" nb-step="3")", "Fx should be a button to have access to type on or off"},
        {R"(type="show" time-ms="100" nb-step="3" img-path="frames/knob")",
         "Can't find image frames/knob1.png for animation. "},
    };
    for (const Case& c : cases) {
        BuiltGui gui;
        EXPECT_FALSE(gui.Build(Glow(c.attributes)));
        EXPECT_EQ(gui.error, c.expected);
    }
}

} // namespace
