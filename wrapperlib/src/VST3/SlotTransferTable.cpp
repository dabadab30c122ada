/*
 * Keeps a hash-indexed list of slot-0 parameters and where their changes go in slots 1 and 2.
 * BuildSlotTransfer is the writing side: while the list is empty it has Lay resolve names, index
 * the entries and publish them, then it rewrites the target words of one slot. GetTransferTargets
 * is the reading side: it walks one hash bucket, drops inactive entries, then asks GateIsOpen
 * about the rest. A slot's controller table is copied into those words only by BuildSlotTransfer,
 * so it has to be filled before that call.
 */
#include "wrapperlib/src/VST3/SlotTransferTable.h"

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/IParametersModifier.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <cstring>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

// The first bit above a 32-bit target, so flag and target never overlap: target 60005 (0xEA65)
// packs to 0x10000EA65 when active and 0xEA65 when not.
constexpr std::uint64_t kActiveBit = std::uint64_t{1} << 32;
constexpr std::size_t kMaxBuckets = 64; // the smallest power of two >= kMaxEntries
// Index relies on both bounds: its doubling loop stops at 64 buckets at the latest, and entry
// indexes and bucket starts fit in the uint8_t arrays.
static_assert(kMaxBuckets >= SlotTransferTable::kMaxEntries && kMaxBuckets < 256);

constexpr std::uint64_t Pack(std::uint32_t target, bool active)
{
    return std::uint64_t{target} | (active ? kActiveBit : 0);
}

// 32-bit FNV-1a over the id's four bytes, least significant first.
constexpr std::uint32_t HashId(std::uint32_t id)
{
    std::uint32_t hash = 2166136261u;
    for (int byte = 0; byte < 4; ++byte) {
        hash ^= (id >> (8 * byte)) & 0xFFu;
        hash *= 16777619u;
    }
    return hash;
}

bool IsTransferSlot(std::int32_t slot)
{
    return slot == 1 || slot == 2;
}

} // namespace

// Laid out once on the message thread, then read by any thread through mPublished. Only
// `state` changes after publication.
struct SlotTransferTable::Layout
{
    // Written before publication and constant afterwards, so readers use these fields without
    // atomics.
    struct Fixed
    {
        std::uint32_t key = 0;
        std::int32_t destinationSlot = 0;
        std::int32_t controller = 0;
        bool tableDriven = false;
        bool hasCondition = false;
        std::uint32_t condition = 0;
    };

    std::array<Fixed, kMaxEntries> fixed{};
    // Per entry: target id in the low word, the active flag in bit 32.
    std::array<std::atomic<std::uint64_t>, kMaxEntries> state{};
    std::size_t count = 0;
    // Entry indexes grouped by bucket, table order kept inside a bucket; bucket b holds
    // order[bucketStart[b] .. bucketStart[b + 1]).
    std::uint32_t bucketMask = 0;
    std::array<std::uint8_t, kMaxEntries> order{};
    std::array<std::uint8_t, kMaxBuckets + 1> bucketStart{};

    // The new entry has no target and is inactive, so a reader that arrives between publication
    // and the first targeting gets nothing from it. Relaxed order is enough because the layout is
    // not yet visible to other threads.
    void Add(const Fixed& entry)
    {
        if (count == kMaxEntries)
            return; // cannot happen: one entry per row of the fixed name grid
        fixed[count] = entry;
        state[count].store(Pack(0xFFFFFFFFu, false), std::memory_order_relaxed);
        ++count;
    }

    // Five entries give 8 buckets and mask 7. No entries give one bucket with mask 0 and equal
    // start and end, so a lookup in an empty layout simply finds nothing.
    void Index()
    {
        std::size_t buckets = 1;
        while (buckets < count) // maximum load factor 1.0
            buckets *= 2;
        bucketMask = static_cast<std::uint32_t>(buckets - 1);
        std::size_t next = 0;
        for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
            bucketStart[bucket] = static_cast<std::uint8_t>(next);
            // Scanning the entries in ascending order for each bucket is what keeps table order
            // inside it. The cost is at most 64 x 58 steps, paid only when laying out.
            for (std::size_t i = 0; i < count; ++i) {
                if ((HashId(fixed[i].key) & bucketMask) == bucket)
                    order[next++] = static_cast<std::uint8_t>(i);
            }
        }
        // The closing bound lets the last bucket be read with the same [b, b + 1) rule as the
        // others.
        bucketStart[buckets] = static_cast<std::uint8_t>(next);
    }
};

SlotTransferTable::SlotTransferTable() = default;

SlotTransferTable::~SlotTransferTable()
{
    // This does not wait for a reader that has already loaded the pointer, so lookups must have
    // ended before destruction.
    mPublished.store(nullptr, std::memory_order_release);
}

const PerformanceControllerTable& SlotTransferTable::GetPerformanceControllerTable(std::int32_t slot) const
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(mPerformanceControllers.size()))
        throw std::out_of_range("out of range slot id");
    return mPerformanceControllers[static_cast<std::size_t>(slot)];
}

PerformanceControllerTable& SlotTransferTable::GetPerformanceControllerTable(std::int32_t slot)
{
    // Reuses the range check of the const overload; casting const away is valid because this
    // object is not const here.
    return const_cast<PerformanceControllerTable&>(std::as_const(*this).GetPerformanceControllerTable(slot));
}

void SlotTransferTable::Lay(const SlotParamIndexLookup& findParamIndex)
{
    auto layout = std::make_unique<Layout>();
    const auto slot0Id = [&](const std::string& name) -> std::optional<std::uint32_t> {
        // An empty lookup function resolves no name, which leads to an empty layout that a later
        // BuildSlotTransfer replaces.
        const std::optional<std::uint32_t> index = findParamIndex ? findParamIndex(0, name) : std::nullopt;
        if (!index)
            return std::nullopt;
        return MakeParamId(0, *index);
    };

    if (const auto panic = slot0Id("Panic")) {
        for (std::int32_t slot = 1; slot <= 2; ++slot)
            layout->Add({*panic, slot, 0, false, false, 0});
    }
    for (std::size_t controller = 0; controller < kPerformanceControllerCount; ++controller) {
        const std::string name = kPerformanceControllerNames[controller];
        const std::optional<std::uint32_t> plain = slot0Id(name);
        const std::optional<std::uint32_t> only[2] = {slot0Id("OnlySlot1_" + name), slot0Id("OnlySlot2_" + name)};
        for (std::int32_t slot = 1; slot <= 2; ++slot) {
            const std::optional<std::uint32_t> gate = slot0Id("SlotTransfer" + std::to_string(slot) + "_" + name);
            // A template shared by the plain and the "OnlySlot" entry of this slot; the key is
            // filled in below. For slot 2 and the first controller the gate is
            // "SlotTransfer2_VST3_PitchBend", and if slot 0 lacks that name the entry is forwarded
            // without a condition.
            const Layout::Fixed entry{0, slot, static_cast<std::int32_t>(controller), true, gate.has_value(),
                                      gate.value_or(0)};
            if (plain) {
                Layout::Fixed keyed = entry;
                keyed.key = *plain;
                layout->Add(keyed);
            }
            if (const std::optional<std::uint32_t>& onlyHere = only[slot - 1]) {
                Layout::Fixed keyed = entry;
                keyed.key = *onlyHere;
                layout->Add(keyed);
            }
        }
    }
    // Has to follow the last Add and precede publication, since readers find entries only through
    // the buckets.
    layout->Index();
    // A reader may still hold the layout it replaces (an empty one): keep that until the end.
    if (mLayout != nullptr)
        mRetired.push_back(std::move(mLayout));
    mLayout = std::move(layout);
    // The release store pairs with the acquire load in GetTransferTargets, so whoever sees the
    // pointer also sees the finished entries and index.
    mPublished.store(mLayout.get(), std::memory_order_release);
}

void SlotTransferTable::BuildSlotTransfer(std::int32_t slot, bool slotHasInstrument,
                                          const SlotParamIndexLookup& findParamIndex)
{
    // Slot 0 is the source of the transfers and is passed over silently; another number is logged
    // as an error.
    if (!IsTransferSlot(slot)) {
        if (slot != 0)
            KLOG_AT("parameters", LOG_ERROR, "no slot transfer into slot ", KLOG_VAR(slot));
        return;
    }
    // Laid out while it is empty: once it holds entries it stays put for readers on the audio
    // thread, and only targets and flags change.
    if (mLayout == nullptr || mLayout->count == 0)
        Lay(findParamIndex);
    Layout& layout = *mLayout;

    std::optional<std::uint32_t> panic;
    if (slotHasInstrument && findParamIndex) {
        if (const auto index = findParamIndex(slot, "Panic"))
            panic = MakeParamId(slot, *index);
    }
    const PerformanceControllerTable& controllers = mPerformanceControllers[static_cast<std::size_t>(slot)];
    for (std::size_t i = 0; i < layout.count; ++i) {
        const Layout::Fixed& entry = layout.fixed[i];
        if (entry.destinationSlot != slot)
            continue;
        std::atomic<std::uint64_t>& state = layout.state[i];
        const std::uint32_t previousTarget = static_cast<std::uint32_t>(state.load(std::memory_order_relaxed));
        // The fallback for this entry, also kept when the slot has an instrument but no "Panic" of
        // its own.
        std::uint64_t next = Pack(previousTarget, false);
        if (!slotHasInstrument) {
            // Stays pointed at the old target, inactive.
        } else if (entry.tableDriven) {
            // Table entries start out valid without a parameter, so the valid flag alone does not
            // make an entry active.
            const PerformanceControllerEntry& source = controllers[static_cast<std::size_t>(entry.controller)];
            // An unresolved target is never forwarded to, whatever its valid flag says.
            next = Pack(source.paramId, source.valid && source.paramId != kNoParamId);
        } else if (panic) {
            next = Pack(*panic, true);
        }
        state.store(next, std::memory_order_release);
    }
}

bool SlotTransferTable::GateIsOpen(std::uint32_t condition, IParametersModifier& values)
{
    bool changed = false;
    if ((condition & kInternalParamBit) != 0) {
        std::uint32_t size = 0;
        const void* data = nullptr;
        values.GetParamData(condition, size, data, changed);
        if (data == nullptr || size != sizeof(float))
            return true;
        // Copied bytewise because the untyped pointer promises no alignment for a float.
        float value = 0.0f;
        std::memcpy(&value, data, sizeof value);
        return value != 0.0f;
    }
    return values.GetParamFloat(condition, changed) != 0.0f;
}

void SlotTransferTable::GetTransferTargets(std::uint32_t paramId, Targets& out, IParametersModifier& values) const
{
    // Cleared before the layout test, so the caller never keeps old targets when nothing is
    // published.
    out.clear();
    const Layout* layout = mPublished.load(std::memory_order_acquire);
    if (layout == nullptr)
        return;
    const std::uint32_t bucket = HashId(paramId) & layout->bucketMask;
    for (std::size_t slot = layout->bucketStart[bucket]; slot < layout->bucketStart[bucket + 1]; ++slot) {
        const std::size_t i = layout->order[slot];
        const Layout::Fixed& entry = layout->fixed[i];
        // Different ids can share a bucket, so the full key decides.
        if (entry.key != paramId)
            continue;
        // One load yields target and flag together; reading the word twice could combine two
        // different builds.
        const std::uint64_t state = layout->state[i].load(std::memory_order_acquire);
        if ((state & kActiveBit) == 0)
            continue;
        // The gate is read last, so values are queried only for entries that match and are active.
        if (entry.hasCondition && !GateIsOpen(entry.condition, values))
            continue;
        out.push_back(static_cast<std::uint32_t>(state));
    }
}

void SlotTransferTable::GetTransferTargets(std::uint32_t paramId, std::vector<std::uint32_t>& out,
                                           IParametersModifier& values) const
{
    // The lookup fills the fixed-capacity list first; only the copy into the vector may allocate.
    Targets targets;
    GetTransferTargets(paramId, targets, values);
    out.assign(targets.begin(), targets.end());
}

std::vector<SlotTransferTable::Entry> SlotTransferTable::GetEntries() const
{
    std::vector<Entry> entries;
    if (mLayout == nullptr)
        return entries;
    entries.reserve(mLayout->count);
    for (std::size_t i = 0; i < mLayout->count; ++i) {
        const Layout::Fixed& fixed = mLayout->fixed[i];
        const std::uint64_t state = mLayout->state[i].load(std::memory_order_acquire);
        entries.push_back({fixed.key, fixed.destinationSlot, fixed.controller, fixed.tableDriven, fixed.hasCondition,
                           fixed.condition, static_cast<std::uint32_t>(state), (state & kActiveBit) != 0});
    }
    return entries;
}

} // namespace Kestova::WrapperLib
