#pragma once

// What the engine slots ask of the controller: current parameter values, which slot editors are
// shown, the per-slot table of framework parameter ids and the registry of descriptor sets.

#include <cstdint>

namespace Kestova::WrapperLib {

class InstrumentParamDescProxy;

// Positions in the per-slot table of framework parameter ids that the engine host reads.
enum MandatoryParam : std::int32_t
{
    kMandatoryKeyboardNote = 0, // the first of 128 keyboard-note parameters
    kMandatoryPresetLoading = 4,
    kMandatoryPresetMode = 5,
    kMandatoryMapControllerTab = 14,
    kMandatoryParamCount = 46,
};

constexpr std::uint32_t kNoParamId = 0xFFFFFFFFu;

class IParametersModifier
{
public:
    virtual ~IParametersModifier() = default;

    // The parameter's current value and whether it differs from its default; -1 for an unknown id.
    virtual float GetParamFloat(std::uint32_t paramId, bool& changed) = 0;
    // A float gives 4 bytes pointing to it, a data value its bytes; an unknown id 0 and null.
    virtual void GetParamData(std::uint32_t paramId, std::uint32_t& size, const void*& data, bool& changed) = 0;
    virtual bool IsSlotGuiVisible(std::int32_t slot) = 0;
    // The parameter id of a framework parameter of the slot's instrument; kNoParamId when it has none.
    virtual std::uint32_t GetMandatoryParamId(std::int32_t slot, std::int32_t which) = 0;
    virtual InstrumentParamDescProxy& GetParamDescProxy() = 0;
};

} // namespace Kestova::WrapperLib
