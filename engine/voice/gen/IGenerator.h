#pragma once

#include "engine/framework/PlainValueMemo.h"
#include "engine/framework/UnitModule.h"
#include "engine/voice/gen/PhaseMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// The phase engine shared by every periodic or one-shot generator (LFOs, function generators,
// the arpeggiator's clock). Each block it turns rate, tempo, transport and gate into four work
// buffers of one entry per step (rate, phase, trigger, cycle) and hands them to the subclass's
// RenderOutput, which writes the actual output.
//
// Contract for subclasses:
// - Their own parameters follow the 13 common ones (kParameterCount) in the name list given to
//   the constructor. The constructor leaves "RateUnSynced" and "KbTrackingAmount" as plain
//   0..1 parameters: the subclass (or its owner) sets their range and curve.
// - RenderOutput receives a copy of the block's context whose mFrames is the number of steps
//   (1 in control-rate mode, else the block's frames) and reads PhaseBuffer() (phase in [0, 1)
//   per step) and TriggerBuffer() (1 at a step where a cycle starts). Outputs arrive zeroed
//   for the step count.
// - An override of ResetPhase, OnSampleRateChanged, OnReset or UpdateParameters must call the
//   base version first.
// - Inputs: SetRateInput binds a rate-modulation input (added to the normalized rate), and
//   SetKbTrackingAmountInput a key-tracking-amount input; both are off in the base. A null
//   input pointer counts as not connected.
//
// Phases: the free phase and the synced phase are both accumulated in double; a float sum of
// per-sample increments of about 1e-5 cycles rounds each step to the float grid near 1 and runs
// slow rates fast by percents. Audio thread only; nothing allocates after OnSampleRateChanged.
class IGenerator : public UnitModule
{
public:
    enum ParameterIndex : std::uint32_t {
        kMode = 0, // 0 one-shot, 1 retrigger and cycle, 2 free-running with the transport
        kMidiSync,
        kRateUnSynced, // Hz
        kRateSynced, // index into the synced-rate table
        kRateSyncedType, // 0 straight, 1 triplet, 2 dotted
        kPhaseInit, // degrees
        kKbTracking,
        kKbTrackingAmount, // percent
        kKbTrackingFreq, // Hz of the key, written by the voice
        kGateIn,
        kControlRate,
        kSppHardFollow,
        kSwing, // percent 0..100: the share of a pair of cycles that the first one takes
        kParameterCount // the first index of a subclass's own parameters
    };

    enum class RateInputMode : std::int32_t { kNone = 0, kPerSample = 1, kPerBlock = 2 };

    static constexpr float kTripletFactor = 0.6666667f;
    static constexpr float kDottedFactor = 1.5f;
    static constexpr float kMinSwing = 0.01f; // swing amounts are clamped to [0.01, 0.99]
    static constexpr float kMaxSwing = 0.99f;

    // A discrete plain value as an index in 0..last; clamped before the conversion, so that a
    // wild plain value (1e30, NaN) cannot overflow it. NaN gives 0.
    static std::int32_t PlainToIndex(float plain, std::int32_t last)
    {
        if (!(plain > 0.0f))
            return 0;
        return plain < static_cast<float>(last) ? static_cast<std::int32_t>(plain) : last;
    }

    // The default synced-rate table, in whole notes (bars of 4/4) per cycle.
    static const std::vector<float>& DefaultSyncedRates();
    // The 12-entry table with the triplet rates (4 bars ... 1/32), which the functions and the
    // main LFO use instead of the default one.
    static const std::vector<float>& TripletSyncedRates();
    static const std::vector<std::string>& GeneratorParameterNames();

    IGenerator(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs,
               const std::vector<std::string>& subclassParameterNames);

    // Replaces the synced-rate table (bars per cycle) and makes "RateSynced" discrete over it.
    // Throws CException "Synced rate table must hold finite rates above 0." for an empty table
    // or an entry that is not a finite positive number.
    void SetSyncedRates(const std::vector<float>& barsPerCycle);
    const std::vector<float>& GetSyncedRates() const { return mSyncedRates; }

    // Clears the phase and cycle buffers, sets the cycle counter to -1 and the positions to 0,
    // and schedules a resync at the next block. Does not clear the one-shot-done state.
    virtual void ResetPhase();

    // The rate of the last block in Hz: tempo / 240 / bars per cycle when synced.
    float GetCurrentRateHz() const;
    bool IsSynced() const { return mSync; }
    bool IsControlRate() const { return mControlRate; }
    std::int32_t GetMode() const { return mMode; }
    float GetSwingAmount() const { return mSwingAmount; }
    bool IsSwingOn() const { return mSwing; }
    float GetCycleCounter() const { return mCycleCounter; }
    // "PhaseInit" in cycles (0..1): the phase at which each cycle starts.
    float GetPhaseOffset() const { return mPhaseOffset; }
    bool IsOneShotDone() const { return mOneShotDone; }
    // The transport position (beats) of the last step, and where the synced phase restarted.
    double GetReferencePosition() const { return mReferencePosition; }
    double GetPositionOffset() const { return mPositionOffset; }
    // The engine block length the work buffers hold, in frames.
    std::uint32_t GetBlockLength() const { return mBlockLength; }
    float GetSampleRate() const { return mSampleRate; }

    // Stands in for a block of a finished one-shot (mode 0, free rate, control rate) with no
    // parameter changed, no resync pending and the transport stopped, unchanged in tempo and
    // song position: such a block moves nothing but the reference position, which this
    // advances by the same arithmetic. Answers false, touching nothing, in every other case.
    // The work buffers keep the previous block's values.
    bool AdvanceHeldOneShot(const ProcessContext& context);
    // The reference-position step alone, for a block that AdvanceHeldOneShot accepted in the
    // same state and context as the last one.
    void StepHeldReference(std::uint32_t frames)
    {
        const double f = static_cast<double>(frames);
        mReferencePosition = mReferencePosition + f * mBeatsPerSample;
    }
    // StepHeldReference's increment (the same product), and the position it moves, for an owner
    // that steps many held generators from a compact copy and writes each result back.
    double HeldReferenceStep(std::uint32_t frames) const { return static_cast<double>(frames) * mBeatsPerSample; }
    void SetHeldReferencePosition(double position) { mReferencePosition = position; }

    // Coasting: a block in the same context as the last one (same frames, tempo and song
    // position, the transport stopped, the same rate input, no parameter changed) of a generator
    // running free at control rate, without swing, key tracking or a pending resync, moves only
    // the phase, the cycle counter, the step buffers' first entries and the reference position.
    // Whether the generator is in such a state for blocks in this context, the last block's (a
    // finished one-shot is not: it holds instead); asked after a block that ran, it keeps the
    // step's increment for the blocks that coast.
    bool CanCoast(const ProcessContext& context);
    // Whether the next such block steps without finishing a one-shot (that block must run).
    bool CoastsNext() const;
    // That block's steps, by RunFreeSteps' and RunSteps' arithmetic; for a generator that
    // CanCoast accepted before and CoastsNext now. The step buffers hold what the block leaves
    // there.
    void CoastStep(std::uint32_t frames);
    // The running values a coasting step moves (besides the reference position), for an owner
    // that steps many coasting generators from a compact copy and writes each result back.
    struct CoastState
    {
        double phase = 0.0;
        double increment = 0.0;
        double offset = 0.0;
        float counter = 0.0f;
        bool done = false;
        bool wrapped = false; // the last step started a cycle
        bool oneShot = false; // mode 0: a step that would finish it must run in full instead
    };
    CoastState GetCoastState() const
    {
        return {mFreePhase, mCoastIncrement, static_cast<double>(mPhaseOffset), mCycleCounter, mOneShotDone,
                mTrigger[0] > 0.5f, mMode == 0};
    }
    // Whether the step would start a cycle (RunFreeSteps' test, operand for operand), and
    // whether it may be taken (see CoastsNext).
    static bool CoastWraps(const CoastState& state)
    {
        return phase::TruncationsDiffer(state.phase + 1.0 - state.offset,
                                        state.phase + 1.0 + state.increment - state.offset);
    }
    static bool CoastsNext(const CoastState& state)
    {
        return !state.oneShot || !(state.counter + 1.0f > 0.0f) || !CoastWraps(state);
    }
    // CoastStep's arithmetic on the compact copy (the reference position apart).
    static void StepCoastState(CoastState& state) { StepCoastState(state, CoastWraps(state)); }
    // The same with CoastWraps(state) already known (an owner that tested CoastsNext first).
    static void StepCoastState(CoastState& state, bool wraps)
    {
        state.wrapped = wraps;
        if (state.wrapped) {
            state.counter += 1.0f;
            if (state.counter > 0.0f)
                state.done = true; // in a looping mode too, where nothing reads it
        }
        state.phase = phase::FracFast(state.phase + 1.0 + state.increment);
    }
    // Takes a compact copy's result: what CoastStep leaves in the running state and the step
    // buffers.
    void SetCoastState(const CoastState& state)
    {
        mFreePhase = state.phase;
        mCycleCounter = state.counter;
        mOneShotDone = state.done;
        mTrigger[0] = state.wrapped ? 1.0f : 0.0f;
        mPhase[0] = static_cast<float>(state.phase);
        mCycle[0] = state.counter;
    }

    // Steady blocks: while allowed, a control-rate block in the same context as the last one
    // (CanCoast's cases, with no parameter changed, no rate input connected and the rate as the
    // last step left it) takes CoastStep's arithmetic instead of the whole step pass, then clears
    // the outputs' first entries and renders as always. Every value it moves is the one the full
    // block gives. Off unless an owner allows it.
    void SetSteadyBlocksAllowed(bool allowed) { mSteadyAllowed = allowed; }
    // Blocks that took the steady step (for tests).
    std::uint64_t SteadyBlocks() const { return mSteadyBlocks; }

    // Rest blocks, for an owner that steps a generator at rest without its block pass. ArmRest,
    // after a block in `context`: whether another block in the same context would take the steady
    // step, and then it keeps that step's increment and reference-position step. While nothing
    // has reached the generator since (KeepsRestState) and the owner's context is the same, each
    // such block is RestWraps, RestFinishes (true: the block must run in full), TakeRestStep and
    // the render; every value moves as in the steady block. Also counted as a steady block.
    bool ArmRest(const ProcessContext& context);
    // Whether a block's tempo leaves the generator at `kept` (a tempo that is not finite or is
    // negative is not taken), and whether its song position leaves the reference where a block
    // at `kept` left it (one that is not finite is not followed).
    static bool KeepsTempo(float tempo, float kept) { return tempo == kept || !std::isfinite(tempo) || tempo < 0.0f; }
    static bool KeepsSongPosition(float position, float kept) { return !std::isfinite(position) || position == kept; }
    // No changed flag, no update due and no restart (ResetPhase) since the last block.
    bool KeepsRestState() const { return !NeedsUpdate() && !AnyChangedFlag() && !mResyncPending; }
    bool RestWraps() const
    {
        const double offset = mPhaseOffset;
        return phase::TruncationsDiffer(mFreePhase + 1.0 - offset, mFreePhase + 1.0 + mSteadyIncrement - offset);
    }
    // The step that finishes a one-shot runs in full.
    bool RestFinishes(bool wraps) const { return mMode == 0 && mCycleCounter + 1.0f > 0.0f && wraps; }
    void TakeRestStep(bool wraps)
    {
        if (wraps) {
            mCycleCounter += 1.0f;
            if (mCycleCounter > 0.0f)
                mOneShotDone = true; // in a looping mode too, where nothing reads it
        }
        mFreePhase = phase::FracFast(mFreePhase + 1.0 + mSteadyIncrement);
        mTrigger[0] = wraps ? 1.0f : 0.0f;
        mPhase[0] = static_cast<float>(mFreePhase);
        mCycle[0] = mCycleCounter;
        mReferencePosition = mReferencePosition + mRestReferenceStep; // StepHeldReference's sum
        ++mSteadyBlocks;
    }
    // A rest step at a zero increment from a phase it keeps: all but the reference position
    // holds its bits (a generator that took one rest step at this increment is there).
    bool RestStepHolds() const { return mSteadyIncrement == 0.0; }
    void TakeHeldRestStep()
    {
        mReferencePosition = mReferencePosition + mRestReferenceStep;
        ++mSteadyBlocks;
    }

    const float* PhaseBuffer() const { return mPhase; }
    const float* TriggerBuffer() const { return mTrigger; }
    const float* CycleBuffer() const { return mCycle; }
    const float* RateBuffer() const { return mRate; }

protected:
    // Writes the output for ctx.mFrames steps from the work buffers.
    virtual void RenderOutput(const ProcessContext& stepContext) = 0;
    // Current rate: the table entry times the type factor when synced, else plain "RateUnSynced".
    virtual void UpdateRate();

    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

    void SetRateInput(RateInputMode mode, std::uint32_t inputIndex)
    {
        mRateInputMode = mode;
        mRateInputIndex = inputIndex;
    }
    void SetKbTrackingAmountInput(bool enabled, std::uint32_t inputIndex)
    {
        mKbAmountInputEnabled = enabled;
        mKbAmountInputIndex = inputIndex;
    }
    void ClearLastPlaying() { mLastPlaying = false; }
    // While set, blocks of an owner that reads no output: a free-running looping generator at a
    // steady rate then takes its steps in exact runs (see AdvanceUnheard) and leaves the phase,
    // trigger and cycle buffers as they were; everything a later block reads moves as always.
    void SetOutputUnheard(bool unheard) { mOutputUnheard = unheard; }
    // A whole unheard block of a looping free generator at audio rate, with no rate row, key
    // tracking, swing or resync, the transport stopped and tempo and song position kept: the
    // runs, the trigger entries cleared and the reference position moved by its repeated sums,
    // without the block's buffers. False, touching nothing, in every other case.
    bool CoastUnheard(const ProcessContext& context);
    // The block's context is one CanCoast accepts: a control-rate free-running generator, the
    // transport stopped with tempo and song position kept, no swing, sync, key tracking or resync.
    bool InCoastingContext(const ProcessContext& context);
    // RunFreeSteps' phase increment for one step of `frames` at the previous step's rate.
    double CoastIncrementFor(std::uint32_t frames) const;
    // The steady block's step (see SetSteadyBlocksAllowed); false, touching nothing, outside its
    // cases (also while steady blocks are not allowed).
    bool SteadyStep(const ProcessContext& context);
    // The rate a steady or rest step takes: no rate input, and the rate the last step took is the
    // current one; the coasting increment kept for it (made again when the frames or rate moved).
    bool KeepsSteadyRate(const ProcessContext& context);
    // The rest of a steady block after its step: the outputs' first entries cleared, the render.
    void RenderSteady(const ProcessContext& context);
    // Takes the whole running state of a generator of the same type and set-up (same block
    // length and rate table): phases, counters, flags, rate, tempo and transport memory, the work
    // buffers' contents and the parameter records. Allocates nothing.
    void CopyGeneratorState(const IGenerator& other);

private:
    void LayOutWorkBuffers(std::uint32_t length);
    // Plain value of `index` at its normalized value plus `modulation`, clamped to 0..1.
    float PlainAt(std::uint32_t index, float modulation);
    float SyncedRateAt(float plainIndex) const;
    // Rates of the block's steps; only the per-sample input converts the whole block (its block
    // conversion must see the same groups of four as always).
    void FillRateBuffer(const ProcessContext& context, std::uint32_t frames, std::uint32_t steps);
    // Follows the host's song position; answers the position of the block's first step in beats.
    double FollowSongPosition(const ProcessContext& context, bool playingChanged, double f);
    double TrackingFactor(const ProcessContext& context);
    void Resync(bool playing, bool playingChanged, double e, double f, double k, double w);
    void RunSteps(std::uint32_t steps, double f, double k, double e);
    void RunFreeSteps(std::uint32_t steps, double f, double k);
    // RunFreeSteps' phase, cycle counter and one-shot flag for a looping generator without swing
    // whose rate stays the previous step's: within [1, 2) every rounded sum phase + 1 + inc adds
    // the same multiple of the binade's ulp (inc rounded to it, unless exactly halfway), and the
    // cycle test is monotonic in that sum, so a run of such steps is one exact multiply-add and
    // a comparison of its ends; the step that leaves the binade is taken as it is. Answers false,
    // touching nothing, where that does not hold.
    bool AdvanceUnheard(std::uint32_t steps, double f, double k);
    // AdvanceUnheard's runs at increment inc; false, touching nothing, outside their cases.
    bool AdvanceFreeRuns(std::uint32_t steps, double inc);
    void RunSyncedSteps(std::uint32_t steps, double f, double k, double e);
    // A position in cycles moved so that of each pair of cycles the first takes the swing share.
    static double SwingWarpWith(double position, double swingAmount);

    std::vector<float> mSyncedRates;
    std::int32_t mMode = 0;
    bool mSync = false;
    bool mControlRate = false;
    bool mSongFollow = false;
    bool mSwing = false;
    float mSwingAmount = 0.5f;
    float mTypeFactor = 1.0f;
    float mCurrentRate = 1.0f; // Hz when free, bars per cycle when synced

    float mSampleRate = 1.0f;
    float mTempo = 1.0f; // beats per minute
    double mMinutesPerSample = 1.0 / 60.0; // 1 / 60 / sample rate
    double mBeatsPerSample = 1.0 / 60.0;

    double mFreePhase = 0.0; // [0, 1)
    double mSyncedPhase = 0.0; // [0, 1)
    float mPhaseOffset = 0.0f; // "PhaseInit" / 360
    bool mOutputUnheard = false;
    float mCycleCounter = -1.0f;
    bool mOneShotDone = false;
    bool mResyncPending = true;
    float mPreviousStepRate = 1.0f;

    double mReferencePosition = 0.0; // beats, the position of the previous step
    double mPositionOffset = 0.0; // beats, where the synced phase restarted
    float mLastSongPosition = 0.0f;
    bool mLastPlaying = false;

    RateInputMode mRateInputMode = RateInputMode::kNone;
    std::uint32_t mRateInputIndex = 0;
    bool mKbAmountInputEnabled = false;
    std::uint32_t mKbAmountInputIndex = 0;

    // One allocation of 4 x block length floats, split into the four work buffers. The block
    // length is a multiple of 4, so each part starts 16-byte aligned for block conversion.
    std::vector<float> mWork;
    std::uint32_t mBlockLength = 0;
    dsp::PlainValueMemo mPlainMemo; // PlainAt's last answer
    float* mRate = nullptr;
    float* mPhase = nullptr;
    float* mTrigger = nullptr;
    std::uint32_t mTriggerSpan = 0; // every trigger entry from here on is +0
    double mCoastIncrement = 0.0; // a coasting block's phase step (see CanCoast)
    // The steady step's increment and what it was computed from (frames 0: none yet).
    double mSteadyIncrement = 0.0;
    std::uint32_t mSteadyFrames = 0;
    std::uint32_t mSteadyRateBits = 0;
    bool mSteadyAllowed = false;
    std::uint64_t mSteadyBlocks = 0;
    double mRestReferenceStep = 0.0; // StepHeldReference's product for the armed frames
    float* mCycle = nullptr;
};

// Inline: on the steady blocks' path, taken every block at rest.
inline bool IGenerator::InCoastingContext(const ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    const bool stepping = mMode == 1 || mMode == 2 || (mMode == 0 && !mOneShotDone);
    // A song position the block does not keep (before the start: it keeps 0) moves the
    // reference every block; so would a tempo it takes.
    const bool songStill = KeepsSongPosition(context.mSongPosition, mLastSongPosition);
    const bool tempoKept = KeepsTempo(context.mTempo, mTempo);
    // The trigger span is 1 after every control-rate block that covered it: the block clears
    // only the first entry.
    return stepping && !mSync && mControlRate && !mSwing && !mResyncPending && !mLastPlaying && !context.mPlaying &&
           songStill && tempoKept && mTriggerSpan == 1 && frames != 0 && frames <= mBlockLength &&
           !(Parameter(kKbTracking).GetNormalized() > 0.5f);
}

} // namespace Kestova::dsp
