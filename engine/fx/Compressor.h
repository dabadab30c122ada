#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The slot's feed-forward compressor: peak (or mean-square) level detector, threshold/ratio gain
// computer with an optional quadratic knee, attack/release smoothing of the gain reduction in
// dB, automatic make-up, linked or independent stereo, input and output gains and a linear
// dry/wet mix. Inputs: 0 left, 1 right (optional: without it only the left channel runs and
// output 1 is a copy of output 0); 2-5 modulation of "Wet", "Release", "Threshold", "Ratio".
// "OutGainReduction" is an output parameter, the meter (0..1) written every block.
//
// Times are milliseconds throughout; a time t gives the one-pole coefficient
// 1 - exp(-1 / (t x 0.001 x fs)), which covers 63 % of a step in t. With
// "LevelMeasureSmoothAR" on, the detector attacks almost at once and releases in
// kDetectorReleaseShare x "Release"; that time is written back to "LevelMeasureReMs".
class Compressor : public UnitModule
{
public:
    enum Index : std::uint32_t { kWet, kInGainCompensated, kInputGain, kOutputGain, kAttack, kRelease, kThreshold, kRatio, kKneeWidth, kMakeup, kStereoMode, kRMS, kOutGainReduction, kLevelMeasureSmoothAR, kLevelMeasureAtMs, kLevelMeasureReMs, kParameterCount };

    static constexpr float kDetectorReleaseShare = 0.0333f;
    // How far the smoothed gain reduction may lag the static curve while attacking: an onset
    // passes at most this much louder than the curve puts it.
    static constexpr float kMaxAttackLagDb = 12.0f;
    static constexpr float kSilenceDb = -140.0f; // level reading below 1e-7 (linear)

    explicit Compressor(std::string name = "Compressor");

    // Smoothed gain reduction of channel loop c in dB (0 or negative).
    float GetGainReductionDb(std::uint32_t c) const { return mGainReduction[c & 1]; }
    // Detector level of channel loop c (linear; squared while "RMS" is on).
    float GetDetectorLevel(std::uint32_t c) const { return mDetector[c & 1]; }

    // Rest: true when both detectors and gain reductions hold only an inaudible tail (see
    // PositiveZero.h) and every smoother sits on its target: a block of +0 input then writes +0
    // and leaves the reduction at 0 dB. Rest(frames) clears that tail and stands for such a block.
    bool CanRest() const;
    void Rest(std::uint32_t frames);
    float GetDetectorReleaseCoefficient() const { return mDetectorRelease; }

    // One-pole coefficient for a time in milliseconds; 1 (no smoothing) for a time that is not
    // positive.
    static float TimeCoefficient(float milliseconds, float sampleRate);
    // Static curve: gain change in dB (0 or negative) for a level M in dB.
    static float ComputeGainDb(float levelDb, float thresholdDb, float ratio, float kneeDb);
    // Automatic make-up in dB for a threshold and ratio (and the knee).
    static float ComputeMakeupDb(float thresholdDb, float ratio, float kneeDb);

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    // In dB: both gains glide in dB through identical smoothers, so while only
    // "InGainCompensated" moves their product (the compensation) stays exactly what it was.
    float InputGainTarget();
    float OutputGainTarget();
    float DetectorLevelDb(float level) const;

    EffectRate mRate;
    std::array<float, 2> mDetector{};
    std::array<float, 2> mGainReduction{};
    float mInputGain = 1.0f;
    float mOutputGain = 1.0f;
    float mAttack = 1.0f;
    float mRelease = 1.0f;
    float mKnee = 0.0f;
    bool mMakeupOn = false;
    bool mLinked = false;
    bool mRms = false;
    bool mSmoothDetector = false;
    float mDetectorAttack = 1.0f;
    float mDetectorRelease = 1.0f;

    SmootherLPF mInputGainSmoother{0.05f};  // dB
    SmootherLPF mOutputGainSmoother{0.05f}; // dB
    SmootherLPF mRatioSmoother{0.05f};
    SmootherLPF mThresholdSmoother{0.05f};
    SmootherLPF mWetSmoother{0.01f};
};

} // namespace Kestova::dsp
