/*
 * Converts positions to ratios or range fractions through reciprocals, in both directions. The
 * harmonic curve joins a hyperbola and a straight line at x = 0.5; its block form computes both
 * pieces and picks one per lane. The inverse curve moves linearly between the stored reciprocals
 * of its bounds, which the constructor checks once so that the methods can divide without testing
 * them. Its block form calls Map for each value.
 */
#include "basictools/math/mapping/RatioMappings.h"

#include "basictools/Exception.h"
#include "basictools/math/mapping/VectorMath.h"

namespace Kestova::MappingTools {

float HarmonicMapping::Map(float x) const noexcept
{
    const float h = mPeakRatio;
    // With h = 4, x = 0.25 gives 1 / (0.5 * -3 + 4) = 0.4, and x = 0.75 gives 0.5 * 3 + 1 = 2.5,
    // its reciprocal.
    if (x < 0.5f)
        return 1.0f / (2.0f * x * (1.0f - h) + h);
    if (x == 0.5f)
        return 1.0f;
    return (2.0f * x - 1.0f) * (h - 1.0f) + 1.0f;
}

float HarmonicMapping::Unmap(float ratio) const noexcept
{
    const float h = mPeakRatio;
    if (ratio < 1.0f)
        return 0.5f / (1.0f - h) * (1.0f / ratio - h);
    if (ratio == 1.0f)
        return 0.5f;
    return 0.5f / (h - 1.0f) * (ratio - 1.0f) + 0.5f;
}

// At x = 0.5 both branches give exactly 1, so the joint needs no lane of its own.
void HarmonicMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    const float h = mPeakRatio;
    const Vec4::F half = Vec4::Set(0.5f);
    const Vec4::F one = Vec4::Set(1.0f);
    const Vec4::F two = Vec4::Set(2.0f);
    const Vec4::F hyperbolaSlope = Vec4::Set(1.0f - h);
    const Vec4::F peak = Vec4::Set(h);
    const Vec4::F lineSlope = Vec4::Set(h - 1.0f);
    for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
        const Vec4::F x = Vec4::Load(values + i);
        const Vec4::F twoX = Vec4::Mul(two, x);
        const Vec4::F hyperbola = Vec4::Div(one, Vec4::Add(Vec4::Mul(twoX, hyperbolaSlope), peak));
        const Vec4::F line = Vec4::Add(Vec4::Mul(Vec4::Sub(twoX, one), lineSlope), one);
        Vec4::Store(values + i, Vec4::Select(_mm_cmplt_ps(x, half), hyperbola, line));
    }
}

InversePotardMapping::InversePotardMapping(float minimum, float maximum)
    : mMinimum(minimum), mMaximum(maximum), mInverseMaximum(1.0f / maximum), mInverseMinimum(1.0f / minimum)
{
    // A zero or NaN bound fails both tests and so gets the first message.
    const bool bothPositive = minimum > 0.0f && maximum > 0.0f;
    const bool bothNegative = minimum < 0.0f && maximum < 0.0f;
    if (!bothPositive && !bothNegative)
        KESTOVA_THROW("Inverse Mapping range should not cross 0 value");
    // Equal bounds are refused too, because Map and Unmap divide by differences that would then be
    // zero.
    if (!(minimum < maximum))
        KESTOVA_THROW("Max value must be bigger than min value");
}

float InversePotardMapping::Map(float x) const noexcept
{
    // For the range 1 to 4, x = 0.5 gives 1 / (0.75 * 0.5 + 0.25) = 1.6, returned as 0.6 / 3 =
    // 0.2.
    const float value = 1.0f / ((mInverseMinimum - mInverseMaximum) * x + mInverseMaximum);
    return (value - mMinimum) / (mMaximum - mMinimum);
}

float InversePotardMapping::Unmap(float y) const noexcept
{
    const float value = (mMaximum - mMinimum) * y + mMinimum;
    return (1.0f / value - mInverseMaximum) / (mInverseMinimum - mInverseMaximum);
}

void InversePotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

} // namespace Kestova::MappingTools
