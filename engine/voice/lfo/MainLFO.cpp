/*
 * Turns the phase and trigger steps kept by LfoCommon into one or two channels of modulation. A
 * parameter pass picks the shape and the smoothing times. For a block, PlanBlock reads the
 * modulation inputs once and RenderChannels renders each channel from that plan, either straight
 * from the phase or from random values held between triggers. Both paths end in FinishValue, and
 * the fade moves on once after the channels. ArmRest keeps a one-step plan so that rest blocks can
 * skip the planning. Random values and smoothers carry over between blocks.
 */
#include "engine/voice/lfo/MainLFO.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace Kestova::Processor {

namespace {

constexpr std::int32_t kKindLinear = 1;

} // namespace

const std::vector<std::string>& LFO::OwnParameterNames()
{
    // Same order as ParameterIndex from kWaveform on, so a new name goes at the matching place in
    // both. Built on the first call and shared by all instances.
    static const std::vector<std::string> names{"Waveform", "Amp",          "Smooth",  "Fade",
                                                "Stereo",   "StereoSpread", "SnHRatio"};
    return names;
}

LFO::LFO(std::string name)
    : LfoCommon(std::move(name), kInputCount, kOutputCount, OwnParameterNames(), {kSmooth, kFade, kStereo})
{
    // The seven steps match the Shape enum; a new shape changes this count and the limit given to
    // PlainToIndex in UpdateParameters.
    SetParameterDiscreteRange(kWaveform, 7, 0.0f, 1.0f);
    InitParameter(kAmp, dsp::ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kAmp, 1.0f);
    InitParameter(kSmooth, dsp::ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kSmooth, 0.0002f);
    InitParameter(kFade, dsp::ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kFade, 0.0f);
    InitParameter(kStereo, dsp::ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kStereoSpread, kKindLinear, 180.0f, 540.0f, 1.0f, 0.5f, false);
    InitParameter(kSnHRatio, kKindLinear, 0.0f, 100.0f, 1.0f, 0.5f, false);
    SetPlainParameter(kSnHRatio, 1.0f);
    SetPlainParameter(kMode, 1.0f);
}

void LFO::OnSampleRateChanged(float sampleRate)
{
    for (dsp::SmootherLPF& smoother : mRandomSmoothers)
        smoother.mSampleRate = sampleRate;
    LfoCommon::OnSampleRateChanged(sampleRate);
    mSnHRatio = GetPlain(kSnHRatio);
}

void LFO::UpdateSmootherSteps()
{
    LfoCommon::UpdateSmootherSteps();
    // UpdateRandomSmootherTimes returns early while rate and ratio stand still, so a changed step
    // count has to refresh these coefficients here.
    for (dsp::SmootherLPF& smoother : mRandomSmoothers) {
        smoother.mStepCount = SmootherStep();
        smoother.UpdateCoefficients();
    }
}

void LFO::OnReset(bool markAllChanged)
{
    // Comes before ResetPhase, which already draws from the random source.
    if (markAllChanged)
        RestartRandom();
    ClearLastPlaying();
    ResetPhase();
    for (dsp::SmootherLPF& smoother : mOutputSmoothers)
        smoother.mTarget = smoother.mCurrent = 0.0;
    for (dsp::SmootherLPF& smoother : mRandomSmoothers)
        smoother.mTarget = smoother.mCurrent = mRandomCurrent;
    mSnHRatio = GetPlain(kSnHRatio);
    // Each ResetPhase draws a value, so one reset uses two; dropping either call would shift the
    // random sequence that follows.
    ResetPhase();
    mOneShot = false;
}

void LFO::ResetPhase()
{
    LfoCommon::ResetPhase();
    const float value = mRandom.Next();
    // Both channels start from the same value, and the smoothers below sit on it already, so a
    // retrigger does not glide from the old one.
    mRandomCurrent = mChannel1Value = value;
    for (dsp::SmootherLPF& smoother : mRandomSmoothers)
        smoother.mTarget = smoother.mCurrent = value;
}

bool LFO::UpdateParameters(const dsp::ProcessContext& context)
{
    LfoCommon::UpdateParameters(context);
    if (!AnyChangedFlag())
        return true; // every step below follows a changed flag
    if (IsChanged(kWaveform)) {
        mShape = PlainToIndex(GetPlain(kWaveform), kSmoothedRandom);
        if (mShape != kRoundedSquare)
            ApplySmoothTime(GetPlain(kSmooth));
        // The reset draws a fresh value at once instead of holding an old one until the next
        // trigger.
        if (mShape == kSampleAndHold)
            ResetPhase();
    }
    if (IsChanged(kSmooth))
        ApplySmoothTime(GetPlain(kSmooth));
    if (IsChanged(kSnHRatio))
        mSnHRatio = GetPlain(kSnHRatio);
    return true;
}

void LFO::UpdateRandomSmootherTimes(float rateHz)
{
    if (rateHz == mLastRateHz && mSnHRatio == mLastSnHRatio)
        return;
    mLastRateHz = rateHz;
    mLastSnHRatio = mSnHRatio;
    // A stopped LFO has no period: its random glide then takes the longest usable time.
    const double time = rateHz > 0.0f ? static_cast<double>(mSnHRatio) / rateHz : 1e6;
    for (dsp::SmootherLPF& smoother : mRandomSmoothers) {
        // The ratio counts periods: 1 at 2 Hz glides over 0.5 s. A ratio of 0 is lifted to the
        // smoother's minimum time.
        smoother.mTime = std::max(time, dsp::Smoother::kMinTime);
        smoother.UpdateCoefficients();
    }
}

float LFO::RandomChannel0(float trigger)
{
    // Copied on every step, so the two values differ only on a step that draws.
    mRandomPrevious = mRandomCurrent;
    if (trigger > 0.5f) {
        mRandomCurrent = mRandom.Next();
        mOneShot = false;
    }
    return mRandomCurrent;
}

float LFO::RandomChannel1(float trigger, float phase, float offset)
{
    // Phase moved since the last step, with the wrap undone: from 0.9 to 0.1 gives 0.2.
    const float advance = phase + 1.0f - mPreviousPhase - std::trunc(phase + 1.0f - mPreviousPhase);
    // An offset within one step's advance cannot be told from none, so channel 1 changes on the
    // trigger itself.
    if (offset <= advance || offset >= 1.0f) {
        if (trigger > 0.5f) {
            mChannel1Value = offset >= 1.0f ? mRandomPrevious : mRandomCurrent;
            mOneShot = false;
        }
    } else if (std::clamp(1.0f - offset, 0.0f, 1.0f) + phase >= 1.0f && !mOneShot) {
        // Reached once the phase has passed the offset: 0.25 fires from phase 0.25 on. In a
        // one-step block channel 0 has already run, so the previous value is by now the one drawn
        // at the last trigger. The flag holds this to one change until a trigger clears it.
        mChannel1Value = mRandomPrevious;
        mOneShot = true;
    }
    mPreviousPhase = phase;
    return mChannel1Value;
}

float LFO::FinishValue(const ChannelRun& run, float v, std::uint32_t j)
{
    // Scaling before the smoother means that jumps in amplitude are smoothed too. The qualified
    // calls below bind statically, avoiding virtual dispatch on each step.
    v *= run.amp;
    if (run.smoothed) {
        dsp::SmootherLPF& smoother = mOutputSmoothers[run.channel];
        smoother.dsp::SmootherLPF::SetTarget(v);
        v = smoother.dsp::SmootherLPF::Next();
    }
    return FinishStep(v, run.fading, j);
}

// One channel of a shape that depends on the phase alone: the shape is a compile-time call, so
// the loop carries no per-step shape switch. A single control-rate step of a memoised shape gives
// the last value again when the wrapped phase has not moved.
template <typename ShapeFunction>
void LFO::RenderPhaseShape(const ChannelRun& run, bool memoised, ShapeFunction shape)
{
    if (run.steps == 1 && memoised) {
        const float g = dsp::lfo::Wrap01(run.phase[0] + run.offset);
        const std::uint32_t gBits = std::bit_cast<std::uint32_t>(g);
        ShapeMemo& memo = mShapeMemo[run.channel];
        // The key holds shape and phase only; amplitude, smoothing and fade are applied afresh to
        // the remembered value. The initial shape of -1 matches no real shape, so the first call
        // computes.
        if (memo.shape != mShape || memo.phaseBits != gBits)
            memo = ShapeMemo{mShape, gBits, shape(g)};
        run.out[0] = FinishValue(run, memo.value, 0);
        return;
    }
    for (std::uint32_t j = 0; j < run.steps; ++j)
        run.out[j] = FinishValue(run, shape(dsp::lfo::Wrap01(run.phase[j] + run.offset)), j);
}

void LFO::RenderRandom(const ChannelRun& run, const float* trigger)
{
    const std::uint32_t c = run.channel;
    for (std::uint32_t j = 0; j < run.steps; ++j) {
        float v = c == 0 ? RandomChannel0(trigger[j]) : RandomChannel1(trigger[j], run.phase[j], run.offset);
        if (mShape == kSmoothedRandom) {
            // The glide works on the raw random value, ahead of amplitude and the separate output
            // smoother.
            mRandomSmoothers[c].SetTarget(v);
            v = mRandomSmoothers[c].Next();
        }
        run.out[j] = FinishValue(run, v, j);
    }
}

LFO::BlockPlan LFO::PlanBlock(const dsp::ProcessContext& stepContext)
{
    BlockPlan plan;
    // The rate in hertz sets the random glide and the square's droop; the other shapes do not
    // ask for it.
    if (mShape == kSmoothedRandom)
        UpdateRandomSmootherTimes(GetCurrentRateHz());
    if (mShape == kRoundedSquare)
        plan.square = dsp::lfo::RoundedSquare::ForRate(GetCurrentRateHz());
    plan.amp = Amplitude(stepContext, kAmp, 1);
    plan.spread = Parameter(kStereoSpread).GetNormalized();
    if (const float* modulation = InputOrNull(stepContext, 2))
        plan.spread = dsp::SanitizeNormalized(plan.spread + modulation[0]);
    if (mChannels == 2) {
        // Degrees become cycles: 540 gives 1.5, and at phase 0.75 the sum 2.25 wraps to 0.25.
        // Random shapes need a delay instead, so 270 (0.75) and 450 (1.25) both fold to 0.25.
        float offset = mSpreadMemo.ToPlain(Parameter(kStereoSpread), plan.spread) / 360.0f;
        if (IsRandomShape())
            offset = offset >= 1.0f ? offset - 1.0f : 1.0f - offset;
        plan.offsets[1] = offset;
    }
    plan.smoothed = mSmoothing && IsSmoothedShape();
    return plan;
}

void LFO::RenderChannels(const BlockPlan& plan, float* const* outputs, std::uint32_t steps)
{
    const float* phase = PhaseBuffer();
    const float* trigger = TriggerBuffer();
    // Read once, and the fade advanced only after the loop, so both channels are finished from the
    // same fade position.
    const bool fading = FadeRunning();
    for (std::uint32_t c = 0; c < mChannels; ++c) {
        float* out = outputs[c];
        if (out == nullptr)
            continue;
        const ChannelRun run{out, phase, steps, plan.offsets[c], plan.amp, plan.smoothed, fading, c};
        switch (mShape) {
        case kSineTriangle:
            RenderPhaseShape(run, true, [](float g) { return dsp::lfo::SineTriangle(g); });
            break;
        case kSineRamp:
            RenderPhaseShape(run, true, [](float g) { return dsp::lfo::SineRamp(g); });
            break;
        case kLogRamp:
            RenderPhaseShape(run, true, [](float g) { return dsp::lfo::LogRamp(g); });
            break;
        case kRoundedSquare: {
            const dsp::lfo::RoundedSquare& square = plan.square;
            // Not memoised, because the value depends on the rate as well as on the phase.
            RenderPhaseShape(run, false, [&square](float g) { return square(g); });
            break;
        }
        case kSampleAndHold:
        case kSmoothedRandom:
            RenderRandom(run, trigger);
            break;
        default:
            RenderPhaseShape(run, true, [](float g) { return dsp::lfo::SkewedSine(g); });
            break;
        }
    }
    AdvanceFade(steps);

    float* left = outputs[0];
    float* right = outputs[1];
    // The fold in PlanBlock gives spreads on either side of the middle the same delay; trading the
    // first values below 0.5 tells them apart.
    if (mChannels == 2 && IsRandomShape() && plan.spread < 0.5f && left != nullptr && right != nullptr && steps > 0)
        std::swap(left[0], right[0]);
}

void LFO::RenderOutput(const dsp::ProcessContext& stepContext)
{
    float* const outputs[2] = {OutputOrNull(stepContext, 0), OutputOrNull(stepContext, 1)};
    RenderChannels(PlanBlock(stepContext), outputs, stepContext.mFrames);
}

bool LFO::ArmRest(const dsp::ProcessContext& context)
{
    if (!IGenerator::ArmRest(context))
        return false;
    dsp::ProcessContext stepContext = context;
    stepContext.mFrames = 1;
    mRestPlan = PlanBlock(stepContext);
    // Exactly the shapes PhaseShapeValue can give. It would render another index as the skewed
    // sine, so the rounded square and the random shapes go through RenderChannels instead.
    mRestPhaseShape = mShape == kSkewedSine || mShape == kSineTriangle || mShape == kSineRamp || mShape == kLogRamp;
    return true;
}

} // namespace Kestova::Processor
