// The clip light and the peak readout.

#include "jucekestovalib/src/widgets/instrument/VuMeterCompanions.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// No parameter (as an int: identifiers of internal parameters are negative ints).
constexpr std::int32_t kNoId = -1;

// The ids the element binds: its listed ones, else its main one.
std::vector<std::uint32_t> BoundIds(const ParametersAttributes& parameters)
{
    if (!parameters.mIds.empty())
        return parameters.mIds;
    // The list returned here has at least one id, which lets VuMeterPeakDisplay::Create call
    // front() on it.
    return {parameters.mId};
}

// The first entry of `ids` that is `id`, -1 when none.
std::int32_t EntryOf(const std::vector<std::uint32_t>& ids, std::int32_t id)
{
    // The list holds unsigned ids, so a negative internal id is compared by its bit pattern: -2 is
    // looked up as 4294967294.
    const auto found = std::find(ids.begin(), ids.end(), static_cast<std::uint32_t>(id));
    // -1 is turned away whatever the list holds, because it means no parameter here. With
    // duplicates the lowest index is returned.
    return id == kNoId || found == ids.end() ? -1 : static_cast<std::int32_t>(found - ids.begin());
}

// Searches the entries in order and returns the controller of the first one with this id. The
// pointer stays owned by its entry. The result is null when no entry matches, so callers test it
// before use.
IParameterController* FindController(IViewControlled& binding, std::int32_t paramId)
{
    for (const ViewControlledEntry& entry : binding.GetEntries())
        if (static_cast<std::int32_t>(entry.mParamId) == paramId)
            return entry.mController.get();
    return nullptr;
}

} // namespace

// ---- VuMeterClip ---------------------------------------------------------------------------------

VuMeterClip::VuMeterClip(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& paramIds, std::int32_t peakId, std::int32_t resetModeId)
    : Button(name, true), IViewControlled(generator, this, paramIds), mPeakId(peakId), mResetModeId(resetModeId),
      mPeakEntry(EntryOf(paramIds, peakId)), mResetModeEntry(EntryOf(paramIds, resetModeId))
{
}

// The entry indices found at construction stay fixed while the ids behind them move, so they tell
// which role the changed entry plays. The two tests are separate because one entry may serve both
// roles.
void VuMeterClip::OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId)
{
    if (entryIndex == mPeakEntry)
        mPeakId = newParamId;
    if (entryIndex == mResetModeEntry)
        mResetModeId = newParamId;
}

VuMeterClip::~VuMeterClip()
{
    ExpireSlotConnections();
    // Stopped while the members that timerCallback uses still exist.
    stopTimer();
}

std::unique_ptr<VuMeterClip> VuMeterClip::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    const std::vector<std::uint32_t> ids = BoundIds(parameters);
    const auto idOf = [&](const std::string& title) -> std::int32_t {
        // HasValue gives a position that is used as an index into ids. The bounds check turns a
        // title that is not found, or a position past the end, into kNoId.
        const std::int32_t at = parameters.HasValue(title);
        return at >= 0 && static_cast<std::size_t>(at) < ids.size() ? static_cast<std::int32_t>(ids[at]) : kNoId;
    };
    const std::int32_t resetMode = idOf("Reset Mode");
    std::int32_t peak = idOf("Peak");
    // Without a parameter titled "Peak" the main parameter drives the light.
    if (peak == kNoId)
        peak = static_cast<std::int32_t>(parameters.mId);
    const ToggleAttributes toggles = GetToggleAttribute(element, context);
    auto clip = std::make_unique<VuMeterClip>(name, context.mGenerator, ids, peak, resetMode);
    SetToggleAttributes(*clip, toggles);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto numberOf = [&](std::string_view attribute) {
        return GetDoubleAttribute(attribute, element, style, 0.0, context.mConstants, std::numeric_limits<double>::max());
    };
    const double reset = numberOf("reset-time");
    // The range is tested before the cast, since converting a double outside the int range is
    // undefined. Zero, negative, NaN and oversized values all give 0, meaning no automatic reset;
    // 1500.7 gives 1500.
    clip->SetResetTime(reset > 0.0 && reset < 2147483647.0 ? static_cast<std::int32_t>(reset) : 0);
    clip->mGlowMarginVertical = static_cast<float>(numberOf("glow-margin-vertical"));
    clip->mGlowMarginHorizontal = static_cast<float>(numberOf("glow-margin-horizontal"));
    if (const XmlAttribute* follow = element->first_attribute("follow-level"))
        clip->SetFollowLevel(xml_tools::GetBoolAttribute(follow, xml_tools::NodeName(element), context.mConstants));
    return clip;
}

void VuMeterClip::SetResetTime(std::int32_t ms)
{
    // Switching the automatic reset off does not darken a lit light; it then stays lit until a
    // press.
    if (ms <= 0) {
        mAutomaticReset = false;
        stopTimer();
    } else {
        mAutomaticReset = true;
        // A period of 0 would stop the timer: the earliest tick stands for it.
        startTimer(std::max(1, mResetTime));
    }
    // Stored only after startTimer has used the old value. Going from 200 to 1500 starts one wait
    // of 200 ms, and the waits started later by UpdateViewFromModel last 1500 ms.
    mResetTime = ms;
}

IParameterController* VuMeterClip::ControllerOf(std::int32_t paramId)
{
    return FindController(*this, paramId);
}

// The reset mode is handled first and returns. Any other id leads to reading the peak parameter by
// mPeakId, whichever id was reported.
void VuMeterClip::UpdateViewFromModel(std::int32_t paramId)
{
    if (mResetModeId != kNoId && paramId == mResetModeId) {
        IParameterController* mode = ControllerOf(mResetModeId);
        switch (mode != nullptr ? mode->GetDiscreteValue() : -1) {
        case 0: SetResetTime(200); break;
        case 2: SetResetTime(1500); break;
        case 3: SetResetTime(3000); break;
        // Mode 1, an unknown mode and a missing controller all land here and hold the light,
        // leaving the same state as SetResetTime(0).
        default:
            mAutomaticReset = false;
            stopTimer();
            mResetTime = 0;
            break;
        }
        return;
    }
    IParameterController* peak = ControllerOf(mPeakId);
    if (peak == nullptr)
        return;
    const float v = peak->GetValue();
    if (mFollowLevel) {
        // Infinities and NaN are taken as dark; clamp alone would let a NaN through into mLevel.
        const float level = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        // Only a step the eye can see repaints.
        if (std::fabs(level - mLevel) >= 1.0f / 255.0f || (level == 0.0f) != (mLevel == 0.0f)) {
            // mLevel changes only together with a repaint, so the next value is compared with the
            // level last drawn and a slow drift still shows once it adds up to 1/255. The test on
            // zero lets a fall from 0.002 to 0 repaint although the step is smaller than that.
            mLevel = level;
            repaint();
        }
        return;
    }
    if (v >= kClipLevel) {
        // A new clip cancels a reset that is pending, so the wait starts again once the peak has
        // fallen back.
        stopTimer();
        // Repeated values at full scale cause no further repaint. The toggle state is tested too,
        // so the light comes back if only that was switched off.
        if (!mClipped || !GetToggleState()) {
            mClipped = true;
            SetToggleState(true);
            repaint();
        }
    } else if (mClipped && mAutomaticReset && !isTimerRunning()) {
        // Started by the first value below the clip level; the isTimerRunning test keeps later low
        // values from pushing the reset back.
        startTimer(std::max(1, mResetTime));
    }
}

void VuMeterClip::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    if (mResetModeId != kNoId)
        UpdateViewFromModel(mResetModeId);
}

void VuMeterClip::timerCallback()
{
    // JUCE timers repeat, so stopping here makes each start a single wait.
    stopTimer();
    const bool wasLit = mClipped || GetToggleState();
    mClipped = false;
    SetToggleState(false);
    if (wasLit)
        repaint();
}

// The press clears the light without calling Button::mouseDown. A reset already running may still
// fire and finds nothing lit. If the peak is still at full scale, the next report of it lights the
// light again.
void VuMeterClip::mouseDown(const juce::MouseEvent&)
{
    mClipped = false;
    SetToggleState(false);
    repaint();
}

void VuMeterClip::PaintContent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    juce::Graphics::ScopedSaveState saved(g);
    if (mGlowMarginVertical > 0.0f && w > 0) {
        // The margin is taken off both ends of the width. With a margin of 0.25 and a width of
        // 100, c is 50, the scale is 0.5 and the shift of 25 centres the result. The shift follows
        // the scaling, so it is in unscaled pixels. A vertical margin takes precedence over a
        // horizontal one.
        const int c = static_cast<int>((1.0f - 2.0f * mGlowMarginVertical) * static_cast<float>(w));
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(c) / static_cast<float>(w), 1.0f)
                           .translated(static_cast<float>(w - c) * 0.5f, 0.0f));
    } else if (mGlowMarginHorizontal > 0.0f && h > 0) {
        const int c = static_cast<int>((1.0f - 2.0f * mGlowMarginHorizontal) * static_cast<float>(h));
        g.addTransform(juce::AffineTransform::scale(1.0f, static_cast<float>(c) / static_cast<float>(h))
                           .translated(0.0f, static_cast<float>(h - c) * 0.5f));
    }
    if (!mFollowLevel) {
        DrawStateImage(g, GetStateImage(GetToggleState()));
        return;
    }
    // The dark light is the background; the lit colour over it, as opaque as the level is high.
    DrawStateImage(g, GetStateImage(false));
    const std::optional<juce::Colour> lit = GetActiveBackgroundColour();
    if (mLevel > 0.0f && lit.has_value()) {
        const juce::Rectangle<float> area = getLocalBounds().toFloat();
        // The corner is limited to half the shorter side: 8 on a 40 by 10 light becomes 5.
        const float corner = std::min(GetCornerSize(), std::min(area.getWidth(), area.getHeight()) * 0.5f);
        g.setColour(lit->withMultipliedAlpha(mLevel));
        g.fillRoundedRectangle(area, corner);
    }
}

// ---- VuMeterPeakDisplay --------------------------------------------------------------------------

VuMeterPeakDisplay::VuMeterPeakDisplay(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<std::uint32_t>& paramIds, std::int32_t resetModeId)
    : SmartComponent(name), IViewControlled(generator, this, paramIds), mResetModeId(resetModeId),
      mResetModeEntry(EntryOf(paramIds, resetModeId))
{
    // The binding watches every id, but the reset mode must not be read as a level.
    for (const std::uint32_t id : paramIds)
        if (static_cast<std::int32_t>(id) != resetModeId)
            mPeakIds.push_back(id);
    SetText("-inf");
}

void VuMeterPeakDisplay::OnParamIdChanged(std::int32_t entryIndex, std::int32_t newParamId)
{
    if (entryIndex == mResetModeEntry)
        mResetModeId = newParamId;
    // The peak parameters: every entry but the reset mode's, as they stand now.
    mPeakIds.clear();
    // The list is rebuilt from the entries because it lacks the reset mode, so its positions can
    // differ from the entry indices.
    const std::vector<ViewControlledEntry>& entries = GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (static_cast<std::int32_t>(i) != mResetModeEntry)
            mPeakIds.push_back(entries[i].mParamId);
}

VuMeterPeakDisplay::~VuMeterPeakDisplay()
{
    ExpireSlotConnections();
    stopTimer();
}

std::unique_ptr<VuMeterPeakDisplay> VuMeterPeakDisplay::Create(XmlNode* element, const std::string& name,
                                                               BuilderContext& context)
{
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    std::vector<std::uint32_t> ids = BoundIds(parameters);
    std::int32_t resetMode = kNoId;
    // A main parameter that differs from the first listed one is the reset mode, and it joins the
    // list so that the binding watches it too. A list of 10 and 11 with main parameter 20 binds
    // 10, 11 and 20. Without a list both are the same id and there is no reset mode.
    if (parameters.mId != ids.front()) {
        ids.push_back(parameters.mId);
        resetMode = static_cast<std::int32_t>(parameters.mId);
    }
    auto display = std::make_unique<VuMeterPeakDisplay>(name, context.mGenerator, ids, resetMode);
    // Read from the element itself, as C reads the leading digits.
    if (const XmlAttribute* reset = element->first_attribute("reset-time"))
        display->mResetTime = std::atoi(std::string(reset->value(), reset->value_size()).c_str());
    if (const XmlAttribute* db = element->first_attribute("display-dB"))
        display->mDisplayDb = xml_tools::GetBoolAttribute(db, xml_tools::NodeName(element));
    return display;
}

std::string VuMeterPeakDisplay::PeakText(float v, bool withUnit)
{
    if (v == 0.0f || std::isnan(v))
        return "-inf";
    if (v == 1.0f)
        return "CLIP";
    char text[48];
    // The absolute value keeps the logarithm defined, so -0.5 reads like 0.5: "-6.0". A value of
    // 0.9995 counts as full scale for the refresh but is not exactly 1, and so reads "-0.0".
    std::snprintf(text, sizeof text, "%.1f", 20.0 * std::log10(static_cast<double>(std::abs(v))));
    return std::string(text) + (withUnit ? " dB" : "") + "\n";
}

IParameterController* VuMeterPeakDisplay::ControllerOf(std::int32_t paramId)
{
    return FindController(*this, paramId);
}

void VuMeterPeakDisplay::ReadPeakParameters()
{
    // Starting from 0 leaves out negative and NaN values, and without any controller the text
    // becomes "-inf". With peaks of 0.2 and 0.7 the held value is 0.7, shown as -3.1 dB.
    mHeld = 0.0f;
    for (const std::uint32_t id : mPeakIds)
        if (IParameterController* c = ControllerOf(static_cast<std::int32_t>(id)); c != nullptr && c->GetValue() > mHeld)
            mHeld = c->GetValue();
    UpdatePeakText();
}

void VuMeterPeakDisplay::UpdatePeakText()
{
    SetText(PeakText(mHeld, mDisplayDb));
    repaint();
}

void VuMeterPeakDisplay::UpdateViewFromModel(std::int32_t paramId)
{
    if (mResetModeId != kNoId && paramId == mResetModeId) {
        IParameterController* mode = ControllerOf(mResetModeId);
        mAutomaticReset = true;
        switch (mode != nullptr ? mode->GetDiscreteValue() : -1) {
        case 0:
            mAutomaticReset = false;
            mResetTime = 0;
            stopTimer();
            break;
        // A timer that is already running keeps the interval it was started with; the new time
        // applies from the next start.
        case 2: mResetTime = 1500; break;
        case 3: mResetTime = 3000; break;
        default: mAutomaticReset = false; break;
        }
        return;
    }
    IParameterController* peak = ControllerOf(paramId);
    if (peak == nullptr)
        return;
    // The held value follows the parameter that reported at once, while the text waits for full
    // scale, the timer or a double click.
    mHeld = peak->GetValue();
    if (mHeld >= VuMeterClip::kClipLevel) {
        stopTimer();
        UpdatePeakText();
    } else if (mAutomaticReset && !isTimerRunning()) {
        // Values that arrive during the wait do not prolong it. At the tick the peaks are read
        // afresh, so the text shows the largest value of that moment rather than the one that
        // started the timer. The minimum of 1 covers a reset time of 0 or less.
        startTimer(std::max(1, mResetTime));
    }
}

void VuMeterPeakDisplay::InitAfterAllGUILoaded()
{
    if (mResetModeId != kNoId)
        UpdateViewFromModel(mResetModeId);
}

void VuMeterPeakDisplay::timerCallback()
{
    ReadPeakParameters();
    // Ends the wait after one tick, so the next value can start a new one.
    stopTimer();
}

void VuMeterPeakDisplay::mouseDoubleClick(const juce::MouseEvent&)
{
    ReadPeakParameters();
}

} // namespace Kestova::JuceKestovaLib
