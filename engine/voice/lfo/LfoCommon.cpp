/*
 * Handles the output smoothing, fade-in and channel count that the LFOs share. The subclass passes
 * the indices of its own parameters, and UpdateParameters turns their changes into smoother
 * coefficients, a fade increment and a channel count. The render reads the fade position without
 * moving it, and AdvanceFade moves it once the block is done.
 */
#include "engine/voice/lfo/LfoCommon.h"

#include "engine/framework/Clock.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

// The seed is taken from GetName(), as the argument has been moved from by then. mSeed must stay
// declared before mRandom, which is built from it.
LfoCommon::LfoCommon(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs,
                     const std::vector<std::string>& ownNames, CommonIndices indices)
    : IGenerator(std::move(name), maxInputs, maxOutputs, ownNames),
      mSeed(SoundSeed(GetName().c_str())), mRandom(mSeed), mIndices(indices)
{
    SetRateInput(RateInputMode::kPerBlock, 0);
}

void LfoCommon::OnSampleRateChanged(float sampleRate)
{
    IGenerator::OnSampleRateChanged(sampleRate);
    for (SmootherLPF& smoother : mOutputSmoothers)
        smoother.mSampleRate = sampleRate;
    UpdateSmootherSteps();
}

void LfoCommon::UpdateSmootherSteps()
{
    for (SmootherLPF& smoother : mOutputSmoothers) {
        smoother.mStepCount = SmootherStep();
        smoother.UpdateCoefficients();
    }
}

void LfoCommon::ResetPhase()
{
    IGenerator::ResetPhase();
    // Position 0 starts a fade and 1 means none.
    mFadePosition = GetPlain(mIndices.fade) > 0.0f ? 0.0f : 1.0f;
}

void LfoCommon::ApplySmoothTime(float seconds)
{
    mSmoothing = seconds > 0.0f;
    for (SmootherLPF& smoother : mOutputSmoothers) {
        smoother.mTime = std::max(static_cast<double>(seconds), Smoother::kMinTime);
        smoother.UpdateCoefficients();
    }
}

// The increment is per step: 0.5 s at 48 kHz gives 1/24000, or 1/750 when a step stands for a
// 32-frame block. A new time changes the speed of a running fade but does not restart a finished
// one; time 0 ends it at once.
void LfoCommon::UpdateFadeIncrement()
{
    const float seconds = GetPlain(mIndices.fade);
    if (seconds > 0.0f) {
        mFadeIncrement = static_cast<float>(SmootherStep()) / (seconds * GetSampleRate());
    } else {
        mFadeIncrement = 0.0f;
        mFadePosition = 1.0f;
    }
}

bool LfoCommon::UpdateParameters(const ProcessContext& context)
{
    IGenerator::UpdateParameters(context);
    if (!AnyChangedFlag())
        return true; // every step below follows a changed flag
    if (IsChanged(mIndices.stereo))
        mChannels = Parameter(mIndices.stereo).GetNormalized() > 0.5f ? 2 : 1;
    // A control-rate switch changes what one step stands for: smoothers and fade follow.
    if (IsChanged(kControlRate))
        UpdateSmootherSteps();
    if (IsChanged(mIndices.fade) || IsChanged(kControlRate))
        UpdateFadeIncrement();
    return true;
}

void LfoCommon::ApplyFade(float* out, std::uint32_t steps) const
{
    if (!FadeRunning())
        return;
    for (std::uint32_t j = 0; j < steps; ++j)
        out[j] *= FadeGain(j);
}

void LfoCommon::AdvanceFade(std::uint32_t steps)
{
    // The next block's step 0 continues exactly where FadeGain(steps) would have been. The clamp
    // to 1 is what makes FadeRunning turn false.
    if (mFadePosition < 1.0f)
        mFadePosition = std::min(mFadePosition + static_cast<float>(steps) * mFadeIncrement, 1.0f);
}

} // namespace Kestova::dsp
