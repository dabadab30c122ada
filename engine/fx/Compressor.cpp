/*
 * Compresses a mono or stereo block, working out its gain in dB. UpdateParameters turns changed
 * parameters into coefficients and moves the two gains one step; DoProcess uses these, adds the
 * modulated mix, threshold, ratio and release, and runs detection, static curve, smoothed
 * reduction and mix frame by frame. Detector level and gain reduction are the memory carried from
 * block to block: OnReset and Rest clear them and CanRest tests them. The sample rate has to be
 * set before the time coefficients are computed, since they depend on it.
 */
#include "engine/fx/Compressor.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/dsp/PositiveZero.h"
#include "engine/fx/EffectInputs.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr float kDbPerNeper = 8.685889f; // 20 / ln 10
constexpr float kNeperPerDb = 0.11512925f; // ln 10 / 20
// Corresponds to kSilenceDb (20 log10 of 1e-7 is -140), so the reading does not jump where the
// logarithm is cut off, and zero never reaches std::log.
constexpr float kSilenceLevel = 1e-7f;

// Exponential form of 10^(dB / 20): -20 dB gives 0.1 and 0 dB gives 1.
float DbToGain(float db)
{
    return std::exp(db * kNeperPerDb);
}

// Puts current value and target together, so the next step has no distance to glide and CanRest
// sees the smoother as settled.
void Jump(Smoother& smoother, float value)
{
    smoother.mCurrent = value;
    smoother.mTarget = value;
}

} // namespace

Compressor::Compressor(std::string name) : UnitModule(std::move(name), 6, 2, {"Wet", "InGainCompensated", "InputGain", "OutputGain", "Attack", "Release", "Threshold", "Ratio", "KneeWidth", "Makeup", "StereoMode", "RMS", "OutGainReduction", "LevelMeasureSmoothAR", "LevelMeasureAtMs", "LevelMeasureReMs"})
{
    SetParameterDiscreteRange(kRMS, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kStereoMode, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kLevelMeasureSmoothAR, 2, 0.0f, 1.0f);
    InitParameter(kInGainCompensated, MappingTools::kMappingLinear, -36.0f, 36.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kInGainCompensated, 0.0f);
    InitParameter(kInputGain, MappingTools::kMappingLinear, -36.0f, 36.0f, 0.0f, 0.5f, false);
    InitParameter(kLevelMeasureAtMs, MappingTools::kMappingLinear, 0.01f, 1000.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kLevelMeasureAtMs, 0.1f);
    InitParameter(kLevelMeasureReMs, MappingTools::kMappingLinear, 0.01f, 1000.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kLevelMeasureReMs, 1.0f);
}

// Example: 1 ms at 48 kHz is 48 samples, which gives 1 - exp(-1/48), about 0.0206 of the remaining
// distance per sample.
float Compressor::TimeCoefficient(float milliseconds, float sampleRate)
{
    const float samples = milliseconds * 0.001f * sampleRate;
    // Written as a negated comparison so that a NaN time also ends in the unsmoothed case.
    if (!(samples > 0.0f))
        return 1.0f;
    return 1.0f - std::exp(-1.0f / samples);
}

// Needs a ratio other than 0; DoProcess passes at least 1, which keeps the slope at or below 0.
// Example without a knee: level -8, threshold -20 and ratio 4 give d = 12, slope = -0.75 and a
// change of -9 dB, so the 12 dB overshoot shrinks to 3.
float Compressor::ComputeGainDb(float levelDb, float thresholdDb, float ratio, float kneeDb)
{
    const float d = levelDb - thresholdDb;
    const float slope = 1.0f / ratio - 1.0f;
    if (kneeDb <= 0.0f)
        return d > 0.0f ? slope * d : 0.0f;
    // The knee spans kneeDb centred on the threshold, and its parabola meets both straight parts.
    // With a knee of 6 and slope -0.75, d = -3 gives 0, d = 0 gives -0.5625 dB, and d = 3 gives
    // -2.25 dB, the same as slope * d.
    if (std::fabs(2.0f * d) <= kneeDb) {
        const float e = d + 0.5f * kneeDb;
        return (0.5f / kneeDb) * e * slope * e;
    }
    return 2.0f * d > kneeDb ? slope * d : 0.0f;
}

// For a negative threshold this is 0.70711 times the reduction the static curve gives a 0 dB
// level. Threshold -20, ratio 4 and no knee reduce 0 dB by 15 dB, so the make-up is about 10.6 dB.
float Compressor::ComputeMakeupDb(float thresholdDb, float ratio, float kneeDb)
{
    // A knee of 0 takes this branch whatever the threshold is, so the division by kneeDb below
    // does not meet a zero.
    if (std::fabs(thresholdDb) >= 0.5f * kneeDb)
        return -0.70711f * thresholdDb * (1.0f - 1.0f / ratio);
    const float e = 0.5f * kneeDb - thresholdDb;
    return (-0.353555f / kneeDb) * (1.0f / ratio - 1.0f) * e * e;
}

void Compressor::OnSampleRateChanged(float sampleRate)
{
    mRate.Set(sampleRate);
    // These four advance once per block through Next, so their step covers a block of samples. The
    // mix smoother below advances per frame and therefore has a step of 1.
    for (SmootherLPF* smoother : {&mInputGainSmoother, &mOutputGainSmoother, &mRatioSmoother, &mThresholdSmoother}) {
        smoother->mSampleRate = sampleRate;
        smoother->mStepCount = mRate.mBlockSize;
        smoother->UpdateCoefficients();
    }
    mWetSmoother.mSampleRate = sampleRate;
    mWetSmoother.mStepCount = 1;
    mWetSmoother.UpdateCoefficients();
    // The same 0.1 ms and 1 ms that the constructor gives to the two level-measure parameters.
    mDetectorAttack = TimeCoefficient(0.1f, sampleRate);
    mDetectorRelease = TimeCoefficient(1.0f, sampleRate);
}

// Example: input gain 6, output gain 3 and compensation 12 give targets of 18 dB here and -9 dB in
// OutputGainTarget; the sum is still 9 dB.
float Compressor::InputGainTarget()
{
    return GetPlain(kInputGain) + GetPlain(kInGainCompensated);
}

float Compressor::OutputGainTarget()
{
    return GetPlain(kOutputGain) - GetPlain(kInGainCompensated);
}

// Starts with the smoothers on their targets. The linear gains are derived after the jump, so they
// match the smoothers before the first update.
void Compressor::OnReset(bool)
{
    mDetector = {};
    mGainReduction = {};
    Jump(mInputGainSmoother, InputGainTarget());
    Jump(mOutputGainSmoother, OutputGainTarget());
    mInputGain = DbToGain(static_cast<float>(mInputGainSmoother.mCurrent));
    mOutputGain = DbToGain(static_cast<float>(mOutputGainSmoother.mCurrent));
    Jump(mRatioSmoother, GetPlain(kRatio));
    Jump(mThresholdSmoother, GetPlain(kThreshold));
    Jump(mWetSmoother, GetPlain(kWet));
    SetPlainParameter(kOutGainReduction, 0.0f);
}

bool Compressor::UpdateParameters(const ProcessContext&)
{
    const float fs = mRate.mSampleRate;
    if (IsChanged(kAttack))
        mAttack = TimeCoefficient(GetPlain(kAttack), fs);
    if (IsChanged(kStereoMode))
        mLinked = Parameter(kStereoMode).GetNormalized() >= 0.5f;
    // Comparing with mRms matters because a parameter may be marked changed while its value is the
    // same; converting again would square an already squared level. A held amplitude of 0.5
    // becomes a power of 0.25, and both read as about -6 dB.
    if (IsChanged(kRMS)) {
        const bool rms = Parameter(kRMS).GetNormalized() >= 0.5f;
        // The held levels change their unit with the detector: power while on, amplitude off.
        if (rms != mRms)
            for (float& level : mDetector)
                level = rms ? level * level : std::sqrt(level);
        mRms = rms;
    }
    if (IsChanged(kKneeWidth))
        mKnee = std::max(0.0f, GetPlain(kKneeWidth));
    if (IsChanged(kMakeup))
        mMakeupOn = Parameter(kMakeup).GetNormalized() >= 0.5f;
    // The gains glide in dB: "InGainCompensated" moves both by opposite amounts, and only in dB do
    // they stay each other's inverse on the way (gliding the factors bursts some 60 dB louder).
    if (IsChanged(kInputGain) || IsChanged(kInGainCompensated))
        mInputGainSmoother.SetTarget(InputGainTarget());
    if (IsChanged(kOutputGain) || IsChanged(kInGainCompensated))
        mOutputGainSmoother.SetTarget(OutputGainTarget());
    // Stepped on every call, changed or not, because a glide lasts longer than the block in which
    // its target moved.
    mInputGain = DbToGain(mInputGainSmoother.Next());
    mOutputGain = DbToGain(mOutputGainSmoother.Next());
    // While this switch is on, DoProcess overwrites both detector coefficients, so a change of the
    // switch computes them from their parameters again.
    const bool smoothChanged = IsChanged(kLevelMeasureSmoothAR);
    if (smoothChanged)
        mSmoothDetector = Parameter(kLevelMeasureSmoothAR).GetNormalized() > 0.5f;
    if (IsChanged(kLevelMeasureAtMs) || smoothChanged)
        mDetectorAttack = TimeCoefficient(GetPlain(kLevelMeasureAtMs), fs);
    if (IsChanged(kLevelMeasureReMs) || smoothChanged)
        mDetectorRelease = TimeCoefficient(GetPlain(kLevelMeasureReMs), fs);
    return true;
}

// Halving the factor for power makes both detectors agree: amplitude 0.5 and power 0.25 read about
// -6.02 dB. A NaN level fails the comparison and reads as silence.
float Compressor::DetectorLevelDb(float level) const
{
    if (mRms)
        return level >= kSilenceLevel * kSilenceLevel ? 0.5f * kDbPerNeper * std::log(level) : kSilenceDb;
    return level >= kSilenceLevel ? kDbPerNeper * std::log(level) : kSilenceDb;
}

bool Compressor::DoProcess(const ProcessContext& context)
{
    const float fs = mRate.mSampleRate;
    mWetSmoother.SetTarget(ModulatedPlain(context, 2, Parameter(kWet)));
    mThresholdSmoother.SetTarget(ModulatedPlain(context, 4, Parameter(kThreshold)));
    mRatioSmoother.SetTarget(ModulatedPlain(context, 5, Parameter(kRatio)));
    const float releaseMs = ModulatedPlain(context, 3, Parameter(kRelease));
    mRelease = TimeCoefficient(releaseMs, fs);
    if (mSmoothDetector) {
        // At 48 kHz the exponential is below 1e-9, so the coefficient rounds to 1 and a rising
        // level is taken over within one sample.
        mDetectorAttack = 1.0f - std::exp(-999999.875f / fs);
        // A release of 100 ms gives the detector 3.33 ms, short enough that the gain reduction's
        // own release dominates the recovery.
        const float detectorReleaseMs = kDetectorReleaseShare * releaseMs;
        mDetectorRelease = TimeCoefficient(detectorReleaseMs, fs);
        SetPlainParameter(kLevelMeasureReMs, detectorReleaseMs);
    }
    const float ratioValue = mRatioSmoother.Next();
    const float ratio = ratioValue >= 1.0f ? ratioValue : 1.0f; // below 1 would expand; NaN too
    const float threshold = mThresholdSmoother.Next();
    // Computed from the smoothed threshold and ratio, so the make-up moves together with the curve
    // it compensates.
    const float makeup = mMakeupOn ? DbToGain(ComputeMakeupDb(threshold, ratio, mKnee)) : 1.0f;
    const float outputGain = mOutputGain * makeup;

    const float* in0 = AudioInput(context, 0);
    const float* in1 = AudioInput(context, 1);
    float* out0 = AudioOutput(context, 0);
    float* out1 = AudioOutput(context, 1);
    // The threshold and ratio smoothers have already stepped here; the mix smoother, the detectors
    // and the meter keep their values.
    if (in0 == nullptr || out0 == nullptr)
        return true;
    const bool stereo = in1 != nullptr && out1 != nullptr;
    const bool linked = mLinked && stereo;
    const std::uint32_t loops = stereo && !mLinked ? 2 : 1;

    // Without smoothing the level is simply the current sample, and the squared input then reads
    // the same in dB as the peak. With smoothing, a NaN input fails both comparisons and leaves
    // the held level alone.
    auto detect = [this](std::uint32_t c, float k) {
        const float input = mRms ? k * k : k;
        float& level = mDetector[c];
        if (!mSmoothDetector)
            level = input;
        else if (input > level)
            level += (input - level) * mDetectorAttack;
        else if (input < level)
            level += (input - level) * mDetectorRelease;
        return DetectorLevelDb(level);
    };
    auto gainFor = [&](std::uint32_t c, float levelDb) {
        const float target = ComputeGainDb(levelDb, threshold, ratio, mKnee);
        float& held = mGainReduction[c];
        // Values are 0 or negative, so a larger magnitude means more reduction and selects the
        // attack. From 0 toward -30 with a coefficient of 0.002 this reaches -0.06, and the limit
        // below then pulls it to -18.
        held += (std::fabs(target) > std::fabs(held) ? mAttack : mRelease) * (target - held);
        // A slow attack lets a sudden loud onset through uncompressed, and the automatic make-up
        // (up to about 56 dB at the lowest threshold) would then play it thousands of times
        // over full scale: the reduction never lags the curve by more than kMaxAttackLagDb.
        held = std::min(held, target + kMaxAttackLagDb);
        return outputGain * DbToGain(held);
    };

    for (std::uint32_t j = 0; j < context.mFrames; ++j) {
        const float w = mWetSmoother.Next();
        const float dry = 1.0f - w;
        const float xL = mInputGain * in0[j];
        const float xR = stereo ? mInputGain * in1[j] : 0.0f;
        if (linked) {
            // One gain from the louder channel serves both sides, which keeps the stereo balance;
            // only the state of loop 0 is used. The dry part takes the input before the input
            // gain.
            const float g = w * gainFor(0, detect(0, std::max(std::fabs(xL), std::fabs(xR))));
            out0[j] = dry * in0[j] + g * xL;
            out1[j] = dry * in1[j] + g * xR;
            continue;
        }
        out0[j] = dry * in0[j] + w * gainFor(0, detect(0, std::fabs(xL))) * xL;
        if (loops == 2)
            out1[j] = dry * in1[j] + w * gainFor(1, detect(1, std::fabs(xR))) * xR;
    }
    if (!stereo)
        CopyLeftToRight(context);

    // Covers both channels even if one loop ran, because CanRest looks at both.
    for (std::uint32_t c = 0; c < 2; ++c) {
        FlushTinyState(mDetector[c]);
        FlushTinyState(mGainReduction[c]);
    }
    float reduction = 0.0f;
    for (std::uint32_t c = 0; c < loops; ++c)
        reduction = std::max(reduction, -mGainReduction[c]);
    // Maps dB of reduction to the meter scale: 10 dB gives about 0.30, 20 dB about 0.52 and 60 dB
    // about 1. The clamp holds larger reductions at 1.
    const float meter = reduction * (0.03486f + reduction * (-5.11e-4f + reduction * 3.465e-6f));
    SetPlainParameter(kOutGainReduction, std::clamp(meter, 0.0f, 1.0f));
    return true;
}

bool Compressor::CanRest() const
{
    // Exact equality is required: a smoother still on its way would stand still during rest and
    // resume its glide afterwards.
    auto settled = [](const SmootherLPF& smoother) { return smoother.mCurrent == smoother.mTarget; };
    for (std::uint32_t c = 0; c < 2; ++c)
        if (!IsInaudible(static_cast<double>(mDetector[c])) || !IsInaudible(static_cast<double>(mGainReduction[c])))
            return false;
    return settled(mInputGainSmoother) && settled(mOutputGainSmoother) && settled(mRatioSmoother) &&
           settled(mThresholdSmoother) && settled(mWetSmoother);
}

// Expects CanRest to have returned true. The smoothers need no work, as they already sit on their
// targets.
void Compressor::Rest(std::uint32_t)
{
    mDetector = {};
    mGainReduction = {};
    SetPlainParameter(kOutGainReduction, 0.0f);
}

} // namespace Kestova::dsp
