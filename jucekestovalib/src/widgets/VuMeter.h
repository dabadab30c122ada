#pragma once

// Display-only widgets bound to one parameter each. VuMeter shows a level (a linear amplitude
// through a curve piecewise linear in decibels, or the parameter's own mapping) as a bar cut out
// of an image, a colour fill or one frame of an image strip, with an optional linear fall to zero
// and a peak marker that holds and then falls; its ballistics run on a 40 ms tick, which stops once
// the bar and the peak rest at zero in silence and starts again with the first level above it. Led
// shows its parameter as the opacity of an image or of a coloured disc. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class VuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kTickMs = 40;

    struct PeakSegment
    {
        juce::Image mImage;
        float mOffset = 0.0f;
        float mSize = 0.0f;
    };

    VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~VuMeter() override;

    // Widget factory entry of "vumeter".
    static std::unique_ptr<VuMeter> Create(XmlNode* element, const std::string& name,
                                           DeclarativeUI::BuilderContext& context);

    // 0 dB gives 1; -70 dB and below give 0.
    static float DefaultLevelCurve(float amplitude);
    float MappedLevel(float value);
    std::int32_t FrameIndexOf(float level) const;
    void SetImages(const std::string& fgImage, std::int32_t frameCount, std::string peakImage, std::int32_t overlap);
    // One tick of the ballistics (the timer's, or after a refresh); at rest it stops the timer.
    void UpdateMeter();
    // Silence in, the bar and the peak at zero: nothing would move on a tick.
    bool IsAtRest();

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateLayout() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override { UpdateMeter(); }

    float GetLevel() const { return mLevel; }
    float GetPeak() const { return mPeak; }
    std::int32_t GetCurrentFrame() const { return mCurrentFrame; }
    std::int32_t GetPeakFrame() const { return mPeakFrame; }

    bool mVertical = true;
    bool mInvert = false;
    bool mGoBackToZero = true;
    std::int32_t mTimeToZeroTicks = 400 / kTickMs;
    bool mShowPeak = false;
    std::int32_t mPeakCursorSize = 3;
    std::int32_t mTimeShowPeakTicks = 400 / kTickMs;
    bool mUseParamMapping = false;

private:
    void UpdateLevel();
    void UpdatePeak();
    void RepaintIfShowing();
    // Ballistics to run: the tick is needed (falls or peak), or the level left the rest.
    bool NeedsTicks() const { return mGoBackToZero || mShowPeak; }

    float mTarget = 0.0f;
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    float mStep = 0.0f;
    std::int32_t mFallCounter = 0;
    std::int32_t mPeakHold = 0;
    std::int32_t mFrameCount = 0;
    std::int32_t mCurrentFrame = 1;
    float mPeakCursorRatio = 0.1f;
    std::vector<PeakSegment> mPeakSegments;
    std::int32_t mPeakFrame = -1;
};

class Led : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~Led() override;
    static std::unique_ptr<Led> Create(XmlNode* element, const std::string& name, DeclarativeUI::BuilderContext& context);
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    bool mHasValue = false;
};

} // namespace Kestova::JuceKestovaLib
