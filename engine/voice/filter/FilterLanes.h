#pragma once

#include "engine/dsp/LaneVectors.h"
#include "engine/voice/filter/CutoffLaw.h"

#include <cstdint>
#include <cstring>

// Lane-parallel forms of the filter's arithmetic: a Pack holds W vectors of V (4 floats for
// SSE2, 8 for AVX, 16 for AVX-512), so W x lanes-per-vector independent filters, one per lane. Every
// operation is the scalar operation of the same name, lane by lane, in the same order and with
// the same rounding, and every select has the scalar ternary's semantics (NaNs and signed
// zeros included): a lane's results equal the scalar filter's bit for bit. Nothing here may be
// contracted or reassociated; the engine is built without fast-math and with contraction off
// (the AVX-512 kernels' instruction set has FMA).
//
// The vectors are the compiler's generic vector types, so the same code compiles to SSE2 in
// an ordinary function, to AVX in one marked target("avx") and to AVX-512 in one marked
// target("avx512f") (FilterGroup.cpp). Every helper
// is forced inline: it must take on the instruction set of the kernel that uses it, and an
// out-of-line call would pass its packs through memory.
#define ZEPH_LANE_INLINE [[gnu::always_inline]] inline

namespace Kestova::Processor::FilterLanes {

using dsp::LaneVectors::Bits16;
using dsp::LaneVectors::Bits4;
using dsp::LaneVectors::Bits8;
using dsp::LaneVectors::BitsOf;
using dsp::LaneVectors::Vec16;
using dsp::LaneVectors::Vec4;
using dsp::LaneVectors::Vec8;

template <class V, int W>
struct Pack
{
    static constexpr int kLanesPerVector = static_cast<int>(sizeof(V) / sizeof(float));
    static constexpr int kLanes = kLanesPerVector * W;
    V v[W];

    ZEPH_LANE_INLINE static Pack Splat(float x)
    {
        V lanes;
        dsp::LaneVectors::Fill(lanes, x);
        Pack p;
        for (int w = 0; w < W; ++w)
            p.v[w] = lanes;
        return p;
    }

    // Lane l of vector w from values[lanes-per-vector x w + l].
    ZEPH_LANE_INLINE static Pack Load(const float* values)
    {
        Pack p;
        for (int w = 0; w < W; ++w)
            std::memcpy(&p.v[w], values + kLanesPerVector * w, sizeof(V));
        return p;
    }

    ZEPH_LANE_INLINE void Store(float* values) const
    {
        for (int w = 0; w < W; ++w)
            std::memcpy(values + kLanesPerVector * w, &v[w], sizeof(V));
    }
};

#define ZEPH_LANE_BINARY(op, expression)                                                                               \
    template <class V, int W>                                                                                          \
    ZEPH_LANE_INLINE Pack<V, W> op(const Pack<V, W>& a, const Pack<V, W>& b)                                           \
    {                                                                                                                  \
        Pack<V, W> r;                                                                                                  \
        for (int w = 0; w < W; ++w) {                                                                                  \
            const V x = a.v[w];                                                                                        \
            const V y = b.v[w];                                                                                        \
            r.v[w] = (expression);                                                                                     \
        }                                                                                                              \
        return r;                                                                                                      \
    }

ZEPH_LANE_BINARY(operator+, x + y)
ZEPH_LANE_BINARY(operator-, x - y)
ZEPH_LANE_BINARY(operator*, x* y)
ZEPH_LANE_BINARY(operator/, x / y)
// a < b ? a : b and a > b ? a : b, exactly as the scalar Min and Max.
ZEPH_LANE_BINARY(Min, x < y ? x : y)
ZEPH_LANE_BINARY(Max, x > y ? x : y)
// All-ones lanes where the comparison holds.
ZEPH_LANE_BINARY(Equal, (V)(x == y))
ZEPH_LANE_BINARY(Less, (V)(x < y))
ZEPH_LANE_BINARY(LessEqual, (V)(x <= y))
ZEPH_LANE_BINARY(Greater, (V)(x > y))
ZEPH_LANE_BINARY(GreaterEqual, (V)(x >= y))

#undef ZEPH_LANE_BINARY

// With AVX-512 the comparisons above give mask registers, and a compare with its masked blend
// costs this processor family about four times the latency of MINPS/MAXPS, which compute
// a < b ? a : b and a > b ? a : b exactly (the second operand for NaNs and for two zeros). Min
// and Max sit on the core's serial chain, so the 512-bit forms use the instructions directly.
// Written as assembly: the kernels' target attribute does not reach the helpers they inline
// before the compiler settles those helpers' own calls.
#define ZEPH_LANE_ASM16(op, instruction)                                                                               \
    template <int W>                                                                                                   \
    ZEPH_LANE_INLINE Pack<Vec16, W> op(const Pack<Vec16, W>& a, const Pack<Vec16, W>& b)                               \
    {                                                                                                                  \
        Pack<Vec16, W> r;                                                                                              \
        for (int w = 0; w < W; ++w)                                                                                    \
            asm(instruction " %2, %1, %0" : "=v"(r.v[w]) : "v"(a.v[w]), "v"(b.v[w]));                                  \
        return r;                                                                                                      \
    }
ZEPH_LANE_ASM16(Min, "vminps")
ZEPH_LANE_ASM16(Max, "vmaxps")
#undef ZEPH_LANE_ASM16

template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> operator+(const Pack<V, W>& a, float b)
{
    return a + Pack<V, W>::Splat(b);
}
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> operator-(const Pack<V, W>& a, float b)
{
    return a - Pack<V, W>::Splat(b);
}
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> operator*(float a, const Pack<V, W>& b)
{
    return Pack<V, W>::Splat(a) * b;
}
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> operator*(const Pack<V, W>& a, float b)
{
    return a * Pack<V, W>::Splat(b);
}
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> operator/(const Pack<V, W>& a, float b)
{
    return a / Pack<V, W>::Splat(b);
}
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> operator-(float a, const Pack<V, W>& b)
{
    return Pack<V, W>::Splat(a) - b;
}
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> operator/(float a, const Pack<V, W>& b)
{
    return Pack<V, W>::Splat(a) / b;
}
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> operator+(float a, const Pack<V, W>& b)
{
    return Pack<V, W>::Splat(a) + b;
}

// mask ? whenSet : otherwise, lane by lane, on the bits.
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> Select(const Pack<V, W>& mask, const Pack<V, W>& whenSet, const Pack<V, W>& otherwise)
{
    using Bits = typename BitsOf<V>::Signed;
    Pack<V, W> r;
    for (int w = 0; w < W; ++w) {
        const Bits m = (Bits)mask.v[w];
        r.v[w] = (V)((m & (Bits)whenSet.v[w]) | (~m & (Bits)otherwise.v[w]));
    }
    return r;
}

// Whether a select's rarely taken side is needed by any lane: some lane has a >= b, or some lane
// is not a <= b (NaN included). A false answer lets the caller skip that side, whose lanes the
// select would not take anyway; the answer "true" is always safe, and the forms without a
// cheap test give it. With AVX-512 the test is a compare into a mask register and a branch
// the processor predicts, which takes the skipped side off the core's serial chain.
template <class V, int W>
ZEPH_LANE_INLINE bool AnyLaneAtLeast(const Pack<V, W>&, const Pack<V, W>&)
{
    return true;
}

template <class V, int W>
ZEPH_LANE_INLINE bool AnyLaneNotAtMost(const Pack<V, W>&, const Pack<V, W>&)
{
    return true;
}

// vcmpps predicates 0x1d (greater or equal, ordered) and 0x06 (not less or equal, unordered).
#define ZEPH_LANE_ANY16(name, predicate)                                                                               \
    template <int W>                                                                                                   \
    ZEPH_LANE_INLINE bool name(const Pack<Vec16, W>& a, const Pack<Vec16, W>& b)                                       \
    {                                                                                                                  \
        unsigned any = 0;                                                                                              \
        for (int w = 0; w < W; ++w) {                                                                                  \
            std::uint16_t mask;                                                                                        \
            asm("vcmpps $" predicate ", %2, %1, %0" : "=k"(mask) : "v"(a.v[w]), "v"(b.v[w]));                          \
            any |= mask;                                                                                               \
        }                                                                                                              \
        return any != 0;                                                                                               \
    }
ZEPH_LANE_ANY16(AnyLaneAtLeast, "0x1d")
ZEPH_LANE_ANY16(AnyLaneNotAtMost, "0x06")
#undef ZEPH_LANE_ANY16

// The scalar unary minus: the sign bit flipped.
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> Negate(const Pack<V, W>& a)
{
    using Bits = typename BitsOf<V>::Signed;
    Pack<V, W> r;
    for (int w = 0; w < W; ++w)
        r.v[w] = (V)((Bits)a.v[w] ^ INT32_MIN);
    return r;
}

template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> Zero()
{
    return Pack<V, W>::Splat(0.0f);
}

// x < 0 ? -x : x (keeps -0, as the scalar Abs does), computed as -x > x ? -x : x: the same value
// for every x (negative: -x; positive, either zero or NaN: x), with one Max instead of a
// comparison and a select.
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> Abs(const Pack<V, W>& x)
{
    return Max(Negate(x), x);
}

template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> WithSignOf(const Pack<V, W>& magnitude, const Pack<V, W>& sign)
{
    return Select(Less(sign, Zero<V, W>()), Negate(magnitude), magnitude);
}

template <int Level, class V, int W>
ZEPH_LANE_INLINE Pack<V, W> Saturate(const Pack<V, W>& x)
{
    using P = Pack<V, W>;
    if constexpr (Level == 0) {
        const P knee = P::Splat(1.395f);
        const P a = Abs(x);
        const P inner = Min(a, knee);
        const P polynomial = inner - 0.22682866f * inner * inner - 0.025534883f * inner * inner * inner;
        if (!AnyLaneNotAtMost(a, knee))
            return WithSignOf(polynomial, x);
        const P tail = 1.0f - 0.061421216f / (Max(a, knee) - 0.8642894f);
        return WithSignOf(Select(LessEqual(a, knee), polynomial, tail), x);
    } else if constexpr (Level == 1) {
        const P c = Max(P::Splat(-2.1f), Min(x, P::Splat(2.1f)));
        return c - 0.27210885f * c * Abs(c) + 0.01079797f * c * c * c;
    } else {
        return Max(P::Splat(-1.0f), Min(x, P::Splat(1.0f)));
    }
}

template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> LogFromBits(const Pack<V, W>& x)
{
    using Bits = typename BitsOf<V>::Signed;
    using UBits = typename BitsOf<V>::Unsigned;
    Pack<V, W> exponent;
    Pack<V, W> m;
    for (int w = 0; w < W; ++w) {
        const UBits bits = (UBits)x.v[w];
        exponent.v[w] = __builtin_convertvector((Bits)(bits >> 23u) - 127, V);
        m.v[w] = (V)((bits & 0x007FFFFFu) | 0x3F800000u);
    }
    return 0.6931472f * ((((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m) + exponent - 2.2134752f);
}

template <int Level, class V, int W>
ZEPH_LANE_INLINE Pack<V, W> Omega(const Pack<V, W>& x)
{
    using P = Pack<V, W>;
    if constexpr (Level == 0) {
        const P low = P::Splat(-3.3414595f);
        const P highKnee = P::Splat(8.0f);
        const P mid = Max(low, Min(x, highKnee));
        const P cubic = ((0.047759313f - 0.0013142931f * mid) * mid + 0.36319527f) * mid + 0.63131833f;
        const P belowHigh = Select(GreaterEqual(x, low), cubic, Zero<V, W>());
        if (!AnyLaneAtLeast(x, highKnee))
            return belowHigh;
        const P high = Max(x, highKnee);
        const P asymptote = high - LogFromBits(high);
        return Select(GreaterEqual(x, highKnee), asymptote, belowHigh);
    } else {
        return Max(x, Zero<V, W>());
    }
}

// dsp::FastExp2 for exponents within [-126, 127] (where it takes neither of its range
// branches), lane by lane.
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> Exp2InRange(const Pack<V, W>& e)
{
    using Bits = typename BitsOf<V>::Signed;
    Pack<V, W> r;
    for (int w = 0; w < W; ++w) {
        const V x = e.v[w];
        // Truncation toward zero, one less for negative non-integers (the comparisons give -1).
        Bits n = __builtin_convertvector(x, Bits);
        n = n + ((x < 0.0f) & (__builtin_convertvector(n, V) != x));
        const V f = x - __builtin_convertvector(n, V);
        const V mantissa = ((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * f + 1.0f;
        r.v[w] = mantissa * (V)((n + 127) << 23);
    }
    return r;
}

// ---- Moving samples between channels and lanes --------------------------------------------

// One step of a 16 x 16 transpose on rows a (index bit K clear) and b (bit K set): the elements
// whose row and column differ in bit K change places.
template <int K>
ZEPH_LANE_INLINE void TransposeStage(Vec16& a, Vec16& b)
{
#define ZEPH_LO(j) (((j) & K) != 0 ? 16 + ((j) ^ K) : (j))
#define ZEPH_HI(j) (((j) & K) != 0 ? 16 + (j) : ((j) ^ K))
    constexpr Bits16 kLow = {
        ZEPH_LO(0), ZEPH_LO(1), ZEPH_LO(2), ZEPH_LO(3),
        ZEPH_LO(4), ZEPH_LO(5), ZEPH_LO(6), ZEPH_LO(7),
        ZEPH_LO(8), ZEPH_LO(9), ZEPH_LO(10), ZEPH_LO(11),
        ZEPH_LO(12), ZEPH_LO(13), ZEPH_LO(14), ZEPH_LO(15)};
    constexpr Bits16 kHigh = {
        ZEPH_HI(0), ZEPH_HI(1), ZEPH_HI(2), ZEPH_HI(3),
        ZEPH_HI(4), ZEPH_HI(5), ZEPH_HI(6), ZEPH_HI(7),
        ZEPH_HI(8), ZEPH_HI(9), ZEPH_HI(10), ZEPH_HI(11),
        ZEPH_HI(12), ZEPH_HI(13), ZEPH_HI(14), ZEPH_HI(15)};
#undef ZEPH_LO
#undef ZEPH_HI
    const Vec16 low = __builtin_shuffle(a, b, kLow);
    const Vec16 high = __builtin_shuffle(a, b, kHigh);
    a = low;
    b = high;
}

template <int K>
ZEPH_LANE_INLINE void TransposeStages(Vec16 (&rows)[16])
{
    for (int r = 0; r < 16; ++r)
        if ((r & K) == 0)
            TransposeStage<K>(rows[r], rows[r + K]);
}

// rows[r][c] becomes rows[c][r]: sixteen channels' sixteen samples into sixteen samples' lanes.
ZEPH_LANE_INLINE void Transpose16(Vec16 (&rows)[16])
{
    TransposeStages<8>(rows);
    TransposeStages<4>(rows);
    TransposeStages<2>(rows);
    TransposeStages<1>(rows);
}

// ---- Control values of the circuits, from the smoothed cutoff and resonance --------------

// The cutoff control 0.9 x 2^E, E clamped to [-40, 20] (above, the cap holds anyway; below,
// the cutoff is far under 1 Hz), then capped.
template <class V, int W>
ZEPH_LANE_INLINE Pack<V, W> CutoffControl(const Pack<V, W>& exponent, const Pack<V, W>& cap)
{
    using P = Pack<V, W>;
    return Min(0.9f * Exp2InRange(Max(P::Splat(-40.0f), Min(exponent, P::Splat(20.0f)))), cap);
}

// The two-pole circuit's controls (FilterCircuit::TwoPoleControl) from the key offset, the
// smoothed cutoff, the exponential modulation, the resonance input w (0..1), the cap and the
// oversampled rate F.
template <class V, int W>
struct TwoPoleControls
{
    using P = Pack<V, W>;
    P c0, c1, r, p;

    ZEPH_LANE_INLINE TwoPoleControls(const P& key, const P& freq, const P& expMod, const P& w, const P& cap,
                                     const P& stepRate)
    {
        const P g = CutoffControl(key + CutoffLaw::kTwoPole.freqSlope * freq + CutoffLaw::kTwoPole.expModSlope * expMod + CutoffLaw::kTwoPole.offset, cap);
        const P k = 1.0f / (3333.3333f * g + stepRate);
        c0 = stepRate * k;
        c1 = -3.3333332e9f * g * k;
        // FilterCircuit::TwoPoleResistance.
        const P f = 1e-4f - (6.6e-5f * w + 3.3e-5f) * w;
        r = 0.0022626414f * f / (f + 0.00012402276f);
        p = 614.3072f * r + 61.338154f;
    }
};

// The four-pole circuit's controls (FilterCircuit::FourPoleControl but the biases) from the
// same values and the stage capacitor term.
template <class V, int W>
struct FourPoleControls
{
    using P = Pack<V, W>;
    P q, pA, pB, pI, pC, j;

    ZEPH_LANE_INLINE FourPoleControls(const P& key, const P& freq, const P& expMod, const P& w, const P& cap,
                                      const P& capacitor)
    {
        q = ((5.5811824e-8f * w + 2.7905912e-8f) * w + 5.0230637e-9f) /
            ((2.4666668e-5f * w + 1.2333334e-5f) * w + 0.00012624275f);
        const P h = -3333.3333f * CutoffControl(key + CutoffLaw::kFourPole.freqSlope * freq + CutoffLaw::kFourPole.expModSlope * expMod + CutoffLaw::kFourPole.offset, cap);
        const P inv = 1.0f / (capacitor - h);
        pA = (0.31f * h + capacitor) * inv;
        pI = 10.0f * h * inv;
        pB = 0.31f * pI;
        j = 1.0f / (1.0f - pI);
        pC = pI * j;
    }
};

// ---- Input coupling -----------------------------------------------------------------------

// One sample of the inputs (osc 1, osc 2, noise, already sanitised) mixed with each topology's
// weights through its coupling capacitor; both capacitors run whichever topology is selected.
// Answers the selected topology's coupled input. T is float (one filter) or a Pack (one filter
// per lane): the same operations in the same order either way.
template <bool FourPole, typename T>
ZEPH_LANE_INLINE T CoupleInputs(const T& a, const T& b, const T& c, const T& couplingB, const T& couplingC,
                                T& coupling2, T& coupling4)
{
    const T m2 = (2.1e-6f * a + 2e-6f * b + 3e-6f * c) * couplingB;
    const T m4 = (4.8e-6f * a + 4.4e-6f * b + 3e-6f * c) * couplingB;
    const T x2 = m2 + coupling2;
    coupling2 = couplingC * x2 - m2;
    const T x4 = m4 + coupling4;
    coupling4 = couplingC * x4 - m4;
    return FourPole ? x4 : x2;
}

} // namespace Kestova::Processor::FilterLanes

#undef ZEPH_LANE_INLINE
