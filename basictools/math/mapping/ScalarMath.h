#pragma once

// Scalar helpers shared by the curves and ranges. Internal to the mapping library.

namespace Kestova::MappingTools {

// Clamps to [lo, hi]; a NaN becomes lo. Used wherever a value later becomes an array index.
inline float ClampOrLow(float v, float lo, float hi) noexcept
{
    if (!(v >= lo)) // also catches NaN
        return lo;
    return v > hi ? hi : v;
}

inline float ClampUnit(float v) noexcept { return ClampOrLow(v, 0.0f, 1.0f); }

} // namespace Kestova::MappingTools
