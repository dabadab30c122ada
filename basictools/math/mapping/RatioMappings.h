#pragma once

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::MappingTools {

// Absolute: a ratio 1/h .. 1 .. h. The first half of travel follows a hyperbola from 1/h to 1,
// the second half a line from 1 to h. h = 1 is degenerate.
class HarmonicMapping final : public IPotardMapping
{
public:
    explicit HarmonicMapping(float peakRatio) noexcept : mPeakRatio(peakRatio) {}

    float Map(float x) const noexcept override;
    float Unmap(float ratio) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return true; }

    float PeakRatio() const noexcept { return mPeakRatio; }

private:
    float mPeakRatio;
};

// The reciprocal of the value is linear in x: the value runs from b at x = 0 to a at x = 1 and
// Map returns it as a fraction of [a, b] (so Map(0) = 1, Map(1) = 0). Used for rates given as
// periods.
class InversePotardMapping final : public IPotardMapping
{
public:
    // Throws CException "Inverse Mapping range should not cross 0 value" unless a and b have the
    // same sign (neither 0), then "Max value must be bigger than min value" unless a < b.
    InversePotardMapping(float minimum, float maximum);

    float Map(float x) const noexcept override;
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }

    float Minimum() const noexcept { return mMinimum; }
    float Maximum() const noexcept { return mMaximum; }

private:
    float mMinimum;
    float mMaximum;
    float mInverseMaximum;
    float mInverseMinimum;
};

} // namespace Kestova::MappingTools
