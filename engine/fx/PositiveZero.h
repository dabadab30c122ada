#pragma once

// The one test of silence the resting rack and its effects use: a sample is silent only when its
// bit pattern is 0 (+0). -0 and the smallest subnormal count as sound, so that a rest never
// changes a single output bit.

#include <bit>
#include <cstdint>

namespace Kestova::dsp {

// Whether all n samples are +0.
inline bool IsPositiveZero(const float* samples, std::uint32_t n)
{
    std::uint32_t bits = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        bits |= std::bit_cast<std::uint32_t>(samples[i]);
    return bits == 0;
}

// A recursive state (float or double) holding exactly +0.
inline bool IsPositiveZero(double v)
{
    return std::bit_cast<std::uint64_t>(v) == 0;
}

} // namespace Kestova::dsp
