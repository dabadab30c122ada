// The step sequencer's test screen (tests/data/screens/stepsequencer_page.xml) built by the real
// builder, shown in a window of the test display and driven with the X server's test pointer
// (XTEST): the LINE tool dragged over the eight active steps writes the ramp between its two ends,
// a right-button drag erases, CLEAR resets every step, and the trailing gradient and the current
// step's colour follow the step being played as it advances. The window's pixels are read back.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/widgets/Slider.h"
#include "jucekestovalib/src/widgets/instrument/StepSequencer.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace step_sequencer_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;

// The sequencer's place in the page: 16 steps of 40 pixels (bars 38 wide, step 3 tied to step 4),
// 200 high; the tool buttons' centres below it.
constexpr int kSeqX = 20, kSeqY = 40, kSeqH = 200, kStepW = 40, kBarW = 38, kSteps = 16;
constexpr int kButtonY = 256 + 12;
constexpr int kDrawX = 20 + 42, kLineX = 112 + 42, kClearX = 388 + 42;
const juce::Colour kColumn(0xFF23262Cu);
const juce::Colour kStep(0xFF3FD0C8u);
const juce::Colour kCurrent(0xFFFFB02Eu);
const juce::Colour kAccent(0xFFE0507Au);
const juce::Colour kVeil(0xC80E0F12u);
constexpr float kGradientAlpha = 0.35f;

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

class StepSequencerPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A third of the span over the minimum of 4: 8 active steps; step 3 plays; step 3 (index 2)
        // tied to the next; accents on the first step of every four.
        active = parameters.Add(0x80000200u, {"Seq Active", {}, 1.0f / 3.0f, 1.0f});
        current = parameters.Add(0x80000201u, {"Seq Current", {}, CurrentValue(3), 0.0f});
        for (int k = 1; k <= kSteps; ++k)
            parameters.Add(0x80000210u + static_cast<std::uint32_t>(k),
                           {"Link " + std::to_string(k), {}, k == 3 ? 1.0f : 0.0f, 0.0f});
        for (int k = 1; k <= kSteps; ++k)
            parameters.Add(0x80000230u + static_cast<std::uint32_t>(k),
                           {"Accent " + std::to_string(k), {}, k % 4 == 1 ? 1.0f : 0.0f, 0.0f});
        for (int k = 1; k <= kSteps; ++k)
            steps[k - 1] = parameters.Add(0x80000250u + static_cast<std::uint32_t>(k),
                                          {"Step " + std::to_string(k), {}, 0.5f, 0.5f});
        const std::filesystem::path page =
            std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / ".." / "screens" / "stepsequencer_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        sequencer = dynamic_cast<StepSequencer*>(builder.FindComponent("Sequencer"));
        ASSERT_NE(sequencer, nullptr);
        ASSERT_EQ(sequencer->GetActiveCount(), 8);
        ASSERT_EQ(sequencer->GetCurrentStep(), 3u);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override { WidgetScreen::Hide(root); }

    // The middle of step `step`'s place in the current-step parameter.
    static float CurrentValue(int step) { return (static_cast<float>(step) + 0.5f) / kSteps; }
    juce::Image Screen() { return WidgetScreen::Capture(window); }
    float Step(int step) { return parameters.Find(steps[step])->mValue; }
    bool Press(int x, int y, int button = 1) { return XWindow::Button(window, button, x, y, true, [] { Pump(20); }); }
    bool Release(int x, int y, int button = 1) { return XWindow::Button(window, button, x, y, false, [] { Pump(20); }); }
    bool Move(int x, int y) { return XWindow::Move(window, x, y, [] { Pump(20); }); }
    bool Click(int x, int y) { return Press(x, y) && Release(x, y); }
    // The middle of step `step`'s bar, and the window row showing value `value`.
    static int X(int step) { return kSeqX + step * kStepW + kBarW / 2; }
    static int Y(float value) { return kSeqY + static_cast<int>(static_cast<float>(kSeqH) * (1.0f - value) + 0.5f); }
    // `base` (the column colour unless given) under the trailing gradient of current step `current`
    // at window column x: transparent five step widths left of the current step's right edge,
    // gradient-alpha at it.
    static juce::Colour UnderGradient(int current, int x, juce::Colour base = kColumn)
    {
        const float right = static_cast<float>(current * kStepW + kBarW);
        const float t = (static_cast<float>(x - kSeqX) - (right - 5.0f * kBarW)) / (5.0f * kBarW);
        const auto alpha = static_cast<juce::uint8>(static_cast<int>(kGradientAlpha * 255.996f) * t);
        return base.overlaidWith(kCurrent.withAlpha(alpha));
    }

    ParameterTable parameters;
    std::uint32_t active = 0, current = 0;
    std::uint32_t steps[kSteps] = {};
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    StepSequencer* sequencer = nullptr;
    unsigned long window = 0;
};

// LINE from step 1 at 0.1 to step 8 at 0.8, over the eight active steps: step i takes
// 0.1 + 0.1 i, the inactive steps keep their 0.5, and the bars show the ramp under the veil's edge.
TEST_F(StepSequencerPage, TheLineToolOverTheActiveStepsWritesTheRampAndTheBarsShowIt)
{
    ASSERT_TRUE(Click(kLineX, kButtonY));
    ASSERT_EQ(sequencer->GetTool(), StepSequencer::Tool::Line);
    ASSERT_TRUE(Press(X(0), Y(0.1f)));
    ASSERT_TRUE(Move(X(4), Y(0.5f)));
    ASSERT_TRUE(Move(X(7), Y(0.8f)));
    ASSERT_TRUE(Release(X(7), Y(0.8f)));
    for (int i = 0; i < kSteps; ++i)
        EXPECT_NEAR(Step(i), i < 8 ? 0.1f + 0.1f * static_cast<float>(i) : 0.5f, 1e-4f) << "step " << i + 1;
    EXPECT_EQ(sequencer->GetTool(), StepSequencer::Tool::Line) << "the tool stays chosen";

    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        image,
        {{"step 2 (0.2) filled below 0.2, under the gradient", X(1), Y(0.15f), UnderGradient(3, X(1), kStep), 12},
         {"step 2 empty above 0.2, under the gradient", X(1), Y(0.25f), UnderGradient(3, X(1)), 10},
         {"step 7 (0.7) filled below 0.7", X(6), Y(0.65f), kStep, 16},
         {"step 7 empty above 0.7", X(6), Y(0.75f), kColumn, 10},
         {"step 8 (0.8) filled below 0.8", X(7), Y(0.75f), kStep, 16},
         {"step 8 empty above 0.8", X(7), Y(0.85f), kColumn, 10},
         {"step 5, accented, up to 0.5", X(4), Y(0.45f), kAccent, 16},
         {"inactive step 11's bar under the veil", X(10), Y(0.45f), kStep.overlaidWith(kVeil), 16},
         {"inactive step 11 above its bar under the veil", X(10), Y(0.6f), kColumn.overlaidWith(kVeil), 10}},
        "stepsequencer-line"));
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "stepsequencer-line.png");

    // The right button on the draw tool erases what it crosses (steps 2 and 3 back to 0.5);
    // CLEAR then sets every step to 0.5.
    ASSERT_TRUE(Click(kDrawX, kButtonY));
    ASSERT_EQ(sequencer->GetTool(), StepSequencer::Tool::Draw);
    ASSERT_TRUE(Press(X(1), Y(0.9f), 3));
    ASSERT_TRUE(Move(X(2), Y(0.9f)));
    ASSERT_TRUE(Release(X(2), Y(0.9f), 3));
    EXPECT_NEAR(Step(1), 0.5f, 1e-6f);
    EXPECT_NEAR(Step(2), 0.5f, 1e-6f);
    EXPECT_NEAR(Step(3), 0.4f, 1e-4f) << "a step the drag did not reach";
    EXPECT_EQ(sequencer->GetTool(), StepSequencer::Tool::Draw);
    ASSERT_TRUE(Click(kClearX, kButtonY));
    for (int i = 0; i < kSteps; ++i)
        EXPECT_NEAR(Step(i), 0.5f, 1e-6f) << "step " << i + 1 << " after CLEAR";
}

// The step being played moves from step 4 to step 8: its bar takes the current colour and the
// gradient that trails it over five steps moves with it (two shots).
TEST_F(StepSequencerPage, TheTrailingGradientAndTheHighlightFollowTheCurrentStep)
{
    const int above = Y(0.85f); // above every bar (all at 0.5)
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        image,
        {{"step 4 plays: its bar in the current colour", X(3), Y(0.25f), kCurrent, 16},
         {"step 8's bar in the step colour", X(7), Y(0.25f), kStep, 16},
         {"the gradient over step 3", X(2), above, UnderGradient(3, X(2)), 10},
         {"the gradient over step 2, fainter", X(1), above, UnderGradient(3, X(1)), 10},
         {"no gradient past the current step", X(6), above, kColumn, 6}},
        "stepsequencer-current-4"));

    for (int step = 4; step <= 7; ++step) {
        ASSERT_TRUE(parameters.SetFromOutside(current, CurrentValue(step)));
        Pump(30);
        ASSERT_EQ(sequencer->GetCurrentStep(), static_cast<std::size_t>(step));
    }
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        image,
        {{"step 8 plays: its bar in the current colour", X(7), Y(0.25f), kCurrent, 16},
         {"step 4's bar back in the step colour", X(3), Y(0.25f), kStep, 16},
         {"the gradient over step 7", X(6), above, UnderGradient(7, X(6)), 10},
         {"the gradient over step 5, fainter", X(4), above, UnderGradient(7, X(4)), 10},
         {"no gradient over step 3 any more", X(2), above, kColumn, 6}},
        "stepsequencer-current-8"));
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "stepsequencer-current.png");
}

// A draw drag that starts on step 1 keeps step 1's hover display while it stays on it; once it
// reaches step 3, step 1 no longer stands under the mouse (no hover look, no parameter display)
// until the release gives it back.
TEST_F(StepSequencerPage, ADragOffThePressedStepTakesItsHoverDisplayUntilTheRelease)
{
    auto* first = dynamic_cast<Slider*>(builder.FindComponent("Step 1"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsHoverDisplayOn());
    ASSERT_TRUE(Press(X(0), Y(0.3f)));
    ASSERT_TRUE(Move(X(0) + 4, Y(0.35f)));
    EXPECT_TRUE(first->IsHoverDisplayOn()) << "still on the pressed step";
    ASSERT_TRUE(Move(X(2), Y(0.4f)));
    EXPECT_FALSE(first->IsHoverDisplayOn()) << "the drag left the pressed step";
    EXPECT_NEAR(Step(2), 0.4f, 0.02f) << "the drag still draws";
    ASSERT_TRUE(Release(X(2), Y(0.4f)));
    EXPECT_TRUE(first->IsHoverDisplayOn()) << "the release gives it back";
}

} // namespace step_sequencer_screen_test
