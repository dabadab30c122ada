#pragma once

// Small features that follow or shape the slider's value:
// - WithHideOnDefaultValue covers the slider with a flat colour while its value is the default;
// - WithVaryingColor fades the background with the value's distance from an origin;
// - WithMappedSensitivity takes the drag step off a curve of the current value;
// - WithParamConstrainer keeps the value between limits that follow two other parameters;
// - WithCustomResetValue makes a double click write a configured value.
// All work on shown values (reversed with the slider's "reverse"). Message thread only.

#include "basictools/math/mapping/MappedRange.h"
#include "jucekestovalib/src/widgets/sliders/SliderComposer.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class WithHideOnDefaultValue : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context);
    void Draw(juce::Graphics& g);
    static void AddAttributes(AttributeTable& table);

    juce::Colour mHiddingColor{0xFF555555u};

protected:
    ~WithHideOnDefaultValue() = default;
};

class WithVaryingColor : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context);
    void UpdateViewFromModel(std::int32_t paramId);
    static void AddAttributes(AttributeTable& table);

    float mAlphaOrigin = 0.5f;
    float mMinAlpha = 0.5f;
    float mMaxAlpha = 1.0f;
    float mAlphaSpan = 1.0f;

protected:
    ~WithVaryingColor() = default;
};

class WithMappedSensitivity : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context);
    float GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId);
    static void AddAttributes(AttributeTable& table);

    bool mBipolar = false;
    MappingTools::MappedRange mSensitivityRange;

protected:
    ~WithMappedSensitivity() = default;
};

class WithParamConstrainer : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                        const ParametersAttributes& params);
    void UpdateViewFromModel(std::int32_t paramId);
    DeltaResult ApplyDelta(float start, float delta, std::int32_t paramId);
    static void AddAttributes(AttributeTable& table);

    float mUpperMargin = 0.0f;
    float mLowerMargin = 0.0f;
    std::int32_t mUpperIndex = -1;
    std::int32_t mLowerIndex = -1;
    float mUpperLimit = 1.0f;
    float mLowerLimit = 0.0f;

protected:
    ~WithParamConstrainer() = default;
};

class WithCustomResetValue : public SliderFeature
{
public:
    void ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context);
    bool OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId);
    static void AddAttributes(AttributeTable& table);

    float mCustomResetValue = 0.5f;
    bool mUseCustomReset = true;

protected:
    ~WithCustomResetValue() = default;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
