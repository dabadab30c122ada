// The editor's two roots on the test display: OpenGL rendering where Mesa offers it (a frame read
// back from the window matches the software snapshot of the same tree), the fall-back to software
// on an old OpenGL version, the "SetOpenGLRendering" slot, sizing against the display, the error
// screen of a failed build and the developer tools' buttons.

#include "SmartComponentTestSupport.h"

#include "jucekestovalib/src/graphics/OpenGLRenderedSmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/HeldXEvents.h"
#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "support/gui/GuiTestSupport.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// These tests check the OpenGL path, which an instrumented build otherwise leaves out.
[[maybe_unused]] const bool kOpenGLInInstrumentedBuild = ::setenv("ZEPH_INSTRUMENTED_OPENGL", "1", 1) == 0;


using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ZephGuiTest::PixelProbe;
using ZephGuiTest::ProbePixels;

const juce::Colour kRootRed(0xFFD02020u);
const juce::Colour kRootGreen(0xFF20B040u);
const juce::Colour kYellow(0xFFE0D020u);
const juce::Colour kRootBlue(0xFF2040D0u);

// Runs the message loop for `ms`, then hands JUCE's display connection the events Xlib holds, as
// the plug-in's own loop does (an exposure held there would otherwise draw a frame whenever the
// next bytes come).
void Pump(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
    Kestova::JuceKestovaLib::DeclarativeUI::DispatchHeldXEvents();
}

// Pumps the message loop until `done` holds; a generous bound keeps a missing GL from hanging the
// suite (nothing is asserted on time).
bool WaitFor(const std::function<bool()>& done, int seconds = 20)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        Pump(10);
    }
    return true;
}

// Pumps the message loop until the view has rendered no frame for `quietMs` in a row, at most 30 s.
bool WaitForNoFrameFor(const ViewComp& root, int quietMs)
{
    int last = root.GetRenderedFrameCount();
    auto since = std::chrono::steady_clock::now();
    return WaitFor(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (const int frames = root.GetRenderedFrameCount(); frames != last) {
                last = frames;
                since = now;
            }
            return now - since >= std::chrono::milliseconds(quietMs);
        },
        30);
}

class FakeBuild : public IEditorBuild
{
public:
    bool HasBuildError() const override { return mError; }
    std::string GetBuildErrorText() const override { return mErrorText; }
    bool IsDeveloperToolbarOn() const override { return mToolbar; }
    void ReportComponentClicksTo(ISmartComponentListener* listener) override { mClickListener = listener; }
    SmartComponent* GetSelectedComponent() const override { return mSelected; }
    void SaveComponentBoundsInFile(SmartComponent* component) override { mSaved.push_back(component); }

    bool mError = false;
    std::string mErrorText;
    bool mToolbar = false;
    ISmartComponentListener* mClickListener = reinterpret_cast<ISmartComponentListener*>(1);
    SmartComponent* mSelected = nullptr;
    std::vector<SmartComponent*> mSaved;
};

SmartComponent* AddPanel(SmartComponent& parent, std::unique_ptr<SmartComponent> child, juce::Rectangle<int> bounds,
                         juce::Colour colour)
{
    SmartComponent* raw = child.get();
    raw->setBounds(bounds);
    raw->SetBackgroundColour(colour);
    parent.addAndMakeVisible(raw);
    parent.AddSmartChild(std::move(child));
    raw->AttachToRootView();
    return raw;
}

// An editor of 400 x 300 on the desktop: a red panel, a blue panel holding an OpenGL-drawn green
// panel with a yellow box inside.
struct Editor
{
    explicit Editor(bool guiBuilt = true) : base("Editor", guiBuilt), root("Root")
    {
        root.SetSize(400, 300);
        AddPanel(root, std::make_unique<SmartComponent>("Red"), {20, 20, 120, 90}, kRootRed);
        SmartComponent* blue = AddPanel(root, std::make_unique<SmartComponent>("Blue"), {180, 100, 200, 180}, kRootBlue);
        glPanel = static_cast<OpenGLRenderedSmartComponent*>(AddPanel(
            *blue, std::make_unique<OpenGLRenderedSmartComponent>("Drawn"), {20, 20, 160, 140}, kRootGreen));
        AddPanel(*glPanel, std::make_unique<SmartComponent>("Box"), {40, 40, 50, 30}, kYellow);
        base.SetUIBuilder(&build);
        root.SetBaseView(&base);
    }
    ~Editor()
    {
        root.DetachOpenGL();
        base.removeFromDesktop();
    }

    void ShowOnDesktop()
    {
        base.addToDesktop(0);
        base.setTopLeftPosition(40, 40);
        base.setVisible(true);
    }

    FakeBuild build;
    BaseView base;
    ViewComp root;
    OpenGLRenderedSmartComponent* glPanel = nullptr;
};

// The pixels of the last OpenGL frame, top row first. Read before the next frame starts: Mesa's
// software rasteriser keeps the back buffer's content across the swap (its front buffer reads
// back empty under Xvfb).
juce::Image ReadFrontBuffer(juce::OpenGLContext& context, int width, int height)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    context.executeOnGLThread(
        [&](juce::OpenGLContext&) {
            using namespace juce::gl;
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        },
        true);
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = &rgba[static_cast<std::size_t>(((height - 1 - y) * width + x) * 4)];
            image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2], static_cast<std::uint8_t>(255)));
        }
    }
    return image;
}

// The snapshot as the window shows it: over opaque black.
juce::Image OverBlack(const juce::Image& snapshot)
{
    juce::Image image(juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    g.drawImageAt(snapshot, 0, 0);
    return image;
}

TEST(RootView, AnOpenGLFrameMatchesTheSoftwareSnapshotOfTheSameTree)
{
    ZephGuiTest::LogCapture log;
    Editor editor;
    editor.ShowOnDesktop();
    const juce::Image software = OverBlack(ZephGuiTest::Snapshot(editor.base));

    editor.root.AttachToRootView();
    ASSERT_TRUE(WaitFor([&] { return editor.root.IsOpenGLDecided(); })) << "the context never rendered";
    ASSERT_TRUE(editor.root.IsRenderingWithOpenGL()) << "Mesa offers OpenGL 2 or later";
    EXPECT_TRUE(log.Contains("Found OpenGl version : ")) << "the version is logged";
    EXPECT_NE(editor.base.GetOpenGLVersion(), "");
    // Two frames after the tree changed: the component layer and the drawn panel's texture.
    editor.base.repaint();
    const int frames = editor.root.GetRenderedFrameCount();
    ASSERT_TRUE(WaitFor([&] { return editor.root.GetRenderedFrameCount() >= frames + 1; }));
    editor.base.repaint();
    ASSERT_TRUE(WaitFor([&] { return editor.root.GetRenderedFrameCount() >= frames + 2; }));
    EXPECT_GE(editor.glPanel->GetFullRenderCount(), 1) << "the panel was drawn through its texture";

    const juce::Image frame = ReadFrontBuffer(*editor.root.GetOpenGLContext(), 400, 300);
    const std::initializer_list<PixelProbe> probes = {
        {"root background", 10, 150, software.getPixelAt(10, 150), 3},
        {"red panel", 80, 60, kRootRed, 3},
        {"blue panel", 190, 270, kRootBlue, 3},
        {"drawn panel, through its texture", 205, 130, kRootGreen, 3},
        {"box inside the drawn panel", 245, 175, kYellow, 3},
    };
    EXPECT_TRUE(ProbePixels(software, probes, "software"));
    EXPECT_TRUE(ProbePixels(frame, probes, "opengl"));
    ZephGuiTest::WritePng(frame, ZephGuiTest::ArtifactFolder() / "RootView-opengl-frame.png");
}

TEST(RootView, ATextureDrawnPanelRedoesOnlyWhatWasRepaintedAndAllOfItAfterResizeOrNewContext)
{
    Editor editor;
    editor.ShowOnDesktop();
    editor.root.AttachToRootView();
    ASSERT_TRUE(WaitFor([&] { return editor.root.IsRenderingWithOpenGL(); }));
    OpenGLRenderedSmartComponent& panel = *editor.glPanel;
    ASSERT_TRUE(WaitFor([&] { return panel.GetFullRenderCount() >= 1; }));
    const int full = panel.GetFullRenderCount();
    const int regions = panel.GetRenderedRegionCount();

    panel.repaint(10, 10, 8, 8);
    ASSERT_TRUE(WaitFor([&] { return panel.GetRenderedRegionCount() > regions; }));
    EXPECT_EQ(panel.GetRenderedRegionCount(), regions + 1) << "one small area re-rendered";
    EXPECT_EQ(panel.GetFullRenderCount(), full) << "not the whole panel";

    panel.setSize(150, 130);
    ASSERT_TRUE(WaitFor([&] { return panel.GetFullRenderCount() > full; })) << "a new size takes a new image";

    // A new context: the panel paints normally meanwhile, then draws through a new texture.
    editor.root.ApplyOpenGLSettings();
    const int afterResize = panel.GetFullRenderCount();
    ASSERT_TRUE(WaitFor([&] { return panel.GetFullRenderCount() > afterResize; })) << "rebuilt after reattaching";
}

// While the tree draws through OpenGL, JUCE's own snapshot of a panel leaves the OpenGL-drawn
// panel inside it empty; the component's snapshot (an animation's picture) shows it and what it
// holds, whole or for an area drawn into a part of a larger image. A part outside the image is
// logged and draws nothing.
TEST(RootView, ASnapshotShowsTheOpenGLDrawnPanelsInside)
{
    ZephGuiTest::LogCapture log;
    Editor editor;
    editor.ShowOnDesktop();
    editor.root.AttachToRootView();
    ASSERT_TRUE(WaitFor([&] { return editor.root.IsRenderingWithOpenGL(); }));
    ASSERT_TRUE(WaitFor([&] { return editor.glPanel->GetFullRenderCount() >= 1; })) << "drawn through its texture";
    auto* blue = dynamic_cast<SmartComponent*>(editor.glPanel->getParentComponent());
    ASSERT_NE(blue, nullptr);
    // Blue's own units: the drawn panel at (20, 20), its box at (60, 60).
    const juce::Image toolkit = blue->createComponentSnapshot(blue->getLocalBounds(), true, 1.0f);
    EXPECT_NE(toolkit.getPixelAt(25, 25), kRootGreen) << "JUCE's snapshot leaves the drawn panel out";

    const juce::Image whole = blue->CreateSnapshotImage();
    ZephGuiTest::WritePng(whole, ZephGuiTest::ArtifactFolder() / "RootView-snapshot.png");
    EXPECT_TRUE(ProbePixels(whole,
                            {{"blue panel", 5, 170, kRootBlue, 3},
                             {"drawn panel", 25, 25, kRootGreen, 3},
                             {"box inside the drawn panel", 70, 70, kYellow, 3}},
                            "snapshot"));

    juce::Image target(juce::Image::ARGB, 300, 300, true);
    target.clear(target.getBounds(), kRootRed);
    blue->CreateSnapshot(target, {10, 10, 100, 100});
    EXPECT_TRUE(ProbePixels(target,
                            {{"outside the area", 5, 5, kRootRed, 0},
                             {"blue in the area", 12, 12, kRootBlue, 3},
                             {"drawn panel in the area", 25, 25, kRootGreen, 3},
                             {"box in the area", 70, 70, kYellow, 3},
                             {"past the area", 150, 150, kRootRed, 0}},
                            "area snapshot"));
    blue->CreateSnapshot(target, {250, 250, 100, 100});
    EXPECT_TRUE(log.Contains("Could not create snapshot for component Blue"));
    EXPECT_EQ(target.getPixelAt(280, 280), kRootRed) << "a failed snapshot draws nothing";
}

TEST(RootView, AnOldOpenGLVersionFallsBackToSoftwareWithItsLogLine)
{
    struct Case
    {
        const char* name;
        std::string version;
        const char* line;
    };
    const Case cases[] = {
        {"version 1", "1.4 Mesa", "Found OpenGl version : 1"},
        {"no version text", "", "glGetString returned nullptr"},
    };
    for (const Case& c : cases) {
        ZephGuiTest::LogCapture log;
        Editor editor;
        editor.ShowOnDesktop();
        editor.root.SetOpenGLVersionReader([&] { return c.version; });
        editor.root.AttachToRootView();
        ASSERT_TRUE(WaitFor([&] { return editor.root.GetOpenGLContext() == nullptr; })) << c.name;
        EXPECT_FALSE(editor.root.IsRenderingWithOpenGL()) << c.name;
        EXPECT_TRUE(log.Contains(c.line)) << c.name;
        EXPECT_EQ(editor.root.GetRenderedFrameCount(), 0) << c.name << ": no tree frame through OpenGL";
        // Software painting: the drawn panel paints itself like any component.
        EXPECT_EQ(editor.glPanel->GetCachedImage(), nullptr) << c.name;
        EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(editor.base),
                                {{"drawn panel", 205, 130, kRootGreen, 2}, {"box", 245, 175, kYellow, 2}}, c.name));
    }
}

// JUCE's context cannot come up on a display without GLX (nor without libGL): the root then never
// attaches one and draws in software, where JUCE's render thread would read through a null
// pointer. The test runs itself again, alone, on a display of its own without GLX.
TEST(RootView, OnADisplayWithoutGlxTheViewDrawsInSoftwareWithoutAContext)
{
    constexpr char kChild[] = "ZEPH_TEST_DISPLAY_WITHOUT_GLX";
    if (std::getenv(kChild) == nullptr) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string command = std::string(kChild) + "=1 xvfb-run -a -n " + std::to_string(200 + ::getpid() % 4000)
                                    + " -s '-screen 0 640x480x24 -extension GLX' '" + self
                                    + "' --gtest_filter=RootView.OnADisplayWithoutGlxTheViewDrawsInSoftwareWithoutAContext 2>&1";
        std::string output;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[1024];
        while (std::fgets(line, sizeof(line), pipe) != nullptr)
            output += line;
        const int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }
    ZephGuiTest::LogCapture log;
    Editor editor;
    editor.ShowOnDesktop();
    editor.root.AttachToRootView();
    EXPECT_EQ(editor.root.GetOpenGLContext(), nullptr);
    EXPECT_FALSE(editor.root.IsRenderingWithOpenGL());
    EXPECT_TRUE(log.Contains("The display offers no OpenGL"));
    // Time for a render thread to start, had a context been attached.
    WaitFor([] { return false; }, 1);
    EXPECT_EQ(editor.root.GetRenderedFrameCount(), 0);
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(editor.base),
                            {{"drawn panel", 205, 130, kRootGreen, 2}, {"box", 245, 175, kYellow, 2}}, "without GLX"));
}

TEST(RootView, SetOpenGLRenderingStopsAndResumesFrames)
{
    Editor editor;
    editor.ShowOnDesktop();
    editor.root.AttachToRootView();
    ASSERT_TRUE(WaitFor([&] { return editor.root.IsRenderingWithOpenGL() && editor.root.HasRenderedAFrame(); }));
    ASSERT_TRUE(SmartComponentTest::CallSlot<void(int)>(editor.root, "SetOpenGLRendering", 1));
    EXPECT_FALSE(editor.root.IsOpenGLRenderingOn());
    // Let a frame that was under way finish (no frame for 300 ms), then no further one is counted.
    ASSERT_TRUE(WaitForNoFrameFor(editor.root, 300)) << "frames kept coming: " << editor.root.GetRenderedFrameCount();
    const int stopped = editor.root.GetRenderedFrameCount();
    editor.base.repaint();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(120);
    EXPECT_EQ(editor.root.GetRenderedFrameCount(), stopped);
    ASSERT_TRUE(SmartComponentTest::CallSlot<void(int)>(editor.root, "SetOpenGLRendering", 0));
    editor.base.repaint();
    EXPECT_TRUE(WaitFor([&] { return editor.root.GetRenderedFrameCount() > stopped; }));
}

TEST(RootView, AnIdleEditorRendersNoFrames)
{
    Editor editor;
    editor.ShowOnDesktop();
    editor.root.AttachToRootView();
    ASSERT_TRUE(WaitFor([&] { return editor.root.IsRenderingWithOpenGL() && editor.root.HasRenderedAFrame(); }));
    // The texture-drawn panel is there: it asks for frames only through its repaints. Opening asks
    // for a few frames (the version's first, the panel's new cache, the context's first viewport),
    // which a loaded machine can spread out; settled once a whole second went by without one (a
    // view that keeps drawing never settles). From there on an idle second draws no frame at all.
    ASSERT_TRUE(WaitForNoFrameFor(editor.root, 1000)) << "frames kept coming: " << editor.root.GetRenderedFrameCount();
    const int settled = editor.root.GetRenderedFrameCount();
    for (int i = 0; i < 100; ++i)
        Pump(10);
    EXPECT_EQ(editor.root.GetRenderedFrameCount(), settled) << "nothing changed, nothing drawn";
}

TEST(RootView, TheRootTakesTheSpaceBelowItOnTheDisplayAndRemembersTheRequest)
{
    Editor editor;
    editor.ShowOnDesktop();
    const int available = editor.root.GetSpaceBelowOnDisplay();
    ASSERT_GT(available, 0);
    editor.root.SetSize(500, available + 300);
    EXPECT_EQ(editor.root.getHeight(), available);
    EXPECT_EQ(editor.root.GetRequestedHeight(), available + 300);
    EXPECT_EQ(editor.base.getBounds(), juce::Rectangle<int>(0, 0, 500, available)) << "the base view follows";
    editor.root.SetSize(500, 200);
    EXPECT_EQ(editor.root.getHeight(), 200);
}

TEST(RootView, AFailedBuildWithoutMessagePopupPaintsTheErrorScreen)
{
    struct Case
    {
        const char* name;
        bool withBuilder;
    };
    for (const Case c : {Case{"builder's error text", true}, Case{"no builder", false}}) {
        BaseView base("Editor", false);
        FakeBuild build;
        build.mError = true;
        build.mErrorText = "[XML] File not existing gui.xml";
        if (c.withBuilder)
            base.SetUIBuilder(&build);
        ViewComp root("Root");
        root.SetSize(400, 240);
        root.SetBaseView(&base);
        EXPECT_FALSE(base.IsGuiBuilt());
        EXPECT_EQ(base.getBounds(), juce::Rectangle<int>(0, 0, 400, 240));
        const juce::Image image = ZephGuiTest::Snapshot(base);
        // Over the root's background: black at alpha 7F; the box (100, 60, 200, 120) black,
        // outlined in white.
        const juce::Colour rootBackground(ViewComp::kBackgroundArgb);
        const juce::Colour dimmed = rootBackground.overlaidWith(juce::Colour(0x7F000000u));
        EXPECT_TRUE(ProbePixels(image,
                                {{"dimmed editor", 20, 20, dimmed, 2},
                                 {"box", 280, 170, juce::Colours::black, 0},
                                 {"box outline left", 100, 150, juce::Colours::white, 0},
                                 {"box outline top", 200, 60, juce::Colours::white, 0}},
                                c.name));
        // Text: some white in the title band and in the message band.
        const auto whiteIn = [&](juce::Rectangle<int> area) {
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += image.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
            return count;
        };
        EXPECT_GT(whiteIn({102, 62, 196, 26}), 20) << c.name << ": the title";
        EXPECT_GT(whiteIn({125, 92, 100, 40}), 20) << c.name << ": the message";
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (std::string("RootView-error-") + (c.withBuilder ? "builder" : "none") + ".png"));
    }
}

TEST(RootView, AFailedBuildIsReportedByTheMessagePopupWhenTheTreeHasOne)
{
    class Popup : public SmartComponent, public IBuildErrorReporter
    {
    public:
        Popup() : SmartComponent("MessagePopup") {}
        void ReportBuildError(const std::string& title, const std::string& message) override
        {
            mTitle = title;
            mMessage = message;
        }
        std::string mTitle;
        std::string mMessage;
    };
    BaseView base("Editor", false);
    FakeBuild build;
    build.mError = true;
    build.mErrorText = "Widget (Knob) not found on node Panel";
    base.SetUIBuilder(&build);
    ViewComp root("Root");
    root.SetSize(300, 200);
    auto popup = std::make_unique<Popup>();
    Popup* raw = popup.get();
    root.addChildComponent(raw);
    root.AddSmartChild(std::move(popup));
    root.SetBaseView(&base);
    EXPECT_TRUE(base.IsGuiBuilt()) << "the popup reports it; no error screen";
    EXPECT_EQ(raw->mTitle, "Error on GUI loading");
    EXPECT_EQ(raw->mMessage, "Widget (Knob) not found on node Panel");
}

TEST(RootView, SaveButtonWithoutACurrentComponentLogsAndWritesNothing)
{
    ZephGuiTest::LogCapture log;
    Editor editor;
    editor.build.mToolbar = true;
    SmartComponent save("Save_Button");
    ZephGuiTest::MouseEventBuilder mouse(save);
    editor.base.onSmartComponentClicked(&save, mouse.Build());
    EXPECT_TRUE(editor.build.mSaved.empty());
    EXPECT_TRUE(log.Contains("Could not save the current component's position since no current component is set"));
    SmartComponent selected("Knob");
    editor.build.mSelected = &selected;
    editor.base.onSmartComponentClicked(&save, mouse.Build());
    ASSERT_EQ(editor.build.mSaved.size(), 1u);
    EXPECT_EQ(editor.build.mSaved[0], &selected);
}

TEST(RootView, TheRebuildButtonRebuildsOnce100MillisecondsLater)
{
    class CountingView : public BaseView
    {
    public:
        CountingView() : BaseView("Editor", true) {}
        bool Rebuild() override
        {
            ++mRebuilds;
            return true;
        }
        int mRebuilds = 0;
    };
    CountingView base;
    ViewComp root("Root");
    root.SetSize(200, 100);
    root.SetBaseView(&base);
    SmartComponent rebuild("Rebuild_Button");
    ZephGuiTest::MouseEventBuilder mouse(rebuild);
    base.onSmartComponentClicked(&rebuild, mouse.Build());
    base.onSmartComponentClicked(&rebuild, mouse.Build());
    EXPECT_EQ(base.mRebuilds, 0);
    EXPECT_TRUE(WaitFor([&] { return base.mRebuilds > 0; }, 5));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(250);
    EXPECT_EQ(base.mRebuilds, 1) << "one shot";
}

// The last editor to go releases the look-and-feel and the other editor caches, after the events
// it posted; one told that its tree outlives it (a plug-in keeps its built editor between two
// openings of the host window) leaves them for the tree.
TEST(RootView, TheLastEditorReleasesTheCachesUnlessItsTreeOutlivesIt)
{
    using Kestova::JuceKestovaLib::KLookAndFeel;
    for (const bool outlives : {false, true}) {
        SCOPED_TRACE(outlives ? "tree outlives the view" : "tree goes with the view");
        ASSERT_EQ(BaseView::GetOpenEditorCount(), 0);
        KLookAndFeel::GetInstance();
        ASSERT_TRUE(KLookAndFeel::HasInstance());
        {
            BaseView base("base", true);
            base.SetTreeOutlivesView(outlives);
        }
        // A release is posted: waited for (10 s at most); a kept tree keeps them over the same turns.
        for (int i = 0; i < (outlives ? 5 : 1000) && KLookAndFeel::HasInstance(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_EQ(KLookAndFeel::HasInstance(), outlives);
    }
    KLookAndFeel::ReleaseEditorResources();
}

} // namespace

