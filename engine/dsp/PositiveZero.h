#pragma once

// The one test of silence the resting rack, its effects and the idle paths use: a sample is
// silent only when its bit pattern is 0 (+0). -0 and the smallest subnormal count as sound, so
// that a shortcut taken on silence never changes a single output bit.

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestova::dsp {

// Whether all n samples are +0 (an OR of their bit patterns, eight at a time where it can).
inline bool IsPositiveZero(const float* samples, std::uint32_t n)
{
    std::uint32_t i = 0;
    std::uint32_t bits = 0;
#if defined(__SSE2__)
    __m128i a = _mm_setzero_si128();
    __m128i b = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        a = _mm_or_si128(a, _mm_castps_si128(_mm_loadu_ps(samples + i)));
        b = _mm_or_si128(b, _mm_castps_si128(_mm_loadu_ps(samples + i + 4)));
    }
    const __m128i zero = _mm_cmpeq_epi32(_mm_or_si128(a, b), _mm_setzero_si128());
    bits = _mm_movemask_epi8(zero) == 0xFFFF ? 0u : 1u;
#endif
    for (; i < n; ++i)
        bits |= std::bit_cast<std::uint32_t>(samples[i]);
    return bits == 0;
}

// Whether all n samples hold exactly the bit pattern `bits` (the OR of each one's difference
// from it, eight at a time where it can).
inline bool HoldsOnlyBits(const float* samples, std::uint32_t n, std::uint32_t bits)
{
    std::uint32_t i = 0;
    std::uint32_t differ = 0;
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi32(static_cast<int>(bits));
    __m128i a = _mm_setzero_si128();
    __m128i b = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        a = _mm_or_si128(a, _mm_xor_si128(_mm_castps_si128(_mm_loadu_ps(samples + i)), pattern));
        b = _mm_or_si128(b, _mm_xor_si128(_mm_castps_si128(_mm_loadu_ps(samples + i + 4)), pattern));
    }
    const __m128i same = _mm_cmpeq_epi32(_mm_or_si128(a, b), _mm_setzero_si128());
    differ = _mm_movemask_epi8(same) == 0xFFFF ? 0u : 1u;
#endif
    for (; i < n; ++i)
        differ |= std::bit_cast<std::uint32_t>(samples[i]) ^ bits;
    return differ == 0;
}

// A recursive state (float or double) holding exactly +0.
inline bool IsPositiveZero(double v)
{
    return std::bit_cast<std::uint64_t>(v) == 0;
}

// The level under which a decaying tail counts as inaudible: 2^-30, about -180.6 dBFS, 36 dB
// below the 24-bit floor. An effect whose every state lies under it may rest; resting then
// clears that state to +0, which is the only change a rest makes to the output.
inline constexpr float kInaudibleLevel = 0x1p-30f;

// Whether all n samples lie strictly inside +-kInaudibleLevel (NaN does not). Sound usually
// shows in the first samples: the scan stops at the first group of eight that is not quiet.
inline bool IsInaudible(const float* samples, std::uint32_t n)
{
    std::uint32_t i = 0;
    bool quiet = true;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 level = _mm_set1_ps(kInaudibleLevel);
    for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude), level);
        const __m128 b = _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 4), magnitude), level);
        if (_mm_movemask_ps(_mm_and_ps(a, b)) != 0xF)
            return false;
    }
#endif
    for (; i < n; ++i)
        quiet = quiet && (samples[i] < kInaudibleLevel && samples[i] > -kInaudibleLevel);
    return quiet;
}

inline bool IsInaudible(double v)
{
    return v < kInaudibleLevel && v > -kInaudibleLevel;
}

} // namespace Kestova::dsp
