/*
 * Turns modulation into a gain target once per block, lets the smoother glide to it frame by
 * frame, and sends the scaled product through the saturation curve. A rate change sizes the gain
 * buffer and renews the smoother's coefficients; a reset puts the gain on its target at once.
 * DoProcess advances by the buffer's size, which must therefore be above zero.
 */
#include "engine/voice/vca/VCA.h"

#include "engine/dsp/PositiveZero.h"
#include "engine/dsp/StereoBlock.h"
#include "engine/framework/BlockSize.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr std::int32_t kKindExponential = 4;

} // namespace

VCA::VCA(std::string name)
    : UnitModule(std::move(name), kInputCount, kOutputCount, {"Depth", "LFOModBypass"}),
      mGainBuffer(GetBlockSizeForSampleRate(0.0f), 1.0f)
{
    InitParameter(kDepth, kKindExponential, 0.0f, 1.0f, 6.5f, 0.5f, false);
    InitParameter(kLFOModBypass, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    mGain.mTarget = mGain.mCurrent = 1.0;
}

void VCA::OnSampleRateChanged(float sampleRate)
{
    mGainBuffer.assign(GetBlockSizeForSampleRate(sampleRate), 1.0f);
    mGain.mSampleRate = sampleRate;
    // DoProcess calls Next once per frame, so a step is one sample. The coefficients come after
    // both values are set.
    mGain.mStepCount = 1;
    mGain.UpdateCoefficients();
    mCurve.SetParameters(mCurve.GetParameters());
}

void VCA::OnReset(bool /*markAllChanged*/)
{
    mGain.SetTarget(1.0f);
    mGain.mCurrent = mGain.mTarget;
    mCurve.SetParameters(SaturationCurve::kResetParameters);
}

bool VCA::UpdateParameters(const ProcessContext& /*context*/)
{
    return true;
}

bool VCA::DoProcess(const ProcessContext& context)
{
    const bool hasModulation = context.mInputs != nullptr && context.mInputsNb > 1 && context.mInputs[1] != nullptr;
    if (hasModulation) {
        const float bypass = Parameter(kLFOModBypass).GetNormalized();
        const float reduction = bypass >= 0.5f ? 0.5f * GetPlain(kDepth) : 0.0f;
        const float modulation = context.mInputs[1][0];
        // With depth 1, the switch on and modulation 0.25, the target is 1 - 0.5 + 0.25 = 0.75. A
        // non-finite value counts as 0, since std::clamp would let a NaN through to the smoother.
        const float target = 1.0f - reduction + (std::isfinite(modulation) ? modulation : 0.0f);
        mGain.SetTarget(std::clamp(target, 0.0f, kMaxGain));
    }

    float* out = context.mOutputs != nullptr && context.mOutputsNb > 0 ? context.mOutputs[0] : nullptr;
    // The target is already set, so a block without an output still moves it, but the gain does
    // not advance.
    if (out == nullptr)
        return true;
    const float* in = context.mInputs != nullptr && context.mInputsNb > 0 ? context.mInputs[0] : nullptr;

    float* const gains = mGainBuffer.data();
    const std::uint32_t capacity = static_cast<std::uint32_t>(mGainBuffer.size());
    const std::uint32_t frames = context.mFrames;
    // The gain buffer holds one engine block; a longer block is walked in pieces.
    for (std::uint32_t start = 0; start < frames; start += capacity) {
        const std::uint32_t count = std::min(capacity, frames - start);
        const bool steady = mGain.mTarget == mGain.mCurrent;
        // A silent piece (all +0, as an idle voice bus is) at a steady gain: every sample is the
        // same curve value, and the gain buffer (read only below) need not be filled.
        if (steady && (in == nullptr || IsPositiveZero(in + start, count))) {
            const float silent = mCurve.Apply(kInputScale * static_cast<float>(mGain.mTarget) * 0.0f);
            FillBlock(out + start, count, silent);
            continue;
        }
        // Silence does not skip this branch: a gliding gain has to take one step per frame even
        // when the input is zero.
        if (!steady) {
            for (std::uint32_t i = 0; i < count; ++i)
                gains[i] = mGain.Next();
        } else {
            std::fill(gains, gains + count, static_cast<float>(mGain.mTarget));
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const float sample = in != nullptr ? in[start + i] : 0.0f;
            // The sample is read before the same index is written, so input and output may be one
            // buffer.
            out[start + i] = mCurve.Apply(kInputScale * gains[i] * sample);
        }
    }
    return true;
}

} // namespace Kestova::dsp
