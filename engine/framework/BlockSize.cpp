#include "engine/framework/BlockSize.h"

#include <cmath>

namespace Kestova::dsp {

std::uint32_t GetBlockSizeForSampleRate(float sampleRate)
{
    // 11 / 44100 as a single-precision constant; the product must stay in single precision.
    constexpr float kQuarterBlocksPerHertz = 0.0002494331f;
    constexpr float kDefaultQuarterBlock = 11.0f;

    const bool usable = sampleRate != 0.0f && sampleRate <= kMaxSampleRate; // false for NaN
    const float quarterBlock = usable ? sampleRate * kQuarterBlocksPerHertz : kDefaultQuarterBlock;
    const float rounded = std::round(quarterBlock);
    if (!(rounded >= 2.0f)) // a negative rate lands here too
        return 4;
    return 4u * static_cast<std::uint32_t>(rounded);
}

} // namespace Kestova::dsp
