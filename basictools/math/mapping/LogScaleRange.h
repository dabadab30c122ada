#pragma once

namespace Kestova::MappingTools {

// A frequency axis equally spaced in log10 between minimum and maximum (both > 0), for the
// filter and equaliser displays. A plain value.
struct LogScaleRange
{
    LogScaleRange(float minimumValue, float maximumValue) noexcept;

    // x clamped to [0, 1] (NaN as 0); the result clamped to [minimum, maximum].
    float ValueAt(float x) const noexcept;

    float minimum;
    float maximum;
    float offset; // log10(minimum)
    float span;   // log10(maximum) - log10(minimum)
};

} // namespace Kestova::MappingTools
