#pragma once

// The engine's parameter records by engine index, in one block kept sorted by index. An engine
// reports thousands of parameters; a tree's node for each (a 280-byte record apiece) made every
// plug-in start allocate and fault in a megabyte one node at a time. Lookups are binary searches; the
// records come in index order, so filling the table appends.
//
// A record keeps the engine's fields but not its fixed 256-byte name buffer: the names, a few
// dozen bytes each, are packed one after another in blocks the table owns, so the first plug-in
// of a process faults in about a sixth of the pages. A record's name stays where it is until the
// table is cleared or destroyed; a copy of the table packs its own names.

#include "engine/interface/KestovaProcessorInterface.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib {

// An engine parameter's record as the table holds it: Processor::ParamInfo's fields, the name as
// a pointer into the table's name blocks (never null).
struct ParamRecord
{
    const char* mName = "";
    float mMin = 0.0f;
    float mMax = 1.0f;
    std::int32_t mValuesNb = 0; // 0: continuous
    std::int32_t mReserved = 0;
    std::int32_t mIsValue = 1; // 1: one float value; 0: a block of bytes
    std::uint64_t mDataSize = 0;
};

class ParamInfoTable
{
public:
    using Entry = std::pair<std::int32_t, ParamRecord>;
    using const_iterator = std::vector<Entry>::const_iterator;
    using iterator = std::vector<Entry>::iterator;

    ParamInfoTable() = default;
    ParamInfoTable(const ParamInfoTable& other);
    ParamInfoTable& operator=(const ParamInfoTable& other);
    ParamInfoTable(ParamInfoTable&& other) noexcept;
    ParamInfoTable& operator=(ParamInfoTable&& other) noexcept;
    ~ParamInfoTable() = default;

    void reserve(std::size_t count) { mEntries.reserve(count); }
    void clear();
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
    const ParamRecord& at(std::int32_t index) const
    {
        const auto found = find(index);
        if (found == end())
            throw std::out_of_range("no parameter record for this engine index");
        return found->second;
    }
    // Adds the record unless the index has one already: then answers false and keeps the old.
    std::pair<const_iterator, bool> emplace(std::int32_t index, const Processor::ParamInfo& info);
    // The index's record becomes `info`, added when there is none.
    void assign(std::int32_t index, const Processor::ParamInfo& info);
    // The record of the index, made empty first when there is none.
    ParamRecord& operator[](std::int32_t index)
    {
        const auto found = LowerBound(index);
        if (found != mEntries.end() && found->first == index)
            return found->second;
        return mEntries.emplace(found, index, ParamRecord{})->second;
    }

private:
    ParamRecord Record(const Processor::ParamInfo& info);
    // A copy of `name` (at most `length` bytes, then a terminator) in the name blocks.
    const char* Pack(const char* name, std::size_t length);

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
    std::vector<std::unique_ptr<char[]>> mNameBlocks;
    std::size_t mBlockFree = 0;
    char* mBlockEnd = nullptr;
};

} // namespace Kestova::WrapperLib
