#pragma once

// A number from GUI XML or a signal as a whole number of pixels, steps or an index: truncated
// toward zero, held to the int range, 0 when it is not a number (a cast would be undefined).

#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib {

inline int TruncatedInt(double value)
{
    if (!std::isfinite(value))
        return value > 0.0 ? std::numeric_limits<int>::max() : value < 0.0 ? std::numeric_limits<int>::min() : 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace Kestova::JuceKestovaLib
