// The harmonic histogram's test screen (tests/data/screens/histogram_page.xml) built by the real
// builder, shown in a window of the test display and driven with the X server's test pointer
// (XTEST): the SAW button loads the sawtooth's series, the pointer draws two bars, a signed and
// shifted phase bar takes a press, and the window's pixels are read back from the screen.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/widgets/instrument/Histogram.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace histogram_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;

// The levels' place in the page (16 bars of 30 pixels), the phases' and the SAW button's.
constexpr int kLevelsX = 20, kLevelsY = 40, kLevelsH = 200, kBarW = 30;
constexpr int kPhasesY = 284, kPhasesH = 100;
constexpr int kSawX = 520 + 42, kSawY = 40 + 12;
const juce::Colour kLevel(0xFF3FD0C8u);
const juce::Colour kPanel(0xFF1E2026u);

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

class HistogramPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int k = 1; k <= 16; ++k)
            levels[k - 1] = parameters.Add(0x80000010u + static_cast<std::uint32_t>(k),
                                           {"Level " + std::to_string(k), {}, 0.0f, 0.0f});
        for (int k = 1; k <= 16; ++k)
            phases[k - 1] = parameters.Add(0x80000030u + static_cast<std::uint32_t>(k),
                                           {"Phase " + std::to_string(k), {}, 0.0f, 0.0f});
        const std::filesystem::path page =
            std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / ".." / "screens" / "histogram_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        ASSERT_EQ(root.getWidth(), 720);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        WidgetScreen::Hide(root);
    }
    juce::Image Screen() { return WidgetScreen::Capture(window); }
    float Value(std::uint32_t id) { return parameters.Find(id)->mValue; }
    bool Press(int x, int y) { return XWindow::Button(window, 1, x, y, true, [] { Pump(20); }); }
    bool Release(int x, int y) { return XWindow::Button(window, 1, x, y, false, [] { Pump(20); }); }
    static int BarX(int bar) { return kLevelsX + bar * kBarW + kBarW / 2; }
    static int LevelY(float value) { return kLevelsY + static_cast<int>((1.0f - value) * kLevelsH); }

    ParameterTable parameters;
    std::uint32_t levels[16] = {};
    std::uint32_t phases[16] = {};
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    unsigned long window = 0;
};

TEST_F(HistogramPage, TheSawButtonAndThePointerWriteTheBarsAndTheScreenShowsThem)
{
    auto* histogram = dynamic_cast<Histogram*>(builder.FindComponent("Levels"));
    ASSERT_NE(histogram, nullptr);
    // SAW: harmonic k at 1/k, in the parameters and on the screen.
    ASSERT_TRUE(Press(kSawX, kSawY));
    ASSERT_TRUE(Release(kSawX, kSawY));
    for (int k = 1; k <= 16; ++k)
        EXPECT_NEAR(Value(levels[k - 1]), 1.0f / static_cast<float>(k), 1e-6f) << "harmonic " << k;
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"harmonic 2 below its half", BarX(1), LevelY(0.4f), kLevel, 24},
                                          {"harmonic 2's slot above its half", BarX(1), LevelY(0.6f), kPanel, 24},
                                          {"harmonic 1 near its top", BarX(0), LevelY(0.95f), kLevel, 24},
                                          {"harmonic 4 above its quarter", BarX(3), LevelY(0.35f), kPanel, 24}},
                                         "histogram-saw"));

    // The pointer draws harmonic 9 at 0.8 and, dragged on, harmonic 12 at 0.6.
    ASSERT_TRUE(Press(BarX(8), LevelY(0.8f)));
    ASSERT_TRUE(XWindow::Move(window, BarX(11), LevelY(0.6f), [] { Pump(20); }));
    ASSERT_TRUE(Release(BarX(11), LevelY(0.6f)));
    EXPECT_NEAR(Value(levels[8]), 0.8f, 0.01f);
    EXPECT_NEAR(Value(levels[11]), 0.6f, 0.01f);
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"harmonic 9 drawn up to 0.8", BarX(8), LevelY(0.75f), kLevel, 24},
                                          {"harmonic 9 empty above 0.8", BarX(8), LevelY(0.85f), kPanel, 24},
                                          {"harmonic 12 drawn up to 0.6", BarX(11), LevelY(0.55f), kLevel, 24}},
                                         "histogram-drawn"));

    // A phase bar pressed at 0.3: stored half a turn on (0.8), shown where it was pressed.
    const int phaseX = BarX(3);
    const int phaseY = kPhasesY + static_cast<int>(0.7f * kPhasesH);
    ASSERT_TRUE(Press(phaseX, phaseY));
    ASSERT_TRUE(Release(phaseX, phaseY));
    EXPECT_NEAR(Value(phases[3]), 0.8f, 0.02f);
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        image, {{"phase 4 grows down from the middle", phaseX, kPhasesY + 60, juce::Colour(0xFFFFB02Eu), 24}},
        "histogram-phase"));
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "histogram-page.png");
}

} // namespace histogram_screen_test
