#pragma once

// The registry by slot: which descriptor set each of the three engine slots draws from, and the
// parameter id that names a parameter of any slot: slot x 60000 + index, bit 31 set for
// internal parameters.

#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

constexpr std::uint32_t kParamIdsPerSlot = 60000;
constexpr std::int32_t kSlotCount = 3;
// One hidden helper parameter per MIDI channel and controller number (0-127, 128 channel
// aftertouch, 129 pitch bend).
constexpr std::uint32_t kMidiCCHelperControllers = 130;
constexpr std::uint32_t kMidiCCHelperCount = 16 * kMidiCCHelperControllers;

constexpr std::uint32_t MakeParamId(std::int32_t slot, std::uint32_t paramIndex)
{
    return (static_cast<std::uint32_t>(slot) * kParamIdsPerSlot + (paramIndex & ~kInternalParamBit))
           | (paramIndex & kInternalParamBit);
}

// VST index of the helper for (channel 0-15, controller number 0-129).
constexpr std::uint32_t MidiCCHelperVstIndex(std::uint32_t first, std::uint32_t channel, std::uint32_t controller)
{
    return first + channel * kMidiCCHelperControllers + controller;
}

class InstrumentParamDescProxy
{
public:
    InstrumentParamDescProxy();

    bool SetInstrumentIndexForSlot(std::int32_t slot, std::int32_t instrumentIndex);
    std::int32_t GetInstrumentIndexForSlot(std::int32_t slot) const;

    // Throws std::out_of_range ("out of range slot id", "empty slot") after logging; every
    // other operation here catches it.
    InstrumentParamDesc& GetInstrumentParamDesc(std::int32_t slot);
    const InstrumentParamDesc& GetInstrumentParamDesc(std::int32_t slot) const;

    std::size_t GetVstParamCount(std::int32_t slot) const;
    std::size_t GetInternalParamCount(std::int32_t slot) const;
    bool IsIndexOutOfRange(std::int32_t slot, std::uint32_t paramIndex, bool isVst) const;

    const ParamDescriptor& GetDescriptor(std::int32_t slot, std::uint32_t paramIndex) const;
    const ParamDescriptor& GetDescriptor(std::uint32_t paramId) const;
    const ParamDescriptor& GetDefaultDescriptor() const { return mDefaultDescriptor; }

    bool GetSlotIdFromParamId(std::uint32_t paramId, std::int32_t& slot) const;
    bool GetParamIdFromEngineIndex(std::int32_t slot, std::int32_t engineIndex, std::uint32_t& paramId) const;
    bool GetParamIndexFromName(std::int32_t slot, const std::string& name, std::uint32_t& paramIndex) const;
    std::optional<std::uint32_t> FindParamIndex(std::int32_t slot, const std::string& name) const;

    // "_Slot<n>_<name>" for slots 1 and 2; the plain name for slot 0.
    static std::string MakeSlotParamName(std::int32_t slot, const std::string& name);

    std::int32_t GetFirstMIDICCHelperVstIndex() const;
    static bool IsMIDICCHelperIndex(std::uint32_t first, std::uint32_t vstIndex);
    std::int32_t GetVstIdForMidiMapping(std::int32_t controllerNumber, std::uint32_t& vstIndex) const;
    std::int32_t FindMidiAssignment(std::int32_t midiChannel, std::int32_t controllerNumber,
                                    std::uint32_t& paramIndex) const;

private:
    // The slot's set, or null after the log line (and the reason in `failure`) when it has none.
    const InstrumentParamDesc* FindSet(std::int32_t slot, const char** failure = nullptr) const;
    static bool IsOutOfRange(const InstrumentParamDesc* set, std::int32_t slot, std::uint32_t paramIndex, bool isVst);

    std::vector<std::int32_t> mSlotToDescriptorsIndex;
    ParamDescriptor mDefaultDescriptor;
};

// The inverse of MakeSlotParamName: a slot parameter name to the parameter id.
bool GetParamIdFromSlotParamName(const InstrumentParamDescProxy& registry, const std::string& text,
                                 std::uint32_t& paramId);

} // namespace Kestova::WrapperLib
