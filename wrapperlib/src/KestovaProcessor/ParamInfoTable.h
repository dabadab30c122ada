#pragma once

// The engine's parameter records by engine index, in one block kept sorted by index. An engine
// reports thousands of parameters; a tree's node for each (a 280-byte record apiece) made every
// plug-in start allocate and fault in a megabyte one node at a time. Lookups are binary searches; the
// records come in index order, so filling the table appends.

#include "engine/interface/KestovaProcessorInterface.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib {

class ParamInfoTable
{
public:
    using Entry = std::pair<std::int32_t, Processor::ParamInfo>;
    using const_iterator = std::vector<Entry>::const_iterator;
    using iterator = std::vector<Entry>::iterator;

    void reserve(std::size_t count) { mEntries.reserve(count); }
    void clear() { mEntries.clear(); }
    std::size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    const_iterator begin() const { return mEntries.begin(); }
    const_iterator end() const { return mEntries.end(); }

    const_iterator find(std::int32_t index) const
    {
        const auto found = LowerBound(index);
        return found != mEntries.end() && found->first == index ? const_iterator(found) : mEntries.end();
    }
    // Throws std::out_of_range for an index the table does not hold.
    const Processor::ParamInfo& at(std::int32_t index) const
    {
        const auto found = find(index);
        if (found == end())
            throw std::out_of_range("no parameter record for this engine index");
        return found->second;
    }
    // Adds the record unless the index has one already: then answers false and keeps the old.
    std::pair<const_iterator, bool> emplace(std::int32_t index, const Processor::ParamInfo& info)
    {
        if (mEntries.empty() || mEntries.back().first < index) {
            mEntries.emplace_back(index, info);
            return {std::prev(mEntries.cend()), true};
        }
        const auto found = LowerBound(index);
        if (found != mEntries.end() && found->first == index)
            return {const_iterator(found), false};
        return {const_iterator(mEntries.emplace(found, index, info)), true};
    }
    // The record of the index, made empty first when there is none.
    Processor::ParamInfo& operator[](std::int32_t index)
    {
        const auto found = LowerBound(index);
        if (found != mEntries.end() && found->first == index)
            return found->second;
        return mEntries.emplace(found, index, Processor::ParamInfo{})->second;
    }

private:
    iterator LowerBound(std::int32_t index)
    {
        return std::lower_bound(mEntries.begin(), mEntries.end(), index,
                                [](const Entry& entry, std::int32_t key) { return entry.first < key; });
    }
    std::vector<Entry>::const_iterator LowerBound(std::int32_t index) const
    {
        return std::lower_bound(mEntries.begin(), mEntries.end(), index,
                                [](const Entry& entry, std::int32_t key) { return entry.first < key; });
    }

    std::vector<Entry> mEntries;
};

} // namespace Kestova::WrapperLib
