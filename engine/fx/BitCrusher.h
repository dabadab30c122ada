#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The slot's bit crusher: a 10 Hz DC blocker, an input gain, re-sampling at a fractional period
// with a linear ramp from one taken sample to the next, a quantiser to a fractional bit depth
// with its levels at odd multiples of 2^-bits and a dead zone around 0, the input gain divided
// out again and a linear dry/wet mix. Inputs: 0, 1 audio; 2-4 modulation of "Wet",
// "Bitdepth", "Downsample". With "StereoBC" below 1 only the left channel runs and output 1 is a
// copy of output 0.
class BitCrusher : public UnitModule
{
public:
    enum Index : std::uint32_t { kWet, kBitdepth, kDownsample, kInGainCompensated, kStereoBC, kParameterCount };

    static constexpr float kDcBlockerHz = 10.0f;
    static constexpr float kMinBits = 1.0f; // a bit depth read from outside is kept in 1..24
    static constexpr float kMaxBits = 24.0f;

    explicit BitCrusher(std::string name = "BitCrusher");

    // Re-sampling period in samples at the current rate ("Downsample" x fs / 44100, at least 1).
    float GetPeriod() const { return mPeriod; }
    float GetDeadZone() const { return mDeadZone; }
    float GetHeld(std::uint32_t channel) const { return mHeld[channel & 1]; }

    // Rest: true when a block of +0 input can change nothing but the sample-rate counter (the
    // input high-pass and the steps hold zeros, the held samples sit where no step moves them,
    // inside the quantizer's zero) and the wet smoother sits on its target; such a block writes
    // +0. Nothing is cleared, because a quantizer turns any difference at a level's edge into a
    // whole step. Rest(frames) stands for such a block: the counter moves as it would.
    bool CanRest() const;
    void Rest(std::uint32_t frames);

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    float PeriodFor(float downsample) const;
    void SetBits(float bits);

    EffectRate mRate;
    float mB0 = 1.0f;
    float mA1 = 0.0f;
    std::array<float, 2> mDcState{};
    float mPeriod = 1.0f;
    float mInversePeriod = 1.0f;
    float mCounter = 0.0f;
    std::array<float, 2> mHeld{};
    std::array<float, 2> mStep{};
    float mLevels = 2.0f; // g = 2^bits
    float mHalfLevels = 1.0f; // g / 2
    float mLevelStep = 0.5f; // 1 / g
    float mTwoLevelSteps = 1.0f; // 2 / g
    float mDeadZone = 1.0f / 256.0f;
    float mInputGain = 1.0f;
    float mInverseInputGain = 1.0f;
    std::uint32_t mChannels = 2;
    SmootherLPF mWetSmoother{0.005f};
};

} // namespace Kestova::dsp
