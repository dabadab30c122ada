/*
 * Converts a tip's two bounds to the 8 stored bytes and back. Decode does the checking and gives a
 * reason, while Read turns a refusal into a log line and an empty region.
 */
#include "jucekestovalib/src/widgets/HighlightRegion.h"

#include "basictools/log/LogForms.h"

#include <cmath>
#include <cstring>

namespace Kestova::JuceKestovaLib {

std::vector<std::uint8_t> HighlightRegion::Encode() const
{
    std::vector<std::uint8_t> bytes(kByteSize);
    // Both floats are copied in the machine's own byte order, lower first; Decode relies on the
    // same layout.
    std::memcpy(bytes.data(), &lower, 4);
    std::memcpy(bytes.data() + 4, &upper, 4);
    return bytes;
}

std::optional<HighlightRegion> HighlightRegion::Decode(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    if (bytes.size() != kByteSize) {
        error = "a tip holds 8 bytes, not " + std::to_string(bytes.size());
        return std::nullopt;
    }
    HighlightRegion region;
    std::memcpy(&region.lower, bytes.data(), 4);
    std::memcpy(&region.upper, bytes.data() + 4, 4);
    // Tested before the range check, which would refuse -1. A pair such as (-1, 0.5) counts as set
    // and fails below.
    if (!region.IsSet())
        return region;
    // A NaN compares false with everything, so the range tests below would let it through.
    if (!std::isfinite(region.lower) || !std::isfinite(region.upper)) {
        error = "a tip bound is not a number";
        return std::nullopt;
    }
    if (region.lower < 0.0f || region.lower > 1.0f || region.upper < 0.0f || region.upper > 1.0f) {
        error = "a tip bound lies outside 0..1 (" + std::to_string(region.lower) + ", " +
                std::to_string(region.upper) + ")";
        return std::nullopt;
    }
    // Equal bounds pass: (0.5, 0.5) is a valid region.
    if (region.lower > region.upper) {
        error = "a tip's lower bound " + std::to_string(region.lower) + " lies above its upper bound " +
                std::to_string(region.upper);
        return std::nullopt;
    }
    return region;
}

HighlightRegion HighlightRegion::Read(const std::vector<std::uint8_t>& bytes, const std::string& owner)
{
    std::string error;
    if (const auto region = Decode(bytes, error))
        return *region;
    KLOG_AT("gui", LOG_ERROR, owner, ": the sound design tip is ignored: ", error);
    return None();
}

} // namespace Kestova::JuceKestovaLib
