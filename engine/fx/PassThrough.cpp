/*
 * Copies audio straight through for effects with nothing to compute, and derives an effect's block
 * length from its sample rate.
 */
#include "engine/fx/PassThrough.h"

#include "engine/framework/BlockSize.h"

#include <cstring>

namespace Kestova::dsp {

void PassThrough(const ProcessContext& context)
{
    // With no input at all the outputs keep what they held; nothing is zeroed here.
    if (context.mOutputs == nullptr || context.mInputs == nullptr || context.mInputsNb == 0)
        return;
    const float* left = context.mInputs[0];
    const float* right = context.mInputsNb > 1 && context.mInputs[1] != nullptr ? context.mInputs[1] : left;
    const float* sources[2] = {left, right};
    const std::uint32_t outputs = context.mOutputsNb < 2 ? context.mOutputsNb : 2;
    for (std::uint32_t c = 0; c < outputs; ++c) {
        float* out = context.mOutputs[c];
        // memmove stays defined when an output partly overlaps its source.
        if (out != nullptr && sources[c] != nullptr && out != sources[c])
            std::memmove(out, sources[c], sizeof(float) * context.mFrames);
    }
}

void EffectRate::Set(float sampleRate)
{
    mSampleRate = sampleRate;
    mBlockSize = GetBlockSizeForSampleRate(sampleRate);
}

} // namespace Kestova::dsp
