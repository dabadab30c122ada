#pragma once

#include <emmintrin.h>

#include <cstdint>

// Lane-parallel forms of the filter's arithmetic: a Pack holds W SSE2 vectors, so 4 x W
// independent filters, one per lane. Every operation is the scalar operation of the same name,
// lane by lane, in the same order and with the same rounding, and every select has the scalar
// ternary's semantics (NaNs and signed zeros included): a lane's results equal the scalar
// filter's bit for bit. Nothing here may be contracted or reassociated; the build enables
// neither FMA nor fast-math.
namespace Kestova::Processor::FilterLanes {

template <int W>
struct Pack
{
    __m128 v[W];

    static Pack Splat(float x)
    {
        Pack p;
        for (int w = 0; w < W; ++w)
            p.v[w] = _mm_set1_ps(x);
        return p;
    }

    // Lane l of vector w from values[4 w + l].
    static Pack Load(const float* values)
    {
        Pack p;
        for (int w = 0; w < W; ++w)
            p.v[w] = _mm_loadu_ps(values + 4 * w);
        return p;
    }

    void Store(float* values) const
    {
        for (int w = 0; w < W; ++w)
            _mm_storeu_ps(values + 4 * w, v[w]);
    }
};

#define ZEPH_LANE_BINARY(op, intrinsic)                                                                                 \
    template <int W>                                                                                                   \
    inline Pack<W> op(const Pack<W>& a, const Pack<W>& b)                                                              \
    {                                                                                                                  \
        Pack<W> r;                                                                                                     \
        for (int w = 0; w < W; ++w)                                                                                    \
            r.v[w] = intrinsic(a.v[w], b.v[w]);                                                                        \
        return r;                                                                                                      \
    }

ZEPH_LANE_BINARY(operator+, _mm_add_ps)
ZEPH_LANE_BINARY(operator-, _mm_sub_ps)
ZEPH_LANE_BINARY(operator*, _mm_mul_ps)
ZEPH_LANE_BINARY(operator/, _mm_div_ps)
// a < b ? a : b and a > b ? a : b, exactly as the scalar Min and Max.
ZEPH_LANE_BINARY(Min, _mm_min_ps)
ZEPH_LANE_BINARY(Max, _mm_max_ps)
// All-ones lanes where the comparison holds.
ZEPH_LANE_BINARY(Less, _mm_cmplt_ps)
ZEPH_LANE_BINARY(LessEqual, _mm_cmple_ps)
ZEPH_LANE_BINARY(Greater, _mm_cmpgt_ps)
ZEPH_LANE_BINARY(GreaterEqual, _mm_cmpge_ps)

#undef ZEPH_LANE_BINARY

template <int W>
inline Pack<W> operator+(const Pack<W>& a, float b)
{
    return a + Pack<W>::Splat(b);
}
template <int W>
inline Pack<W> operator-(const Pack<W>& a, float b)
{
    return a - Pack<W>::Splat(b);
}
template <int W>
inline Pack<W> operator*(float a, const Pack<W>& b)
{
    return Pack<W>::Splat(a) * b;
}
template <int W>
inline Pack<W> operator*(const Pack<W>& a, float b)
{
    return a * Pack<W>::Splat(b);
}
template <int W>
inline Pack<W> operator/(const Pack<W>& a, float b)
{
    return a / Pack<W>::Splat(b);
}
template <int W>
inline Pack<W> operator-(float a, const Pack<W>& b)
{
    return Pack<W>::Splat(a) - b;
}
template <int W>
inline Pack<W> operator/(float a, const Pack<W>& b)
{
    return Pack<W>::Splat(a) / b;
}
template <int W>
inline Pack<W> operator+(float a, const Pack<W>& b)
{
    return Pack<W>::Splat(a) + b;
}

// mask ? whenSet : otherwise, lane by lane.
template <int W>
inline Pack<W> Select(const Pack<W>& mask, const Pack<W>& whenSet, const Pack<W>& otherwise)
{
    Pack<W> r;
    for (int w = 0; w < W; ++w)
        r.v[w] = _mm_or_ps(_mm_and_ps(mask.v[w], whenSet.v[w]), _mm_andnot_ps(mask.v[w], otherwise.v[w]));
    return r;
}

// The scalar unary minus: the sign bit flipped.
template <int W>
inline Pack<W> Negate(const Pack<W>& a)
{
    Pack<W> r;
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int w = 0; w < W; ++w)
        r.v[w] = _mm_xor_ps(a.v[w], sign);
    return r;
}

template <int W>
inline Pack<W> Zero()
{
    return Pack<W>::Splat(0.0f);
}

// x < 0 ? -x : x (keeps -0, as the scalar Abs does).
template <int W>
inline Pack<W> Abs(const Pack<W>& x)
{
    return Select(Less(x, Zero<W>()), Negate(x), x);
}

template <int W>
inline Pack<W> WithSignOf(const Pack<W>& magnitude, const Pack<W>& sign)
{
    return Select(Less(sign, Zero<W>()), Negate(magnitude), magnitude);
}

template <int Level, int W>
inline Pack<W> Saturate(const Pack<W>& x)
{
    if constexpr (Level == 0) {
        const Pack<W> knee = Pack<W>::Splat(1.395f);
        const Pack<W> a = Abs(x);
        const Pack<W> inner = Min(a, knee);
        const Pack<W> polynomial =
            inner - 0.22682866f * inner * inner - 0.025534883f * inner * inner * inner;
        const Pack<W> tail = 1.0f - 0.061421216f / (Max(a, knee) - 0.8642894f);
        return WithSignOf(Select(LessEqual(a, knee), polynomial, tail), x);
    } else if constexpr (Level == 1) {
        const Pack<W> c = Max(Pack<W>::Splat(-2.1f), Min(x, Pack<W>::Splat(2.1f)));
        return c - 0.27210885f * c * Abs(c) + 0.01079797f * c * c * c;
    } else {
        return Max(Pack<W>::Splat(-1.0f), Min(x, Pack<W>::Splat(1.0f)));
    }
}

template <int W>
inline Pack<W> LogFromBits(const Pack<W>& x)
{
    Pack<W> exponent;
    Pack<W> m;
    for (int w = 0; w < W; ++w) {
        const __m128i bits = _mm_castps_si128(x.v[w]);
        exponent.v[w] = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
        m.v[w] = _mm_castsi128_ps(
            _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    }
    return 0.6931472f * ((((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m) + exponent - 2.2134752f);
}

template <int Level, int W>
inline Pack<W> Omega(const Pack<W>& x)
{
    if constexpr (Level == 0) {
        const Pack<W> low = Pack<W>::Splat(-3.3414595f);
        const Pack<W> highKnee = Pack<W>::Splat(8.0f);
        const Pack<W> mid = Max(low, Min(x, highKnee));
        const Pack<W> cubic = ((0.047759313f - 0.0013142931f * mid) * mid + 0.36319527f) * mid + 0.63131833f;
        const Pack<W> high = Max(x, highKnee);
        const Pack<W> asymptote = high - LogFromBits(high);
        return Select(GreaterEqual(x, highKnee), asymptote, Select(Greater(x, low), cubic, Zero<W>()));
    } else {
        return Max(x, Zero<W>());
    }
}

} // namespace Kestova::Processor::FilterLanes
