#pragma once

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::MappingTools {

// Meter scale. Unmap turns v (0 = full level, 1 = 60 dB down, b = 10^(-3v)) into 1 minus the
// meter position, along six joined straight pieces in log10(b); Map is only a marker (1 for
// exactly 1, else 0) and is not the inverse of Unmap.
class VuMeterMapping final : public IPotardMapping
{
public:
    float Map(float x) const noexcept override { return x == 1.0f ? 1.0f : 0.0f; }
    // Below -70 dB, and for NaN, the result is 1 (empty meter); above full scale (v < 0) it is 0.
    float Unmap(float level) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }
};

} // namespace Kestova::MappingTools
