#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/framework/Smoother.h"
#include "engine/fx/EarlyReflections.h"
#include "engine/fx/ReverbElements.h"
#include "engine/fx/ReverbTank.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// Plate reverb: band-limits the stereo input, feeds its mono sum to the tank, adds early
// reflections and mixes back to stereo with width, an equal-power dry/wet and an output gain.
// Indices 0-13 are the tank's, 14-23 this module's own. Inputs: 0, 1 audio; 2 "Wet", 3
// "LPBandWith", 4 "HPBandWith" modulation; 5-9 the tank's inputs 1-5. Outputs 0 and 1. The dry
// path is the unfiltered input. Audio thread only; buffers and lines are sized on rate changes.
class PlateReverb : public ModuleContainer<ReverbTank>
{
public:
    enum Own : std::uint32_t {
        kLPBandWith = ReverbTank::kParameterCount, kHPBandWith, kWet, kEarlyON, kEarlySize, kEarlyMix, kInvertEarly,
        kOutputGain, kMSMix, kSmoothTimeDelayCont, kParameterCount
    };
    // Wet level before the equal-power law: 0.6 x 10^(-7/20).
    static constexpr float kWetScale = 0.26801017f;

    explicit PlateReverb(std::string name = "Dattorro");

    ReverbTank& GetTank() { return GetMember<0>(); }

    // Read-only views of the running state, for measurement.
    const EarlyReflections::Taps& GetTapDelays() const { return mEarly.GetTapDelays(); }
    const EarlyReflections::Gains& GetTapGains() const { return mEarly.GetTapGains(); }
    float GetEarlySizeInUse() const { return mEarlySizeInUse; }
    float GetEarlyMixInUse() const { return mEarlyMixInUse; }
    bool IsEarlyOn() const { return mEarlyOn; }
    // The low-pass cutoff of the last block after the limit below Nyquist, in Hz.
    float GetLowPassCutoffInUse() const { return mLowPassCutoff; }
    float GetLinearGain() const { return mGain; }

    // Rest: true when the input filters, the early reflections and the tank hold only an
    // inaudible tail (see PositiveZero.h) and every smoother sits on its target. Rest(frames)
    // clears that tail to +0 and then stands for a block of +0 input with unchanged parameters
    // and rows, which writes +0.
    bool CanRest();
    void Rest(std::uint32_t frames);
    // A resting block after the first one: only the tank's modulators move (ReverbTank).
    void MoveRest(std::uint32_t frames) { GetTank().MoveRest(frames); }

    // Every delay line, always in the same order (the slot that owns the effect provides their
    // rings by that order).
    template <typename F>
    void ForEachLine(F&& f)
    {
        mEarly.ForEachLine(f);
        GetMember<0>().ForEachLine(f);
    }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    static constexpr std::uint32_t OwnOf(std::uint32_t index) { return index - ReverbTank::kParameterCount; }

    bool Changed(std::uint32_t index) const { return IsOwnChanged(OwnOf(index)); }
    float Plain(std::uint32_t index) { return GetOwnPlain(OwnOf(index)); }
    // The plain value, or with its modulation row active the mapped sum of the normalized value
    // and the row's first sample.
    float ModulatedPlain(const ProcessContext& context, std::uint32_t channel, std::uint32_t index);
    void SetEarlySizeInUse(float size);
    void ProcessChunk(const ProcessContext& context, std::uint32_t offset, std::uint32_t n);

    float mSampleRate = reverb::kReferenceRate;
    float mScale = 1.0f; // fs / 29761
    std::uint32_t mBlockSize = 4;

    reverb::OnePoleCoefficients mLowPass;
    reverb::OnePoleCoefficients mHighPass;
    std::array<reverb::OnePoleState, 2> mLowPassState;
    std::array<reverb::OnePoleState, 2> mHighPassState;
    float mLowPassCutoff = 0.0f;
    float mHighPassCutoff = 0.0f;

    EarlyReflections mEarly;
    bool mEarlyOn = false;
    bool mEarlyInverted = false;
    float mEarlyMixInUse = 0.0f;
    float mEarlySizeInUse = 0.01f;
    float mWidth = 0.5f; // m
    float mWidthComplement = 0.5f; // 1 - m
    float mGain = 1.0f; // linear output gain
    bool mSilenced = false; // rested since the last block that ran: the tail is +0

    SmootherLPF mWetSmoother{0.002f};
    SmootherLPF mGainSmoother{0.002f}; // dB
    SmootherLPF mEarlyMixSmoother{0.002f};
    SmootherLPF mEarlySizeSmoother{0.5f};
    SmootherLPF mWidthSmoother{0.05f};

    std::vector<float> mWork; // one allocation, cut into the block buffers below
    float* mWet = nullptr;
    float* mTankInput = nullptr;
    float* mTankOutput[2] = {nullptr, nullptr};
    float* mEarlyOutput[2] = {nullptr, nullptr};
    float* mFiltered[2] = {nullptr, nullptr};

    // The tank's context: its input 0 and outputs are ours, inputs 1-5 our inputs 5-9.
    std::array<float*, 6> mTankInputs{};
    std::array<float*, 2> mTankOutputs{};
};

} // namespace Kestova::dsp
