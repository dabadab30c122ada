#pragma once

// The secondary parameter: a second parameter of the same slider (the parameter-list entry titled
// "secondary"), edited by drags started with Shift or the right button and shown either in place
// of the main one while it is dragged or permanently as a second marker ("show-both-params").
// Message thread only.

#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class WithSecondaryParam : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                        const ParametersAttributes& params);
    void Draw(juce::Graphics& g);
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId);
    float GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId);
    void GetTooltipTexts(std::vector<TooltipRecord>& records);
    void UpdateViewFromModel(std::int32_t paramId);
    static void AddAttributes(AttributeTable& table);

    std::int32_t SecondaryId() const { return GetSlider().GetParamIdFromIdx(mSecondaryIndex); }

    juce::Colour mSecondaryColor{0xFFFFFFFFu};
    bool mShowBothParams = false;
    bool mHideSecondaryTooltip = false;
    std::int32_t mSecondaryIndex = 0;
    bool mSecondaryDragged = false;
    float mLastSecondaryValue = -1.0f;

protected:
    ~WithSecondaryParam() = default;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
