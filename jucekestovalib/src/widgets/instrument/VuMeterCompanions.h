#pragma once

// The level meter's two companions. VuMeterClip ("vumeterclip") is a clip light drawn as a
// two-state button: it lights when its peak parameter reaches full scale, a press clears it, and
// in the timed reset modes it clears itself one reset time after the peak fell back (or, with
// "follow-level", glows as bright as its parameter is high).
// VuMeterPeakDisplay ("vumeterpeak") writes the held peak as "-inf", a level in dB with one
// decimal, or "CLIP", refreshed one reset time after a value arrives, at full scale and on a
// double click. The reset mode (0: 200 ms, 1: hold, 2: 1.5 s, 3: 3 s) comes from an optional
// parameter. Neither writes a parameter. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class VuMeterClip : public Button, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr float kClipLevel = 0.999f;

    VuMeterClip(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::uint32_t>& paramIds, std::int32_t peakId, std::int32_t resetModeId);
    ~VuMeterClip() override;

    static std::unique_ptr<VuMeterClip> Create(XmlNode* element, const std::string& name,
                                               DeclarativeUI::BuilderContext& context);

    // ms <= 0: no automatic reset. Otherwise the timer starts with the time in force before the
    // call, then the new time applies.
    void SetResetTime(std::int32_t ms);

    // The reset mode in force when the screen is built applies from the start.
    void InitAfterAllGUILoaded() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent&) override {}
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // A block selector that moves the binding to another instance moves the peak and reset-mode
    // parameters with it.
    void OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId) override;
    void timerCallback() override;

    bool IsClipped() const { return mClipped; }
    bool IsAutomaticReset() const { return mAutomaticReset; }
    std::int32_t GetResetTime() const { return mResetTime; }
    std::int32_t GetPeakId() const { return mPeakId; }
    std::int32_t GetResetModeId() const { return mResetModeId; }
    float mGlowMarginVertical = 0.0f;
    float mGlowMarginHorizontal = 0.0f;
    // "follow-level": a light whose glow follows its parameter (0 dark, 1 fully lit) instead of
    // latching at full scale, as an effect's clipping light does.
    void SetFollowLevel(bool follow) { mFollowLevel = follow; }
    bool IsFollowingLevel() const { return mFollowLevel; }
    float GetLevel() const { return mLevel; }

private:
    DeclarativeUI::IParameterController* ControllerOf(std::int32_t paramId);
    bool mFollowLevel = false;
    float mLevel = 0.0f;

    std::int32_t mPeakId = -1; // -1: none (internal parameters have negative ids of their own)
    std::int32_t mResetModeId = -1;
    // The binding's entries that hold them (-1: none).
    std::int32_t mPeakEntry = -1;
    std::int32_t mResetModeEntry = -1;
    std::int32_t mResetTime = 0;
    bool mClipped = false;
    bool mAutomaticReset = false;
};

class VuMeterPeakDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    VuMeterPeakDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<std::uint32_t>& paramIds, std::int32_t resetModeId);
    ~VuMeterPeakDisplay() override;

    static std::unique_ptr<VuMeterPeakDisplay> Create(XmlNode* element, const std::string& name,
                                                      DeclarativeUI::BuilderContext& context);

    // "-inf" for 0 (or NaN), "CLIP" for exactly 1, else the level in dB with one decimal,
    // " dB" when asked, and a line break.
    static std::string PeakText(float value, bool withUnit);

    void ReadPeakParameters();
    void UpdatePeakText();

    void InitAfterAllGUILoaded() override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId) override;
    void timerCallback() override;

    float GetHeldValue() const { return mHeld; }
    bool IsAutomaticReset() const { return mAutomaticReset; }
    std::int32_t GetResetTime() const { return mResetTime; }
    bool mDisplayDb = true;
    std::int32_t mResetTime = 1500;

private:
    DeclarativeUI::IParameterController* ControllerOf(std::int32_t paramId);

    std::vector<std::uint32_t> mPeakIds;
    std::int32_t mResetModeId = -1;
    std::int32_t mResetModeEntry = -1; // the binding's entry of the reset mode (-1: none)
    bool mAutomaticReset = false;
    float mHeld = 0.0f;
};

} // namespace Kestova::JuceKestovaLib
