// The editor view as a host meets it, on the product controller initialised on the built bundle:
// every view type gets the editor, the tree is built once across close and reopen, the view
// takes only X11 embed windows, the host cannot resize it (sizes it does not have are refused and
// the host is told the size it got), a frame with a run loop makes the host's thread JUCE's
// message thread while it is set, and a content scale resizes the host window through the frame.

#include "support/vst3/BundleController.h"
#include "basictools/resources/Resources.h"
#include "support/vst3/HostObjects.h"
#include "jucekestovalib/src/widgets/WindowResizerButton.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/HostDetection.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "wrapperlib/src/VST3/XErrorGuard.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;

// The product screen's size at 100 % (resources/zeph_vst3_gui.xml).
constexpr int kEditorWidth = 1320;
constexpr int kEditorHeight = 860;

using namespace Steinberg;
using namespace Kestova::WrapperLib;

// A host frame that lends its run loop and records the sizes the view asks for.
class RecordingFrame : public IPlugFrame
{
public:
    explicit RecordingFrame(ZephTest::Vst3::RunLoop* loop) : mLoop(loop) {}

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* size) override
    {
        sizes.push_back(*size);
        view->onSize(size);
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (mLoop != nullptr && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            mLoop->addRef();
            *obj = static_cast<Linux::IRunLoop*>(mLoop);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<ViewRect> sizes;

private:
    ZephTest::Vst3::RunLoop* mLoop;
};

class EditorView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
    }
    void TearDown() override
    {
        controller->terminate();
        controller->release();
    }

    IPlugView* Create(const char* type)
    {
        IPlugView* view = controller->createView(type);
        EXPECT_NE(view, nullptr) << "view type \"" << type << "\"";
        return view;
    }

    // A window of the host's on JUCE's desktop; null without a display (the window then is none).
    void* OpenHostWindow(int width, int height)
    {
        void* handle = nullptr;
        JuceMessageThread::CallOnMessageThread([&] {
            if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
                return;
            hostWindow = std::make_unique<juce::Component>();
            hostWindow->setBounds(0, 0, width, height);
            hostWindow->addToDesktop(0);
            hostWindow->setVisible(true);
            handle = hostWindow->getPeer() != nullptr ? hostWindow->getPeer()->getNativeHandle() : nullptr;
        });
        return handle;
    }
    void CloseHostWindow()
    {
        JuceMessageThread::CallOnMessageThread([&] { hostWindow.reset(); });
    }

    ZephTest::Vst3::HostContext host;
    BundleController* controller = nullptr;
    std::unique_ptr<juce::Component> hostWindow;
};

TEST_F(EditorView, EveryViewTypeGetsTheEditorAndReopeningKeepsTheBuiltTree)
{
    for (const char* type : {"editor", "", "anything"}) {
        IPlugView* view = Create(type);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(controller->GetPlugView(), view);
        view->release();
        EXPECT_EQ(controller->GetPlugView(), nullptr) << "the controller forgets a released view";
    }
    EXPECT_EQ(controller->GetGuiBuildCount(), 1) << "the tree is built by the first view only";
}

TEST_F(EditorView, TakesOnlyX11EmbedWindowsAndKeepsItsOwnSize)
{
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    struct TypeCase
    {
        const char* type;
        tresult expected;
    };
    for (const TypeCase& one : {TypeCase{kPlatformTypeX11EmbedWindowID, kResultTrue}, TypeCase{kPlatformTypeHWND, kResultFalse},
                                TypeCase{"", kResultFalse}, TypeCase{nullptr, kResultFalse}})
        EXPECT_EQ(view->isPlatformTypeSupported(one.type), one.expected) << (one.type ? one.type : "(null)");
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    int window = 0;
    EXPECT_EQ(view->attached(&window, kPlatformTypeHWND), kResultFalse);

    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), kEditorWidth);
    EXPECT_EQ(size.getHeight(), kEditorHeight);
    EXPECT_EQ(view->getSize(nullptr), kResultFalse);
    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect asked(10, 20, 1000, 1000);
    ASSERT_EQ(view->checkSizeConstraint(&asked), kResultOk);
    EXPECT_EQ(asked.left, 10);
    EXPECT_EQ(asked.top, 20);
    EXPECT_EQ(asked.right, 10 + kEditorWidth);
    EXPECT_EQ(asked.bottom, 20 + kEditorHeight);
    EXPECT_EQ(view->onSize(nullptr), kResultOk) << "a null size is ignored";
    view->release();
}

TEST_F(EditorView, AFrameWithARunLoopDrivesJuceWhileSetAndAScaleResizesTheHostWindow)
{
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    ZephTest::Vst3::RunLoop loop;
    RecordingFrame frame(&loop);
    EXPECT_FALSE(JuceMessageThread::IsHostDriven());

    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_TRUE(JuceMessageThread::IsHostDriven()) << "the host's thread runs JUCE once the frame lends its loop";
    EXPECT_GT(loop.RegisteredFdCount(), 0u) << "JUCE's event fds are registered with the host's loop";

    IPlugViewContentScaleSupport* scale = nullptr;
    ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)), kResultOk);
    ASSERT_EQ(scale->setContentScaleFactor(2.0f), kResultOk);
    scale->release();
    ASSERT_FALSE(frame.sizes.empty()) << "the view asks the host to resize its window";
    EXPECT_EQ(frame.sizes.back().getWidth(), 2 * kEditorWidth);
    EXPECT_EQ(frame.sizes.back().getHeight(), 2 * kEditorHeight);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 2 * kEditorWidth);
    loop.Pump(0);

    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_FALSE(JuceMessageThread::IsHostDriven()) << "without a frame the module's own thread takes over";
    EXPECT_EQ(loop.RegisteredFdCount(), 0u);
    view->release();
}

// The window size preference ("GUI Size": 50 %, 75 %, 100 %) resizes an open editor at once: the
// screen takes the row's size and the view asks the host for it through the frame; back at
// 100 % the editor has its reference size again.
TEST_F(EditorView, AChangedGuiSizeResizesTheOpenEditorThroughTheHost)
{
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    ZephTest::Vst3::RunLoop loop;
    RecordingFrame frame(&loop);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    const auto size = static_cast<std::uint32_t>(controller->ResolveParamName("GUI Size"));
    struct Case
    {
        float value;
        int width;
        int height;
    };
    for (const Case& c : {Case{0.0f, kEditorWidth / 2, kEditorHeight / 2},
                          Case{0.5f, kEditorWidth * 3 / 4, kEditorHeight * 3 / 4},
                          Case{1.0f, kEditorWidth, kEditorHeight}}) {
        frame.sizes.clear();
        controller->SetParamValue(kChangeFromController, size, ParamValue(c.value));
        loop.Pump(0);
        ASSERT_FALSE(frame.sizes.empty()) << c.value << ": the view asks the host to resize its window";
        EXPECT_EQ(frame.sizes.back().getWidth(), c.width) << c.value;
        EXPECT_EQ(frame.sizes.back().getHeight(), c.height) << c.value;
        ViewRect now;
        ASSERT_EQ(view->getSize(&now), kResultOk);
        EXPECT_EQ(now.getWidth(), c.width) << c.value;
    }
    frame.sizes.clear();
    controller->SetParamValue(kChangeFromController, size, ParamValue(1.0f));
    EXPECT_TRUE(frame.sizes.empty()) << "the same size asks nothing";
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    view->release();
}

// The screen's KEYS button grows the editor by the playing strip (152 pixels at 100 %): the host
// is asked for the taller window, the view's size follows, and switched off it shrinks back the
// same way.
TEST_F(EditorView, AButtonThatGrowsTheScreenResizesTheOpenEditorThroughTheHost)
{
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    ZephTest::Vst3::RunLoop loop;
    RecordingFrame frame(&loop);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    juce::Component* base = static_cast<JucedBaseView*>(view)->GetBaseComponent();
    ASSERT_NE(base, nullptr);
    Kestova::JuceKestovaLib::WindowResizerButton* keys = nullptr;
    const std::function<void(juce::Component&)> find = [&](juce::Component& component) {
        if (auto* button = dynamic_cast<Kestova::JuceKestovaLib::WindowResizerButton*>(&component);
            button != nullptr && component.getName() == "Keys Button")
            keys = button;
        for (juce::Component* child : component.getChildren())
            find(*child);
    };
    JuceMessageThread::CallOnMessageThread([&] { find(*base); });
    ASSERT_NE(keys, nullptr) << "no KEYS button on the screen";
    for (const bool on : {true, false}) {
        frame.sizes.clear();
        JuceMessageThread::CallOnMessageThread([&] { keys->SetToggleState(on); });
        loop.Pump(0);
        const int height = on ? kEditorHeight + 152 : kEditorHeight;
        ASSERT_FALSE(frame.sizes.empty()) << on << ": the view asks the host to resize its window";
        EXPECT_EQ(frame.sizes.back().getWidth(), kEditorWidth) << on;
        EXPECT_EQ(frame.sizes.back().getHeight(), height) << on;
        ViewRect now;
        ASSERT_EQ(view->getSize(&now), kResultOk);
        EXPECT_EQ(now.getHeight(), height) << on;
    }
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    view->release();
}

// A host that asks the editor for sizes it does not have (none, one pixel, negative, larger than
// any window, another of its own sizes) gets kResultFalse: the editor keeps the size it has (its
// window, what getSize answers and what it draws at), and the host is told that size through
// the frame once the call returned. Its own size is taken. Drawn on an X display in a host window
// after each case, so an editor that took a size of 32767 x 32767 would allocate and paint it.
TEST_F(EditorView, SizesTheEditorDoesNotHaveAreRefusedAndTheHostIsToldItsSize)
{
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    ZephTest::Vst3::RunLoop loop;
    RecordingFrame frame(&loop);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    void* handle = OpenHostWindow(kEditorWidth, kEditorHeight);
    if (handle != nullptr) {
        ASSERT_EQ(view->attached(handle, kPlatformTypeX11EmbedWindowID), kResultOk);
    }
    auto* base = dynamic_cast<JucedBaseView*>(view);
    ASSERT_NE(base, nullptr);
    const auto baseSize = [&] {
        juce::Rectangle<int> bounds;
        JuceMessageThread::CallOnMessageThread([&] { bounds = base->GetBaseComponent()->getBounds(); });
        return bounds;
    };
    const auto guiSize = static_cast<std::uint32_t>(controller->ResolveParamName("GUI Size"));
    struct Size
    {
        const char* name;
        ViewRect rect;
    };
    struct Scale
    {
        float value;
        int width;
        int height;
    };
    const Scale scales[] = {{0.0f, kEditorWidth / 2, kEditorHeight / 2},
                            {0.5f, kEditorWidth * 3 / 4, kEditorHeight * 3 / 4},
                            {1.0f, kEditorWidth, kEditorHeight}};
    for (const Scale& scale : scales) {
        controller->SetParamValue(kChangeFromController, guiSize, ParamValue(scale.value));
        loop.Pump(0);
        std::vector<Size> sizes = {
            {"0 x 0", ViewRect(0, 0, 0, 0)},
            {"1 x 1", ViewRect(0, 0, 1, 1)},
            {"16384 x 16384", ViewRect(0, 0, 16384, 16384)},
            {"32767 x 32767", ViewRect(0, 0, 32767, 32767)},
            {"30000 x 30000 at an offset", ViewRect(100, 50, 30100, 30050)},
            {"negative", ViewRect(0, 0, -640, -480)},
            {"right before left", ViewRect(500, 500, 10, 10)},
            {"INT32_MAX x INT32_MAX", ViewRect(0, 0, INT32_MAX, INT32_MAX)},
        };
        for (const Scale& other : scales)
            sizes.push_back({other.value == scale.value ? "its own size" : "another editor size",
                             ViewRect(20, 30, 20 + other.width, 30 + other.height)});
        for (Size& asked : sizes) {
            const std::string name = std::string(asked.name) + " at GUI size " + std::to_string(scale.value);
            const bool own = asked.rect.getWidth() == scale.width && asked.rect.getHeight() == scale.height;
            frame.sizes.clear();
            ViewRect constrained = asked.rect;
            ASSERT_EQ(view->checkSizeConstraint(&constrained), kResultOk) << name;
            EXPECT_EQ(constrained.getWidth(), scale.width) << name;
            EXPECT_EQ(constrained.getHeight(), scale.height) << name;
            ViewRect given = asked.rect;
            EXPECT_EQ(view->onSize(&given), own ? kResultTrue : kResultFalse) << name;
            ViewRect now;
            ASSERT_EQ(view->getSize(&now), kResultOk) << name;
            EXPECT_EQ(now.getWidth(), scale.width) << name;
            EXPECT_EQ(now.getHeight(), scale.height) << name;
            EXPECT_EQ(baseSize().getWidth(), scale.width) << name;
            EXPECT_EQ(baseSize().getHeight(), scale.height) << name;
            // The editor draws (and a refused size reaches the host) before the next case.
            for (int turn = 0; turn < 5; ++turn) {
                loop.Pump(5);
                JuceMessageThread::CallOnMessageThread([&] {
                    if (base->GetBaseComponent()->isShowing())
                        base->GetBaseComponent()->repaint();
                });
            }
            if (own) {
                EXPECT_TRUE(frame.sizes.empty()) << name << ": nothing to tell the host";
            } else {
                ASSERT_FALSE(frame.sizes.empty()) << name << ": the host is told the size it got";
                EXPECT_EQ(frame.sizes.back().getWidth(), scale.width) << name;
                EXPECT_EQ(frame.sizes.back().getHeight(), scale.height) << name;
            }
        }
    }
    if (handle != nullptr) {
        ASSERT_EQ(view->removed(), kResultOk);
    }
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    view->release();
    CloseHostWindow();
}

// What the view does after asking the host for a size, by host kind: only the Cubase family
// (22 to 27) under the VST 2 wrapper, when it refused, makes the view take the size itself; the
// Wavelab family (32 to 36) always gets its base component placed at the origin.
TEST(EditorViewHosts, AResizeFollowUpDependsOnTheHostKind)
{
    struct Case
    {
        std::int32_t kind;
        bool accepted;
        bool vst2;
        bool takeSize;
        bool origin;
    };
    const Case cases[] = {
        {kHostCubase, false, true, true, false},      {kHostCubase4, false, true, true, false},
        {kHostCubase5Bridged, false, true, true, false}, {kHostCubase, true, true, false, false},
        {kHostCubase, false, false, false, false},    {kHostNuendo3, false, true, false, false},
        {kHostWavelab5, true, false, false, true},    {kHostWavelab, false, true, false, true},
        {kHostBitwigStudio, false, true, false, false}, {kHostUnknown, false, true, false, false},
    };
    for (const Case& c : cases) {
        const JucedBaseView::ResizeFollowUp followUp = JucedBaseView::FollowUpForHost(c.kind, c.accepted, c.vst2);
        EXPECT_EQ(followUp.takeSizeItself, c.takeSize) << GetHostTypeDisplayName(c.kind) << " accepted " << c.accepted;
        EXPECT_EQ(followUp.placeBaseAtOrigin, c.origin) << GetHostTypeDisplayName(c.kind);
    }
}

// A new view publishes which host runs the plug-in ("PluginHostType", the kind over 46).
TEST_F(EditorView, CreatingTheViewPublishesTheHostKind)
{
    const auto type = static_cast<std::uint32_t>(controller->ResolveParamName("PluginHostType"));
    ASSERT_NE(type, 0xFFFFFFFFu);
    controller->SetParamValue(kChangeFromController, type, ParamValue(0.5f));
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(controller->GetParamFloat(type), HostKindToNormalized(DetectHostType()));
    EXPECT_NE(controller->GetParamFloat(type), 0.5f);
    view->release();
}

// Attached to a host window the editor is visible to the rest of the plug-in ("GUI Visible"
// and the audio side's flag); removed, it is hidden again. Needs an X display for the window.
TEST_F(EditorView, AttachAndRemoveShowAndHideTheEditorToThePlugIn)
{
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    void* handle = OpenHostWindow(700, 400);
    if (handle == nullptr) {
        view->release();
        CloseHostWindow();
        GTEST_SKIP() << "no X display";
    }
    const std::uint32_t visibleId = controller->GetReservedInternalParamId(0, 13);
    ASSERT_NE(visibleId, kNoParamId);
    const auto visible = [&] {
        float value = -1.0f;
        JuceMessageThread::CallOnMessageThread([&] { value = controller->GetParam(visibleId).GetValue().GetFloat(); });
        return value;
    };

    ASSERT_EQ(view->attached(handle, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ(visible(), 1.0f);
    EXPECT_TRUE(controller->IsSlotGuiVisible(0));
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(visible(), 0.0f);
    EXPECT_FALSE(controller->IsSlotGuiVisible(0));
    view->release();
    CloseHostWindow();
}

// The view watches the host window: unmapped (hidden) or marked hidden by the window manager
// ("_NET_WM_STATE_HIDDEN", minimised) the editor is hidden from the plug-in ("GUI Visible" 0) and
// renders no OpenGL frame; shown again, visible again.
TEST_F(EditorView, AHiddenOrMinimisedHostWindowHidesTheEditor)
{
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    void* handle = OpenHostWindow(700, 400);
    if (handle == nullptr) {
        view->release();
        CloseHostWindow();
        GTEST_SKIP() << "no X display";
    }
    auto* juced = static_cast<JucedBaseView*>(view);
    const std::uint32_t visibleId = controller->GetReservedInternalParamId(0, 13);
    ASSERT_NE(visibleId, kNoParamId);
    // Bounded waits for the view's 100 ms watch.
    const auto becomes = [&](float wanted) {
        for (int i = 0; i < 400; ++i) {
            float value = -1.0f;
            JuceMessageThread::CallOnMessageThread([&] { value = controller->GetParam(visibleId).GetValue().GetFloat(); });
            if (value == wanted && juced->IsVisibleInHost() == (wanted == 1.0f))
                return true;
            juce::Thread::sleep(10);
        }
        return false;
    };
    ASSERT_EQ(view->attached(handle, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_TRUE(becomes(1.0f)) << "shown";
    JuceMessageThread::CallOnMessageThread([&] { hostWindow->setVisible(false); });
    EXPECT_TRUE(becomes(0.0f)) << "the host window unmapped";
    JuceMessageThread::CallOnMessageThread([&] { hostWindow->setVisible(true); });
    EXPECT_TRUE(becomes(1.0f)) << "mapped again";

    // The window manager's hidden state on the host window, as a minimise leaves it (Xlib through
    // its library: its headers' macros clash with JUCE's names).
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(x11, nullptr) << dlerror();
    using Atom = unsigned long;
    const auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    const auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    const auto intern = reinterpret_cast<Atom (*)(void*, const char*, int)>(dlsym(x11, "XInternAtom"));
    const auto change = reinterpret_cast<int (*)(void*, unsigned long, Atom, Atom, int, int, const unsigned char*, int)>(
        dlsym(x11, "XChangeProperty"));
    const auto remove = reinterpret_cast<int (*)(void*, unsigned long, Atom)>(dlsym(x11, "XDeleteProperty"));
    const auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
    ASSERT_TRUE(open && close && intern && change && remove && sync);
    void* display = open(nullptr);
    ASSERT_NE(display, nullptr);
    constexpr Atom kXaAtom = 4;
    constexpr int kPropModeReplace = 0;
    const Atom state = intern(display, "_NET_WM_STATE", 0);
    const Atom hidden = intern(display, "_NET_WM_STATE_HIDDEN", 0);
    const auto window = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(handle));
    change(display, window, state, kXaAtom, 32, kPropModeReplace, reinterpret_cast<const unsigned char*>(&hidden), 1);
    sync(display, 0);
    EXPECT_TRUE(becomes(0.0f)) << "_NET_WM_STATE_HIDDEN";
    remove(display, window, state);
    sync(display, 0);
    EXPECT_TRUE(becomes(1.0f)) << "no longer hidden";
    close(display);
    dlclose(x11);

    ASSERT_EQ(view->removed(), kResultOk);
    view->release();
    CloseHostWindow();
}

// The process's X error handler is the plug-in's only while its editor is in a host window: the
// handler found is back once the view is removed (a host that unloads the module then keeps no
// handler in it), and a handler the host installed meanwhile stays the host's.
TEST_F(EditorView, TheXErrorHandlerIsThePluginsOnlyWhileTheViewIsAttached)
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(x11, nullptr) << dlerror();
    const auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
    ASSERT_NE(set, nullptr);
    // Asking sets Xlib's default for a moment.
    const auto current = [&] {
        const Handler handler = set(nullptr);
        set(handler);
        return handler;
    };
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    void* handle = OpenHostWindow(700, 400);
    if (handle == nullptr) {
        view->release();
        CloseHostWindow();
        dlclose(x11);
        GTEST_SKIP() << "no X display";
    }
    const Handler before = current();
    EXPECT_FALSE(XErrorGuard::IsInstalled());
    ASSERT_EQ(view->attached(handle, kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_TRUE(XErrorGuard::IsInstalled());
    EXPECT_NE(current(), before);
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(XErrorGuard::IsInstalled());
    EXPECT_EQ(current(), before);

    static int hostErrors = 0;
    const Handler hosts = [](void*, void*) { return ++hostErrors; };
    ASSERT_EQ(view->attached(handle, kPlatformTypeX11EmbedWindowID), kResultOk);
    set(hosts);
    ASSERT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(XErrorGuard::IsInstalled());
    EXPECT_EQ(current(), hosts) << "the host's own handler was replaced";
    set(before);
    view->release();
    CloseHostWindow();
    dlclose(x11);
}

} // namespace

// A key no widget used reaches the view's top component: a zoom key is the editor's (the view
// then asks the host for the smaller window), and the host's next onKeyDown for it answers that
// the editor used it, once; a key the editor does not use leaves onKeyDown answering no.
TEST_F(EditorView, AKeyTheEditorUsedIsReportedOnceToTheHostsKeyDown)
{
    IPlugView* view = Create("editor");
    ASSERT_NE(view, nullptr);
    ZephTest::Vst3::RunLoop loop;
    RecordingFrame frame(&loop);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    auto* base = static_cast<JucedBaseView*>(view)->GetBaseComponent();
    ASSERT_NE(base, nullptr);
    bool usedZoom = false;
    bool usedPlain = true;
    Kestova::WrapperLib::JuceMessageThread::CallOnMessageThread([&] {
        usedPlain = base->keyPressed(juce::KeyPress('q', juce::ModifierKeys(), 'q'));
    });
    EXPECT_FALSE(usedPlain);
    EXPECT_EQ(view->onKeyDown('q', 0, 0), kResultFalse);
    frame.sizes.clear();
    Kestova::WrapperLib::JuceMessageThread::CallOnMessageThread([&] {
        usedZoom = base->keyPressed(juce::KeyPress('-', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), '-'));
    });
    loop.Pump(0);
    EXPECT_TRUE(usedZoom);
    ASSERT_FALSE(frame.sizes.empty()) << "the zoom key resizes through the host";
    EXPECT_EQ(frame.sizes.back().getWidth(), kEditorWidth * 3 / 4);
    EXPECT_EQ(view->onKeyDown(u'-', 0, 0), kResultTrue) << "the used key";
    EXPECT_EQ(view->onKeyDown(u'-', 0, 0), kResultFalse) << "only once";
    // Back to the full size the preference held before.
    Kestova::WrapperLib::JuceMessageThread::CallOnMessageThread([&] {
        usedZoom = base->keyPressed(juce::KeyPress(juce::KeyPress::numberPadAdd, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), '+'));
    });
    loop.Pump(0);
    EXPECT_TRUE(usedZoom);
    EXPECT_EQ(frame.sizes.back().getWidth(), kEditorWidth);
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    view->release();
}
