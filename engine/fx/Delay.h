#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"
#include "engine/fx/DelayLine.h"
#include "engine/fx/FeedbackBiquad.h"
#include "engine/fx/PassThrough.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// Stereo feedback delay, free or tempo-synced, with a gliding delay time and a high-pass and a
// low-pass inside the feedback loop. Width mode runs the right line up to 20 % longer than the
// left; ping-pong alternates the echoes between the lines. Inputs: 0 left, 1 right (optional:
// silence without it), 2 mix, 3 time, 4 feedback, 5 high-pass, 6 low-pass, 7 width, 8 fine-time
// modulation, 9 vibrato. While the time and width rest, reads are plain loads; while they move,
// fifth-order polynomial reads. Audio thread only; nothing allocates after OnSampleRateChanged.
class Delay : public UnitModule
{
public:
    enum Index : std::uint32_t {
        kDelayTimeMs, kFeedback, kWet, kHPFreq, kLPFreq, kStereoWidth, kStereoWidthPP, kStereoMode, kMidiSync,
        kRateSyncedType, kDelayTimeSynced, kDelayFineMs, kVibratoMaxAmount, kParameterCount
    };
    // Synced delay times in whole notes, by "DelayTimeSynced" index.
    static constexpr std::array<float, 9> kSyncedWholeNotes{1.0f / 32.0f, 1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f,
                                                            1.0f / 2.0f,  1.0f,         2.0f,        4.0f,
                                                            8.0f};
    static constexpr float kLongestTimeMs = 4000.0f;
    static constexpr double kShortestSyncedSeconds = 0.0001;
    static constexpr double kLongestSyncedSeconds = 4.0;
    static constexpr double kGlideSeconds = 0.2; // all but e^-5 of a time jump

    explicit Delay(std::string name = "Delay");

    // Seconds of synced time `index` (a plain "DelayTimeSynced") at `tempo` beats per minute for
    // synced type `type` (0 straight, 1 x 2/3, 2 x 1.5). A tempo that is not above 0 gives the
    // longest time.
    static double SyncedSeconds(float index, float tempo, std::int32_t type);

    const DelayLine& GetLine(std::uint32_t index) const { return index == 0 ? mLineA : mLineB; }
    // Delay glide in samples (current, target) and the line limits.
    double GetDelayCurrent() const { return mDelayCurrent; }
    double GetDelayTarget() const { return mDelayTarget; }
    double GetLongestDelay() const { return mLimitA; }
    double GetShortestDelay() const { return mMinimum; }
    // Whether the last block used interpolated reads.
    bool UsedInterpolation() const { return mInterpolated; }

    // Rest: true when both lines and the loop filters hold only an inaudible tail (see
    // PositiveZero.h) and every glide and smoother sits on its target. Rest(frames) clears that
    // tail to +0 and then stands for a block of +0 input with unchanged parameters, modulation
    // rows and tempo, which writes +0 everywhere and moves nothing that matters (lines of zeros
    // read zeros wherever their write positions stand).
    bool CanRest() const;
    void Rest(std::uint32_t frames);

    // Every delay line, always in the same order (the slot that owns the effect provides their
    // rings by that order).
    template <typename F>
    void ForEachLine(F&& f)
    {
        f(mLineA);
        f(mLineB);
    }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    // Everything that depends on the rate; the rings only with `withLines` (the constructor leaves
    // them empty: an effect slot holds every kind of effect, and the rate set-up gives rings only
    // to the one that runs, see OnSampleRateChanged).
    void LayOut(float sampleRate, bool withLines);
    void ProcessSlice(const ProcessContext& context);
    double LimitDelay(double samples) const;
    // The delay in samples from the time parameters (and their modulation rows, when given).
    double DelayFromParameters(const ProcessContext* context);
    void UpdateFilters(const ProcessContext& context);

    EffectRate mRate;
    double mSamplesPerMs = 44.1;
    float mTempo = 100.0f;
    double mLimitA = 0.0; // samples
    double mLimitB = 0.0;
    double mMinimum = 1.0;
    DelayLine mLineA; // left, and the first line of a ping-pong cycle
    DelayLine mLineB; // right, runs up to (1 + largest width) times longer

    BiquadCoefficients mHighPass;
    BiquadCoefficients mLowPass;
    std::array<BiquadState, 2> mHighState; // left, right
    std::array<BiquadState, 2> mLowState;
    float mHighCutoffUsed = -1.0f;
    float mLowCutoffUsed = -1.0f;

    double mGlide = 0.0; // per-sample share of the remaining distance
    double mDelayCurrent = 0.0; // samples
    double mDelayTarget = 0.0;
    double mWidthCurrent = 0.0;
    double mWidthTarget = 0.0;
    SmootherLPF mMixSmoother{0.002f}; // 2 x "Wet": 0 dry only, 1 both, 2 wet only
    SmootherLPF mImageSmoother{0.002f};
    SmootherSRL mHighSlew{0.004f}; // Hz, one step per block
    SmootherSRL mLowSlew{0.004f};

    float mVibratoDepth = 100.0f; // ms per unit of input 9
    bool mWidthMode = true;
    bool mSync = false;
    std::int32_t mSyncedType = 0;
    bool mInterpolated = false;
    bool mSilenced = false; // rested since the last block that ran: the tail is +0

    // Block buffers: delay and width per frame in double (a delay of seconds needs the fraction),
    // wet gain, dry gain and ping-pong image per frame in float.
    std::vector<double> mTimeWork;
    std::vector<float> mGainWork;
    double* mDelayBuffer = nullptr;
    double* mWidthBuffer = nullptr;
    float* mWetGain = nullptr;
    float* mDryGain = nullptr;
    float* mImage = nullptr;
};

} // namespace Kestova::dsp
