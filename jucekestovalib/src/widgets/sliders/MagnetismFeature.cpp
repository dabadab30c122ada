/*
 * Maps slider positions to parameter values through a list of zones, so that a stretch of travel
 * can hold one value or cover a chosen value range. ReadAttributes fills and sorts the zones, and
 * the lookups rely on that order. During a drag, OnMouseEvent records whether the shown value has
 * left its value at the press, and ApplyDelta reads those flags as it turns a value into a
 * position, moves it and turns it back. The tooltip methods find the zone of the shown value and
 * expand that zone's text.
 */
#include "jucekestovalib/src/widgets/sliders/MagnetismFeature.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/strings/NumberFormat.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

#include <optional>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr float kMaxNumber = std::numeric_limits<float>::max();

float RequiredNumber(std::string_view name, const XmlNode* zone, const BuilderContext& context,
                     const std::string& owner)
{
    return GetRequiredNumberAttribute<float>(name, zone, nullptr, context.mConstants, owner, kMaxNumber);
}

} // namespace

std::int32_t WithMagnetism::CurrentParamId() { return GetSlider().PaintedParamId(); }

float WithMagnetism::CurrentShownValue() { return GetSlider().ShownValueOf(CurrentParamId()); }

void WithMagnetism::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context)
{
    XmlNode* style = nullptr;
    if (const XmlAttribute* named = node->first_attribute("predefined-style"))
        style = GetStyleNode(named, context.mStyles, context.mStringConstants);
    // Zones from the node and from its predefined style are added to the same list; neither
    // replaces the other.
    const auto readZones = [&](XmlNode* parent) {
        ForEachChildNode(
            parent, context, "zone", [&](XmlNode* zone) { ReadZone(zone, sliderName, context); }, 0);
    };
    readZones(node);
    if (style != nullptr)
        readZones(style);
    // Sorting waits until both sources are read. Ordering equal starts by their end puts a
    // punctual zone 0.5 to 0.5 ahead of 0.5 to 0.8, so position 0.5 finds the punctual one first.
    std::sort(mZones.begin(), mZones.end(), [](const MagnetismZone& a, const MagnetismZone& b) {
        return a.from < b.from || (a.from == b.from && a.to < b.to);
    });
    if (mZones.empty())
        KESTOVA_THROW("(" + sliderName + ") WithMagnetism: need at least one <zone>.");
    // One zone with its own tooltip text is enough to turn this flag off for the whole slider.
    GetSlider().mSliderTooltip =
        std::none_of(mZones.begin(), mZones.end(), [](const MagnetismZone& z) { return !z.tooltip.empty(); });
}

void WithMagnetism::ReadZone(XmlNode* element, const std::string& sliderName, BuilderContext& context)
{
    const std::string owner = "zone (" + sliderName + ")";
    MagnetismZone zone;
    zone.from = RequiredNumber("from", element, context, owner);
    zone.to = RequiredNumber("to", element, context, owner);
    const auto val = GetOptionalNumberAttribute("val", element, nullptr, context.mConstants);
    // A 'val' of -100 counts as absent, so 'val-from' and 'val-to' are then required.
    if (val && static_cast<float>(*val) != -100.0f) {
        zone.valFrom = zone.valTo = static_cast<float>(*val);
    } else {
        zone.valFrom = RequiredNumber("val-from", element, context, owner);
        zone.valTo = RequiredNumber("val-to", element, context, owner);
    }
    if (const XmlAttribute* skip = element->first_attribute("skip-at-drag-start"))
        zone.skipAtDragStart = xml_tools::GetBoolAttribute(skip, owner, context.mConstants);
    // A single position can yield only one value: ApplyDelta returns valFrom for a punctual zone,
    // so a different valTo could never be reached.
    if (zone.from == zone.to && zone.valFrom != zone.valTo)
        KESTOVA_THROW("(" + sliderName + ") WithMagnetism: punctual zone can't have a val-from and a val-to");
    if (zone.from > zone.to)
        KESTOVA_THROW("(" + sliderName + ") WithMagnetism: zone attribute 'to' must be greater than attribute 'from'.");
    // ApplyDelta chooses a starting edge only for flat zones; a sloped zone derives its position
    // from the value.
    if (zone.skipAtDragStart && zone.valFrom != zone.valTo)
        KESTOVA_THROW("(" + sliderName + ") WithMagnetism: skip-at-drag-start is only for zones with a single 'val'.");
    if (const XmlAttribute* text = element->first_attribute("tooltip"))
        zone.tooltip = ReplaceAliases(std::string(text->value(), text->value_size()), context.mStringConstants);
    mZones.push_back(std::move(zone));
}

// Looks for a zone containing the value, then falls back to the nearest one, so the result is null
// only when there are no zones. The upper end is exclusive in the first pass; a value equal to the
// last valTo is caught by the fallback. The returned pointer refers into mZones.
const MagnetismZone* WithMagnetism::FindZoneOfValue(float v) const
{
    for (const MagnetismZone& z : mZones)
        if (v == z.valFrom || (z.valFrom < v && v < z.valTo))
            return &z;
    const MagnetismZone* below = nullptr;
    for (const MagnetismZone& z : mZones) {
        if (z.valFrom < v) {
            below = &z;
        } else if (below == nullptr || std::fabs(z.valFrom - v) < std::fabs(v - below->valTo)) {
            return &z;
        }
    }
    return below;
}

const MagnetismZone* WithMagnetism::FindZoneOfPosition(float x) const
{
    // A zone includes its start but not its end, so a shared border belongs to the zone that
    // begins there.
    for (const MagnetismZone& z : mZones)
        if (x == z.from || (z.from < x && x < z.to))
            return &z;
    return nullptr;
}

// Works in position space: value to position, add the delta, position back to value. Take a flat
// zone 0.4 to 0.6 at 0.5, followed by a zone 0.6 to 1 with values 0.5 to 1. From 0.5 the position
// is 0.5; a delta of 0.2 gives 0.7, a quarter into the second zone, hence 0.625.
DeltaResult WithMagnetism::ApplyDelta(float v, float d, std::int32_t paramId)
{
    if (paramId != CurrentParamId())
        return {-1.0f, false};
    const MagnetismZone* s = FindZoneOfValue(v);
    float x = v;
    if (s != nullptr) {
        if (s->IsPunctual())
            x = s->from;
        else if (s->IsFlat())
            x = s->skipAtDragStart && (mDragAtStart || mMovedThisEvent) ? (d > 0.0f ? s->to : s->from)
                                                                        : (s->from + s->to) * 0.5f;
        else
            x = s->from + (v - s->valFrom) / (s->valTo - s->valFrom) * (s->to - s->from);
    }
    x += d;
    if (GetSlider().mValueWrap && !mZones.empty()) {
        const float last = mZones.back().to;
        // fmod keeps the sign of x, so a negative remainder is lifted by one turn: with an end of
        // 1, 1.2 becomes 0.2 and -0.1 becomes 0.9.
        x = std::fmod(x, last);
        if (x < 0.0f || std::isnan(x))
            x += last;
    }
    const MagnetismZone* z = FindZoneOfPosition(x);
    // A position outside the zones is used as the value unchanged.
    float value = x;
    if (z != nullptr)
        value = z->IsPunctual() || z->IsFlat() ? z->valFrom
                                               : z->valFrom + (x - z->from) / (z->to - z->from) * (z->valTo - z->valFrom);
    return {value, s != nullptr && s->skipAtDragStart && mMovedThisEvent};
}

bool WithMagnetism::OnMouseEvent(std::int32_t kind, const juce::MouseEvent&, std::int32_t& paramId)
{
    if (paramId != CurrentParamId()) {
        mValueAtMouseDown = -1.0f;
        return false;
    }
    const float v = CurrentShownValue();
    if (kind == kSliderPress) {
        mValueAtMouseDown = v;
        mDragAtStart = true;
        mMovedThisEvent = false;
    } else if (kind == kSliderDrag) {
        const bool previous = mDragAtStart;
        // Once cleared, this stays false until the next press, even if the value returns to where
        // it began.
        mDragAtStart = previous && v == mValueAtMouseDown;
        // True for just one drag event, the one that first sees the shown value changed.
        mMovedThisEvent = previous && !mDragAtStart;
    }
    return false;
}

std::optional<std::string> WithMagnetism::ExpandTooltip(const MagnetismZone& s, float v)
{
    ISlider& slider = GetSlider();
    const std::int32_t id = CurrentParamId();
    IParameterController& controller = slider.GetParameterController(id);
    float mval = 0.0f;
    const std::int32_t n = controller.GetNbValues();
    if (n >= 1) {
        // Of 4 steps, 0.6 gives index 2; a value of 1 would give 4 and is clamped to 3.
        const auto index = std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * v), 0, n - 1);
        mval = static_cast<float>(index + slider.mDiscreteValueOffset);
    } else {
        const float normalised = controller.GetValue();
        mval = slider.mHasMapping ? slider.mMappedRange.PlainOf(normalised) : slider.ParamRangeOf(id).PlainOf(normalised);
    }
    // Runs from 0 at valFrom to 1 at valTo; a flat zone has no span to divide by and uses 1.
    const float zval = s.valTo != s.valFrom ? (v - s.valFrom) / (s.valTo - s.valFrom) : 1.0f;
    const ArithmeticExpression::Constants variables{{"nval", v}, {"zval", zval}, {"mval", mval}};
    std::string text = s.tooltip;
    std::size_t from = 0;
    try {
        // Replaces each {expression} or {expression:decimals} in turn; an unclosed brace ends the
        // loop and stays as text.
        for (;;) {
            const std::size_t open = text.find('{', from);
            if (open == std::string::npos)
                break;
            const std::size_t close = text.find('}', open);
            if (close == std::string::npos)
                break;
            const std::size_t colon = text.find(':', open);
            int decimals = -1;
            std::size_t exprEnd = close;
            // A colon after the closing brace belongs to later text, not to this expression.
            if (colon != std::string::npos && colon < close) {
                exprEnd = colon;
                std::size_t k = colon + 1;
                while (k < text.size() && text[k] == ' ')
                    ++k;
                // from_chars accepts neither leading spaces nor a plus sign, so both are stepped
                // over first.
                const char* begin = text.data() + k + (k < text.size() && text[k] == '+' ? 1 : 0);
                const auto parsed = std::from_chars(begin, text.data() + text.size(), decimals);
                if (parsed.ec != std::errc())
                    KESTOVA_THROW("bad decimals in tooltip");
            }
            const double value = ArithmeticExpression::evaluate(text.substr(open + 1, exprEnd - open - 1), variables);
            const std::string number = FloatToString(static_cast<float>(value), decimals);
            text.replace(open, close - open + 1, number);
            // Continues behind the inserted number, since the replacement has shifted the rest of
            // the text.
            from = open + number.size();
        }
    } catch (const CException&) {
        if (CLog::GetInstance()->IsEnabled("gui", LOG_ERROR))
            CLog::GetInstance()->Log("gui", LOG_ERROR,
                                     slider.getName().toStdString() + "Failed to evaluate expression " + s.tooltip);
        return std::nullopt;
    }
    return text;
}

void WithMagnetism::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    ISlider& slider = GetSlider();
    const float v = CurrentShownValue();
    const MagnetismZone* s = FindZoneOfValue(v);
    if (s == nullptr || s->tooltip.empty()) {
        // The qualified call bypasses virtual dispatch and so runs the base version directly.
        slider.ISlider::GetTooltipTexts(records);
        return;
    }
    // A failed expansion adds no record at all, rather than the default text.
    const std::optional<std::string> text = ExpandTooltip(*s, v);
    if (!text)
        return;
    TooltipRecord record;
    record.mParamId = CurrentParamId();
    slider.GetParamName(record.mTitle, record.mParamId);
    record.mText = *text;
    records.push_back(std::move(record));
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
