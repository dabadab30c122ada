#pragma once

// Parameter names to their indexes: an engine's (the thousands of lookups of a binding) and a
// description's (every parameter registered by name as it is read). The names sit in one buffer and the lookup slots in one array, so a lookup touches
// two or three cache lines, where a map of strings chases a node and a separate string per
// name; making it takes no allocation per name either.
//
// The first index given for a name stays (as a map's try_emplace keeps it). An iterator or name
// answered here is valid until the next change.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib {

class NameIndex
{
public:
    struct Entry
    {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        // The index (named as a map's value, for callers written against one).
        std::int32_t second = -1;
        std::uint32_t hash = 0;
    };
    using const_iterator = const Entry*;

    void reserve(std::size_t count);
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    const_iterator begin() const { return mEntries.data(); }
    const_iterator end() const { return mEntries.data() + mEntries.size(); }

    const_iterator find(std::string_view name) const;
    std::size_t count(std::string_view name) const { return find(name) != end() ? 1 : 0; }
    // Throws std::out_of_range for a name the index does not hold.
    std::int32_t at(std::string_view name) const;
    // Adds the name unless it is there already; answers its entry and whether it was added.
    std::pair<const_iterator, bool> try_emplace(std::string_view name, std::int32_t index);
    std::string_view Name(const Entry& entry) const { return {mNames.data() + entry.offset, entry.length}; }

private:
    static std::uint32_t HashOf(std::string_view name);
    // The slot that holds `name`, or the empty slot where it would go.
    std::size_t SlotOf(std::string_view name, std::uint32_t hash) const;
    void Rehash(std::size_t slots);

    std::string mNames;
    std::vector<Entry> mEntries;
    // Entry position + 1 per slot, 0 for an empty slot; a power of two, at most half full.
    std::vector<std::uint32_t> mSlots;
};

} // namespace Kestova::WrapperLib
