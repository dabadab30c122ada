#include "jucekestovalib/src/widgets/sliders/SecondaryFeature.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr int kSecondaryModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::rightButtonModifier;

} // namespace

void WithSecondaryParam::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                                        const ParametersAttributes& params)
{
    const FeatureReader read(node, context);
    mSecondaryIndex = params.HasValue("secondary");
    if (mSecondaryIndex == -1)
        KESTOVA_THROW("(" + sliderName + ") WithSecondaryParam requires a multiple-param with title \"secondary\" ");
    mHideSecondaryTooltip = read.Flag("hide-secondary-tooltip", mHideSecondaryTooltip);
    mShowBothParams = read.Flag("show-both-params", mShowBothParams);
    mSecondaryColor = read.Colour("secondary-color", mSecondaryColor);
}

bool WithSecondaryParam::OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    if (paramId != slider.MainParamId())
        return false;
    const bool modifier = (e.mods.getRawFlags() & kSecondaryModifiers) != 0;
    if (kind == kSliderPress && modifier) {
        mSecondaryDragged = true;
        if (!mShowBothParams)
            slider.SetParamIdxToPaint(static_cast<std::uint64_t>(mSecondaryIndex));
    }
    const bool wasDragged = mSecondaryDragged;
    if (kind == kSliderRelease) {
        if (mSecondaryDragged && !mShowBothParams)
            slider.SetParamIdxToPaint(0);
        mSecondaryDragged = false;
    }
    // The release of a secondary gesture still belongs to it when the modifier is held.
    if ((wasDragged && kind != kSliderRelease) ||
        ((kind == kSliderRelease || kind == kSliderDoubleClick) && modifier))
        paramId = SecondaryId();
    return false;
}

float WithSecondaryParam::GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    if (paramId == SecondaryId() && (e.mods.getRawFlags() & juce::ModifierKeys::ctrlModifier) == 0)
        return 0.004f;
    return 1000.0f;
}

void WithSecondaryParam::Draw(juce::Graphics& g)
{
    if (!mShowBothParams)
        return;
    ISlider& slider = GetSlider();
    const std::int32_t id = SecondaryId();
    const auto& entries = slider.GetEntries();
    juce::Colour overlay = UnsetColour();
    if (!entries.empty()) {
        std::size_t index = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (static_cast<std::int32_t>(entries[i].mParamId) == id) {
                index = i;
                break;
            }
        }
        overlay = entries[index].mAssignable->GetOverlayColour();
    }
    slider.PaintValueMarker(g, slider.ShownValueOf(id), mSecondaryColor, overlay, id);
}

void WithSecondaryParam::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId != SecondaryId() || !mShowBothParams)
        return;
    const float v = GetSlider().ShownValueOf(paramId);
    if (v == mLastSecondaryValue || std::isnan(v) || std::isnan(mLastSecondaryValue))
        return;
    GetSlider().RepaintValueChange(mLastSecondaryValue, v);
    mLastSecondaryValue = v;
}

void WithSecondaryParam::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    if (mHideSecondaryTooltip)
        return;
    ISlider& slider = GetSlider();
    TooltipRecord record;
    record.mParamId = SecondaryId();
    slider.GetParamName(record.mTitle, record.mParamId);
    slider.GetParamValueText(record.mText, record.mParamId);
    record.mFlag = mSecondaryDragged;
    records.push_back(std::move(record));
}

void WithSecondaryParam::AddAttributes(AttributeTable& table)
{
    using W = WithSecondaryParam;
    table.MakeFlagMemberAttribute<W>("show-both-params", &W::mShowBothParams, false);
    table.MakeColourMemberAttribute<W>("secondary-color", &W::mSecondaryColor, juce::Colour(0xFFFFFFFFu));
    table.MakeFlagMemberAttribute<W>("hide-secondary-tooltip", &W::mHideSecondaryTooltip, false);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
