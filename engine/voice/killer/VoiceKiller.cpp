/*
 * Fades two channels from full level to silence and records the outcome in its own "State"
 * parameter. A write of 1 reloads the gain ramp in UpdateParameters, and DoProcess then multiplies
 * the ramp into the outputs until it reaches its target. DoProcess itself writes 2, after which it
 * clears the outputs until "State" is written again or a reset returns it to 0. The parameter and
 * the ramp are the state that passes from block to block.
 */
#include "engine/voice/killer/VoiceKiller.h"

#include "engine/framework/BlockSize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "the gain buffer relies on 16-byte aligned allocations");

namespace Kestova::Processor {

VoiceKiller::VoiceKiller(std::string name)
    : dsp::UnitModule(std::move(name), kChannelCount, kChannelCount, {"State"}),
      mGainBuffer(dsp::GetBlockSizeForSampleRate(0.0f), 1.0f)
{
    Parameter(kState).SetDiscreteRange(3, 0.0f, 1.0f);
    MarkChanged(kState);
    mGain.mRange = 1.0;
    mGain.mStepCount = 1;
    mGain.mSampleRate = 0.0;
}

// Rounding comes before clamping, so 1.6 is stored as 2 and -3 as 0. NaN and the infinities are
// caught first and give 0, which keeps the integer conversion in DoProcess defined.
bool VoiceKiller::SetPlainParameter(std::uint32_t index, float plain)
{
    if (index == kState)
        plain = std::isfinite(plain) ? std::clamp(std::round(plain), 0.0f, static_cast<float>(kSilent)) : 0.0f;
    return dsp::UnitModule::SetPlainParameter(index, plain);
}

void VoiceKiller::OnSampleRateChanged(float sampleRate)
{
    mGain.mStepCount = 1;
    mGain.mSampleRate = sampleRate;
    mGain.UpdateCoefficients();
    mGainBuffer.assign(dsp::GetBlockSizeForSampleRate(sampleRate), 1.0f);
}

void VoiceKiller::StartFade()
{
    mGain.mTarget = 0.0;
    mGain.mCurrent = 1.0;
}

// The ramp is loaded but stays at 1, because DoProcess does not step it while "State" is 0.
void VoiceKiller::OnReset(bool /*markAllChanged*/)
{
    StartFade();
    SetPlainParameter(kState, static_cast<float>(kPass));
}

bool VoiceKiller::UpdateParameters(const dsp::ProcessContext& /*context*/)
{
    if (IsChanged(kState) && GetPlain(kState) == static_cast<float>(kFading))
        StartFade();
    return true;
}

bool VoiceKiller::DoProcess(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    const std::uint32_t inputs = context.mInputs != nullptr ? context.mInputsNb : 0;
    const std::uint32_t channels =
        context.mOutputs != nullptr ? std::min(context.mOutputsNb, kChannelCount) : 0;

    // In place the copy is skipped; a separate output first receives its input.
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        float* out = context.mOutputs[channel];
        const float* in = channel < inputs ? context.mInputs[channel] : nullptr;
        // An output may share its buffer with its own input only. Partial overlap would break
        // memcpy, and output 0 lying on input 1 would overwrite channel 1 before it is read.
        if (out == nullptr || out == in)
            continue;
        if (in != nullptr)
            std::memcpy(out, in, frames * sizeof(float));
        else
            std::fill(out, out + frames, 0.0f);
    }

    const std::int32_t state = static_cast<std::int32_t>(GetPlain(kState));
    if (state == kSilent) {
        for (std::uint32_t channel = 0; channel < channels; ++channel)
            if (float* out = context.mOutputs[channel])
                std::fill(out, out + frames, 0.0f);
        return true;
    }
    if (state != kFading)
        return true;

    float* const gains = mGainBuffer.data();
    const std::uint32_t capacity = static_cast<std::uint32_t>(mGainBuffer.size());
    // The gain buffer holds one engine block; a longer block is walked in pieces.
    for (std::uint32_t start = 0; start < frames; start += capacity) {
        const std::uint32_t count = std::min(capacity, frames - start);
        // The ramp is stepped once per frame into the buffer, before the channel loop, so both
        // channels get the same gain and the fade does not run twice as fast. At 48 kHz the 3 ms
        // take 144 frames.
        if (mGain.mCurrent != mGain.mTarget) {
            for (std::uint32_t i = 0; i < count; ++i)
                gains[i] = mGain.Next();
        } else {
            std::fill(gains, gains + count, static_cast<float>(mGain.mTarget));
        }
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            float* out = context.mOutputs[channel];
            if (out == nullptr)
                continue;
            out += start;
            for (std::uint32_t i = 0; i < count; ++i) // vectorised four (or eight) at a time
                out[i] *= gains[i];
        }
    }
    // Written only after the whole block has been scaled, so the block that ends the ramp is still
    // heard. UpdateParameters reacts to the value 1 alone, so this write cannot restart the fade.
    if (mGain.mCurrent == mGain.mTarget)
        SetPlainParameter(kState, static_cast<float>(kSilent));
    return true;
}

} // namespace Kestova::Processor
