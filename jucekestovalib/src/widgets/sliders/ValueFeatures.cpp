#include "jucekestovalib/src/widgets/sliders/ValueFeatures.h"

#include "basictools/Exception.h"
#include "basictools/math/mapping/MappingNames.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr int kFineFlags = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;

bool SameOrNaN(float a, float b) { return a == b || std::isnan(a) || std::isnan(b); }

} // namespace

// ---- Hide on default ------------------------------------------------------------------------------

void WithHideOnDefaultValue::ReadAttributes(XmlNode* node, const std::string&, BuilderContext& context)
{
    mHiddingColor = FeatureReader(node, context).Colour("hidding-color", mHiddingColor);
}

void WithHideOnDefaultValue::Draw(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    const std::int32_t id = slider.PaintedParamId();
    const float v = slider.PaintedValue();
    const float c = slider.GetDefaultValue(id);
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool childFocused = focused != nullptr && focused != &slider && slider.isParentOf(focused);
    if (slider.isMouseButtonDown() || !SameOrNaN(v, c) || childFocused)
        return;
    const float t = slider.HasBorder() ? slider.GetBorderThickness() : 0.0f;
    const float r = slider.GetCornerSize();
    const juce::Rectangle<float> area{t, t, static_cast<float>(slider.getWidth()) - 2.0f * t,
                                      static_cast<float>(slider.getHeight()) - 2.0f * t};
    g.setColour(mHiddingColor);
    if (r > 0.0f)
        g.fillRoundedRectangle(area, r);
    else
        g.fillRect(area);
}

void WithHideOnDefaultValue::AddAttributes(AttributeTable& table)
{
    table.MakeColourMemberAttribute<WithHideOnDefaultValue>("hidding-color", &WithHideOnDefaultValue::mHiddingColor,
                                                            juce::Colour(0xFF555555u));
}

// ---- Varying colour -------------------------------------------------------------------------------

void WithVaryingColor::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context)
{
    const FeatureReader read(node, context);
    mMinAlpha = read.Number("min-alpha", 0.5f);
    if (!(mMinAlpha >= 0.0f && mMinAlpha <= 1.0f))
        KESTOVA_THROW("(" + sliderName + ") WithVaryingColor: Invalid min alpha");
    mMaxAlpha = read.Number("max-alpha", 1.0f);
    if (!(mMinAlpha >= 0.0f && mMaxAlpha <= 1.0f && mMaxAlpha >= mMinAlpha))
        KESTOVA_THROW("(" + sliderName + ") WithVaryingColor: Invalid max alpha");
    mAlphaOrigin = read.Number("alpha-origin", 0.5f);
    if (!(mAlphaOrigin >= 0.0f && mAlphaOrigin <= 1.0f))
        KESTOVA_THROW("(" + sliderName + ") WithVaryingColor: Invalid alpha origin");
    mAlphaSpan = std::max(mMaxAlpha - mAlphaOrigin, mAlphaOrigin - mMinAlpha);
}

void WithVaryingColor::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    if (paramId != slider.PaintedParamId())
        return;
    const float v = slider.ShownValueOf(paramId);
    float d = std::fabs(v - mAlphaOrigin) / mAlphaSpan;
    d = std::isnan(d) ? 0.0f : std::clamp(d, 0.0f, 1.0f);
    const float a = d * (mMaxAlpha - mMinAlpha) + mMinAlpha;
    const juce::uint8 alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : static_cast<juce::uint8>(a * 255.996f);
    slider.SetBackgroundColour(slider.GetBackgroundColour().withAlpha(alpha));
    slider.repaint();
}

void WithVaryingColor::AddAttributes(AttributeTable& table)
{
    table.MakeFloatMemberAttribute<WithVaryingColor>("min-alpha", &WithVaryingColor::mMinAlpha, 0.5f);
    table.MakeFloatMemberAttribute<WithVaryingColor>("max-alpha", &WithVaryingColor::mMaxAlpha, 1.0f);
    table.MakeFloatMemberAttribute<WithVaryingColor>("alpha-origin", &WithVaryingColor::mAlphaOrigin, 0.5f);
}

// ---- Mapped sensitivity ---------------------------------------------------------------------------

void WithMappedSensitivity::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context)
{
    const FeatureReader read(node, context);
    const float minimum = read.Number("min-sensitivity", 0.004f);
    if (!(minimum > 0.0f))
        KESTOVA_THROW("(" + sliderName + ") WithMappedSensitivity: Invalid min sensitivity");
    const float maximum = read.Number("max-sensitivity", 0.004f);
    if (!(maximum > 0.0f))
        KESTOVA_THROW("(" + sliderName + ") WithMappedSensitivity: Invalid max sensitivity");
    const auto* curve = MappingTools::GetPotardMappingFromName(read.Text("sensitivity-mapping", "linear"));
    mSensitivityRange = MappingTools::MappedRange{minimum, maximum, curve, false};
    mBipolar = read.Flag("bipolar-sensitivity", false);
}

float WithMappedSensitivity::GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    float v = slider.ShownValueOf(paramId);
    if (mBipolar && slider.GetParameterController(paramId).IsResetable()) {
        const float c = slider.GetDefaultValue(paramId);
        v = v >= c ? (v - c) / (1.0f - c) : (c - v) / c;
    }
    float s = mSensitivityRange.NormalizedToValue(v);
    if ((e.mods.getRawFlags() & kFineFlags) != 0)
        s *= 0.0625f;
    return s;
}

void WithMappedSensitivity::AddAttributes(AttributeTable& table)
{
    table.MakeFlagMemberAttribute<WithMappedSensitivity>("bipolar-sensitivity", &WithMappedSensitivity::mBipolar,
                                                         false);
}

// ---- Constraint -----------------------------------------------------------------------------------

void WithParamConstrainer::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                                          const ParametersAttributes& params)
{
    const FeatureReader read(node, context);
    mUpperIndex = params.HasValue("constrain-upper");
    mLowerIndex = params.HasValue("constrain-lower");
    if (mUpperIndex == -1 && mLowerIndex == -1)
        KESTOVA_THROW("(" + sliderName +
                      ") WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or "
                      "\"constrain-lower\"");
    mUpperMargin = read.Number("constrain-upper-margin", 0.0f);
    mLowerMargin = read.Number("constrain-lower-margin", 0.0f);
}

void WithParamConstrainer::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t upper = mUpperIndex == -1 ? -1 : slider.GetParamIdFromIdx(mUpperIndex);
    const std::int32_t lower = mLowerIndex == -1 ? -1 : slider.GetParamIdFromIdx(mLowerIndex);
    if (paramId == -1)
        return;
    if (paramId == upper)
        mUpperLimit = slider.ShownValueOf(upper) - mUpperMargin;
    else if (paramId == lower)
        mLowerLimit = slider.ShownValueOf(lower) + mLowerMargin;
}

DeltaResult WithParamConstrainer::ApplyDelta(float start, float delta, std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    if ((mUpperIndex != -1 && paramId == slider.GetParamIdFromIdx(mUpperIndex)) ||
        (mLowerIndex != -1 && paramId == slider.GetParamIdFromIdx(mLowerIndex)))
        return {-1.0f, false};
    return {std::max(std::min(start + delta, mUpperLimit), mLowerLimit), false};
}

void WithParamConstrainer::AddAttributes(AttributeTable& table)
{
    table.MakeFloatMemberAttribute<WithParamConstrainer>("constrain-upper-margin", &WithParamConstrainer::mUpperMargin,
                                                         0.0f);
    table.MakeFloatMemberAttribute<WithParamConstrainer>("constrain-lower-margin", &WithParamConstrainer::mLowerMargin,
                                                         0.0f);
}

// ---- Custom reset ---------------------------------------------------------------------------------

void WithCustomResetValue::ReadAttributes(XmlNode* node, const std::string&, BuilderContext& context)
{
    mCustomResetValue = FeatureReader(node, context).Number("custom-reset-value", 0.5f);
    GetSlider().RegisterSlot<void(int)>("UseCustomReset", [this](int v) { mUseCustomReset = v > 0; });
}

bool WithCustomResetValue::OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    if (kind != kSliderDoubleClick || !mUseCustomReset)
        return false;
    ISlider& slider = GetSlider();
    IParameterController& controller = slider.GetParameterController(paramId);
    if (!controller.IsResetable() || (e.mods.getRawFlags() & juce::ModifierKeys::ctrlModifier) != 0)
        return false;
    controller.BeginGesture();
    slider.mGuiOldValueNormalized = slider.SetParamValue(mCustomResetValue, paramId, true, false);
    controller.EndGesture();
    return true;
}

void WithCustomResetValue::AddAttributes(AttributeTable& table)
{
    table.MakeFloatMemberAttribute<WithCustomResetValue>("custom-reset-value", &WithCustomResetValue::mCustomResetValue,
                                                         0.5f);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
