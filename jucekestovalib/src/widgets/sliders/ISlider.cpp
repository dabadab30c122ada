#include "jucekestovalib/src/widgets/sliders/ISlider.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/math/mapping/MappingNames.h"
#include "basictools/strings/NumberFormat.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>
#include <sstream>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr float kAutomaticStep = 1000.0f;
constexpr int kCtrlFlag = juce::ModifierKeys::ctrlModifier;        // 0x02
constexpr int kRightButtonFlag = juce::ModifierKeys::rightButtonModifier; // 0x20

float RoundTrip(float value, std::int32_t decimals) { return std::stof(FloatToString(value, decimals)); }

} // namespace

float SliderRange::FineRemainder(float plain) const
{
    if (mPrecision < 0)
        return 0.0f;
    const std::int32_t fine = mFinePrecision < 0 ? mPrecision : mFinePrecision;
    return RoundTrip(plain, fine) - RoundTrip(plain, mPrecision);
}

// ---- Construction ---------------------------------------------------------------------------------

ISlider::ISlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, this, paramIds), ISliderAttribute(attributes)
{
    SetSignalSlotDelegate(this);
    mGuiOldValueNormalized = 0.0f;
    // A slider shows its parameter's tooltip popup unless its element switches it off.
    SetTooltipPopup(true);
    if (!mHasMapping)
        mMappedRange = ParamRangeOf(MainParamId());
    const float v = GetParameterController(MainParamId()).GetValue();
    mGuiOldValueNormalized = mReverse ? 1.0f - v : v;
    mFineRemainder = mMappedRange.FineRemainder(mMappedRange.PlainOf(mGuiOldValueNormalized));
    UpdateViewFromModel(MainParamId());
    RegisterSignal("ValueScaledChanged", &mValueScaledChanged);
    RegisterSlot<void(int)>("SetParamIdxToPaint",
                            [this](int index) { SetParamIdxToPaint(static_cast<std::uint64_t>(std::max(index, 0))); });
    RegisterSlot<void(int)>("DisableWheel", [this](int v) {
        mUseWheel = v <= 0;
        mWheelOffset = 0.0f;
        if (mUseWheel)
            mDragParamId = -1;
    });
    RegisterSlot<void(const std::string&)>("SetSliderTooltip",
                                           [this](const std::string& text) { mTooltipTemplate = text; });
    RegisterSlot<void(int)>("Reverse", [this](int v) { mReverse = v > 0; });
    if (mMappingPrecision != -1) {
        mMappedRange.mPrecision = mMappingPrecision;
        mMappedRange.mFinePrecision = mMappingPrecisionFinetune != -1 ? mMappingPrecisionFinetune : mMappingPrecision;
    }
    if (mAutomaticResetMs != -1)
        mResetTimer.mDurationMs = mAutomaticResetMs;
}

ISlider::~ISlider()
{
    ExpireSlotConnections();
    mHoverTimer.stopTimer();
    mResetTimer.stopTimer();
    mResetTimer.CloseGesture();
}

std::int32_t ISlider::DragReleasePosFromText(const std::string& text, const std::string& owner)
{
    if (text == "click")
        return 0;
    if (text == "middle")
        return 1;
    if (text == "value")
        return 2;
    if (text == "clip-to-bounds")
        return 3;
    KESTOVA_THROW(owner + ": unknown " + "drag-release-pos" + " : '" + text + "'");
}

void ISlider::GetSliderAttribute(const XmlNode* node, BuilderContext& context, ISliderAttribute& record)
{
    const XmlNode* style =
        GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const std::string owner(node->name(), node->name_size());
    const auto attribute = [&](std::string_view name) { return FindAttribute(name, node, style); };
    const auto readBool = [&](std::string_view name, bool& target) {
        if (const XmlAttribute* a = attribute(name))
            target = xml_tools::GetBoolAttribute(a, owner, context.mConstants);
    };
    const auto text = [](const XmlAttribute* a) { return std::string(a->value(), a->value_size()); };

    record.mHorizontal = 0;
    if (const XmlAttribute* a = attribute("horizontal"))
        record.mHorizontal = xml_tools::GetBoolAttribute(a, owner, context.mConstants) ? 1 : 0;
    readBool("reverse", record.mReverse);
    readBool("fine-tune", record.mFineTune);
    readBool("follow-mouse", record.mFollowMouse);
    readBool("value-wrap", record.mValueWrap);
    readBool("use-wheel", record.mUseWheel);
    readBool("discrete-wheel", record.mDiscreteWheel);
    if (const XmlAttribute* a = attribute("show-standard-tooltip"))
        record.mTooltipTemplate = ReplaceAliases(text(a), context.mStringConstants);
    readBool("unbounded-drag", record.mUnboundedDrag);
    std::string releasePos = "click";
    if (const XmlAttribute* a = attribute("drag-release-pos"))
        releasePos = ReplaceAliases(text(a), context.mStringConstants);
    record.mDragReleasePos = DragReleasePosFromText(releasePos, owner);
    readBool("move-in-parent", record.mMoveInParent);

    const XmlAttribute* mapping = attribute("mapping");
    const XmlAttribute* mappingMin = attribute("mapping-min");
    const XmlAttribute* mappingMax = attribute("mapping-max");
    if (mapping != nullptr || mappingMin != nullptr || mappingMax != nullptr) {
        const std::string curve = mapping != nullptr ? text(mapping) : std::string("linear");
        if (mappingMin == nullptr)
            KESTOVA_THROW(std::string("Attribute (") + "mapping-min" + ") required not defined");
        if (mappingMax == nullptr)
            KESTOVA_THROW(std::string("Attribute (") + "mapping-max" + ") required not defined");
        record.mHasMapping = true;
        record.mMappedRange = SliderRange{};
        record.mMappedRange.mRange.minimum = static_cast<float>(std::strtod(text(mappingMin).c_str(), nullptr));
        record.mMappedRange.mRange.maximum = static_cast<float>(std::strtod(text(mappingMax).c_str(), nullptr));
        record.mMappedRange.mRange.mapping = MappingTools::GetPotardMappingFromName(curve);
        record.mMappedRange.mRange.reversed = false;
    }
    const XmlAttribute* precision = attribute("mapping-precision");
    const XmlAttribute* finePrecision = attribute("mapping-precision-finetune");
    record.mMappingPrecision = precision != nullptr ? std::atoi(text(precision).c_str()) : -1;
    record.mMappingPrecisionFinetune = finePrecision != nullptr ? std::atoi(text(finePrecision).c_str()) : -1;
    record.mHasPrecision = precision != nullptr || finePrecision != nullptr;
    record.mAutomaticResetMs = GetIntAttribute("automatic-reset-ms", node, style, record.mAutomaticResetMs,
                                               context.mConstants);
    if (const auto hover = GetOptionalNumberAttribute("hover-animation", node, style, context.mConstants))
        record.mHoverAnimation = *hover != 0.0;
    record.mDiscreteValueOffset = GetIntAttribute("discrete-value-offset", node, style, record.mDiscreteValueOffset,
                                                  context.mConstants);
    readBool("slider-tooltip", record.mSliderTooltip);
}

std::int32_t ISlider::ReadMouseModifiers(std::string_view name, const XmlNode* node, const XmlNode* style,
                                         std::int32_t defaultFlags, const BuilderContext& context)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        return defaultFlags;
    const std::string text = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    if (text.empty())
        return defaultFlags;
    std::int32_t flags = 0;
    std::stringstream pieces(text);
    for (std::string piece; std::getline(pieces, piece, '+');) {
        if (piece.empty())
            continue;
        if (piece == "left")
            flags |= 0x10;
        else if (piece == "right")
            flags |= 0x20;
        else if (piece == "middle")
            flags |= 0x40;
        else if (piece == "ctrl" || piece == "cmd")
            flags |= 0x02;
        else if (piece == "shift")
            flags |= 0x01;
        else if (piece == "alt")
            flags |= 0x04;
        else if (piece == "any")
            flags = 0;
        else
            KESTOVA_THROW("unknown mouse modifier '" + piece + "'");
    }
    return flags;
}

// ---- Values ---------------------------------------------------------------------------------------

SliderRange ISlider::ParamRangeOf(std::int32_t paramId)
{
    SliderRange range;
    const IParameterController& controller = GetParameterController(paramId);
    if (!controller.GetMappedRange(range.mRange))
        range.mRange = MappingTools::MappedRange{};
    std::int32_t precision = -1;
    std::int32_t fine = -1;
    if (controller.GetMappedPrecision(precision, fine)) {
        range.mPrecision = precision;
        range.mFinePrecision = fine;
    }
    return range;
}

float ISlider::ShownValueOf(std::int32_t paramId)
{
    const float v = GetParameterController(paramId).GetValue();
    return mReverse ? 1.0f - v : v;
}

float ISlider::SetNormalizedValue(float shown, std::int32_t paramId, const SliderRange& range, bool fine)
{
    IParameterController& controller = GetParameterController(paramId);
    float x = mReverse ? 1.0f - shown : shown;
    const std::int32_t n = controller.GetNbValues();
    if (n > 0) {
        const std::int32_t index = std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * x), 0, n - 1);
        x = n == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1);
        if (auto* signal = GetDiscreteParameterValueChangedSignal())
            (*signal)(index);
    } else if (range.mPrecision != -1) {
        const float p = range.PlainOf(x);
        float rounded = RoundTrip(p, range.mPrecision);
        if (fine)
            rounded = RoundTrip(p, range.mFinePrecision < 0 ? range.mPrecision : range.mFinePrecision);
        else if (mFineRemainder != 0.0f)
            rounded += mFineRemainder;
        x = range.NormalisedOf(rounded);
    }
    SetValueForParam(static_cast<std::int32_t>(controller.GetParamId()), x, true);
    mValueScaledChanged(paramId, range.PlainOf(x));
    if (auto* signal = GetParameterValueChangedSignal())
        (*signal)(x);
    if (auto* signal = GetParameterValueChangedWithParamIdSignal())
        (*signal)(paramId, x);
    return mReverse ? 1.0f - x : x;
}

float ISlider::SetParamValue(float shown, std::int32_t paramId, bool ownRangeAllowed, bool fine)
{
    const SliderRange range = ownRangeAllowed && mHasMapping ? mMappedRange : ParamRangeOf(paramId);
    return SetNormalizedValue(shown, paramId, range, fine);
}

float ISlider::SetMainValue(float shown) { return SetParamValue(shown, MainParamId(), true, false); }

float ISlider::SetValueThroughDelta(float shown, std::int32_t paramId)
{
    if (paramId == -1)
        paramId = MainParamId();
    const DeltaResult result = ApplyDelta(shown, 0.0f, paramId);
    return SetParamValue(result.mValue, paramId, true, false);
}

void ISlider::MoveInParent(float shown)
{
    if (!mMoveInParent || getParentComponent() == nullptr)
        return;
    const float u = mReverse ? 1.0f - shown : shown;
    juce::Component* parent = getParentComponent();
    juce::Rectangle<int> bounds = getBounds();
    if (mHorizontal == 1) {
        const int x = static_cast<int>(static_cast<float>(parent->getWidth() - getWidth()) * u);
        if (x == bounds.getX())
            return;
        bounds.setX(x);
    } else {
        const int y = static_cast<int>(static_cast<float>(parent->getHeight() - getHeight()) * (1.0f - u));
        if (y == bounds.getY())
            return;
        bounds.setY(y);
    }
    setBounds(bounds);
    if (auto* smartParent = dynamic_cast<SmartComponent*>(parent))
        smartParent->SetChildRelativeBounds(this, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
}

void ISlider::SetParamIdxToPaint(std::uint64_t index)
{
    mPaintedIndex = index;
    const float v = ShownValueOf(PaintedParamId());
    mShownValue = v;
    MoveInParent(v);
    repaint();
}

juce::Rectangle<float> ISlider::GetThumbBounds(float value, std::int32_t size)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto s = static_cast<float>(size);
    if (mHorizontal == 1)
        return {(w - s) * value, 0.0f, s, h};
    if (mHorizontal == 0)
        return {0.0f, (h - s) * (1.0f - value), w, s};
    return {};
}

void ISlider::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId != PaintedParamId())
        return;
    const float v = ShownValueOf(paramId);
    if (v != mShownValue) {
        MoveInParent(v);
        mShownValue = v;
        repaint();
    }
    if (auto* signal = GetParameterValueChangedSignal())
        (*signal)(v);
}

void ISlider::OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId)
{
    if (static_cast<std::uint64_t>(entryIndex) == mPaintedIndex)
        mMappedRange = ParamRangeOf(newParamId);
}

std::string ISlider::GetValueText(std::int32_t paramId)
{
    IParameterController& controller = GetParameterController(paramId);
    const std::int32_t n = controller.GetNbValues();
    float value = controller.GetValue();
    if (n > 0) {
        if (mReverse)
            value = 1.0f - value;
        const std::int32_t index = std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * value), 0, n - 1);
        return std::to_string(index + mDiscreteValueOffset);
    }
    const SliderRange range = mHasMapping ? mMappedRange : ParamRangeOf(paramId);
    const std::int32_t precision = mHasPrecision ? mMappedRange.mPrecision : range.mPrecision;
    const std::int32_t fine = mHasPrecision ? mMappedRange.mFinePrecision : range.mFinePrecision;
    const float plain = range.PlainOf(value);
    // Without a precision the number of decimals follows the value's magnitude.
    if (precision < 0)
        return FloatToString(plain, -1);
    SliderRange rounding = range;
    rounding.mPrecision = precision;
    rounding.mFinePrecision = fine;
    return FloatToString(plain, rounding.FineRemainder(plain) != 0.0f && fine >= 0 ? fine : precision);
}

void ISlider::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    if (!mSliderTooltip) {
        records.clear();
        return;
    }
    IViewControlled::GetTooltipTexts(records);
    if (!records.empty() && !mTooltipTemplate.empty()) {
        const std::size_t at = mTooltipTemplate.find('@');
        if (at != std::string::npos) {
            std::string text = mTooltipTemplate;
            text.replace(at, 1, records.back().mText);
            records.back().mText = text;
        }
    }
}

// ---- Attribute table ------------------------------------------------------------------------------

namespace {

AttributeEntry IntEntry(std::int32_t ISliderAttribute::*member, std::int32_t defaultValue)
{
    return AttributeEntry{
        AttributeKind::Int,
        AttributeValue(defaultValue),
        [member](const AttributesHolder& holder) { return AttributeValue(HolderAs<ISlider>(holder).*member); },
        [member](AttributesHolder& holder, const AttributeValue& value) {
            HolderAs<ISlider>(holder).*member = static_cast<std::int32_t>(value.ToInt32());
        },
        {},
        0,
    };
}

AttributeEntry BoolEntry(bool ISliderAttribute::*member, bool defaultValue)
{
    return AttributeEntry{
        AttributeKind::Bool,
        AttributeValue(defaultValue),
        [member](const AttributesHolder& holder) { return AttributeValue(HolderAs<ISlider>(holder).*member); },
        [member](AttributesHolder& holder, const AttributeValue& value) {
            HolderAs<ISlider>(holder).*member = value.ToBool();
        },
        {},
        0,
    };
}

AttributeTable MakeSliderTable(const AttributeTable& base)
{
    AttributeTable table("slider", base);
    table.Add("horizontal", IntEntry(&ISliderAttribute::mHorizontal, 0));
    table.Add("reverse", BoolEntry(&ISliderAttribute::mReverse, false));
    table.Add("mapping-precision-finetune", IntEntry(&ISliderAttribute::mMappingPrecisionFinetune, -1));
    table.Add("fine-tune", BoolEntry(&ISliderAttribute::mFineTune, true));
    table.Add("show-standard-tooltip",
              AttributeEntry{AttributeKind::String, AttributeValue(std::string()),
                             [](const AttributesHolder& holder) {
                                 return AttributeValue(HolderAs<ISlider>(holder).mTooltipTemplate);
                             },
                             [](AttributesHolder& holder, const AttributeValue& value) {
                                 const std::string& text = value;
                                 HolderAs<ISlider>(holder).mTooltipTemplate = text;
                             },
                             {},
                             0});
    table.Add("follow-mouse", BoolEntry(&ISliderAttribute::mFollowMouse, false));
    table.Add("unbounded-drag", BoolEntry(&ISliderAttribute::mUnboundedDrag, true));
    AttributeEntry releasePos = IntEntry(&ISliderAttribute::mDragReleasePos, 0);
    releasePos.parser = [](const std::string& text, const std::string& owner) {
        return AttributeValue(ISlider::DragReleasePosFromText(text, owner));
    };
    table.Add("drag-release-pos", std::move(releasePos));
    table.Add("value-wrap", BoolEntry(&ISliderAttribute::mValueWrap, false));
    table.Add("discrete-value-offset", IntEntry(&ISliderAttribute::mDiscreteValueOffset, 0));
    table.Add("use-wheel", BoolEntry(&ISliderAttribute::mUseWheel, false));
    table.Add("discrete-wheel", BoolEntry(&ISliderAttribute::mDiscreteWheel, false));
    table.Add("slider-tooltip", BoolEntry(&ISliderAttribute::mSliderTooltip, true));
    return table;
}

} // namespace

const AttributeTable& ISlider::GetAttributes() const
{
    static const AttributeTable table = MakeSliderTable(SmartComponent::GetAttributes());
    return table;
}

// ---- Input ----------------------------------------------------------------------------------------

bool ISlider::IsMainInAssignment() const
{
    const auto& entries = GetEntries();
    return !entries.empty() && entries.front().mAssignable->IsAssignable() &&
           entries.front().mAssignable->IsOverlayVisible();
}

float ISlider::ComputeSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    const float g = GetSensitivity(e, paramId);
    if (std::fabs(g) != kAutomaticStep)
        return g;
    float b = 0.004f;
    const std::int32_t n = GetParameterController(paramId).GetNbValues();
    const int mods = e.mods.getRawFlags();
    if (mFollowMouse) {
        b = 1.0f / static_cast<float>(std::max(1, mHorizontal == 1 ? getWidth() : getHeight()));
    } else if (mFineTune && (mods & (kCtrlFlag | kRightButtonFlag)) != 0) {
        b = n - 1 > 0 ? std::max(0.005f / static_cast<float>(n - 1), 0.00025f) : 0.00025f;
    } else if (n - 1 > 0) {
        b = n - 1 > 25 ? 0.06666667f / static_cast<float>(n - 1) : std::max(0.02f / static_cast<float>(n - 1), 0.004f);
    }
    return g < 0.0f ? -b : b;
}

float ISlider::GetDragOffset(const juce::MouseEvent& e) const
{
    const juce::Point<float> p = mIncremental ? e.getScreenPosition().toFloat() : e.position;
    const float anchor = mIncremental ? mScreenAnchor : mLocalAnchor;
    return mHorizontal == 1 ? p.x - anchor : anchor - p.y;
}

void ISlider::BeginDrag(const juce::MouseEvent& e, std::int32_t paramId, float shown)
{
    IParameterController& controller = GetParameterController(paramId);
    controller.BeginGesture();
    const SliderRange range = mHasMapping ? mMappedRange : ParamRangeOf(paramId);
    mFineRemainder = range.FineRemainder(range.PlainOf(shown));
    if (IsMainInAssignment())
        return;
    mGuiOldValueNormalized = shown;
    mDragParamId = paramId;
    mDragSensitivity = ComputeSensitivity(e, paramId);
    mScreenAnchor = AxisPosition(e.getScreenPosition().toFloat());
    mLocalAnchor = AxisPosition(e.position);
    mIncremental = false;
}

float ISlider::DragTo(const juce::MouseEvent& e, std::int32_t paramId, float shown, float step, bool write,
                      bool restart)
{
    if (paramId != mDragParamId || restart) {
        mDragParamId = paramId;
        mGuiOldValueNormalized = shown;
        mScreenAnchor = AxisPosition(e.getScreenPosition().toFloat());
        mLocalAnchor = AxisPosition(e.position);
        mDragSensitivity = step;
    } else if (step != mDragSensitivity) {
        mIncremental = true;
        mDragSensitivity = step;
    }
    const float offset = GetDragOffset(e);
    const float start = mIncremental ? shown : mGuiOldValueNormalized;
    DeltaResult moved = ApplyDelta(start, offset * step, paramId);
    float value = moved.mValue;
    if (mValueWrap && paramId == PaintedParamId()) {
        value = std::fmod(value, 1.0f);
        if (value < 0.0f)
            value += 1.0f;
    } else {
        value = std::clamp(value, 0.0f, 1.0f);
    }
    value = std::clamp(value, 0.0f, 1.0f);
    if (mUnboundedDrag && ((value == 0.0f && offset < 0.0f) || (value == 1.0f && offset > 0.0f)))
        moved.mReanchor = true;
    float result = value;
    if (write && value != shown)
        result = SetParamValue(value, paramId, mHasMapping, step >= 0.00025f);
    if (moved.mReanchor && (result != start || value == start)) {
        mGuiOldValueNormalized = result;
        mLocalAnchor = AxisPosition(e.position);
    }
    if (CLog::GetInstance()->IsEnabled("gui_event", 2)) {
        std::ostringstream line;
        line << "ISlider::MouseDrag mGuiOldValueNormalized=" << mGuiOldValueNormalized << " - mParamFloatValue=" << result
             << "\n[LOG] ## inSensitivity = " << step << "\n[LOG] ## mouseDiff = " << offset * step
             << "\n[LOG] ## offset = " << offset;
        CLog::GetInstance()->Log("gui_event", 2, line.str());
    }
    if (result != shown)
        mScreenAnchor = AxisPosition(e.getScreenPosition().toFloat());
    return result;
}

void ISlider::mouseDown(const juce::MouseEvent& e)
{
    // MIDI learn may take the press (its menu, a new learn target): then nothing else happens
    // until the release.
    mTakenByLearn = isEnabled() && GetParameterController(MainParamId()).NotifyTouched(e.mods.isRightButtonDown(), false);
    if (mTakenByLearn)
        return;
    if (isEnabled()) {
        if (mUnboundedDrag && e.source.isMouse() && e.source.canDoUnboundedMovement())
            e.source.enableUnboundedMouseMovement(true, false);
        mPressScreenPosition = e.getScreenPosition();
        std::int32_t id = MainParamId();
        mResetTimer.stopTimer();
        mResetTimer.CloseGesture();
        if (!OnMouseEvent(kSliderPress, e, id)) {
            mEditedParamId = id;
            BeginDrag(e, id, ShownValueOf(id));
        }
    }
    SmartComponent::mouseDown(e);
}

void ISlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || mTakenByLearn)
        return;
    mDragging = true;
    if (!mEditLocked && !IsMainInAssignment() && !mIsDrivenBySelector) {
        std::int32_t id = MainParamId();
        if (!OnMouseEvent(mDragEventKind, e, id)) {
            mEditedParamId = id;
            const float step = ComputeSensitivity(e, id);
            DragTo(e, id, ShownValueOf(id), step, true, false);
        }
    }
    SmartComponent::mouseDrag(e);
}

void ISlider::mouseUp(const juce::MouseEvent& e)
{
    if (std::exchange(mTakenByLearn, false))
        return;
    if (mUnboundedDrag && e.source.isMouse() && e.source.canDoUnboundedMovement()) {
        e.source.enableUnboundedMouseMovement(false, false);
        if (isEnabled() && mDragging) {
            juce::MouseInputSource source = e.source;
            switch (mDragReleasePos) {
            case 0: source.setScreenPosition(mPressScreenPosition.toFloat()); break;
            case 1: source.setScreenPosition(localPointToGlobal(getLocalBounds().getCentre()).toFloat()); break;
            case 2: {
                const int size = mHeightAtLoad > 0 ? static_cast<int>(8.0f * static_cast<float>(getHeight()) /
                                                                      static_cast<float>(mHeightAtLoad))
                                                   : 8;
                const juce::Point<float> centre = GetThumbBounds(PaintedValue(), size).getCentre();
                source.setScreenPosition(localPointToGlobal(centre.toInt()).toFloat());
                break;
            }
            default: break;
            }
        }
    }
    if (mHoverAnimation && !isMouseOver(false) && mDragging)
        mHoverTimer.Restart(false);
    mDragging = false;
    if (!isEnabled())
        return;
    std::int32_t id = MainParamId();
    if (!OnMouseEvent(kSliderRelease, e, id)) {
        mResetTimer.stopTimer();
        mResetTimer.CloseGesture();
        // With an animation back to the default the host sees one edit: the drag and the way back.
        if (mResetTimer.mDurationMs > 0 && id == MainParamId())
            mResetTimer.mGestureOpen = true;
        else
            GetParameterController(id).EndGesture();
        mResetTimer.mRemaining = ISliderTimerReset::StepsOf(mResetTimer.mDurationMs);
        mResetTimer.mReleaseValue = ShownValueOf(MainParamId());
        if (mResetTimer.mDurationMs > 0)
            mResetTimer.startTimer(std::min(mResetTimer.mDurationMs, 10));
    }
    mWheelOffset = 0.0f;
    if (mUseWheel)
        mDragParamId = -1;
    SmartComponent::mouseUp(e);
}

void ISlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!isEnabled() || IsMainInAssignment())
        return;
    std::int32_t id = MainParamId();
    if (!OnMouseEvent(kSliderDoubleClick, e, id)) {
        mFineRemainder = 0.0f;
        IParameterController& controller = GetParameterController(id);
        float target = 0.0f;
        if ((e.mods.getRawFlags() & kCtrlFlag) != 0) {
            target = ShownValueOf(id);
        } else {
            const float d = controller.GetDefaultValue();
            target = mReverse ? 1.0f - d : d;
        }
        controller.BeginGesture();
        mGuiOldValueNormalized = SetParamValue(target, id, mHasMapping, false);
        controller.EndGesture();
    }
    SmartComponent::mouseDoubleClick(e);
}

void ISlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled() || wheel.isInertial)
        return;
    if (!mUseWheel || (e.mods.getRawFlags() == juce::ModifierKeys::shiftModifier && mHorizontal != 1)) {
        if (juce::Component* parent = getParentComponent())
            parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
        return;
    }
    IParameterController& controller = GetParameterController(MainParamId());
    const std::int32_t n = controller.GetNbValues();
    if (mDiscreteWheel && n > 0) {
        const float step = n > 1 ? 1.0f / static_cast<float>(n - 1) : 0.0f;
        const float current = ShownValueOf(MainParamId());
        controller.BeginGesture();
        SetMainValue(std::signbit(wheel.deltaY) ? current - step : current + step);
        controller.EndGesture();
        return;
    }
    mIncremental = true;
    const float y = mWheelOffset - 20.0f * wheel.deltaY;
    const juce::MouseEvent synthetic(e.source, juce::Point<float>(0.0f, y), e.mods, e.pressure, e.orientation,
                                     e.rotation, e.tiltX, e.tiltY, this, this, e.eventTime, juce::Point<float>(),
                                     e.mouseDownTime, e.getNumberOfClicks(), true);
    mLocalAnchor = 0.0f;
    mDragEventKind = kSliderWheelDrag;
    // A wheel turn is its own edit for the host; the first turn after entering only anchors.
    const bool anchorsOnly = mDragParamId != MainParamId();
    if (!anchorsOnly)
        controller.BeginGesture();
    mouseDrag(synthetic);
    if (!anchorsOnly)
        controller.EndGesture();
    mDragEventKind = kSliderDrag;
    mWheelOffset = y;
}

void ISlider::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    OnMouseEvent(kSliderMove, e, mEditedParamId);
    if (mEditedParamId == -1)
        mEditedParamId = GetParamIdFromIdx(0);
}

void ISlider::mouseEnter(const juce::MouseEvent& e)
{
    mWheelOffset = 0.0f;
    if (mUseWheel)
        mDragParamId = -1;
    if (mHoverAnimation)
        mHoverTimer.Restart(true);
    SmartComponent::mouseEnter(e);
}

void ISlider::mouseExit(const juce::MouseEvent& e)
{
    if (mHoverAnimation && !mDragging)
        mHoverTimer.Restart(false);
    SmartComponent::mouseExit(e);
}

// ---- Timers ---------------------------------------------------------------------------------------

std::int32_t ISliderTimerReset::StepsOf(std::int32_t durationMs)
{
    return static_cast<std::int32_t>(std::ceil(static_cast<double>(durationMs) * 0.1));
}

void ISliderTimerReset::timerCallback()
{
    stopTimer();
    const std::int32_t steps = StepsOf(mDurationMs);
    const float defaultValue = mSlider.GetDefaultValue(mSlider.MainParamId());
    const float d = mSlider.mReverse ? 1.0f - defaultValue : defaultValue;
    const float value =
        steps > 0 ? d + (mReleaseValue - d) * static_cast<float>(mRemaining - 1) / static_cast<float>(steps) : d;
    mSlider.SetMainValue(mRemaining <= 1 ? d : value);
    if (mRemaining > 1) {
        const std::int32_t before = mRemaining;
        --mRemaining;
        startTimer(std::max(1, std::min(mDurationMs - 10 * before, 10)));
    } else {
        CloseGesture();
    }
}

void ISliderTimerReset::CloseGesture()
{
    if (!mGestureOpen)
        return;
    mGestureOpen = false;
    mSlider.GetParameterController(mSlider.MainParamId()).EndGesture();
}

void ISliderTimerHover::Restart(bool towardsOne)
{
    stopTimer();
    mTowardsOne = towardsOne;
    startTimer(20);
}

void ISliderTimerHover::timerCallback()
{
    const float sum = mSlider.mHoverAmount + (mTowardsOne ? 0.16f : -0.16f);
    if (sum < 0.0f || sum > 1.0f)
        stopTimer();
    mSlider.mHoverAmount = std::clamp(sum, 0.0f, 1.0f);
    mSlider.repaint();
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
