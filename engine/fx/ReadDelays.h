#pragma once

// Whole and fractional parts of a row of read delays (samples) for the modulated delay lines,
// four at a time where the target has SSE2, bit for bit as std::floor and the subtraction give
// them. Audio thread; no state.

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestova::dsp {

#if defined(__SSE2__)
// floor(x) per lane for every input: below 2^23 in magnitude the truncation, one less where it
// lies above x, with the sign of x (a zero keeps its sign); from 2^23 on, and for NaN, x itself.
inline __m128 FloorLanes(__m128 x)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(0x1p23f)); // false for NaN
    __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
    t = _mm_or_ps(_mm_andnot_ps(sign, t), _mm_and_ps(sign, x));
    return _mm_or_ps(_mm_and_ps(small, t), _mm_andnot_ps(small, x));
}
#endif

// whole[i] = std::floor(d[i]) and fraction[i] = d[i] - whole[i].
inline void SplitDelays(const float* d, float* whole, float* fraction, std::uint32_t n)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_loadu_ps(d + i);
        const __m128 w = FloorLanes(x);
        _mm_storeu_ps(whole + i, w);
        _mm_storeu_ps(fraction + i, _mm_sub_ps(x, w));
    }
#endif
    for (; i < n; ++i) {
        whole[i] = std::floor(d[i]);
        fraction[i] = d[i] - whole[i];
    }
}

// Whether every x[i] lies within [low, high] (NaN does not); then `least` and `greatest` are the
// row's smallest and largest values.
inline bool RowWithin(const float* x, std::uint32_t n, float low, float high, float& least, float& greatest)
{
    std::uint32_t i = 0;
    bool within = true;
    float smallest = high;
    float largest = low;
#if defined(__SSE2__)
    if (n >= 4) {
        __m128 lanesMin = _mm_set1_ps(high);
        __m128 lanesMax = _mm_set1_ps(low);
        __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
        for (; i + 4 <= n; i += 4) {
            const __m128 v = _mm_loadu_ps(x + i);
            inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpge_ps(v, _mm_set1_ps(low)), _mm_cmple_ps(v, _mm_set1_ps(high))));
            lanesMin = _mm_min_ps(lanesMin, v);
            lanesMax = _mm_max_ps(lanesMax, v);
        }
        within = _mm_movemask_ps(inside) == 0xF;
        alignas(16) float lanes[2][4];
        _mm_store_ps(lanes[0], lanesMin);
        _mm_store_ps(lanes[1], lanesMax);
        for (std::uint32_t l = 0; l < 4; ++l) {
            smallest = std::min(smallest, lanes[0][l]);
            largest = std::max(largest, lanes[1][l]);
        }
    }
#endif
    for (; i < n; ++i) {
        within = within && x[i] >= low && x[i] <= high;
        smallest = std::min(smallest, x[i]);
        largest = std::max(largest, x[i]);
    }
    least = smallest;
    greatest = largest;
    return within;
}

} // namespace Kestova::dsp
