#include "basictools/math/mapping/ExponentialMappings.h"

#include "basictools/math/mapping/VectorMath.h"

#include <cmath>

namespace Kestova::MappingTools {

ExponentialPotardMapping::ExponentialPotardMapping(float curvature) noexcept
    : mCurvature(curvature), mScale(1.0f / (std::exp(curvature) - 1.0f))
{
}

float ExponentialPotardMapping::Map(float x) const noexcept
{
    return mScale * (std::exp(mCurvature * x) - 1.0f);
}

float ExponentialPotardMapping::Unmap(float y) const noexcept
{
    return std::log(y / mScale + 1.0f) / mCurvature;
}

void ExponentialPotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    const Vec4::F k = Vec4::Set(mCurvature);
    const Vec4::F s = Vec4::Set(mScale);
    const Vec4::F one = Vec4::Set(1.0f);
    for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
        const Vec4::F e = Vec4::Exp(Vec4::Mul(k, Vec4::Load(values + i)));
        Vec4::Store(values + i, Vec4::Mul(s, Vec4::Sub(e, one)));
    }
}

float BipolarExpPotardMapping::Map(float x) const noexcept
{
    if (x > 0.5f)
        return 0.5f * (1.0f + mScale * (std::exp(mCurvature * (2.0f * x - 1.0f)) - 1.0f));
    return 0.5f * (1.0f - mScale * (std::exp(mCurvature * (1.0f - 2.0f * x)) - 1.0f));
}

float BipolarExpPotardMapping::Unmap(float y) const noexcept
{
    if (y > 0.5f)
        return 0.5f * (1.0f + std::log((2.0f * y - 1.0f) / mScale + 1.0f) / mCurvature);
    return 0.5f * (1.0f - std::log((1.0f - 2.0f * y) / mScale + 1.0f) / mCurvature);
}

// Both branches are the same expression in |2x - 1| with the sign of the half applied after.
void BipolarExpPotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    const Vec4::F k = Vec4::Set(mCurvature);
    const Vec4::F s = Vec4::Set(mScale);
    const Vec4::F half = Vec4::Set(0.5f);
    const Vec4::F one = Vec4::Set(1.0f);
    const Vec4::F two = Vec4::Set(2.0f);
    for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
        const Vec4::F x = Vec4::Load(values + i);
        const Vec4::F distance = Vec4::Abs(Vec4::Sub(Vec4::Mul(two, x), one));
        const Vec4::F offset = Vec4::Mul(half, Vec4::Mul(s, Vec4::Sub(Vec4::Exp(Vec4::Mul(k, distance)), one)));
        const Vec4::F upperHalf = _mm_cmpgt_ps(x, half);
        Vec4::Store(values + i, Vec4::Select(upperHalf, Vec4::Add(half, offset), Vec4::Sub(half, offset)));
    }
}

SemiToneToFreqMapping::SemiToneToFreqMapping(float baseFrequency, float semitoneCount) noexcept
    : mBaseFrequency(baseFrequency)
    , mSpan(semitoneCount - 1.0f)
    , mInverseBaseFrequency(1.0f / baseFrequency)
    , mInverseSpan(1.0f / (semitoneCount - 1.0f))
{
}

float SemiToneToFreqMapping::Map(float x) const noexcept
{
    return mBaseFrequency * std::exp2(x * mSpan * mOneTwelfth);
}

float SemiToneToFreqMapping::Unmap(float frequency) const noexcept
{
    return 12.0f * std::log2(frequency * mInverseBaseFrequency) * mInverseSpan;
}

void SemiToneToFreqMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

} // namespace Kestova::MappingTools
