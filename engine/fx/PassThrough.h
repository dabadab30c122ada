#pragma once

#include "engine/framework/ProcessContext.h"

#include <cstdint>

namespace Kestova::dsp {

// Copies input 0 to output 0 and input 1 to output 1 (input 0 when there is no right input),
// frame count floats each; channels that are missing on either side are skipped and an output
// that is its own input is left alone. Used by effects whose sound is not in yet and by the
// slot's empty member.
void PassThrough(const ProcessContext& context);

// Sample-rate facts an effect keeps: the rate and the engine block length for it, from the one
// block-size function every engine module uses.
struct EffectRate
{
    float mSampleRate = 44100.0f;
    std::uint32_t mBlockSize = 44;

    void Set(float sampleRate);
};

} // namespace Kestova::dsp
