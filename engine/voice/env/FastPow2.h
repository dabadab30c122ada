#pragma once

#include <bit>
#include <cstdint>

namespace Kestova::dsp {

// 2^p from a rational fit of the fractional part written straight into the float's exponent
// and mantissa bits: about 1e-5 relative error, p clamped to [-126, 127]. No library call, so
// envelope and LFO shapes can use it per sample.
inline float FastPow2(float p)
{
    // The upper clamp (not needed by the envelope shapes) keeps the bit pattern inside int32.
    const float q = p >= -126.0f ? (p <= 127.0f ? p : 127.0f) : -126.0f; // NaN: -126
    const float whole = static_cast<float>(static_cast<std::int32_t>(q)); // truncates toward 0
    const float z = q - whole + (p < 0.0f ? 1.0f : 0.0f);
    const float bits = 8388608.0f * (q + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z);
    return std::bit_cast<float>(static_cast<std::int32_t>(bits));
}

// A segment shape rising from 0 at phase 0 to 1 at phase 1: (2^(k p) - 1) nk, nk = 1 / (2^k - 1).
struct EnvelopeShape
{
    float k;
    float nk;

    float operator()(float phase) const { return (FastPow2(k * phase) - 1.0f) * nk; }
};

inline constexpr EnvelopeShape kAttackShape{-1.7312341f, -1.4309951f};
inline constexpr EnvelopeShape kDecayShape{-3.2460637f, -1.1178133f};
inline constexpr EnvelopeShape kReleaseShape{-3.7942882f, -1.0776737f};

} // namespace Kestova::dsp
