#pragma once

// The default controls chunk: every parameter's identifier and normalized value.
//
// Layout (little-endian): u32 format version (1), u32 count, then per entry u16 identifier length,
// the identifier's bytes and the value as a 64-bit IEEE double. Parse() reads all of it into a
// staging list first and refuses anything short, long, oversized or not a number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AAX_CChunkDataParser
{
public:
    using Entry = std::pair<std::string, double>;

    void Clear() { mEntries.clear(); }
    void AddDouble(std::string identifier, double value) { mEntries.emplace_back(std::move(identifier), value); }
    const std::vector<Entry>& Entries() const { return mEntries; }

    std::vector<unsigned char> Serialize() const;
    // Replaces the entries only when the whole input is well formed; `error` says why not.
    bool Parse(const unsigned char* data, std::size_t size, std::string& error);

private:
    std::vector<Entry> mEntries;
};
