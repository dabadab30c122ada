// A container blurred through OpenGL: the blur size from the slide's step, the snapshot taken
// once, children hidden and the mouse ignored while blurred, and a one-pixel line spread over its
// neighbours in a frame read back from the window.

#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/widgets/BlurableComponent.h"
#include "support/gui/GuiTestSupport.h"

#include <cstdlib>
#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

// These tests check the OpenGL path, which an instrumented build otherwise leaves out.
[[maybe_unused]] const bool kOpenGLInInstrumentedBuild = ::setenv("ZEPH_INSTRUMENTED_OPENGL", "1", 1) == 0;


using Kestova::JuceKestovaLib::BlurableComponent;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

using ZephGuiTest::PumpUntil;

// Black with one white column at x = 150.
class LinePage : public SmartComponent
{
public:
    LinePage() : SmartComponent("Page") {}
    void PaintContent(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        g.setColour(juce::Colours::white);
        // The line is one column wide over the full height, so whichever row is read back shows
        // the same picture: 255 at x = 150 and 0 elsewhere while nothing is blurred.
        g.fillRect(150, 0, 1, getHeight());
    }
};

// An editor window of 300 x 100 holding base view, root, blur container and page, nested in that
// order. The two raw pointers only observe: the unique pointers are moved into the parents, so
// `blur` and `page` stay usable just as long as `root` lives.
struct BlurEditor
{
    BlurEditor() : base("Editor", true), root("Root")
    {
        root.SetSize(300, 100);
        // The raw pointer has to be read before the move into AddSmartChild, which leaves `owned`
        // empty. The page below follows the same pattern, one level deeper.
        auto owned = std::make_unique<BlurableComponent>("Blur");
        blur = owned.get();
        blur->setBounds(0, 0, 300, 100);
        root.addAndMakeVisible(blur);
        root.AddSmartChild(std::move(owned));
        blur->AttachToRootView();
        auto pageOwned = std::make_unique<LinePage>();
        page = pageOwned.get();
        page->setBounds(0, 0, 300, 100);
        blur->addAndMakeVisible(page);
        blur->AddSmartChild(std::move(pageOwned));
        page->AttachToRootView();
        root.SetBaseView(&base);
        base.addToDesktop(0);
        base.setTopLeftPosition(60, 60);
        base.setVisible(true);
    }
    ~BlurEditor()
    {
        // The context is detached while the window is still on the desktop. The members go after
        // this body in reverse order of declaration, so `root` is destroyed before `base`.
        root.DetachOpenGL();
        base.removeFromDesktop();
    }
    BaseView base;
    ViewComp root;
    BlurableComponent* blur = nullptr;
    LinePage* page = nullptr;
};

// Red channel of row `y` of the window as the last frame left it.
std::vector<int> ReadRow(juce::OpenGLContext& context, int width, int height, int y)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * 4));
    // The last argument makes the call wait until the GL thread has run the lambda. It captures
    // `rgba` by reference, so without the wait the vector could be read before it is filled.
    context.executeOnGLThread(
        [&](juce::OpenGLContext&) {
            using namespace juce::gl;
            // The last frame: Mesa's software rasteriser keeps the back buffer across the swap.
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            // OpenGL counts rows from the bottom and the caller from the top: row 50 of 100 is
            // read as GL row 49.
            glReadPixels(0, height - 1 - y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        },
        true);
    std::vector<int> red;
    for (int x = 0; x < width; ++x)
        red.push_back(rgba[static_cast<std::size_t>(x * 4)]);
    return red;
}

TEST(BlurableComponent, BlurSizeAndStateFollowTheSlide)
{
    BlurableComponent blur("Blur");
    blur.setSize(300, 200);
    SmartComponent child("Child");
    blur.addAndMakeVisible(child);
    bool selfBefore = false;
    bool childrenBefore = false;
    // The settings are read before the first SetBlur, since the end of the test compares the
    // restored ones with them.
    blur.getInterceptsMouseClicks(selfBefore, childrenBefore);
    blur.SetBlur(0.5f, true);
    EXPECT_FLOAT_EQ(blur.GetBlurSize(), 6.0f) << "0.5 x 0.04 x 300";
    EXPECT_EQ(blur.GetMode(), BlurableComponent::kHorizontal);
    EXPECT_TRUE(blur.IsSnapshotRequested());
    bool self = true;
    bool children = true;
    blur.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children) << "the mouse is ignored while blurred";
    // No window renders this component, so the test takes the requested snapshot itself; in the
    // frame test below, the renderer has to do it.
    blur.RefreshSnapshot();
    EXPECT_FALSE(blur.IsSnapshotRequested());
    EXPECT_TRUE(blur.GetBlurSnapshot().isValid());
    EXPECT_FALSE(child.isVisible()) << "the snapshot stands in for the children";
    // Copies of a juce::Image share their pixels and compare equal only when they refer to the
    // same data, so the later EXPECT_EQ shows that the snapshot was not taken anew.
    const juce::Image taken = blur.GetBlurSnapshot();
    blur.SetBlur(0.25f, false);
    EXPECT_FLOAT_EQ(blur.GetBlurSize(), 2.0f) << "0.25 x 0.04 x 200";
    EXPECT_EQ(blur.GetMode(), BlurableComponent::kVertical);
    EXPECT_FALSE(blur.IsSnapshotRequested()) << "a direction change keeps the snapshot";
    EXPECT_EQ(blur.GetBlurSnapshot(), taken);
    blur.StopBlur();
    EXPECT_EQ(blur.GetMode(), BlurableComponent::kNoBlur);
    EXPECT_TRUE(child.isVisible());
    blur.getInterceptsMouseClicks(self, children);
    EXPECT_EQ(self, selfBefore) << "mouse settings restored";
    EXPECT_EQ(children, childrenBefore) << "mouse settings restored";

    BlurableComponent fresh("Fresh");
    fresh.StopBlur();
    fresh.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self && children) << "a stop without a blur keeps the constructor's settings";
}

TEST(BlurableComponent, AHorizontalBlurSpreadsALineOverItsNeighboursInTheFrame)
{
    BlurEditor editor;
    editor.root.AttachToRootView();
    ASSERT_TRUE(PumpUntil([&] { return editor.root.IsOpenGLDecided(); }));
    ASSERT_TRUE(editor.root.IsRenderingWithOpenGL());

    // Counting on from the frames already rendered makes the wait cover new ones only. Two
    // repaints, each followed by its frame, put the current content into the buffer that ReadRow
    // reads.
    int frames = editor.root.GetRenderedFrameCount();
    for (int i = 1; i <= 2; ++i) {
        editor.base.repaint();
        ASSERT_TRUE(PumpUntil([&] { return editor.root.GetRenderedFrameCount() >= frames + i; }));
    }
    const std::vector<int> sharp = ReadRow(*editor.root.GetOpenGLContext(), 300, 100, 50);
    EXPECT_GT(sharp[150], 200);
    EXPECT_LT(sharp[153], 30) << "no blur yet";

    editor.blur->SetBlur(0.5f, true); // 6 pixels
    ASSERT_TRUE(PumpUntil([&] { return !editor.blur->IsSnapshotRequested(); }));
    frames = editor.root.GetRenderedFrameCount();
    // No repaint is requested here, unlike in the sharp case, so the wait passes only if frames
    // keep coming while the blur is on.
    ASSERT_TRUE(PumpUntil([&] { return editor.root.GetRenderedFrameCount() >= frames + 3; }));
    const std::vector<int> blurred = ReadRow(*editor.root.GetOpenGLContext(), 300, 100, 50);
    // Of the 21 columns around the line, those brighter than 8 of 255 count as lit. A sharp line
    // would light one; seven means the centre and about three on each side.
    int lit = 0;
    for (int x = 140; x <= 160; ++x)
        lit += blurred[static_cast<std::size_t>(x)] > 8 ? 1 : 0;
    EXPECT_GE(lit, 7) << "the line covers several columns";
    EXPECT_LT(blurred[150], 200) << "and the centre gave up most of its light";
    EXPECT_LT(blurred[120], 8) << "far columns stay dark";

    editor.blur->StopBlur();
    EXPECT_TRUE(editor.page->isVisible());
    frames = editor.root.GetRenderedFrameCount();
    for (int i = 1; i <= 2; ++i) {
        editor.base.repaint();
        ASSERT_TRUE(PumpUntil([&] { return editor.root.GetRenderedFrameCount() >= frames + i; }));
    }
    const std::vector<int> again = ReadRow(*editor.root.GetOpenGLContext(), 300, 100, 50);
    EXPECT_GT(again[150], 200);
    EXPECT_LT(again[153], 30) << "live children again";
}

} // namespace
