/*
 * Turns pointer movement, double clicks and typed text into values of one parameter, and maps that
 * parameter back to a position from 0 to 1. The XML attributes are gathered into a record, which
 * the constructor copies before Create loads the image and registers the component. User changes
 * are written through SetPosition, which undoes the reversal, snaps or rounds and emits the
 * signals; GetDisplayPosition is the way back. A press opens a gesture that the release closes,
 * and mGuiOldValueNormalized and mLastPointer carry a drag from one event to the next.
 */
#include "jucekestovalib/src/widgets/Slider.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/math/mapping/MappingNames.h"
#include "basictools/strings/NumberFormat.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <utility>
#include <array>
#include <optional>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The order matters: GetSliderAttribute stores a word's index plus one as the style, so
// "kHorizontalBar" at index 4 becomes style 5. Moving a word changes the style it selects.
constexpr std::array<const char*, 8> kStyleWords = {"kVerticalFader",   "kVerticalBar",           "kVerticalFaderAndBar",
                                                   "kHorizontalFader", "kHorizontalBar",         "kHorizontalFaderAndBar",
                                                   "kDraggableText",   "kDraggableIcon"};

// A whole decimal integer text (optional sign), or nothing.
std::optional<std::int32_t> WholeNumber(const std::string& text)
{
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        return std::nullopt;
    // std::from_chars does not accept a leading plus sign, so it is stepped over here, while a
    // minus sign is left to the parser.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The first test rejects a lone sign or a number too large for 32 bits, the second rejects
    // trailing characters, so "64px" gives nothing rather than 64.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Rounds by printing with the given decimals and reading the text back, so the result is the
// number that the text stands for.
float RoundTrip(float value, std::int32_t decimals) { return std::stof(FloatToString(value, decimals)); }

// Built from pointer and length, so it does not rely on a terminating zero after the attribute
// value.
std::string Text(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

} // namespace

// ---- Attributes -----------------------------------------------------------------------------------

void Slider::GetSliderAttribute(const XmlNode* node, BuilderContext& context, SSliderAttribute& record)
{
    const XmlNode* style =
        GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const std::string owner(node->name(), node->name_size());
    const auto find = [&](std::string_view name) { return FindAttribute(name, node, style); };
    // An absent attribute leaves the target untouched, so the record's own defaults survive.
    const auto flag = [&](std::string_view name, bool& target) {
        if (const XmlAttribute* a = find(name))
            target = xml_tools::GetBoolAttribute(a, owner);
    };
    const auto flagWithConstants = [&](std::string_view name, bool& target) {
        if (const XmlAttribute* a = find(name))
            target = xml_tools::GetBoolAttribute(a, owner, context.mConstants);
    };

    // The style has to be read before the image, because a missing frame count further down is an
    // error only for a rotary knob.
    if (const XmlAttribute* a = find("style")) {
        const std::string word = Text(a);
        const auto found = std::find(kStyleWords.begin(), kStyleWords.end(), word);
        if (found != kStyleWords.end()) {
            record.mStyle = static_cast<std::int32_t>(found - kStyleWords.begin()) + 1;
        } else if (CLog::GetInstance()->IsEnabled("description", LOG_WARNING)) {
            CLog::GetInstance()->Log("description", LOG_WARNING,
                                     "unknown style :" + word + ", set it to default value kRotaryKnob");
        }
    }
    if (const XmlAttribute* a = find("inner-width"))
        record.mInnerWidth = static_cast<float>(std::atof(Text(a).c_str()));
    // Parsed as a floating number and cut toward zero, so "2.7" gives 2.
    if (const XmlAttribute* a = find("shift-px"))
        record.mShift = static_cast<std::int32_t>(std::atof(Text(a).c_str()));
    flag("style-reverse", record.mReversed);
    flag("circular", record.mCircular);
    flag("fine-tune", record.mFineTune);
    flag("follow-mouse", record.mFollowMouse);
    flagWithConstants("unbounded-drag", record.mUnboundedDrag);
    if (const XmlAttribute* image = find("image")) {
        record.mImageName = ReplaceAliases(Text(image), context.mStringConstants);
        if (const XmlAttribute* count = find("image-nb")) {
            const std::string text = Text(count);
            // A plain number is taken as it is. Other text has its string constants replaced
            // first, and std::stoi throws if no number comes out.
            if (const auto whole = WholeNumber(text))
                record.mImageCount = *whole;
            else
                record.mImageCount = std::stoi(ReplaceAliases(text, context.mStringConstants));
        } else {
            // Without a count, the number after the last underscore of the file name is used:
            // "knob_64.png" has the stem "knob_64" and gives 64 frames. "knob_big.png" gives none,
            // which is fatal for a rotary knob, while other styles keep the record's count.
            const std::string stem = std::filesystem::path(record.mImageName).stem().string();
            const std::size_t underscore = stem.rfind('_');
            const std::optional<std::int32_t> fromName =
                underscore == std::string::npos ? std::nullopt : WholeNumber(stem.substr(underscore + 1));
            if (fromName)
                record.mImageCount = *fromName;
            else if (record.mStyle == kRotaryKnob)
                KESTOVA_THROW(std::string("Attribute (") + "image-nb" + ") required not defined");
        }
    }
    flagWithConstants("show-ghost", record.mShowGhost);
    const XmlAttribute* mapping = find("mapping");
    const XmlAttribute* mappingMin = find("mapping-min");
    const XmlAttribute* mappingMax = find("mapping-max");
    // One of the three attributes is enough to make both limits mandatory; only the mapping has a
    // default, linear. mRangeGiven later tells the constructor to let this range replace the
    // parameter's own.
    if (mapping != nullptr || mappingMin != nullptr || mappingMax != nullptr) {
        if (mappingMin == nullptr)
            KESTOVA_THROW(std::string("Attribute (") + "mapping-min" + ") required not defined");
        if (mappingMax == nullptr)
            KESTOVA_THROW(std::string("Attribute (") + "mapping-max" + ") required not defined");
        record.mValueRange.minimum = static_cast<float>(std::atof(Text(mappingMin).c_str()));
        record.mValueRange.maximum = static_cast<float>(std::atof(Text(mappingMax).c_str()));
        record.mValueRange.mapping =
            MappingTools::GetPotardMappingFromName(mapping != nullptr ? Text(mapping) : std::string("linear"));
        record.mValueRange.reversed = false;
        record.mRangeGiven = true;
    }
    if (const XmlAttribute* a = find("mapping-precision"))
        record.mPrecision = std::atoi(Text(a).c_str());
    if (const XmlAttribute* a = find("mapping-precision-finetune"))
        record.mFinePrecision = std::atoi(Text(a).c_str());
    record.mResetTimeMs = GetIntAttribute("automatic-reset-ms", node, style, record.mResetTimeMs, context.mConstants);
    record.mFaderCursorSize = GetIntAttribute("fader-cursor-size", node, style, record.mFaderCursorSize,
                                              context.mConstants);
    record.mDiscreteValueOffset = GetIntAttribute("discrete-value-offset", node, style, record.mDiscreteValueOffset,
                                                  context.mConstants);
    if (const auto origin = GetOptionalNumberAttribute("origin", node, style, context.mConstants))
        record.mOrigin = static_cast<float>(*origin);
    if (const XmlAttribute* a = find("cropping-min"))
        record.mCroppingMin = std::atoi(Text(a).c_str());
    if (const XmlAttribute* a = find("cropping-max"))
        record.mCroppingMax = std::atoi(Text(a).c_str());
}

// ---- Construction ---------------------------------------------------------------------------------

Slider::Slider(const std::string& name, const SSliderAttribute& record, IParameterControllerGenerator* generator,
               std::uint32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
    mImageCount = record.mImageCount;
    mStyle = record.mStyle;
    mReversed = record.mReversed;
    mCircular = record.mCircular;
    mFaderCursorSize = record.mFaderCursorSize;
    mFineTune = record.mFineTune;
    mFollowMouse = record.mFollowMouse;
    mUnboundedDrag = record.mUnboundedDrag;
    mShowGhost = record.mShowGhost;
    mDiscreteValueOffset = record.mDiscreteValueOffset;
    mOrigin = record.mOrigin;
    mShift = record.mShift;
    mCroppingMin = record.mCroppingMin;
    mCroppingMax = record.mCroppingMax;
    // A width outside 0 to 1 falls back to the full width, so -1 and 1.5 both become 1.0.
    mInnerWidth = record.mInnerWidth >= 0.0f && record.mInnerWidth <= 1.0f ? record.mInnerWidth : 1.0f;
    SetClickOnMouseDown(true);
    if (mStyle == kDraggableText) {
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        mTextEditor = std::make_unique<juce::TextEditor>();
        mTextEditor->setSelectAllWhenFocused(true);
        mTextEditor->setInputRestrictions(6, "-0.123456789");
        mTextEditor->setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFF0000u));
        mTextEditor->setColour(juce::TextEditor::highlightColourId, juce::Colour(0x66FF9900u));
        mTextEditor->setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00000000u));
        // Added as a hidden child that ShowTextEditor reveals. For the other styles mTextEditor
        // stays null, which the methods using it test for.
        addChildComponent(mTextEditor.get());
    }
    IParameterController& controller = GetParameterController(-1);
    // -1 marks a continuous parameter. The count must be known before GetDisplayPosition is first
    // called below, since a positive count makes it snap to items.
    mItemCount = controller.GetNbValues() > 0 ? controller.GetNbValues() : -1;
    if (mItemCount < 1 && mDiscreteValueOffset != 0)
        KESTOVA_THROW("The slider attribute discrete-value-offset can be used only for discrete parameters.");
    RegisterSlot<void(int)>("Reverse", [this](int v) { mReversed = v > 0; });
    RegisterSlot<void(int)>("SetNbDiscretizationSteps", [this](int v) { mDiscretizationSteps = v; });
    RegisterSlot<void(const std::string&)>("SetImage", [this](const std::string& file) { AddImageStrip("image", file); });
    // The parameter's own value mapping: written values are rounded and shown in its units.
    controller.GetMappedRange(mValueRange);
    mGuiOldValueNormalized = GetDisplayPosition(controller.GetValue());
    UpdateViewFromModel(static_cast<std::int32_t>(controller.GetParamId()));
    // The range from the attributes wins over the parameter's own. It has to be in place before
    // mFineOffset is derived below, because that works in the range's units.
    if (record.mRangeGiven)
        mValueRange = record.mValueRange;
    mPrecision = record.mPrecision;
    // -1 means that no separate fine precision was given. Both precisions are then equal and
    // FineRemainder returns 0.
    mFinePrecision = record.mFinePrecision == -1 ? record.mPrecision : record.mFinePrecision;
    mFineOffset = FineRemainder(mValueRange.NormalizedToValue(mGuiOldValueNormalized));
    if (record.mResetTimeMs != -1)
        mResetTimer.mResetTimeMs = record.mResetTimeMs;
}

Slider::~Slider()
{
    // The slots registered in the constructor capture this, so their connections must end before
    // the members they write to are destroyed.
    ExpireSlotConnections();
    mResetTimer.stopTimer();
    if (mTextEditor != nullptr)
        mTextEditor->removeListener(this);
}

void Slider::AddRecordImage(const SSliderAttribute& record, const std::string& owner)
{
    if (record.mImageName.empty())
        return;
    const std::string name = getName().toStdString();
    // Fewer than two frames means one plain image. In both branches a failed load throws, so
    // Create does not return a slider that lacks the image its record names.
    if (record.mImageCount < 2) {
        if (!AddImage("image", record.mImageName, true))
            KESTOVA_THROW("Can't find image " + record.mImageName + " for " + owner + " " + name);
    } else if (!AddImageStrip("image", record.mImageName)) {
        KESTOVA_THROW("Can't find image strip " + record.mImageName + " for " + owner + " " + name);
    }
}

std::unique_ptr<Slider> Slider::Create(XmlNode* node, const std::string& name, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(node->first_attribute("predefined-style"), context.mStyles, context.mStringConstants);
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    SSliderAttribute record;
    GetSliderAttribute(node, context, record);
    auto slider = std::make_unique<Slider>(name, record, context.mGenerator, parameters.mId);
    slider->AddRecordImage(record, "slider");
    const XmlAttribute* focusedBg = FindAttribute("focused-bg-color", node, style);
    const XmlAttribute* focusedBorder = FindAttribute("focused-border-color", node, style);
    // The two focus colours count only as a pair; with one missing, both members keep their
    // initial values.
    if (focusedBg != nullptr && focusedBorder != nullptr) {
        slider->mFocusedBackground = KColour::GetColourFromAttribute(focusedBg, context);
        slider->mFocusedBorder = KColour::GetColourFromAttribute(focusedBorder, context);
    }
    // The presence of the attribute decides, not its text.
    slider->mTypeValue = FindAttribute("type-value", node, style) != nullptr;
    // Must follow AddRecordImage, since the size is taken from the image loaded there.
    slider->SetSizeFromImage("image");
    ApplyParametersAttributes(node, name, context, parameters, *slider, true);
    RegisterParamComponent(*slider, *slider, nullptr, parameters);
    return slider;
}

// ---- Values ---------------------------------------------------------------------------------------

float Slider::FineRemainder(float plain) const
{
    // The remainder is what coarse rounding drops and fine rounding keeps: with precision 1 and
    // fine precision 3, 0.537 gives 0.537 - 0.5 = 0.037. SetPosition adds it back, so a coarse
    // drag keeps digits set earlier by fine tuning. A negative precision means no rounding and so
    // no remainder.
    if (mPrecision < 0)
        return 0.0f;
    return RoundTrip(plain, mFinePrecision < 0 ? mPrecision : mFinePrecision) - RoundTrip(plain, mPrecision);
}

// The draggable icon counts as vertical, so a press on it can set the value from the pointer's
// height, as on a fader.
bool Slider::IsVertical() const
{
    return mStyle == kVerticalFader || mStyle == kVerticalBar || mStyle == kVerticalFaderAndBar ||
           mStyle == kDraggableIcon;
}

bool Slider::IsHorizontal() const
{
    return mStyle == kHorizontalFader || mStyle == kHorizontalBar || mStyle == kHorizontalFaderAndBar;
}

float Slider::GetDisplayPosition(float value)
{
    float position = value;
    if (mItemCount > 0) {
        const std::int32_t index =
            std::clamp(static_cast<std::int32_t>(static_cast<float>(mItemCount) * value), 0, mItemCount - 1);
        // A single item would mean a division by zero, so it sits at position 0.
        position = mItemCount == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(mItemCount - 1);
    }
    return mReversed ? 1.0f - position : position;
}

// Expects a drawn position, not a parameter value: on a reversed slider 0.2 is mirrored back and
// 0.8 is written. A caller that holds a parameter value must convert it first, with
// GetDisplayPosition or by mirroring it as text entry does. The discrete index signal goes out
// before the value is written, the other signals after it.
void Slider::SetPosition(float position)
{
    float p = mReversed ? 1.0f - position : position;
    IParameterController& controller = GetParameterController(-1);
    const std::int32_t n = controller.GetNbValues();
    float value = p;
    if (n >= 1) {
        // The range is split into equal bands: with 4 values, 0.6 gives index 2 and the value 2 /
        // 3. Position 1.0 gives 4, which is clamped to 3.
        const std::int32_t index = std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * p), 0, n - 1);
        value = n == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1);
        if (auto* signal = GetDiscreteParameterValueChangedSignal())
            (*signal)(index);
    } else if (mPrecision != -1) {
        // Rounding is done in the range's units, so the value is scaled up, rounded and scaled
        // back. With precision 1 and an offset of 0.037, a coarse move to 0.62 writes 0.6 + 0.037
        // = 0.637.
        const float v = mValueRange.NormalizedToValue(p);
        float r = RoundTrip(v, mPrecision);
        if (mFineMode)
            r = RoundTrip(v, mFinePrecision < 0 ? mPrecision : mFinePrecision);
        else if (mFineOffset != 0.0f)
            r += mFineOffset;
        value = mValueRange.ValueToNormalized(r);
    }
    const auto id = static_cast<std::int32_t>(controller.GetParamId());
    SetValueForParam(id, value, true);
    // Null until a component has asked for the signal through CreateSignal. Listeners get the
    // value after rounding, in the units of mValueRange.
    if (mValueScaledChanged != nullptr)
        (*mValueScaledChanged)(id, mValueRange.NormalizedToValue(value));
    if (auto* signal = GetParameterValueChangedSignal())
        (*signal)(value);
    if (auto* signal = GetParameterValueChangedWithParamIdSignal())
        (*signal)(id, value);
}

// Finds where the pointer should reappear after an unbounded drag: at the value's place along the
// track and centred across it. Styles without a track use the middle of the component.
juce::Point<int> Slider::PointerRestPosition(float position)
{
    const int width = getWidth();
    const int height = getHeight();
    const juce::Image cursor = GetImage("image");
    switch (mStyle) {
    case kVerticalFader:
    case kVerticalFaderAndBar:
    case kVerticalBar:
    case kDraggableIcon: {
        // With a single cursor image the pointer goes to the centre of the cursor's own rectangle,
        // so the estimated margin below is not needed.
        if ((mStyle == kVerticalFader || mStyle == kVerticalFaderAndBar) && mImageCount == 0 && cursor.isValid())
            return GetCursorRect(cursor.getWidth(), cursor.getHeight(), position).getCentre();
        const bool fader = mStyle == kVerticalFader || mStyle == kVerticalFaderAndBar;
        // The margin is half the cursor or 5% of the height, whichever is larger: a cursor of 30
        // on a height of 200 gives 15. Bars and icons have no cursor and use the 5% alone.
        const int m = fader ? static_cast<int>(std::max(static_cast<float>(mFaderCursorSize) * 0.5f,
                                                        static_cast<float>(height) * 0.05f))
                            : static_cast<int>(static_cast<float>(height) * 0.05f);
        // y grows downwards, so the distance is measured from the bottom. For a bar 200 high with
        // m = 10, position 0.25 gives 200 - 45 - 10 = 145.
        return {width / 2, height - static_cast<int>(static_cast<float>(height - 2 * m) * position) - m};
    }
    case kHorizontalFader:
    case kHorizontalFaderAndBar:
    case kHorizontalBar: {
        if (mStyle != kHorizontalBar && mImageCount == 0 && cursor.isValid())
            return GetCursorRect(cursor.getWidth(), cursor.getHeight(), position).getCentre();
        const int m = mStyle != kHorizontalBar
                          ? static_cast<int>(std::max(static_cast<float>(mFaderCursorSize) * 0.5f,
                                                      static_cast<float>(width) * 0.05f))
                          : static_cast<int>(static_cast<float>(width) * 0.05f);
        return {m + static_cast<int>(static_cast<float>(width - 2 * m) * position), height / 2};
    }
    default:
        return {width / 2, height / 2};
    }
}

bool Slider::CreateSignal(DeclarativeUI::SmartComponent* component, const std::string& name)
{
    if (name == "ValueScaledChanged" && component != nullptr) {
        // Created on the first request and then kept, so later requests register the same signal
        // object.
        if (mValueScaledChanged == nullptr)
            mValueScaledChanged = std::make_unique<DeclarativeUI::Signal<void(int, float)>>();
        component->RegisterSignal(name, mValueScaledChanged.get());
        return true;
    }
    return IViewControlled::CreateSignal(component, name);
}

std::string Slider::GetValueText(std::int32_t paramId)
{
    IParameterController& controller = GetParameterController(paramId);
    const std::int32_t n = controller.GetNbValues();
    if (n > 0) {
        const std::int32_t index = std::clamp(
            static_cast<std::int32_t>(static_cast<float>(n) * GetDisplayPosition(controller.GetValue())), 0, n - 1);
        // The offset changes the shown number only: with an offset of 1, index 0 reads "1". Text
        // entry subtracts it again.
        return std::to_string(index + mDiscreteValueOffset);
    }
    const float plain = mValueRange.NormalizedToValue(controller.GetValue());
    // Fine decimals are shown only when the value has them: with precisions 1 and 3, 0.537 prints
    // with three decimals and 0.5 with one.
    return FloatToString(plain, FineRemainder(plain) != 0.0f ? mFinePrecision : mPrecision);
}

// Returns the pointer travel in pixels that covers the whole range, and sets mFineMode on the way.
// mouseDrag has to call it before SetPosition, which picks the rounding by that flag. A move of 50
// pixels changes the position by 0.2 at 250, but by 0.0125 at 4000.
float Slider::GetSensitivity(const juce::MouseEvent& e)
{
    if (mFollowMouse && mStyle != kDraggableText && mStyle != kDraggableIcon) {
        // When the full range spans the component's own length, the value keeps pace with the
        // pointer. Fine tuning is off here whatever keys are held.
        mFineMode = false;
        return static_cast<float>(mStyle <= kVerticalFaderAndBar ? getHeight() : getWidth());
    }
    if (mFineTune && (e.mods.isCtrlDown() || e.mods.isRightButtonDown())) {
        mFineMode = true;
        return 4000.0f;
    }
    mFineMode = false;
    // A discrete vertical fader takes twice its height for the full range, so one that is 100 high
    // needs 200 pixels.
    if (mItemCount > 0 && mStyle == kVerticalFader)
        return 2.0f * static_cast<float>(getHeight());
    return 250.0f;
}

void Slider::UpdateViewFromModel(std::int32_t)
{
    IParameterController& controller = GetParameterController(-1);
    const float position = GetDisplayPosition(controller.GetValue());
    // A discrete text slider shows the item's name instead of a frame. An empty list of names
    // leaves the current text alone.
    if (mStyle == kDraggableText && mItemCount > 0) {
        const std::vector<std::string> names = controller.GetTextArray();
        const auto n = static_cast<std::int32_t>(names.size());
        if (n > 0) {
            const std::int32_t index = std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * position), 0, n - 1);
            if (GetText() != names[static_cast<std::size_t>(index)])
                SetText(names[static_cast<std::size_t>(index)]);
        }
        repaint();
        return;
    }
    if (mImageCount > 0) {
        // Frames count from 1: with 64 frames, position 0.5 gives 32 + 1 = 33, and position 1.0 is
        // clamped to 64. A change too small to reach another frame causes no repaint.
        const std::int32_t frame =
            std::clamp(static_cast<std::int32_t>(static_cast<float>(mImageCount) * position), 0, mImageCount - 1) + 1;
        if (frame != mCurrentFrame) {
            mCurrentFrame = frame;
            repaint();
        }
        return;
    }
    mCurrentFrame = 1;
    repaint();
}

void Slider::SetGhostValue(float position)
{
    if (!mShowGhost)
        return;
    mGhostValue = position;
    if (position < 0.0f || mStyle == kDraggableText)
        return;
    if (mImageCount > 0) {
        // Same formula as in UpdateViewFromModel, but kept in its own field, so the ghost and the
        // value can stand on different frames.
        const std::int32_t frame =
            std::clamp(static_cast<std::int32_t>(static_cast<float>(mImageCount) * position), 0, mImageCount - 1) + 1;
        if (frame == mGhostFrame)
            return;
        mGhostFrame = frame;
    } else {
        mGhostFrame = 1;
    }
    repaint();
}

// ---- Mouse ----------------------------------------------------------------------------------------

void Slider::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    IParameterController& controller = GetParameterController(-1);
    // MIDI learn may take the press (its menu, a new learn target): then no edit begins.
    mTakenByLearn = controller.NotifyTouched(e.mods.isRightButtonDown(), false);
    if (mTakenByLearn)
        return;
    // The flag keeps gestures balanced: a second press before the release does not open another
    // one, and mouseUp closes the one that is open.
    if (!mEditBegun) {
        controller.BeginGesture();
        mEditBegun = true;
    }
    mMoved = false;
    // Measured before a jump can change the value, so that coarse moves of this drag keep the fine
    // digits the value had at the press.
    mFineOffset = FineRemainder(mValueRange.NormalizedToValue(controller.GetValue()));
    const auto& entries = GetEntries();
    // While the assignment overlay is visible, the press neither jumps nor prepares a drag. The
    // gesture opened above is still closed by mouseUp.
    if (!entries.empty() && entries.front().mAssignable->IsAssignable() &&
        entries.front().mAssignable->IsOverlayVisible())
        return;
    mLastPointer = e.getScreenPosition().toFloat();
    if ((IsVertical() || IsHorizontal()) && mStyle != kRotaryKnob && mStyle != kDraggableText) {
        const float length = static_cast<float>(std::max(1, IsHorizontal() ? getWidth() : getHeight()));
        // y grows downwards, so the vertical target is inverted: a press 30 pixels below the top
        // of a fader 120 high gives 0.75.
        const float target = IsHorizontal() ? e.position.x / length : std::clamp(1.0f - e.position.y / length, 0.0f, 1.0f);
        // The cursor size belongs to the height at loading, so it is scaled along: 20 at a
        // reference height of 100 becomes 30 at a height of 150.
        const float scale = mReferenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight)
                                                 : 1.0f;
        const float cursor = scale * static_cast<float>(mFaderCursorSize);
        // With mJumpOnlyWhenFar, grabbing the cursor itself must not move the value. For a cursor
        // of 30 on a length of 150 the press has to be more than 15 / 150 = 0.1 away; with a
        // cursor size of 0 no press jumps in this mode.
        if (!mJumpOnlyWhenFar ||
            (cursor > 0.0f && std::fabs(target - GetDisplayPosition(controller.GetValue())) > cursor * 0.5f / length))
            SetPosition(target);
    }
    // Read back after the jump, so the drag starts from the controller's snapped or rounded value
    // and not from the raw pointer position.
    mGuiOldValueNormalized = GetDisplayPosition(controller.GetValue());
    if (mUnboundedDrag && e.source.isMouse() && e.source.canDoUnboundedMovement())
        e.source.enableUnboundedMouseMovement(true, false);
    SmartComponent::mouseDown(e);
}

void Slider::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    const auto& entries = GetEntries();
    const bool learning = mTakenByLearn || (!entries.empty() && entries.front().mAssignable->IsAssignable() &&
                                            entries.front().mAssignable->IsOverlayVisible());
    if (mDragLocked || learning || mIsDrivenBySelector) {
        SmartComponent::mouseDrag(e);
        return;
    }
    const float s = GetSensitivity(e);
    const juce::Point<float> current = e.getScreenPosition().toFloat();
    // Only the horizontal styles read the x axis. For the rest, knobs and text included, moving up
    // raises the value.
    const float offset = IsHorizontal() ? current.x - mLastPointer.x : mLastPointer.y - current.y;
    if (offset != 0.0f)
        mMoved = true;
    const float d = offset / s;
    float m = mGuiOldValueNormalized + d;
    bool skip = false;
    if (mDiscretizationSteps != -1) {
        const std::int32_t k = mDiscretizationSteps;
        // A skipped event leaves mLastPointer where it was, so small movements add up until they
        // make a step. At a sensitivity of 250 that takes 25 pixels.
        if (std::fabs(d) < 0.1f) {
            skip = true;
        } else if (k <= 1) {
            m = 0.0f;
        } else {
            // Moves to the neighbouring step: with 5 steps, 0.5 gives u = 2, and an upward move
            // gives 3 / 4 = 0.75. One step is handled above, because k - 1 would be zero here.
            const std::int32_t u =
                std::clamp(static_cast<std::int32_t>(static_cast<float>(k) * mGuiOldValueNormalized), 0, k - 1);
            const float step = d > 0.0f ? static_cast<float>(u + 1) : static_cast<float>(u - 1);
            m = std::clamp(step / static_cast<float>(k - 1), 0.0f, 1.0f);
        }
    }
    if (!skip) {
        // A circular slider wraps around instead of stopping: 1.1 becomes 0.1 and -0.1 becomes
        // 0.9.
        if (mCircular && m > 1.0f)
            m = std::fmod(m, 1.0f);
        else if (mCircular && m < 0.0f)
            m = 1.0f - std::fmod(-m, 1.0f);
        // This keeps the raw position, not the rounded one that is written, or rounding would
        // swallow slow drags. A bounded pointer may overshoot: at 1.2 it has to travel back by 0.2
        // before the value leaves 1.0. An unbounded pointer has no such place to return to, so its
        // position is clamped and a turn takes effect at once.
        mGuiOldValueNormalized = mUnboundedDrag ? std::clamp(m, 0.0f, 1.0f) : m;
        mLastPointer = current;
        SetPosition(std::clamp(m, 0.0f, 1.0f));
    }
    if (CLog::GetInstance()->IsEnabled("gui_event", LOG_NOTICE)) {
        std::ostringstream line;
        line << "Slider::MouseDrag mGuiOldValueNormalized=" << mGuiOldValueNormalized
             << " - mParamFloatValue=" << GetDisplayPosition(GetParameterController(-1).GetValue())
             << "\n[LOG] ## sensitivity = " << s << "\n[LOG] ## mouseDiff = " << d << "\n[LOG] ## offset = " << offset;
        CLog::GetInstance()->Log("gui_event", LOG_NOTICE, line.str());
    }
    SmartComponent::mouseDrag(e);
}

void Slider::mouseUp(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // Reads and clears the flag in one step. A press taken by MIDI learn opened no gesture, so
    // there is none to end.
    if (std::exchange(mTakenByLearn, false))
        return;
    if (mEditBegun) {
        GetParameterController(-1).EndGesture();
        mEditBegun = false;
    }
    const float position = GetDisplayPosition(GetParameterController(-1).GetValue());
    // With two steps, a press without movement works as a switch: a position above 0 goes to 0,
    // and 0 goes to 1.
    if (mDiscretizationSteps == 2 && !mMoved)
        SetPosition(position > 0.0f ? 0.0f : 1.0f);
    if (mUnboundedDrag && e.source.isMouse() && e.source.canDoUnboundedMovement()
        && e.source.isUnboundedMouseMovementEnabled()) {
        e.source.enableUnboundedMouseMovement(false, false);
        // The pointer was hidden and free during the drag: it comes back on the value.
        if (mMoved)
            juce::Desktop::setMousePosition(localPointToGlobal(PointerRestPosition(position)));
    }
    mMoved = false;
    SmartComponent::mouseUp(e);
    mResetTimer.stopTimer();
    // The time is counted in timer ticks, rounded up: 500 ms give 50 ticks of 10 ms. Below 10 ms
    // the interval is the time itself, so 5 ms give one tick of 5 ms.
    mResetTimer.mRemaining = static_cast<std::int32_t>(std::ceil(static_cast<double>(mResetTimer.mResetTimeMs) * 0.1));
    mResetTimer.mTarget = GetDisplayPosition(GetParameterController(-1).GetValue());
    if (mResetTimer.mResetTimeMs > 0)
        mResetTimer.startTimer(std::min(mResetTimer.mResetTimeMs, 10));
}

void Slider::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto& entries = GetEntries();
    if (!entries.empty() && entries.front().mAssignable->IsAssignable() &&
        entries.front().mAssignable->IsOverlayVisible())
        return;
    IParameterController& controller = GetParameterController(-1);
    // A text slider opens its editor unless it can be reset and has no type-value attribute. The
    // other styles reset, if the parameter allows it.
    if (mStyle != kDraggableText || (controller.IsResetable() && !mTypeValue)) {
        if (controller.IsResetable()) {
            controller.BeginGesture();
            if (e.mods.isCtrlDown()) {
                // With Ctrl the value stays but loses its fine digits: without offset and fine
                // mode, SetPosition rounds 0.537 to 0.5 at precision 1.
                mFineMode = false;
                mFineOffset = 0.0f;
                SetPosition(GetDisplayPosition(controller.GetValue()));
            } else {
                SetPosition(GetDisplayPosition(controller.GetDefaultValue()));
            }
            controller.EndGesture();
        }
    } else {
        if (isEnabled())
            ShowTextEditor();
        return;
    }
    SmartComponent::mouseDoubleClick(e);
}

// ---- Text entry -----------------------------------------------------------------------------------

void Slider::ShowTextEditor()
{
    if (mTextEditor == nullptr)
        return;
    if (!IsUnsetColour(mFocusedBackground))
        mTextEditor->setColour(juce::TextEditor::backgroundColourId, mFocusedBackground);
    mTextEditor->setText(GetValueText(), true);
    mTextEditor->setVisible(true);
    mTextEditor->addListener(this);
    // While the slider is modal, a click elsewhere arrives in inputAttemptWhenModal. The argument
    // false leaves the keyboard focus alone, since the editor takes it two lines below.
    if (!isCurrentlyModal())
        enterModalState(false);
    mTextEditor->grabKeyboardFocus();
    mTextEditor->setCaretVisible(true);
}

void Slider::HideTextEditor()
{
    if (mTextEditor == nullptr)
        return;
    // Undoes the focus background that ShowTextEditor set; without a focus colour nothing was
    // changed.
    if (!IsUnsetColour(mFocusedBackground))
        mTextEditor->setColour(juce::TextEditor::backgroundColourId, GetBackgroundColour());
    if (isCurrentlyModal())
        exitModalState(0);
    mTextEditor->removeListener(this);
    mTextEditor->setVisible(false);
    mTextEditor->setCaretVisible(false);
}

// The text is parsed before the gesture begins, so an entry that is not a number throws with no
// gesture open. The value then stays, the message is printed, and the editor closes as it does
// after a valid entry.
void Slider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    const std::string text = editor.getText().toStdString();
    IParameterController& controller = GetParameterController(-1);
    try {
        float value = 0.0f;
        if (mItemCount > 0) {
            const std::int32_t i = std::stoi(text);
            // Reverses the shown offset: with 5 items and an offset of 1, "3" gives (3 - 1) / 4 =
            // 0.5. Numbers below the offset become 0, and those past the last item are clamped in
            // SetPosition.
            value = mItemCount == 1 ? 0.0f
                                    : static_cast<float>(std::max(i - mDiscreteValueOffset, 0)) /
                                          static_cast<float>(mItemCount - 1);
        } else {
            value = mValueRange.ValueToNormalized(std::stof(text));
        }
        // What was typed is a parameter value: on a reversed slider it is drawn mirrored.
        controller.BeginGesture();
        SetPosition(mReversed ? 1.0f - value : value);
        controller.EndGesture();
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
    }
    HideTextEditor();
}

// Closing is enough to cancel, because the typed text is read only when it is committed.
void Slider::textEditorEscapeKeyPressed(juce::TextEditor&) { HideTextEditor(); }

// A click outside the editor commits the text as the Return key does, rather than discarding it.
void Slider::inputAttemptWhenModal()
{
    if (mTextEditor != nullptr && mTextEditor->isVisible())
        textEditorReturnKeyPressed(*mTextEditor);
}

// ---- Layout, loading --------------------------------------------------------------------------------

void Slider::UpdateAfterChildrenLoading()
{
    // mouseDown compares later heights with this one to scale the cursor size.
    mReferenceHeight = getHeight();
    if (mTextEditor != nullptr) {
        mTextEditor->setFont(GetEffectiveFont());
        if (!IsUnsetColour(mFocusedBackground)) {
            mTextEditor->setColour(juce::TextEditor::highlightedTextColourId, mFocusedBackground);
            mTextEditor->setColour(juce::TextEditor::outlineColourId, mFocusedBorder);
            mTextEditor->setColour(juce::CaretComponent::caretColourId, mFocusedBorder);
            mTextEditor->setColour(juce::TextEditor::highlightColourId, mFocusedBorder);
            mTextEditor->setColour(juce::TextEditor::textColourId, GetTextColour());
        }
    }
    // The comparison relies on the fader and bar styles having consecutive values. With a single
    // image the setting is logged as an error and corrected on the spot, so the layout still
    // loads.
    if (mStyle >= kVerticalFader && mStyle <= kHorizontalFaderAndBar && mImageCount <= 1 && !GetAlphaHitTestOff()) {
        CLog::LogMessage("gui", LOG_ERROR, "The Fader/Bar slider " + getName().toStdString() +
                                               " with only one image should have the attribute alpha-hit-test to 0. The "
                                               "fader/bar is not supported in the hittest." +
                                               std::string(__FILE__) + std::to_string(__LINE__));
        SetAlphaHitTestOff(true);
    }
}

void Slider::UpdateLayout()
{
    if (mTextEditor == nullptr)
        return;
    mTextEditor->setBounds(getLocalBounds());
    juce::Font font = mTextEditor->getFont();
    // Caps the font at the editor's height plus 2, so a font of 20 in an editor 12 high becomes
    // 14.
    font.setHeight(std::min(font.getHeight(), static_cast<float>(mTextEditor->getHeight() + 2)));
    mTextEditor->applyFontToAllText(font);
}

void Slider::resized()
{
    SmartComponent::resized();
    UpdateLayout();
}

} // namespace Kestova::JuceKestovaLib
