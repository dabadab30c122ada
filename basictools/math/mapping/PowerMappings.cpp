/*
 * Evaluates curves built on a power of the position, each with a scalar map, its inverse and an
 * in-place block form. Every inverse raises to 1/p, so p must not be zero. Three block forms work
 * on groups of four through Vec4, whose power agrees with std::pow to float precision rather than
 * bit for bit; the curve symmetric about 0.5 loops over its own Map instead.
 */
#include "basictools/math/mapping/PowerMappings.h"

#include "basictools/math/mapping/VectorMath.h"

#include <cmath>

namespace Kestova::MappingTools {

float PolynomialPotardMapping::Map(float x) const noexcept { return std::pow(x, mPower); }

float PolynomialPotardMapping::Unmap(float y) const noexcept { return std::pow(y, 1.0f / mPower); }

void PolynomialPotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    const Vec4::F power = Vec4::Set(mPower);
    for (std::uint32_t i = 0; i + 4 <= count; i += 4)
        Vec4::Store(values + i, Vec4::Pow(Vec4::Load(values + i), power));
}

float InvPolynomialPotardMapping::Map(float x) const noexcept
{
    // The position is mirrored, raised and mirrored back: with p = 2, 0.5 becomes 1 - 0.25 = 0.75.
    return 1.0f - std::pow(1.0f - x, mPower);
}

float InvPolynomialPotardMapping::Unmap(float y) const noexcept
{
    return 1.0f - std::pow(1.0f - y, 1.0f / mPower);
}

void InvPolynomialPotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    const Vec4::F one = Vec4::Set(1.0f);
    const Vec4::F power = Vec4::Set(mPower);
    for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
        const Vec4::F base = Vec4::Sub(one, Vec4::Load(values + i));
        Vec4::Store(values + i, Vec4::Sub(one, Vec4::Pow(base, power)));
    }
}

float BipolarPolynomialPotardMapping::Map(float x) const noexcept
{
    const float u = 2.0f * x - 1.0f;
    // The power takes |u| because a negative base with a fractional exponent yields NaN; the
    // branches below restore the sign. With p = 3, x = 0.75 gives u = 0.5, magnitude 0.0625 and
    // result 0.5625.
    const float magnitude = 0.5f * std::pow(std::fabs(u), mPower);
    if (u > 0.0f)
        return 0.5f + magnitude;
    if (u < 0.0f)
        return 0.5f - magnitude;
    return 0.5f; // also a NaN input: sign(NaN) taken as 0
}

float BipolarPolynomialPotardMapping::Unmap(float y) const noexcept
{
    const float inverse = 1.0f / mPower;
    if (y > 0.5f)
        return 0.5f * (1.0f + std::pow(2.0f * y - 1.0f, inverse));
    return 0.5f - 0.5f * std::pow(1.0f - 2.0f * y, inverse);
}

// No closed vector form is kept for this curve: the block form is the scalar loop.
void BipolarPolynomialPotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

// Map and Unmap share the shape; Unmap uses the reciprocal power.
float BipolarVariableCenterInvPowPotardMapping::Curve(float x, float power) const noexcept
{
    const float c = mCenter;
    // The centre itself takes the lower formula, where x / c is 1 and the result is c. With p = 3
    // and c = 0.25, x = 0.625 gives 0.25 + 0.75 * (1 - 0.125) = 0.90625, and the same formula with
    // power 1/3 leads back to 0.625.
    if (x > c)
        return c + (1.0f - c) * (1.0f - std::pow(1.0f - (x - c) / (1.0f - c), power));
    return c * std::pow(x / c, power);
}

float BipolarVariableCenterInvPowPotardMapping::Map(float x) const noexcept { return Curve(x, mPower); }

float BipolarVariableCenterInvPowPotardMapping::Unmap(float y) const noexcept
{
    return Curve(y, 1.0f / mPower);
}

// One power per lane: the base and the outer transform are selected around it.
void BipolarVariableCenterInvPowPotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    const Vec4::F one = Vec4::Set(1.0f);
    const Vec4::F c = Vec4::Set(mCenter);
    const Vec4::F oneMinusC = Vec4::Set(1.0f - mCenter);
    const Vec4::F power = Vec4::Set(mPower);
    for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
        const Vec4::F x = Vec4::Load(values + i);
        const Vec4::F upper = _mm_cmpgt_ps(x, c);
        const Vec4::F upperBase = Vec4::Sub(one, Vec4::Div(Vec4::Sub(x, c), oneMinusC));
        const Vec4::F lowerBase = Vec4::Div(x, c);
        // Both bases exist for each lane, but only the one on its side of the centre reaches Pow.
        const Vec4::F powered = Vec4::Pow(Vec4::Select(upper, upperBase, lowerBase), power);
        const Vec4::F upperValue = Vec4::Add(c, Vec4::Mul(oneMinusC, Vec4::Sub(one, powered)));
        Vec4::Store(values + i, Vec4::Select(upper, upperValue, Vec4::Mul(c, powered)));
    }
}

} // namespace Kestova::MappingTools
