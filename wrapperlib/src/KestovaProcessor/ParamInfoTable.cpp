/*
 * Parameter records live in a sorted vector, and their names in character blocks owned by the same
 * table. Both emplace and assign build a record through Record, which packs the name and keeps a
 * pointer to it. Those pointers lead to heap blocks, not into the table object, so a move can hand
 * the blocks over while a copy must pack the names again.
 */
#include "wrapperlib/src/KestovaProcessor/ParamInfoTable.h"

#include <cstring>

namespace Kestova::WrapperLib {

namespace {

// Names of a block together: an engine's few thousand names fill about twenty.
constexpr std::size_t kNameBlockBytes = 4096;

} // namespace

ParamInfoTable::ParamInfoTable(const ParamInfoTable& other) : mEntries(other.mEntries)
{
    // Until this loop has run, the copied entries still point into the other table's blocks.
    for (Entry& entry : mEntries)
        entry.second.mName = Pack(entry.second.mName, std::strlen(entry.second.mName));
}

ParamInfoTable& ParamInfoTable::operator=(const ParamInfoTable& other)
{
    if (this != &other) {
        // The copy is finished before anything here changes, so a failed allocation leaves this
        // table as it was.
        ParamInfoTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ParamInfoTable::ParamInfoTable(ParamInfoTable&& other) noexcept
    : mEntries(std::move(other.mEntries))
    , mNameBlocks(std::move(other.mNameBlocks))
    , mBlockFree(std::exchange(other.mBlockFree, 0))
    , mBlockEnd(std::exchange(other.mBlockEnd, nullptr))
{
    // Leaves the source empty but usable: with no free bytes, its next Pack starts a new block.
    other.clear();
}

ParamInfoTable& ParamInfoTable::operator=(ParamInfoTable&& other) noexcept
{
    if (this != &other) {
        mEntries = std::move(other.mEntries);
        mNameBlocks = std::move(other.mNameBlocks);
        mBlockFree = std::exchange(other.mBlockFree, 0);
        mBlockEnd = std::exchange(other.mBlockEnd, nullptr);
        other.clear();
    }
    return *this;
}

void ParamInfoTable::clear()
{
    mEntries.clear();
    mNameBlocks.clear();
    mBlockFree = 0;
    mBlockEnd = nullptr;
}

std::pair<ParamInfoTable::const_iterator, bool> ParamInfoTable::emplace(std::int32_t index,
                                                                         const Processor::ParamInfo& info)
{
    if (mEntries.empty() || mEntries.back().first < index) {
        mEntries.emplace_back(index, Record(info));
        return {std::prev(mEntries.cend()), true};
    }
    // A duplicate returns before Record runs, so it uses up no name bytes.
    const auto found = LowerBound(index);
    if (found != mEntries.end() && found->first == index)
        return {const_iterator(found), false};
    return {const_iterator(mEntries.emplace(found, index, Record(info))), true};
}

void ParamInfoTable::assign(std::int32_t index, const Processor::ParamInfo& info)
{
    (*this)[index] = Record(info);
}

ParamRecord ParamInfoTable::Record(const Processor::ParamInfo& info)
{
    ParamRecord record;
    // The bounded length copes with a name that fills its buffer without a terminator.
    record.mName = Pack(info.mName, strnlen(info.mName, sizeof(info.mName)));
    record.mMin = info.mMin;
    record.mMax = info.mMax;
    record.mValuesNb = info.mValuesNb;
    record.mReserved = info.mReserved;
    record.mIsValue = info.mIsValue;
    record.mDataSize = info.mDataSize;
    return record;
}

const char* ParamInfoTable::Pack(const char* name, std::size_t length)
{
    if (length == 0)
        return "";
    const std::size_t bytes = length + 1;
    if (bytes > mBlockFree) {
        // A name too long for a standard block gets one of its own size. Whatever was free in the
        // previous block stays unused. A 20-character name takes 21 bytes and leaves 4075 in a new
        // block.
        const std::size_t size = std::max(bytes, kNameBlockBytes);
        mNameBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        mBlockEnd = mNameBlocks.back().get();
        mBlockFree = size;
    }
    char* packed = mBlockEnd;
    std::memcpy(packed, name, length);
    packed[length] = '\0';
    mBlockEnd += bytes;
    mBlockFree -= bytes;
    return packed;
}

} // namespace Kestova::WrapperLib
