/*
 * Reads, draws and edits the amount of one modulation routing on top of a slider's main value.
 * ReadAttributes binds the amount and activation entries, and the other methods look up the
 * parameter ids through those indices on each call. While the display is shown, OnMouseEvent
 * redirects a drag to the amount, GetSensitivity scales it and ApplyDelta makes it stick at
 * notable positions. Model updates and show or hide calls repaint the slider, raise the
 * HasModulation signal and keep the slider's display mode in step. The feedback base class is
 * called first when attributes are read or the view is updated.
 */
#include "jucekestovalib/src/widgets/sliders/ModulationFeature.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"

#include <bit>
#include <cctype>
#include <optional>
#include <cmath>
#include <cstdlib>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

// Holding either of these is enough to take an amount drag off the fixed pixel step in
// GetSensitivity.
constexpr int kFineFlags = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::rightButtonModifier;
// 375 pixels sweep the whole amount range.
constexpr float kAmountStep = 1.0f / 375.0f;

// "0x"-prefixed or bare hexadecimal ARGB; nothing when the text holds no hexadecimal digit.
std::optional<juce::Colour> HexColour(const std::string& text)
{
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return std::nullopt;
    // The prefix is skipped but does not count as digits, so "0x" alone still yields nothing.
    if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0)
        i += 2;
    std::uint32_t value = 0;
    std::size_t digits = 0;
    // Reading stops at the first character that is not a hexadecimal digit, and beyond eight
    // digits the earliest ones are shifted out. The text must include alpha: "ff0000" becomes
    // 0x00ff0000, which is fully transparent. The cast to unsigned char is needed because isxdigit
    // is undefined for negative values.
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0; ++i, ++digits)
        value = value * 16u + static_cast<std::uint32_t>(juce::CharacterFunctions::getHexDigitValue(
                                  static_cast<juce::juce_wchar>(text[i])));
    if (digits == 0)
        return std::nullopt;
    return juce::Colour(value);
}

} // namespace

// Mirrors the value when the slider is reversed. A neutral amount of 0.5 maps to itself, so the
// tests against 0.5 hold in both directions.
float WithModulationDisplay::ShownOf(std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    const float v = slider.GetParameterController(paramId).GetValue();
    return slider.mReverse ? 1.0f - v : v;
}

std::int32_t WithModulationDisplay::AmountId() const { return GetSlider().GetParamIdFromIdx(mModAmountIndex); }

// The activation entry is optional; -1 is passed on rather than looked up as an index.
std::int32_t WithModulationDisplay::ActivatedId() const
{
    return mModActivatedIndex == -1 ? -1 : GetSlider().GetParamIdFromIdx(mModActivatedIndex);
}

// An amount of 0.75 gives 0.5, or -0.5 with mModReverse; 0.5 gives exactly zero, which Draw relies
// on when it compares with 0.
float WithModulationDisplay::Depth()
{
    const float d = 2.0f * Amount() - 1.0f;
    return mModReverse ? -d : d;
}

// A routing without an activation entry counts as active.
bool WithModulationDisplay::Active() { return mModActivatedIndex == -1 || ShownOf(ActivatedId()) > 0.5f; }

// Must run after either input changes, since the mode is stored on the slider. The condition
// groups as shown, or feedback shown together with a hidden main value.
void WithModulationDisplay::SyncDisplayMode()
{
    GetSlider().mDisplayMode = mModulationShown || (IsFeedbackShown() && mHideMainValue) ? 2 : 0;
}

void WithModulationDisplay::ReadAttributes(XmlNode* node, const std::string& sliderName, BuilderContext& context,
                                           const ParametersAttributes& params)
{
    WithFeedback::ReadAttributes(node, sliderName, context, params);
    ISlider& slider = GetSlider();
    const FeatureReader read(node, context);
    mModColor = read.Colour("mod-color", mModColor);
    mModInactiveColor = read.Colour("mod-inactive-color", mModInactiveColor);
    mModNoAmountColor = read.Colour("mod-no-amount-color", mModNoAmountColor);
    mModHoverColor = read.Colour("mod-hover-color", mModHoverColor);
    mModAmountClick = ISlider::ReadMouseModifiers("mod-amount-click", node, read.Style(), mModAmountClick, context);
    mModBaseClick = ISlider::ReadMouseModifiers("mod-base-click", node, read.Style(), mModBaseClick, context);
    mModAmountIndex = params.HasValue("mod-amount");
    // The amount entry is mandatory because the later methods use its index without checking it
    // again. HasValue returns an index, with -1 for a missing title.
    if (mModAmountIndex == -1)
        KESTOVA_THROW("(" + sliderName + ") : WithModulationDisplay requires a multiple-param with title \"mod-amount\" ");
    mModActivatedIndex = params.HasValue("mod-activated");
    mModReverse = read.Flag("mod-reverse", mModReverse);
    mModRangeMultiplier = read.Number("mod-range-multiplier", mModRangeMultiplier);
    mModDeadZone = read.Number("mod-dead-zone", mModDeadZone);
    mShowEmptyAmount = read.Flag("show-empty-amount", mShowEmptyAmount);
    mUseDestIndexAsFeedbackOffset = read.Flag("use-dest-index-as-feedback-offset", mUseDestIndexAsFeedbackOffset);
    mModAssignAlwaysOn = read.Flag("mod-assign-always-on", mModAssignAlwaysOn);

    slider.RegisterSignal("HasModulation", &mHasModulationSignal);
    // Builds a slot that writes the given colour member. Text that HexColour rejects leaves the
    // old colour in place, and a repaint is requested only while the display is visible.
    const auto colourSlot = [this](juce::Colour WithModulationDisplay::*field) {
        return std::function<void(const std::string&)>([this, field](const std::string& text) {
            if (const auto colour = HexColour(text)) {
                this->*field = *colour;
                if (mModulationShown)
                    GetSlider().repaint();
            }
        });
    };
    slider.RegisterSlot<void(const std::string&)>("SetModColor", colourSlot(&WithModulationDisplay::mModColor));
    slider.RegisterSlot<void(const std::string&)>("SetModHoverColor", colourSlot(&WithModulationDisplay::mModHoverColor));
    slider.RegisterSlot<void()>("SetAmountUnipolar", [this] {
        mAmountBipolar = false;
        if (mModulationShown)
            GetSlider().repaint();
    });
    slider.RegisterSlot<void()>("SetAmountBipolar", [this] {
        mAmountBipolar = true;
        if (mModulationShown)
            GetSlider().repaint();
    });
    // Comes last because Amount() needs the index bound above and the signal has to be registered
    // before it is raised.
    if (mModAssignAlwaysOn != mModulationShown) {
        mModulationShown = mModAssignAlwaysOn;
        slider.repaint();
        mHasModulationSignal(mModulationShown && Amount() != 0.5f ? 1 : 0);
        SyncDisplayMode();
    }
}

void WithModulationDisplay::Draw(juce::Graphics& g)
{
    // Painting the feedback first puts it underneath the modulation range.
    if (!mOverModulation)
        WithFeedback::Draw(g);
    if (!mModulationShown)
        return;
    const float d = Depth();
    if (d == 0.0f && !mShowEmptyAmount)
        return;
    ISlider& slider = GetSlider();
    // Inactive wins over hover, and hover over an empty amount. The default hover colour has zero
    // alpha, which switches the hover case off until a colour is set.
    juce::Colour colour = mModColor;
    if (!Active())
        colour = mModInactiveColor;
    else if (mModHoverColor.getAlpha() != 0 && slider.IsHovered())
        colour = mModHoverColor;
    else if (d == 0.0f)
        colour = mModNoAmountColor;
    const auto& entries = slider.GetEntries();
    juce::Colour overlay = UnsetColour();
    if (!entries.empty()) {
        // Takes the overlay colour from the entry bound to the amount, not from the main
        // parameter; if no entry matches, the first one serves.
        const std::int32_t amountId = AmountId();
        std::size_t index = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (static_cast<std::int32_t>(entries[i].mParamId) == amountId) {
                index = i;
                break;
            }
        }
        overlay = entries[index].mAssignable->GetOverlayColour();
    }
    // The range starts at the main value and its extent is scaled: an amount of 0.75 with a
    // multiplier of 0.5 passes 0.25.
    slider.PaintValueRange(g, slider.ShownValueOf(slider.MainParamId()), d * mModRangeMultiplier, colour, overlay,
                           mAmountBipolar);
    if (mOverModulation)
        WithFeedback::Draw(g);
}

// Acts only through paramId and returns false on every path. The amount is chosen if all its
// modifier flags are held, unless the base mask is also held and has at least as many flags. With
// the default masks 0 and 1, a plain drag edits the amount, and holding flag 1 leaves paramId
// alone.
bool WithModulationDisplay::OnMouseEvent(std::int32_t, const juce::MouseEvent& e, std::int32_t& paramId)
{
    if (!mModulationShown)
        return false;
    const auto m = static_cast<std::uint32_t>(e.mods.getRawFlags());
    const auto amountMask = static_cast<std::uint32_t>(mModAmountClick);
    const auto baseMask = static_cast<std::uint32_t>(mModBaseClick);
    if ((amountMask & ~m) != 0)
        return false;
    if ((baseMask & ~m) == 0 && std::popcount(baseMask) >= std::popcount(amountMask))
        return false;
    const std::int32_t amountId = AmountId();
    if (amountId != -1)
        paramId = amountId;
    return false;
}

float WithModulationDisplay::GetSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    if (!mModulationShown || paramId != AmountId())
        return 1000.0f;
    // A plain drag of 75 pixels changes the amount by 0.2. Under mModReverse the step is negative,
    // so that the drawn depth still grows in the direction of the drag.
    if ((e.mods.getRawFlags() & kFineFlags) == 0)
        return mModReverse ? -kAmountStep : kAmountStep;
    return mModReverse ? -1000.0f : 1000.0f;
}

// Adds the delta and makes the amount stick where it is neutral and where the modulated end, main
// value plus depth, meets 0 or 1. A result of -1 with false means this feature did not handle the
// delta. Otherwise the second field tells whether the move really left or passed such a position.
DeltaResult WithModulationDisplay::ApplyDelta(float start, float delta, std::int32_t paramId)
{
    const float dz = mModDeadZone;
    if (paramId != AmountId() || dz == 0.0f)
        return {-1.0f, false};
    const float s = start;
    float f = s + delta;
    bool r = false;
    bool centre = true;
    // With a dead zone of 0.075, going from 0.6 to 0.48 is held at 0.5, while going to 0.40 gives
    // 0.475 and sets r. The dead zone is thus taken out of the travel beyond the centre.
    if (s > 0.5f && f <= 0.5f) {
        f = std::min(f + dz, 0.5f);
        r = f < 0.49f;
    } else if (s < 0.5f && f >= 0.5f) {
        f = std::max(f - dz, 0.5f);
        r = f > 0.51f;
    } else if (s == 0.5f) {
        r = std::fabs(delta) > 0.01f;
    } else {
        centre = false;
    }
    const float g = ShownOf(GetSlider().MainParamId());
    // With the main value near 0 or 1, one of the range edges nearly coincides with the centre, so
    // going on would apply the dead zone twice to one crossing.
    if (centre && (g < 0.02f || g > 0.98f))
        return {f, r};
    // e0 and e are the modulated end before and after the move; aLow and aHigh are the amounts
    // that put it at exactly 0 and 1.
    const float e0 = g + 2.0f * s - 1.0f;
    const float e = g + 2.0f * f - 1.0f;
    const float aLow = (1.0f - g) / 2.0f;
    const float aHigh = 1.0f - g / 2.0f;
    bool below = e < 0.0f;
    bool above = e > 1.0f;
    // Each branch handles one edge in one direction. With g 0.3 and s 0.6, aHigh is 0.85: a target
    // of 0.88 is held at 0.85, while 0.95 becomes 0.875. The side flags switch only once the end
    // is about 0.02 past the edge, so resting on it does not count as a crossing.
    if (e < 0.0f && 0.0f <= e0) {
        f = std::min(f + dz, aLow);
        below = 2.0f * f + g - 0.98f < 0.0f;
    } else if (e0 < 0.0f && 0.0f <= e) {
        f = std::max(f - dz, aLow);
        below = g + 2.0f * f - 0.01f < 1.01f;
    } else if (e0 <= 1.0f && 1.0f < e) {
        f = std::max(aHigh, f - dz);
        above = g + 2.0f * f - 0.01f > 2.01f;
    } else if (e <= 1.0f && 1.0f < e0) {
        f = std::min(aHigh, f + dz);
        above = 2.0f * f + g - 0.98f > 1.0f;
    }
    return {f, r || below != (e0 < 0.0f) || above != (e0 > 1.0f)};
}

void WithModulationDisplay::GetTooltipTexts(std::vector<TooltipRecord>& records)
{
    if (!mModulationShown)
        return;
    ISlider& slider = GetSlider();
    const std::int32_t id = AmountId();
    TooltipRecord record;
    record.mParamId = id;
    // The amount's display name (its source and destination) when it has one.
    slider.GetParamDisplayName(record.mTitle, id);
    slider.GetParamValueText(record.mText, id);
    record.mColour = mModColor;
    // Flips the sign in the text to match the negated depth: "-12 %" becomes "12 %" and "12 %"
    // becomes "-12 %". Zero and text that does not start with a number stay as they are.
    if (mModReverse && !record.mText.empty()) {
        if (record.mText.front() == '-') {
            record.mText.erase(0, 1);
        } else {
            char* end = nullptr;
            const double number = std::strtod(record.mText.c_str(), &end);
            if (end != record.mText.c_str() && number > 0.0)
                record.mText = "-" + record.mText;
        }
    }
    records.push_back(std::move(record));
}

void WithModulationDisplay::UpdateViewFromModel(std::int32_t paramId)
{
    WithFeedback::UpdateViewFromModel(paramId);
    // The feedback update above may have changed whether feedback is shown, so the mode is
    // refreshed even while the modulation display is off.
    if (mAssignedIndex != -1)
        SyncDisplayMode();
    if (!mModulationShown)
        return;
    // The index is checked before ActivatedId() is compared, so an absent activation entry can
    // never match paramId.
    if (paramId != AmountId() && (mModActivatedIndex == -1 || paramId != ActivatedId()))
        return;
    GetSlider().repaint();
    mHasModulationSignal(Amount() != 0.5f && (mModActivatedIndex == -1 || ShownOf(ActivatedId()) > 0.5f) ? 1 : 0);
}

// Repeating the current state does nothing, so listeners get no duplicate signal. Hiding the
// display sends 0 whatever the amount is.
void WithModulationDisplay::SetModulationShown(bool on)
{
    if (on == mModulationShown)
        return;
    mModulationShown = on;
    GetSlider().repaint();
    mHasModulationSignal(on && Amount() != 0.5f ? 1 : 0);
    SyncDisplayMode();
}

void WithModulationDisplay::SetDestinationIndex(std::size_t index)
{
    if (!mUseDestIndexAsFeedbackOffset)
        return;
    // Each destination has its own block of mDataSize values: a base offset of 4, a size of 2 and
    // index 3 give 10.
    mActiveDataOffset = mDataOffset + index * mDataSize;
    // History and range still describe the previous destination, so they are reset before the new
    // block is drawn.
    mHistory.clear();
    mRange[0] = mRange[1] = mRange[2] = -1.0f;
    if (IsFeedbackShown())
        GetSlider().repaint();
}

void WithModulationDisplay::AddAttributes(AttributeTable& table)
{
    WithFeedback::AddAttributes(table);
    using W = WithModulationDisplay;
    // These defaults repeat the member initialisers in the class, which ReadAttributes uses as
    // fallbacks; change both together.
    table.MakeColourMemberAttribute<W>("mod-color", &W::mModColor, juce::Colour(0xffe88723u));
    table.MakeColourMemberAttribute<W>("mod-inactive-color", &W::mModInactiveColor, juce::Colour(0xffa0a0a0u));
    table.MakeColourMemberAttribute<W>("mod-no-amount-color", &W::mModNoAmountColor, juce::Colour(0xffa0a0a0u));
    table.MakeColourMemberAttribute<W>("mod-hover-color", &W::mModHoverColor, juce::Colour(0x00ffffffu));
    table.Add("mod-amount-click", IntMemberEntry<W, std::int32_t>(&W::mModAmountClick, 0));
    table.Add("mod-base-click", IntMemberEntry<W, std::int32_t>(&W::mModBaseClick, 1));
    table.MakeFlagMemberAttribute<W>("mod-reverse", &W::mModReverse, false);
    table.MakeFloatMemberAttribute<W>("mod-range-multiplier", &W::mModRangeMultiplier, 1.0f);
    table.MakeFloatMemberAttribute<W>("mod-dead-zone", &W::mModDeadZone, 0.075f);
    table.MakeFlagMemberAttribute<W>("show-empty-amount", &W::mShowEmptyAmount, false);
    table.MakeFlagMemberAttribute<W>("use-dest-index-as-feedback-offset", &W::mUseDestIndexAsFeedbackOffset, false);
    table.MakeFlagMemberAttribute<W>("mod-assign-always-on", &W::mModAssignAlwaysOn, false);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
