/*
 * Turns visibility requests and button toggles into a run of frames paced by a juce::Timer. The
 * visibility callback answers whether the caller may go on with its change. When a run takes the
 * change over, Trigger notes the requested state in mState, Start draws frame 0 at once, and
 * timerCallback draws the later frames. Once mFrameIndex reaches the frame count, the same
 * callback hides the component if that was asked for, then loops or clears the image. Create
 * checks the XML values first, because the period and fade arithmetic rely on them.
 */
#include "jucekestovalib/src/actions/layout/Animation.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/actions/ActionSupport.h"
#include "jucekestovalib/src/widgets/AnimationClock.h"
#include "jucekestovalib/src/actions/layout/Easing.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

Animation::Animation(const std::string& name, SmartComponent* component, const AnimationAttributes& attributes)
    : ISmartComponentListener(name), mComponent(component), mAttributes(attributes)
{
    // The frames are checked first: a refused animation must not stay among the listeners.
    if (!mAttributes.mImagePath.empty()) {
        for (std::int32_t k = 0; k < mAttributes.mFrameCount; ++k) {
            // File numbers start at 1 while roles start at 0. With 5 frames, k = 0 to 4 loads
            // files 1 to 5, or 5 down to 1 when reversed. Playback itself therefore runs forward
            // in both cases.
            const std::int32_t n = mAttributes.mReverse ? mAttributes.mFrameCount - k : k + 1;
            const std::string file = mAttributes.mImagePath + std::to_string(n) + mAttributes.mImageExtension;
            if (!mComponent->AddImage(FrameRole(k), file, false))
                KESTOVA_THROW("Can't find image " + file + " for animation. ");
        }
    }
    mComponent->AddListener(this);
    RegisterSignal<void()>("AnimationStarted", &mStarted);
    RegisterSignal<void()>("AnimationEnded", &mEnded);
    RegisterSignal<void()>("AnimationLastStep", &mLastStep);
    // Without trig-on-signal the slot does nothing. With it, the run uses the last state that
    // onSmartComponentVisibilityChange put aside.
    RegisterSlot<void()>("TrigAnimation", [this] {
        if (mAttributes.mTrigOnSignal)
            Trigger(mPendingState);
    });
}

Animation::~Animation()
{
    // The slot's lambda captures this, so its connections go before the rest is torn down.
    ExpireSlotConnections();
    stopTimer();
    if (mComponent != nullptr)
        mComponent->RemoveListener(this);
}

AnimationAttributes Animation::GetAnimationAttributes(const XmlNode* node, UIBuilder& builder)
{
    const BuilderContext& context = builder.GetContext();
    const std::string nodeName = xml_tools::NodeName(node);
    const auto flag = [&](const char* name) {
        const XmlAttribute* a = node->first_attribute(name);
        return a != nullptr && xml_tools::GetBoolAttribute(a, nodeName);
    };
    AnimationAttributes record;
    record.mDuration = LenientInt(Actions::RequiredRawAttribute(node, "time-ms"));
    record.mFrameCount = LenientInt(Actions::RequiredRawAttribute(node, "nb-step"));
    record.mType = Actions::RequiredRawAttribute(node, "type");
    if (const XmlAttribute* a = node->first_attribute("img-path")) {
        record.mImagePath = ReplaceAliases(Actions::AttributeText(a), context.mStringConstants);
        if (const XmlAttribute* ext = node->first_attribute("img-ext"))
            record.mImageExtension = "." + Actions::AttributeText(ext);
    }
    record.mReverse = flag("reverse");
    record.mFading = flag("alpha-fading");
    record.mDrawAsImage = flag("draw-as-image");
    if (record.mFading) {
        // A "show" fades from 0 to 1, the other types from 1 to 0. The explicit alpha attributes
        // are read afterwards so that they can override either end.
        const bool show = record.mType == "show";
        record.mAlphaBegin = show ? 0.0f : 1.0f;
        record.mAlphaEnd = show ? 1.0f : 0.0f;
    }
    if (const XmlAttribute* a = node->first_attribute("alpha-begin"))
        record.mAlphaBegin = static_cast<float>(LenientDouble(Actions::AttributeText(a)));
    if (const XmlAttribute* a = node->first_attribute("alpha-end"))
        record.mAlphaEnd = static_cast<float>(LenientDouble(Actions::AttributeText(a)));
    if (const XmlAttribute* a = node->first_attribute("easing"))
        record.mEasing = GetEasingType(Actions::AttributeText(a));
    record.mTrigOnSignal = flag("trig-on-signal");
    record.mTrigEvenOnFirstTime = flag("trig-even-on-first-time");
    record.mLoop = flag("loop");
    record.mRealTime = flag("real-time");
    return record;
}

std::unique_ptr<Animation> Animation::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    SmartComponent* component =
        builder.GetComponentFromAttribute(node->first_attribute("component"), "component", "animation", true);
    const AnimationAttributes record = GetAnimationAttributes(node, builder);
    // onSmartComponentToggled reacts to Button objects alone, so "on" or "off" on another
    // component could not start from a toggle.
    if (record.mType == "on" || record.mType == "off") {
        if (dynamic_cast<Button*>(component) == nullptr)
            KESTOVA_THROW(name + " should be a button to have access to type on or off");
    } else if (record.mType != "show" && record.mType != "hide") {
        KESTOVA_THROW("Type not known for animation " + name + ". Enabled are show or hide");
    }
    // The frame period and the opacity's fraction divide by the frames less one.
    if (record.mFrameCount < 2)
        KESTOVA_THROW("Invalid nb-step for animation " + name + ": at least 2 frames are needed.");
    return std::make_unique<Animation>(name, component, record);
}

std::string Animation::FrameRole(std::int32_t frame) const
{
    // The listener name comes first so that animations with different names can keep their frames
    // on the same component.
    return GetListenerName() + "img-path" + std::to_string(frame);
}

int Animation::GetPeriodMs() const
{
    // N frames have N - 1 gaps: 500 ms over 11 frames gives 50 ms. The division truncates, and the
    // floor of 1 covers durations shorter than the number of gaps.
    return std::max(1, mAttributes.mDuration / (mAttributes.mFrameCount - 1));
}

void Animation::PreloadImages()
{
    if (mAttributes.mImagePath.empty())
        return;
    for (std::int32_t k = 0; k < mAttributes.mFrameCount; ++k)
        mComponent->GetImage(FrameRole(k));
}

// Returning true lets the caller apply its change; false means that the change is refused, or that
// the animation handles it now or later. The first event normally just records the starting state,
// so a component does not animate when the interface first appears. A request for the state
// already held returns false.
bool Animation::onSmartComponentVisibilityChange(SmartComponent*, bool visible)
{
    if (!mFirstEventSeen) {
        mFirstEventSeen = true;
        if (!mAttributes.mTrigEvenOnFirstTime) {
            mState = visible;
            return true;
        }
    }
    if (visible == mState)
        return false;
    if (!mAttributes.mTrigOnSignal)
        return Trigger(visible);
    mPendingState = visible;
    // These directions have no frames to play, so they pass at once instead of waiting for the
    // slot.
    if ((mAttributes.mType == "hide" && visible) || (mAttributes.mType == "show" && !visible)) {
        mState = visible;
        return true;
    }
    return false;
}

// Restarts from frame 0 even if a run is in progress. A "show" made visible or a "hide" made
// hidden plays and returns false, as the run finishes the change itself. When hiding is requested
// for another type, true leaves the hiding to the caller.
bool Animation::Trigger(bool visible)
{
    if (mComponent == nullptr)
        return true;
    PreloadImages();
    mState = visible;
    CLog::LogMessage("gui", LOG_NOTICE, "I'm visible ", mState ? 1 : 0, " :", mComponent->getName().toStdString(),
                     " for animation ", GetListenerName());
    mFrameIndex = 0;
    mStartTime = AnimationNowNs();
    stopTimer();
    const std::string& type = mAttributes.mType;
    if (visible) {
        // The qualified call goes straight to JUCE's own setVisible, past any override in a
        // derived class. The component has to be visible before the frames can be seen.
        mComponent->juce::Component::setVisible(true);
        if (type == "show")
            return Start();
        return type == "hide";
    }
    if (type == "hide")
        return Start();
    return true;
}

bool Animation::Start()
{
    if (mAttributes.mDrawAsImage) {
        mComponent->SetSnapshotMode(true);
        mComponent->SetSnapshotRefresh(true);
    }
    mStarted();
    // The first frame is drawn here rather than one period later; this call also starts the timer.
    timerCallback();
    return false;
}

void Animation::onSmartComponentToggled(SmartComponent* component)
{
    auto* button = dynamic_cast<Button*>(component);
    if (button == nullptr)
        return;
    const bool on = button->GetToggleState();
    if ((on && mAttributes.mType == "on") || (!on && mAttributes.mType == "off")) {
        mFrameIndex = 0;
        stopTimer();
        timerCallback();
    }
}

void Animation::timerCallback()
{
    if (mComponent == nullptr)
        return;
    const std::int32_t count = mAttributes.mFrameCount;
    if (mAttributes.mRealTime) {
        const auto elapsed = static_cast<float>((AnimationNowNs() - mStartTime) / 1000000);
        // Real-time mode derives the frame from the clock, so late ticks skip frames instead of
        // stretching the run. With 10 frames over 500 ms, 250 ms elapsed gives frame 5; at 500 ms
        // the index is 10, which ends the run.
        mFrameIndex = static_cast<std::int32_t>(elapsed / static_cast<float>(mAttributes.mDuration) *
                                                static_cast<float>(count));
    }
    if (mFrameIndex >= 0 && mFrameIndex < count) {
        if (mFrameIndex == count - 1)
            mLastStep();
        // An end left at its default of -1 turns fading off, so both ends must be set for the
        // opacity to be touched.
        if (mAttributes.mAlphaBegin >= 0.0f && mAttributes.mAlphaEnd >= 0.0f) {
            // Dividing by count - 1 makes the first frame exactly 0 and the last exactly 1: 5
            // frames give 0, 0.25, 0.5, 0.75 and 1.
            const float t = static_cast<float>(mFrameIndex) / static_cast<float>(count - 1);
            const float opacity = ApplyEasing(
                mAttributes.mAlphaBegin + (mAttributes.mAlphaEnd - mAttributes.mAlphaBegin) * t, mAttributes.mEasing);
            mComponent->setAlpha(opacity);
        }
        if (!mAttributes.mImagePath.empty() && !mAttributes.mDrawAsImage)
            mComponent->SetContentImage(mComponent->GetImage(FrameRole(mFrameIndex)));
        mComponent->repaint();
        ++mFrameIndex;
        startTimer(GetPeriodMs());
        return;
    }
    // Reached one period after the last frame, so that frame stays on screen for its full time.
    mEnded();
    mFrameIndex = -1;
    if (mAttributes.mDrawAsImage) {
        mComponent->SetSnapshotMode(false);
        mComponent->SetSnapshotRefresh(true);
    }
    stopTimer();
    // This completes a "hide", whose caller was told not to hide the component itself.
    if (!mState)
        mComponent->juce::Component::setVisible(false);
    if (mAttributes.mLoop) {
        // Trigger resets the index and the start time. Returning here leaves the content image in
        // place between two passes.
        Trigger(mState);
        return;
    }
    mComponent->SetContentImage(juce::Image());
    mComponent->repaint();
}

void Animation::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != mComponent)
        return;
    stopTimer();
    // A null pointer makes later ticks and triggers return early, and keeps the destructor from
    // calling RemoveListener on a component that is gone.
    mComponent = nullptr;
}

} // namespace Kestova::JuceKestovaLib
