#pragma once

// Plays a numbered sequence of images on one component, optionally fading its opacity along an
// easing curve, when the component is shown or hidden ("show", "hide") or when its button turns on
// or off ("on", "off"); a "hide" animation keeps the component visible until its last frame. The
// visibility change may wait for the "TrigAnimation" slot. Signals mark the start, the last frame
// and the end. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

struct AnimationAttributes
{
    std::int32_t mDuration = 0;   // ms
    std::int32_t mFrameCount = 0; // also the number of image files
    std::string mType;
    std::string mImagePath;
    std::string mImageExtension = ".png";
    bool mReverse = false;
    bool mFading = false;
    bool mDrawAsImage = false;
    float mAlphaBegin = -1.0f;
    float mAlphaEnd = -1.0f;
    bool mTrigOnSignal = false;
    bool mTrigEvenOnFirstTime = false;
    std::int32_t mEasing = 0;
    bool mLoop = false;
    bool mRealTime = false;
};

class Animation : public DeclarativeUI::ISmartComponentListener,
                  public DeclarativeUI::Slots,
                  public DeclarativeUI::Signals,
                  public juce::Timer
{
public:
    Animation(const std::string& name, DeclarativeUI::SmartComponent* component, const AnimationAttributes& attributes);
    ~Animation() override;

    static std::unique_ptr<Animation> Create(XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);
    static AnimationAttributes GetAnimationAttributes(const XmlNode* node, DeclarativeUI::UIBuilder& builder);

    // Whether the caller's visibility change may go on.
    bool Trigger(bool visible);
    // The image role of frame k (from 0).
    std::string FrameRole(std::int32_t frame) const;
    std::int32_t GetFrameIndex() const { return mFrameIndex; }
    int GetPeriodMs() const;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentToggled(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

private:
    void PreloadImages();
    bool Start();

    DeclarativeUI::SmartComponent* mComponent;
    AnimationAttributes mAttributes;
    std::int64_t mStartTime = 0;
    bool mFirstEventSeen = false;
    std::int32_t mFrameIndex = -1;
    bool mState = false;
    bool mPendingState = false;
    DeclarativeUI::Signal<void()> mStarted;
    DeclarativeUI::Signal<void()> mEnded;
    DeclarativeUI::Signal<void()> mLastStep;
};

} // namespace Kestova::JuceKestovaLib
