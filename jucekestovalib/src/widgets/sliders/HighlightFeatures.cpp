#include "jucekestovalib/src/widgets/sliders/HighlightFeatures.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

#include <cstring>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr float kMinimumWidth = 0.05f;
constexpr float kRegionStep = 0.004f;

} // namespace

// ---- Highlighted region ---------------------------------------------------------------------------

void WithHighlightedRegion::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                                           const ParametersAttributes& params)
{
    ISlider& slider = GetSlider();
    const FeatureReader read(node, context, StyleName::AsWritten);
    mHighlightColor = read.Colour("highlight-color", mHighlightColor);
    mEditRange = read.Flag("highlight-edit-range", mEditRange);
    mRegionIndex = params.HasValue("highlighted-region");
    if (mRegionIndex == -1)
        KESTOVA_THROW("WithHighlightedRegion: Can't find highlighted-region parameter for component " + sliderName);
    mOnIndex = params.HasValue("highlight-on");
    mEditIndex = params.HasValue("highlight-edit");
    mHoverIndex = params.HasValue("highlight-hover");
    IParameterController& region = slider.GetParameterController(GetHighlightParamId());
    if (!region.IsData() || region.GetDataSize() != 8)
        KESTOVA_THROW("WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & max "
                      "value)" +
                      sliderName);
    const auto [lower, upper] = ReadRegion();
    mLowerBound = lower;
    mUpperBound = upper;
    slider.RegisterSignal("HasHighlight", &mHasHighlightSignal);
    slider.RegisterSlot<void()>("RemoveHighlight", [this] { RemoveHighlight(); });
}

std::int32_t WithHighlightedRegion::GetHighlightParamId() { return GetSlider().GetParamIdFromIdx(mRegionIndex); }

std::pair<float, float> WithHighlightedRegion::ReadRegion()
{
    const std::vector<float> values = FloatsOf(GetSlider().GetParameterController(GetHighlightParamId()).GetData());
    if (values.size() < 2)
        return {-1.0f, -1.0f};
    return {values[0], values[1]};
}

void WithHighlightedRegion::SetRegion(float lower, float upper)
{
    if (lower == mLowerBound && upper == mUpperBound)
        return;
    mLowerBound = lower;
    mUpperBound = upper;
    std::vector<std::uint8_t> bytes(8);
    std::memcpy(bytes.data(), &lower, 4);
    std::memcpy(bytes.data() + 4, &upper, 4);
    ISlider& slider = GetSlider();
    slider.SetDataForParam(GetHighlightParamId(), bytes, true);
    slider.repaint();
}

void WithHighlightedRegion::AddDefaultHighlight()
{
    const auto [lower, upper] = ReadRegion();
    if (lower != -1.0f || upper != -1.0f)
        return;
    const float v = GetSlider().PaintedValue();
    if (v + 0.25f < 1.0f)
        SetRegion(v, v + 0.25f);
    else
        SetRegion(std::min(v, 0.95f), 1.0f);
}

void WithHighlightedRegion::RemoveHighlight() { SetRegion(-1.0f, -1.0f); }

float WithHighlightedRegion::ShownOf(std::int32_t index) { return GetSlider().ShownValueOf(GetSlider().GetParamIdFromIdx(index)); }

bool WithHighlightedRegion::IsRegionShown()
{
    if (mOnIndex == -1)
        return true;
    return ShownOf(mOnIndex) > 0.5f || (mHoverIndex != -1 && ShownOf(mHoverIndex) > 0.5f);
}

bool WithHighlightedRegion::IsEditing() { return IsRegionShown() && mEditIndex != -1 && ShownOf(mEditIndex) > 0.5f; }

bool WithHighlightedRegion::IsHovered() { return mHoverIndex != -1 && ShownOf(mHoverIndex) != 0.0f; }

void WithHighlightedRegion::UpdateSignal()
{
    const auto [lower, upper] = ReadRegion();
    const bool has = (IsEditing() || IsHovered()) && !(lower == -1.0f && upper == -1.0f);
    if (has == mHasHighlight)
        return;
    mHasHighlight = has;
    mHasHighlightSignal(has ? 1 : 0);
}

void WithHighlightedRegion::UpdateViewFromModel(std::int32_t paramId)
{
    if (mRegionIndex == -1 || paramId == -1)
        return;
    ISlider& slider = GetSlider();
    if (paramId == GetHighlightParamId()) {
        const auto [lower, upper] = ReadRegion();
        if (lower != mLowerBound || upper != mUpperBound) {
            mLowerBound = lower;
            mUpperBound = upper;
            slider.repaint();
        }
        UpdateSignal();
        return;
    }
    const auto is = [&](std::int32_t index) { return index != -1 && paramId == slider.GetParamIdFromIdx(index); };
    if (is(mOnIndex) || is(mHoverIndex) || is(mEditIndex)) {
        slider.repaint();
        UpdateSignal();
    }
}

void WithHighlightedRegion::Draw(juce::Graphics& g)
{
    if (!IsRegionShown() || (mLowerBound == -1.0f && mUpperBound == -1.0f))
        return;
    const bool flags[2] = {IsEditing(), IsHovered()};
    GetSlider().PaintRegion(g, mLowerBound, mUpperBound, mHighlightColor, UnsetColour(), flags);
}

bool WithHighlightedRegion::OnMouseEvent(std::int32_t kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    if (!IsEditing() || !mEditRange || paramId != slider.PaintedParamId())
        return false;
    auto [l, u] = ReadRegion();
    if (l == -1.0f && u == -1.0f)
        return false;
    const std::int32_t regionId = GetHighlightParamId();
    const bool lower = e.mods.isShiftDown() || e.mods.isRightButtonDown();
    switch (kind) {
    case kSliderPress:
        slider.BeginDrag(e, regionId, lower ? l : u);
        mEditingLower = lower;
        return true;
    case kSliderDrag:
    case kSliderWheelDrag: {
        const bool restart = mEditingLower != lower;
        if (!lower) {
            u = slider.DragTo(e, regionId, u, kRegionStep, false, restart);
            if (u - kMinimumWidth < l) {
                l = u - kMinimumWidth;
                if (l < 0.0f) {
                    l = 0.0f;
                    u = kMinimumWidth;
                }
            }
        } else {
            l = slider.DragTo(e, regionId, l, kRegionStep, false, restart);
            if (u - kMinimumWidth < l) {
                u = l + kMinimumWidth;
                if (u >= 1.0f) {
                    l = 1.0f - kMinimumWidth;
                    u = 1.0f;
                }
            }
        }
        SetRegion(l, u);
        mEditingLower = lower;
        return true;
    }
    case kSliderDoubleClick: {
        const float v = slider.PaintedValue();
        if (v + 0.25f < 1.0f)
            SetRegion(v, v + 0.25f);
        else
            SetRegion(1.0f - kMinimumWidth, 1.0f);
        return true;
    }
    default:
        paramId = regionId;
        return false;
    }
}

void WithHighlightedRegion::AddAttributes(AttributeTable& table)
{
    table.MakeColourMemberAttribute<WithHighlightedRegion>("highlight-color", &WithHighlightedRegion::mHighlightColor,
                                                           juce::Colour(0xFFFFFF00u));
    table.MakeFlagMemberAttribute<WithHighlightedRegion>("highlight-edit-range", &WithHighlightedRegion::mEditRange,
                                                         true);
}

// ---- Notify on mouse up ---------------------------------------------------------------------------

void WithNotifyOnMouseUp::ReadAttributes(XmlNode*, const std::string& sliderName, BuilderContext&,
                                         const ParametersAttributes& params)
{
    mNotifiedIndex = params.HasValue("secondary");
    if (mNotifiedIndex == -1)
        KESTOVA_THROW("(" + sliderName + ") WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" ");
}

bool WithNotifyOnMouseUp::OnMouseEvent(std::int32_t kind, const juce::MouseEvent&, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t notified = slider.GetParamIdFromIdx(mNotifiedIndex);
    if (kind == kSliderRelease) {
        IParameterController& target = slider.GetParameterController(notified);
        target.BeginGesture();
        slider.SetParamValue(slider.ShownValueOf(paramId), notified, true, false);
        target.EndGesture();
        slider.GetParameterController(paramId).EndGesture();
        return true;
    }
    if (kind == kSliderDoubleClick) {
        const float d = slider.GetDefaultValue(paramId);
        IParameterController& target = slider.GetParameterController(notified);
        target.BeginGesture();
        slider.SetParamValue(slider.mReverse ? 1.0f - d : d, notified, true, false);
        target.EndGesture();
    }
    return false;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
