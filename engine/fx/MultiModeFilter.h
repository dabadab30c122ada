#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"
#include "engine/fx/DelayLine.h"
#include "engine/fx/PassThrough.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The slot's multimode filter: low-pass, high-pass or band-pass from one to three cascaded
// trapezoidal (zero-delay-feedback) state-variable stages, or a feedback or feed-forward comb,
// each with a level-compensation gain and a linear dry/wet mix. Inputs: 0, 1 audio; 2-4
// modulation of "Wet", "Freq" (or "CombFreq" in the comb modes), "Q". The cutoff is kept
// below 0.49 x fs so that low rates stay stable at the top of the "Freq" range.
class MultiModeFilter : public UnitModule
{
public:
    enum Index : std::uint32_t { kWet, kMode, kFreq, kQ, kSlope, kCombFreq, kParameterCount };
    enum Mode : std::uint32_t { kLowPass, kHighPass, kBandPass, kFeedbackComb, kFeedForwardComb, kModeCount };

    static constexpr std::uint32_t kMaxStages = 3;
    static constexpr float kHighestCutoffShare = 0.49f; // of the sample rate
    static constexpr float kCombFeedbackScale = 0.99f;

    explicit MultiModeFilter(std::string name = "MultiModeFilter");

    // Level compensation in dB for a filter mode (the feedback comb's table row sets only its
    // value at reset), its stage count and Q; linear in Q between the breakpoints.
    static float CompensationDb(std::uint32_t mode, std::uint32_t stages, float q);
    // Compensation (linear) of the feedback comb for a feedback f.
    static float FeedbackCombCompensation(float feedback);

    float GetCutoff() const { return mCutoff; }
    std::uint32_t GetStages() const { return mStages; }
    std::uint32_t GetMode() const { return mMode; }
    const DelayLine& GetCombLine(std::uint32_t channel) const { return mComb[channel & 1]; }

    // Rest: true when every state holds only an inaudible tail (see PositiveZero.h) and every
    // smoother sits on its target, so that a block of +0 input with unchanged parameters and rows
    // writes +0 (or less than the inaudible level). Rest(frames) clears that tail to +0 and stands
    // for such a block.
    bool CanRest() const;
    void Rest(std::uint32_t frames);

    // Every delay line, always in the same order (the slot that owns the effect provides their
    // rings by that order).
    template <typename F>
    void ForEachLine(F&& f)
    {
        for (DelayLine& line : mComb)
            f(line);
    }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    struct Coefficients
    {
        float a1 = 0.0f;
        float a2 = 0.0f;
        float a3 = 0.0f;
        float m0 = 0.0f;
        float m1 = 0.0f;
        float m2 = 0.0f;
    };
    struct StageState
    {
        float ic1 = 0.0f;
        float ic2 = 0.0f;
    };

    float LimitCutoff(float hz) const;
    float LimitDelay(float samples) const;
    Coefficients ComputeCoefficients(float cutoff, float q) const;
    void ZeroStates();
    void ReadModeAndSlope();
    void ProcessFilter(const ProcessContext& context, std::uint32_t channels);
    void ProcessComb(const ProcessContext& context, std::uint32_t channels);

    EffectRate mRate;
    float mInverseRate = 1.0f / 44100.0f;
    float mInverseBlock = 1.0f / 44.0f;
    std::uint32_t mMode = kLowPass;
    std::uint32_t mStages = 1;
    bool mCombOn = false;
    bool mFeedbackComb = false;
    Coefficients mCoefficients;
    std::array<std::array<StageState, kMaxStages>, 2> mStates{};
    float mCutoff = 20.0f;
    float mQ = 0.5f;
    float mCombFeedback = 0.0f;
    std::int32_t mLongestDelay = 1; // samples the comb lines can reach
    std::array<DelayLine, 2> mComb;

    SmootherLPF mWetSmoother{0.01f};
    SmootherLPF mCompensationSmoother{0.01f};
    SmootherLPF mCutoffSmoother{0.004f};
    SmootherSRL mDelaySmoother{0.03f};
};

} // namespace Kestova::dsp
