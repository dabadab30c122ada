#include "engine/voice/func/FunctionGenerator.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr std::int32_t kKindLinear = 1;
constexpr std::int32_t kKindInverse = 15; // period linear in the normalized value

} // namespace

template <std::uint32_t N>
const std::vector<float>& FunctionGenerator<N>::FunctionSyncedRates()
{
    return IGenerator::TripletSyncedRates();
}

template <std::uint32_t N>
FunctionGenerator<N>::FunctionGenerator()
    : Observable<IGenerator>(std::string(), kInputCount, kOutputCount, Helper::OwnParameterNames())
{
    SetSyncedRates(FunctionSyncedRates());
    InitParameter(kRateUnSynced, kKindInverse, kMinRateHz, kMaxRateHz, kMinRateHz, kMaxRateHz, false);
    SetPlainParameter(kRateUnSynced, kMinRateHz);
    SetRateInput(RateInputMode::kPerBlock, 0);
    SetParameter(kControlRate, 1.0f);

    SetParameterDiscreteRange(kLastActivePointIndex, N, 0.0f, 1.0f);
    SetPlainParameter(kLastActivePointIndex, 2.0f);
    SetParameterDiscreteRange(kBipolar, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kFeedbackNextPoint, N, 0.0f, 1.0f);
    for (std::uint32_t k = 0; k + 1 < N; ++k)
        InitParameter(kTension + k, kKindLinear, -1000.0f, 1000.0f, 1.0f, 0.5f, false);
    InitParameter(kOutputValue, kKindLinear, -1.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kSmooth, kKindLinear, kMinSmooth, 1.0f, 1.0f, 0.5f, false);
    InitParameter(Helper::kAmount, kKindLinear, -1.0f, 1.0f, 1.0f, 0.5f, false);
    Reset(true);
}

template <std::uint32_t N>
void FunctionGenerator<N>::OnSampleRateChanged(float sampleRate)
{
    FinishCoasting(nullptr); // the coasted blocks came first (their owner renders its output)
    IGenerator::OnSampleRateChanged(sampleRate);
    mRate = sampleRate;
    mSamplesPerValue = 1;
    mSlew.mStepCount = 1;
    mSlew.mSampleRate = sampleRate;
    mSlew.UpdateCoefficients();
}

template <std::uint32_t N>
void FunctionGenerator<N>::OnReset(bool markAllChanged)
{
    // The table may be stale (parameters written since the last block): the reset level is
    // the curve the next block will run.
    FinishCoasting(nullptr); // the coasted blocks came first (their owner renders its output)
    this->UpdatePointTable();
    mHeldChecked = false;
    IGenerator::OnReset(markAllChanged);
    const float start = this->Polarized(this->CurveAt(0.0f).value);
    mSlew.mTarget = mSlew.mCurrent = start;
    mCurrentOutput = start;
    SetPlainParameter(kOutputValue, start);
}

template <std::uint32_t N>
void FunctionGenerator<N>::SetSlewTime(float smooth)
{
    const double time = static_cast<double>(kSmoothSecondsPerUnit) * smooth;
    mSlew.mTime = std::max(time, Smoother::kMinTime);
    mSlew.UpdateCoefficients();
}

template <std::uint32_t N>
bool FunctionGenerator<N>::UpdateParameters(const ProcessContext& context)
{
    IGenerator::UpdateParameters(context);
    if (!AnyChangedFlag())
        return true; // every step below follows a changed flag
    // The table is a function of its parameters alone: rebuilt only when one of them changed.
    if (this->IsTableChanged())
        this->UpdatePointTable();
    if (IsChanged(kSmooth))
        SetSlewTime(std::clamp(GetPlain(kSmooth), kMinSmooth, 1.0f)); // plain writes are unchecked
    if (IsChanged(kGateIn) && Parameter(kGateIn).GetNormalized() <= 0.5f) {
        SetPlainParameter(kFeedbackNextPoint, 0.0f);
        SetPlainParameter(kFeedbackPositionInSegment, 0.0f);
    }
    return true;
}

template <std::uint32_t N>
bool FunctionGenerator<N>::DoProcess(const ProcessContext& context)
{
    mBlockFrames = context.mFrames;
    mHeldChecked = false;
    return IGenerator::DoProcess(context);
}

template <std::uint32_t N>
bool FunctionGenerator<N>::RunHeldBlock(const ProcessContext& context, float* out)
{
    // The rendered block would re-write "GateOut" 0 and "OutputValue" with the values they hold
    // and keep the slew where it is; anything else runs in full.
    // A one-shot still in its cycle (every generator for its first cycle after a reset) fails
    // the first test that can fail it.
    if (GetMode() != 0 || !IsOneShotDone() || context.mFrames != mBlockFrames)
        return false;
    if (!mHeldChecked &&
        (mSlew.mCurrent != mSlew.mTarget || mLastValueCount != 1 || mSamplesPerValue != std::max(mBlockFrames, 1u) ||
         static_cast<double>(mCurrentOutput) != mSlew.mCurrent || GetPlain(kGateOut) != 0.0f ||
         GetPlain(kOutputValue) != mCurrentOutput || !IsOneShotDone() ||
         static_cast<double>(HeldEndValue()) != mSlew.mTarget))
        return false;
    if (!AdvanceHeldOneShot(context))
        return false;
    mHeldChecked = true;
    if (out != nullptr)
        out[0] = mCurrentOutput;
    return true;
}

template <std::uint32_t N>
bool FunctionGenerator<N>::CanCoast(const ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    // Every value a curve takes lies within -1..1, so a slew step that covers twice the
    // largest jump always lands on its target.
    constexpr double kJumpingIncrement = 4.0;
    return !mCoastPending && IGenerator::CanCoast(context) && !HasObservers() && frames == mBlockFrames &&
           mLastValueCount == 1 && mSamplesPerValue == frames && mSlew.mIncrement > kJumpingIncrement &&
           mSlew.mCurrent == mSlew.mTarget && !IsLoopRangeActive();
}

template <std::uint32_t N>
void FunctionGenerator<N>::FinishCoasting(float* out)
{
    if (!mCoastPending)
        return;
    mCoastPending = false;
    float* outputs[1] = {out};
    ProcessContext stepContext;
    stepContext.mFrames = 1;
    stepContext.mOutputs = out != nullptr ? outputs : nullptr;
    stepContext.mOutputsNb = out != nullptr ? 1u : 0u;
    RenderOutput(stepContext);
    // The last coasted block's end cleared every changed flag: the render's, and any a write
    // before that block had set. (Its owner renders before anything writes to it again.)
    ClearChangedFlags();
}

template <std::uint32_t N>
void FunctionGenerator<N>::CopyStateFrom(const FunctionGenerator& other)
{
    CopyGeneratorState(other);
    Helper::operator=(other);
    mCurrentOutput = other.mCurrentOutput;
    mLastValueCount = other.mLastValueCount;
    mSamplesPerValue = other.mSamplesPerValue;
    mBlockFrames = other.mBlockFrames;
    mRate = other.mRate;
    mSlew = other.mSlew;
    mHeldChecked = other.mHeldChecked;
    mCoastPending = other.mCoastPending;
    mLoopRangeOn = other.mLoopRangeOn;
    mLoopStart = other.mLoopStart;
    mLoopEnd = other.mLoopEnd;
    mLoopTurns = other.mLoopTurns;
}

template <std::uint32_t N>
void FunctionGenerator<N>::SetLoopRange(bool on, std::uint32_t start, std::uint32_t end)
{
    // The coasted blocks ran with the range as it was.
    FinishCoasting(nullptr);
    mLoopRangeOn = on;
    mLoopStart = std::min(start, N - 1);
    mLoopEnd = std::min(end, N - 1);
}

template <std::uint32_t N>
bool FunctionGenerator<N>::IsLoopRangeActive() const
{
    if (!mLoopRangeOn || GetMode() == 0)
        return false;
    const auto last = static_cast<std::uint32_t>(this->GetLastActivePoint());
    const std::uint32_t end = std::min(mLoopEnd, last);
    return mLoopStart < end && this->PositionOf(end) - this->PositionOf(mLoopStart) > kMinLoopLength;
}

template <std::uint32_t N>
float FunctionGenerator<N>::LoopedPosition(float phase, float cycle, bool& wrapped)
{
    const auto last = static_cast<std::uint32_t>(this->GetLastActivePoint());
    const double start = this->PositionOf(mLoopStart);
    const double end = this->PositionOf(std::min(mLoopEnd, last));
    // The curve position unrolled over the cycles since the restart: a cycle begins at the start
    // phase, so a phase below it belongs to the cycle's second part, past position 1.
    // Before the first cycle starts (cycle -1, the restart's block) the position is the start.
    const double p = phase;
    const double offset = GetPhaseOffset();
    const double unrolled = cycle < 0.0f ? offset : static_cast<double>(cycle) + p + (p < offset ? 1.0 : 0.0);
    std::int64_t turns = -1;
    auto position = static_cast<float>(unrolled);
    if (unrolled >= end) {
        const double span = end - start;
        const double past = unrolled - end;
        const double whole = std::floor(past / span);
        turns = static_cast<std::int64_t>(whole);
        position = static_cast<float>(std::clamp(start + (past - whole * span), start, end));
        if (!(position < this->PositionOf(std::min(mLoopEnd, last)))) // rounded onto the end: a turn
            position = this->PositionOf(mLoopStart);
    }
    wrapped = wrapped || turns != mLoopTurns;
    mLoopTurns = turns;
    return position;
}

template <std::uint32_t N>
void FunctionGenerator<N>::ResetPhase()
{
    IGenerator::ResetPhase();
    mLoopTurns = -1;
    mSlew.mTarget = this->Polarized(this->CurveAt(0.0f).value);
    mCurrentOutput = Helper::FlushTiny(mSlew.Next());
    mSlew.mCurrent = mCurrentOutput;
    SetPlainParameter(kFeedbackNextPoint, 0.0f);
    SetPlainParameter(kFeedbackPositionInSegment, 0.0f);
    SetPlainParameter(kOutputValue, mCurrentOutput);
}

template <std::uint32_t N>
float FunctionGenerator<N>::Evaluate(float position)
{
    const typename Helper::CurvePoint point = this->CurveAt(position);
    SetPlainParameter(kFeedbackNextPoint, static_cast<float>(point.nextPoint));
    SetPlainParameter(kFeedbackPositionInSegment, point.positionInSegment);
    return this->Polarized(point.value);
}

template <std::uint32_t N>
float FunctionGenerator<N>::HeldEndValue()
{
    const auto last = static_cast<std::uint32_t>(this->GetLastActivePoint());
    const bool endShared = last > 0 && this->PositionOf(last) == this->PositionOf(last - 1);
    return this->Polarized(this->LevelOf(endShared ? last - 1 : last));
}

template <std::uint32_t N>
void FunctionGenerator<N>::RenderOutput(const ProcessContext& stepContext)
{
    const std::uint32_t values = stepContext.mFrames;
    // The slew step is per value; a value stands for the whole block at control rate, so the
    // limit is scaled by the samples it covers to keep a full-scale glide at 0.3 x "Smooth" s.
    const std::uint32_t samplesPerValue = values > 0 ? std::max(mBlockFrames / values, 1u) : 1u;
    if (values != mLastValueCount || samplesPerValue != mSamplesPerValue) {
        mLastValueCount = values;
        mSamplesPerValue = samplesPerValue;
        mSlew.mStepCount = samplesPerValue;
        mSlew.UpdateCoefficients();
    }
    float* out = stepContext.mOutputs != nullptr && stepContext.mOutputsNb > 0 ? stepContext.mOutputs[0] : nullptr;
    if (out != nullptr)
        std::fill(out, out + values, 0.0f);

    const float* trigger = TriggerBuffer();
    const float* phase = PhaseBuffer();
    const float* cycle = CycleBuffer();
    const bool looped = IsLoopRangeActive();
    // Within a loop range a cycle ends where the position goes back to the range's start.
    bool wrapped = !looped && std::any_of(trigger, trigger + values, [](float t) { return t > 0.5f; });
    const bool ended = GetMode() == 0 && IsOneShotDone();
    for (std::uint32_t j = 0; j < values; ++j) {
        // A phase just below 1 in double may round to 1.0f: that is the start of the next cycle.
        const float position = looped ? LoopedPosition(phase[j], cycle[j], wrapped) : phase[j] < 1.0f ? phase[j] : 0.0f;
        mSlew.mTarget = ended ? HeldEndValue() : Evaluate(position);
        mCurrentOutput = Helper::FlushTiny(mSlew.Next());
        mSlew.mCurrent = mCurrentOutput;
        if (out != nullptr)
            out[j] = mCurrentOutput;
    }
    SetPlainParameter(kGateOut, ended || wrapped ? 0.0f : 1.0f);
    SetPlainParameter(kOutputValue, mCurrentOutput);
}

template class FunctionGenerator<16>;

} // namespace Kestova::dsp
