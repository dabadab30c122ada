#include "jucekestovalib/src/DeclarativeUI/RootView.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/EditorNames.h"
#include "jucekestovalib/src/graphics/GlxCheck.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

int sOpenEditors = 0; // message thread only

// The pixel format the context asks for.
constexpr int kColourBits = 8;
constexpr int kAlphaBits = 8;
constexpr int kDepthBits = 16;
constexpr int kStencilBits = 1;

std::string ReadVersionFromContext()
{
    const auto* text = reinterpret_cast<const char*>(juce::gl::glGetString(juce::gl::GL_VERSION));
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

// ---- ViewComp ----------------------------------------------------------------------------------

ViewComp::ViewComp(const std::string& name)
    : SmartComponent(name), mAlive(std::make_shared<ViewComp*>(this)), mFrameRequests(std::make_shared<FrameRequests>())
{
    mFrameRequests->view = this;
    RegisterSlot<void(int)>("SetOpenGLRendering", std::function<void(int)>([this](int value) {
                                mRenderingOn = value == 0;
                                if (mRenderingOn && mContext != nullptr)
                                    mContext->triggerRepaint();
                            }));
    SetRootViewState(&mState);
    SetBackgroundColour(juce::Colour(kBackgroundArgb));
    setOpaque(true);
}

ViewComp::~ViewComp()
{
    ExpireSlotConnections();
    stopTimer();
    *mAlive = nullptr;
    mFrameRequests->view = nullptr;
    DetachOpenGL();
    SetBaseView(nullptr);
}

void ViewComp::SetBaseView(BaseView* view)
{
    if (mBaseView != nullptr && view == nullptr && mMiniViewButton != nullptr) {
        mMiniViewButton->RemoveListener(mBaseView);
        mMiniViewButton = nullptr;
    }
    if (mBaseView != nullptr && mBaseView->GetRootView() == this && view != mBaseView)
        mBaseView->SetRootView(nullptr);
    mBaseView = view;
    if (view == nullptr)
        return;
    view->SetRootView(this);
    view->addAndMakeVisible(this);
    setBounds(0, view->GetToolbarHeight(), getWidth(), getHeight());

    IEditorBuild* builder = view->GetUIBuilder();
    if (builder != nullptr && builder->HasBuildError()) {
        auto* reporter = dynamic_cast<IBuildErrorReporter*>(GetChild("MessagePopup", true));
        if (reporter != nullptr) {
            reporter->ReportBuildError("Error on GUI loading", builder->GetBuildErrorText());
            view->SetGuiBuilt(true);
        } else {
            view->SetGuiBuilt(false);
        }
    }
    if (SmartComponent* button = GetChild(std::string(Names::kToolbarMiniView), true)) {
        mMiniViewButton = button;
        button->AddListener(view);
    }
    UpdateBaseViewBounds();
}

void ViewComp::AttachToRootView()
{
    if (mBaseView == nullptr)
        return;
    DetachOpenGL();
    mVersionAccepted = false;
    mVersionAsked = false;
#if defined(__SANITIZE_ADDRESS__)
    // An instrumented build draws in software: JUCE's OpenGL context and Mesa's software driver
    // leave one-time allocations behind when they unload, which the leak checker reports as ours.
    // (ZEPH_INSTRUMENTED_OPENGL set: the root view's own tests, which check the OpenGL path.)
    if (std::getenv("ZEPH_INSTRUMENTED_OPENGL") == nullptr) {
        KLOG_AT("gui", LOG_NOTICE, "Instrumented build: drawing without OpenGL");
        return;
    }
#endif
    if (!DisplayOffersOpenGL(kColourBits, kAlphaBits, kDepthBits, kStencilBits)) {
        KLOG_AT("gui", LOG_WARNING, "The display offers no OpenGL (no libGL or no GLX): drawing without it");
        return;
    }
    mContext = std::make_unique<juce::OpenGLContext>();
    mContext->setContinuousRepainting(false);
    mContext->setImageCacheSize(kImageCacheBytes);
    mContext->setRenderer(this);
    ApplyOpenGLSettings();
    mContext->attachTo(*mBaseView);
    mState.mOpenGLTarget = mBaseView;
    mState.mOpenGLContext = mContext.get();
    mTicksWithoutVersion = 0;
    startTimerHz(kFramesPerSecond);
}

void ViewComp::ApplyOpenGLSettings()
{
    if (mContext == nullptr)
        return;
    const bool wasAttached = mContext->isAttached();
    if (wasAttached)
        mContext->detach();
    mContext->setMultisamplingEnabled(mMultisampling);
    juce::OpenGLPixelFormat format(kColourBits, kAlphaBits, kDepthBits, kStencilBits);
    format.multisamplingLevel = mMultisampling ? 4 : 0;
    mContext->setPixelFormat(format);
    if (wasAttached && mBaseView != nullptr)
        mContext->attachTo(*mBaseView);
}

void ViewComp::SetFrameLimit(int framesPerSwap)
{
    mFrameLimit = std::max(framesPerSwap, 1);
    if (mContext != nullptr && mContext->isAttached())
        mContext->triggerRepaint();
}

void ViewComp::DetachOpenGL()
{
    stopTimer();
    if (mContext == nullptr)
        return;
    mContext->detach();
    mState.mOpenGLContext = nullptr;
    mContext.reset();
    mVersionAccepted = false;
    if (mBaseView != nullptr)
        mBaseView->repaint();
}

void ViewComp::DecideOnVersion(const std::string& version)
{
    if (mContext == nullptr)
        return;
    if (version.empty()) {
        KLOG_AT("gui", LOG_WARNING, "glGetString returned nullptr");
        DetachOpenGL();
        return;
    }
    if (mBaseView != nullptr)
        mBaseView->SetOpenGLVersion(version);
    const int major = version[0] - '0';
    if (major >= 2) {
        mVersionAccepted = true;
        // Components that draw with OpenGL prepare themselves on the message thread.
        OpenGLContextCreated();
        mContext->triggerRepaint();
    } else {
        DetachOpenGL();
    }
    KLOG_AT("gui", LOG_NOTICE, "Found OpenGl version : ", major);
    KLOG_WHEN_ENABLED("timing", LOG_NOTICE, "[Images] Total Loading time : ",
                      KestovaImageManager::GetInstance()->GetLoadTime() / 1000, " ms.");
}

void ViewComp::newOpenGLContextCreated()
{
    std::weak_ptr<ViewComp*> alive = mAlive;
    if (mVersionAsked.exchange(true)) {
        // The same context attached again (new settings): its components prepare once more.
        juce::MessageManager::callAsync([alive] {
            if (auto view = alive.lock(); view != nullptr && *view != nullptr && (*view)->IsRenderingWithOpenGL())
                (*view)->OpenGLContextCreated();
        });
        return;
    }
    std::string version = mVersionReader ? mVersionReader() : ReadVersionFromContext();
    juce::MessageManager::callAsync([alive, version] {
        if (auto view = alive.lock(); view != nullptr && *view != nullptr)
            (*view)->DecideOnVersion(version);
    });
}

void ViewComp::DrawAskedFrame(int ticket)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (juce::ComponentPeer* peer = juce::ComponentPeer::getPeer(i))
            peer->performAnyPendingRepaintsNow();
    FrameRequests& requests = *mFrameRequests;
    int posted = requests.posted.load();
    while (posted < ticket && !requests.posted.compare_exchange_weak(posted, ticket)) {
    }
    if (IsRenderingWithOpenGL()) {
        requests.openGL = true;
        mContext->triggerRepaint();
        return;
    }
    requests.openGL = false;
    int drawn = requests.drawn.load();
    while (drawn < ticket && !requests.drawn.compare_exchange_weak(drawn, ticket)) {
    }
}

void ViewComp::renderOpenGL()
{
    {
        // A frame begins: the one before it has been swapped, so the requests it began with are
        // drawn. One more frame is asked for while a request is newer than the last frame's.
        FrameRequests& requests = *mFrameRequests;
        const int posted = requests.posted.load();
        const int before = requests.started.exchange(posted);
        ++requests.openGLFrames;
        requests.drawn = std::max(requests.drawn.load(), before);
        if (before != posted && mContext != nullptr)
            mContext->triggerRepaint();
    }
    if (mContext != nullptr) {
        // The swap interval is the current context's (GLX sets it on the context bound to this
        // thread), so it is set here, with the context current, before the frame swaps.
        const int limit = mFrameLimit.load();
        if (mContext->getSwapInterval() != limit)
            mContext->setSwapInterval(limit);
        GLint samples = 0;
        juce::gl::glGetIntegerv(juce::gl::GL_SAMPLES, &samples);
        mFrameRequests->samples = static_cast<int>(samples);
        mFrameRequests->swapInterval = mContext->getSwapInterval();
    }
    if (!mRenderingOn.load() || !mVersionAccepted.load() || !isVisible() || mBaseView == nullptr)
        return;
    if (mBaseView != nullptr && !mBaseView->ShouldRenderOpenGLFrame())
        return;
    using namespace juce::gl;
    // The context's rendering scale is the display's alone; a host's content scale is a transform
    // on this view inside the base view the context draws into, so the tree (in this view's
    // units) takes both, and its y axis flips about the base view's height in those units.
    GLint frame[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, frame);
    const float content = std::sqrt(std::abs(getTransform().getDeterminant()));
    const float contentScale = content > 0.0f && std::isfinite(content) ? content : 1.0f;
    mState.mRenderScale = static_cast<float>(mContext->getRenderingScale()) * contentScale;
    mState.mFrame = {frame[0], frame[1], frame[2], frame[3]};
    const int targetHeight = static_cast<int>(std::lround(static_cast<float>(mBaseView->getHeight()) / contentScale));
    mState.mTargetHeight = targetHeight;
    // A frame starts from opaque black: the component layer drawn over it may be translucent.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mState.PushClip({getX(), targetHeight - getY() - getHeight(), getWidth(), getHeight()});
    RenderOpenGLTree(getX(), getY());
    mState.PopClip();
    mState.mTargetHeight = 0;
    mState.mFrame = {};
    // The component layer is drawn next, with the whole viewport.
    glDisable(GL_SCISSOR_TEST);
    glUseProgram(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    mRendered = true;
    ++mRenderedFrames;
}

void ViewComp::openGLContextClosing()
{
    OpenGLContextClosing();
    mState.ReleaseShaderPrograms();
    mRendered = false;
}

void ViewComp::timerCallback()
{
    if (mContext == nullptr)
        return;
    if (!mVersionAccepted) {
        // A showing view whose context never comes up: this machine gives no OpenGL.
        if (mBaseView != nullptr && mBaseView->isShowing() && !mVersionAsked
            && ++mTicksWithoutVersion > kTicksBeforeGivingUp)
            DecideOnVersion({});
        return;
    }
    // Snapshots asked for since the last tick are taken here, on the message thread (a tree
    // that never drew from one is not walked for them).
    if (mState.mSnapshotsUsed)
        RefreshSnapshot();
    // Only OpenGL-drawn components need frames of their own: an idle editor renders nothing.
    if (mRenderingOn && NeedsOpenGLRendering())
        mContext->triggerRepaint();
}

float ViewComp::DisplayScaleAtCentre() const
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenBounds().getCentre());
    return display != nullptr ? static_cast<float>(display->scale) : 0.0f;
}

void ViewComp::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (mFirstWidth == 0)
        mFirstWidth = getWidth();
    if (!mInSetSize)
        UpdateBaseViewBounds();
}

void ViewComp::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    float largest = 1.0f;
    for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
        largest = std::max(largest, static_cast<float>(display.scale));
    mLargestScale = largest;
}

void ViewComp::SetSize(int width, int height)
{
    mRequestedHeight = height;
    const int available = GetSpaceBelowOnDisplay();
    const bool nested = mInSetSize;
    mInSetSize = true;
    // No display below the view (it is not on screen yet): the requested height as it is.
    setBounds(getX(), getY(), width, available > 0 ? std::min(available, height) : height);
    mInSetSize = nested;
    if (!nested)
        UpdateBaseViewBounds();
}

int ViewComp::GetSpaceBelowOnDisplay()
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition());
    if (display == nullptr)
        return 0;
    // The window frame that a parent window adds is drawn by the window manager here: nothing
    // to take off.
    return display->userArea.getHeight() - getY();
}

void ViewComp::UpdateBaseViewBounds()
{
    if (mBaseView == nullptr)
        return;
    mBaseView->setBounds(0, 0, getWidth(), getHeight() + mBaseView->GetToolbarHeight());
}

// ---- BaseView ----------------------------------------------------------------------------------

BaseView::BaseView(const std::string& name, bool guiBuilt)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mGuiBuilt(guiBuilt)
{
    ++sOpenEditors;
}

int BaseView::GetOpenEditorCount()
{
    return sOpenEditors;
}

BaseView::~BaseView()
{
    ExpireSlotConnections();
    if (mRootView != nullptr)
        mRootView->DetachOpenGL();
    if (mToolbarShown && mBuilder != nullptr)
        mBuilder->ReportComponentClicksTo(nullptr);
    KLOG_AT("gui", LOG_NOTICE, "DTOR BaseView");
    mRebuildHelper.stopTimer();
    if (mRootView != nullptr)
        mRootView->SetBaseView(nullptr);
    // The caches go once the whole editor is gone (its components are deleted after this body),
    // unless another editor opened meanwhile.
    if (--sOpenEditors == 0 && !mTreeOutlivesView) {
        juce::MessageManager::callAsync([] {
            if (sOpenEditors == 0)
                KLookAndFeel::ReleaseEditorResources();
        });
    }
}

void BaseView::SetUIBuilder(IEditorBuild* builder)
{
    if (builder == nullptr)
        return;
    mBuilder = builder;
    if (!builder->IsDeveloperToolbarOn() || mToolbar == nullptr) {
        builder->ReportComponentClicksTo(nullptr);
        if (mToolbar != nullptr)
            removeChildComponent(mToolbar.get());
        mToolbarShown = false;
        return;
    }
    for (const ChildEntry& entry : mToolbar->GetChildEntries())
        entry.mChild->AddListener(this);
    mToolbar->setBounds(0, 0, mToolbar->getWidth(), mToolbar->getHeight());
    addAndMakeVisible(mToolbar.get());
    builder->ReportComponentClicksTo(dynamic_cast<ISmartComponentListener*>(mToolbar.get()));
    mToolbarShown = true;
}

void BaseView::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    if (mToolbarShown && mToolbar != nullptr)
        mToolbar->setSize(getWidth(), mToolbar->getHeight());
}

void BaseView::UpdateChildrenLayout()
{
    SmartComponent::UpdateChildrenLayout();
    if (mBuilder != nullptr) {
        mBuilder->UpdateLayoutForDisplay();
        if (mRootView != nullptr)
            mRootView->UpdateChildrenLayout();
        repaint();
    }
}

void BaseView::PaintDebugFrame(juce::Graphics& g)
{
    if (mGuiBuilt) {
        SmartComponent::PaintDebugFrame(g);
        return;
    }
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(juce::Colour(0x7F000000u));
    const juce::Rectangle<int> box(w / 4, h / 4, w / 2, h / 2);
    g.setColour(juce::Colours::black);
    g.fillRect(box);
    g.setColour(juce::Colours::white);
    g.drawRect(box, 1);
    g.drawText("Unexpected error on gui loading", juce::Rectangle<int>(w / 4, h / 4, w / 2, h / 8),
               juce::Justification::centred, true);
    const std::string message = mBuilder != nullptr ? mBuilder->GetBuildErrorText() : std::string("Unkwown error");
    const int x = w / 4 + w / 16;
    if (!message.empty() && g.getClipBounds().getHorizontalRange().contains(x)) {
        const juce::Font font = g.getCurrentFont();
        g.drawMultiLineText(juce::String::fromUTF8(message.c_str()), x,
                            h / 4 + h / 8 + static_cast<int>(font.getAscent()), w / 2 - w / 8,
                            juce::Justification::left);
    }
}

void BaseView::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (mRootView == nullptr || component == nullptr)
        return;
    const std::string name = component->getName().toStdString();
    if (name == Names::kRebuildButton || name == Names::kToolbarMiniView) {
        AskForRebuild();
        return;
    }
    if (name == Names::kSaveButton && mBuilder != nullptr && mBuilder->IsDeveloperToolbarOn()) {
        if (SmartComponent* current = mBuilder->GetSelectedComponent())
            mBuilder->SaveComponentBoundsInFile(current);
        else
            KLOG_AT("gui", LOG_ERROR, "Could not save the current component's position since no current component is set");
    }
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
