#pragma once

// The reverb tank's modulator phases (radians, double), stepped once per sample while the tank
// rests: the same sums and wraps as its running loop, without the sine; and the modulator's
// offset sin(phase) x depth as the running loop rounds it, without the library's sine where the
// rounding allows.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestova::dsp::reverb {

inline constexpr double kPhaseWrap = 2.0 * std::numbers::pi;

// fmod(p, 2 pi) for the sums the running loop forms, without the library call: below 2 pi it is p
// itself, and below 4 pi the subtraction is exact (Sterbenz), as fmod's result always is.
inline double WrapPhase(double p)
{
    if (p >= 0.0 && p < kPhaseWrap)
        return p;
    if (p >= kPhaseWrap && p < 2.0 * kPhaseWrap)
        return p - kPhaseWrap;
    return std::fmod(p, kPhaseWrap);
}

// What AdvancePhase works out from the phase's binade and the increment alone (kept between
// calls by a caller whose increment holds: a resting tank's): the step every rounded sum adds
// within that binade and the binade's largest value. `exponent` 0 matches no binade that runs.
struct PhaseRun
{
    std::uint64_t exponent = 0;
    std::uint64_t incrementBits = 0;
    bool runs = false; // whether the sums of this binade run as multiples of `step`
    double step = 0.0;
    double binadeTop = 0.0;
    double limit = 0.0; // the lower of binadeTop and 2 pi
    // The last whole run taken in one multiply-add: its length and step x length.
    std::uint32_t frames = 0;
    double stepFrames = 0.0;
};

// n steps of phase = WrapPhase(phase + increment), exactly. Within one binade of the phase, below
// 2 pi, every rounded sum adds the same multiple of the binade's ulp (the increment rounded to
// it), unless the increment sits exactly halfway between two multiples, where the rounding
// depends on the phase's last bit. Such runs are taken in one exact multiply-add; the step that
// leaves the binade or wraps, and every step of a halfway increment, is taken as it is. `known`
// holds the last binade's step and is refreshed when the binade or the increment differs.
// The run of the last call again (the same binade, increment and length): AdvancePhase would
// form the same room, compare it with the same product and take that one sum. Answers false,
// leaving `phase` as it was, when this is not such a call.
[[gnu::always_inline]] inline bool RepeatRun(double& phase, double increment, std::uint32_t n, const PhaseRun& known)
{
    if (n == 0 || n != known.frames || !known.runs || !(phase < kPhaseWrap) ||
        std::bit_cast<std::uint64_t>(phase) >> 52 != known.exponent ||
        std::bit_cast<std::uint64_t>(increment) != known.incrementBits)
        return false;
    const double room = known.limit - phase;
    if (known.step > 0.0 && room < known.stepFrames)
        return false;
    const double next = phase + known.stepFrames;
    if (!(next <= known.binadeTop && next < kPhaseWrap))
        return false;
    phase = next;
    return true;
}

inline double AdvancePhase(double phase, double increment, std::uint32_t n, PhaseRun& known)
{
    constexpr int kMantissaBits = 52;
    constexpr std::uint64_t kLowestExponent = 128; // phases below 2^-895 step one by one
    if (RepeatRun(phase, increment, n, known))
        return phase;
    while (n > 0) {
        const auto bits = std::bit_cast<std::uint64_t>(phase);
        const std::uint64_t exponent = bits >> kMantissaBits; // with the sign bit: negatives fail below
        if (phase < kPhaseWrap && exponent >= kLowestExponent && exponent < 0x7FF && increment > 0.0) {
            const auto incrementBits = std::bit_cast<std::uint64_t>(increment);
            if (exponent != known.exponent || incrementBits != known.incrementBits) {
                known.exponent = exponent;
                known.incrementBits = incrementBits;
                const double ulp = std::bit_cast<double>((exponent - kMantissaBits) << kMantissaBits);
                known.binadeTop = std::bit_cast<double>((exponent + 1) << kMantissaBits) - ulp; // largest
                known.limit = std::min(known.binadeTop, kPhaseWrap);
                known.frames = 0;
                const double units = increment / ulp; // exact: a power-of-two scaling
                known.runs = false;
                if (units < 0x1p51) {
                    const double whole = static_cast<double>(static_cast<std::int64_t>(units));
                    const double fraction = units - whole; // exact
                    known.runs = fraction != 0.5;
                    known.step = (fraction < 0.5 ? whole : whole + 1.0) * ulp;
                }
            }
            if (known.runs) {
                const double step = known.step;
                const double binadeTop = known.binadeTop;
                const double room = known.limit - phase;
                if (known.frames != n) {
                    known.frames = n;
                    known.stepFrames = step * n;
                }
                std::uint32_t run = n;
                if (step > 0.0 && room < known.stepFrames)
                    run = static_cast<std::uint32_t>(room / step);
                while (run > 0 && !(phase + step * run <= binadeTop && phase + step * run < kPhaseWrap))
                    --run;
                if (run > 0) {
                    phase += step * run;
                    n -= run;
                    continue;
                }
            }
        }
        phase = WrapPhase(phase + increment);
        --n;
    }
    return phase;
}

inline double AdvancePhase(double phase, double increment, std::uint32_t n)
{
    PhaseRun known;
    return AdvancePhase(phase, increment, n, known);
}

namespace detail {

using Doubles = double __attribute__((vector_size(16)));
using Words = std::uint64_t __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(8)));

// sin(phase) for 0 < phase <= 2 pi within 2^-49 of its magnitude, two phases at a time: each
// phase reduced by the nearest multiple k of pi/2 (pi/2 split in three parts, the first two of
// 33 bits, so that k times each is exact and the first difference is exact too) and fdlibm's
// sine and cosine kernels on the remainder |r| <= pi/4, the quadrant chosen by k's two lowest
// bits. Only for the modulator offsets below, which check that this is close enough.
// V holds doubles and W as many 64-bit words: two (SSE2) or four (an AVX caller's own form).
template <typename V, typename W>
[[gnu::always_inline]] inline void PhaseSinesOf(const V& phase, V& out)
{
    constexpr double kTwoOverPi = 6.36619772367581382433e-01;
    constexpr double kPio2Part1 = 1.57079632673412561417e+00;
    constexpr double kPio2Part2 = 6.07710050630396597660e-11;
    constexpr double kPio2Part3 = 2.02226624879595063154e-21;
    constexpr double kShifter = 0x1.8p52; // adding it rounds 0..4 to an integer in the low bits
    const V shifted = phase * kTwoOverPi + kShifter;
    const V k = shifted - kShifter;
    const W quadrant = reinterpret_cast<W>(shifted);
    const V r = ((phase - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
    const V z = r * r;
    const V sineTail =
        z * (8.33333333332248946124e-03 +
             z * (-1.98412698298579493134e-04 +
                  z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
    const V sine = r + r * z * (-1.66666666666666324348e-01 + sineTail);
    const V cosineTail =
        z * (4.16666666666666019037e-02 +
             z * (-1.38888888888741095749e-03 +
                  z * (2.48015872894767294178e-05 +
                       z * (-2.75573143513906633035e-07 +
                            z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    const V cosine = (1.0 - 0.5 * z) + z * cosineTail;
    const W odd = reinterpret_cast<W>((quadrant & 1u) != 0u);
    const W value = (odd & reinterpret_cast<W>(cosine)) | (~odd & reinterpret_cast<W>(sine));
    out = reinterpret_cast<V>(value ^ ((quadrant & 2u) << 62)); // the lower half negated
}

[[gnu::always_inline]] inline Doubles PhaseSines(Doubles phase)
{
    Doubles sine;
    PhaseSinesOf<Doubles, Words>(phase, sine);
    return sine;
}

inline double PhaseSine(double phase)
{
    return PhaseSines(Doubles{phase, phase})[0];
}

} // namespace detail

// static_cast<float>(std::sin(phase) * depth) for n phases, bit for bit, for every phase and
// depth. Within (0, 2 pi] each product is formed from PhaseSines, whose relative distance from
// the library's sine is far below 2^-40; when every value within 2^-40 of that product rounds to
// the same float, the library's product (among them) rounds to it too, and that float is the
// answer. Only a product that close to the midpoint between two floats (about one in 2^15) and a
// phase out of range (a zero phase too, whose sign the library keeps) ask the library.
inline void ModulatorOffsets(const double* phases, double depth, float* out, std::uint32_t n)
{
    using namespace detail;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d wrap = _mm_set1_pd(kPhaseWrap);
    for (std::uint32_t i = 0; i < n; i += 2) {
        const bool pair = i + 1 < n;
        const __m128d phase = _mm_set_pd(pair ? phases[i + 1] : phases[i], phases[i]);
        const __m128d product = _mm_mul_pd(reinterpret_cast<__m128d>(PhaseSines(reinterpret_cast<Doubles>(phase))),
                                           _mm_set1_pd(depth));
        const __m128d margin = _mm_mul_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), product), _mm_set1_pd(0x1p-40));
        const __m128 value = _mm_cvtpd_ps(product);
        const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(product, margin));
        const __m128 high = _mm_cvtpd_ps(_mm_add_pd(product, margin));
        const __m128d inRange = _mm_and_pd(_mm_cmpgt_pd(phase, zero), _mm_cmple_pd(phase, wrap));
        const int good = _mm_movemask_ps(_mm_cmpeq_ps(low, high)) & _mm_movemask_pd(inRange);
        if (good == 3 && pair) {
            _mm_storel_pi(reinterpret_cast<__m64*>(out + i), value);
            continue;
        }
        alignas(16) float values[4];
        _mm_store_ps(values, value);
        for (std::uint32_t l = 0; l < 2 && i + l < n; ++l)
            out[i + l] = (good >> l & 1) != 0 ? values[l] : static_cast<float>(std::sin(phases[i + l]) * depth);
    }
#else
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(std::sin(phases[i]) * depth);
#endif
}

// The same floats, four phases at a time, for processors with AVX (UseAvx()); defined where
// the tank is built with that target.
void ModulatorOffsetsAvx(const double* phases, double depth, float* out, std::uint32_t n);

inline float ModulatorOffset(double phase, double depth)
{
    float out;
    ModulatorOffsets(&phase, depth, &out, 1);
    return out;
}

} // namespace Kestova::dsp::reverb
