#include "basictools/math/mapping/LinearMappings.h"

#include "basictools/math/mapping/ScalarMath.h"
#include "basictools/math/mapping/VectorMath.h"

namespace Kestova::MappingTools {

void ReversePotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    const Vec4::F one = Vec4::Set(1.0f);
    for (std::uint32_t i = 0; i + 4 <= count; i += 4)
        Vec4::Store(values + i, Vec4::Sub(one, Vec4::Load(values + i)));
}

float PiecewiseLinearPotardMapping::Map(float x) const noexcept
{
    if (x >= 0.75f)
        return (x - 0.75f) * 4.0f * (1.0f - mKnee) + mKnee;
    return x * 1.3333334f * mKnee;
}

float PiecewiseLinearPotardMapping::Unmap(float y) const noexcept
{
    if (y >= mKnee)
        return ClampUnit((y - mKnee) / (1.0f - mKnee) * 0.25f + 0.75f);
    return ClampUnit(y / mKnee * 0.75f);
}

void PiecewiseLinearPotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

} // namespace Kestova::MappingTools
