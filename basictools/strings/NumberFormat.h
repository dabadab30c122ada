#pragma once

// Number formatting and small numeric maps for display and editors. Output never depends on
// the process locale.

#include <cstdint>
#include <string>

namespace Kestova {

// `value` rounded (halves away from zero) and printed with `decimals` decimals; -1 picks the
// count from the magnitude (2, 3, 2, 1 or 0 decimals below 0.0005, 1, 10, 100 and above).
// Never prints a negative zero or NaN; at most 255 characters.
std::string FloatToString(float value, int decimals);

// index / (count - 1); 0 for a count of 1.
float DiscreteIndexToNormalized(std::int32_t index, std::int32_t count);

// Maps x from [x0, x1] onto [y0, y1]: a straight line for curve 0, else bent by
// expm1(curve * t) / expm1(curve) (positive curve: slow start).
float ExpInterpolate(float x0, float y0, float x1, float y1, float x, float curve);

} // namespace Kestova
