#pragma once

// A sound design tip as its data parameter stores it: 8 bytes, the region's lower and upper bound
// as two 32-bit floats in 0..1, (-1, -1) for none. Bytes that are no such pair (another size, a
// NaN, a bound outside 0..1, the bounds the wrong way round, one bound -1 alone) read as no tip,
// so a damaged preset shows no stray highlight; Read logs the refusal.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

struct HighlightRegion
{
    float lower = -1.0f;
    float upper = -1.0f;

    bool IsSet() const { return lower != -1.0f || upper != -1.0f; }
    bool operator==(const HighlightRegion&) const = default;

    static constexpr std::size_t kByteSize = 8;
    static HighlightRegion None() { return {}; }

    std::vector<std::uint8_t> Encode() const;
    // Null with the reason in `error` for bytes that hold no valid region (see above).
    static std::optional<HighlightRegion> Decode(const std::vector<std::uint8_t>& bytes, std::string& error);
    // Decode, logging a refusal under "gui" with `owner`; a refused value reads as none.
    static HighlightRegion Read(const std::vector<std::uint8_t>& bytes, const std::string& owner);
};

} // namespace Kestova::JuceKestovaLib
