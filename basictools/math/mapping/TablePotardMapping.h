#pragma once

#include "basictools/math/mapping/PotardMapping.h"

#include <vector>

namespace Kestova::MappingTools {

// Absolute: linear interpolation in a table of final values equally spaced in x. The values are
// stored with one extra copy of the last one so that x = 1 reads no further than the table.
class TablePotardMapping final : public IPotardMapping
{
public:
    // Throws std::invalid_argument "TablePotardMapping: empty table.", or
    // "TablePotardMapping: table is not striclty increasing." (spelled so: callers match it), or
    // "TablePotardMapping: table value is not finite.".
    explicit TablePotardMapping(std::vector<float>&& values);

    // x is clamped to [0, 1] (NaN as 0).
    float Map(float x) const noexcept override;
    // 0 at or below the first value, 1 at or above the last one (NaN as 0).
    float Unmap(float y) const noexcept override;
    void MapBlock(float* values, std::uint32_t count) const noexcept override;
    bool IsAbsolute() const noexcept override { return true; }

    // The given values followed by the copy of the last one.
    const std::vector<float>& Values() const noexcept { return mValues; }

private:
    std::vector<float> mValues;
    float mSegmentCount; // given values - 1
};

} // namespace Kestova::MappingTools
