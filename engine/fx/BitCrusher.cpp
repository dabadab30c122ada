/*
 * Crushes audio frame by frame: a high-pass with the input gain folded in feeds a sample-and-ramp
 * stage, whose held value is quantised, scaled by the inverse gain and mixed with the dry input.
 * UpdateParameters turns changed parameters into coefficients; DoProcess then replaces period and
 * bit depth with their modulated values for the block. Both channels share one counter, so they
 * take samples on the same frames. CanRest tells whether Rest may stand in for a block of zeros,
 * and Rest has to move the counter exactly as DoProcess does.
 */
#include "engine/fx/BitCrusher.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/fx/EffectInputs.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr float kTenPi = 31.415928f;
constexpr float kPeriodPerRate = 2.2675737e-5f; // 1 / 44100: "Downsample" counts 44.1 kHz samples
// Far below 2^24, where a float stops growing by 1, so the counter can reach the period.
constexpr float kLongestPeriod = 1e6f; // samples; beyond any "Downsample" in range

} // namespace

BitCrusher::BitCrusher(std::string name) : UnitModule(std::move(name), 5, 2, {"Wet", "Bitdepth", "Downsample", "InGainCompensated", "StereoBC"})
{
    InitParameter(kInGainCompensated, MappingTools::kMappingLinear, -40.0f, 40.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kInGainCompensated, 0.0f);
    SetParameter(kStereoBC, 1.0f);
}

void BitCrusher::OnSampleRateChanged(float sampleRate)
{
    mRate.Set(sampleRate);
    // One-pole high-pass by the bilinear transform, with pi x 10 / rate in place of its tangent:
    // at 44100 Hz mB0 is about 0.99929 and mA1 about -0.99858.
    mB0 = sampleRate / (sampleRate + kTenPi);
    mA1 = (kTenPi - sampleRate) / (sampleRate + kTenPi);
    mWetSmoother.mSampleRate = sampleRate;
    mWetSmoother.mStepCount = 1;
    mWetSmoother.UpdateCoefficients();
}

void BitCrusher::OnReset(bool)
{
    mDcState = {};
    mCounter = 0.0f;
    mHeld = {};
    mStep = {};
    const float wet = GetPlain(kWet);
    mWetSmoother.mCurrent = wet;
    mWetSmoother.mTarget = wet;
}

float BitCrusher::PeriodFor(float downsample) const
{
    // 4 at 88200 Hz gives a period of 8; 1 or less takes every sample at any rate.
    const float period = downsample > 1.0f ? downsample * mRate.mSampleRate * kPeriodPerRate : 1.0f;
    if (!(period >= 1.0f)) // NaN too
        return 1.0f;
    return std::min(period, kLongestPeriod);
}

void BitCrusher::SetBits(float bits)
{
    const float limited = std::isnan(bits) ? kMaxBits : std::clamp(bits, kMinBits, kMaxBits);
    mLevels = std::exp2(limited);
    mHalfLevels = 0.5f * mLevels;
    mLevelStep = 1.0f / mLevels;
    mTwoLevelSteps = 2.0f / mLevels;
}

bool BitCrusher::UpdateParameters(const ProcessContext&)
{
    if (IsChanged(kStereoBC)) {
        const float plain = GetPlain(kStereoBC);
        mChannels = plain >= 1.0f ? 2 : 1; // truncate(plain) + 1, limited to the two channels
    }
    if (IsChanged(kBitdepth)) {
        const float bits = GetPlain(kBitdepth);
        SetBits(bits);
        // At 8 bits a level step is 1/256, so the two cases meet there. Modulated bit depths in
        // DoProcess leave this zone as it is.
        mDeadZone = bits > 8.0f ? mLevelStep : 1.0f / 256.0f;
    }
    if (IsChanged(kDownsample)) {
        mPeriod = PeriodFor(GetPlain(kDownsample));
        mInversePeriod = 1.0f / mPeriod;
    }
    if (IsChanged(kInGainCompensated)) {
        const float gain = std::pow(10.0f, GetPlain(kInGainCompensated) / 20.0f);
        // The held samples and the DC blocker carry the signal at the old input gain: brought
        // to the new one, the compensated output continues at its level instead of bursting.
        const float ratio = gain / mInputGain;
        // From 0 dB to 20 dB the ratio is 10: a held 0.05 becomes 0.5, and the inverse gain brings
        // it back to 0.05.
        if (ratio != 1.0f && std::isfinite(ratio))
            for (std::uint32_t j = 0; j < 2; ++j) {
                mHeld[j] = std::clamp(mHeld[j] * ratio, -1.0f, 1.0f);
                mStep[j] *= ratio;
                mDcState[j] *= ratio;
            }
        mInputGain = gain;
        mInverseInputGain = 1.0f / mInputGain;
    }
    return true;
}

bool BitCrusher::DoProcess(const ProcessContext& context)
{
    mWetSmoother.SetTarget(ModulatedPlain(context, 2, Parameter(kWet)));
    mPeriod = PeriodFor(ModulatedPlain(context, 4, Parameter(kDownsample)));
    mInversePeriod = 1.0f / mPeriod;
    SetBits(ModulatedPlain(context, 3, Parameter(kBitdepth)));

    const float* in[2] = {AudioInput(context, 0), AudioInput(context, 1)};
    float* out[2] = {AudioOutput(context, 0), AudioOutput(context, 1)};
    if (in[0] == nullptr || out[0] == nullptr)
        return true;
    const std::uint32_t channels = mChannels == 2 && in[1] != nullptr && out[1] != nullptr ? 2 : 1;
    const float inputGain = mInputGain * mB0;

    for (std::uint32_t i = 0; i < context.mFrames; ++i) {
        const float wet = mWetSmoother.Next();
        const float wetGain = wet * mInverseInputGain;
        const float dry = 1.0f - wet;
        bool captured = false;
        for (std::uint32_t j = 0; j < channels; ++j) {
            const float x = in[j][i];
            const float h = inputGain * x;
            const float y = h + mDcState[j];
            mDcState[j] = -(mA1 * y + h);
            if (j == 0) {
                mCounter += 1.0f;
                if (mCounter > mPeriod) {
                    // At period 2.5 the counter reaches 3 and wraps to 0.5, so samples are taken
                    // on frames 3, 6, 8 and 11. It subtracts repeatedly because a period shortened
                    // by modulation can leave several periods in the counter.
                    do
                        mCounter -= mPeriod;
                    while (mCounter > mPeriod);
                    // Spreads the distance over one period: from 0 to 0.8 at period 4, each frame
                    // adds 0.2.
                    mStep[0] = (y - mHeld[0]) * mInversePeriod;
                    captured = true;
                }
            } else if (captured) {
                mStep[1] = (y - mHeld[1]) * mInversePeriod;
            }
            const float held = std::clamp(mHeld[j] + mStep[j], -1.0f, 1.0f);
            mHeld[j] = held;
            float q = 0.0f;
            if (held >= mDeadZone || held <= -mDeadZone) {
                // At 2 bits a held 0.6 gives trunc(1.2) x 0.5 + 0.25 = 0.75; a held 1 gives 1.25,
                // which the clamp below brings to 1.
                const float v = std::trunc(held * mHalfLevels) * mTwoLevelSteps;
                q = held > 0.0f ? v + mLevelStep : v - mLevelStep;
            }
            out[j][i] = std::clamp(q, -1.0f, 1.0f) * wetGain + dry * x;
        }
    }
    if (channels == 1)
        CopyLeftToRight(context);
    for (std::uint32_t j = 0; j < 2; ++j)
        FlushTinyState(mDcState[j]);
    return true;
}

bool BitCrusher::CanRest() const
{
    // A held value can get stuck a few subnormal steps off 0 (its step rounds to 0): it may
    // stay, as long as +0 input can never move it and the quantizer reads it as 0.
    for (std::uint32_t j = 0; j < 2; ++j) {
        const float held = mHeld[j];
        if (mDcState[j] != 0.0f || mStep[j] != 0.0f || (0.0f - held) * mInversePeriod != 0.0f || held >= mDeadZone ||
            held <= -mDeadZone)
            return false;
    }
    return mWetSmoother.mCurrent == mWetSmoother.mTarget;
}

// Needs a true answer from CanRest. It counts frame by frame because one large subtraction would
// round differently and could move a later capture to another frame.
void BitCrusher::Rest(std::uint32_t frames)
{
    // The same float steps as the running loop: only the counter and the steps' zeros move.
    for (std::uint32_t i = 0; i < frames; ++i) {
        mCounter += 1.0f;
        if (mCounter > mPeriod) {
            do
                mCounter -= mPeriod;
            while (mCounter > mPeriod);
            for (std::uint32_t j = 0; j < mChannels; ++j)
                mStep[j] = (0.0f - mHeld[j]) * mInversePeriod;
        }
    }
}

} // namespace Kestova::dsp
