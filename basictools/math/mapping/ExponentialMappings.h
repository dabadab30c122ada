#pragma once

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::MappingTools {

// s (e^(k x) - 1) with s = 1 / (e^k - 1): 0 at x = 0, 1 at x = 1. k = 0 is degenerate.
class ExponentialPotardMapping : public IPotardMapping
{
public:
    explicit ExponentialPotardMapping(float curvature) noexcept;
    // For a fixed law whose scale is stored rather than recomputed (the "PotA" curve).
    ExponentialPotardMapping(float curvature, float scale) noexcept : mCurvature(curvature), mScale(scale) {}

    float Map(float x) const noexcept override;
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }

    float Curvature() const noexcept { return mCurvature; }
    float Scale() const noexcept { return mScale; }

protected:
    float mCurvature;
    float mScale;
};

// The kind-8 ("PotA") law: about 0.098 at half travel.
inline constexpr float kPotACurvature = 4.429489f;
inline constexpr float kPotAScale = 0.012064393f;

// The exponential law on each half of travel, odd-symmetric about (0.5, 0.5).
class BipolarExpPotardMapping final : public ExponentialPotardMapping
{
public:
    explicit BipolarExpPotardMapping(float curvature) noexcept : ExponentialPotardMapping(curvature) {}

    float Map(float x) const noexcept override;
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
};

// Absolute: the frequency f0 2^(x (n - 1) / 12), so x = 1 stands for n - 1 semitones above f0.
// n = 1 is degenerate; Unmap of a frequency <= 0 is NaN.
class SemiToneToFreqMapping final : public IPotardMapping
{
public:
    SemiToneToFreqMapping(float baseFrequency, float semitoneCount) noexcept;

    float Map(float x) const noexcept override;
    float Unmap(float frequency) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return true; }

    float BaseFrequency() const noexcept { return mBaseFrequency; }
    float Span() const noexcept { return mSpan; }

private:
    float mBaseFrequency;
    float mSpan; // n - 1 semitones
    float mOneTwelfth = 1.0f / 12.0f;
    float mInverseBaseFrequency;
    float mInverseSpan;
};

} // namespace Kestova::MappingTools
