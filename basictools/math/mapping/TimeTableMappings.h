#pragma once

#include "basictools/math/mapping/PotardMapping.h"

#include <array>
#include <cstddef>

namespace Kestova::MappingTools {

// Linear interpolation in a fixed table of N + 1 points from 0 to 1, equally spaced in x.
// Inputs outside [0, 1] (and NaN) are clamped, so the table is never read out of bounds.
template <std::size_t PointCount>
class FixedTableMapping : public IPotardMapping
{
public:
    static constexpr std::size_t kSegmentCount = PointCount - 1;

    explicit FixedTableMapping(const std::array<float, PointCount>& table, float step) noexcept
        : mTable(table), mStep(step)
    {
    }

    float Map(float x) const noexcept override;
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return false; }

    const std::array<float, PointCount>& Table() const noexcept { return mTable; }

private:
    const std::array<float, PointCount>& mTable;
    float mStep;
};

// Envelope times: 21 points.
extern const std::array<float, 21> kEnveloppeTimeTable;
// Mixer (fade) times: 10 points.
extern const std::array<float, 10> kMixerTimeTable;

class EnveloppeTimeMapping final : public FixedTableMapping<21>
{
public:
    EnveloppeTimeMapping() noexcept : FixedTableMapping<21>(kEnveloppeTimeTable, 0.05f) {}
};

class MixerTimeMapping final : public FixedTableMapping<10>
{
public:
    MixerTimeMapping() noexcept : FixedTableMapping<10>(kMixerTimeTable, 0.11111111f) {}
};

extern template class FixedTableMapping<21>;
extern template class FixedTableMapping<10>;

} // namespace Kestova::MappingTools
