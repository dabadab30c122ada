#pragma once

// The editor as the host sees it: the VST 3 view that createView answers. On Linux the host
// hands an X11 window ("X11EmbedWindowID") to attach to and offers its run loop through the
// frame: the view puts its base component ("JUCE_BASE_VIEW", holding the controller's root view)
// on the desktop as a child of that window, and while the frame is set JUCE's events run on the
// host's UI thread through the run loop (the module's own message thread takes over only while
// no host offers one). A timer registered with the same loop delivers the host calls the
// plug-in's own thread had to queue. The editor's size is the root view's size times the content
// scale; the host cannot resize it (onSize takes only that size and answers any other with
// kResultFalse, keeping its own and telling the host again), and the view asks the host
// (resizeView) whenever the root changes size or the scale changes.
//
// Threads: the host calls every operation on its UI thread; each one does its JUCE work on
// JUCE's message thread (the same thread while the host's loop drives JUCE).

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include <atomic>
#include <functional>
#include <memory>

namespace juce {
class Component;
class KeyPress;
}

namespace Kestova::WrapperLib {

class ComputerKeyboard;
class JucedViewComp;

class JucedBaseView : public Steinberg::Vst::EditorView, public Steinberg::IPlugViewContentScaleSupport
{
public:
    static constexpr const char* kComponentName = "JUCE_BASE_VIEW";
    // Period of the host-loop timer that delivers queued host calls.
    static constexpr int kIdleTimerMs = 100;

    // `root` (the controller's, not owned) is shown while the view lives; `guiBuilt` false shows
    // the view's failure overlay. `idle` runs on every tick of the host-loop timer.
    JucedBaseView(Steinberg::Vst::EditController* controller, const Steinberg::ViewRect* rect, JucedViewComp* root,
                  bool guiBuilt, std::function<void()> idle);
    ~JucedBaseView() override;
    JucedBaseView(const JucedBaseView&) = delete;
    JucedBaseView& operator=(const JucedBaseView&) = delete;

    // ---- IPlugView ------------------------------------------------------------------------------
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float) override { return Steinberg::kResultFalse; }
    // kResultTrue once after the editor used a key that reached its window, so that a host
    // forwarding the same key does not act on it too; kResultFalse otherwise.
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16, Steinberg::int16, Steinberg::int16) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;

    // ---- IPlugViewContentScaleSupport: the editor drawn `factor` times larger -------------------
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::Vst::EditorView)

    // Whether a host's size is the editor's (the only one it takes): the same width and height.
    static bool SizeFits(const Steinberg::ViewRect& asked, const Steinberg::ViewRect& supported);

    // The root changed size (or `force`): the base component and the host window follow.
    // Answers the base component's new height. Message thread.
    int ResizeToContent(bool force);

    // What a refused or ignored resize asks of the view, by host kind (as host detection answers
    // it) and whether the plug-in runs under the VST 2 wrapper: the Cubase family under the
    // wrapper does not apply its answer, so the view takes the size itself (onSize); the Wavelab
    // family sizes the base component from (0, 0) again.
    struct ResizeFollowUp
    {
        bool takeSizeItself = false;
        bool placeBaseAtOrigin = false;
    };
    static ResizeFollowUp FollowUpForHost(std::int32_t hostKind, bool hostAccepted, bool vst2Wrapper);
    // Where the view learns which host runs it (asked at every resize, as the host may only be
    // known late); without one every host is "unknown". `vst2Wrapper` likewise.
    void SetHostQueries(std::function<std::int32_t()> hostKind, std::function<bool()> vst2Wrapper);

    // The controller's root goes away before the host released the view: the view forgets it.
    void DetachRoot();
    // The controller built the editor again: the view shows `root` (its error screen when
    // `guiBuilt` is false), drawn as the old one was. Message thread.
    void AttachRoot(JucedViewComp* root, bool guiBuilt);
    // What a rebuild runs (the controller's RebuildGUI, which builds the tree and attaches it
    // here); without one the rebuild buttons do nothing.
    void SetRebuild(std::function<bool()> rebuild) { mRebuild = std::move(rebuild); }
    // Builds the editor again (the rebuild buttons' timer runs it); false when nothing was built.
    bool Rebuild();
    // The controller ends (terminate) before the host released the view: the view also lets go of
    // its window, its JUCE components and its timer in the host's run loop, and stays an empty
    // view until the host releases it. Message thread.
    void DetachFromController();
    // The editor's size in the host's pixels.
    Steinberg::ViewRect EditorRect() const;
    float GetContentScale() const { return mScale; }
    juce::Component* GetBaseComponent() const;
    bool IsAttachedToHost() const { return mAttachedWindow != nullptr; }
    // Whether the host's run loop drives JUCE for this view.
    bool HasHostRunLoop() const { return mRunLoop != nullptr; }
    // A key reached the editor's window unused by its widgets: the root's shortcuts get it.
    // Answers whether it was used (and then marks it consumed for onKeyDown).
    bool HandleUnusedKey(const juce::KeyPress& key);
    // The builder's about box ("AboutPanel"), shown.
    void OpenAboutBox();
    // Told (message thread) when the host window becomes visible or hidden: the view watches it
    // every 100 ms from its construction (not visible while no host window holds it; on X11 a
    // window that is not viewable, or whose top-level window the window manager marks hidden).
    void SetVisibilityListener(std::function<void(bool visible)> listener) { mVisibilityListener = std::move(listener); }
    // The last answer of that watch; the root view's OpenGL frames are skipped while false.
    // Any thread.
    bool IsVisibleInHost() const { return mHostWindowVisible.load(); }
    // One tick of the watch (the view's timer runs it every kWatchMs). Message thread.
    void WatchHostWindow();
    static constexpr int kWatchMs = 100;
    // The computer keyboard that plays the keys the shortcuts did not use (null: none). The view
    // feeds it key releases and focus changes and ends it with its components. Message thread.
    void SetComputerKeyboard(std::unique_ptr<ComputerKeyboard> keyboard);
    ComputerKeyboard* GetComputerKeyboard() const { return mKeyboard.get(); }

private:
    class BaseComponent;
    class IdleTimer;

    // Takes the root out of this view (its context, its base view, its place). Message thread.
    void ReleaseRoot();
    // The tree's "Toolbar_MiniView" button rebuilds the editor through the base component.
    void ListenToMiniViewButton(bool listen);
    void AttachRunLoop(Steinberg::IPlugFrame* frame);
    void DetachRunLoop();
    void DetachIdleTimer();
    // Holds the process's X error guard while the view is in a host window. Message thread.
    void HoldXErrorGuard(bool hold);

    std::unique_ptr<BaseComponent> mBase;
    std::unique_ptr<ComputerKeyboard> mKeyboard;
    JucedViewComp* mRoot;
    std::function<void()> mIdle;
    std::function<std::int32_t()> mHostKind;
    std::function<bool()> mVst2Wrapper;
    std::function<bool()> mRebuild;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    IdleTimer* mIdleTimer = nullptr;
    void* mAttachedWindow = nullptr;
    float mScale = 1.0f;
    bool mResizing = false;
    bool mDetached = false; // the controller ended: nothing more is attached
    bool mHoldsXErrorGuard = false;
    static constexpr int kMaxSizeReminders = 3;
    int mRefusedSizes = 0; // host sizes refused since the last one taken
    bool mKeyConsumed = false;
    std::function<void(bool)> mVisibilityListener;
    std::atomic<bool> mHostWindowVisible{true};
    std::atomic<bool> mHostWindowFocused{true};
};

} // namespace Kestova::WrapperLib
