#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace Kestova::dsp::phase {

// Fractional part by truncation toward zero, as the phase rules use it.
inline double Frac(double v)
{
    return v - std::trunc(v);
}

// Frac(v), bit for bit, without the truncation on the phase's dependency chain in the usual
// cases: v in [1, 2) (the truncation is 1) and v in (0, 1) (it is 0). Zeros of either sign go
// the long way, so the sign of a zero result stays what Frac gives.
inline double FracFast(double v)
{
    if (v >= 1.0 && v < 2.0)
        return v - 1.0;
    if (v > 0.0 && v < 1.0)
        return v;
    return Frac(v);
}

// Whether a and b truncate toward zero to different integers: a conversion where both fit (NaN
// does not), else the truncations compared.
inline bool TruncationsDiffer(double a, double b)
{
    constexpr double kFits = 9e18;
    if (std::fabs(a) < kFits && std::fabs(b) < kFits)
        return static_cast<std::int64_t>(a) != static_cast<std::int64_t>(b);
    return std::trunc(a) != std::trunc(b);
}

// n rounded sums x = x + b, bit for bit, in runs: within the binade of a positive x every sum
// adds b rounded to the binade's ulp (unless b sits exactly halfway between two multiples of
// it, where the rounding depends on x's last bit), so a run is one exact multiply-add; the sum
// that leaves the binade, and every sum outside these cases, is taken as it is.
inline double AddRepeated(double x, double b, std::uint64_t n)
{
    while (n > 0) {
        if (x > 0x1p-900 && b > 0.0 && b < x && x < 0x1p1000) {
            const std::uint64_t exponent = std::bit_cast<std::uint64_t>(x) >> 52; // x > 0: no sign bit
            const double top = std::bit_cast<double>((exponent + 1) << 52);
            const double ulp = std::bit_cast<double>((exponent - 52) << 52);
            const double units = b * std::bit_cast<double>((2098 - exponent) << 52); // b / ulp, exact
            if (units < 0x1p52) {
                const double whole = std::trunc(units);
                const double fraction = units - whole; // exact
                if (fraction != 0.5) {
                    const double step = (fraction < 0.5 ? whole : whole + 1.0) * ulp;
                    if (step == 0.0)
                        return x; // every sum rounds back to x
                    // Mostly the whole run fits: no division then.
                    std::uint64_t run = n;
                    if (!(x + static_cast<double>(n) * step < top)) {
                        const double room = top - x; // exact (Sterbenz)
                        run = static_cast<std::uint64_t>(std::min(room / step, static_cast<double>(n)));
                    }
                    while (run > 0 && !(x + static_cast<double>(run) * step < top))
                        --run;
                    if (run > 0) {
                        x += static_cast<double>(run) * step; // exact: on the grid, inside the binade
                        n -= run;
                        continue;
                    }
                }
            }
        }
        x = x + b;
        --n;
    }
    return x;
}

} // namespace Kestova::dsp::phase
