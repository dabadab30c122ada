/*
 * Holds two fixed tables and the template code that interpolates in them and inverts them. Mapping
 * objects keep only a reference to their table, and both directions test the ends first, so the
 * index arithmetic sees only inputs from 0 up to just below 1.
 */
#include "basictools/math/mapping/TimeTableMappings.h"

#include <cmath>

namespace Kestova::MappingTools {

const std::array<float, 21> kEnveloppeTimeTable = {
    0.0f,        0.00027507564f, 0.0010502888f, 0.0021755984f, 0.0035509765f, 0.005501513f, 0.008077221f,
    0.01192828f, 0.017554827f,   0.025682062f,  0.037835404f,  0.049538624f,  0.07797144f,  0.09225037f,
    0.1501913f,  0.19727924f,    0.29808196f,   0.37982947f,   0.5333717f,    0.6857886f,   1.0f};

const std::array<float, 10> kMixerTimeTable = {
    0.0f, 0.0014065391f, 0.0041949414f, 0.008587291f, 0.019222703f,
    0.03842073f, 0.09179519f, 0.28584823f, 0.55262184f, 1.0f};

template <std::size_t PointCount>
float FixedTableMapping<PointCount>::Map(float x) const noexcept
{
    if (x >= 1.0f)
        return 1.0f;
    if (!(x >= 0.0f)) // negative or NaN
        return 0.0f;
    const float position = x * static_cast<float>(kSegmentCount);
    // x < 1, but x * N may still round up to N.
    std::size_t index = static_cast<std::size_t>(position);
    // The last segment is then used with fraction 1, which yields the final entry and keeps index
    // + 1 inside the table.
    if (index >= kSegmentCount)
        index = kSegmentCount - 1;
    const float fraction = position - static_cast<float>(index);
    return (1.0f - fraction) * mTable[index] + fraction * mTable[index + 1];
}

template <std::size_t PointCount>
float FixedTableMapping<PointCount>::Unmap(float y) const noexcept
{
    if (y >= 1.0f)
        return 1.0f;
    if (!(y >= 0.0f)) // negative or NaN
        return 0.0f;
    std::size_t index = 0;
    // The scan needs increasing entries and falls back to the last segment when no earlier one
    // matches. In the mixer table, y = 0.2 stops at index 6 with a fraction of about 0.558, giving
    // a position of about 0.729.
    while (index + 1 < kSegmentCount && !(y <= mTable[index + 1]))
        ++index;
    const float fraction = (y - mTable[index]) / (mTable[index + 1] - mTable[index]);
    return (static_cast<float>(index) + fraction) * mStep;
}

template <std::size_t PointCount>
void FixedTableMapping<PointCount>::MapBlock(float* values, std::uint32_t count) const noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

// The header declares these instantiations extern and the member bodies live here, so another
// point count needs its own line.
template class FixedTableMapping<21>;
template class FixedTableMapping<10>;

} // namespace Kestova::MappingTools
