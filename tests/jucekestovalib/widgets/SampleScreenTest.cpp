// The stand-in sampling instrument's sample page (its GUI XML from the test data) built by the real
// builder, shown in a window of the test display and driven as a user drives it: the X server's
// test pointer (XTEST) drags a loop marker, and the window's pixels are read back from the
// screen. A sine written at test time shows as waveform and overview; a dragged marker shows its
// value while it moves; a bad file is logged and leaves both views empty.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "SampleTestFiles.h"

#include "jucekestovalib/src/widgets/MultiSampleMemory.h"
#include "jucekestovalib/src/widgets/SampleMarker.h"
#include "jucekestovalib/src/widgets/SampleViewer.h"
#include "jucekestovalib/src/widgets/SampleWaveformViewer.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sample_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;

constexpr std::uint32_t kPath = 0x80000002u, kStart = 0x80000005u, kEnd = 0x80000006u, kLoopStart = 0x80000007u,
                        kLoopEnd = 0x80000008u, kLoopOn = 0x80000009u;
// The marker panel's place in the page, and the page's colours.
constexpr int kPanelX = 20, kPanelY = 44, kPanelW = 720, kPanelH = 220;
const juce::Colour kWave(0xFF3FD0C8u);
const juce::Colour kPanel(0xFF1E2026u);
const juce::Colour kLoopHovered(0xFFFFD796u); // the loop colour halfway to white

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

class SamplePage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParameterTable::Parameter path{"SamplePath", {}, 0.0f, 0.0f};
        path.mVariableData = true;
        parameters.Add(kPath, path);
        parameters.Add(kStart, {"SampleStart", {}, 0.0f, 0.0f});
        parameters.Add(kEnd, {"SampleEnd", {}, 1.0f, 1.0f});
        parameters.Add(kLoopStart, {"LoopStart", {}, 0.0f, 0.0f});
        parameters.Add(kLoopEnd, {"LoopEnd", {}, 1.0f, 1.0f});
        parameters.Add(kLoopOn, {"LoopOn", {"Off", "On"}, 0.0f, 0.0f});
        const std::filesystem::path page = std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / "sample_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        ASSERT_EQ(root.getWidth(), 760);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        WidgetScreen::Hide(root);
    }
    // What the screen shows of the window now.
    juce::Image Screen() { return WidgetScreen::Capture(window); }
    // A load as a host's change of the path parameter, settled: the read and the grow-in.
    void LoadPath(const std::string& path)
    {
        parameters.SetDataFromOutside(kPath, path);
        Pump(700);
    }
    int PanelX(float position) const { return kPanelX + static_cast<int>(position * kPanelW + 0.5f); }

    ZephTest::ScratchFolder scratch;
    GuiFiles files;
    ParameterTable parameters;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    unsigned long window = 0;
};

TEST_F(SamplePage, ALoadedSineShowsAndAMarkerDraggedWithThePointerShowsItsValue)
{
    const std::string sine = scratch / "sine.wav";
    // One second at 44.1 kHz, 20 samples a period: each pixel column (about 61 samples) holds
    // whole periods, so the envelope is one solid band.
    ASSERT_TRUE(SampleTestFiles::Write(sine, 1, 44100, 44100, SampleTestFiles::Sine(20.0, 0.5)));
    parameters.SetFromOutside(kLoopOn, 1.0f);
    parameters.SetFromOutside(kStart, 0.1f);
    parameters.SetFromOutside(kEnd, 0.9f);
    parameters.SetFromOutside(kLoopStart, 0.3f);
    parameters.SetFromOutside(kLoopEnd, 0.6f);
    LoadPath(sine);
    auto* viewer = dynamic_cast<SampleWaveformViewer*>(builder.FindComponent("Waveform"));
    auto* marker = dynamic_cast<SampleMarker*>(builder.FindComponent("Markers"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(viewer->GetLength(), 44100.0);
    EXPECT_EQ(viewer->GetAmplitudeFactor(), 1.0f) << "the grow-in has run out";
    EXPECT_FLOAT_EQ(marker->GetMinLoopFraction(), 441.0f / 44100.0f) << "the waveform told the marker its length";

    // The envelope spans +-0.4 x 220 x 0.5 = 44 pixels around the panel's middle (y 154).
    const int mid = kPanelY + kPanelH / 2;
    juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    const int column = PanelX(0.2f);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"waveform above the middle", column, mid - 30, kWave, 48},
                                          {"waveform below the middle", column, mid + 30, kWave, 48},
                                          {"panel above the waveform", column, kPanelY + 40, kPanel, 24},
                                          {"loop start line", PanelX(0.3f), kPanelY + 30, juce::Colour(0xFFFFB02Eu), 40},
                                          {"sample start line", PanelX(0.1f), mid, juce::Colour(0xFFE8E8E8u), 40},
                                          {"overview outline", column, 296 + 24, juce::Colour(0xFF7A8290u), 24}},
                                         "sample-page-loaded"));

    // The pointer takes the loop end's handle (bottom edge, left of its line) and drags it left.
    const int grabX = PanelX(0.6f) - 4;
    const int grabY = kPanelY + kPanelH - 4;
    const int toX = PanelX(0.45f);
    ASSERT_TRUE(XWindow::Button(window, 1, grabX, grabY, true, [] { Pump(20); }));
    ASSERT_TRUE(XWindow::Move(window, toX, grabY, [] { Pump(20); }));
    ASSERT_TRUE(marker->IsDragging());
    EXPECT_EQ(marker->DragValueText().rfind("Loop End 45.", 0), 0u) << marker->DragValueText();
    image = Screen();
    // The value box sits to the right of the dragged line, in the middle band.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"value box", toX + 8, mid, juce::Colour(0xFF101014u), 32}},
                                         "sample-page-dragging"));
    ASSERT_TRUE(XWindow::Button(window, 1, toX, grabY, false, [] { Pump(20); }));
    Pump(60);
    EXPECT_FALSE(marker->IsDragging());
    const float loopEnd = parameters.Find(kLoopEnd)->mValue;
    EXPECT_NEAR(loopEnd, 0.45f, 1.5f / kPanelW) << "the parameter follows the pointer to the pixel";
    EXPECT_NEAR(parameters.Find(kLoopStart)->mValue, 0.3f, 1e-6f);
    image = Screen();
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"loop end line moved (still hovered)", PanelX(loopEnd), kPanelY + 30,
                                           kLoopHovered, 40},
                                          {"old place left", PanelX(0.6f), kPanelY + 30, kPanel, 48}},
                                         "sample-page-dragged"));
}

TEST_F(SamplePage, ABadFileIsLoggedAndLeavesBothViewsEmpty)
{
    const std::string sine = scratch / "sine.wav";
    ASSERT_TRUE(SampleTestFiles::Write(sine, 1, 44100, 44100, SampleTestFiles::Sine(20.0, 0.5)));
    const int column = PanelX(0.2f);
    const int mid = kPanelY + kPanelH / 2;
    for (const SampleTestFiles::Hostile& bad : SampleTestFiles::WriteHostile(scratch)) {
        SCOPED_TRACE(bad.name);
        LoadPath(sine);
        ZephTest::LogCapture log({"internal", "audio_engine"});
        LoadPath(bad.path);
        const juce::Image image = Screen();
        ASSERT_TRUE(image.isValid());
        EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                             {{"no waveform", column, mid - 30, kPanel, 24},
                                              {"no overview", column, 296 + 24, kPanel, 24}},
                                             std::string("sample-page-") + bad.name));
        EXPECT_GE(log.Count("Failed to read"), 2u) << log.All();
    }
}

} // namespace sample_screen_test
