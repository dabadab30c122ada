#pragma once

// The modulation display: the amount of one modulation routing, bound as an extra entry of the
// slider's parameter list (title "mod-amount", 0.5 meaning none), drawn over the view as the
// modulated range and edited by plain drags while the display is on. The modulation manager
// action turns the display on and off and rebinds the amount entry to the selected source through
// ModulationManagerDest. Every modulation slider also carries the feedback display. Message thread
// only.

#include "jucekestovalib/src/widgets/sliders/FeedbackFeature.h"
#include "jucekestovalib/src/widgets/sliders/ModulationManagerDest.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class WithModulationDisplay : public WithFeedback, public ModulationManagerDest
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                        const ParametersAttributes& params);
    void Draw(juce::Graphics& g);
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId);
    float GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId);
    DeltaResult ApplyDelta(float start, float delta, std::int32_t paramId);
    void GetTooltipTexts(std::vector<TooltipRecord>& records);
    void UpdateViewFromModel(std::int32_t paramId);
    static void AddAttributes(AttributeTable& table);

    // ModulationManagerDest
    std::int32_t GetModAmountParamIndex() override { return mModAmountIndex; }
    std::int32_t GetModActivatedParamIndex() override { return mModActivatedIndex; }
    std::int32_t GetAssignedParamIndex() override { return mAssignedIndex; }
    void SetDestinationIndex(std::size_t index) override;
    float GetNeutralAmount() override { return 0.5f; }
    void SetModulationShown(bool on) override;
    bool IsModulationShown() const override { return mModulationShown; }

    // The signed extent of the modulated range (2 x amount - 1, negated with "mod-reverse").
    float Depth();
    std::int32_t AmountId() const;
    std::int32_t ActivatedId() const;

    juce::Colour mModColor{0xffe88723u};
    juce::Colour mModInactiveColor{0xffa0a0a0u};
    juce::Colour mModNoAmountColor{0xffa0a0a0u};
    juce::Colour mModHoverColor{0x00ffffffu};
    std::int32_t mModAmountClick = 0;
    std::int32_t mModBaseClick = 1;
    bool mModReverse = false;
    bool mShowEmptyAmount = false;
    bool mUseDestIndexAsFeedbackOffset = false;
    float mModRangeMultiplier = 1.0f;
    float mModDeadZone = 0.075f;
    std::int32_t mModAmountIndex = 0;
    std::int32_t mModActivatedIndex = -1;
    bool mModulationShown = false;
    bool mAmountBipolar = false;
    bool mModAssignAlwaysOn = false;
    Signal<void(int)> mHasModulationSignal;

protected:
    ~WithModulationDisplay() = default;

private:
    float ShownOf(std::int32_t paramId);
    float Amount() { return ShownOf(AmountId()); }
    bool Active();
    void SyncDisplayMode();
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
