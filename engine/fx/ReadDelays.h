#pragma once

// Whole and fractional parts of a row of read delays (samples) for the modulated delay lines,
// four at a time where the target has SSE2, bit for bit as std::floor and the subtraction give
// them. Audio thread; no state.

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

} // namespace Kestova::dsp
