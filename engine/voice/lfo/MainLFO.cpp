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
    static const std::vector<std::string> names{"Waveform", "Amp",          "Smooth",  "Fade",
                                                "Stereo",   "StereoSpread", "SnHRatio"};
    return names;
}

LFO::LFO(std::string name)
    : LfoCommon(std::move(name), kInputCount, kOutputCount, OwnParameterNames(), {kSmooth, kFade, kStereo})
{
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
    for (dsp::SmootherLPF& smoother : mRandomSmoothers) {
        smoother.mStepCount = SmootherStep();
        smoother.UpdateCoefficients();
    }
}

void LFO::OnReset(bool markAllChanged)
{
    if (markAllChanged)
        RestartRandom();
    ClearLastPlaying();
    ResetPhase();
    for (dsp::SmootherLPF& smoother : mOutputSmoothers)
        smoother.mTarget = smoother.mCurrent = 0.0;
    for (dsp::SmootherLPF& smoother : mRandomSmoothers)
        smoother.mTarget = smoother.mCurrent = mRandomCurrent;
    mSnHRatio = GetPlain(kSnHRatio);
    ResetPhase();
    mOneShot = false;
}

void LFO::ResetPhase()
{
    LfoCommon::ResetPhase();
    const float value = mRandom.Next();
    mRandomCurrent = mChannel1Value = value;
    for (dsp::SmootherLPF& smoother : mRandomSmoothers)
        smoother.mTarget = smoother.mCurrent = value;
}

bool LFO::UpdateParameters(const dsp::ProcessContext& context)
{
    LfoCommon::UpdateParameters(context);
    if (IsChanged(kWaveform)) {
        mShape = PlainToIndex(GetPlain(kWaveform), kSmoothedRandom);
        if (mShape != kRoundedSquare)
            ApplySmoothTime(GetPlain(kSmooth));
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
        smoother.mTime = std::max(time, dsp::Smoother::kMinTime);
        smoother.UpdateCoefficients();
    }
}

float LFO::RandomChannel0(float trigger)
{
    mRandomPrevious = mRandomCurrent;
    if (trigger > 0.5f) {
        mRandomCurrent = mRandom.Next();
        mOneShot = false;
    }
    return mRandomCurrent;
}

float LFO::RandomChannel1(float trigger, float phase, float offset)
{
    const float advance = phase + 1.0f - mPreviousPhase - std::trunc(phase + 1.0f - mPreviousPhase);
    if (offset <= advance || offset >= 1.0f) {
        if (trigger > 0.5f) {
            mChannel1Value = offset >= 1.0f ? mRandomPrevious : mRandomCurrent;
            mOneShot = false;
        }
    } else if (std::clamp(1.0f - offset, 0.0f, 1.0f) + phase >= 1.0f && !mOneShot) {
        mChannel1Value = mRandomPrevious;
        mOneShot = true;
    }
    mPreviousPhase = phase;
    return mChannel1Value;
}

void LFO::RenderOutput(const dsp::ProcessContext& stepContext)
{
    const std::uint32_t steps = stepContext.mFrames;
    const float* phase = PhaseBuffer();
    const float* trigger = TriggerBuffer();
    if (!mOutputHeard && !IsRandomShape() && !(mSmoothing && IsSmoothedShape()) &&
        std::all_of(phase, phase + steps, [](float p) { return std::isfinite(p); })) {
        // A finite phase gives finite values whatever the shape, amplitude and fade, and nothing
        // else depends on them: the outputs keep the +0 the block cleared them to.
        AdvanceFade(steps);
        return;
    }
    const float rateHz = GetCurrentRateHz();
    if (mShape == kSmoothedRandom)
        UpdateRandomSmootherTimes(rateHz);
    const dsp::lfo::RoundedSquare square =
        mShape == kRoundedSquare ? dsp::lfo::RoundedSquare::ForRate(rateHz) : dsp::lfo::RoundedSquare{};
    const float amp = Amplitude(stepContext, kAmp, 1);
    float spread = Parameter(kStereoSpread).GetNormalized();
    if (const float* modulation = InputOrNull(stepContext, 2))
        spread = dsp::SanitizeNormalized(spread + modulation[0]);

    for (std::uint32_t c = 0; c < mChannels; ++c) {
        float* out = OutputOrNull(stepContext, c);
        if (out == nullptr)
            continue;
        float offset = c == 0 ? 0.0f : Parameter(kStereoSpread).ToPlain(spread) / 360.0f;
        if (c == 1 && IsRandomShape())
            offset = offset >= 1.0f ? offset - 1.0f : 1.0f - offset;
        for (std::uint32_t j = 0; j < steps; ++j) {
            const float g = dsp::lfo::Wrap01(phase[j] + offset);
            const std::uint32_t gBits = std::bit_cast<std::uint32_t>(g);
            ShapeMemo& memo = mShapeMemo[c];
            const bool phaseOnly = steps == 1 && !IsRandomShape() && mShape != kRoundedSquare;
            float v;
            if (phaseOnly && memo.shape == mShape && memo.phaseBits == gBits) {
                v = memo.value;
            } else {
                switch (mShape) {
                case kSineTriangle:
                    v = dsp::lfo::SineTriangle(g);
                    break;
                case kSineRamp:
                    v = dsp::lfo::SineRamp(g);
                    break;
                case kLogRamp:
                    v = dsp::lfo::LogRamp(g);
                    break;
                case kRoundedSquare:
                    v = square(g);
                    break;
                case kSampleAndHold:
                case kSmoothedRandom:
                    v = c == 0 ? RandomChannel0(trigger[j]) : RandomChannel1(trigger[j], phase[j], offset);
                    if (mShape == kSmoothedRandom) {
                        mRandomSmoothers[c].SetTarget(v);
                        v = mRandomSmoothers[c].Next();
                    }
                    break;
                default:
                    v = dsp::lfo::SkewedSine(g);
                    break;
                }
                if (phaseOnly)
                    memo = ShapeMemo{mShape, gBits, v};
            }
            v *= amp;
            if (mSmoothing && IsSmoothedShape()) {
                mOutputSmoothers[c].SetTarget(v);
                v = mOutputSmoothers[c].Next();
            }
            out[j] = v;
        }
        ApplyFade(out, steps);
        for (std::uint32_t j = 0; j < steps; ++j)
            out[j] = dsp::lfo::FlushTiny(out[j]);
    }
    AdvanceFade(steps);

    float* left = OutputOrNull(stepContext, 0);
    float* right = OutputOrNull(stepContext, 1);
    if (mChannels == 2 && IsRandomShape() && spread < 0.5f && left != nullptr && right != nullptr && steps > 0)
        std::swap(left[0], right[0]);
}

} // namespace Kestova::Processor
