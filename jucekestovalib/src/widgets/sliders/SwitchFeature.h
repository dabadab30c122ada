#pragma once

// The switch feature: pushing the slider beyond one end of its travel by more than a threshold
// sets a second parameter, the switch, to its "on" value and shows a switch image instead of the
// view; pulling back beyond the threshold (or a click without movement, or a double click) turns
// it off again. Message thread only.

#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class WithSwitch : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                        const ParametersAttributes& params);
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId);
    void UpdateViewFromModel(std::int32_t paramId);
    void Draw(juce::Graphics& g);
    void GetTooltipTexts(std::vector<TooltipRecord>& records);
    static void AddAttributes(AttributeTable& table);

    bool IsOn() const { return mOn; }

    bool mOn = false;
    bool mSwitchAtMin = true;
    float mOnState = 1.0f;
    float mOffState = 0.0f;
    std::string mTooltipOn;
    std::string mTooltipOff;
    float mSwitchSensitivity = 0.0f;
    std::int32_t mSwitchIndex = -1;
    float mAnchor = 0.0f;

protected:
    ~WithSwitch() = default;

private:
    std::int32_t SwitchId() const;
    float SwitchEnd() const { return mSwitchAtMin ? 0.0f : 1.0f; }
    float ScreenAxis(const juce::MouseEvent& e) const;
    void Write(float shown, std::int32_t paramId);
    void TurnOn(const juce::MouseEvent& e);
    void TurnOff(const juce::MouseEvent& e);
    juce::Point<int> mPressScreen;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
