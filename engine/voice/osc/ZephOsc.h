#pragma once

#include "engine/dsp/Decimator.h"
#include "engine/dsp/NoiseWords.h"
#include "engine/framework/UnitModule.h"
#include "engine/voice/osc/NoiseColourFilter.h"
#include "engine/voice/osc/OscPair.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace Kestova::Processor {

// The sound source of one voice: two oscillators (sawtooth, pulse, triangle) with hard sync of
// osc 2 to osc 1, exponential cross-modulation of osc 1 by osc 2's phase, a per-sample pitch
// modulation input, coloured noise and the pitch offset of its unison voice. Discontinuities
// are band-limited with two-step polynomial residuals; below 88200 Hz both oscillators run
// oversampled and are decimated. Outputs: 0 = osc 1, 1 = osc 2, 2 = noise, each after its
// level, at voltage-like amplitudes (saw +-5, pulse and triangle +-4).
//
// Inputs (only sample 0 is read, once per block, except input 4 which is read per sample):
//  0 osc 1 pitch (x 0.25 onto "Freq1")   1 osc 2 pitch (x 0.2 onto "Freq2")
//  2 osc 1 pulse width (x 0.5)           3 osc 2 pulse width (x 0.5)
//  4 pitch modulation in octaves, scaled by the "Fenv" depth
//  5 onto "MasterTune"  6 onto "Xmod"  7 onto "Detune2"
//  8, 9, 10 onto the smoothed "Level1", "Level2", "NoiseLevel"   11 onto "UnisonSpread"
// Missing input channels read as 0; missing output channels are not written.
class ZephOsc : public dsp::UnitModule
{
public:
    enum Param : std::uint32_t {
        kKeyCV1,
        kKeyCV2,
        kFreq1,
        kFreq2,
        kPW,
        kSaw1,
        kSquare1,
        kSaw2,
        kSquare2,
        kLevel1,
        kLevel2,
        kNoiseLevel,
        kSync,
        kFenv,
        kXmod,
        kMasterTune,
        kDetune2,
        kUnison,
        kUnisonSpread,
        kUnisonNb,
        kVoiceIndex,
        kParamCount
    };
    static constexpr std::uint32_t kInputCount = 12;
    static constexpr std::uint32_t kOutputCount = 3;

    explicit ZephOsc(std::string name);

    // Points this oscillator at the noise words it shares with every other oscillator of the
    // synth. Until then it draws from words of its own, seeded as the shared ones are. Also
    // the hook for reproducible tests: the words decide both noise and start phases.
    void SetNoiseWords(dsp::NoiseWords* words) { mNoise = words != nullptr ? words : &mOwnNoise; }

    std::uint32_t GetOversamplingFactor() const { return mFactor; }
    float GetPhase1() const { return mPhase1; }
    float GetPhase2() const { return mPhase2; }
    // Sets both start phases (after a reset, before the next block), wrapped into [0, 1);
    // non-finite values start at 0.
    void SetStartPhases(float phase1, float phase2);

    // Grouped processing (OscGroup): the steps and decimators of many oscillators run side by
    // side.
    // Oversampled steps per channel of a block of `frames` that can run in a group (a rate with a
    // decimator and a block of at most one render pass); 0 when only Process can run it.
    std::uint32_t GroupSteps(std::uint32_t frames) const
    {
        return mDecimator != nullptr && frames <= kMaxStepsPerPass / mFactor ? frames * mFactor : 0;
    }
    const dsp::DecimatorCoefficients* GetDecimatorRow() const { return mDecimator; }
    dsp::DecimatorState& GetDecimatorState1() { return mDecimator1; }
    dsp::DecimatorState& GetDecimatorState2() { return mDecimator2; }
    // Process up to the oscillators' steps: everything of the block happens (parameters, noise
    // output, smoothing) except the steps, their decimation and the oscillator outputs. Only for
    // a context whose frames GroupSteps accepts. Answers as Process; on false the two calls
    // below must not run.
    bool ProcessUndecimated(const dsp::ProcessContext& context);
    // Renders that block's steps of both oscillators, undecimated, into steps1 and steps2 (step
    // s at [s x stride]) and keeps the phases they end on (OscGroup may render them in lanes).
    void RenderGroupSteps(float* steps1, float* steps2, std::uint32_t stride);
    // The rest of that block, once the group has decimated both channels' steps in place.
    void FinishGroup(const float* steps1, const float* steps2, std::uint32_t stride);

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    friend class OscGroup; // renders the deferred steps of several oscillators in lanes

    static constexpr std::uint32_t kMaxStepsPerPass = 256;

    float Normalized(Param index) { return Parameter(index).GetNormalized(); }
    bool Switch(Param index) { return Normalized(index) >= 0.5f; }
    // Per output frame: the smoothed widths and gains and the pitch modulation factor.
    struct FrameValues
    {
        static constexpr std::uint32_t kSteps = kMaxStepsPerPass; // oversampled steps per pass, a multiple of 8

        float width1[kSteps];
        float width2[kSteps];
        float gain1[kSteps];
        float gain2[kSteps];
        float modulation[kSteps];
        // Block inputs, read once.
        float pwTarget;
        float widthInput1;
        float widthInput2;
        float level1Target;
        float level2Target;
        float level1Input;
        float level2Input;
        const float* pitchModulation; // nullptr: no per-sample modulation
        // Indices are ANDed with these: 0 when the pass's widths and gains (or modulation
        // factors) are the same for every frame and only element 0 is filled.
        std::uint32_t smoothedIndexMask;
        std::uint32_t modulationIndexMask;
    };
    void SmoothFrames(FrameValues& frames, std::uint32_t first, std::uint32_t count);
    // The block: set-up, render passes, noise and smoothing. `grouped`: the oscillators' steps
    // wait for RenderGroupSteps or the group's lanes (one pass, see ProcessUndecimated), else
    // they are rendered, decimated and written to the outputs here.
    void RenderBlock(const dsp::ProcessContext& context, bool grouped);
    // The phases and sync values a rendered group block ends on, kept.
    void KeepGroupPair();
    // Oversampled steps of both oscillators for `count` frames into steps1 and steps2 (step s
    // at [s x stride]), undecimated. kSwitches holds the block's switches as bits: 1 saw 1,
    // 2 pulse 1, 4 saw 2, 8 pulse 2, 16 sync.
    template <unsigned kSwitches>
    void RenderOscillators(OscPair& pair, const FrameValues& frames, std::uint32_t count, float* steps1,
                           float* steps2, std::uint32_t stride);
    using OscillatorPass = void (ZephOsc::*)(OscPair&, const FrameValues&, std::uint32_t, float*, float*,
                                             std::uint32_t);
    static OscillatorPass PassFor(const OscPair& pair);
    template <std::size_t... kSwitches>
    static constexpr std::array<OscillatorPass, sizeof...(kSwitches)> Passes(std::index_sequence<kSwitches...>);
    // The shared generator's words for every frame of the block, coloured, into `out`.
    void RenderNoise(std::uint32_t frames, float target, float input, float* out);

    dsp::NoiseWords mOwnNoise;
    dsp::NoiseWords* mNoise = &mOwnNoise;

    // Rate set-up.
    std::uint32_t mFactor = 1;
    const dsp::DecimatorCoefficients* mDecimator = nullptr;
    float mBaseIncrementFactor = 0.0f; // cycles per step for 1 Hz x 32.703197
    float mMaxIncrement = 0.0f; // 20 kHz worth of phase per step
    float mNoiseGain = 0.0f;
    float mPWCoefficient = 0.0f;
    float mLevelCoefficient = 0.0f;
    NoiseColourFilter mNoiseFilter;

    float mFenvDepth = 0.0f;

    // Smoothed per output sample.
    float mPW = 0.0f;
    float mLevel1 = 0.0f;
    float mLevel2 = 0.0f;
    float mNoiseLevel = 0.0f;

    float mPhase1 = 0.0f;
    float mPhase2 = 0.0f;
    float mLastJump = 0.0f; // osc 2's phase when osc 1 last reset it
    float mPending = 0.0f; // osc 2's phase predicted at the coming reset
    dsp::DecimatorState mDecimator1;
    dsp::DecimatorState mDecimator2;

    // A grouped block between ProcessUndecimated and FinishGroup: its frames, output channels,
    // oscillator pair (block constants and the state the steps start from) and frame values.
    std::uint32_t mGroupFrames = 0;
    float* mGroupOut1 = nullptr;
    float* mGroupOut2 = nullptr;
    OscPair mGroupPair;
    FrameValues mGroupValues;
};

} // namespace Kestova::Processor
