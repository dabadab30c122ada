// The OpenGL oscilloscope drawn through the editor's OpenGL context: fed one held sine, the render
// pass draws its glowing line over one period, its core at the sine's top a quarter across and at
// its bottom three quarters across, the panel clear away from it (pixels read back from the frame).

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/widgets/instrument/Oscilloscope.h"
#include "support/gui/GuiTestSupport.h"
#include "wrapperlib/src/KestovaProcessor/FeedbackStream.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace scope_opengl_test {

// The OpenGL path, which an instrumented build otherwise leaves out.
[[maybe_unused]] const bool kOpenGLInInstrumentedBuild = ::setenv("ZEPH_INSTRUMENTED_OPENGL", "1", 1) == 0;

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using Kestova::WrapperLib::FeedbackStream;
using ZephGuiTest::PumpUntil;

// These repeat the x, y, w and h of the oscilloscope in the XML below. The page starts at 0,0, so
// view coordinates plus kScopeX and kScopeY give frame coordinates.
constexpr int kScopeX = 20, kScopeY = 20, kScopeW = 400, kScopeH = 200;

// Copies the GL frame into a juce::Image whose row 0 is the top, so that probes can use component
// coordinates. The pixels are fetched on the GL thread and converted on the calling one.
juce::Image ReadFrame(juce::OpenGLContext& context, int width, int height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    // The final true blocks until the job has run. The lambda writes through references to locals
    // of this function, so returning earlier would leave it with dangling ones.
    context.executeOnGLThread(
        [&](juce::OpenGLContext&) {
            using namespace juce::gl;
            glReadBuffer(GL_BACK);
            // Rows come without padding, which the index arithmetic below relies on.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        },
        true);
    juce::Image image(juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // OpenGL counts rows from the bottom, so the rows are flipped here: with a height of
            // 240, image row 0 reads buffer row 239.
            const std::uint8_t* p = &rgba[static_cast<std::size_t>(((height - 1 - y) * width + x) * 4)];
            // The fourth byte is dropped: the three-argument Colour is opaque, so the
            // framebuffer's alpha can't affect a comparison.
            image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2]));
        }
    return image;
}

// Packs the stream's address into the eight bytes of a parameter value. It is only an address, so
// the stream has to outlive its use through the table.
std::vector<std::uint8_t> AddressOf(FeedbackStream* feedback)
{
    // Converted to the interface before the bytes are copied, because a base pointer can differ
    // from the derived one and the raw bytes carry no type to correct it later.
    ISampleStream* stream = feedback;
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &stream, sizeof(stream));
    return bytes;
}

TEST(ScopeOpenGL, TheRenderPassDrawsTheGlowingLineOfOnePeriod)
{
    // Declared before the table that holds its address, and therefore destroyed after it.
    FeedbackStream scope;
    scope.SetSampleRate(44100.0f);
    ParameterTable parameters;
    parameters.Add(1, {"Scope", {}, 0.0f, 0.0f, 8, AddressOf(&scope)});
    // The 32 bytes have room for eight floats; the first holds 441 and the others stay zero.
    std::vector<std::uint8_t> frequencies(32, 0);
    const float held = 441.0f;
    std::memcpy(frequencies.data(), &held, sizeof(held));
    parameters.Add(2, {"Frequencies", {}, 0.0f, 0.0f, 32, frequencies});
    GuiFiles files;
    BaseView base("Editor", true);
    ViewComp root("Root");
    {
        TestBuilder builder(parameters, &root);
        const std::string xml = R"(<rootnode><components x="0" y="0" w="440" h="240" bg-color="FF141519">
  <opengl_oscilloscope title="Scope" x="20" y="20" w="400" h="200" bg-color="FF101418">
    <multiple_params param="Scope"/><multiple_params param="Frequencies"/></opengl_oscilloscope>
</components></rootnode>)";
        ASSERT_TRUE(builder.BuildUI(files.Write("scope_opengl.xml", xml), "", false)) << builder.GetLastError();
        root.SetBaseView(&base);
        base.addToDesktop(0);
        base.setTopLeftPosition(60, 60);
        base.setVisible(true);
        root.AttachToRootView();
        // The choice of renderer is not made by the time AttachToRootView returns, so messages are
        // pumped until it is known.
        ASSERT_TRUE(PumpUntil([&] { return root.IsOpenGLDecided(); }));
        ASSERT_TRUE(root.IsRenderingWithOpenGL()) << "the test display offers GLX";
        auto* view = dynamic_cast<OpenGLOscilloscope*>(builder.FindComponent("Scope"));
        ASSERT_NE(view, nullptr);
        view->UpdateViewFromModel(1);
        view->UpdateViewFromModel(2);
        ASSERT_TRUE(view->IsBound());
        // 441 Hz at 44.1 kHz: a period of 100 samples, read in ticks of 20 ms.
        std::vector<float> wave(882 * 6);
        // The whole wave is computed in one go so that the phase runs on across ticks: 882 samples
        // are 8.82 periods, so each tick starts at another point of the sine.
        for (std::size_t i = 0; i < wave.size(); ++i)
            wave[i] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979323846 * 441.0 * static_cast<double>(i) / 44100.0));
        for (int tick = 0; tick < 6; ++tick)
            view->Tick(wave.data() + tick * 882, 882);
        ASSERT_NE(view->GetFrame(), nullptr);
        // One value per pixel column. A period of 100 samples over 400 columns makes column 100
        // sample 25, the top, and column 300 sample 75, the bottom.
        const std::vector<float> display = view->GetDisplay();
        ASSERT_EQ(display.size(), static_cast<std::size_t>(kScopeW));
        // Counted before the repaints, so that the frames awaited below are new ones and not those
        // drawn before the samples arrived.
        const int frames = root.GetRenderedFrameCount();
        for (int i = 1; i <= 3; ++i) {
            base.repaint();
            ASSERT_TRUE(PumpUntil([&] { return root.GetRenderedFrameCount() >= frames + i; }));
        }
        const juce::Image frame = ReadFrame(*root.GetOpenGLContext(), root.getWidth(), root.getHeight());
        // The line's core where the display puts the sine (y upward from the middle in the view).
        const float f = static_cast<float>(kScopeH / 2);
        // Turns a display value into a frame row. With f = 100, a value times gain of 0.5 gives
        // 150 upward from the view's bottom, so row 20 + 200 - 150 = 70; zero gives the middle,
        // row 120.
        const auto row = [&](int column) {
            return kScopeY + kScopeH - static_cast<int>(std::lround(f + f * display[static_cast<std::size_t>(column)] * view->GetGain()));
        };
        const juce::Colour core(0xFF46FFC6u);
        EXPECT_TRUE(ZephGuiTest::ProbePixels(frame,
                                             {{"core at the top, a quarter across", kScopeX + 100, row(100), core, 60},
                                              {"core at the bottom, three quarters across", kScopeX + 300, row(300), core, 60},
                                              {"core through the middle", kScopeX + 200, row(200), core, 60}},
                                             "scope-opengl"));
        // Far from the line the panel shows (the glow's envelope reaches 0.3 of the half height).
        const int clearRow = row(100) < kScopeY + kScopeH / 2 ? kScopeY + kScopeH - 4 : kScopeY + 4;
        // Same column as the top of the sine but at the opposite edge of the view: row 216 when
        // the line is in the upper half there, otherwise row 24.
        EXPECT_TRUE(ZephGuiTest::ProbePixels(frame, {{"panel away from the line", kScopeX + 100, clearRow,
                                                      juce::Colour(0xFF101418u), 24}},
                                             "scope-opengl-panel"));
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
            ZephGuiTest::WritePng(frame, ZephGuiTest::ArtifactFolder() / "scope-opengl.png");
        // The context is detached while its window still exists, and before the builder goes out
        // of scope.
        root.DetachOpenGL();
        base.removeFromDesktop();
    }
}

} // namespace scope_opengl_test
