#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"
#include "engine/fx/DelayLine.h"
#include "engine/fx/PassThrough.h"
#include "engine/voice/lfo/LFO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// Stereo chorus of up to three modulated voices. Each voice is a delay line per channel read
// with first-order allpass interpolation, swept by its own LFO, optionally passed through a
// one-pole low-pass and high-pass, and fed back into the same line; the voices are summed and
// mixed with the dry signal by an equal-power law. Inputs: 0 left, 1 right (optional: the right
// channel then equals the left), 2 mix modulation, 3 LFO-rate modulation, 4 feedback modulation.
// Audio thread only; nothing allocates after OnSampleRateChanged.
class Chorus : public UnitModule
{
public:
    enum Index : std::uint32_t {
        kDryWet, kDelay, kDepth, kFreq, kFeedback, kFBPolarity, kStereoMode, kVoices, kLFOShape,
        kMidiSync, kRateSyncedType, kRateSynced, kLPFfc, kHPFfc, kLPFOn, kHPFOn, kParameterCount
    };
    static constexpr std::uint32_t kMaxVoices = 3; // voice LFOs and line pairs that exist
    static constexpr std::uint32_t kSyncedRateCount = 9; // entries of the LFOs' synced-rate table
    static constexpr double kVoiceSpacingMs = 5.0; // extra delay of each further voice

    explicit Chorus(std::string name = "Chorus");

    // The voice count in use: the plain "Voices" limited to the voices that exist. An owner may
    // declare more values than that (the flanger declares 8).
    std::uint32_t GetVoiceCount();

    // Inspection for tests and meters: the voice in use count after the last update, a voice's
    // LFO and its extra delay in samples, and a line's length.
    std::uint32_t GetActiveVoices() const { return mVoices; }
    LFO& GetVoiceLfo(std::uint32_t voice) { return mLfos[voice]; }
    std::uint32_t GetVoiceOffset(std::uint32_t voice) const { return mVoiceOffset[voice]; }
    const DelayLine& GetLine(std::uint32_t channel, std::uint32_t voice) const { return mLines[channel * kMaxVoices + voice]; }
    // Smoothed read delay and depth targets in samples.
    double GetDelayTarget() const { return mDelaySmoother.mTarget; }
    double GetDepthTarget() const { return mDepthSmoother.mTarget; }

    // Rest: true when every line and filter holds only an inaudible tail (see PositiveZero.h)
    // and every smoother sits on its target. Rest(frames) clears that tail to +0 and stands
    // for a block of +0 input, which writes +0; the sweep's LFOs run on while resting.
    // The context is the rack's block (frames and transport), with no rows.
    bool CanRest() const;
    void Rest(const ProcessContext& context);

    // Every delay line, always in the same order (the slot that owns the effect provides their
    // rings by that order).
    template <typename F>
    void ForEachLine(F&& f)
    {
        for (DelayLine& line : mLines)
            f(line);
    }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    // One-pole filter run in transposed direct form: y = b0 x + s; s = b1 x - a y.
    struct OnePole
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float a = 0.0f;
    };

    // withLines false leaves the delay lines as they are (the constructor's lay-out).
    void LayOut(float sampleRate, bool withLines);
    void ProcessSlice(const ProcessContext& context);
    void SetLowPass(float cutoff);
    void SetHighPass(float cutoff);
    void ApplyDelayAndDepthTargets(bool delayChanged, bool depthChanged);
    void ConfigureVoiceLfos();
    void RunVoiceLfos(const ProcessContext& context, std::uint32_t frames);
    // One voice line over a slice, its sound summed onto `wet` (the first voice's onto +0).
    template <bool kLowPass, bool kHighPass>
    void RunLine(std::uint32_t line, std::uint32_t voice, const float* input, float* wet, bool first,
                 std::uint32_t frames);

    EffectRate mRate;
    double mSamplesPerMs = 44.1;
    float mDelayMax = 1.0f; // upper bound of "Delay", ms
    float mDepthMax = 1.0f; // upper bound of "Depth", ms
    float mFreqMin = 0.0f;
    float mFreqMax = 1.0f;

    std::array<LFO, kMaxVoices> mLfos{LFO("LFO"), LFO("LFO"), LFO("LFO")};
    std::array<DelayLine, 2 * kMaxVoices> mLines; // voice v: left line v, right line 3 + v
    std::array<std::uint32_t, kMaxVoices> mVoiceOffset{}; // samples
    // Each line's own allpass read state: read exactly at a whole-sample delay (the allpass
    // there has its pole on the unit circle and would let rounding errors wander).
    std::array<float, 2 * kMaxVoices> mAllpassState{};
    std::array<float, 2 * kMaxVoices> mLowState{};
    std::array<float, 2 * kMaxVoices> mHighState{};

    SmootherLPF mMixSmoother{0.01f};
    SmootherLPF mDelaySmoother{0.2f}; // samples
    SmootherLPF mDepthSmoother{0.2f}; // samples
    SmootherLPF mFeedbackSmoother{0.01f};
    SmootherSRL mLowCutoffSlew{0.1f}; // Hz, one step per block
    SmootherSRL mHighCutoffSlew{0.1f};

    OnePole mLowPass;
    OnePole mHighPass;
    float mLowCutoffUsed = -1.0f;
    float mHighCutoffUsed = -1.0f;
    bool mLowPassOn = false; // the switch
    bool mHighPassOn = false;
    bool mLowPassUsable = false; // a cutoff above 0 Hz
    bool mHighPassUsable = false;
    float mRateHz = 0.0f;
    float mFeedbackSign = 1.0f;
    std::uint32_t mVoices = 0;
    float mWetScale = 1.0f; // sqrt(1 / n); the dry signal is added once, not 1 / n per voice
    std::int32_t mShape = 0; // 0 sine, 1 triangle
    bool mStereo = true;
    std::uint32_t mChannels = 2;
    bool mSilenced = false; // rested since the last block that ran: the tail is +0

    // Seventeen block buffers in one allocation: two LFO outputs per voice, then mix, delay,
    // depth, feedback, dry gain and wet gain per frame, each channel's sum of the voices, and the
    // read delay's whole part, fraction and allpass coefficient for the line that runs.
    std::vector<float> mWork;
    std::array<float*, 2 * kMaxVoices> mLfoOut{};
    float* mMix = nullptr;
    float* mDelayBuffer = nullptr;
    float* mDepthBuffer = nullptr;
    float* mFeedbackBuffer = nullptr;
    float* mDryGain = nullptr;
    float* mWetGain = nullptr;
    std::array<float*, 2> mWetSum{};
    float* mReadWhole = nullptr;
    float* mReadFraction = nullptr;
    float* mReadBlend = nullptr;
};

} // namespace Kestova::dsp
