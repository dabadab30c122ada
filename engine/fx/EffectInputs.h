#pragma once

// Small pieces the effects share: reading a modulation row and applying it to a parameter,
// reaching audio channels safely, keeping subnormal numbers out of feedback paths, and cutting
// an over-long block into slices the work buffers can hold. Header-only so the per-sample calls
// inline.

#include "engine/framework/ModuleParameter.h"
#include "engine/framework/ProcessContext.h"
#include "engine/dsp/PositiveZero.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Kestova::dsp {

// Row `index` when the context has it, its pointer is set and the activity float stored just
// before its first sample is non-zero; null otherwise. Only the row's first sample counts.
inline const float* ActiveModulation(const ProcessContext& context, std::uint32_t index)
{
    if (context.mInputs == nullptr || index >= context.mInputsNb)
        return nullptr;
    const float* row = context.mInputs[index];
    return row != nullptr && row[-1] != 0.0f ? row : nullptr;
}

inline bool IsModulationActive(const ProcessContext& context, std::uint32_t input)
{
    return ActiveModulation(context, input) != nullptr;
}

// Whether any of rows [first, end) is active as ActiveModulation has it (set, its activity float
// not ±0; NaN is active), without a branch per row: the activity floats' bits but the sign,
// gathered.
inline bool AnyModulationActive(const ProcessContext& context, std::uint32_t first, std::uint32_t end)
{
    std::uint32_t active = 0;
    const std::uint32_t rows = context.mInputs != nullptr ? std::min(context.mInputsNb, end) : 0;
    for (std::uint32_t c = first; c < rows; ++c) {
        const float* row = context.mInputs[c];
        if (row != nullptr)
            active |= std::bit_cast<std::uint32_t>(row[-1]) << 1;
    }
    return active != 0;
}

// The parameter's normalized value, moved by a live modulation row and limited to 0..1.
inline float ModulatedNormalized(const ProcessContext& context, std::uint32_t input, ModuleParameter& parameter)
{
    const float* modulation = ActiveModulation(context, input);
    if (modulation == nullptr)
        return parameter.GetNormalized();
    return SanitizeNormalized(parameter.GetNormalized() + modulation[0]);
}

// The plain value of `parameter` with an active modulation row's first sample added to its
// normalized value (clamped to 0..1); the plain value itself without a row.
inline float ModulatedPlain(ModuleParameter& parameter, const float* modulation)
{
    if (modulation == nullptr)
        return parameter.GetPlain();
    return parameter.ToPlain(SanitizeNormalized(parameter.GetNormalized() + modulation[0]));
}

inline float ModulatedPlain(const ProcessContext& context, std::uint32_t input, ModuleParameter& parameter)
{
    return ModulatedPlain(parameter, ActiveModulation(context, input));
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

// Writes silence on outputs 0 and 1: an effect without input must not leave stale buffers.
inline void SilenceStereoOutputs(const ProcessContext& context)
{
    for (float* out : {AudioOutput(context, 0), AudioOutput(context, 1)})
        if (out != nullptr)
            std::memset(out, 0, sizeof(float) * context.mFrames);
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

// Levels below about -600 dB are silence; flushing them keeps decaying feedback paths from
// crawling through the slow subnormal range.
inline float FlushTiny(float v)
{
    return std::fabs(v) >= 1e-30f ? v : 0.0f;
}

inline double FlushTiny(double v)
{
    return std::fabs(v) >= 1e-30 ? v : 0.0;
}

// In-place form for recursive states flushed once per block; anything this small is far below
// audibility.
inline void FlushTinyState(float& state)
{
    if (std::fabs(state) < 1e-20f)
        state = 0.0f;
}

// Highest cutoff any effect filter accepts: just below the Nyquist frequency, so that a cutoff
// given in Hz stays valid at low sample rates.
inline constexpr double kMaxCutoffRatio = 0.49;

// Runs `body(sliceContext)` over consecutive slices of at most `maxFrames` frames. Inputs
// below `audioInputs` and every output advance with the slice; modulation rows keep their
// pointer (only their first sample counts, and the activity float sits before it). A block
// that fits is handed over as it is.
template <typename Body>
void ForEachSlice(const ProcessContext& context, std::uint32_t maxFrames, std::uint32_t audioInputs, Body&& body)
{
    constexpr std::uint32_t kMaxChannels = 16;
    if (context.mFrames <= maxFrames || maxFrames == 0 || context.mInputsNb > kMaxChannels ||
        context.mOutputsNb > kMaxChannels) {
        body(context);
        return;
    }
    std::array<float*, kMaxChannels> inputs{};
    std::array<float*, kMaxChannels> outputs{};
    ProcessContext slice = context;
    slice.mInputs = context.mInputs != nullptr ? inputs.data() : nullptr;
    slice.mOutputs = context.mOutputs != nullptr ? outputs.data() : nullptr;
    for (std::uint32_t start = 0; start < context.mFrames; start += maxFrames) {
        slice.mFrames = std::min(maxFrames, context.mFrames - start);
        for (std::uint32_t c = 0; context.mInputs != nullptr && c < context.mInputsNb; ++c) {
            float* row = context.mInputs[c];
            inputs[c] = row != nullptr && c < audioInputs ? row + start : row;
        }
        for (std::uint32_t c = 0; context.mOutputs != nullptr && c < context.mOutputsNb; ++c)
            outputs[c] = context.mOutputs[c] != nullptr ? context.mOutputs[c] + start : nullptr;
        body(static_cast<const ProcessContext&>(slice));
    }
}

} // namespace Kestova::dsp
