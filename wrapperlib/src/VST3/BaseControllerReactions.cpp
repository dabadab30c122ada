/*
 * Turns a change of one controller parameter into its side effects: browser steps, split points,
 * octave shifts, host restarts, key colours and text for the hardware display. A change enters
 * through OnParamChanged, which filters it and catches failures, and ReactToParamChange then picks
 * the handler by parameter id and by the origin of the change. Handlers write their results back
 * with SetParamValue, mostly under kChangeFromController, so these writes do not match the
 * hardware-button test, which needs kChangeFromMidiController. The split-learn fields, the last
 * MPE and latency values and the browser's hardware flags carry state from one event to the next.
 */
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/VST3/HardwareDisplayText.h"
#include "wrapperlib/src/VST3/HostDetection.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

// What the controller does when one of its own reserved parameters changes: hardware buttons
// (preset and filter browsing, octave shifts, part selection), split-point learning from the
// keyboard, the MIDI take-over mode, the MPE and latency restarts and the choice of hardware
// controller. Message thread (the parameters' listeners run where the value is set).

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

// Mandatory table positions.
constexpr std::int32_t kKeyboardNote1 = 0;
// The position names the first of 128 consecutive parameter ids, one per key; the handlers get the
// key number by subtracting that first id.
constexpr std::int32_t kNoteColor1 = 1;
constexpr std::int32_t kFirstPlayableNote = 19;
constexpr std::int32_t kSplitMode = 22;
constexpr std::int32_t kSplitPoint = 23;
constexpr std::int32_t kBassOnOff = 24;
constexpr std::int32_t kGreyKeys = 25;
constexpr std::int32_t kLowerSplit = 26;
constexpr std::int32_t kUpperSplit = 27;
constexpr std::int32_t kMidiMode = 28;
// First of three consecutive ids, handled together as tabs 0, 1 and 2.
constexpr std::int32_t kControllerTabSelect1 = 3;
constexpr std::int32_t kAntiAliasing = 8;
constexpr std::int32_t kFrameLimiter = 9;
constexpr std::int32_t kTakeOverMode = 20;
constexpr std::int32_t kSlot1LowNote = 29;
constexpr std::int32_t kSlot1HighNote = 30;
constexpr std::int32_t kSlot1TransposeOctave = 33;
constexpr std::int32_t kSlot2LowNote = 34;
constexpr std::int32_t kSlot2HighNote = 35;
constexpr std::int32_t kSlot2TransposeOctave = 38;
constexpr std::int32_t kMpeEnabled = 39;
constexpr std::int32_t kLatencyUpdated = 44;
// Reserved VST table positions.
enum HardwareButton : std::int32_t
{
    // ReactToHardwareButton searches from this entry up to kSelectTesselFilter, so these two must
    // stay the lowest and highest values, with no gap that is another parameter's position.
    kSelectPresetTimeout = 4,
    kBrowsePreset = 5,
    kValidatePreset = 6,
    kBrowseFilter = 7,
    kValidateFilter = 8,
    kSelectMultiFilter = 9,
    kClearFilters = 10,
    kActiveFilterPreset = 11,
    kActiveFilterCategory = 12,
    kSendValuesToController = 13,
    kPreviousPreset = 14,
    kNextPreset = 15,
    kOctMinus = 16,
    kOctPlus = 17,
    kSelectTesselFilter = 18,
};
// Reserved internal table positions.
constexpr std::int32_t kInternalControllerName = 8;
constexpr std::int32_t kInternalFilterMode = 11;
constexpr std::int32_t kInternalFilterDisplay = 12;

constexpr std::uint32_t kKeyboardNotes = 128;
// Vendor key colour codes (how each shows is the host keyboard's).
constexpr std::int32_t kKeyColourLower = 1;
constexpr std::int32_t kKeyColourUpper = 6;
constexpr std::int32_t kKeyColourBass = 10;
constexpr std::int32_t kKeyColourPlain = 16;
constexpr std::int32_t kKeyColourGrey = 17;
// This is 64/127, the resting value of a relative knob: lround(value * 127) - 64 gives 0 for it.
// It is compared exactly, so the value written back and the value tested must be this same
// constant.
constexpr float kRelativeCentre = 0.503937f;
constexpr float kPressedKey = 100.0f / 127.0f;

float ValueAsFloat(const ParamValue& value)
{
    // A value that holds bytes is logged and read as 0, so callers can do arithmetic on the result
    // without checking the kind first.
    if (!value.HoldsData())
        return value.GetFloat();
    KLOG_WHEN_ENABLED("internal", LOG_ERROR, "GetFloat called on a ParamValue containing data.");
    return 0.0f;
}

std::int32_t ItemIndex(float value, std::size_t count)
{
    if (count == 0 || std::isnan(value))
        return 0;
    // The clamp comes before the cast because converting a float outside the integer's range is
    // undefined behaviour.
    const float scaled = std::clamp(value * static_cast<float>(count), -1.0f, 1.0e6f);
    return std::clamp(static_cast<std::int32_t>(scaled), 0, static_cast<std::int32_t>(count) - 1);
}

// Spreads the items so that the first is 0 and the last is 1, and ItemIndex finds the same item
// again. Item 1 of 4 gives 0.333, and 0.333 * 4 = 1.33 leads back to item 1. A single item has no
// spread and gives 0.
float ItemValue(std::int32_t index, std::size_t count)
{
    return count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
}

} // namespace

PluginBrowserController& BaseController::RequireBrowser() const
{
    // A missing preset manager and a missing browser end in the same exception. Handlers running
    // under OnParamChanged need no check of their own, since its catch block logs the failure and
    // drops the reaction.
    PluginBrowserController* browser = mPresetManager ? mPresetManager->GetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *browser;
}

void BaseController::OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    // Changes with this origin cause no reaction at all, not even an update of the learn flag.
    if (origin == static_cast<std::int32_t>(kChangeNotifyOnly))
        return;
    // A hardware handler that finds no browser (or any other failure) must not reach the host's
    // call or JUCE's message loop: the value itself is already stored.
    try {
        const bool learnOn = IsMIDILearnOn();
        // The flag is updated before the early return below, so switching learn on is recorded as
        // well as switching it off. Only a change of the learn parameter itself writes it.
        if (static_cast<std::int32_t>(paramId) == GetMIDILearnParamId())
            mLearnArmed.store(learnOn, std::memory_order_release);
        // While learn is on, moving a control must not also browse presets or shift octaves, so no
        // handler runs.
        if (learnOn)
            return;
        ReactToParamChange(paramId, value, origin);
    } catch (const std::exception& error) {
        KLOG_WHEN_ENABLED("hardware", LOG_ERROR, "Reaction to parameter ", paramId, " failed: ", error.what());
    } catch (...) {
        KLOG_WHEN_ENABLED("hardware", LOG_ERROR, "Reaction to parameter ", paramId, " failed");
    }
}

// The order of the tests matters: keyboard notes first, then the knob's change of meaning, then
// the handlers that return early. What falls through may still decide key colours, so
// SendKeyColours comes last and ignores ids it does not know.
void BaseController::ReactToParamChange(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    // The table may have no keyboard notes; the check against kNoParamId keeps that marker from
    // being used as the start of a range.
    const std::uint32_t firstNote = GetMandatoryParamId(0, kKeyboardNote1);
    if (firstNote != kNoParamId && paramId >= firstNote && paramId < firstNote + kKeyboardNotes) {
        ReactToKeyboardNote(static_cast<std::int32_t>(paramId - firstNote), ValueAsFloat(value));
        return;
    }

    // The maker's keyboards browse presets or filters with the same knob, by the browser's mode.
    const auto vst = [this](std::int32_t index) { return GetReservedVstParamId(0, index); };
    // From here on the code works with id, which can differ from paramId: with filter browsing on,
    // a turn of the preset knob is handled as kBrowseFilter, and with it off a turn of the filter
    // knob is handled as kBrowsePreset.
    std::uint32_t id = paramId;
    if (IsTesselKeyboard()
        && (id == vst(kBrowsePreset) || id == vst(kValidatePreset) || id == vst(kBrowseFilter)
            || id == vst(kValidateFilter))) {
        const bool filterMode = RequireBrowser().GetHardwareFlags().mFilterBrowsing;
        if (filterMode && id == vst(kBrowsePreset))
            id = vst(kBrowseFilter);
        else if (filterMode && id == vst(kValidatePreset))
            id = vst(kValidateFilter);
        else if (!filterMode && id == vst(kBrowseFilter))
            id = vst(kBrowsePreset);
        else if (!filterMode && id == vst(kValidateFilter))
            id = vst(kValidatePreset);
    }

    // Handled for every origin that gets this far, because the choice can come from the host as
    // well as from the editor.
    if (id == GetReservedInternalParamId(0, kReservedInternalMidiController)) {
        ReactToControllerChoice(value, origin);
        SendKeyColours(id);
        return;
    }

    // The editor's drawing settings follow the editor's own edits (and the console's).
    if (origin == static_cast<std::int32_t>(kChangeFromController) && ApplyEditorRenderSetting(id)) {
        SendKeyColours(id);
        return;
    }

    // (No button decides key colours, so a handled button goes straight out.)
    if (origin == static_cast<std::int32_t>(kChangeFromMidiController) && ReactToHardwareButton(id, ValueAsFloat(value)))
        return;

    if (id == GetMandatoryParamId(0, kTakeOverMode)) {
        const BaseParameter* param = FindBaseParameter(id);
        // Items from the fourth on are ignored and leave the global mode as it was.
        const std::int32_t mode = param != nullptr ? ItemIndex(ValueAsFloat(value), param->GetItemCount()) : 0;
        if (mode < 3)
            SetGlobalTakeoverMode(mode);
    } else if (id == GetMandatoryParamId(0, kMpeEnabled)) {
        // The host is asked to read its MIDI controller assignments again only when the stored
        // value differs from the last one seen. That last value is updated even without a
        // component handler, so a change made then is not reported later.
        const float stored = GetParamFloat(id);
        if (stored != mMpeEnabledValue && componentHandler != nullptr)
            NotifyHostRestart(Vst::kMidiCCAssignmentChanged);
        mMpeEnabledValue = stored;
    } else if (id == GetMandatoryParamId(0, kLatencyUpdated)) {
        // Only the step from off to on asks for a restart. The parameter has to fall to 0.5 or
        // below before another rise counts.
        const bool updated = GetParamFloat(id) > 0.5f;
        if (updated && !mLatencyUpdated && componentHandler != nullptr)
            NotifyHostRestart(Vst::kLatencyChanged);
        mLatencyUpdated = updated;
    }
    SendKeyColours(id);
}

// Returns whether the id is one of the two drawing settings, not whether anything was changed.
// Passing kNoParamId applies both settings at once.
bool BaseController::ApplyEditorRenderSetting(std::uint32_t paramId)
{
    const std::uint32_t antiAliasing = GetMandatoryParamId(0, kAntiAliasing);
    const std::uint32_t frameLimiter = GetMandatoryParamId(0, kFrameLimiter);
    const bool all = paramId == kNoParamId;
    // A setting missing from the table has the id kNoParamId; the extra comparisons keep it from
    // counting as a match.
    if (!all && (paramId != antiAliasing || antiAliasing == kNoParamId)
        && (paramId != frameLimiter || frameLimiter == kNoParamId))
        return false;
    // With no editor view there is nothing to apply, but the id still counts as handled and the
    // caller stops there.
    if (mViewComp == nullptr)
        return true;
    if (antiAliasing != kNoParamId && (all || paramId == antiAliasing)) {
        const bool on = GetParamFloat(antiAliasing) >= 0.5f;
        // The OpenGL settings are applied again only if multisampling really changes.
        if (on != mViewComp->GetMultisampling()) {
            mViewComp->SetMultisampling(on);
            mViewComp->ApplyOpenGLSettings();
        }
    }
    if (frameLimiter != kNoParamId && (all || paramId == frameLimiter)) {
        const BaseParameter* param = FindBaseParameter(frameLimiter);
        const std::int32_t index = param != nullptr ? ItemIndex(GetParamFloat(frameLimiter), param->GetItemCount()) : 0;
        // Items 0 and 1 both give 1, so the view is never passed a limit index of 0.
        mViewComp->SetFrameLimit(std::max(index, 1));
    }
    return true;
}

// Repaints the keys that depend on the changed parameter. The layouts are tried in turn and the
// first one that owns the id returns, so one change paints by one layout only.
void BaseController::SendKeyColours(std::uint32_t id)
{
    if (mKeyNotifier == nullptr || id == kNoParamId)
        return;
    IHostKeyNotifier& keys = *mKeyNotifier;
    // Both ends are included and cut to 0..127. A range whose end lies below its start, such as 0
    // to -1, sends nothing. Where two calls overlap, the later colour is the one sent last.
    const auto paint = [&keys](std::int32_t from, std::int32_t to, std::int32_t colour) {
        for (std::int32_t note = std::max(from, 0); note <= std::min(to, 127); ++note)
            keys.SendKeyColour(note, colour);
    };
    const auto mandatory = [this](std::int32_t index) { return GetMandatoryParamId(0, index); };
    // A parameter's value, 0 for a missing one or one that holds bytes (logged).
    const auto value = [this](std::uint32_t paramId) {
        const BaseParameter* param = paramId != kNoParamId ? FindBaseParameter(paramId) : nullptr;
        return param != nullptr ? ValueAsFloat(param->GetValue()) : 0.0f;
    };

    const std::uint32_t firstPlayable = mandatory(kFirstPlayableNote);
    if (id == firstPlayable) {
        const BaseParameter* param = FindBaseParameter(id);
        // The item index serves as a key number: item 36 greys keys 0 to 35. Keys from there up
        // are not sent and keep their colour.
        const std::int32_t first = param != nullptr ? ItemIndex(value(id), param->GetItemCount()) : 0;
        paint(0, first - 1, kKeyColourGrey);
        return;
    }
    const std::uint32_t firstColour = mandatory(kNoteColor1);
    if (firstColour != kNoParamId && id >= firstColour && id < firstColour + kKeyboardNotes) {
        // The stored value is itself the colour code here, not a share of 0..1, so it is converted
        // without scaling.
        keys.SendKeyColour(static_cast<std::int32_t>(id - firstColour), static_cast<std::int32_t>(value(id)));
        return;
    }
    const std::uint32_t splitMode = mandatory(kSplitMode);
    const std::uint32_t splitPoint = mandatory(kSplitPoint);
    if ((id == splitMode || id == splitPoint) && splitPoint != kNoParamId) {
        // A table with a split point but no split mode is treated as permanently split. A point of
        // 0.5 gives key 64; that key is painted by both calls and ends in the upper colour. A
        // point of 1.0 gives 128, which is clamped to 127.
        if (splitMode == kNoParamId || value(splitMode) != 0.0f) {
            const std::int32_t p = std::clamp(static_cast<std::int32_t>(value(splitPoint) * 128.0f), 0, 127);
            paint(0, p, kKeyColourLower);
            paint(p, 127, kKeyColourUpper);
        } else {
            paint(0, 127, kKeyColourPlain);
        }
        return;
    }
    const std::uint32_t bass = mandatory(kBassOnOff);
    const std::uint32_t grey = mandatory(kGreyKeys);
    // Either switch repaints the whole keyboard, because the second one moves the boundary that
    // the first one turns on. Keys 21 to 108 are coloured, with the upper part starting at key 60
    // or 48, and the keys outside stay grey.
    if ((id == bass || id == grey) && bass != kNoParamId && grey != kNoParamId) {
        paint(0, 20, kKeyColourGrey);
        if (value(bass) != 0.0f) {
            const std::int32_t top = value(grey) != 0.0f ? 60 : 48;
            paint(21, top - 1, kKeyColourLower);
            paint(top, 108, kKeyColourUpper);
        } else {
            paint(21, 108, kKeyColourPlain);
        }
        paint(109, 127, kKeyColourGrey);
        return;
    }
    const std::uint32_t mode = mandatory(kMidiMode);
    const std::uint32_t lower = mandatory(kLowerSplit);
    const std::uint32_t upper = mandatory(kUpperSplit);
    if (mode == kNoParamId || (id != mode && id != lower && id != upper))
        return;
    // Five modes spread over 0..1 in steps of a quarter: 0.25 gives mode 1 and 1.0 gives mode 4.
    const auto m = static_cast<std::int32_t>(std::lround(value(mode) * 4.0f));
    if (m == 1) {
        if (lower == kNoParamId || upper == kNoParamId)
            return;
        // Grey goes out first, so keys that the three ranges below leave out end up grey.
        paint(0, 127, kKeyColourGrey);
        // Split keys as the keyboard counts them (1 .. 128 over 0..1), taken as bytes.
        std::int32_t a = static_cast<std::uint8_t>(std::lround(value(lower) * 129.0f) - 1);
        // With lower at 0.35, 45.15 rounds to 45 and gives key 44, so keys 36 to 43 are bass. An
        // upper value of 0.5 gives key 64, so 44 to 63 are lower and 64 to 84 upper. A lower value
        // of 0 becomes 255 as a byte: bass then takes 36 to 48 and the lower range is empty.
        a = std::max(a, 36);
        paint(36, std::min(a, 49) - 1, kKeyColourBass);
        std::int32_t b = static_cast<std::uint8_t>(std::lround(value(upper) * 129.0f) - 1);
        // The limit of 85 is one past the last coloured key, so an upper split that high leaves
        // the upper range empty.
        b = std::clamp(b, 36, 85);
        paint(a, b - 1, kKeyColourLower);
        paint(b, 84, kKeyColourUpper);
        return;
    }
    // The split parameters have a say in mode 1 only; in the other modes changing them sends
    // nothing.
    if (id != mode)
        return;
    paint(0, 127, kKeyColourGrey);
    switch (m) {
    case 0:
    case 4: paint(36, 84, kKeyColourUpper); break;
    case 2: paint(36, 48, kKeyColourBass); break;
    case 3: paint(36, 84, kKeyColourLower); break;
    default: paint(0, 127, kKeyColourPlain); break;
    }
}

// Returns true when the id belongs to a button or tab, even if this value causes no action, such
// as a release. False lets ReactToParamChange go on with its other tests.
bool BaseController::ReactToHardwareButton(std::uint32_t id, float value)
{
    std::int32_t button = -1;
    for (std::int32_t index = kSelectPresetTimeout; index <= kSelectTesselFilter && button < 0; ++index) {
        if (id == GetReservedVstParamId(0, index))
            button = index;
    }
    const std::uint32_t firstTab = GetMandatoryParamId(0, kControllerTabSelect1);
    const bool tab = firstTab != kNoParamId && id >= firstTab && id < firstTab + 3;
    if (button < 0 && !tab)
        return false;

    const auto count = [this](const std::string& action) {
        if (mPresetManager)
            mPresetManager->CountUsage("HW", action);
    };
    // Values written back below carry this origin, so they do not count as new presses from the
    // keyboard.
    const auto origin2 = static_cast<std::int32_t>(kChangeFromController);

    if (tab) {
        const auto k = static_cast<std::int32_t>(id - firstTab);
        static constexpr std::array<const char*, 3> kTabActions{"Live", "Part 1", "Part 2"};
        // Only the press is counted, while the flag below follows press and release and so shows
        // whether the button is held.
        if (value > 0.0f)
            count(kTabActions[static_cast<std::size_t>(k)]);
        BrowserHardwareFlags& flags = RequireBrowser().GetHardwareFlags();
        (k == 0 ? flags.mLive : k == 1 ? flags.mPart1 : flags.mPart2) = value > 0.0f;
        return true;
    }
    if (button == kOctMinus || button == kOctPlus) {
        if (value > 0.0f) {
            const std::int32_t step = button == kOctPlus ? 1 : -1;
            count(button == kOctPlus ? "Oct Plus" : "Oct Minus");
            // The two parts are tested separately: if both are selected, one press shifts both.
            if (mParamMappingMgr && mParamMappingMgr->IsHardwareSelected(1))
                ShiftPartOctave(1, step);
            if (mParamMappingMgr && mParamMappingMgr->IsHardwareSelected(2))
                ShiftPartOctave(2, step);
        }
        return true;
    }
    // Handled ahead of the browser lookup, like the octave buttons, so that it works when there is
    // no browser.
    if (button == kSendValuesToController) {
        if (value >= 0.5f && mOutputMidiManager)
            mOutputMidiManager->SendAllValues();
        return true;
    }

    // From here on a browser is required and its absence ends in an exception. Clearing the
    // filters is tested before the busy check and so works while the view is busy; the other
    // buttons then return true, which drops the press instead of keeping it for later.
    PluginBrowserController& browser = RequireBrowser();
    if (button == kClearFilters) {
        if (value >= 0.5f) {
            count("Clear Filter");
            browser.ClearFilters(true);
        }
        return true;
    }
    // The remaining buttons wait while the browser's view is busy.
    if (browser.IsViewBusy())
        return true;
    switch (button) {
    case kSelectPresetTimeout:
        // A value of 0 and the resting value are not turns. A value of 0.52 gives 66 - 64 = 2, but
        // only the sign is used, so a fast turn still moves one preset.
        if (value != 0.0f && value != kRelativeCentre) {
            const std::int32_t offset = static_cast<std::int32_t>(std::lround(value * 127.0f)) - 64;
            browser.BrowsePresets(offset > 0 ? 1 : offset < 0 ? -1 : 0);
            browser.ToggleTimer(1, 1000);
            // Back to the resting value, so that the next turn is again measured from the centre.
            SetParamValue(origin2, id, ParamValue(kRelativeCentre));
        }
        break;
    case kBrowsePreset:
        if (const std::int32_t step = HostEncoderStep(id, value); step != 0) {
            count("Browse Preset");
            const PresetIdentity preset = browser.BrowsePresets(step);
            // If no preset was reached, its name or bank is empty and the display keeps its text.
            if (!preset.mName.empty() && !preset.mBank.empty())
                SetHardwareDisplayText(browser.GetPresetDisplayText(preset));
        }
        break;
    case kValidatePreset:
        // ApplyToggleQuirk can flip stored state, so it must be called once per event and its
        // result used for the whole decision. A press loads the selection; a release shows the
        // preset that is current by then.
        if (ApplyToggleQuirk(id, value) >= 0.5f) {
            count("Validate Preset");
            browser.LoadSelectedPreset();
        } else {
            SetHardwareDisplayText(browser.GetCurrentPresetDisplayText());
        }
        break;
    case kBrowseFilter:
        if (const std::int32_t step = HostEncoderStep(id, value); step != 0) {
            count("Browse Filter");
            SetHardwareDisplayText(browser.BrowseFilters(step).GetHardwareDisplayText());
        }
        break;
    case kValidateFilter:
        if (ApplyToggleQuirk(id, value) >= 0.5f) {
            count("Validate Filter");
            SetHardwareDisplayText(browser.ValidateFilter(true).GetHardwareDisplayText());
        } else {
            SetHardwareDisplayText(browser.GetCurrentFilterEntry().GetHardwareDisplayText());
        }
        break;
    case kSelectMultiFilter:
        // If the browser refuses the selection, the parameter is put back to 0 so that the button
        // does not stay on.
        if (!browser.SelectMultiFilter(value >= 0.5f) && value >= 0.5f)
            SetParamValue(origin2, id, ParamValue(0.0f));
        break;
    case kSelectTesselFilter: {
        // Only odd numbers select something: 3 gives 3 / 2 + 1 = snapshot 2, and 127 gives
        // snapshot 64. Even numbers are ignored. The inner clamp keeps the cast in range, the
        // outer one keeps the number within 0..127.
        const std::int32_t n = std::clamp(static_cast<std::int32_t>(std::clamp(value * 128.0f, -1.0f, 1.0e6f)), 0, 127);
        if (n % 2 == 1) {
            const std::int32_t snapshot = n / 2 + 1;
            count("Snapshot_" + std::to_string(snapshot));
            const std::uint32_t displayId = GetReservedInternalParamId(0, kInternalFilterDisplay);
            const BaseParameter* display = displayId != kNoParamId ? FindBaseParameter(displayId) : nullptr;
            const std::int32_t mode =
                display != nullptr ? ItemIndex(ValueAsFloat(display->GetValue()), display->GetItemCount()) : 0;
            browser.SelectHardwareFilter(mode, snapshot);
        }
        break;
    }
    case kPreviousPreset:
    case kNextPreset: {
        // The held flag is written before the early exit below, since the release has to clear it.
        const bool next = button == kNextPreset;
        (next ? browser.GetHardwareFlags().mNextPressed : browser.GetHardwareFlags().mPreviousPressed) = value > 0.0f;
        if (value == 0.0f)
            break;
        count(next ? "Next" : "Previous");
        if (IsTesselKeyboard() && browser.GetHardwareFlags().mFilterBrowsing)
            SetParamValue(origin2, id, ParamValue(0.0f));
        // The list's ends stop the keyboard's steps, as they stop the toolbar's.
        if (next)
            browser.SelectNextPreset(false);
        else
            browser.SelectPreviousPreset(false);
        SetHardwareDisplayText(browser.GetCurrentFilterEntry().GetHardwareDisplayText());
        break;
    }
    case kActiveFilterPreset:
        if (value >= 0.5f) {
            count("Active Filter Preset");
            const auto [name, text] = browser.ActivateFilterPreset();
            // An empty name means there is nothing to show, and the display is left alone.
            if (!name.empty())
                SetHardwareDisplayText(FormatHardwareDisplayText(browser.GetDisplayTitle(name), text));
        }
        break;
    case kActiveFilterCategory:
        if (value >= 0.5f) {
            count("Active Filter Category");
            const std::string text = browser.ActivateFilterCategory().GetHardwareDisplayText();
            if (!text.empty())
                SetHardwareDisplayText(text);
        }
        break;
    default:
        break;
    }
    return true;
}

// The first press of a key sets the split there, and a further press of that key with another
// value removes it. Pressing a different key moves the split.
void BaseController::ReactToKeyboardNote(std::int32_t note, float value)
{
    // Passed on before the learn checks, so the host keyboard hears of presses and releases even
    // when no split is being learned.
    if (mKeyNotifier != nullptr)
        mKeyNotifier->SendKeyState(note, value > 0.0f);
    if (!mParamMappingMgr || !mParamMappingMgr->IsHardwareSelected(0) || !(value > 0.0f))
        return;
    const std::uint32_t low1 = GetMandatoryParamId(0, kSlot1LowNote);
    const std::uint32_t high1 = GetMandatoryParamId(0, kSlot1HighNote);
    const std::uint32_t low2 = GetMandatoryParamId(0, kSlot2LowNote);
    const std::uint32_t high2 = GetMandatoryParamId(0, kSlot2HighNote);
    // A split needs all four limits; with one missing, nothing is written, so the slots cannot end
    // up half changed.
    if (low1 == kNoParamId || high1 == kNoParamId || low2 == kNoParamId || high2 == kNoParamId)
        return;
    if (mPresetManager)
        mPresetManager->CountUsage("HW", "SplitPoint");
    const auto key = static_cast<std::uint8_t>(note);
    // The same key event again (a host repeating it) changes nothing.
    if (key == mSplitLearnNote && value == mSplitLearnValue)
        return;
    const auto origin = static_cast<std::int32_t>(kChangeFromController);
    // Switching off gives both slots the full range. The key and value are still remembered, so a
    // repeat of this event does not set the split again.
    if (mSplitLearnSet && key == mSplitLearnNote) {
        mSplitLearnSet = false;
        mSplitLearnNote = key;
        mSplitLearnValue = value;
        SetParamValue(origin, low1, ParamValue(0.0f));
        SetParamValue(origin, high1, ParamValue(1.0f));
        SetParamValue(origin, low2, ParamValue(0.0f));
        SetParamValue(origin, high2, ParamValue(1.0f));
        SetHardwareDisplayText("Split Point:\nOff");
        return;
    }
    mSplitLearnSet = true;
    mSplitLearnNote = key;
    mSplitLearnValue = value;
    SetParamValue(origin, low1, ParamValue(0.0f));
    // The pressed key belongs to the second slot. For key 60, slot 1 ends at 59/127 and slot 2
    // starts at 60/127, so the slots neither overlap nor leave a gap.
    SetParamValue(origin, high1, ParamValue(static_cast<float>(note - 1) / 127.0f));
    SetParamValue(origin, low2, ParamValue(static_cast<float>(note) / 127.0f));
    SetParamValue(origin, high2, ParamValue(1.0f));
    SetHardwareDisplayText("Split Point:\n" + MidiNoteName(note));
}

// Makes the chosen item the current controller, then updates what depends on it: the default
// configuration, the stored name and the browser's keyboard flag.
void BaseController::ReactToControllerChoice(const ParamValue& value, std::int32_t origin)
{
    const std::uint32_t choiceId = GetReservedInternalParamId(0, kReservedInternalMidiController);
    const BaseParameter* choice = choiceId != kNoParamId ? FindBaseParameter(choiceId) : nullptr;
    if (choice == nullptr)
        return;
    const std::vector<std::string>& names = choice->GetItemNames();
    const std::int32_t index = ItemIndex(ValueAsFloat(value), names.size());
    const std::string name = names.empty() ? std::string() : names[static_cast<std::size_t>(index)];
    // The controller's own configuration becomes the default one that MIDI learn falls back to.
    SetDefaultConfig(name);
    if (mOutputMidiManager) {
        // This has to come before the call to IsTesselKeyboard below, which reads the current
        // controller name back from this manager.
        mOutputMidiManager->SetCurrentControllerByName(name);
        // A choice the host did not make itself is told to a stand-alone host.
        const std::string& current = mOutputMidiManager->GetCurrentControllerName();
        if (origin != static_cast<std::int32_t>(kChangeFromHost) && !current.empty())
            NotifyStandaloneHost(kStandaloneMidiDevice, current.c_str());
    }

    const std::uint32_t nameId = GetReservedInternalParamId(0, kInternalControllerName);
    if (nameId != kNoParamId && FindBaseParameter(nameId) != nullptr) {
        // The name parameter is a byte field whose length is that of its default value. Longer
        // names are cut and shorter ones filled with zero bytes: a 6-letter name in an 8-byte
        // field gets two.
        const auto size = static_cast<std::size_t>(mParamDescProxy.GetDescriptor(nameId).mDefaultValue.GetByteCount());
        std::string bytes = name.substr(0, size);
        bytes.resize(size, '\0');
        ParamValue text;
        text.SetData(bytes.data(), bytes.size());
        SetParamValue(origin, nameId, text);
    }

    // The browser is made for the maker's keyboard, which browses with it; another choice only
    // updates a browser already made (a new one starts without the keyboard), so that choosing
    // no controller at initialize leaves the database unopened.
    const bool maker = IsTesselKeyboard();
    if (mPresetManager && (maker || mPresetManager->HasBrowser())) {
        PluginBrowserController& browser = RequireBrowser();
        browser.GetHardwareFlags().mMakerKeyboardAttached = maker;
        const std::uint32_t modeId = GetReservedInternalParamId(0, kInternalFilterMode);
        // The filter mode parameter is written as 0 while filters are browsed and as 1 while
        // presets are.
        if (maker && modeId != kNoParamId)
            SetParamValue(static_cast<std::int32_t>(kChangeFromController), modeId,
                          ParamValue(browser.GetHardwareFlags().mFilterBrowsing ? 0.0f : 1.0f));
    }
}

// Moves a part's octave by one step, stopping at the ends, and shows the result on the hardware
// display even if it did not move.
void BaseController::ShiftPartOctave(std::int32_t part, std::int32_t step)
{
    const std::uint32_t id = GetMandatoryParamId(0, part == 1 ? kSlot1TransposeOctave : kSlot2TransposeOctave);
    const BaseParameter* param = id != kNoParamId ? FindBaseParameter(id) : nullptr;
    if (param == nullptr)
        return;
    const std::size_t count = param->GetItemCount();
    // Bytes instead of a number give -1, which both branches below treat as the bottom of the
    // range.
    const float current = param->GetValue().HoldsData() ? -1.0f : param->GetValue().GetFloat();
    std::string text;
    float shifted = 0.0f;
    if (count > 0) {
        // With 7 items and a value of 0.5, 3.5 gives item 3; a step up makes it 4, stored as 4/6 =
        // 0.667.
        const std::int32_t index = std::clamp(ItemIndex(current, count) + step, 0, static_cast<std::int32_t>(count) - 1);
        shifted = ItemValue(index, count);
        const std::vector<std::string>& items = param->GetItemNames();
        text = static_cast<std::size_t>(index) < items.size() ? items[static_cast<std::size_t>(index)] : "";
    } else {
        // An octave given as a plain range (-3 .. 3) instead of items: whole octaves of it.
        const MappingTools::MappedRange& range = mParamDescProxy.GetDescriptor(id).mValueMapping;
        // The range may be given with its ends swapped, while std::clamp needs the lower limit
        // first.
        const float low = std::min(range.minimum, range.maximum);
        const float high = std::max(range.minimum, range.maximum);
        // The value is rounded before the step is added, so one that lay between two octaves lands
        // on a whole one.
        const float octave = std::clamp(std::round(range.NormalizedToValue(std::max(current, 0.0f))) + static_cast<float>(step), low, high);
        shifted = range.ValueToNormalized(octave);
        text = std::to_string(static_cast<int>(octave));
    }
    SetParamValue(static_cast<std::int32_t>(kChangeFromController), id, ParamValue(shifted));
    SetHardwareDisplayText("Part " + std::to_string(part) + " Oct:\n" + text);
}

// Plays a key by writing its note parameter, as if it were an edit made in the editor. Notes
// outside 0..127 and missing parameters are ignored.
void BaseController::PlayKeyboardNote(std::int32_t note, bool on)
{
    const std::uint32_t first = GetMandatoryParamId(0, kKeyboardNote1);
    if (first == kNoParamId || note < 0 || note >= static_cast<std::int32_t>(kKeyboardNotes))
        return;
    const std::uint32_t key = first + static_cast<std::uint32_t>(note);
    const BaseParameter* param = FindBaseParameter(key);
    if (param == nullptr)
        return;
    // Releasing a key that is already up would only send the host an empty edit. A press goes
    // through even if the key is already down.
    if (!param->GetValue().HoldsData() && param->GetValue().GetFloat() == 0.0f && !on)
        return;
    const auto origin = static_cast<std::int32_t>(kChangeFromController);
    // The begin and end calls enclose the write, so the host sees it as one complete gesture.
    BeginEdit(origin, key);
    SetParamValue(origin, key, ParamValue(on ? kPressedKey : 0.0f));
    EndEdit(origin, key);
}

bool BaseController::IsTesselKeyboard() const
{
    if (!mOutputMidiManager)
        return false;
    // The names are compared in full, so a new model counts as one of these keyboards only once
    // its exact name is added here.
    const std::string& name = mOutputMidiManager->GetCurrentControllerName();
    return name == "Tessel mkII" || name == "Tessel mkII 88" || name == "Tessel Essential";
}

// For one pairing of controller and host the incoming value is ignored, and each call returns the
// opposite of the last for that parameter, starting with 1. In all other cases the value passes
// through unchanged.
float BaseController::ApplyToggleQuirk(std::uint32_t paramId, float value)
{
    if (!mOutputMidiManager || mOutputMidiManager->GetCurrentControllerName() != "Vindle"
        || GetHostKind() != kHostBitwigStudio)
        return value;
    // Process-wide, message thread only: the keyboard's buttons are shared by every instance.
    static std::unordered_map<std::uint32_t, float> toggles;
    const auto found = toggles.find(paramId);
    const float result = found == toggles.end() || found->second == 0.0f ? 1.0f : 0.0f;
    toggles[paramId] = result;
    return result;
}

std::int32_t BaseController::GetHostKind() const
{
    // A negative value means not yet detected. The result is kept, so detection does not run again
    // for each button event.
    if (mHostKind < 0)
        mHostKind = DetectHostType();
    return mHostKind;
}

std::string BaseController::MidiNoteName(std::int32_t note)
{
    static constexpr std::array<const char*, 12> kPitches{"C", "C#", "D", "D#", "E", "F",
                                                          "F#", "G", "G#", "A", "A#", "B"};
    if (note < 0 || note > 127)
        return {};
    // Octaves are numbered so that note 60 is C3: 60 / 12 - 2 = 3. Note 0 is therefore C-2 and
    // note 127 is G8.
    return std::string(kPitches[static_cast<std::size_t>(note % 12)]) + std::to_string(note / 12 - 2);
}

} // namespace Kestova::WrapperLib
