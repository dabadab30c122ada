#pragma once

// The level meter's model: it follows one parameter whose value is a level, maps it to a
// position between 0 (silence) and 1 (full scale) and gives the shown level and a held peak their
// ballistics on a 40 ms step: instant rise, a fall through the whole scale in the release time, a
// peak that holds and then falls at the same rate. The views (VuMeterViews.h) draw it.
//
// The step timer runs only while something moves: it stops once the level and the peak rest on
// the target and starts again with the next value, so an editor in silence wakes nothing; a meter
// that is not showing drops to its target at once and paints nothing. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class IVuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kStepMs = 40;
    enum Mapping : std::int32_t
    {
        kMappingPpm = 0,
        kMappingParam = 1,
    };

    IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~IVuMeter() override;

    // "horizontal", "release-time", "peak-hold-time", "peak-cursor-size", "invert", "vu-mapping"
    // (element first, then its predefined style). Throws CException for a mapping other than
    // "ppm" or "param" and for malformed values.
    virtual void ReadAttributes(XmlNode* element, DeclarativeUI::BuilderContext& context);
    // Whether a change of the level (or of the peak) from `oldPosition` to `newPosition` shows.
    virtual bool NeedsRepaint(float oldPosition, float newPosition, bool isPeak) = 0;
    virtual void UpdateLevelFrame() {}
    virtual void UpdatePeakFrame() {}
    virtual float LevelToPosition(float value);

    // The peak-programme curve: a line in decibels through (-70, 0), (-60, 0.05), (-50, 0.075),
    // (-40, 0.15), (-30, 0.3), (-20, 0.5) and (0, 1), unclamped above full scale.
    static float PpmPosition(float amplitude);

    // One step of the ballistics (the timer's work while the meter shows); at rest it stops the timer.
    void Step();
    // The level and the peak sit on the target: a step would change nothing.
    bool IsAtRest() const;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    float GetTarget() const { return mTarget; }
    float GetDisplayed() const { return mDisplayed; }
    float GetPeak() const { return mPeak; }
    std::int32_t GetReleaseSteps() const { return mReleaseSteps; }
    std::int32_t GetHoldSteps() const { return mHoldSteps; }
    std::int32_t GetHoldCounter() const { return mHoldCounter; }
    bool IsPeakEnabled() const { return mPeakEnabled; }
    bool IsVertical() const { return mVertical; }
    bool IsInverted() const { return mInvert; }
    std::int32_t GetMapping() const { return mMapping; }
    float GetCursorFraction() const { return mCursorFraction; }
    // Paints since construction (what a test of an idle screen counts).
    std::int64_t GetPaintCount() const { return mPaintCount; }

protected:
    // Length along the level axis and size across it, in pixels.
    int Length() const { return mVertical ? getHeight() : getWidth(); }
    int Across() const { return mVertical ? getWidth() : getHeight(); }
    // Pixel coordinate along the length (from the top or the left edge) of level v, times L.
    float AxisFraction(float v) const;
    void CountPaint() { ++mPaintCount; }

    std::int32_t mMapping = kMappingPpm;
    bool mVertical = true;
    std::int32_t mReleaseSteps = 0;
    std::int32_t mHoldSteps = 0;
    std::int32_t mCursorSize = 0;
    float mCursorFraction = 0.1f;
    bool mInvert = false;
    float mTarget = 0.0f;
    float mDisplayed = 0.0f;
    float mPeak = 0.0f;
    std::int32_t mHoldCounter = 0;
    bool mPeakEnabled = false;

private:
    // A fall toward the target by one release step.
    float Fall(float from) const;
    void StartIfMoving();

    std::int64_t mPaintCount = 0;
};

} // namespace Kestova::JuceKestovaLib
