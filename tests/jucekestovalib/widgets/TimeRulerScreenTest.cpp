// The synced time ruler's test screen (tests/data/screens/timeruler_page.xml) built by the real
// builder and shown in a window of the test display: a timeline with more steps than the ruler has
// pixels is drawn to its end, every bar with its tick in the band and its grid line below it. The
// window's pixels are read back.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/widgets/editors/SyncedTimeRuler.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace time_ruler_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;

constexpr int kRulerX = 0, kRulerY = 20, kWidth = 400, kBand = 20, kSteps = 2048, kResolution = 32;
const juce::Colour kGround(0xFF141519u);
const juce::Colour kBandColour(0xFF23262Cu);
const juce::Colour kGrid(0xFFE8E8E8u);

class TimeRulerPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::filesystem::path page = std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / ".." / "screens" / "timeruler_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        ruler = dynamic_cast<SyncedTimeRuler*>(builder.FindComponent("Ruler"));
        ASSERT_NE(ruler, nullptr);
        ASSERT_EQ(ruler->getWidth(), kWidth);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override { WidgetScreen::Hide(root); }

    ParameterTable parameters;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    SyncedTimeRuler* ruler = nullptr;
    unsigned long window = 0;
};

// 2048 steps on 400 pixels: each of the 64 bars, the last one included (x = 393), has its tick at
// the band's top and its grid line (the grid colour at half alpha) below the band; between two bars
// the band and the ground show.
TEST_F(TimeRulerPage, ATimelineWithMoreStepsThanPixelsIsDrawnToItsEnd)
{
    const juce::Image image = WidgetScreen::Capture(window);
    ASSERT_TRUE(image.isValid());
    const juce::Colour line = kGround.overlaidWith(kGrid.withAlpha(0.5f));
    const int gridY = kRulerY + kBand + 20;
    int missing = 0;
    for (int bar = 0; bar < kSteps / kResolution; ++bar) {
        const int x = kRulerX + static_cast<int>(static_cast<float>(bar * kResolution) * kWidth / kSteps);
        const juce::Colour tick = image.getPixelAt(x, kRulerY + 1);
        const juce::Colour grid = image.getPixelAt(x, gridY);
        const juce::Colour between = image.getPixelAt(x + 3, gridY);
        const bool ok = std::abs(tick.getRed() - kGrid.getRed()) <= 3 && std::abs(grid.getRed() - line.getRed()) <= 6
                        && std::abs(grid.getGreen() - line.getGreen()) <= 6 && between == kGround;
        EXPECT_TRUE(ok) << "bar " << bar + 1 << " at x " << x << ": tick " << tick.toDisplayString(false) << ", grid "
                        << grid.toDisplayString(false) << " (want " << line.toDisplayString(false) << "), between "
                        << between.toDisplayString(false);
        missing += ok ? 0 : 1;
    }
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        image,
        {{"the band between bars 63 and 64", kRulerX + 390, kRulerY + kBand - 2, kBandColour, 3},
         {"no line past the last bar", kRulerX + kWidth - 2, gridY, kGround, 3}},
        "timeruler-2048-steps"));
    if (missing > 0)
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "timeruler-2048-steps.png");
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "timeruler-2048-steps.png");
}

} // namespace time_ruler_screen_test
