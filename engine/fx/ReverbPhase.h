#pragma once

// The reverb tank's modulator phases (radians, double), stepped once per sample while the tank
// rests: the same sums and wraps as its running loop, without the sine.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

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

// n steps of phase = WrapPhase(phase + increment), exactly. Within one binade of the phase, below
// 2 pi, every rounded sum adds the same multiple of the binade's ulp (the increment rounded to
// it), unless the increment sits exactly halfway between two multiples, where the rounding
// depends on the phase's last bit. Such runs are taken in one exact multiply-add; the step that
// leaves the binade or wraps, and every step of a halfway increment, is taken as it is.
inline double AdvancePhase(double phase, double increment, std::uint32_t n)
{
    constexpr int kMantissaBits = 52;
    constexpr std::uint64_t kLowestExponent = 128; // phases below 2^-895 step one by one
    while (n > 0) {
        const auto bits = std::bit_cast<std::uint64_t>(phase);
        const std::uint64_t exponent = bits >> kMantissaBits; // with the sign bit: negatives fail below
        if (phase < kPhaseWrap && exponent >= kLowestExponent && exponent < 0x7FF && increment > 0.0) {
            const double ulp = std::bit_cast<double>((exponent - kMantissaBits) << kMantissaBits);
            const double binadeTop = std::bit_cast<double>((exponent + 1) << kMantissaBits) - ulp; // largest
            const double units = increment / ulp; // exact: a power-of-two scaling
            if (units < 0x1p51) {
                const double whole = static_cast<double>(static_cast<std::int64_t>(units));
                const double fraction = units - whole; // exact
                if (fraction != 0.5) {
                    const double step = (fraction < 0.5 ? whole : whole + 1.0) * ulp;
                    const double room = std::min(binadeTop, kPhaseWrap) - phase;
                    std::uint32_t run = n;
                    if (step > 0.0 && room < step * n)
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
        }
        phase = WrapPhase(phase + increment);
        --n;
    }
    return phase;
}

} // namespace Kestova::dsp::reverb
