/*
 * Turns a list of identifier and value pairs into a flat byte block and back. Both directions
 * build integers byte by byte, so the layout does not depend on the machine's byte order.
 * Serialize() writes whatever the entries hold, while Parse() checks each length against the bytes
 * left before it reads and swaps in the new list only at the very end.
 */
#include "hostbridge/src/aax/AAX_CChunkDataParser.h"

#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kMaxIdentifier = 255;

// Lowest byte first: 258 is appended as 2, 1, 0, 0.
void PutU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// Walks from the last byte down so that the first ends up lowest: the bytes 2, 1 give (1 << 8) | 2
// = 258. The caller makes sure `bytes` bytes are readable; 8 is the most that fits the result.
std::uint64_t GetLE(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

std::vector<unsigned char> AAX_CChunkDataParser::Serialize() const
{
    std::vector<unsigned char> out;
    PutU32(out, kFormatVersion);
    PutU32(out, static_cast<std::uint32_t>(mEntries.size()));
    for (const Entry& entry : mEntries) {
        const std::size_t length = std::min(entry.first.size(), kMaxIdentifier);
        out.push_back(static_cast<unsigned char>(length));
        out.push_back(static_cast<unsigned char>(length >> 8));
        out.insert(out.end(), entry.first.begin(), entry.first.begin() + static_cast<std::ptrdiff_t>(length));
        // The double's bits are copied unchanged, so a value comes back exactly as it was saved.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &entry.second, sizeof bits);
        for (int shift = 0; shift < 64; shift += 8)
            out.push_back(static_cast<unsigned char>(bits >> shift));
    }
    return out;
}

bool AAX_CChunkDataParser::Parse(const unsigned char* data, std::size_t size, std::string& error)
{
    if (data == nullptr || size < 8) {
        error = "controls chunk shorter than its header";
        return false;
    }
    if (GetLE(data, 4) != kFormatVersion) {
        error = "controls chunk of unknown format " + std::to_string(GetLE(data, 4));
        return false;
    }
    // With 28 bytes, (28 - 8) / 10 allows 2 entries, which also bounds the reserve() below.
    const std::uint64_t count = GetLE(data + 4, 4);
    // Each entry takes at least 10 bytes: a count beyond what the data holds is refused up front.
    if (count > (size - 8) / 10) {
        error = "controls chunk announces " + std::to_string(count) + " entries in " + std::to_string(size) + " bytes";
        return false;
    }
    std::vector<Entry> staged;
    staged.reserve(static_cast<std::size_t>(count));
    std::size_t at = 8;
    for (std::uint64_t i = 0; i < count; ++i) {
        // `at` never passes `size`, as each step forward is checked first, so this unsigned
        // subtraction cannot wrap.
        if (size - at < 2) {
            error = "controls chunk ends inside entry " + std::to_string(i);
            return false;
        }
        const auto length = static_cast<std::size_t>(GetLE(data + at, 2));
        at += 2;
        // One test covers both the identifier and the 8 value bytes after it, so the two reads
        // below need no check of their own.
        if (length == 0 || length > kMaxIdentifier || size - at < length + 8) {
            error = "controls chunk entry " + std::to_string(i) + " has a bad identifier length";
            return false;
        }
        std::string identifier(reinterpret_cast<const char*>(data + at), length);
        at += length;
        const std::uint64_t bits = GetLE(data + at, 8);
        at += 8;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) {
            error = "controls chunk entry " + identifier + " is not a number";
            return false;
        }
        staged.emplace_back(std::move(identifier), value);
    }
    if (at != size) {
        error = "controls chunk has " + std::to_string(size - at) + " bytes after its entries";
        return false;
    }
    // Reached only when every entry passed; the earlier returns leave mEntries as it was.
    mEntries = std::move(staged);
    return true;
}
