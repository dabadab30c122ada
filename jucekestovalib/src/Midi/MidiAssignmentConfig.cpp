#include "jucekestovalib/src/Midi/MidiAssignmentConfig.h"

#include <utf8.h>

#include <cmath>
#include <iterator>
#include <utility>

namespace Kestova::JuceKestovaLib {

std::string CutUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the sequence that was cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

std::int32_t MidiAssignmentConfig::ControllerKey(std::int32_t controller, std::int32_t channel)
{
    if (controller < 0 || controller >= kNbControllersPerChannel || channel < 0 || channel >= kNbChannels)
        return -1;
    return controller + channel * kNbControllersPerChannel;
}

std::int32_t MidiAssignmentConfig::RPNKey(std::int32_t number, std::int32_t channel)
{
    if (number < 0 || number >= kNbRPNNumbers || channel < 0 || channel >= kNbChannels)
        return -1;
    return number + channel * kNbRPNNumbers;
}

std::int32_t MidiAssignmentConfig::ToSteps(float value, float steps, std::int32_t nanSteps)
{
    if (std::isnan(value))
        return nanSteps;
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    const float product = clamped * steps; // single precision, as the stored ranges always were
    return static_cast<std::int32_t>(std::lround(product));
}

void MidiAssignmentConfig::SetName(std::string_view name)
{
    // A name that is not UTF-8 could never be written to a file again, and with it every other
    // configuration of the user file: broken sequences become U+FFFD.
    if (utf8::is_valid(name.begin(), name.end())) {
        mName = CutUtf8(name, kMaxNameBytes);
        return;
    }
    std::string repaired;
    utf8::replace_invalid(name.begin(), name.end(), std::back_inserter(repaired));
    mName = CutUtf8(repaired, kMaxNameBytes);
}

const MidiControllerAssignment* MidiAssignmentConfig::FindControllerAssignment(std::int32_t controller,
                                                                               std::int32_t channel) const
{
    const std::int32_t key = ControllerKey(controller, channel);
    if (key < 0)
        return nullptr;
    const auto found = mControllers.find(key);
    return found != mControllers.end() ? &found->second : nullptr;
}

MidiControllerAssignment* MidiAssignmentConfig::FindController(std::int32_t controller, std::int32_t channel)
{
    return const_cast<MidiControllerAssignment*>(std::as_const(*this).FindControllerAssignment(controller, channel));
}

const MidiRPNAssignment* MidiAssignmentConfig::FindRPNAssignment(std::int32_t number, std::int32_t channel,
                                                                 bool isNRPN) const
{
    const std::int32_t key = RPNKey(number, channel);
    if (key < 0)
        return nullptr;
    const RPNTable& table = GetRPNTable(isNRPN);
    const auto found = table.find(key);
    return found != table.end() ? &found->second : nullptr;
}

std::int32_t MidiAssignmentConfig::GetAssignedParamId(std::int32_t controller, std::int32_t channel) const
{
    const MidiControllerAssignment* entry = FindControllerAssignment(controller, channel);
    return entry != nullptr ? entry->paramId : -1;
}

float MidiAssignmentConfig::GetAssignmentMin(std::int32_t controller, std::int32_t channel) const
{
    const MidiControllerAssignment* entry = FindControllerAssignment(controller, channel);
    return entry != nullptr ? static_cast<float>(entry->min) / kControllerSteps : 0.0f;
}

float MidiAssignmentConfig::GetAssignmentMax(std::int32_t controller, std::int32_t channel) const
{
    const MidiControllerAssignment* entry = FindControllerAssignment(controller, channel);
    return entry != nullptr ? static_cast<float>(entry->max) / kControllerSteps : 1.0f;
}

bool MidiAssignmentConfig::IsAssignmentFlagSet(std::int32_t controller, std::int32_t channel) const
{
    const MidiControllerAssignment* entry = FindControllerAssignment(controller, channel);
    return entry != nullptr && entry->relative == 1;
}

std::int32_t MidiAssignmentConfig::GetAssignmentTakeoverMode(std::int32_t controller, std::int32_t channel) const
{
    const MidiControllerAssignment* entry = FindControllerAssignment(controller, channel);
    return entry != nullptr ? entry->takeoverMode : 0;
}

void MidiAssignmentConfig::RemoveParamAssignment(std::int32_t paramId)
{
    const auto found = mParams.find(paramId);
    if (found == mParams.end() || found->second.key < 0)
        return;
    const MidiParamAssignmentKey old = found->second;
    if (old.kind == kMidiAssignmentController)
        RemoveControllerAssignment(old.key % kNbControllersPerChannel, old.key / kNbControllersPerChannel);
    else
        RemoveRPNAssignment(old.key % kNbRPNNumbers, old.key / kNbRPNNumbers, old.kind == kMidiAssignmentNRPN);
}

void MidiAssignmentConfig::AssignController(std::int32_t controller, std::int32_t channel, std::int32_t paramId)
{
    const std::int32_t key = ControllerKey(controller, channel);
    if (key < 0)
        return;
    RemoveParamAssignment(paramId);
    MidiControllerAssignment& entry = mControllers[key];
    // The key's former parameter loses it: keep the reverse index naming only keys a parameter holds.
    if (entry.paramId != paramId) {
        const auto former = mParams.find(entry.paramId);
        if (former != mParams.end() && former->second == MidiParamAssignmentKey{key, kMidiAssignmentController})
            mParams.erase(former);
    }
    mParams[paramId] = {key, kMidiAssignmentController};
    entry.paramId = paramId;
    entry.relative = 0;
    StoreAssignmentRange(controller, channel, 0.0f, 1.0f);
}

void MidiAssignmentConfig::RemoveControllerAssignment(std::int32_t controller, std::int32_t channel)
{
    const std::int32_t key = ControllerKey(controller, channel);
    const auto found = key >= 0 ? mControllers.find(key) : mControllers.end();
    if (found == mControllers.end())
        return;
    const auto param = mParams.find(found->second.paramId);
    if (param != mParams.end() && param->second == MidiParamAssignmentKey{key, kMidiAssignmentController})
        mParams.erase(param);
    mControllers.erase(found);
}

void MidiAssignmentConfig::AssignRPNController(std::int32_t number, std::int32_t channel, std::int32_t paramId,
                                               bool sendByAction, bool isNRPN)
{
    const std::int32_t key = RPNKey(number, channel);
    if (key < 0)
        return;
    const std::int32_t kind = isNRPN ? kMidiAssignmentNRPN : kMidiAssignmentRPN;
    RemoveParamAssignment(paramId);
    MidiRPNAssignment& entry = RPNs(isNRPN)[key];
    if (entry.paramId != paramId) {
        const auto former = mParams.find(entry.paramId);
        if (former != mParams.end() && former->second == MidiParamAssignmentKey{key, kind})
            mParams.erase(former);
    }
    mParams[paramId] = {key, kind};
    entry.paramId = paramId;
    entry.sendByAction = sendByAction;
}

void MidiAssignmentConfig::RemoveRPNAssignment(std::int32_t number, std::int32_t channel, bool isNRPN)
{
    const std::int32_t key = RPNKey(number, channel);
    RPNTable& table = RPNs(isNRPN);
    const auto found = key >= 0 ? table.find(key) : table.end();
    if (found == table.end())
        return;
    const std::int32_t kind = isNRPN ? kMidiAssignmentNRPN : kMidiAssignmentRPN;
    const auto param = mParams.find(found->second.paramId);
    if (param != mParams.end() && param->second == MidiParamAssignmentKey{key, kind})
        mParams.erase(param);
    table.erase(found);
}

void MidiAssignmentConfig::StoreAssignmentRange(std::int32_t controller, std::int32_t channel, float min, float max)
{
    if (MidiControllerAssignment* entry = FindController(controller, channel)) {
        entry->min = static_cast<std::uint8_t>(ToSteps(min, kControllerSteps, 0));
        entry->max = static_cast<std::uint8_t>(ToSteps(max, kControllerSteps, 127));
    }
}

void MidiAssignmentConfig::StoreRPNAssignmentRange(std::int32_t number, std::int32_t channel, float min, float max,
                                                   bool isNRPN)
{
    const std::int32_t key = RPNKey(number, channel);
    RPNTable& table = RPNs(isNRPN);
    const auto found = key >= 0 ? table.find(key) : table.end();
    if (found == table.end())
        return;
    found->second.min = static_cast<std::uint16_t>(ToSteps(min, kRPNSteps, 0));
    found->second.max = static_cast<std::uint16_t>(ToSteps(max, kRPNSteps, 16383));
}

void MidiAssignmentConfig::SetAssignmentFlag(std::int32_t controller, std::int32_t channel, bool relative)
{
    if (MidiControllerAssignment* entry = FindController(controller, channel))
        entry->relative = relative ? 1 : 0;
}

void MidiAssignmentConfig::SetAssignmentTakeoverMode(std::int32_t controller, std::int32_t channel,
                                                     std::int32_t mode)
{
    if (MidiControllerAssignment* entry = FindController(controller, channel))
        entry->takeoverMode = mode;
}

void MidiAssignmentConfig::ReserveTables(std::size_t controllers, std::size_t rpns, std::size_t nrpns)
{
    mControllers.reserve(controllers);
    mRPNs.reserve(rpns);
    mNRPNs.reserve(nrpns);
    mParams.reserve(controllers + rpns + nrpns);
}

} // namespace Kestova::JuceKestovaLib
