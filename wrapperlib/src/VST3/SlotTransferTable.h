#pragma once

// Forwarding of slot 0's performance controllers (pitch bend, aftertouch, pedals, mod wheel and
// the other controller parameters) to the matching parameters of the engines in slots 1 and 2.
//
// Each entry sends changes of one slot-0 parameter (its key) to one parameter of slot 1 or 2:
//   - "<controller>" forwards to both slots, each optionally gated by the slot-0 parameter
//     "SlotTransfer<k>_<controller>" (forwarded only while it is not 0);
//   - "OnlySlot<k>_<controller>" forwards to slot k only, with the same gate;
//   - "Panic" forwards to each slot's own "Panic".
//
// Threads: the table is built and re-targeted on the message thread; GetTransferTargets also
// runs on the audio thread, without locks or allocation. The entry list is laid out once and
// published through an atomic pointer; afterwards only each entry's target and active flag
// change, and those two live in one atomic 64-bit word, so a reader sees either the old or the
// new pair, never a mix.

#include "wrapperlib/src/KestovaProcessor/TransferTargets.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class IParametersModifier;

constexpr std::size_t kPerformanceControllerCount = 14;

// The performance controllers, in table order (an entry's controller number is its index here).
inline constexpr std::array<const char*, kPerformanceControllerCount> kPerformanceControllerNames = {
    "VST3_PitchBend",          "VST3_AfterTouch",       "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff",
    "VST3_CtrlSoftPedalOnOff", "VST3_CtrlExpression",   "VST3_CtrlModWheel",     "VST3_CtrlBreath",
    "VST3_CtrlAllNotesOff",    "VST3_CtrlAllSoundsOff", "VST3_CtrlOmniModeOff",  "VST3_CtrlOmniModeOn",
    "VST3_CtrlPolyModeOnOff",  "VST3_CtrlPolyModeOn",
};

// Which parameter of a slot receives one performance controller. Starts unresolved but valid;
// an entry is used only when it is valid AND names a parameter.
struct PerformanceControllerEntry
{
    std::uint32_t paramId = 0xFFFFFFFFu;
    bool valid = true;

    bool operator==(const PerformanceControllerEntry&) const = default;
};
using PerformanceControllerTable = std::array<PerformanceControllerEntry, kPerformanceControllerCount>;

// The index of `name` in the slot's descriptor set (bit 31 set for internal parameters), or
// nothing when the slot has no such parameter or no descriptor set.
using SlotParamIndexLookup = std::function<std::optional<std::uint32_t>(std::int32_t slot, const std::string& name)>;

class SlotTransferTable
{
public:
    // 2 "Panic" entries + 14 controllers x (plain and "OnlySlot" name) x 2 slots.
    static constexpr std::size_t kMaxEntries = 2 + kPerformanceControllerCount * 4;

    // A copy of one entry, for inspection.
    struct Entry
    {
        std::uint32_t key = 0;           // the slot-0 parameter whose changes are forwarded
        std::int32_t destinationSlot = 0; // 1 or 2
        std::int32_t controller = 0;     // index in kPerformanceControllerNames; 0 for "Panic"
        bool tableDriven = false;        // false for "Panic"
        bool hasCondition = false;
        std::uint32_t condition = 0;     // the gate parameter when hasCondition
        std::uint32_t target = 0xFFFFFFFFu;
        bool active = false;
    };

    // Room for every target one parameter can have, filled without allocating.
    using Targets = TransferTargets;
    static_assert(kMaxEntries <= TransferTargets::kCapacity);

    SlotTransferTable();
    ~SlotTransferTable();
    SlotTransferTable(const SlotTransferTable&) = delete;
    SlotTransferTable& operator=(const SlotTransferTable&) = delete;

    // Message thread. Slot 1 or 2 (other slots do nothing). While the table has no entries, a
    // call lays them out from slot 0's names. Every call then re-targets the entries into
    // `slot`: without an instrument they all go inactive; otherwise table-driven entries follow
    // the slot's performance-controller table and "Panic" follows the slot's own "Panic".
    void BuildSlotTransfer(std::int32_t slot, bool slotHasInstrument, const SlotParamIndexLookup& findParamIndex);

    // Message thread. The per-slot performance-controller tables (slots 0..2; std::out_of_range
    // otherwise). A change takes effect at the slot's next BuildSlotTransfer.
    const PerformanceControllerTable& GetPerformanceControllerTable(std::int32_t slot) const;
    PerformanceControllerTable& GetPerformanceControllerTable(std::int32_t slot);

    // Any thread, audio thread included: no lock, no allocation. The active targets of a
    // slot-0 parameter, in table order; an entry with a gate is left out while the gate reads 0
    // (an internal gate through GetParamData, where a missing value or one that is not 4 bytes
    // counts as non-zero; a host-visible gate through its float).
    void GetTransferTargets(std::uint32_t paramId, Targets& out, IParametersModifier& values) const;
    // Message thread: the same into a list (cleared first).
    void GetTransferTargets(std::uint32_t paramId, std::vector<std::uint32_t>& out, IParametersModifier& values) const;

    bool IsBuilt() const { return mPublished.load(std::memory_order_acquire) != nullptr; }
    // Message thread: every entry in table order.
    std::vector<Entry> GetEntries() const;

private:
    struct Layout;

    void Lay(const SlotParamIndexLookup& findParamIndex);
    static bool GateIsOpen(std::uint32_t condition, IParametersModifier& values);

    std::unique_ptr<Layout> mLayout; // owned here; readers reach it only through mPublished
    std::vector<std::unique_ptr<Layout>> mRetired; // empty layouts replaced by a later lay-out
    std::atomic<const Layout*> mPublished{nullptr};
    std::array<PerformanceControllerTable, 3> mPerformanceControllers{};
};

} // namespace Kestova::WrapperLib
