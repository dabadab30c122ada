#pragma once

// 4-wide single-precision helpers for the block forms of the curves. Internal to the mapping
// library. exp and log are the classic single-precision polynomial expf/logf approximations
// (about 1 ulp on the ranges the curves use): results agree with std::exp/std::log to float
// precision, not bit for bit.

#if !defined(__SSE2__)
#error "The value mappings' block forms need SSE2 (every x86-64 processor has it)."
#endif

#include <emmintrin.h>

#include <cstdint>

namespace Kestova::MappingTools::Vec4 {

using F = __m128;

inline F Set(float v) noexcept { return _mm_set1_ps(v); }
inline F Load(const float* p) noexcept { return _mm_loadu_ps(p); }
inline void Store(float* p, F v) noexcept { _mm_storeu_ps(p, v); }

inline F Add(F a, F b) noexcept { return _mm_add_ps(a, b); }
inline F Sub(F a, F b) noexcept { return _mm_sub_ps(a, b); }
inline F Mul(F a, F b) noexcept { return _mm_mul_ps(a, b); }
inline F Div(F a, F b) noexcept { return _mm_div_ps(a, b); }

// Per lane: mask ? a : b (mask lanes are all ones or all zeros).
inline F Select(F mask, F a, F b) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// Clamps to [lo, hi]; a NaN lane becomes lo (maxps returns its second operand on NaN).
inline F Clamp(F v, F lo, F hi) noexcept { return _mm_min_ps(_mm_max_ps(v, lo), hi); }

inline F Abs(F v) noexcept { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

inline F Floor(F v) noexcept
{
    const F truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    const F tooBig = _mm_cmpgt_ps(truncated, v);
    return _mm_sub_ps(truncated, _mm_and_ps(tooBig, _mm_set1_ps(1.0f)));
}

// e^x. The argument is clamped to [-88.37626, 88.37626] (the float range of the result); a NaN
// lane gives e^-88.37626.
inline F Exp(F x) noexcept
{
    x = Clamp(x, Set(-88.37626f), Set(88.37626f));

    // x = n ln2 + r with |r| <= ln2 / 2; ln2 split in two parts so that n * ln2 stays exact.
    F n = Floor(Add(Mul(x, Set(1.442695f)), Set(0.5f)));
    n = _mm_min_ps(n, Set(127.0f));
    x = Sub(x, Mul(n, Set(0.6933594f)));
    x = Sub(x, Mul(n, Set(-0.00021219444f)));

    const F z = Mul(x, x);
    F y = Set(1.9875691500e-4f);
    y = Add(Mul(y, x), Set(1.3981999507e-3f));
    y = Add(Mul(y, x), Set(8.3334519073e-3f));
    y = Add(Mul(y, x), Set(4.1665795894e-2f));
    y = Add(Mul(y, x), Set(1.6666665459e-1f));
    y = Add(Mul(y, x), Set(5.0000001201e-1f));
    y = Add(Add(Mul(y, z), x), Set(1.0f));

    // 2^n built directly in the exponent field.
    const __m128i exponent = _mm_slli_epi32(_mm_add_epi32(_mm_cvttps_epi32(n), _mm_set1_epi32(127)), 23);
    return Mul(y, _mm_castsi128_ps(exponent));
}

// Natural logarithm. Lanes <= 0 or NaN give NaN; the caller selects its own value there.
inline F Log(F x) noexcept
{
    const F notPositive = _mm_or_ps(_mm_cmple_ps(x, _mm_setzero_ps()), _mm_cmpunord_ps(x, x));
    x = _mm_max_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x00800000))); // smallest normal float

    // x = m * 2^e with m in [0.5, 1).
    __m128i bits = _mm_castps_si128(x);
    F e = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(126)));
    bits = _mm_and_si128(bits, _mm_set1_epi32(0x007fffff));
    bits = _mm_or_si128(bits, _mm_set1_epi32(0x3f000000));
    x = _mm_castsi128_ps(bits);

    // Move m into [sqrt(1/2), sqrt(2)) and work on m - 1.
    const F small = _mm_cmplt_ps(x, Set(0.707106781186547524f));
    e = Sub(e, _mm_and_ps(small, Set(1.0f)));
    x = Add(Sub(x, Set(1.0f)), _mm_and_ps(small, x));

    const F z = Mul(x, x);
    F y = Set(7.0376836292e-2f);
    y = Add(Mul(y, x), Set(-1.1514610310e-1f));
    y = Add(Mul(y, x), Set(1.1676998740e-1f));
    y = Add(Mul(y, x), Set(-1.2420140846e-1f));
    y = Add(Mul(y, x), Set(1.4249322787e-1f));
    y = Add(Mul(y, x), Set(-1.6668057665e-1f));
    y = Add(Mul(y, x), Set(2.0000714765e-1f));
    y = Add(Mul(y, x), Set(-2.4999993993e-1f));
    y = Add(Mul(y, x), Set(3.3333331174e-1f));
    y = Mul(Mul(y, x), z);

    y = Add(y, Mul(e, Set(-2.12194440e-4f)));
    y = Sub(y, Mul(z, Set(0.5f)));
    x = Add(x, y);
    x = Add(x, Mul(e, Set(0.693359375f)));
    return _mm_or_ps(x, notPositive); // all-ones bits are a NaN
}

// base^p for base > 0; base == 0 gives 0. A negative or NaN base gives a meaningless finite
// value that the caller must select away.
inline F Pow(F base, F p) noexcept
{
    const F power = Exp(Mul(p, Log(base)));
    return _mm_andnot_ps(_mm_cmpeq_ps(base, _mm_setzero_ps()), power);
}

} // namespace Kestova::MappingTools::Vec4
