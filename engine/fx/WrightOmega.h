#pragma once

#include <cmath>

namespace Kestova::dsp {

// w with w + ln(w) = x, from two fifth-order fits around the origin and the asymptote above
// 20. Solves a diode pair's exponential law explicitly, with no iteration. Below -7 the
// solution is under 1e-3 and taken as 0.
inline float WrightOmega(float x)
{
    if (x > 20.0f)
        return x - std::log(x);
    if (x > 0.0f)
        return 0.56714326f +
               x * (0.36189625f + x * (0.07086761f + x * (-0.004629406f + x * (0.00014539552f + x * -1.6799623e-6f))));
    if (x >= -7.0f)
        return 0.56714326f +
               x * (0.36189625f + x * (0.08612126f + x * (0.008224752f + x * (0.000116507035f + x * -1.7108663e-5f))));
    return 0.0f;
}

} // namespace Kestova::dsp
