#include "basictools/math/mapping/VuMeterMapping.h"

#include <cmath>

namespace Kestova::MappingTools {

namespace {

struct MeterRow
{
    float threshold; // row applies when b > threshold
    float slope;
    float offset;
};

// Position = slope * log10(b) + offset; the rows join at -20, -30, -40, -50 and -60 dB.
constexpr MeterRow kMeterRows[] = {
    {0.1f, 0.5f, 1.0f},
    {0.031622775f, 0.4f, 0.9f},
    {0.01f, 0.3f, 0.75f},
    {0.0031622776f, 0.15f, 0.45f},
    {0.001f, 0.05f, 0.2f},
    {0.00031622776f, 0.1f, 0.35f},
};

} // namespace

float VuMeterMapping::Unmap(float level) const noexcept
{
    if (std::isnan(level))
        return 1.0f;
    // Above full scale the pieces would extrapolate past the top of the meter (down to -inf for
    // a level of -inf): hold it at full.
    if (level < 0.0f)
        return 0.0f;
    const float b = std::pow(10.0f, -3.0f * level);
    for (const MeterRow& row : kMeterRows) {
        if (b > row.threshold)
            return 1.0f - (row.slope * std::log10(b) + row.offset);
    }
    return 1.0f;
}

void VuMeterMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    for (std::uint32_t i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

} // namespace Kestova::MappingTools
