#include "wrapperlib/src/GUI/JucedViewComp.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"

#include <algorithm>

namespace Kestova::WrapperLib {

void SizeUpdaterTimer::timerCallback()
{
    mView.UpdateSize();
}

JucedViewComp::JucedViewComp() : ViewComp(kComponentName)
{
    RegisterSignal<void(const std::string&)>("CurrentGuiVariation", &mGuiVariation);
    RegisterSignal<void()>("CurrentGuiBuildInvalid", &mGuiBuildInvalid);
    RegisterSignal<void(int)>("CurrentSlotEdited", &mSlotEdited);
    RegisterSignal<void()>("GuiLoaded", &mGuiLoaded);
    RegisterSignal<void(int)>("SetAudioSettingsEnabled", &mAudioSettingsEnabled);
    RegisterSignal<void()>("KeyPressedEchap", &mKeyPressedEchap);
    RegisterSignal<void(int)>("CanOptimizeSize", &mCanOptimizeSize);
    RegisterSignal<void()>("BaseViewLoaded", &mBaseViewLoaded);
    RegisterSlot<void()>("OpenAudioSettings", [this] {
        if (mOpenAudioSettings)
            mOpenAudioSettings();
    });
    RegisterSlot<void()>("OpenAbout", [this] {
        if (mHostView != nullptr)
            mHostView->OpenAboutBox();
    });
    RegisterSlot<void()>("OptimizeSize", [this] {
        if (mHostView == nullptr)
            return;
        mSizeUpdatePending = true;
        UpdateSize();
    });
    RegisterSlot<void()>("Automap", [this] {
        if (mHostView != nullptr && mAutomap)
            mAutomap();
    });
    // The same as the key: whatever Ctrl+F does in the editor.
    RegisterSlot<void()>("FocusSearchBar", [this] {
        if (mHostView != nullptr)
            HandleKey(juce::KeyPress('f', juce::ModifierKeys(juce::ModifierKeys::ctrlModifier), 'f'));
    });
    RegisterSlot<void()>("ZoomIn", [this] {
        if (mHostView != nullptr && mBuilder != nullptr)
            mBuilder->ZoomIn();
    });
    RegisterSlot<void()>("ZoomOut", [this] {
        if (mHostView != nullptr && mBuilder != nullptr)
            mBuilder->ZoomOut();
    });
}

void JucedViewComp::SetGuiVariation(const std::string& name)
{
    mGuiVariation(name.empty() ? std::string() : "bitmap/bmp/100%/instrument_splash/" + name + ".jpg");
}

JucedViewComp::~JucedViewComp()
{
    mSizeTimer.reset();
    // The context goes before the tree it draws.
    DetachOpenGL();
    mContent.reset();
}

void JucedViewComp::SetHostView(JucedBaseView* view)
{
    if (view == mHostView)
        return;
    mHostView = view;
    if (view == nullptr) {
        mSizeTimer.reset();
        return;
    }
    mSizeTimer = std::make_unique<SizeUpdaterTimer>(*this);
    mSizeTimer->startTimer(SizeUpdaterTimer::kPeriodMs);
    mBaseViewLoaded();
}

void JucedViewComp::AttachToRootView()
{
    // The next UpdateSize lays the base view out for its display again.
    mLastDisplayScale = 0.0f;
    ViewComp::AttachToRootView();
}

const juce::Displays::Display* JucedViewComp::DisplayOfView() const
{
    const juce::Component* base = mHostView != nullptr ? mHostView->GetBaseComponent() : nullptr;
    const juce::Component* placed = base != nullptr && base->isShowing() ? base : this;
    return juce::Desktop::getInstance().getDisplays().getDisplayForPoint(placed->getScreenPosition());
}

int JucedViewComp::GetSpaceBelowOnDisplay()
{
    const juce::Component* base = mHostView != nullptr ? mHostView->GetBaseComponent() : nullptr;
    if (base == nullptr || !base->isShowing())
        return ViewComp::GetSpaceBelowOnDisplay();
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(base->getScreenPosition());
    if (display == nullptr)
        return 0;
    const int space = display->userArea.getBottom() - base->getScreenY();
    // Such a host draws a bar of its own below the plug-in's window.
    constexpr int kVendorHostBar = 68;
    return InVendorHost() ? std::max(space - kVendorHostBar, 0) : std::max(space, 0);
}

bool JucedViewComp::InVendorHost() const
{
    return mBuilder != nullptr && mBuilder->GetContext().mVendorHost;
}

void JucedViewComp::UpdateSize()
{
    if (mHostView == nullptr)
        return;
    const juce::Displays::Display* display = DisplayOfView();
    if (display == nullptr)
        return;
    // A new display scale (the view moved to another display, or the display changed): the
    // base view lays itself out for it.
    if (static_cast<float>(display->scale) != mLastDisplayScale) {
        mLastDisplayScale = static_cast<float>(display->scale);
        if (JuceKestovaLib::DeclarativeUI::BaseView* base = GetBaseView())
            base->UpdateChildrenLayout();
    }
    // In the root's own units: a host's content scale is the host's choice for its screen (it
    // scales its own window alike), not room the editor lacks.
    const int space = GetSpaceBelowOnDisplay();
    const int width = display->userArea.getWidth();
    const int natural = mContent != nullptr ? mContent->getHeight() : GetRequestedHeight();
    // A host that takes vendor callbacks gives the editor no room to grow: it is held to the
    // space below it on the screen, 500 at least.
    if (InVendorHost()) {
        constexpr int kLeastVendorHostHeight = 500;
        const int available = std::max(space, kLeastVendorHostHeight);
        const int target = std::min(natural, available);
        if (target != mHeightLimit && target != getHeight())
            setBounds(getX(), getY(), getWidth(), target);
        if (available != mHeightLimit) {
            mHeightLimit = available;
            repaint();
        }
    }
    if (space <= 0)
        return;

    // A tree that changed its height at the same resolution opened or closed a panel: it fits
    // its screen again, as when it was opened.
    const float resolution = GetState().mScale;
    if (mContent != nullptr) {
        if (resolution == mLastContentScale && mLastContentHeight != 0 && natural != mLastContentHeight)
            mSizeUpdatePending = true;
        mLastContentScale = resolution;
        mLastContentHeight = natural;
    }

    const bool larger = mScreenFit.larger ? mScreenFit.larger(width, space) : std::min(natural, space) > getHeight();
    if (larger != mCanOptimize) {
        mCanOptimize = larger;
        mCanOptimizeSize(larger ? 1 : 0);
    }

    if (!mSizeUpdatePending)
        return;
    mSizeUpdatePending = false;
    if (mScreenFit.fit)
        mScreenFit.fit(width, space);
    else
        setBounds(getX(), getY(), getWidth(), std::min(natural, space));
    // The fit's own change of size is not a panel's.
    mLastContentScale = GetState().mScale;
    mLastContentHeight = mContent != nullptr ? mContent->getHeight() : GetRequestedHeight();
}

bool JucedViewComp::NeedsOpenGLRendering() const
{
    const auto* smart = dynamic_cast<const JuceKestovaLib::DeclarativeUI::SmartComponent*>(mContent.get());
    return smart != nullptr && smart->isVisible() && smart->NeedsOpenGLRendering();
}

void JucedViewComp::UpdateBaseViewBounds()
{
    ResizeParentView();
}

void JucedViewComp::SetContent(std::unique_ptr<juce::Component> content)
{
    if (mContent != nullptr)
        removeChildComponent(mContent.get());
    mContent = std::move(content);
    mLastContentHeight = 0;
    if (mContent == nullptr)
        return;
    addAndMakeVisible(*mContent);
    mContent->setTopLeftPosition(0, 0);
    childBoundsChanged(mContent.get());
}

int JucedViewComp::ResizeParentView()
{
    if (mHostView == nullptr)
        return 0;
    return mHostView->ResizeToContent(false);
}

void JucedViewComp::paint(juce::Graphics& g)
{
    // Seen only without a built tree (the tree covers the whole root).
    g.fillAll(juce::Colour(0xFF15181Cu));
}

void JucedViewComp::childBoundsChanged(juce::Component* child)
{
    if (child != mContent.get() || mContent == nullptr || mFollowingContent)
        return;
    const juce::ScopedValueSetter<bool> following(mFollowingContent, true);
    setSize(mContent->getWidth(), mContent->getHeight());
}

} // namespace Kestova::WrapperLib
