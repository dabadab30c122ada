#pragma once

// The two roots of the editor that the host shows. `BaseView` is the top component: it keeps the
// builder that made the tree, an optional developer toolbar above the content and the error screen
// painted when the build failed. `ViewComp` is the root of the built tree inside it: it owns the
// OpenGL context through which the editor is drawn when the machine offers OpenGL 2 or later
// (software painting otherwise), renders the OpenGL-drawn components of its tree each frame and
// sizes itself and the base view. Message thread, except the OpenGL renderer callbacks, which run
// on the context's render thread.

#include "jucekestovalib/src/DeclarativeUI/IBuildErrorReporter.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class BaseView;

// What the base view asks of the builder that made its tree (the UI builder answers it).
class IEditorBuild
{
public:
    virtual ~IEditorBuild() = default;
    virtual bool HasBuildError() const = 0;
    virtual std::string GetBuildErrorText() const = 0;
    // The GUI XML declared the developer toolbar.
    virtual bool IsDeveloperToolbarOn() const { return false; }
    // Every built component reports its clicks to `listener`; null stops the reports.
    virtual void ReportComponentClicksTo(ISmartComponentListener* /*listener*/) {}
    // The component the click listener has selected, or null (no listener, or nothing selected).
    virtual SmartComponent* GetSelectedComponent() const { return nullptr; }
    // Writes the component's current bounds back into its GUI XML file.
    virtual void SaveComponentBoundsInFile(SmartComponent* /*component*/) {}
    // The layout of the tree for the display the editor is on.
    virtual void UpdateLayoutForDisplay() {}
};

// What the developer toolbar answers as its selection (the component an Alt-click chose).
class IComponentSelector
{
public:
    virtual ~IComponentSelector() = default;
    virtual SmartComponent* GetSelectedComponent() const = 0;
};

class ViewComp;

// A test host's requests for a frame that shows everything asked of the editor so far, and how
// far the editor's frames have got (the plug-in's IEditorFrameQuery). The counters are read and
// written on any thread; `view` belongs to the message thread. It outlives the view for the
// requests still posted when the view goes.
struct FrameRequests
{
    std::atomic<int> asked{0};   // the requests made
    std::atomic<int> posted{0};  // the highest one the message thread has handled
    std::atomic<int> started{0}; // the highest one an OpenGL frame began with (render thread)
    std::atomic<int> drawn{0};   // the highest one whose frame has been handed to the display
    std::atomic<int> openGLFrames{0};
    std::atomic<bool> openGL{false}; // the last request was answered by an OpenGL frame
    // The context as the last frame found it (render thread): its sample count (GL_SAMPLES: 0
    // without multisampling) and its swap interval (frames between buffer swaps); -1 before any.
    std::atomic<int> samples{-1};
    std::atomic<int> swapInterval{-1};
    ViewComp* view = nullptr;
};

class ViewComp : public SmartComponent, public juce::DragAndDropContainer, public juce::OpenGLRenderer, private juce::Timer
{
public:
    static constexpr juce::uint32 kBackgroundArgb = 0xEE2A2A2Au;
    static constexpr int kFramesPerSecond = 50;
    static constexpr size_t kImageCacheBytes = 67108864;

    explicit ViewComp(const std::string& name);
    ~ViewComp() override;

    // Attaches the root to the editor's top component (none detaches it).
    void SetBaseView(BaseView* view);
    BaseView* GetBaseView() const { return mBaseView; }

    // Creates and attaches the OpenGL context; the version the context reports decides, on its
    // first frame, between OpenGL and software rendering.
    void AttachToRootView() override;
    // Pixel format and multisampling, applied to the context (re-attached when it was attached).
    void ApplyOpenGLSettings();
    // Deletes the context: the editor paints in software from then on.
    void DetachOpenGL();
    void SetMultisampling(bool on) { mMultisampling = on; }
    bool GetMultisampling() const { return mMultisampling; }
    // Frames between buffer swaps (1 swaps at every refresh of the display, 2 at every other...;
    // below 1 counts as 1). An attached context takes it before its next frame, which is asked
    // for at once; a context attached later takes it before its first.
    void SetFrameLimit(int framesPerSwap);
    int GetFrameLimit() const { return mFrameLimit.load(); }

    // The editor is drawn through OpenGL now (a context is attached and its version was accepted).
    bool IsRenderingWithOpenGL() const { return mContext != nullptr && mVersionAccepted.load(); }
    bool IsOpenGLDecided() const { return mContext == nullptr || mVersionAccepted.load(); }
    juce::OpenGLContext* GetOpenGLContext() const { return mContext.get(); }
    // Frames rendered through the context since it was created.
    int GetRenderedFrameCount() const { return mRenderedFrames.load(); }
    bool HasRenderedAFrame() const { return mRendered.load(); }
    bool IsOpenGLRenderingOn() const { return mRenderingOn.load(); }
    RootViewState& GetState() { return mState; }
    // A test host's frame requests (message thread for the pointer; see FrameRequests).
    const std::shared_ptr<FrameRequests>& GetFrameRequests() const { return mFrameRequests; }
    // Answers the request `ticket` (message thread): the repaints pending in every window of the
    // module's are painted now; under OpenGL a frame is asked for, and the request counts as drawn
    // once the frame after it begins (frames follow one another on the render thread), otherwise
    // at once.
    void DrawAskedFrame(int ticket);

    // Replaces the reading of the OpenGL version text (run on the render thread with the context
    // current); an empty answer counts as no version. Tests pretend to other machines with it.
    void SetOpenGLVersionReader(std::function<std::string()> reader) { mVersionReader = std::move(reader); }

    // juce::OpenGLRenderer (render thread).
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void UpdateLayout() override;
    void UpdateChildrenLayout() override;
    void SetSize(int width, int height) override;
    int GetSpaceBelowOnDisplay() override;
    virtual void UpdateBaseViewBounds();
    int GetRequestedHeight() const { return mRequestedHeight; }

private:
    void timerCallback() override;
    // Message thread, after the context read its version.
    void DecideOnVersion(const std::string& version);
    float DisplayScaleAtCentre() const;

    BaseView* mBaseView = nullptr;
    std::unique_ptr<juce::OpenGLContext> mContext;
    std::atomic<bool> mRenderingOn{true};
    bool mMultisampling = false;
    std::atomic<int> mFrameLimit{1};
    std::atomic<bool> mRendered{false};
    std::atomic<int> mRenderedFrames{0};
    std::atomic<bool> mVersionAccepted{false};
    std::atomic<bool> mVersionAsked{false};
    std::atomic<float> mLargestScale{1.0f};
    // Ticks of the frame timer a showing view waits for its context to report a version.
    static constexpr int kTicksBeforeGivingUp = 5 * kFramesPerSecond;
    int mTicksWithoutVersion = 0;
    int mRequestedHeight = 0;
    bool mInSetSize = false;
    int mFirstWidth = 0;
    RootViewState mState;
    SmartComponent* mMiniViewButton = nullptr;
    std::function<std::string()> mVersionReader;
    // Posted callbacks check it: the view may be gone when they run.
    std::shared_ptr<ViewComp*> mAlive;
    std::shared_ptr<FrameRequests> mFrameRequests;
};

class BaseView : public SmartComponent, public ISmartComponentListener
{
public:
    BaseView(const std::string& name, bool guiBuilt);
    // The last editor to go releases the look-and-feel, colour, font and image caches (unless it
    // was told that its tree outlives it).
    ~BaseView() override;
    static int GetOpenEditorCount();
    // The root view and its tree are kept by their owner after this view goes (a plug-in keeps its
    // editor between two openings of its window): the caches they use stay.
    void SetTreeOutlivesView(bool outlives) { mTreeOutlivesView = outlives; }

    // Installs the builder and, when the GUI XML asks for it, the developer toolbar.
    void SetUIBuilder(IEditorBuild* builder);
    IEditorBuild* GetUIBuilder() const { return mBuilder; }
    void SetRootView(ViewComp* root) { mRootView = root; }
    ViewComp* GetRootView() const { return mRootView; }

    bool IsGuiBuilt() const { return mGuiBuilt; }
    void SetGuiBuilt(bool built) { mGuiBuilt = built; }
    const std::string& GetOpenGLVersion() const { return mOpenGLVersion; }
    void SetOpenGLVersion(const std::string& version) { mOpenGLVersion = version; }

    // The developer toolbar (made by the debug tools); null while there is none.
    void SetDeveloperToolbar(std::unique_ptr<SmartComponent> toolbar) { mToolbar = std::move(toolbar); }
    SmartComponent* GetDeveloperToolbar() const { return mToolbar.get(); }
    bool IsToolbarShown() const { return mToolbarShown; }
    int GetToolbarHeight() const { return mToolbarShown && mToolbar != nullptr ? mToolbar->getHeight() : 0; }

    // Asked by the render thread before a frame; true unless a derived view says otherwise.
    virtual bool ShouldRenderOpenGLFrame() const { return true; }
    // Rebuilds the editor (the plug-in view does); false here.
    virtual bool Rebuild() { return false; }
    void AskForRebuild() { mRebuildHelper.startTimer(100); }

    void UpdateLayout() override;
    void UpdateChildrenLayout() override;
    // The error screen, while the GUI is not built.
    void PaintDebugFrame(juce::Graphics& g) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

private:
    class RebuildHelper : public juce::Timer
    {
    public:
        explicit RebuildHelper(BaseView& view) : mView(view) {}
        void timerCallback() override
        {
            stopTimer();
            mView.Rebuild();
        }

    private:
        BaseView& mView;
    };

    IEditorBuild* mBuilder = nullptr;
    ViewComp* mRootView = nullptr;
    bool mGuiBuilt;
    std::string mOpenGLVersion;
    std::unique_ptr<SmartComponent> mToolbar;
    bool mToolbarShown = false;
    bool mTreeOutlivesView = false;
    RebuildHelper mRebuildHelper{*this};
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
