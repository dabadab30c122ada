// The harmonic histogram over a small parameter model: the waveform presets, the restrictions'
// editable bars, the mouse tools (draw, line, reset, scale and the modifier-chosen ones), the shift
// of signed bars, the growing animation, the tooltip, the bars' pixels and the refusals.

#include "jucekestovalib/src/widgets/instrument/Histogram.h"

#include "basictools/Exception.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace histogram_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ActionTest::Model;
using ActionTest::Xml;
using ZephGuiTest::MouseEventBuilder;

// Bar i is bound to id kBar0 + i, so the ids must stay consecutive: Param and the Notify calls
// reach a bar's parameter by adding its index.
constexpr std::uint32_t kBar0 = 0x91000000u;
constexpr int kWidth = 160; // 16 bars of 10 pixels
constexpr int kHeight = 100;
constexpr juce::uint32 kForeground = 0xFF20C0F0u;
constexpr juce::uint32 kBackground = 0xFF101010u;

// Within 2 of each channel (the rasteriser's blending rounds).
bool Near(juce::Colour a, juce::Colour b)
{
    // The channels arrive as ints, so the difference can go negative before abs. Alpha is not
    // compared.
    const auto close = [](int x, int y) { return std::abs(x - y) <= 2; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) && close(a.getBlue(), b.getBlue());
}

// Every histogram a test makes is bound to the same model, so one made later in the test starts
// from the values an earlier one wrote. Param reads the model and GetBarValue reads the widget;
// checking both shows whether the two agree.
class HistogramView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The titles Bar0 to Bar15 are the names Make puts into its XML, so both loops must build
        // them the same way.
        for (std::uint32_t i = 0; i < 16; ++i)
            mModel.Add(kBar0 + i, {"Bar" + std::to_string(i)});
        mModel.Bind(mContext);
    }
    // The attributes go into the tag unchanged, and a params count other than the bar count gives
    // the mismatch that the refusal test needs. Exceptions thrown by Create pass through to the
    // caller.
    std::unique_ptr<Histogram> Make(const std::string& attributes = "", int params = 16)
    {
        std::string xml = "<histogram " + attributes + ">";
        for (int i = 0; i < params; ++i)
            xml += "<multiple_params param=\"Bar" + std::to_string(i) + "\"/>";
        xml += "</histogram>";
        Xml doc(xml);
        auto h = Histogram::Create(doc.Root(), "Harmonics", mContext);
        // At 160 by 100 pixels a bar is 10 pixels wide and one row is worth 0.01, which X, Y and
        // the pixel positions in the tests rely on.
        h->setBounds(0, 0, kWidth, kHeight);
        h->SetForegroundColour(juce::Colour(kForeground));
        h->SetBackgroundColour(juce::Colour(kBackground));
        return h;
    }
    float Param(int i) { return mModel[kBar0 + static_cast<std::uint32_t>(i)].value; }
    // The middle of a bar's slot: bar 3 gives 35, clear of the gaps at the slot edges.
    static float X(int bar) { return static_cast<float>(bar * 10 + 5); }
    // Rows count downwards, so 1 is at the top: 0.3 gives row 70.
    static float Y(float value) { return kHeight - value * kHeight; }

    Model mModel;
    BuilderContext mContext;
};

TEST_F(HistogramView, PresetsWriteTheHarmonicSeriesToBarsAndParameters)
{
    auto h = Make();
    struct Case
    {
        const char* slot;
        std::vector<float> first;
    };
    // Index i is harmonic i + 1. The triangle has 1/k² at odd k, so harmonic 5 at index 4 is 1/25,
    // and its phases are 0.5 at harmonics 3 and 7 only.
    const Case cases[] = {
        {"SineHarmonics", {1, 0, 0, 0, 0, 0, 0, 0}},
        {"SawtoothHarmonics", {1, 0.5f, 1 / 3.0f, 0.25f, 0.2f, 1 / 6.0f, 1 / 7.0f, 0.125f}},
        {"SquareHarmonics", {1, 0, 1 / 3.0f, 0, 0.2f, 0, 1 / 7.0f, 0}},
        {"TriangleHarmonics", {1, 0, 1 / 9.0f, 0, 1 / 25.0f, 0, 1 / 49.0f, 0}},
        {"TrianglePhases", {0, 0, 0.5f, 0, 0, 0, 0.5f, 0}},
        {"Reset", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The cases share one histogram, so each preset must also overwrite what the one before left.
    // Reset comes last and has the 0.5 phases to clear.
    for (const Case& c : cases) {
        SignalSlotEntry slot;
        ASSERT_TRUE(h->GetSlot(c.slot, slot)) << c.slot;
        // The cast needs the exact stored type: a slot held as anything but std::function<void()>
        // throws bad_any_cast and fails the test.
        boost::any_cast<std::function<void()>>(slot.mHolder)();
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_NEAR(h->GetBarValue(i), c.first[i], 1e-6f) << c.slot << " bar " << i;
            EXPECT_NEAR(Param(static_cast<int>(i)), c.first[i], 1e-6f) << c.slot << " parameter " << i;
        }
    }
    // The table compares the first eight bars only; this checks that the series reaches the last
    // one.
    h->SawtoothHarmonics();
    EXPECT_NEAR(h->GetBarValue(15), 1 / 16.0f, 1e-6f);
}

TEST_F(HistogramView, RestrictionsLeaveOnlyTheirHarmonicsEditable)
{
    auto h = Make();
    struct Case
    {
        int mode;
        std::vector<std::size_t> editable;
    };
    // In harmonic numbers, mode 3 leaves the powers of two (1, 2, 4, 8, 16), mode 4 three times a
    // power of two (3, 6, 12) and mode 1 the odd ones. The empty list of mode 7 is not compared;
    // that case counts the open bars instead.
    const Case cases[] = {{3, {0, 1, 3, 7, 15}}, {4, {2, 5, 11}}, {1, {0, 2, 4, 6, 8, 10, 12, 14}}, {7, {}}};
    for (const Case& c : cases) {
        h->SetRestriction(c.mode);
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < 16; ++i)
            if (!h->IsLocked(i))
                open.push_back(i);
        if (c.mode == 7)
            EXPECT_EQ(open.size(), 16u) << "an unknown mode locks nothing";
        else
            EXPECT_EQ(open, c.editable) << "mode " << c.mode;
    }
    // Under restriction 4 a line across every bar writes bars 2, 5 and 11 only.
    h->SetRestriction(4);
    h->SetTool(static_cast<int>(HistogramTool::Line));
    MouseEventBuilder mouse(*h);
    mouse.Down(X(0), Y(0.5f));
    mouse.Drag(X(15), Y(0.5f));
    mouse.Up(X(15), Y(0.5f));
    for (int i = 0; i < 16; ++i) {
        const bool open = i == 2 || i == 5 || i == 11;
        EXPECT_NEAR(Param(i), open ? 0.5f : 0.0f, 1e-5f) << "bar " << i;
    }
    // A locked bar with a value is drawn at half strength, an open one at full strength.
    h->SetRestriction(0);
    // The preset runs while bar 0 is open, so the bar has its full height before restriction 4
    // locks it.
    h->SineHarmonics();
    h->SetRestriction(4);
    const juce::Image locked = ZephGuiTest::Snapshot(*h);
    const juce::Colour fg(kForeground), bg(kBackground);
    // The bar is blended over its slot, not over the bare background. In the green channel the
    // background's 16 becomes about 33 in the slot and about 112 under the locked bar.
    const juce::Colour slot = bg.interpolatedWith(fg, 25.0f / 255.0f);
    EXPECT_TRUE(Near(locked.getPixelAt(5, 50), slot.interpolatedWith(fg, 127.0f / 255.0f)))
        << "bar 0 (locked): half strength over its slot";
    h->SetRestriction(0);
    EXPECT_TRUE(Near(ZephGuiTest::Snapshot(*h).getPixelAt(5, 50), fg)) << "bar 0 (open): full strength";
}

TEST_F(HistogramView, MouseToolsWriteTheBarsTheyCover)
{
    // The steps below build on each other's values: the line replaces the 0.7 drawn on bar 4 with
    // 0.4, and the scaling starts from the line's ramp.
    auto h = Make();
    MouseEventBuilder mouse(*h);
    // Draw: only the bars under the reported positions, no filling in between.
    mouse.Down(X(1), Y(0.3f));
    mouse.Drag(X(4), Y(0.7f));
    mouse.Up(X(4), Y(0.7f));
    EXPECT_NEAR(Param(1), 0.3f, 1e-5f);
    EXPECT_NEAR(Param(4), 0.7f, 1e-5f);
    EXPECT_EQ(Param(2), 0.0f);
    EXPECT_EQ(Param(3), 0.0f);
    // Line from bar 2 at 0.2 to bar 6 at 0.6: the ramp 0.2, 0.3, 0.4, 0.5, 0.6.
    h->SetTool(static_cast<int>(HistogramTool::Line));
    mouse.Down(X(2), Y(0.2f));
    mouse.Drag(X(6), Y(0.6f));
    mouse.Up(X(6), Y(0.6f));
    for (int i = 2; i <= 6; ++i)
        EXPECT_NEAR(Param(i), 0.2f + 0.1f * static_cast<float>(i - 2), 1e-5f) << "bar " << i;
    EXPECT_NEAR(Param(1), 0.3f, 1e-5f) << "outside the line";
    // Scale: dragging up by a tenth of the height multiplies every non-default bar by 1.1.
    h->SetTool(static_cast<int>(HistogramTool::Scale));
    // The pressed bar does not matter to this tool: the press is on bar 10, while bars 2 and 6 go
    // from 0.2 to 0.22 and from 0.6 to 0.66.
    mouse.Down(X(10), 50.0f);
    mouse.Drag(X(10), 40.0f);
    mouse.Up(X(10), 40.0f);
    EXPECT_NEAR(Param(2), 0.22f, 1e-5f);
    EXPECT_NEAR(Param(6), 0.66f, 1e-5f);
    EXPECT_EQ(Param(10), 0.0f) << "a bar at the default line stays";
    // By modifiers: a right-button drag resets the dragged range, Shift draws a line.
    h->SetTool(static_cast<int>(HistogramTool::ByModifiers));
    mouse.Modifiers(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    mouse.Down(X(3), Y(0.9f));
    mouse.Drag(X(5), Y(0.9f));
    mouse.Up(X(5), Y(0.9f));
    EXPECT_EQ(Param(3), 0.0f);
    EXPECT_EQ(Param(4), 0.0f);
    EXPECT_EQ(Param(5), 0.0f);
    EXPECT_NEAR(Param(6), 0.66f, 1e-5f);
    mouse.Modifiers(juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    mouse.Down(X(8), Y(0.8f));
    mouse.Drag(X(12), Y(0.4f));
    mouse.Up(X(12), Y(0.4f));
    // The line falls by 0.1 a bar from 0.8 at bar 8, so bar 10 in its middle gets 0.6.
    EXPECT_NEAR(Param(10), 0.6f, 1e-5f);
    // A double click puts the bar's parameter back to its default.
    mModel[kBar0 + 10].defaultValue = 0.25f;
    mouse.Modifiers(juce::ModifierKeys());
    const juce::MouseEvent twice = MouseEventBuilder(*h).At(X(10), 50.0f).Clicks(2).Build();
    h->mouseDoubleClick(twice);
    // The default of 0.25 differs from both the drawn 0.6 and the default line at 0, so neither
    // can pass for it.
    EXPECT_EQ(Param(10), 0.25f);
    EXPECT_EQ(h->GetBarValue(10), 0.25f) << "told with notification";
}

TEST_F(HistogramView, SignedShiftedBarsWrapTheirValue)
{
    auto h = Make("signed=\"1\" shift=\"0.5\"");
    EXPECT_TRUE(h->IsSigned());
    EXPECT_EQ(h->GetDefaultLevel(), 0.5f);
    MouseEventBuilder mouse(*h);
    mouse.Down(X(3), Y(0.3f));
    mouse.Up(X(3), Y(0.3f));
    // The shift is added on the way to the parameter, 0.3 + 0.5 = 0.8, and taken off on the way
    // back. With a parameter at 0.9 the bar therefore shows 0.4.
    EXPECT_NEAR(Param(3), 0.8f, 1e-5f);
    EXPECT_NEAR(h->GetBarValue(3), 0.3f, 1e-5f);
    // A host value comes back through the same wrap.
    mModel[kBar0 + 4].value = 0.9f;
    mModel.Notify(kBar0 + 4);
    EXPECT_NEAR(h->GetBarValue(4), 0.4f, 1e-5f);
    // Signed bars grow down from the middle below 0.5 and up above it.
    const juce::Rectangle<int> down = h->GetBarArea(3);
    EXPECT_EQ(down.getY(), 50);
    EXPECT_EQ(down.getHeight(), 20); // trunc((0.5 - 0.3) * 100)
}

TEST_F(HistogramView, AnimationGrowsTheBarsAndEndsByTheEleventhTick)
{
    auto h = Make();
    h->SawtoothHarmonics();
    int triggered = 0;
    h->mAnimationTriggered.connect([&] { ++triggered; });
    h->Animate();
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(h->IsAnimating());
    EXPECT_EQ(h->GetBarValue(0), 0.0f) << "starts from the default line";
    h->Animate();
    EXPECT_EQ(triggered, 1) << "ignored while running";
    int ticks = 0;
    float middle = -1.0f;
    while (h->IsAnimating() && ticks < 20) {
        // The ticks are called by hand, so the test needs no message loop. The limit of 20 keeps
        // it from hanging if the animation does not end.
        h->timerCallback();
        ++ticks;
        // Should the animation end before the sixth tick, middle stays at -1 and the check for a
        // value above 0 fails.
        if (ticks == 6)
            middle = h->GetBarValue(0);
    }
    EXPECT_LE(ticks, 11);
    EXPECT_GT(middle, 0.0f);
    EXPECT_LT(middle, 1.0f);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(h->GetBarValue(i), 1.0f / static_cast<float>(i + 1), 1e-6f);
    EXPECT_NEAR(Param(1), 0.5f, 1e-6f) << "the parameters are left alone";
}

TEST_F(HistogramView, TooltipAndPixels)
{
    auto h = Make();
    mModel[kBar0 + 2].value = 0.25f;
    // Assigning the field changes the model alone; Notify passes the new value on to the
    // histogram.
    mModel.Notify(kBar0 + 2);
    MouseEventBuilder(*h).Move(X(2), 10.0f);
    EXPECT_EQ(h->GetTooltipText(), "Harmonic 3 Level: 0.250");
    auto named = Make("tooltip-text=\"Phase\"");
    // The tooltip is updated from an x position directly, without a mouse event.
    named->UpdateTooltip(X(0));
    EXPECT_EQ(named->GetTooltipText(), "Harmonic 1 Phase: 0.000");

    // Bar 2 at a quarter: filled in its lower quarter, its slot faint above, the gaps bare, the
    // baseline on the last row.
    const juce::Image image = ZephGuiTest::Snapshot(*h);
    const juce::Colour fg(kForeground), bg(kBackground);
    // Bar 2 has its slot from x = 20 and, at 0.25, its top at row 75, so row 90 is inside the bar
    // and row 40 above it.
    EXPECT_EQ(image.getPixelAt(25, 90), fg) << "inside the bar";
    const juce::Colour slot = image.getPixelAt(25, 40);
    EXPECT_TRUE(Near(slot, bg.interpolatedWith(fg, 25.0f / 255.0f))) << "the slot above the bar";
    EXPECT_EQ(image.getPixelAt(20, 40), bg) << "the gap between slots";
    // Column 70 is a gap between slots, so only the baseline can colour it.
    EXPECT_EQ(image.getPixelAt(70, kHeight - 1), fg) << "the baseline";
    EXPECT_EQ(image.getPixelAt(75, kHeight - 2), slot) << "an empty bar: its slot only";

    // The feedback mode draws a 4-pixel marker on the bar's top and no slot.
    auto feedback = Make("feedback-mode=\"1\"");
    mModel.Notify(kBar0 + 2);
    const juce::Image marks = ZephGuiTest::Snapshot(*feedback);
    EXPECT_EQ(marks.getPixelAt(25, 73), fg) << "the marker over the top at 75";
    EXPECT_EQ(marks.getPixelAt(25, 90), bg) << "no bar body";
    EXPECT_EQ(marks.getPixelAt(25, 40), bg) << "no slot";
}

TEST_F(HistogramView, RefusalsNameTheProblem)
{
    try {
        Make("bars-count=\"8\"");
        FAIL() << "8 bars over 16 parameters";
    } catch (const Kestova::CException& error) {
        // Only the library's exception is caught here; one of another type would leave the test
        // body and fail it.
        EXPECT_NE(std::string(error.what()).find("The number of bars is different from the number of parameters"),
                  std::string::npos);
    }
    EXPECT_THROW(Make("", 15), Kestova::CException) << "16 bars by default";
    EXPECT_THROW(Make("shift=\"half\""), std::invalid_argument);
    // 1e99 would fit a double but is beyond the range of a float.
    EXPECT_THROW(Make("shift=\"1e99\""), std::out_of_range);
    // Leading digits only; no digits read as 0.
    auto h = Make("bars-count=\"16 bars\" signed=\"yes\" feedback-mode=\"x\"");
    EXPECT_EQ(h->GetBarCount(), 16u);
    EXPECT_FALSE(h->IsSigned());
}

} // namespace histogram_test

namespace histogram_test {

TEST_F(HistogramView, BarsStartFromTheirParameters)
{
    // The values are set before Make and without Notify, so the bars can only have read them while
    // being created.
    mModel[kBar0 + 4].value = 0.7f;
    mModel[kBar0 + 5].value = 0.9f;
    auto levels = Make();
    EXPECT_NEAR(levels->GetBarValue(4), 0.7f, 1e-6f);
    EXPECT_EQ(levels->GetBarValue(0), 0.0f);
    auto phases = Make("signed=\"1\" shift=\"0.5\"");
    EXPECT_NEAR(phases->GetBarValue(5), 0.4f, 1e-6f) << "through the shift";
    EXPECT_NEAR(phases->GetBarValue(0), 0.5f, 1e-6f) << "0 shifted by a half: the middle line";
}

} // namespace histogram_test
