#pragma once

// Per-sample block loops with one constant value, four samples at a time where SSE2 is there.
// Each lane does the scalar formula's operations in the scalar order (no fused or reordered
// arithmetic), so the results are the scalar loop's bit for bit.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestova::dsp {

// samples[i] = value for i < n (what std::fill does, without its one-store-at-a-time loop).
inline void FillBlock(float* samples, std::uint32_t n, float value)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 v = _mm_set1_ps(value);
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_ps(samples + i, v);
        _mm_storeu_ps(samples + i + 4, v);
    }
#endif
    for (; i < n; ++i)
        samples[i] = value;
}

// left[i] *= gain and right[i] *= gain.
inline void ScaleStereo(float* left, float* right, std::uint32_t n, float gain)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(gain);
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_ps(left + i, _mm_mul_ps(_mm_loadu_ps(left + i), g));
        _mm_storeu_ps(right + i, _mm_mul_ps(_mm_loadu_ps(right + i), g));
    }
#endif
    for (; i < n; ++i) {
        left[i] *= gain;
        right[i] *= gain;
    }
}

// Mid/side width w: with s = l + r and d = l - r, l = s (1 - w) + d w and r = s (1 - w) - d w.
inline void WidenStereo(float* left, float* right, std::uint32_t n, float w)
{
    const float keep = 1.0f - w;
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 k = _mm_set1_ps(keep);
    const __m128 wv = _mm_set1_ps(w);
    for (; i + 4 <= n; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i);
        const __m128 r = _mm_loadu_ps(right + i);
        const __m128 sum = _mm_mul_ps(_mm_add_ps(l, r), k);
        const __m128 difference = _mm_mul_ps(_mm_sub_ps(l, r), wv);
        _mm_storeu_ps(left + i, _mm_add_ps(sum, difference));
        _mm_storeu_ps(right + i, _mm_sub_ps(sum, difference));
    }
#endif
    for (; i < n; ++i) {
        const float sum = left[i] + right[i];
        const float difference = left[i] - right[i];
        left[i] = sum * keep + difference * w;
        right[i] = sum * keep - difference * w;
    }
}

// The larger of `peak` and the largest |samples[i]|, NaN samples skipped: what
// `peak = std::max(peak, std::abs(x))` gives sample by sample (a NaN compares false and keeps the
// peak), four lanes at a time. A maximum is exact in any order.
inline float PeakMagnitude(const float* samples, std::uint32_t n, float peak)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        __m128 m = _mm_set1_ps(peak);
        // Four running maxima side by side (one maxps chain would wait on itself at every step),
        // each started from the peak; a maximum is the same in any grouping.
        if (n >= 16) {
            __m128 m1 = m;
            __m128 m2 = m;
            __m128 m3 = m;
            for (; i + 16 <= n; i += 16) { // maxps gives its second operand when one is NaN
                m = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude), m);
                m1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 4), magnitude), m1);
                m2 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 8), magnitude), m2);
                m3 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i + 12), magnitude), m3);
            }
            m = _mm_max_ps(_mm_max_ps(m, m1), _mm_max_ps(m2, m3));
        }
        for (; i + 4 <= n; i += 4) // maxps gives its second operand when one is NaN: the peak so far
            m = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + i), magnitude), m);
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, m);
        for (const float lane : lanes)
            peak = peak < lane ? lane : peak;
    }
#endif
    for (; i < n; ++i) {
        const float a = samples[i] < 0.0f ? -samples[i] : samples[i];
        peak = peak < a ? a : peak;
    }
    return peak;
}

} // namespace Kestova::dsp
