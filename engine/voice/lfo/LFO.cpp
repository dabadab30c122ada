/*
 * Turns the phase and trigger buffers of the generator base into one or two channels of LFO
 * values. UpdateParameters caches the changed settings, PlanBlock gathers what stays constant over
 * a block, and RenderChannels shapes, scales, smooths and fades each step. Sample and hold shares
 * its random values between the channels, so channel 0 has to be rendered before channel 1. For
 * rest blocks ArmRest stores a plan in advance, and the render then works from that instead of
 * from inputs.
 */
#include "engine/voice/lfo/LFO.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr std::int32_t kKindLinear = 1;

} // namespace

const std::vector<std::string>& LFO::OwnParameterNames()
{
    // The order must match ParameterIndex, whose first entry follows the base generator's own
    // parameters.
    static const std::vector<std::string> names{"Waveform", "Amp",          "Smooth",        "SmoothRateLinked", "Fade",
                                                "Stereo",   "StereoSpread", "SnHStereoMode", "Unipolar"};
    return names;
}

LFO::LFO(std::string name)
    : LfoCommon(std::move(name), kInputCount, kOutputCount, OwnParameterNames(), {kSmooth, kFade, kStereo})
{
    SetParameterDiscreteRange(kWaveform, 6, 0.0f, 1.0f);
    InitParameter(kAmp, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kAmp, 1.0f);
    InitParameter(kSmooth, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kSmooth, 0.0f);
    SetParameterDiscreteRange(kSmoothRateLinked, 2, 0.0f, 1.0f);
    SetParameter(kSmoothRateLinked, 0.0f);
    InitParameter(kFade, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kFade, 0.0f);
    InitParameter(kStereo, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kStereoSpread, kKindLinear, 0.0f, 360.0f, 1.0f, 0.5f, false);
    SetParameterDiscreteRange(kSnHStereoMode, 2, 0.0f, 1.0f);
    InitParameter(kUnipolar, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kUnipolar, 0.0f);
    SetPlainParameter(kMode, 2.0f);
}

void LFO::OnReset(bool markAllChanged)
{
    // Only a full reset rewinds the random source, so it repeats the same sequence; any other
    // reset carries on from where the sequence stands.
    if (markAllChanged)
        RestartRandom();
    ClearLastPlaying();
    ResetPhase();
    for (SmootherLPF& smoother : mOutputSmoothers)
        smoother.mTarget = smoother.mCurrent = 0.0;
    mOneShot = false;
    // ResetPhase above has already drawn a number, so a reset uses up two. Dropping either draw
    // would shift every later sample-and-hold value.
    mRandomCurrent = mChannel1Value = mRandom.Next();
}

void LFO::ResetPhase()
{
    LfoCommon::ResetPhase();
    mRandomCurrent = mChannel1Value = mRandom.Next();
}

bool LFO::UpdateParameters(const ProcessContext& context)
{
    LfoCommon::UpdateParameters(context);
    if (!AnyChangedFlag())
        return true; // every step below follows a changed flag
    if (IsChanged(kWaveform))
        mShape = PlainToIndex(GetPlain(kWaveform), kSampleAndHold);
    if (IsChanged(kSmooth) || IsChanged(kSmoothRateLinked)) {
        mRateLinked = GetPlain(kSmoothRateLinked) >= 0.5f;
        if (mRateLinked) {
            mSmoothing = GetPlain(kSmooth) > 0.0f;
            // No real time is negative, so this forces the next UpdateRateLinkedSmoothing to set
            // the smoothers, which may still hold a time given in seconds. The time is not worked
            // out here because it depends on the current rate, which PlanBlock looks at for each
            // plan.
            mLinkedTime = -1.0;
        } else {
            ApplySmoothTime(GetPlain(kSmooth));
        }
    }
    if (IsChanged(kSnHStereoMode))
        mInvertedCopy = GetPlain(kSnHStereoMode) >= 0.5f;
    if (IsChanged(kUnipolar))
        mUnipolar = Parameter(kUnipolar).GetNormalized() > 0.5f;
    return true;
}

// Converts periods into seconds at the current rate: 0.5 periods at 2 Hz give 0.25 s. With an
// unchanged time it returns early and spares the coefficient update.
void LFO::UpdateRateLinkedSmoothing()
{
    const float periods = GetPlain(kSmooth);
    mSmoothing = periods > 0.0f;
    if (!mSmoothing)
        return;
    const float hz = GetCurrentRateHz();
    // A stopped LFO (rate 0) has no period: the smoothing then holds the longest usable time.
    const double time = hz > 0.0f ? static_cast<double>(periods) / hz : 1e6;
    if (time == mLinkedTime)
        return;
    mLinkedTime = time;
    for (SmootherLPF& smoother : mOutputSmoothers) {
        smoother.mTime = std::max(time, Smoother::kMinTime);
        smoother.UpdateCoefficients();
    }
}

float LFO::SampleAndHoldChannel0(float trigger)
{
    // Copied at every step, not only on a trigger. The previous value therefore differs from the
    // current one just in the step that draws a new number; afterwards both are the value now
    // held.
    mRandomPrevious = mRandomCurrent;
    if (trigger > 0.5f) {
        mRandomCurrent = mRandom.Next();
        mOneShot = false;
        if (mInvertedCopy)
            mChannel1Value = -mRandomCurrent;
    }
    return mRandomCurrent;
}

// In delayed-copy mode channel 1 takes channel 0's value 2 * offset cycles late: a spread of 90
// degrees is offset 0.25, so w is 0.5 and the copy happens once the phase reaches 0.5. From 180
// degrees up (w >= 1) the delay is a full cycle, so the trigger hands over the previous value. In
// inverted mode channel 0 has already set the value.
float LFO::SampleAndHoldChannel1(float trigger, float phase, float offset)
{
    if (!mInvertedCopy) {
        const float w = 2.0f * offset;
        // Phase moved since the last step, modulo one cycle: from 0.9 to 0.1 gives 0.2. A delay no
        // longer than this falls within the step, so the new value is taken at the trigger itself.
        const float advance = phase + 1.0f - mPreviousPhase - std::trunc(phase + 1.0f - mPreviousPhase);
        if (w <= advance || w >= 1.0f) {
            if (trigger > 0.5f) {
                mChannel1Value = w >= 1.0f ? mRandomPrevious : mRandomCurrent;
                mOneShot = false;
            }
        } else if (std::clamp(1.0f - w, 0.0f, 1.0f) + phase >= 1.0f && !mOneShot) {
            mChannel1Value = mRandomPrevious;
            // Blocks further copies in this cycle; the next trigger clears it.
            mOneShot = true;
        }
    }
    // Also kept current in inverted mode, so that a switch to the delayed copy measures one step
    // and not a stale distance.
    mPreviousPhase = phase;
    return mChannel1Value;
}

// One channel of a plain shape: the shape is a compile-time call (a lambda each, not a function
// pointer, which made one instance with an indirect call for every shape), so the loop carries
// no per-sample shape switch.
// The fade's factor and the flush follow in the same pass (FinishStep), in the order of a
// separate fade pass and flush pass.
template <typename ShapeFunction>
void LFO::RenderShape(float* out, const float* phase, std::uint32_t steps, float offset, float amp,
                      SmootherLPF& smoother, ShapeMemo& memo, ShapeFunction shape)
{
    const bool fading = FadeRunning();
    if (steps == 1) {
        const float g = lfo::Wrap01(phase[0] + offset);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(g);
        // The memo keeps the bare shape value, before unipolar, amplitude and smoothing, so
        // changes to those never make it stale. On a hit Finish still runs, because the smoother
        // has to move at every step.
        if (memo.shape != mShape || memo.phaseBits != bits)
            memo = ShapeMemo{mShape, bits, shape(g)};
        out[0] = FinishStep(Finish(memo.value, amp, smoother), fading, 0);
        return;
    }
    for (std::uint32_t j = 0; j < steps; ++j)
        out[j] = FinishStep(Finish(shape(lfo::Wrap01(phase[j] + offset)), amp, smoother), fading, j);
}

LFO::BlockPlan LFO::PlanBlock(const ProcessContext& stepContext)
{
    if (mRateLinked)
        UpdateRateLinkedSmoothing();
    BlockPlan plan;
    plan.amp = Amplitude(stepContext, kAmp, 1);
    // Channel 0 keeps offset 0. The spread becomes a fraction of a cycle, 90 degrees giving 0.25.
    if (mChannels == 2)
        plan.offsets[1] = GetPlain(kStereoSpread) / 360.0f;
    return plan;
}

void LFO::RenderChannels(const BlockPlan& plan, float* const* outputs, std::uint32_t steps)
{
    const float* phase = PhaseBuffer();
    const float* trigger = TriggerBuffer();
    const float amp = plan.amp;
    for (std::uint32_t c = 0; c < mChannels; ++c) {
        float* out = outputs[c];
        // A channel without a buffer is skipped whole: its smoother does not move, and on channel
        // 0 sample and hold draws no number.
        if (out == nullptr)
            continue;
        const float offset = plan.offsets[c];
        if (mShape == kSampleAndHold) {
            for (std::uint32_t j = 0; j < steps; ++j) {
                float v = c == 0 ? SampleAndHoldChannel0(trigger[j])
                                 : SampleAndHoldChannel1(trigger[j], phase[j], offset);
                out[j] = Finish(v, amp, mOutputSmoothers[c]);
            }
            ApplyFade(out, steps);
            for (std::uint32_t j = 0; j < steps; ++j)
                out[j] = lfo::FlushTiny(out[j]);
        } else {
            switch (mShape) {
            case kTriangle:
                RenderShape(out, phase, steps, offset, amp, mOutputSmoothers[c], mShapeMemo[c],
                            [](float g) { return lfo::Triangle(g); });
                break;
            case kRampDown:
                RenderShape(out, phase, steps, offset, amp, mOutputSmoothers[c], mShapeMemo[c],
                            [](float g) { return lfo::FallingRamp(g); });
                break;
            case kRampUp:
                RenderShape(out, phase, steps, offset, amp, mOutputSmoothers[c], mShapeMemo[c],
                            [](float g) { return lfo::RisingRamp(g); });
                break;
            case kSquare:
                RenderShape(out, phase, steps, offset, amp, mOutputSmoothers[c], mShapeMemo[c],
                            [](float g) { return lfo::Square(g); });
                break;
            default:
                RenderShape(out, phase, steps, offset, amp, mOutputSmoothers[c], mShapeMemo[c],
                            [](float g) { return lfo::PlainSine(g); });
                break;
            }
        }
    }
    // Advanced once, after both channels, so that they read the same fade position.
    AdvanceFade(steps);
}

void LFO::RenderOutput(const ProcessContext& stepContext)
{
    // Leaving here also freezes smoothing, fade and random draws, which is why CanSkipOutput asks
    // that none of them be in use.
    if (mSkipOutput)
        return;
    float* const outputs[2] = {OutputOrNull(stepContext, 0), OutputOrNull(stepContext, 1)};
    RenderChannels(PlanBlock(stepContext), outputs, stepContext.mFrames);
}

bool LFO::ArmRest(const ProcessContext& context)
{
    // Cleared before the base is asked, so a refused arming also ends any hold on the outputs.
    mRestHeld = false;
    if (!IGenerator::ArmRest(context))
        return false;
    ProcessContext stepContext = context;
    stepContext.mFrames = 1;
    mRestPlan = PlanBlock(stepContext);
    return true;
}

} // namespace Kestova::dsp
