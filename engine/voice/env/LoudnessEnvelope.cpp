#include "engine/voice/env/LoudnessEnvelope.h"

#include "engine/dsp/StereoBlock.h"
#include "engine/framework/BlockSize.h"
#include "engine/voice/env/FastPow2.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr std::int32_t kKindLinear = 1;
constexpr std::int32_t kKindExponential = 4;

// A segment ends when its phase reaches 1 within single precision: n increments of 1 / n must
// end the segment after n steps even when rounding leaves their sum a hair below 1. Ends at most
// 1e-6 of a segment early (3 samples of a 17.5 s decay at 192 kHz).
constexpr double kPhaseEnd = 1.0 - 1e-6;

// The first sample of input `index`, or nullptr when the input is not connected.
const float* ConnectedInput(const ProcessContext& context, std::uint32_t index)
{
    if (index >= context.mInputsNb || context.mInputs == nullptr)
        return nullptr;
    return context.mInputs[index];
}

float* ConnectedOutput(const ProcessContext& context, std::uint32_t index)
{
    if (index >= context.mOutputsNb || context.mOutputs == nullptr)
        return nullptr;
    return context.mOutputs[index];
}

// A modulation value that cannot poison the envelope state: non-finite reads as 0.
float ModulationValue(const float* input)
{
    const float value = input[0];
    return std::isfinite(value) ? value : 0.0f;
}

// Levels below this are silence; flushing them keeps subnormals (from a denormal volume or
// sustain value, or a release's tail) out of the output and of the modules it feeds.
float FlushTiny(float value)
{
    return std::fabs(value) >= 1e-30f ? value : 0.0f;
}

void WritePlainQuietly(ModuleParameter& parameter, float plain)
{
    parameter.mPlain = plain;
    parameter.mSyncState = ModuleParameter::kPlainNewer;
}

} // namespace

LoudnessEnvelope::LoudnessEnvelope(std::string name)
    : UnitModule(std::move(name), kInputCount, kOutputCount,
                 {"Volume", "Attack", "Decay", "Sustain", "Release", "ControlRate", "OutState", "OutStatePhase",
                  "MidiNoteOn"}),
      mSustainBuffer(GetBlockSizeForSampleRate(0.0f), 0.0f)
{
    InitParameters();
}

void LoudnessEnvelope::InitParameters()
{
    InitParameter(kVolume, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kVolume, 0.5f);
    InitParameter(kAttack, kKindExponential, 0.002f, 10.7f, 3.63f, 0.5f, false);
    InitParameter(kDecay, kKindExponential, 0.002f, 17.5f, 4.5f, 0.5f, false);
    InitParameter(kSustain, kKindLinear, 0.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kRelease, kKindExponential, 0.002f, 13.2f, 4.5f, 0.5f, false);
    InitParameter(kControlRate, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kControlRate, 0.0f);
    Parameter(kOutState).SetDiscreteRange(5, 0.0f, 1.0f);
    MarkChanged(kOutState);
    InitParameter(kOutStatePhase, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kMidiNoteOn, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
}

void LoudnessEnvelope::OnSampleRateChanged(float sampleRate)
{
    mSampleRate = sampleRate;
    for (SmootherLPF* smoother : {&mVolumeSmoother, &mSustainSmoother}) {
        smoother->mSampleRate = sampleRate;
        smoother->mStepCount = 1;
        smoother->UpdateCoefficients();
    }
    mSustainBuffer.assign(GetBlockSizeForSampleRate(sampleRate), 0.0f);
}

void LoudnessEnvelope::OnReset(bool /*markAllChanged*/)
{
    mSegment = kIdle;
    mPhase = 0.0;
    mDecayProgress = 0.0f;
    mLevel = 0.0f;
    ModuleParameter& gate = Parameter(kMidiNoteOn);
    gate.mPlain = 0.0f;
    gate.mNormalized = 0.0f;
    gate.mSyncState = ModuleParameter::kInSync;
    const float volume = GetPlain(kVolume);
    mVolumeSmoother.SetTarget(volume);
    mVolumeSmoother.mCurrent = mVolumeSmoother.mTarget;
    const float sustain = GetPlain(kSustain);
    mSustainSmoother.SetTarget(sustain);
    mSustainSmoother.mCurrent = mSustainSmoother.mTarget;
    PublishState();
}

double LoudnessEnvelope::IncrementFor(float plainTime) const
{
    // The length in samples stays in single precision, like the plain time it comes from.
    const float samples = mSampleRate * plainTime;
    // Without a usable rate or time a segment completes in one step.
    return samples > 1.0f ? 1.0 / static_cast<double>(samples) : 1.0;
}

bool LoudnessEnvelope::UpdateParameters(const ProcessContext& /*context*/)
{
    if (IsChanged(kVolume))
        mVolumeSmoother.SetTarget(Parameter(kVolume).GetNormalized());
    if (IsChanged(kAttack))
        mAttackIncrement = IncrementFor(GetPlain(kAttack));
    if (IsChanged(kDecay))
        mDecayIncrement = IncrementFor(GetPlain(kDecay));
    if (IsChanged(kRelease))
        mReleaseIncrement = IncrementFor(GetPlain(kRelease));
    if (IsChanged(kControlRate))
        mControlRate = Parameter(kControlRate).GetNormalized() > 0.5f;
    if (IsChanged(kMidiNoteOn)) {
        if (GetPlain(kMidiNoteOn) > 0.5f) {
            mSegment = kAttackSegment;
            mPhase = 0.0;
            mDecayProgress = 0.0f;
        } else if (mSegment != kIdle) {
            mSegment = kReleaseSegment;
            mPhase = 0.0;
        }
    }
    return true;
}

double LoudnessEnvelope::SegmentIncrement(const ProcessContext& context, std::uint32_t input, std::uint32_t index,
                                          double stored)
{
    const float* modulation = ConnectedInput(context, input);
    if (modulation == nullptr)
        return stored;
    ModuleParameter& parameter = Parameter(index);
    const float normalized = SanitizeNormalized(parameter.GetNormalized() + ModulationValue(modulation));
    return IncrementFor(parameter.ToPlain(normalized));
}

void LoudnessEnvelope::FillSustain(float* out, std::uint32_t count)
{
    const float target = static_cast<float>(mSustainSmoother.mTarget);
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = mSustainSmoother.mCurrent != mSustainSmoother.mTarget ? mSustainSmoother.Next() : target;
}

float LoudnessEnvelope::Step(const StepInputs& in)
{
    float value = 0.0f;
    switch (mSegment) {
    case kAttackSegment:
        value = kAttackShape(static_cast<float>(mPhase));
        mLevel = value;
        mPhase += in.attackIncrement;
        if (mPhase >= kPhaseEnd) {
            mSegment = kDecaySegment;
            mPhase = 0.0;
        }
        break;
    case kDecaySegment:
        mDecayProgress = kDecayShape(static_cast<float>(mPhase));
        value = 1.0f - (1.0f - in.plainSustain) * mDecayProgress;
        mLevel = value;
        if (in.sustainModulated)
            value = SanitizeNormalized(value + mDecayProgress * in.sustainModulation);
        mPhase += in.decayIncrement;
        if (mPhase >= kPhaseEnd) {
            mSegment = kSustainSegment;
            mPhase = 0.0;
            mLevel = in.plainSustain;
            mDecayProgress = 1.0f;
        }
        break;
    case kSustainSegment:
        value = in.sustainValue;
        mLevel = in.plainSustain;
        break;
    case kReleaseSegment: {
        const float start =
            in.sustainModulated ? SanitizeNormalized(mLevel + mDecayProgress * in.sustainModulation) : mLevel;
        value = start - kReleaseShape(static_cast<float>(mPhase)) * start;
        mPhase += in.releaseIncrement;
        if (mPhase >= kPhaseEnd) {
            mSegment = kIdle;
            mPhase = 0.0;
        }
        break;
    }
    default:
        value = 0.0f;
        break;
    }
    return value;
}

bool LoudnessEnvelope::DoProcess(const ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    if (frames == 0)
        return true;

    StepInputs in;
    in.attackIncrement = SegmentIncrement(context, 1, kAttack, mAttackIncrement);
    in.decayIncrement = SegmentIncrement(context, 2, kDecay, mDecayIncrement);
    in.releaseIncrement = SegmentIncrement(context, 4, kRelease, mReleaseIncrement);

    in.plainSustain = GetPlain(kSustain);
    const float* sustainInput = ConnectedInput(context, 3);
    in.sustainModulated = sustainInput != nullptr;
    float sustainTarget = in.plainSustain;
    if (in.sustainModulated) {
        in.sustainModulation = ModulationValue(sustainInput);
        ModuleParameter& sustain = Parameter(kSustain);
        sustainTarget = sustain.ToPlain(SanitizeNormalized(sustain.GetNormalized() + in.sustainModulation));
    }
    mSustainSmoother.SetTarget(sustainTarget);

    float volumeTarget = Parameter(kVolume).GetNormalized();
    if (const float* volumeInput = ConnectedInput(context, 0))
        volumeTarget = SanitizeNormalized(volumeTarget + 0.5f * ModulationValue(volumeInput));
    mVolumeSmoother.SetTarget(volumeTarget);

    float* out = ConnectedOutput(context, 0);
    float* firstValue = ConnectedOutput(context, 1);
    float* const sustain = mSustainBuffer.data();
    const std::uint32_t capacity = static_cast<std::uint32_t>(mSustainBuffer.size());

    if (mControlRate) {
        // One step stands for the whole block; the sustain glide still advances per frame.
        float firstSustain = 0.0f;
        for (std::uint32_t start = 0; start < frames; start += capacity) {
            FillSustain(sustain, std::min(capacity, frames - start));
            if (start == 0)
                firstSustain = sustain[0];
        }
        const double scale = frames;
        in.attackIncrement *= scale;
        in.decayIncrement *= scale;
        in.releaseIncrement *= scale;
        in.sustainValue = firstSustain;
        mVolume = mVolumeSmoother.Next();
        const float value = FlushTiny(Step(in));
        if (firstValue != nullptr)
            firstValue[0] = value;
        if (out != nullptr)
            out[0] = FlushTiny(SanitizeNormalized(value) * mVolume);
    } else {
        // The work buffer holds one engine block; a longer block is walked in pieces.
        for (std::uint32_t start = 0; start < frames; start += capacity) {
            const std::uint32_t count = std::min(capacity, frames - start);
            if (mSegment == kSustainSegment && mVolumeSmoother.mCurrent == mVolumeSmoother.mTarget &&
                mSustainSmoother.mCurrent == mSustainSmoother.mTarget) {
                // Held with both smoothers on their targets: every frame has the same value, the
                // one the per-frame paths below would give each frame.
                mLevel = in.plainSustain;
                mVolume = static_cast<float>(mVolumeSmoother.mCurrent);
                const float value = FlushTiny(static_cast<float>(mSustainSmoother.mTarget));
                if (start == 0 && firstValue != nullptr)
                    firstValue[0] = value;
                if (out != nullptr)
                    FillBlock(out + start, count, FlushTiny(SanitizeNormalized(value) * mVolume));
                continue;
            }
            FillSustain(sustain, count);
            if (mSegment == kSustainSegment && mVolumeSmoother.mCurrent == mVolumeSmoother.mTarget) {
                // Held at a settled volume: only a note event, between blocks, leaves the sustain
                // segment, and a smoother on its target stays there and answers its value, so
                // these are Step's and Next's results without the serial chain per frame.
                mLevel = in.plainSustain;
                mVolume = static_cast<float>(mVolumeSmoother.mCurrent);
                for (std::uint32_t i = 0; i < count; ++i) {
                    const float value = FlushTiny(sustain[i]);
                    if (start + i == 0 && firstValue != nullptr)
                        firstValue[0] = value;
                    if (out != nullptr)
                        out[start + i] = FlushTiny(SanitizeNormalized(value) * mVolume);
                }
                continue;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                in.sustainValue = sustain[i];
                mVolume = mVolumeSmoother.Next();
                const float value = FlushTiny(Step(in));
                if (start + i == 0 && firstValue != nullptr)
                    firstValue[0] = value;
                if (out != nullptr)
                    out[start + i] = FlushTiny(SanitizeNormalized(value) * mVolume);
            }
        }
    }
    PublishState();
    return true;
}

void LoudnessEnvelope::PublishState()
{
    WritePlainQuietly(Parameter(kOutState), static_cast<float>(mSegment));
    WritePlainQuietly(Parameter(kOutStatePhase), static_cast<float>(mPhase));
}

} // namespace Kestova::dsp
