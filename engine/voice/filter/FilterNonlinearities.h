#pragma once

#include <cstdint>
#include <cstring>

// The circuit model's nonlinear elements at the three approximation levels ("OptimLevel"):
// 0 the rational saturator and the full diode function, 1 a cubic saturator and a linear
// diode, 2 hard clipping and a linear diode. These are the one-voice (scalar) forms: at level 0
// they branch and compute only the side of each knee in use (the signal stays on one side for
// long runs, so the branch is well predicted, and the rational tail's division is skipped). The
// vector kernels (FilterLanes.h) compute both sides and select; both give the same bits.
namespace Kestova::Processor::FilterNonlinearities {

inline float Min(float a, float b)
{
    return a < b ? a : b;
}

inline float Max(float a, float b)
{
    return a > b ? a : b;
}

inline float Abs(float x)
{
    return x < 0.0f ? -x : x;
}

// x with its sign bit cleared: Abs but for -0 (here +0) and a NaN's sign bit. One AND instead
// of a compare and a select, for the forms where those two cases end the same either way.
inline float Magnitude(float x)
{
    // fabs clears the sign bit and nothing else, NaN included; it stays in the vector unit.
    return __builtin_fabsf(x);
}

// x / 6, the op-amp stages' scaling. With Fused (call it only where the processor has FMA) the
// quotient comes from 1/6 as a pair of floats in one multiply and one fused multiply-add, 7
// cycles on the serial chain against the division's 10 or more: rounded once, it is the
// correctly rounded quotient, equal to the division's to the bit for every x with |x| from 2^-120
// up to the largest float (each of them checked). NaN, the infinities and smaller numbers, where
// the pair's low part would be lost or would make a NaN, are divided. The fused instruction is
// written out, so that the code around it stays built for SSE2: built for AVX, the compiler
// turns the step's well-predicted branches into blends on the serial chain.
template <bool Fused>
[[gnu::always_inline]] inline float Sixth(float x)
{
#if defined(__x86_64__)
    if constexpr (Fused) {
        constexpr float kHigh = 0x1.555556p-3f; // 1/6 rounded
        constexpr float kLow = -0x1.555556p-28f; // 1/6 - kHigh rounded
        const float a = Magnitude(x);
        if (a >= 0x1p-120f && a <= 0x1.fffffep127f) [[likely]] {
            float q = x * kLow;
            asm("vfmadd231ss %2, %1, %0" : "+x"(q) : "x"(x), "x"(kHigh)); // q += x kHigh, rounded once
            return q;
        }
    }
#endif
    return x / 6.0f;
}

// |magnitude| with the sign of `sign`.
inline float WithSignOf(float magnitude, float sign)
{
    return sign < 0.0f ? -magnitude : magnitude;
}

// Odd soft limiter with output in [-1, 1].
template <int Level>
inline float Saturate(float x)
{
    if constexpr (Level == 0) {
        // Polynomial up to the knee, then a rational tail that meets it in value at 1.395.
        constexpr float kKnee = 1.395f;
        // Each side sees the argument the selecting form clamps to it: a itself, but NaN, which
        // only the tail sees, as the knee. Magnitude gives the same bits as Abs here: -0 makes
        // the polynomial +0 either way (and the sign comes from x), and any NaN takes the tail,
        // whose value does not depend on it.
        const float a = Magnitude(x);
        // Below the knee the polynomial is evaluated on x itself, its even term as x |x|: rounding
        // is symmetric, so this is the polynomial of |x| with the sign of x to the bit (it is
        // never 0 for x != 0, and -0 gives +0 both ways), and the serial chain through it does not
        // wait for |x| or for the sign.
        if (a <= kKnee)
            return x - 0.22682866f * x * a - 0.025534883f * x * x * x;
        return WithSignOf(1.0f - 0.061421216f / (Max(a, kKnee) - 0.8642894f), x);
    } else if constexpr (Level == 1) {
        // The cubic reaches exactly 1 at 2.1, so clamping the argument gives the flat tail.
        const float c = Max(-2.1f, Min(x, 2.1f));
        return c - 0.27210885f * c * Abs(c) + 0.01079797f * c * c * c;
    } else {
        return Max(-1.0f, Min(x, 1.0f));
    }
}

// Natural logarithm of x >= 1 from its exponent bits and a cubic in the mantissa.
inline float LogFromBits(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const float exponent = static_cast<float>(static_cast<std::int32_t>(bits >> 23) - 127);
    const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, sizeof(m));
    return 0.6931472f * ((((0.16404256f * m - 1.0988653f) * m + 3.148298f) * m) + exponent - 2.2134752f);
}

// The diode function: the solution w of w + ln(w) = x (the Wright omega function). Level 0
// approximates it piecewise (0 below -3.3414595, a cubic from there up to 8, x - ln(x) from 8); the
// cheaper levels use the ideal-switch form max(x, 0).
template <int Level>
inline float Omega(float x)
{
    if constexpr (Level == 0) {
        constexpr float kLow = -3.3414595f;
        constexpr float kHigh = 8.0f;
        // Inside each branch the selecting form's clamps give x itself (NaN takes the last).
        if (x >= kHigh)
            return x - LogFromBits(x);
        if (x >= kLow)
            return ((0.047759313f - 0.0013142931f * x) * x + 0.36319527f) * x + 0.63131833f;
        return 0.0f;
    } else {
        return Max(x, 0.0f);
    }
}

} // namespace Kestova::Processor::FilterNonlinearities
