#include "basictools/math/mapping/MappedRange.h"

#include "basictools/math/mapping/ScalarMath.h"

#include <cmath>

namespace Kestova::MappingTools {

float MappedRange::NormalizedToValue(float x) const noexcept
{
    if (reversed)
        x = 1.0f - x;
    const float v = mapping->Map(ClampUnit(x));
    if (mapping->IsAbsolute())
        return v;
    return minimum + v * (maximum - minimum);
}

float MappedRange::ValueToNormalized(float value) const noexcept
{
    float x = value;
    if (!mapping->IsAbsolute()) {
        const float lower = std::fmin(minimum, maximum);
        const float upper = std::fmax(minimum, maximum);
        const float clamped = std::isnan(value) ? minimum : ClampOrLow(value, lower, upper);
        x = maximum == minimum ? 0.0f : (clamped - minimum) / (maximum - minimum);
    }
    float y = mapping->Unmap(x);
    if (reversed)
        y = 1.0f - y;
    return ClampUnit(y);
}

} // namespace Kestova::MappingTools
