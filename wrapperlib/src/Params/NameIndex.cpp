/*
 * Open-addressing hash table from names to integers: the slots hold positions into an entry array,
 * and each entry points at its text in one shared buffer. Lookup and insertion share the same
 * linear probe, which ends only at a match or an empty slot, so the table must grow before it gets
 * more than half full.
 */
#include "wrapperlib/src/Params/NameIndex.h"

#include <cstring>
#include <functional>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

constexpr std::size_t kFirstSlots = 16;

// Doubling from 16 keeps the count a power of two, which the masks rely on. Eight names still fit
// 16 slots; nine need 18 and so get 32.
std::size_t SlotsFor(std::size_t count)
{
    std::size_t slots = kFirstSlots;
    while (slots < 2 * count)
        slots *= 2;
    return slots;
}

} // namespace

std::uint32_t NameIndex::HashOf(std::string_view name)
{
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}

void NameIndex::reserve(std::size_t count)
{
    mEntries.reserve(count);
    // Engine names are mostly short: room for the common case, growing past it as a string does.
    mNames.reserve(count * 24);
    if (SlotsFor(count) > mSlots.size())
        Rehash(SlotsFor(count));
}

std::size_t NameIndex::SlotOf(std::string_view name, std::uint32_t hash) const
{
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = mSlots[slot];
        if (held == 0)
            return slot;
        // Hash and length are compared first, so the text is read only for a likely match.
        const Entry& entry = mEntries[held - 1];
        if (entry.hash == hash && entry.length == name.size()
            && std::memcmp(mNames.data() + entry.offset, name.data(), name.size()) == 0)
            return slot;
    }
}

NameIndex::const_iterator NameIndex::find(std::string_view name) const
{
    if (mSlots.empty())
        return end();
    const std::uint32_t held = mSlots[SlotOf(name, HashOf(name))];
    return held != 0 ? mEntries.data() + (held - 1) : end();
}

std::int32_t NameIndex::at(std::string_view name) const
{
    const const_iterator found = find(name);
    if (found == end())
        throw std::out_of_range("no parameter of this name");
    return found->second;
}

std::pair<NameIndex::const_iterator, bool> NameIndex::try_emplace(std::string_view name, std::int32_t index)
{
    // Growing comes before the probe because a rehash moves every slot. With 16 slots, the ninth
    // name makes 18 > 16 and triggers it.
    if (2 * (mEntries.size() + 1) > mSlots.size())
        Rehash(SlotsFor(mEntries.size() + 1));
    const std::uint32_t hash = HashOf(name);
    const std::size_t slot = SlotOf(name, hash);
    if (mSlots[slot] != 0)
        return {mEntries.data() + (mSlots[slot] - 1), false};
    Entry entry;
    entry.offset = static_cast<std::uint32_t>(mNames.size());
    entry.length = static_cast<std::uint32_t>(name.size());
    entry.second = index;
    entry.hash = hash;
    mNames.append(name);
    mEntries.push_back(entry);
    mSlots[slot] = static_cast<std::uint32_t>(mEntries.size());
    return {mEntries.data() + (mEntries.size() - 1), true};
}

void NameIndex::Rehash(std::size_t slots)
{
    mSlots.assign(slots, 0);
    const std::size_t mask = slots - 1;
    // Stored hashes are enough here: entries are already unique, so no text is compared.
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        std::size_t slot = mEntries[i].hash & mask;
        while (mSlots[slot] != 0)
            slot = (slot + 1) & mask;
        mSlots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

} // namespace Kestova::WrapperLib
