/*
 * Tells the host which parameter each MIDI controller moves, and turns moves of the helper
 * parameters back into controller messages. A helper id packs channel and controller into one
 * number: getMidiControllerAssignment builds it, and HandleMidiHelperChange takes it apart, then
 * tries RPN assembly, bank select, learn and the assigned parameter in that order. The learn
 * methods share one target and one on/off state, kept in reserved internal parameters or, where
 * the description has none, in member fields. Learned assignments go through SetMIDICCAssigned,
 * which publishes the change and can make the host ask for its mapping again.
 */
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

// MIDI controllers through the host's MIDI mapping: which helper parameter stands for each
// (channel, controller), what a moved helper drives (RPN/NRPN, bank select, learn, the assigned
// parameter), and the controller's side of MIDI learn. Message thread, like every edit-controller
// call of the host.

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

// Stride of the helper ids: the ids of one channel lie together, followed by those of the next.
// Building and splitting an id must use this same number.
constexpr std::int32_t kControllersPerChannel = static_cast<std::int32_t>(kMidiCCHelperControllers);
constexpr std::int32_t kMidiChannels = 16;
// 64/127 as a float: "no move" of a relative controller.
constexpr float kRelativeCentre = 0.503937f;
// Marks an RPN byte that has not arrived. It lies above the 7-bit range, so the test "< 128" also
// tells whether a byte was received.
constexpr std::uint8_t kNoByte = 0xFF;

// Reserved and mandatory table positions used here.
constexpr std::int32_t kInternalMidiAssign = 2;
// This parameter holds the id of the parameter waiting for a controller, stored as a float, with
// -1 for none.
constexpr std::int32_t kInternalLearnTarget = 3;
// This parameter takes a byte block, the AssignmentChangeRecord that SetMIDICCAssigned fills.
constexpr std::int32_t kInternalAssignmentChanged = 4;
constexpr std::int32_t kVstBrowsePreset = 5;
constexpr std::int32_t kVstBrowseFilter = 7;
// Counts in the mandatory table, not in the reserved ones, so it goes with GetMandatoryParamId.
constexpr std::int32_t kMandatoryMpeEnabled = 39;

std::int32_t Round127(float x)
{
    // Rounds to the nearest step, halves away from zero: 0.5 gives 63.5 and so 64. Nothing is
    // clamped here; callers that need a byte clamp the result themselves.
    return static_cast<std::int32_t>(std::lround(x * 127.0f));
}

bool IsRpnController(std::int32_t n)
{
    // 98 and 99 carry the low and high half of an NRPN number, 100 and 101 those of an RPN number,
    // and 38 and 6 the low and high half of the data.
    return n == 98 || n == 99 || n == 100 || n == 101 || n == 6 || n == 38;
}

// The value of a float parameter; `fallback` for a missing one or one that holds bytes.
float FloatOf(const BaseParameter* param, float fallback)
{
    if (param == nullptr || param->GetValue().HoldsData())
        return fallback;
    return param->GetValue().GetFloat();
}

// A parameter with items read as an item index (0 without items).
std::int32_t ItemIndexOf(const BaseParameter* param)
{
    if (param == nullptr)
        return 0;
    const auto count = static_cast<std::int32_t>(param->GetItemCount());
    if (count <= 0)
        return 0;
    // With 17 items, 0.25 gives floor(4.25) = item 4. A value of 1.0 gives 17, one past the end,
    // which the outer clamp brings back to 16.
    const float scaled = std::floor(FloatOf(param, 0.0f) * static_cast<float>(count));
    // The inner clamp comes before the cast because converting a float outside the integer's range
    // is undefined.
    return std::clamp(static_cast<std::int32_t>(std::clamp(scaled, -1.0f, 1.0e6f)), 0, count - 1);
}

} // namespace

// ---- The host's MIDI mapping ------------------------------------------------------------------

tresult PLUGIN_API BaseController::getMidiControllerAssignment(int32 busIndex, int16 channel, Vst::CtrlNumber controller,
                                                               Vst::ParamID& id)
{
    // No exception may cross the plug-in interface into the host, so both handlers log and end in
    // kResultFalse, which the host reads as "not mapped".
    try {
        KLOG_WHEN_ENABLED("midi", LOG_INFO, "BaseController::getMidiControllerAssignment : Move a midi controller");
        auto* self = this;
        const auto param = [self](const std::string& name) -> BaseParameter* {
            // Names are resolved on each call, and a name the description lacks gives null. Every
            // use below therefore has a default or tests the pointer.
            const std::int32_t found = self->ResolveParamName(name);
            return found >= 0 ? self->FindExistingParameter(static_cast<std::uint32_t>(found)) : nullptr;
        };
        const std::int32_t ch = channel;
        const std::int32_t n = controller;
        const std::uint32_t mpeId = GetMandatoryParamId(0, kMandatoryMpeEnabled);
        const bool mpe = mpeId != kNoParamId && FloatOf(FindExistingParameter(mpeId), 0.0f) > 0.5f;
        const std::uint32_t filterId = GetReservedInternalParamId(0, kReservedInternalMidiChannel);
        // Item 0 accepts every channel and item k accepts channel k - 1, since the host counts
        // channels from 0. A missing parameter counts as item 0.
        const std::int32_t filter = filterId != kNoParamId ? ItemIndexOf(FindExistingParameter(filterId)) : 0;

        // With item 4 selected, only channel 3 passes. MPE skips this test because its notes are
        // spread over several channels; the zone test below takes its place.
        if (!mpe && filter != 0 && filter != ch + 1)
            return kResultFalse;

        if (busIndex == 0) {
            if (mpe) {
                // The global channel sits at one end of the range, 0 or 15, and the note channels
                // extend from it towards the other end.
                const std::int32_t global = FloatOf(param("MPE_GlobalChannel"), 0.0f) > 0.5f ? 15 : 0;
                const BaseParameter* slide = param("MPE_SlideCC");
                const std::int32_t slideCC =
                    slide != nullptr ? std::clamp(static_cast<std::int32_t>(std::floor(FloatOf(slide, 0.0f) * 120.0f)), 0, 119)
                                     : 74;
                const BaseParameter* zoneParam = param("MPE_NoteChannelsNb");
                const std::int32_t zone =
                    zoneParam != nullptr
                        ? 1 + std::clamp(static_cast<std::int32_t>(std::floor(FloatOf(zoneParam, 0.0f) * 15.0f)), 0, 14)
                        : 15;
                // A stored 0.5 gives 1 + floor(7.5) = 8 note channels: channels 0 to 8 with global
                // channel 0, or 7 to 15 with global channel 15. The global channel itself is
                // inside the zone.
                const bool inZone = global == 0 ? (ch >= 0 && ch <= zone) : (ch >= 15 - zone && ch <= 15);
                if (!inZone)
                    return kResultFalse;
                // When another controller plays the slide role, a real controller 74 must not pass
                // for slide, so it skips this look-up and goes on to the ordinary mapping.
                if (!(n == 74 && slideCC != 74)) {
                    std::uint32_t index = 0;
                    // The table knows slide as 74, so the chosen slide controller is looked up
                    // under that number; with slideCC 1, controller 1 is searched as 74. The
                    // global channel is searched as -1. A return of 0 means found.
                    if (mParamDescProxy.FindMidiAssignment(ch == global ? -1 : ch, n == slideCC ? 74 : n, index) == 0) {
                        id = MakeParamId(0, index);
                        return kResultOk;
                    }
                }
            }
            // A controller bound to a parameter hosts cannot see (All Notes Off, All Sound Off)
            // goes through its helper, which every host can give.
            std::uint32_t vstIndex = 0;
            if (mParamDescProxy.GetVstIdForMidiMapping(n, vstIndex) == 0 && (vstIndex & kInternalParamBit) == 0) {
                Vst::ParamID hit = MakeParamId(0, vstIndex);
                // The two-part rule applies only when the description has both channel parameters;
                // otherwise the plain mapping stands.
                const BaseParameter* slot1 = param("Slot1_MidiChannel");
                const BaseParameter* slot2 = param("Slot2_MidiChannel");
                if (slot1 != nullptr && slot2 != nullptr) {
                    const auto listens = [ch](const BaseParameter* p) {
                        const std::int32_t item = ItemIndexOf(p);
                        return item == 0 || item == ch + 1;
                    };
                    // If both parts listen to this channel the common parameter stays, and if
                    // neither does the controller is not mapped at all.
                    const bool first = listens(slot1);
                    const bool second = listens(slot2);
                    if (!first && !second)
                        return kResultFalse;
                    if (first != second) {
                        // Only one part listens: its own stand-in for the controller, when the
                        // description has one; none means the host should not map it.
                        const std::string name = (second ? "OnlySlot2_" : "OnlySlot1_")
                                                 + mParamDescProxy.GetDescriptor(hit).mName;
                        const std::int32_t alternative = ResolveParamName(name);
                        if (alternative < 0)
                            return kResultFalse;
                        hit = static_cast<Vst::ParamID>(alternative);
                    }
                }
                id = hit;
                return kResultOk;
            }
        }

        // No fixed mapping applied, so the controller gets its own helper parameter. A negative
        // first index means that the description has no helpers.
        const std::int32_t first = mParamDescProxy.GetFirstMIDICCHelperVstIndex();
        if (n < 0 || n >= kControllersPerChannel || ch < 0 || ch >= kMidiChannels || first < 0)
            return kResultFalse;
        // A single sound inside the multi-instrument host keeps its preset-saved settings to
        // itself: a controller learned on one of them does not reach the host's mapping (MIDI
        // learn still takes it).
        if (mPresetManager && !IsMIDILearnOn()) {
            const JuceKestovaLib::PresetDataId& edited = mPresetManager->GetEditedPresetId();
            if (JuceKestovaLib::IsHostInstrument(edited.mInstrumentId) && edited.mMode == 0) {
                // Asks which parameter holds this controller in the current configuration; -1
                // means that it is free and the helper can be given out.
                const std::int32_t holder = GetAssignedParamForController(n, ch, 0);
                std::int32_t slot = -1;
                if (holder >= 0 && mParamDescProxy.GetSlotIdFromParamId(static_cast<std::uint32_t>(holder), slot)
                    && slot == 0) {
                    const ParamDescriptor& d = mParamDescProxy.GetDescriptor(static_cast<std::uint32_t>(holder));
                    if (!d.mMappable && d.HasStorageFlag(kSavedInPreset))
                        return kResultFalse;
                }
            }
        }
        // For channel 2 and controller 7 the id is first + 2 * kControllersPerChannel + 7.
        // HandleMidiHelperChange recovers both with a division and a remainder, so the two must
        // change together.
        id = static_cast<Vst::ParamID>(first + ch * kControllersPerChannel + n);
        return kResultOk;
    } catch (const std::exception& error) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "getMidiControllerAssignment failed: ", error.what());
    } catch (...) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "getMidiControllerAssignment failed");
    }
    return kResultFalse;
}

// ---- A helper parameter moved -----------------------------------------------------------------

tresult BaseController::HandleMidiHelperChange(std::uint32_t helperId, float x, std::int32_t channelFilter)
{
    // Ids below the first helper are refused before the unsigned subtraction below, which would
    // otherwise wrap to a huge offset.
    const std::int32_t first = mParamDescProxy.GetFirstMIDICCHelperVstIndex();
    if (first < 0 || helperId < static_cast<std::uint32_t>(first))
        return kResultFalse;
    // The helper takes the raw position first, whatever becomes of the move: several branches
    // below return early, and the stored value must still follow the controller.
    MidiHelperParam* helper = FindHelperParam(helperId);
    if (helper != nullptr)
        helper->StoreHostNormalized(x);
    const auto offset = static_cast<std::int32_t>(helperId - static_cast<std::uint32_t>(first));
    const std::int32_t n = offset % kControllersPerChannel;
    const std::int32_t c = offset / kControllersPerChannel;
    KLOG_WHEN_ENABLED("midi", LOG_INFO,
                      "Kestova::WrapperLib::BaseController::setParamNormalized[1753] MidiAssignment Parameter: midi cc ",
                      n, " chan ", c, " val ", x);

    if (IsRpnController(n)) {
        const auto v = static_cast<std::uint8_t>(std::clamp(Round127(x), 0, 127));
        // Data bytes from one channel must not complete a message on another, so a change of
        // channel drops them. The number bytes stay as they are.
        if (c != mRpnChannel) {
            mRpnDataMsb = kNoByte;
            mRpnDataLsb = kNoByte;
            mRpnChannel = c;
        }
        // A new number byte discards data collected so far, which belonged to the previous number,
        // and records which of the two number spaces is in use.
        const auto number = [&](std::uint8_t& byte, bool nrpn) {
            byte = v;
            mRpnIsNrpn = nrpn ? 1 : 0;
            mRpnDataMsb = kNoByte;
            mRpnDataLsb = kNoByte;
        };
        switch (n) {
        case 98: number(mRpnNumberLsb, true); break;
        case 99: number(mRpnNumberMsb, true); break;
        case 100: number(mRpnNumberLsb, false); break;
        case 101: number(mRpnNumberMsb, false); break;
        case 38: mRpnDataLsb = v; break;
        default: mRpnDataMsb = v; break;
        }
        // Only controller 6 completes a message, so the low data byte (38) has to arrive before
        // it. For example 101=0, 100=1, 38=0, 6=64 gives number 1 and value 64 * 128 = 8192. Until
        // all four bytes are there, these controllers go on below like ordinary ones.
        if (n == 6 && mRpnNumberMsb < 128 && mRpnNumberLsb < 128 && mRpnDataMsb < 128 && mRpnDataLsb < 128) {
            RpnMessage message;
            message.number = mRpnNumberMsb * 128 + mRpnNumberLsb;
            message.value = mRpnDataMsb * 128 + mRpnDataLsb;
            message.nrpn = mRpnIsNrpn != 0;
            message.channel = c;
            if (message.number >= 0x4000 || message.value >= 0x4000)
                KLOG_WHEN_ENABLED("midi", LOG_WARNING, "RPN/NRPN message creation problem after concatenation");
            std::int32_t target = -1;
            float value = 0.0f;
            // A message that no assignment takes leaves the assembled bytes in place;
            // HandleRpnMessage clears them only on success.
            if (!HandleRpnMessage(target, value, message))
                return kResultFalse;
            SetParamValue(static_cast<std::int32_t>(kChangeFromMidiController), static_cast<std::uint32_t>(target),
                          ParamValue(value));
            return kResultOk;
        }
    }

    // The low half of a bank select is swallowed here, before learn, so it neither selects a bank
    // nor gets assigned to a parameter.
    if (n == 32)
        return kResultOk;
    // The high half selects the playlist bank directly: a position of 3/127 gives bank 3. It also
    // returns before learn.
    if (n == 0) {
        KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Midi message catch to select a bank ", 0, " chan ", c, " val ", x);
        // The same rule as in the mapping: 0 accepts every channel, otherwise the filter is the
        // channel plus one. A filtered message still counts as handled.
        if (channelFilter == 0 || channelFilter == c + 1) {
            const std::int32_t bank = Round127(x);
            if (mPresetManager)
                mPresetManager->CountUsage("Preset", "CC MSB");
            PluginBrowserController* browser = mPresetManager ? mPresetManager->GetBrowserController() : nullptr;
            if (browser == nullptr)
                throw std::runtime_error("The preset Browser Controller hasn't been created yet");
            // Without a playlist, or with a bank number past the last one, the current bank stays.
            if (PlaylistController* playlist = browser->FindPlaylistController();
                playlist != nullptr && bank >= 0 && bank < playlist->GetBankCount())
                playlist->SetCurrentBank(bank);
        }
        return kResultOk;
    }

    // Learning runs before the assignment is read, so the very move that teaches a controller
    // already drives its new parameter.
    LearnController(n, c);

    std::int32_t target = -1;
    float lo = 0.0f;
    float hi = 1.0f;
    bool relative = false;
    std::int32_t mode = 0;
    GetAssignmentInfo(n, c, target, lo, hi, relative, mode, true);
    if (target == -1) {
        KLOG_WHEN_ENABLED("midi", LOG_INFO, " Param midi ", helperId, " not assigned");
        return kResultOk;
    }
    const auto targetId = static_cast<std::uint32_t>(target);
    // For the two browse parameters the helper goes back to the middle, replacing the position
    // stored at the top. The move itself is still worked out from x.
    if (helper != nullptr
        && (targetId == GetReservedVstParamId(0, kVstBrowsePreset) || targetId == GetReservedVstParamId(0, kVstBrowseFilter)))
        helper->StoreHostNormalized(0.5);

    // Maps the full travel of the controller onto the assigned range: with lo 0.25 and hi 0.75, x
    // = 1 gives 0.75.
    const float scaled = lo + (hi - lo) * x;
    float result = scaled;
    if (mode == JuceKestovaLib::kTakeoverLegacyRelative)
        ConvertMidiValue(kMessageThreadBank, n, c, mode, scaled, result);
    // The relative flag outranks the take-over mode: a result converted just above is replaced
    // here.
    if (relative) {
        const BaseParameter* param = FindExistingParameter(targetId);
        if (param == nullptr || param->GetValue().HoldsData())
            return kResultFalse;
        // The distance from the centre is the step, scaled by the range. With range 0 to 1 and the
        // parameter at 0.5, x = 65/127 adds about 0.0079 and x = 63/127 takes away as much.
        const float moved = param->GetValue().GetFloat() + (x - kRelativeCentre) * (hi - lo);
        result = std::min(std::max(moved, lo), hi);
    } else if (mode != JuceKestovaLib::kTakeoverLegacyRelative) {
        const BaseParameter* param = FindExistingParameter(targetId);
        if (param == nullptr || param->GetValue().HoldsData())
            return kResultFalse;
        float taken = param->GetValue().GetFloat();
        // Listeners (the editor's take-over display) hear where the controller is, nothing is stored.
        SetParamValue(static_cast<std::int32_t>(kChangeNotifyOnly), targetId, ParamValue(scaled));
        // The conversion starts from the parameter's present value in `taken`. A false return
        // means that the controller does not drive the parameter yet, so the parameter keeps its
        // value and the move counts as handled.
        if (!ConvertMidiValue(kMessageThreadBank, n, c, mode, scaled, taken))
            return kResultOk;
        result = taken;
    }
    // This origin matters: SetParamValue looks for it when deciding whether to pass the change on
    // to the host as a gesture.
    SetParamValue(static_cast<std::int32_t>(kChangeFromMidiController), targetId, ParamValue(result));
    ShowMidiControlledParam(targetId, result);
    return kResultOk;
}

bool BaseController::HandleRpnMessage(std::int32_t& paramId, float& value, const RpnMessage& message)
{
    // RPN assignments are looked up in the configuration chosen by `true`, while learn reads and
    // writes through selector 0, that is `false`. An unnamed configuration is treated as having
    // none.
    const JuceKestovaLib::MidiAssignmentConfig& defaults = GetCurrentConfig(true);
    if (defaults.GetName().empty())
        return false;
    const JuceKestovaLib::MidiRPNAssignment* found =
        defaults.FindRPNAssignment(message.number, message.channel, message.nrpn);
    if (found == nullptr || found->paramId == -1)
        return false;
    const ParamDescriptor& d = mParamDescProxy.GetDescriptor(static_cast<std::uint32_t>(found->paramId));
    float normalized = 0.0f;
    if (message.value < 16384) {
        // 14-bit values from 8192 up stand for negative numbers.
        const float s = message.value < 8192 ? static_cast<float>(message.value) / 8192.0f
                                             : static_cast<float>(message.value) / 8192.0f - 2.0f;
        // A scale factor of 0 counts as 1, which keeps the division below defined. A value of 4096
        // gives s = 0.5, and with a factor of 2 the value mapping receives 0.25; 12288 gives 1.5 -
        // 2 = -0.5.
        const float scale = d.mRpnScaleFactor != 0.0f ? d.mRpnScaleFactor : 1.0f;
        normalized = d.mValueMapping.ValueToNormalized(s / scale);
    }
    KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "<== MSB : ", static_cast<int>(mRpnDataMsb), " LSB : ",
                      static_cast<int>(mRpnDataLsb), " / Param : ", message.number, " / ValueNorm : ", normalized,
                      " / Data Received : ", message.value);
    // The message is used up, so the next one must send its number again. The log line above reads
    // these bytes and has to stay ahead of the reset.
    mRpnNumberMsb = kNoByte;
    mRpnNumberLsb = kNoByte;
    mRpnDataMsb = kNoByte;
    mRpnDataLsb = kNoByte;
    mRpnIsNrpn = 0;
    paramId = found->paramId;
    value = normalized;
    return true;
}

// ---- MIDI learn -------------------------------------------------------------------------------

std::int32_t BaseController::GetAssignedParamForController(std::int32_t controller, std::int32_t channel,
                                                           std::int32_t selector) const
{
    // A selector of 0 picks the same configuration as `false` and anything else the one for
    // `true`. The result is -1 for a free controller.
    return GetCurrentConfig(selector != 0).GetAssignedParamId(controller, channel);
}

// Gives the controller just moved to the waiting parameter. One controller serves one parameter
// here and the reverse, so both old ties are cut first: if controller 7 drives A and the target B
// has controller 10, A loses 7, B loses 10, then B gets 7. Only the last step notifies the host,
// which therefore rereads its mapping once.
bool BaseController::LearnController(std::int32_t controller, std::int32_t channel)
{
    const std::int32_t target = MIDICCAssignmentParamChanged();
    if (target < 0 || !IsMIDILearnOn() || !IsControllerLearnable(controller, channel))
        return false;
    const std::int32_t holder = GetAssignedParamForController(controller, channel, 0);
    // While learn stays on, each further move of the same controller ends here, without a new
    // record or a host restart.
    if (holder == target)
        return false;
    if (holder != -1)
        SetMIDICCAssigned(holder, -1, -1, 0, false);
    std::int32_t previousController = -1;
    std::int32_t previousChannel = -1;
    if (GetControllerForParam(target, previousController, previousChannel, false))
        SetMIDICCAssigned(target, -1, -1, 0, false);
    return SetMIDICCAssigned(target, controller, channel, 0, true);
}

bool BaseController::SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel)
{
    return SetMIDICCAssigned(paramId, controller, channel, 0, true);
}

// Changes the assignment in the base class, then publishes what changed. A controller of -1
// removes the parameter's assignment. If the base class refuses, neither the record nor the host
// notification goes out.
bool BaseController::SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                       std::int32_t selector, bool notifyHost)
{
    if (!MidiConfigManager::SetMIDICCAssigned(paramId, controller, channel))
        return false;
    AssignmentChangeRecord record{};
    record.selector = static_cast<std::uint8_t>(selector);
    if (controller == -1) {
        record.paramId = paramId;
        record.controller = -1;
        record.channel = -1;
        record.min = 0.0f;
        record.max = 1.0f;
        record.relative = 0;
    } else {
        const JuceKestovaLib::MidiAssignmentConfig& config = GetCurrentConfig(selector != 0);
        // Read back from the configuration after the change, so the record shows what was really
        // stored, including range and flag.
        record.paramId = config.GetAssignedParamId(controller, channel);
        record.controller = controller;
        record.channel = channel;
        record.min = config.GetAssignmentMin(controller, channel);
        record.max = config.GetAssignmentMax(controller, channel);
        record.relative = config.IsAssignmentFlagSet(controller, channel) ? 1 : 0;
    }
    // Internal ids read as negative numbers; -1 alone means "none".
    const std::int32_t recordId = GetAssignmentDataParamId();
    if (recordId != -1) {
        ParamValue bytes;
        // The record travels as raw bytes. SetParamValue refuses a block longer than the
        // parameter's default unless the parameter is of variable size, so a larger record needs a
        // larger default in the description.
        bytes.SetData(&record, sizeof(record));
        SetParamValue(static_cast<std::int32_t>(kChangeFromController), static_cast<std::uint32_t>(recordId), bytes);
    }
    // On this flag the host calls getMidiControllerAssignment again for its controllers; without
    // it, it would keep using the old mapping.
    if (notifyHost && componentHandler != nullptr)
        NotifyHostRestart(Vst::kMidiCCAssignmentChanged);
    return true;
}

int BaseController::DeleteConfig(const std::string& name)
{
    // The learn target is dropped first, so no parameter is left waiting when the configurations
    // change.
    ClearLastSelectedParameterId();
    return MidiConfigManager::DeleteConfig(name);
}

// Reacts to the parameter the user picked while learning: makes it the learn target, or with
// `clear` removes its controller. Parameters that are not MIDI-assignable and internal ones are
// turned away, and nothing is assigned while learn is off.
void BaseController::SetLastSelectedParameterId(std::int32_t paramId, bool clear, bool toggleLearn)
{
    // Touching the learn switch itself while learn is on only clears the target; the switch must
    // not become a target of its own.
    if (paramId == GetMIDILearnParamId() && IsMIDILearnOn()) {
        ClearLastSelectedParameterId();
        return;
    }
    // -1 is "none"; internal ids read as negative numbers and are refused below.
    if (paramId == -1)
        return;
    const auto id = static_cast<std::uint32_t>(paramId);
    const ParamDescriptor& d = mParamDescProxy.GetDescriptor(id);
    if (!d.HasStorageFlag(kMidiAssignable))
        return;
    if ((id & kInternalParamBit) != 0) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR,
                          "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignement on a "
                          "internal parameter ",
                          d.mName);
        return;
    }
    // With `clear` false this turns learn on and the call goes on to set the target. With `clear`
    // true it turns learn off and the check below ends the call.
    if (toggleLearn)
        SetMIDILearn(!clear);
    if (!IsMIDILearnOn())
        return;
    if (clear)
        SetMIDICCAssigned(paramId, -1, -1, 0, true);
    else
        SetLearnTarget(paramId);
}

// Offers a touched parameter to macro assignment first and to MIDI learn only if that declines, so
// one touch never serves both. The result tells whether the touch was taken.
bool BaseController::NotifyParamTouched(std::uint32_t paramId)
{
    if (AssignTouchedParamToMacro(paramId))
        return true;
    if (!IsMIDILearnOn())
        return false;
    SetLastSelectedParameterId(static_cast<std::int32_t>(paramId), false, false);
    // SetLastSelectedParameterId may refuse without saying so, hence the target is read back and
    // compared.
    return IsMIDILearnOn() && MIDICCAssignmentParamChanged() == static_cast<std::int32_t>(paramId);
}

std::int32_t BaseController::GetEngineBinding(std::uint32_t paramId) const
{
    std::int32_t slot = -1;
    if (!mParamDescProxy.GetSlotIdFromParamId(paramId, slot) || slot != 0)
        return -1;
    // Only a named slot 0 parameter that is sent to the engine has a binding to report; everything
    // else gives -1.
    const ParamDescriptor& d = mParamDescProxy.GetDescriptor(paramId);
    return d.mSentToEngine && !d.mName.empty() ? d.mEngineBinding : -1;
}

// While a macro mapping is being assigned, makes the touched parameter part of it. Returns false
// when the touch is not meant for macros, so that NotifyParamTouched can go on to learn.
bool BaseController::AssignTouchedParamToMacro(std::uint32_t paramId)
{
    ParamMappingMgr* macros = mParamMappingMgr.get();
    if (macros == nullptr || !macros->IsMappingInProgress() || (paramId & kInternalParamBit) != 0)
        return false;
    const ParamDescriptor& d = mParamDescProxy.GetDescriptor(paramId);
    // The switch of assignment mode itself, a macro and a parameter the description keeps out
    // are no targets.
    const std::int32_t mode = ResolveParamName("MapAssignModeOn");
    const std::uint32_t modeId = mode >= 0 ? static_cast<std::uint32_t>(mode) : kNoParamId;
    if (paramId == modeId || (d.mMappable && d.mMappingCount > 1) || !d.mMapAssignable)
        return false;
    const std::int32_t source = macros->GetAssignTargetParamId();
    const auto id = static_cast<std::int32_t>(paramId);
    // The test for -1 must come first, because the descriptor look-up needs a real id. With no
    // source chosen, or one that is or feeds a macro, the parameter is assigned to the macro
    // itself.
    if (source == -1 || mParamDescProxy.GetDescriptor(static_cast<std::uint32_t>(source)).mMappingCount > 1
        || macros->SourceTargetsMacro(source)) {
        macros->AssignParamToMacro(id);
    } else {
        // An ordinary source is mapped straight to the touched parameter. That completes the
        // assignment, so the assign mode is switched off, if the description has such a switch.
        macros->SetMapping(source, id, 0);
        macros->SetAssignTargetParam(id);
        if (modeId != kNoParamId)
            SetParamValue(static_cast<std::int32_t>(kChangeFromController), modeId, ParamValue(0.0f));
    }
    return true;
}

void BaseController::ClearLastSelectedParameterId()
{
    SetLearnTarget(-1);
}

// Returns the parameter waiting for a controller, or -1. Reads from the reserved parameter when it
// exists and from mLearnTarget otherwise; SetLearnTarget makes the same choice, so both look in
// the same place.
std::int32_t BaseController::MIDICCAssignmentParamChanged() const
{
    const std::uint32_t id = GetReservedInternalParamId(0, kInternalLearnTarget);
    const BaseParameter* param = id != kNoParamId ? const_cast<BaseController*>(this)->FindExistingParameter(id) : nullptr;
    if (param == nullptr)
        return mLearnTarget;
    const ParamValue& value = param->GetValue();
    if (!value.HoldsData())
        return static_cast<std::int32_t>(value.GetFloat());
    KLOG_WHEN_ENABLED("internal", LOG_ERROR, "GetFloat called on a ParamValue containing data.");
    if (value.GetByteCount() == sizeof(float))
        return 0;
    KLOG_WHEN_ENABLED("midi", LOG_DEBUG,
                      "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
    return -1;
}

void BaseController::SetLearnTarget(std::int32_t paramId)
{
    const std::uint32_t id = GetReservedInternalParamId(0, kInternalLearnTarget);
    // The id is carried as a float, which represents whole numbers exactly only up to 16777216; -1
    // comes through unchanged.
    if (id != kNoParamId && FindExistingParameter(id) != nullptr)
        SetParamValue(static_cast<std::int32_t>(kChangeFromController), id, ParamValue(static_cast<float>(paramId)));
    else
        mLearnTarget = paramId;
    // Sent after the new target is stored, so a listener that asks for it gets the new one.
    NotifyLearnTargetChanged(paramId);
}

bool BaseController::IsMIDILearnOn() const
{
    const std::uint32_t id = GetReservedInternalParamId(0, kInternalMidiAssign);
    const BaseParameter* param = id != kNoParamId ? const_cast<BaseController*>(this)->FindExistingParameter(id) : nullptr;
    if (param == nullptr)
        return mMidiLearnOn;
    // Any value above 0 counts as on, unlike the MPE switches above, which need more than 0.5.
    return FloatOf(param, 0.0f) > 0.0f;
}

void BaseController::SetMIDILearn(bool on)
{
    const std::uint32_t id = GetReservedInternalParamId(0, kInternalMidiAssign);
    if (id != kNoParamId && FindExistingParameter(id) != nullptr)
        SetParamValue(static_cast<std::int32_t>(kChangeFromController), id, ParamValue(on ? 1.0f : 0.0f));
    else
        mMidiLearnOn = on;
    // Refreshes the atomic copy after the change, from the state read back rather than from `on`.
    // Other threads can test it without looking up a parameter.
    mLearnArmed.store(IsMIDILearnOn(), std::memory_order_release);
}

std::int32_t BaseController::GetMIDILearnParamId() const
{
    const std::uint32_t id = GetReservedInternalParamId(0, kInternalMidiAssign);
    // The caller must compare with -1 exactly: a valid internal id is also negative once it is
    // read as a signed number.
    return id == kNoParamId ? -1 : static_cast<std::int32_t>(id);
}

std::int32_t BaseController::GetAssignmentDataParamId() const
{
    const std::uint32_t id = GetReservedInternalParamId(0, kInternalAssignmentChanged);
    return id == kNoParamId ? -1 : static_cast<std::int32_t>(id);
}

std::int32_t BaseController::GetLearnTargetParamId() const
{
    const std::uint32_t id = GetReservedInternalParamId(0, kInternalLearnTarget);
    return id == kNoParamId ? -1 : static_cast<std::int32_t>(id);
}

// ---- Hardware encoders ------------------------------------------------------------------------

std::int32_t BaseController::HostEncoderStep(std::uint32_t paramId, float value)
{
    // Turns a knob's value into a step of -1, 0 or 1. The generic controller sends absolute
    // positions, so its direction comes from comparison; others are read as encoders that report
    // their distance from the centre.
    if (mOutputMidiManager && mOutputMidiManager->GetCurrentControllerName() == "Generic MIDI Controller") {
        // Absolute knobs: the direction of the move since the last value seen (process-wide, as
        // the knob is shared by every instance). Message thread only.
        static std::unordered_map<std::uint32_t, float> lastSeen;
        const auto [entry, inserted] = lastSeen.try_emplace(paramId, value);
        // The first value seen for a parameter has nothing to compare with, so it only sets the
        // starting point.
        if (inserted)
            return 0;
        const float before = entry->second;
        entry->second = value;
        if (value > before)
            return 1;
        if (value < before)
            return -1;
        // A repeated value usually means a knob at its end stop: 1.0 again keeps stepping up and
        // 0.0 again keeps stepping down.
        return value > 0.5f ? 1 : -1;
    }
    // The exact comparison works because the centre is written below from this same constant; when
    // that value comes back, it is no step.
    if (value == kRelativeCentre || value == 0.0f)
        return 0;
    // Gives one step per message, however fast the turn: 65/127 gives 1, 70/127 gives 6 and is cut
    // to 1, and 60/127 gives -1.
    const std::int32_t step = std::clamp(Round127(value) - 64, -1, 1);
    // Puts the parameter back to the centre, so the next turn, even with the same value, is a
    // change again.
    SetParamValue(static_cast<std::int32_t>(kChangeFromController), paramId, ParamValue(kRelativeCentre));
    return step;
}

} // namespace Kestova::WrapperLib
