// The stand-in sampling instrument's sample page drawn through the editor's OpenGL context: the
// waveform, the markers and the overview come out of the render pass where the software path
// paints them (pixels read back from the frame), so both paths show one picture.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "SampleTestFiles.h"

#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/widgets/SampleWaveformViewer.h"
#include "support/gui/GuiTestSupport.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace sample_opengl_test {

// The OpenGL path, which an instrumented build otherwise leaves out.
[[maybe_unused]] const bool kOpenGLInInstrumentedBuild = ::setenv("ZEPH_INSTRUMENTED_OPENGL", "1", 1) == 0;

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;

constexpr std::uint32_t kPath = 0x80000002u, kStart = 0x80000005u, kEnd = 0x80000006u, kLoopStart = 0x80000007u,
                        kLoopEnd = 0x80000008u, kLoopOn = 0x80000009u;
// Place of the marker panel in the page, in pixels. A marker position p from 0 to 1 lands at x =
// 20 + 720 p, rounded, so 0.2 is column 164 and 0.3 is column 236; the panel's middle row is 44 +
// 110 = 154.
constexpr int kPanelX = 20, kPanelY = 44, kPanelW = 720, kPanelH = 220;

using ZephGuiTest::PumpUntil;

// The last frame of the context (Mesa's software rasteriser keeps the back buffer).
juce::Image ReadFrame(juce::OpenGLContext& context, int width, int height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    // The final true makes the call wait until the read has run on the context's thread. That
    // keeps the locals captured by reference alive and has the bytes in rgba before the copy below
    // starts.
    context.executeOnGLThread(
        [&](juce::OpenGLContext&) {
            using namespace juce::gl;
            glReadBuffer(GL_BACK);
            // Packs rows without padding, whatever alignment earlier drawing left set, because the
            // index below assumes exactly width x 4 bytes a row.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        },
        true);
    juce::Image image(juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // OpenGL hands over the bottom row first while JUCE counts from the top, so rows are
            // flipped: in a 100-row frame, image row 0 comes from buffer row 99. The alpha byte is
            // dropped and the pixel becomes opaque.
            const std::uint8_t* p = &rgba[static_cast<std::size_t>(((height - 1 - y) * width + x) * 4)];
            image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2]));
        }
    return image;
}

TEST(SamplePageOpenGL, TheRenderPassDrawsWaveformMarkersAndOverview)
{
    ParameterTable parameters;
    ParameterTable::Parameter path{"SamplePath", {}, 0.0f, 0.0f};
    path.mVariableData = true;
    parameters.Add(kPath, path);
    parameters.Add(kStart, {"SampleStart", {}, 0.1f, 0.0f});
    parameters.Add(kEnd, {"SampleEnd", {}, 0.9f, 1.0f});
    parameters.Add(kLoopStart, {"LoopStart", {}, 0.3f, 0.0f});
    parameters.Add(kLoopEnd, {"LoopEnd", {}, 0.6f, 1.0f});
    parameters.Add(kLoopOn, {"LoopOn", {"Off", "On"}, 1.0f, 0.0f});
    GuiFiles files;
    BaseView base("Editor", true);
    ViewComp root("Root");
    {
        // The builder lives in this inner block so that it goes before the root, the base view and
        // the parameter table it works on.
        TestBuilder builder(parameters, &root);
        const std::filesystem::path page = std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / "sample_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        root.SetBaseView(&base);
        base.addToDesktop(0);
        base.setTopLeftPosition(60, 60);
        base.setVisible(true);
        root.AttachToRootView();
        // The choice of renderer is made while messages are pumped. Waiting for the decision first
        // lets the next line fail at once when the software path was taken.
        ASSERT_TRUE(PumpUntil([&] { return root.IsOpenGLDecided(); }));
        ASSERT_TRUE(root.IsRenderingWithOpenGL());
        ZephTest::ScratchFolder scratch;
        const std::string sine = scratch / "sine.wav";
        ASSERT_TRUE(SampleTestFiles::Write(sine, 1, 44100, 44100, SampleTestFiles::Sine(20.0, 0.5)));
        parameters.SetDataFromOutside(kPath, sine);
        auto* viewer = dynamic_cast<SampleWaveformViewer*>(builder.FindComponent("Waveform"));
        ASSERT_NE(viewer, nullptr);
        // The length alone is not enough: it can be right while the waveform is still growing in,
        // and a frame taken then would show a lower envelope.
        ASSERT_TRUE(PumpUntil([&] { return viewer->GetLength() == 44100.0 && viewer->GetAmplitudeFactor() == 1.0f; }));
        // The counter is read after the view has settled and three more frames must follow, so the
        // frame read back was not drawn before the load.
        const int frames = root.GetRenderedFrameCount();
        for (int i = 1; i <= 3; ++i) {
            base.repaint();
            ASSERT_TRUE(PumpUntil([&] { return root.GetRenderedFrameCount() >= frames + i; }));
        }
        const juce::Image frame = ReadFrame(*root.GetOpenGLContext(), root.getWidth(), root.getHeight());
        // With amplitude 0.5 the envelope reaches 0.4 x 220 x 0.5 = 44 pixels either side of row
        // 154, so probes 30 pixels off lie inside it. Column 164 falls between the sample start at
        // 0.1 and the loop start at 0.3, clear of both lines.
        const int mid = kPanelY + kPanelH / 2;
        const auto x = [](float p) { return kPanelX + static_cast<int>(p * kPanelW + 0.5f); };
        EXPECT_TRUE(ZephGuiTest::ProbePixels(frame,
                                             {{"waveform above the middle", x(0.2f), mid - 30, juce::Colour(0xFF3FD0C8u), 48},
                                              {"waveform below the middle", x(0.2f), mid + 30, juce::Colour(0xFF3FD0C8u), 48},
                                              {"loop start line", x(0.3f), kPanelY + 30, juce::Colour(0xFFFFB02Eu), 48},
                                              {"sample end line", x(0.9f), kPanelY + 30, juce::Colour(0xFFE8E8E8u), 48},
                                              {"overview outline", x(0.2f), 296 + 24, juce::Colour(0xFF7A8290u), 32}},
                                             "sample-page-opengl"));
        // Above the waveform, and around the overview's outline, the widgets' own backgrounds (the
        // component layer leaves their areas open under OpenGL).
        EXPECT_TRUE(ZephGuiTest::ProbePixels(frame,
                                             {{"panel above the waveform", x(0.2f), kPanelY + 20, juce::Colour(0xFF1E2026u), 16},
                                              {"overview background", x(0.2f), 296 + 3, juce::Colour(0xFF1E2026u), 16}},
                                             "sample-page-opengl-backgrounds"));
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
            ZephGuiTest::WritePng(frame, ZephGuiTest::ArtifactFolder() / "sample-page-opengl.png");
        // The context is detached while the base view still has its window on the desktop.
        root.DetachOpenGL();
        base.removeFromDesktop();
    }
}

} // namespace sample_opengl_test
