/*
 * Maps a category name to its minimum level in a fixed array of atomic pointers, using open
 * addressing with linear probing. Lookups and insertions walk the same probe sequence from the
 * hashed slot, and an insertion claims the first empty slot with a compare-and-swap. Entries are
 * not removed one at a time, so an empty slot proves that a name is absent.
 */
#include "basictools/log/CategoryTable.h"

#include "basictools/strings/Fnv1a.h"

#include <new>

namespace Kestova {

CategoryTable::~CategoryTable()
{
    Clear();
}

std::size_t CategoryTable::slotOf(std::string_view category) noexcept
{
    // The mask keeps the low bits of the hash, so a hash of 1027 lands in slot 3 (1027 & 1023).
    return static_cast<std::size_t>(Fnv1a64(category)) & (kCapacity - 1);
}

std::optional<std::int32_t> CategoryTable::Find(std::string_view category) const noexcept
{
    std::size_t slot = slotOf(category);
    for (std::size_t probe = 0; probe < kCapacity; ++probe, slot = (slot + 1) & (kCapacity - 1)) {
        const Entry* entry = mSlots[slot].load(std::memory_order_acquire);
        if (entry == nullptr)
            return std::nullopt;
        if (entry->name == category)
            return entry->level.load(std::memory_order_relaxed);
    }
    return std::nullopt;
}

std::int32_t CategoryTable::FindOrAdd(std::string_view category, std::int32_t levelIfNew) noexcept
{
    static_assert((kCapacity & (kCapacity - 1)) == 0, "capacity must be a power of two");
    Entry* fresh = nullptr;
    std::size_t slot = slotOf(category);
    for (std::size_t probe = 0; probe < kCapacity; ++probe, slot = (slot + 1) & (kCapacity - 1)) {
        Entry* entry = mSlots[slot].load(std::memory_order_acquire);
        if (entry == nullptr) {
            // Allocated at the first empty slot and kept for later ones if the swap is lost; an
            // entry that never gets published is deleted below.
            if (fresh == nullptr) {
                try {
                    fresh = new Entry{std::string(category), levelIfNew};
                } catch (...) {
                    return levelIfNew;
                }
            }
            if (mSlots[slot].compare_exchange_strong(entry, fresh, std::memory_order_acq_rel,
                                                     std::memory_order_acquire))
                return levelIfNew;
            // Another thread filled this slot first; `entry` now holds its occupant.
        }
        // After a lost swap this also catches another thread having just added the same name,
        // whose level then wins over `levelIfNew`.
        if (entry->name == category) {
            delete fresh;
            return entry->level.load(std::memory_order_relaxed);
        }
    }
    delete fresh;
    return levelIfNew;
}

void CategoryTable::SetLevel(std::string_view category, std::int32_t level) noexcept
{
    std::size_t slot = slotOf(category);
    // An existing entry keeps its old level here, so the loop below must still store the new one.
    FindOrAdd(category, level);
    for (std::size_t probe = 0; probe < kCapacity; ++probe, slot = (slot + 1) & (kCapacity - 1)) {
        Entry* entry = mSlots[slot].load(std::memory_order_acquire);
        if (entry == nullptr)
            return; // the table is full: the category keeps its default
        if (entry->name == category) {
            entry->level.store(level, std::memory_order_relaxed);
            return;
        }
    }
}

void CategoryTable::Clear() noexcept
{
    for (auto& slot : mSlots)
        delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

} // namespace Kestova
