#pragma once

// The framework's parameters known by fixed names, per engine slot: three tables of parameter
// ids (mandatory, reserved host-visible, reserved internal) resolved by name in the slot's
// descriptor set each time the slot's parameters are created. Message thread only.

#include <array>
#include <cstdint>
#include <string_view>

namespace Kestova::WrapperLib {

class InstrumentParamDescProxy;

constexpr std::size_t kMandatoryNameCount = 46;
constexpr std::size_t kReservedVstNameCount = 20;
constexpr std::size_t kReservedInternalNameCount = 16;

// Positions in the reserved tables that the controller itself reads.
enum ReservedVstParam : std::int32_t
{
    kReservedVstProgramChange = 3, // the first of 16 program-change parameters, one per channel
    kReservedVstBrowsePreset = 5,
    kReservedVstBrowseFilter = 7,
};
enum ReservedInternalParam : std::int32_t
{
    kReservedInternalMidiAssign = 2,
    kReservedInternalMidiChannel = 5,
    kReservedInternalCpu = 6,
};

// Names by table position; an unassigned position is the empty name and never resolves.
const std::array<std::string_view, kMandatoryNameCount>& MandatoryParamNames();
const std::array<std::string_view, kReservedVstNameCount>& ReservedVstParamNames();
const std::array<std::string_view, kReservedInternalNameCount>& ReservedInternalParamNames();

// One slot's three tables; -1 where the slot has no such parameter.
struct ReservedParamIds
{
    std::array<std::int32_t, kMandatoryNameCount> mandatory{};
    std::array<std::int32_t, kReservedVstNameCount> vst{};
    std::array<std::int32_t, kReservedInternalNameCount> internal{};

    ReservedParamIds() { Clear(); }
    void Clear();
    // Looks every name up in the slot's descriptor set (an empty slot clears all entries).
    void Bind(const InstrumentParamDescProxy& registry, std::int32_t slot);
};

// -1 for an index outside its table.
std::int32_t TableEntry(const std::int32_t* table, std::size_t size, std::int32_t index);

} // namespace Kestova::WrapperLib
