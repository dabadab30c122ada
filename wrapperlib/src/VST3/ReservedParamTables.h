#pragma once

// The framework's parameters known by fixed names, per engine slot: three tables of parameter
// ids (mandatory, reserved host-visible, reserved internal) resolved by name in the slot's
// descriptor set each time the slot's parameters are created. Message thread only.

#include "wrapperlib/src/KestovaProcessor/IParametersModifier.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Kestova::WrapperLib {

constexpr std::size_t kMandatoryNameCount = 46;
constexpr std::size_t kReservedVstNameCount = 20;
constexpr std::size_t kReservedInternalNameCount = 16;

// Names by table position; an unassigned position is the empty name and never resolves. Each
// name is a literal, so its data() is a terminated C string.
const std::array<std::string_view, kMandatoryNameCount>& MandatoryParamNames();
const std::array<std::string_view, kReservedVstNameCount>& ReservedVstParamNames();
const std::array<std::string_view, kReservedInternalNameCount>& ReservedInternalParamNames();

// True when the slot is bound to an instrument whose descriptor set exists.
bool SlotHasDescriptorSet(const InstrumentParamDescProxy& registry, std::int32_t slot);

// Fills one table of a slot: slot x 60000 + the index found for each name (internal indexes keep
// bit 31), kNoParamId where the slot has no parameter of that name or no instrument at all.
template <std::size_t N>
void ResolveReservedNames(std::array<std::uint32_t, N>& table, const std::array<std::string_view, N>& names,
                          const InstrumentParamDescProxy& registry, std::int32_t slot)
{
    table.fill(kNoParamId);
    if (!SlotHasDescriptorSet(registry, slot))
        return;
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].empty())
            continue;
        if (const std::optional<std::uint32_t> index = registry.FindParamIndex(slot, std::string(names[i])))
            table[i] = MakeParamId(slot, *index);
    }
}

} // namespace Kestova::WrapperLib
