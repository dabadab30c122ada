#pragma once

#include "engine/framework/Smoother.h"
#include "engine/voice/gen/IGenerator.h"
#include "engine/voice/lfo/LfoParts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// What both LFOs add to the generator base: one or two output channels, output smoothing,
// a fade-in that restarts at every phase reset, and the random source of sample and hold.
// The subclass names where its "Smooth", "Fade" and "Stereo" parameters sit.
class LfoCommon : public IGenerator
{
public:
    struct CommonIndices
    {
        std::uint32_t smooth;
        std::uint32_t fade;
        std::uint32_t stereo;
    };

    // Reseeds the sample-and-hold random source (seeded from the module's name at
    // construction); a full reset goes back to the last seed given.
    void SeedRandom(std::uint32_t seed)
    {
        mSeed = seed;
        mRandom.Seed(seed);
    }
    std::uint32_t GetChannelCount() const { return mChannels; }
    // A steady block (see SetSteadyBlocksAllowed) straight from the owner, with what Process
    // does around it: with no changed flag and no update due, the parameter passes of both LFOs
    // do nothing and there is no flag to clear. False, touching nothing, when the block must go
    // through Process.
    bool ProcessSteady(const ProcessContext& context)
    {
        if (!AcceptsChannels(context) || !SteadyStep(context))
            return false;
        RenderSteady(context);
        return true;
    }
    float GetFadePosition() const { return mFadePosition; }

protected:
    LfoCommon(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs,
              const std::vector<std::string>& ownNames, CommonIndices indices);

    void OnSampleRateChanged(float sampleRate) override;
    // The base's reset, then the fade restarts when a fade time is set.
    void ResetPhase() override;
    bool UpdateParameters(const ProcessContext& context) override;

    // Output smoothing on for a time above 0 (seconds), off otherwise.
    void ApplySmoothTime(float seconds);
    // The smoothers' step count: the block length in control-rate mode, else 1.
    std::uint32_t SmootherStep() const { return IsControlRate() ? GetBlockLength() : 1u; }
    virtual void UpdateSmootherSteps();
    // clamp(normalized "Amp" + first sample of `input`) when connected, else the normalized value.
    float Amplitude(const ProcessContext& context, std::uint32_t ampIndex, std::uint32_t input)
    {
        const float normalized = Parameter(ampIndex).GetNormalized();
        const float* modulation = InputOrNull(context, input);
        return modulation != nullptr ? SanitizeNormalized(normalized + modulation[0]) : normalized;
    }
    // Multiplies `out` (steps values) by the fade curve when a fade runs.
    void ApplyFade(float* out, std::uint32_t steps) const;
    // Whether a fade runs, and its gain at step j of this block (ApplyFade's factor).
    bool FadeRunning() const { return mFadePosition < 1.0f; }
    float FadeGain(std::uint32_t j) const
    {
        return lfo::FadeCurve(mFadePosition + static_cast<float>(j) * mFadeIncrement);
    }
    // The last touch of a step's value, in ApplyFade's and the flush's order: the fade's factor
    // when a fade runs, then subnormals and tinier values to +0.
    float FinishStep(float v, bool fading, std::uint32_t j) const
    {
        if (fading)
            v *= FadeGain(j);
        return lfo::FlushTiny(v);
    }
    void AdvanceFade(std::uint32_t steps);
    // Output channel `c` when the context has it, else null.
    static float* OutputOrNull(const ProcessContext& context, std::uint32_t c)
    {
        return context.mOutputs != nullptr && c < context.mOutputsNb ? context.mOutputs[c] : nullptr;
    }
    static const float* InputOrNull(const ProcessContext& context, std::uint32_t index)
    {
        return context.mInputs != nullptr && index < context.mInputsNb ? context.mInputs[index] : nullptr;
    }

    // The sequence starts over from its seed: a full reset (Reset with all parameters marked
    // changed) leaves the source where a newly built one would be.
    void RestartRandom() { mRandom.Seed(mSeed); }

    std::uint32_t mSeed;
    lfo::XorShiftRandom mRandom;
    float mRandomCurrent = 0.0f; // channel 0's held value
    float mRandomPrevious = 0.0f;
    float mChannel1Value = 0.0f; // channel 1's held value
    bool mOneShot = false; // channel 1 already took this cycle's value
    float mPreviousPhase = 0.0f;
    SmootherLPF mOutputSmoothers[2]{SmootherLPF(0.0f), SmootherLPF(0.0f)};
    bool mSmoothing = false;
    std::uint32_t mChannels = 1;

private:
    void UpdateFadeIncrement();

    CommonIndices mIndices;
    float mFadePosition = 1.0f; // 1: no fade
    float mFadeIncrement = 0.0f; // per step
};

} // namespace Kestova::dsp
