#pragma once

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

} // namespace Kestova::dsp::phase
