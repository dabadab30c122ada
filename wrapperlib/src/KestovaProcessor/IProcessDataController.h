#pragma once

// What the process-data manager asks of the plug-in controller besides what the engine slots
// ask: storing the values that come back from the engine, the end-of-tick delivery of engine
// listener values, whether values towards the engine must be queued, and the macro mappings.
//
// Threads: SetParamValue and DeliverEngineParamUpdates are called on the message thread (the
// manager's timer). IsDeferredDelivery is read on the controller's thread; GetParamMappingMgr
// and the IParametersModifier reads also on the audio thread.

#include "wrapperlib/src/KestovaProcessor/IParametersModifier.h"
#include "wrapperlib/src/KestovaProcessor/TransferTargets.h"
#include "wrapperlib/src/Params/BaseParameter.h"

#include <cstdint>
#include <vector>

namespace Kestova::WrapperLib {

class IMidiAssignmentSource;
class IParamMappingMgr;

// Values coming back from the engine carry the origin kOriginEngine (BaseParameter.h).

class IProcessDataController : public IParametersModifier
{
public:
    // False when the value's kind or size does not fit the parameter.
    virtual bool SetParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value) = 0;
    // The last step of every timer tick while the manager is set up.
    virtual void DeliverEngineParamUpdates() = 0;
    // On while the audio thread may be running an engine slot: values towards the engine are
    // then queued for its next block instead of set at once.
    virtual bool IsDeferredDelivery() const = 0;
    // The macro mapping manager, or null when the controller has none.
    virtual IParamMappingMgr* GetParamMappingMgr() = 0;
    // Audio thread: the ids that parameter links tie to `paramId` (links whose condition is off
    // left out), into a list with room reserved. None by default.
    virtual void GetLinkedParameters(std::uint32_t /*paramId*/, std::vector<std::int32_t>& linkedIds)
    {
        linkedIds.clear();
    }
    // Audio thread, no lock, no allocation: the slot-1/2 parameters that a change of slot-0
    // parameter `paramId` is forwarded to (gates read now). False, with `targets` empty, for none.
    virtual bool GetTransferTargets(std::uint32_t /*paramId*/, TransferTargets& targets)
    {
        targets.clear();
        return false;
    }
    // Audio thread: MIDI learn's assignments of the MIDI-controller helpers, or null without.
    virtual IMidiAssignmentSource* GetMidiAssignmentSource() { return nullptr; }
    // Audio thread, an atomic read: whether MIDI learn waits for a controller, so that every
    // controller arriving inside process also goes to the message thread.
    virtual bool IsMidiLearnArmed() const noexcept { return false; }
    // Message thread: a MIDI-controller helper value that arrived inside process (in arrival
    // order). `drivenOnAudio`: the audio thread already drove the controller's assigned
    // parameter with it, so only learning is left to do.
    virtual void HandleMidiHelperFromProcess(std::uint32_t /*helperId*/, float /*value*/, bool /*drivenOnAudio*/) {}
    // Audio thread, no lock, no allocation: the host's transport started playing, or an offline
    // render began. The hardware controls' take-over states start afresh.
    virtual void OnTransportStarted() noexcept {}
    // Message thread: a MIDI program change (0..127) that arrived as an event inside process.
    virtual void HandleProgramChangeFromProcess(std::int32_t /*program*/, std::int32_t /*channel*/) {}
};

} // namespace Kestova::WrapperLib
