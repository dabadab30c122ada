#pragma once

#include <cstdint>
#include <string_view>

namespace Kestova {

// What a macro mapping entry says about the parameters it stands for: a name, how many
// numbered parameters from that name on, and a slot (-1: the current slot).
struct MappingEntryKey
{
    std::string_view name;
    std::int32_t count = 1;
    std::int32_t slot = -1;
};

// Whether `entry` applies to the parameter `parameterName` in `slot`: same slot, then the exact
// name, then (count >= 2) a numbered family: "Cutoff1" with count 3 covers Cutoff1..Cutoff3.
bool MatchesMappingEntry(const MappingEntryKey& entry, std::string_view parameterName, std::int32_t slot,
                         std::int32_t currentSlot);

} // namespace Kestova
