#pragma once

// The manager as the plug-in controller sees it: the controller derives from this class and
// answers the MIDI-learn questions that only it can (switch, target, parameter names).

#include "jucekestovalib/src/Midi/MidiConfigManager.h"

#include <cstdint>
#include <string>

namespace Kestova::JuceKestovaLib {

class IMidiAssignmentManager : public MidiConfigManager
{
public:
    ~IMidiAssignmentManager() override = default;

    virtual bool IsAftertouchController(std::int32_t controller) const = 0; // 128
    virtual bool IsPitchBendController(std::int32_t controller) const = 0;  // 129
    // True only for 16 channels of 130 controllers, the numbering both sides share.
    virtual bool CheckAssignmentDimensions(std::int32_t channels, std::int32_t controllersPerChannel) const = 0;
    virtual bool IsMIDILearnOn() const = 0;
    virtual void SetMIDILearn(bool on) = 0;
    virtual std::int32_t GetLearnTarget() const = 0; // -1 = none
    // Stores the target and sends OnLearnTargetChanged (NotifyLearnTargetChanged) to every listener.
    virtual void SetLearnTarget(std::int32_t paramId) = 0;
    virtual std::int32_t GetMIDILearnParamId() const = 0;
    virtual std::int32_t GetAssignmentDataParamId() const = 0;
    virtual std::string GetParamName(std::int32_t paramId) const = 0;
    // The parameter that holds the learn target (its value), -1 when the target is kept elsewhere.
    virtual std::int32_t GetLearnTargetParamId() const { return -1; }
    // The editor picked a parameter: it becomes the learn target, or (clear) loses its assignment
    // while learn is on; with `toggleLearn` learn is first switched on (off with clear).
    virtual void SetLastSelectedParameterId(std::int32_t /*paramId*/, bool /*clear*/, bool /*toggleLearn*/) {}

    // Whether an incoming, range-scaled controller value `incoming` sets the parameter, and to
    // what, by the assignment's takeover mode. `paramValue` holds the parameter's current value
    // and receives the value to set; unchanged when the answer is false. Bank 0 belongs to the
    // message thread, bank 1 to the audio thread. No lock, no allocation.
    bool ConvertMidiValue(std::int32_t bank, std::int32_t controller, std::int32_t channel, std::int32_t mode,
                          float incoming, float& paramValue) noexcept
    {
        return ConvertWithTakeover(bank, controller, channel, mode, incoming, paramValue);
    }
};

} // namespace Kestova::JuceKestovaLib
