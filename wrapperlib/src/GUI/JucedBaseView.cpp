#include "wrapperlib/src/GUI/JucedBaseView.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "wrapperlib/src/GUI/ComputerKeyboard.h"
#include "wrapperlib/src/GUI/HostWindowVisibility.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/XErrorGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

// Runs `call` on JUCE's message thread; exceptions are logged, never passed to the host.
void OnJuceThread(const std::function<void()>& call)
{
    const std::function<void()> guarded = [&call] {
        try {
            call();
        } catch (const std::exception& error) {
            CLog::LogMessage("gui", LOG_ERROR, std::string("editor view: ") + error.what());
        } catch (...) {
            CLog::LogMessage("gui", LOG_ERROR, "editor view: unknown exception");
        }
    };
    if (!JuceMessageThread::CallOnMessageThread(guarded))
        guarded();
}

} // namespace

// The component the host window holds, the root view's base view: black where the root does not
// reach, the context's target when the editor draws through OpenGL, and the editor's one error
// screen over the root when the GUI could not be built.
class JucedBaseView::BaseComponent : public JuceKestovaLib::DeclarativeUI::BaseView,
                                     private juce::AsyncUpdater,
                                     private juce::Timer
{
public:
    BaseComponent(JucedBaseView& view, bool guiBuilt) : BaseView(kComponentName, guiBuilt), mView(view)
    {
        setOpaque(true);
        // The controller keeps the root and its tree for the next time the host shows the editor.
        SetTreeOutlivesView(true);
        startTimer(kWatchMs);
    }
    ~BaseComponent() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    // A hidden or minimised host window costs no drawing (the render thread asks).
    bool ShouldRenderOpenGLFrame() const override { return mView.IsVisibleInHost(); }

    // Keys go up from the focused component (or come here when none has the focus): what no
    // widget used reaches this top component.
    bool keyPressed(const juce::KeyPress& key) override { return mView.HandleUnusedKey(key); }
    // A key that went up may be one the computer keyboard holds (it goes up at the keyboard's
    // next check: an auto-repeat's release is followed by its press).
    bool keyStateChanged(bool isKeyDown) override
    {
        if (!isKeyDown && mView.mKeyboard != nullptr)
            mView.mKeyboard->KeyWentUp();
        return false;
    }
    void focusLost(FocusChangeType) override { ReleaseHeldKeys(); }
    void focusOfChildComponentChanged(FocusChangeType) override { ReleaseHeldKeys(); }

    // The rebuild buttons' timer (after the click that asked for it has been handled).
    bool Rebuild() override { return mView.Rebuild(); }

    // The host is told the editor's size once the call that asked for another one has returned
    // (a host may not take a resize from inside its own onSize).
    void TellHostLater() { triggerAsyncUpdate(); }

    // Black where the root does not reach. The root is opaque, but JUCE leaves an opaque child's
    // area out of its parent's painting only while the child has no transform; under a host's
    // content scale it has one, and the fill under it would show through every place the root
    // leaves open for the OpenGL frame.
    void paint(juce::Graphics& g) override
    {
        const juce::Component* root = mView.mRoot;
        if (root != nullptr && root->getParentComponent() == this && root->isVisible())
            g.excludeClipRegion(root->getBoundsInParent());
        g.fillAll(juce::Colours::black);
    }

private:
    void handleAsyncUpdate() override { mView.ResizeToContent(true); }
    void timerCallback() override { mView.WatchHostWindow(); }
    void ReleaseHeldKeys()
    {
        if (mView.mKeyboard != nullptr)
            mView.mKeyboard->ReleaseAllKeys();
    }

    JucedBaseView& mView;
};

// The host loop's timer; freed by its last release, since a host may keep a reference past the
// view's end (a detached timer does nothing).
class JucedBaseView::IdleTimer final : public Linux::ITimerHandler
{
public:
    explicit IdleTimer(std::function<void()> idle) : mIdle(std::move(idle)) {}

    void Detach() { mIdle = nullptr; }

    void PLUGIN_API onTimer() override
    {
        if (!mIdle)
            return;
        try {
            mIdle();
        } catch (...) {
            CLog::LogMessage("gui", LOG_ERROR, "editor view: exception in the host-loop timer");
        }
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --mRefCount;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ~IdleTimer() = default;
    std::function<void()> mIdle;
    std::atomic<uint32> mRefCount{1};
};

JucedBaseView::JucedBaseView(Vst::EditController* controller, const ViewRect* rect, JucedViewComp* root, bool guiBuilt,
                             std::function<void()> idle)
    : EditorView(controller, const_cast<ViewRect*>(rect))
    , mRoot(root)
    , mIdle(std::move(idle))
{
    CLog::LogMessage("gui", LOG_DEBUG, "CTOR BaseView");
    OnJuceThread([this, guiBuilt] {
        mBase = std::make_unique<BaseComponent>(*this, guiBuilt);
        if (mRoot != nullptr) {
            mRoot->SetHostView(this);
            // The tree's screen answers for its build: a failed one shows the error screen.
            if (auto* build = dynamic_cast<JuceKestovaLib::DeclarativeUI::IEditorBuild*>(mRoot->GetContent()))
                mBase->SetUIBuilder(build);
            mRoot->SetBaseView(mBase.get());
            mRoot->setTopLeftPosition(0, 0);
            ListenToMiniViewButton(true);
        }
        const ViewRect size = EditorRect();
        mBase->setSize(std::max(1, size.getWidth()), std::max(1, size.getHeight()));
    });
}

JucedBaseView::~JucedBaseView()
{
    OnJuceThread([this] {
        // The editor closes: what the computer keyboard holds goes up with it.
        if (mKeyboard != nullptr && !mDetached)
            mKeyboard->ReleaseAllKeys();
        mKeyboard.reset();
        ReleaseRoot();
        if (mBase != nullptr && mBase->isOnDesktop())
            mBase->removeFromDesktop();
        mBase.reset();
        HoldXErrorGuard(false);
    });
    DetachRunLoop();
}

void JucedBaseView::HoldXErrorGuard(bool hold)
{
    if (hold == mHoldsXErrorGuard)
        return;
    mHoldsXErrorGuard = hold;
    if (hold)
        XErrorGuard::Hold();
    else
        XErrorGuard::Release();
}

void JucedBaseView::DetachRoot()
{
    OnJuceThread([this] {
        ReleaseRoot();
        mRoot = nullptr;
    });
}

void JucedBaseView::AttachRoot(JucedViewComp* root, bool guiBuilt)
{
    OnJuceThread([this, root, guiBuilt] {
        if (mBase == nullptr || mDetached)
            return;
        ReleaseRoot();
        mRoot = root;
        mBase->SetGuiBuilt(guiBuilt);
        if (mRoot == nullptr)
            return;
        mRoot->SetHostView(this);
        if (auto* build = dynamic_cast<JuceKestovaLib::DeclarativeUI::IEditorBuild*>(mRoot->GetContent()))
            mBase->SetUIBuilder(build);
        mRoot->SetBaseView(mBase.get());
        mRoot->setTopLeftPosition(0, 0);
        mRoot->setTransform(juce::AffineTransform::scale(mScale));
        ListenToMiniViewButton(true);
        if (mAttachedWindow != nullptr) {
            mRoot->setVisible(true);
            mRoot->AttachToRootView();
        }
    });
}

bool JucedBaseView::Rebuild()
{
    if (!mRebuild || mDetached)
        return false;
    bool built = false;
    OnJuceThread([this, &built] { built = mRebuild(); });
    return built;
}

void JucedBaseView::DetachFromController()
{
    // The controller ends while the host still holds this view (and may keep its window open):
    // nothing of the plug-in's may be left in the host's run loop or on JUCE's desktop once JUCE
    // goes with the last instance. The host's loop stays counted until the host unsets the frame.
    OnJuceThread([this] {
        ReleaseRoot();
        mRoot = nullptr;
        mKeyboard.reset();
        if (mBase != nullptr && mBase->isOnDesktop())
            mBase->removeFromDesktop();
        mBase.reset();
        mIdle = nullptr;
        mVisibilityListener = nullptr;
        HoldXErrorGuard(false);
    });
    DetachIdleTimer();
    mDetached = true;
    // The controller goes when the host releases the plug-in, not when it releases this view: its
    // end is what stops JUCE and takes the plug-in's fds out of the host's loop. (Our caller, the
    // controller's terminate, still holds it: it is not freed here.)
    if (controller != nullptr) {
        Vst::EditController* ending = controller;
        controller = nullptr;
        ending->release();
    }
}

void JucedBaseView::ListenToMiniViewButton(bool listen)
{
    // The built tree is the root's content, where the root's own look-up does not reach: the base
    // component hears the button's clicks (and rebuilds the editor) while it shows the tree.
    auto* content = mRoot != nullptr ? dynamic_cast<JuceKestovaLib::DeclarativeUI::SmartComponent*>(mRoot->GetContent())
                                     : nullptr;
    if (content == nullptr || mBase == nullptr)
        return;
    if (JuceKestovaLib::DeclarativeUI::SmartComponent* button = content->GetChild("Toolbar_MiniView", true)) {
        if (listen)
            button->AddListener(mBase.get());
        else
            button->RemoveListener(mBase.get());
    }
}

void JucedBaseView::ReleaseRoot()
{
    if (mRoot == nullptr)
        return;
    ListenToMiniViewButton(false);
    // The context drawing into our window goes with it; the root paints in software until the
    // next host view attaches one.
    if (mBase != nullptr && mRoot->GetBaseView() == mBase.get()) {
        mRoot->DetachOpenGL();
        mRoot->SetBaseView(nullptr);
    }
    if (mBase != nullptr && mRoot->getParentComponent() == mBase.get())
        mBase->removeChildComponent(mRoot);
    mRoot->setTransform({});
    if (mRoot->GetHostView() == this)
        mRoot->SetHostView(nullptr);
}

juce::Component* JucedBaseView::GetBaseComponent() const
{
    return mBase.get();
}

ViewRect JucedBaseView::EditorRect() const
{
    if (mRoot == nullptr)
        return ViewRect(0, 0, rect.getWidth(), rect.getHeight());
    const int width = juce::roundToInt(static_cast<float>(mRoot->getWidth()) * mScale);
    const int height = juce::roundToInt(static_cast<float>(mRoot->getHeight()) * mScale);
    return ViewRect(0, 0, width, height);
}

tresult PLUGIN_API JucedBaseView::isPlatformTypeSupported(FIDString type)
{
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API JucedBaseView::attached(void* parent, FIDString type)
{
    if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue)
        return kResultFalse;
    if (mDetached)
        return kResultFalse;
    CLog::LogMessage("gui", LOG_NOTICE, "In : JucedBaseView::attached");
    OnJuceThread([this, parent, type] {
        if (mBase == nullptr)
            return;
        if (mBase->isOnDesktop())
            mBase->removeFromDesktop();
        mBase->setOpaque(true);
        mBase->setVisible(false);
        const ViewRect size = EditorRect();
        mBase->setSize(std::max(1, size.getWidth()), std::max(1, size.getHeight()));
        mAttachedWindow = parent;
        HoldXErrorGuard(true);
        mBase->addToDesktop(0, parent);
        EditorView::attached(parent, type);
        mBase->setVisible(true);
        if (mRoot != nullptr) {
            mRoot->setVisible(true);
            // In the host's window: the editor draws through OpenGL where the display offers it.
            if (mRoot->GetBaseView() == mBase.get())
                mRoot->AttachToRootView();
            // The next size tick fits the editor to the screen the host window is on.
            mRoot->SetSizeUpdatePending();
        }
        rect = EditorRect();
    });
    CLog::LogMessage("gui", LOG_NOTICE, "Out : JucedBaseView::attached");
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::removed()
{
    OnJuceThread([this] {
        // The host window that holds ours may go right after this call: our window leaves it now
        // (X destroys the child windows of a destroyed window).
        if (mRoot != nullptr && mBase != nullptr && mRoot->GetBaseView() == mBase.get())
            mRoot->DetachOpenGL();
        if (mBase != nullptr) {
            mBase->setVisible(false);
            if (mBase->isOnDesktop())
                mBase->removeFromDesktop();
        }
        mAttachedWindow = nullptr;
        EditorView::removed();
        HoldXErrorGuard(false);
    });
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::getSize(ViewRect* size)
{
    if (size == nullptr || mRoot == nullptr)
        return kResultFalse;
    OnJuceThread([this, size] { *size = EditorRect(); });
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::checkSizeConstraint(ViewRect* constrained)
{
    if (constrained == nullptr || mRoot == nullptr)
        return kResultFalse;
    OnJuceThread([this, constrained] {
        const ViewRect size = EditorRect();
        constrained->right = constrained->left + size.getWidth();
        constrained->bottom = constrained->top + size.getHeight();
    });
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kResultOk;
    tresult result = kResultTrue;
    OnJuceThread([this, newSize, &result] {
        // The editor has the sizes its screen has (and the content scale gives): a host's other
        // size (none, negative, or one larger than any window) is not taken. The view keeps its
        // size, at the place the host gave, and tells the host the size it has.
        const ViewRect supported = EditorRect();
        const bool fits = SizeFits(*newSize, supported);
        const int32 left = newSize->left <= INT32_MAX - supported.getWidth() ? newSize->left : 0;
        const int32 top = newSize->top <= INT32_MAX - supported.getHeight() ? newSize->top : 0;
        rect = ViewRect(left, top, left + supported.getWidth(), top + supported.getHeight());
        if (mBase != nullptr)
            mBase->setSize(std::max(1, supported.getWidth()), std::max(1, supported.getHeight()));
        if (!fits) {
            result = kResultFalse;
            CLog::LogMessage("gui", LOG_NOTICE,
                             "the host asked for an editor size of " + std::to_string(newSize->getWidth()) + " x " +
                                 std::to_string(newSize->getHeight()) + ": the editor keeps " +
                                 std::to_string(supported.getWidth()) + " x " + std::to_string(supported.getHeight()));
            // A host that keeps answering with its own size is told a few times only.
            if (mBase != nullptr && ++mRefusedSizes <= kMaxSizeReminders)
                mBase->TellHostLater();
        } else {
            mRefusedSizes = 0;
            // The host's window has the size now: what was drawn while it was smaller was cut off
            // by it (an editor grown by a rebuild), so the whole editor is drawn again.
            if (mBase != nullptr)
                mBase->repaint();
        }
    });
    return result;
}

bool JucedBaseView::SizeFits(const ViewRect& asked, const ViewRect& supported)
{
    return asked.getWidth() == supported.getWidth() && asked.getHeight() == supported.getHeight();
}

tresult PLUGIN_API JucedBaseView::setFrame(IPlugFrame* frame)
{
    if (frame == plugFrame)
        return kResultOk;
    DetachRunLoop();
    EditorView::setFrame(frame);
    if (!mDetached)
        AttachRunLoop(frame);
    return kResultOk;
}

void JucedBaseView::AttachRunLoop(IPlugFrame* frame)
{
    if (frame == nullptr)
        return;
    Linux::IRunLoop* loop = nullptr;
    if (frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk || loop == nullptr) {
        CLog::LogMessage("gui", LOG_NOTICE, "the host's frame offers no run loop: the module's thread runs the editor");
        return;
    }
    mRunLoop = loop;
    // From here the host's UI thread is JUCE's message thread.
    JuceMessageThread::AttachHostRunLoop(loop);
    mIdleTimer = new IdleTimer(mIdle);
    if (loop->registerTimer(mIdleTimer, kIdleTimerMs) != kResultOk)
        CLog::LogMessage("gui", LOG_WARNING, "the host's run loop refused the editor's timer");
}

void JucedBaseView::DetachIdleTimer()
{
    if (mRunLoop == nullptr || mIdleTimer == nullptr)
        return;
    mRunLoop->unregisterTimer(mIdleTimer);
    mIdleTimer->Detach();
    mIdleTimer->release();
    mIdleTimer = nullptr;
}

void JucedBaseView::DetachRunLoop()
{
    if (mRunLoop == nullptr)
        return;
    DetachIdleTimer();
    JuceMessageThread::DetachHostRunLoop(mRunLoop);
    // queryInterface counted a reference.
    mRunLoop->release();
    mRunLoop = nullptr;
}

tresult PLUGIN_API JucedBaseView::setContentScaleFactor(ScaleFactor factor)
{
    if (!(factor > 0.0f))
        return kResultFalse;
    OnJuceThread([this, factor] {
        mScale = std::clamp(static_cast<float>(factor), 0.25f, 4.0f);
        if (mRoot != nullptr)
            mRoot->setTransform(juce::AffineTransform::scale(mScale));
        ResizeToContent(true);
    });
    return kResultOk;
}

JucedBaseView::ResizeFollowUp JucedBaseView::FollowUpForHost(std::int32_t hostKind, bool hostAccepted,
                                                             bool vst2Wrapper)
{
    // Host kinds of host detection: 22 to 27 the Cubase family and its VST bridge, 32 to 36 the
    // Wavelab family.
    ResizeFollowUp followUp;
    followUp.takeSizeItself = !hostAccepted && hostKind >= 22 && hostKind <= 27 && vst2Wrapper;
    followUp.placeBaseAtOrigin = hostKind >= 32 && hostKind <= 36;
    return followUp;
}

void JucedBaseView::SetHostQueries(std::function<std::int32_t()> hostKind, std::function<bool()> vst2Wrapper)
{
    mHostKind = std::move(hostKind);
    mVst2Wrapper = std::move(vst2Wrapper);
}

int JucedBaseView::ResizeToContent(bool force)
{
    if (mBase == nullptr || mRoot == nullptr || (mResizing && !force))
        return mBase != nullptr ? mBase->getHeight() : 0;
    const juce::ScopedValueSetter<bool> resizing(mResizing, true);
    ViewRect size = EditorRect();
    const std::int32_t kind = mHostKind ? mHostKind() : 0;
    mBase->setSize(std::max(1, size.getWidth()), std::max(1, size.getHeight()));
    // The host answers with onSize; from the module's own thread the host is not called.
    if (plugFrame != nullptr && !JuceMessageThread::IsSharedThread()) {
        const bool accepted = plugFrame->resizeView(this, &size) == kResultTrue;
        if (!accepted)
            CLog::LogMessage("gui", LOG_NOTICE, "the host refused to resize the editor");
        const ResizeFollowUp followUp = FollowUpForHost(kind, accepted, mVst2Wrapper && mVst2Wrapper());
        if (followUp.takeSizeItself)
            onSize(&size);
        if (followUp.placeBaseAtOrigin && mBase != nullptr)
            mBase->setBounds(0, 0, std::max(1, size.getWidth()), std::max(1, size.getHeight()));
    }
    return mBase->getHeight();
}

tresult PLUGIN_API JucedBaseView::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, IPlugViewContentScaleSupport::iid, IPlugViewContentScaleSupport)
    return EditorView::queryInterface(iid, obj);
}

bool JucedBaseView::HandleUnusedKey(const juce::KeyPress& key)
{
    // The shortcuts all want Ctrl and the computer keyboard none of Shift, Ctrl and Alt: no key is
    // both, whichever asks first.
    const bool used = (mRoot != nullptr && mRoot->HandleKey(key)) || (mKeyboard != nullptr && mKeyboard->KeyPressed(key));
    if (!used)
        return false;
    mKeyConsumed = true;
    return true;
}

void JucedBaseView::OpenAboutBox()
{
    if (mRoot != nullptr && mRoot->GetUIBuilder() != nullptr)
        mRoot->GetUIBuilder()->OpenAboutBox();
}

void JucedBaseView::WatchHostWindow()
{
    const bool visible = mAttachedWindow != nullptr && IsHostWindowVisible(mAttachedWindow);
    juce::ComponentPeer* peer = mBase != nullptr ? mBase->getPeer() : nullptr;
    const bool focused = peer != nullptr && peer->isFocused();
    if (visible != mHostWindowVisible.exchange(visible)) {
        if (visible && mRoot != nullptr && mRoot->GetBaseView() == mBase.get())
            mRoot->repaint();
        if (mVisibilityListener)
            mVisibilityListener(visible);
    }
    if (focused != mHostWindowFocused.exchange(focused) && !focused && mRoot != nullptr)
        if (JuceKestovaLib::DeclarativeUI::UIBuilder* builder = mRoot->GetUIBuilder())
            if (JuceKestovaLib::DeclarativeUI::TextTooltipManager* tips = builder->GetTextTooltipManager())
                tips->HideTooltip();
}

void JucedBaseView::SetComputerKeyboard(std::unique_ptr<ComputerKeyboard> keyboard)
{
    mKeyboard = std::move(keyboard);
}

tresult PLUGIN_API JucedBaseView::onKeyDown(char16, int16, int16)
{
    if (!mKeyConsumed)
        return kResultFalse;
    mKeyConsumed = false;
    return kResultTrue;
}

} // namespace Kestova::WrapperLib
