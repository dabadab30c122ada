#pragma once

#include "engine/framework/ModuleParameter.h"
#include "engine/framework/ProcessContext.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Kestova::dsp {

// A modulation row is live when the context has the channel, its pointer is set and the float
// stored just before its first sample (the activity flag) is non-zero. Only the first sample
// counts: it is added to the normalized value for the whole block.
inline bool IsModulationActive(const ProcessContext& context, std::uint32_t input)
{
    return context.mInputs != nullptr && input < context.mInputsNb && context.mInputs[input] != nullptr &&
           context.mInputs[input][-1] != 0.0f;
}

// The parameter's normalized value, moved by a live modulation row and limited to 0..1.
inline float ModulatedNormalized(const ProcessContext& context, std::uint32_t input, ModuleParameter& parameter)
{
    if (!IsModulationActive(context, input))
        return parameter.GetNormalized();
    return SanitizeNormalized(parameter.GetNormalized() + context.mInputs[input][0]);
}

// The parameter's plain value, or the plain value at the modulated normalized value.
inline float ModulatedPlain(const ProcessContext& context, std::uint32_t input, ModuleParameter& parameter)
{
    if (!IsModulationActive(context, input))
        return parameter.GetPlain();
    return parameter.ToPlain(SanitizeNormalized(parameter.GetNormalized() + context.mInputs[input][0]));
}

// Audio input `channel`, or null when the context lacks it.
inline const float* AudioInput(const ProcessContext& context, std::uint32_t channel)
{
    return context.mInputs != nullptr && channel < context.mInputsNb ? context.mInputs[channel] : nullptr;
}

// Audio output `channel`, or null when the context lacks it.
inline float* AudioOutput(const ProcessContext& context, std::uint32_t channel)
{
    return context.mOutputs != nullptr && channel < context.mOutputsNb ? context.mOutputs[channel] : nullptr;
}

// Effects that process only their left channel still own output 1: in the rack it is a reused
// work buffer, and leaving it alone would replay a stale block on the right.
inline void CopyLeftToRight(const ProcessContext& context)
{
    const float* left = AudioOutput(context, 0);
    float* right = AudioOutput(context, 1);
    if (left != nullptr && right != nullptr && right != left)
        std::memcpy(right, left, sizeof(float) * context.mFrames);
}

// Recursive states that decay in silence would otherwise end in subnormal numbers (slow on
// x86 without flush-to-zero); anything this small is far below audibility. Called per block.
inline void FlushTiny(float& state)
{
    if (std::fabs(state) < 1e-20f)
        state = 0.0f;
}

} // namespace Kestova::dsp
