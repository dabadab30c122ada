#include "basictools/math/mapping/LogScaleRange.h"

#include "basictools/math/mapping/ScalarMath.h"

#include <cmath>

namespace Kestova::MappingTools {

LogScaleRange::LogScaleRange(float minimumValue, float maximumValue) noexcept
    : minimum(minimumValue)
    , maximum(maximumValue)
    , offset(std::log10(minimumValue))
    , span(std::log10(maximumValue) - std::log10(minimumValue))
{
}

float LogScaleRange::ValueAt(float x) const noexcept
{
    const float v = std::pow(10.0f, offset + ClampUnit(x) * span);
    return ClampOrLow(v, minimum, maximum);
}

} // namespace Kestova::MappingTools
