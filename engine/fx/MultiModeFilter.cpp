/*
 * Runs either a cascade of state-variable stages or a pair of comb delay lines, then mixes the
 * compensated result with the dry input. A rate change sizes the lines and sets the limits that
 * reset relies on, so it has to come before OnReset. UpdateParameters handles mode and slope,
 * while cutoff, Q, comb frequency and wet are read with their modulation in each processing call.
 * Filter coefficients are computed once per call and glided across samples; the comb delay moves
 * sample by sample. CanRest and Rest let a decayed filter skip silent blocks.
 */
#include "engine/fx/MultiModeFilter.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/dsp/PositiveZero.h"
#include "engine/fx/EffectInputs.h"
#include "engine/fx/MultiModeFilterResponse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kestova::dsp {

namespace {

float DbToGain(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

// Puts a smoother on its value with no glide left, which also satisfies the equality test in
// CanRest.
void Jump(Smoother& smoother, float value)
{
    smoother.mCurrent = value;
    smoother.mTarget = value;
}

float ClampQ(float q)
{
    return FilterResponse::ClampQ(q);
}

} // namespace

MultiModeFilter::MultiModeFilter(std::string name) : UnitModule(std::move(name), 5, 2, {"Wet", "Mode", "Freq", "Q", "Slope", "CombFreq"})
{
    InitParameter(kWet, MappingTools::kMappingLinear, 0.0f, 1.0f, 0.0f, 0.5f, false);
    SetParameterDiscreteRange(kMode, 5, 0.0f, 1.0f);
    InitParameter(kFreq, MappingTools::kMappingExponential, 20.0f, 20000.0f, 6.0f, 0.5f, false);
    InitParameter(kQ, MappingTools::kMappingExponential, 0.5f, 15.0f, 5.0f, 0.5f, false);
    // Gives 12, 24 and 36, which ReadModeAndSlope divides by 12 to get one to three stages.
    SetParameterDiscreteRange(kSlope, 3, 12.0f, 12.0f);
    InitParameter(kCombFreq, MappingTools::kMappingExponential, 20.0f, 2000.0f, 6.0f, 0.5f, false);
}

float MultiModeFilter::CompensationDb(std::uint32_t mode, std::uint32_t stages, float q)
{
    return FilterResponse::CompensationDb(mode, stages, q);
}

float MultiModeFilter::FeedbackCombCompensation(float f)
{
    return FilterResponse::FeedbackCombCompensation(f);
}

void MultiModeFilter::OnSampleRateChanged(float sampleRate)
{
    // The rate comes first because the block size read below depends on it.
    mRate.Set(sampleRate);
    mInverseRate = 1.0f / sampleRate;
    mInverseBlock = 1.0f / static_cast<float>(mRate.mBlockSize);
    // The lower bound of the comb frequency sets the longest delay, and the 1 Hz floor keeps the
    // division finite. With 20 Hz at 48 kHz the longest delay is 2400 samples, and the lines get
    // 2410.
    const float lowest = Parameter(kCombFreq).mLowerBound > 1.0f ? Parameter(kCombFreq).mLowerBound : 1.0f;
    const float highest = std::max(Parameter(kCombFreq).mUpperBound, lowest);
    mLongestDelay = std::max(1, static_cast<std::int32_t>(sampleRate / lowest));
    for (DelayLine& line : mComb)
        line.Resize(mLongestDelay + 10);
    mDelaySmoother.mSampleRate = sampleRate;
    mDelaySmoother.mStepCount = 1;
    // The range is the span of delays in samples: 20 to 2000 Hz at 48 kHz gives 2400 - 24 = 2376.
    mDelaySmoother.SetRange(sampleRate / lowest - sampleRate / highest);
    for (SmootherLPF* smoother : {&mWetSmoother, &mCompensationSmoother}) {
        smoother->mSampleRate = sampleRate;
        smoother->mStepCount = 1;
        smoother->UpdateCoefficients();
    }
    // The cutoff advances once per processing call, so its step is a whole block; the smoothers
    // above advance per sample.
    mCutoffSmoother.mSampleRate = sampleRate;
    mCutoffSmoother.mStepCount = mRate.mBlockSize;
    mCutoffSmoother.UpdateCoefficients();
}

// Staying under half the sample rate keeps the tangent in ComputeCoefficients positive and finite.
// At 32 kHz the ceiling is 15680 Hz, so a 20 kHz setting is lowered to that.
float MultiModeFilter::LimitCutoff(float hz) const
{
    const float highest = kHighestCutoffShare * mRate.mSampleRate;
    if (!(hz > 1.0f)) // NaN too
        return 1.0f;
    return hz < highest ? hz : highest;
}

// Bounds a delay to what the lines were sized for. NaN and negative values become 1, and the
// infinity from a frequency of +0 becomes the longest delay.
float MultiModeFilter::LimitDelay(float samples) const
{
    if (!(samples >= 1.0f))
        return 1.0f;
    const auto longest = static_cast<float>(mLongestDelay);
    return samples < longest ? samples : longest;
}

// Solves one trapezoidal stage, with g the prewarped cutoff and k the damping. A cutoff of a
// quarter of the sample rate with Q 0.5 gives g = 1, k = 2 and a1 = a2 = a3 = 0.25. The m values
// mix input, band and low outputs; high-pass is input - k x band - low. Q must be nonzero, which
// ClampQ ensures by holding it at 0.5 or more.
MultiModeFilter::Coefficients MultiModeFilter::ComputeCoefficients(float cutoff, float q) const
{
    const double g = std::tan(std::numbers::pi * cutoff * mInverseRate);
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    Coefficients c;
    c.a1 = static_cast<float>(a1);
    c.a2 = static_cast<float>(a2);
    c.a3 = static_cast<float>(g * a2);
    switch (mMode) {
    case kHighPass:
        c.m0 = 1.0f;
        c.m1 = static_cast<float>(-k);
        c.m2 = -1.0f;
        break;
    case kBandPass:
        c.m1 = 1.0f;
        break;
    default:
        c.m2 = 1.0f;
        break;
    }
    return c;
}

void MultiModeFilter::ZeroStates()
{
    for (auto& channel : mStates)
        channel.fill({});
}

void MultiModeFilter::ReadModeAndSlope()
{
    const float mode = GetPlain(kMode);
    // The comparison sends NaN and negative values to low-pass before the unsigned cast, which is
    // undefined for a value such as -1.
    mMode = mode >= 0.0f ? std::min(static_cast<std::uint32_t>(mode), kModeCount - 1u) : kLowPass;
    mCombOn = mMode == kFeedbackComb || mMode == kFeedForwardComb;
    mFeedbackComb = mMode == kFeedbackComb;
    const float slope = GetPlain(kSlope);
    const float limited = slope >= 12.0f ? std::min(slope, 36.0f) : 12.0f; // NaN too
    // Truncation rounds a slope between steps down: 30 / 12 = 2.5 runs two stages.
    mStages = static_cast<std::uint32_t>(limited / 12.0f);
}

void MultiModeFilter::OnReset(bool)
{
    for (DelayLine& line : mComb)
        line.Clear();
    ZeroStates();
    Jump(mWetSmoother, GetPlain(kWet));
    // Mode and stage count have to be known before the compensation and coefficients below, which
    // depend on them.
    ReadModeAndSlope();
    Jump(mDelaySmoother, LimitDelay(mRate.mSampleRate / GetPlain(kCombFreq)));
    mQ = ClampQ(GetPlain(kQ));
    Jump(mCompensationSmoother, DbToGain(CompensationDb(mMode, mStages, mQ)));
    mCutoff = LimitCutoff(GetPlain(kFreq));
    Jump(mCutoffSmoother, mCutoff);
    // Gives the first filter block a valid starting point, so it does not glide up from zero
    // coefficients.
    mCoefficients = ComputeCoefficients(mCutoff, mQ);
}

bool MultiModeFilter::UpdateParameters(const ProcessContext&)
{
    if (IsChanged(kMode) || IsChanged(kSlope)) {
        ReadModeAndSlope();
        // Stored stage values belong to the previous response and would ring through the new one.
        // The comb lines are cleared just when a comb is selected, with the delay jumping straight
        // to its setting.
        ZeroStates();
        if (mCombOn) {
            Jump(mDelaySmoother, LimitDelay(mRate.mSampleRate / GetPlain(kCombFreq)));
            for (DelayLine& line : mComb)
                line.Clear();
        }
    }
    return true;
}

bool MultiModeFilter::DoProcess(const ProcessContext& context)
{
    mWetSmoother.SetTarget(ModulatedPlain(context, 2, Parameter(kWet)));
    const float* in0 = AudioInput(context, 0);
    float* out0 = AudioOutput(context, 0);
    if (in0 == nullptr || out0 == nullptr)
        return true;
    // The right channel runs when it has both an input and an output; otherwise the left result is
    // copied across.
    const std::uint32_t channels = AudioInput(context, 1) != nullptr && AudioOutput(context, 1) != nullptr ? 2 : 1;
    if (mCombOn)
        ProcessComb(context, channels);
    else
        ProcessFilter(context, channels);
    if (channels == 1)
        CopyLeftToRight(context);
    return true;
}

void MultiModeFilter::ProcessFilter(const ProcessContext& context, std::uint32_t channels)
{
    mCutoffSmoother.SetTarget(LimitCutoff(ModulatedPlain(context, 3, Parameter(kFreq))));
    mCutoff = LimitCutoff(mCutoffSmoother.Next());
    mQ = ClampQ(ModulatedPlain(context, 4, Parameter(kQ)));
    // The old coefficients are saved before being replaced, as the loop interpolates between the
    // two sets.
    const Coefficients from = mCoefficients;
    const Coefficients to = ComputeCoefficients(mCutoff, mQ);
    mCoefficients = to;
    mCompensationSmoother.SetTarget(DbToGain(CompensationDb(mMode, mStages, mQ)));

    const float* in[2] = {AudioInput(context, 0), AudioInput(context, 1)};
    float* out[2] = {AudioOutput(context, 0), AudioOutput(context, 1)};
    const std::uint32_t stages = mStages;
    for (std::uint32_t i = 0; i < context.mFrames; ++i) {
        // a1, a2, a3 and m1 glide over one engine block; m0 and m2 switch at once.
        const float t = std::min(static_cast<float>(i + 1) * mInverseBlock, 1.0f);
        const float a1 = from.a1 + t * (to.a1 - from.a1);
        const float a2 = from.a2 + t * (to.a2 - from.a2);
        const float a3 = from.a3 + t * (to.a3 - from.a3);
        const float m1 = from.m1 + t * (to.m1 - from.m1);
        const float wet = mWetSmoother.Next();
        const float gain = wet * mCompensationSmoother.Next();
        const float dry = 1.0f - wet;
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float x = in[c][i];
            float u = x;
            for (std::uint32_t s = 0; s < stages; ++s) {
                StageState& state = mStates[c][s];
                // Band and low are solved directly from the two integrator states, without a
                // one-sample delay in the loop. Each state then becomes twice its output minus its
                // old value, the trapezoidal update, so both outputs must be computed before
                // either state is written.
                const float w = u - state.ic2;
                const float band = a1 * state.ic1 + a2 * w;
                const float low = state.ic2 + a2 * state.ic1 + a3 * w;
                state.ic1 = 2.0f * band - state.ic1;
                state.ic2 = 2.0f * low - state.ic2;
                u = to.m0 * u + m1 * band + to.m2 * low;
            }
            out[c][i] = gain * u + dry * x;
        }
    }
    for (auto& channel : mStates)
        for (StageState& state : channel) {
            FlushTinyState(state.ic1);
            FlushTinyState(state.ic2);
        }
}

void MultiModeFilter::ProcessComb(const ProcessContext& context, std::uint32_t channels)
{
    mDelaySmoother.SetTarget(LimitDelay(mRate.mSampleRate / ModulatedPlain(context, 3, Parameter(kCombFreq))));
    // Normalised Q serves as the comb feedback. At 1 it gives 0.99, which keeps the loop gain
    // under one so that echoes decay.
    mCombFeedback = kCombFeedbackScale * ModulatedNormalized(context, 4, Parameter(kQ));
    const float f = mCombFeedback;
    if (mFeedbackComb)
        mCompensationSmoother.SetTarget(FeedbackCombCompensation(f));

    const float* in[2] = {AudioInput(context, 0), AudioInput(context, 1)};
    float* out[2] = {AudioOutput(context, 0), AudioOutput(context, 1)};
    for (std::uint32_t i = 0; i < context.mFrames; ++i) {
        // The glide is truncated to whole samples, and at least one is kept because the line is
        // read before the current sample is written.
        const auto delay = std::max<std::int32_t>(1, static_cast<std::int32_t>(mDelaySmoother.Next()));
        const float wet = mWetSmoother.Next();
        const float dry = 1.0f - wet;
        if (mFeedbackComb) {
            const float gain = wet * mCompensationSmoother.Next();
            for (std::uint32_t c = 0; c < channels; ++c) {
                const float x = in[c][i];
                // Writing y back makes echoes repeat: with f = 0.495 an impulse returns at 0.495,
                // then 0.245.
                float y = f * mComb[c].At(delay) + x;
                FlushTinyState(y); // a decaying loop must not circulate subnormals
                mComb[c].Write(y);
                out[c][i] = gain * y + dry * x;
            }
        } else {
            for (std::uint32_t c = 0; c < channels; ++c) {
                const float x = in[c][i];
                const float y = f * mComb[c].At(delay) + x;
                // Storing the input instead of y gives a single echo at level f.
                mComb[c].Write(x);
                out[c][i] = wet * y + dry * x;
            }
        }
    }
    for (std::uint32_t c = 0; c < channels; ++c)
        mComb[c].NoteWrites(context.mFrames);
}

bool MultiModeFilter::CanRest() const
{
    auto settled = [](const auto& smoother) { return smoother.mCurrent == smoother.mTarget; };
    // These two must sit exactly on target, since Rest does not advance any smoother.
    if (!settled(mWetSmoother) || !settled(mCompensationSmoother))
        return false;
    if (mCombOn)
        return settled(mDelaySmoother) && mComb[0].IsInaudible() && mComb[1].IsInaudible();
    // A settled cutoff gives the next block the coefficients of the last one: nothing glides.
    if (!settled(mCutoffSmoother))
        return false;
    for (const auto& channel : mStates)
        for (const StageState& state : channel)
            if (!IsInaudible(static_cast<double>(state.ic1)) || !IsInaudible(static_cast<double>(state.ic2)))
                return false;
    return true;
}

void MultiModeFilter::Rest(std::uint32_t)
{
    // Only what the mode in use reads: the other mode's state waits as it would while running.
    if (mCombOn) {
        mComb[0].Silence();
        mComb[1].Silence();
    } else {
        ZeroStates();
    }
}

} // namespace Kestova::dsp
