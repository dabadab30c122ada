#pragma once

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::MappingTools {

// x -> x. The block form leaves the buffer as it is.
class LinearPotardMapping final : public IPotardMapping
{
public:
    float Map(float x) const noexcept override { return x; }
    float Unmap(float y) const noexcept override { return y; }
    void MapBlock(float*, std::uint32_t) const noexcept override {}
    bool IsAbsolute() const noexcept override { return false; }
};

// x -> 1 - x.
class ReversePotardMapping final : public IPotardMapping
{
public:
    float Map(float x) const noexcept override { return 1.0f - x; }
    float Unmap(float y) const noexcept override { return 1.0f - y; }
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }
};

// The first three quarters of travel cover [0, knee], the last quarter [knee, 1].
// knee 0 or 1 is degenerate (division by zero in Unmap).
class PiecewiseLinearPotardMapping final : public IPotardMapping
{
public:
    explicit PiecewiseLinearPotardMapping(float knee) noexcept : mKnee(knee) {}

    float Map(float x) const noexcept override;
    // Always in [0, 1] (NaN as 0).
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }

    float Knee() const noexcept { return mKnee; }

private:
    float mKnee;
};

} // namespace Kestova::MappingTools
