/*
 * Advances the phase, cycle count and triggers of a modulation generator block by block and hands
 * them to RenderOutput, which shapes the output. UpdateParameters first turns changed parameters
 * into plain members. DoProcess then tries two shortcuts that step the state without the full
 * pass. Failing those, it fills the rate buffer, places the block in the song, resynchronizes if
 * asked and runs free or tempo-synced steps. A block has one step per frame, or a single step at
 * control rate. The shortcuts and the step loops share the phases, counter and reference position,
 * so their arithmetic has to change together.
 */
#include "engine/voice/gen/IGenerator.h"

#include "basictools/Exception.h"
#include "engine/dsp/StereoBlock.h"
#include "engine/framework/BlockSize.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr std::int32_t kKindLinear = 1;
constexpr float kMiddleCInverse = 0.003822256f; // 1 / 261.6256 Hz
// 1 / 360, so 90 degrees becomes a phase offset of 0.25.
constexpr float kDegreesToCycles = 0.0027777778f;
// The highest rate any step accepts, in cycles per sample; keeps increments finite.
constexpr double kMaxCyclesPerStep = 1e6;

using phase::Frac;
using phase::FracFast;

// Covers an absent channel array and an index past its end; a null entry in the array also comes
// back as null, so callers need one test.
const float* InputOrNull(const ProcessContext& context, std::uint32_t index)
{
    if (context.mInputs == nullptr || index >= context.mInputsNb)
        return nullptr;
    return context.mInputs[index];
}

// A rate that cannot stall or poison a phase: NaN and negative rates count as 0.
float UsableRate(float rate)
{
    // The comparison is false for NaN, which therefore gives 0, while infinity is cut to 1e9.
    return rate > 0.0f ? std::min(rate, 1e9f) : 0.0f;
}

} // namespace

// Bars of four beats per cycle, not Hz: 0.5 means two cycles in a bar. The table is built at the
// first call and the reference stays valid afterwards.
const std::vector<float>& IGenerator::DefaultSyncedRates()
{
    static const std::vector<float> rates{8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
    return rates;
}

const std::vector<float>& IGenerator::TripletSyncedRates()
{
    static const std::vector<float> rates{4.0f,        2.0f,         1.0f,         0.5f,         1.0f / 3.0f,  0.25f,
                                          1.0f / 6.0f, 0.125f,       1.0f / 12.0f, 1.0f / 16.0f, 1.0f / 24.0f, 1.0f / 32.0f};
    return rates;
}

const std::vector<std::string>& IGenerator::GeneratorParameterNames()
{
    static const std::vector<std::string> names{"Mode",       "MidiSync",         "RateUnSynced",   "RateSynced",
                                                "RateSyncedType", "PhaseInit",    "KbTracking",     "KbTrackingAmount",
                                                "KbTrackingFreq", "GateIn",       "ControlRate",    "SppHardFollow",
                                                "Swing"};
    return names;
}

namespace {

// The common names come first, so a subclass's own parameters are numbered after them. Inserting a
// name in the common list shifts the index of those that follow.
std::vector<std::string> AllNames(const std::vector<std::string>& own)
{
    std::vector<std::string> names = IGenerator::GeneratorParameterNames();
    names.insert(names.end(), own.begin(), own.end());
    return names;
}

} // namespace

IGenerator::IGenerator(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs,
                       const std::vector<std::string>& subclassParameterNames)
    : UnitModule(std::move(name), maxInputs, maxOutputs, AllNames(subclassParameterNames)),
      mSyncedRates(DefaultSyncedRates())
{
    // The ranges are set before any block runs. The step count of kRateSynced is taken from
    // mSyncedRates, which the initializer list has already filled.
    SetParameterDiscreteRange(kMode, 3, 0.0f, 1.0f);
    InitParameter(kMidiSync, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kRateUnSynced, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameterDiscreteRange(kRateSynced, static_cast<std::uint32_t>(mSyncedRates.size()), 0.0f, 1.0f);
    SetParameterDiscreteRange(kRateSyncedType, 3, 0.0f, 1.0f);
    InitParameter(kPhaseInit, kKindLinear, 0.0f, 360.0f, 1.0f, 0.5f, false);
    InitParameter(kKbTracking, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kKbTracking, 0.0f);
    InitParameter(kKbTrackingAmount, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kKbTrackingFreq, kKindLinear, 1.0f, 40000.0f, 1.0f, 0.5f, false);
    InitParameter(kGateIn, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kControlRate, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kControlRate, 0.0f);
    InitParameter(kSppHardFollow, ModuleParameter::kKindPlain, 0.0f, 1.0f, 1.0f, 0.5f, false);
    // Percent, so that amount = plain / 100 = normalized reaches the whole useful range.
    InitParameter(kSwing, kKindLinear, 0.0f, 100.0f, 1.0f, 0.5f, false);
    SetParameter(kSwing, 0.0f);

    // Laid out for the engine's default rate, so that blocks can run before the first rate set-up.
    LayOutWorkBuffers(GetBlockSizeForSampleRate(0.0f));
}

// Replaces the table of bars per cycle. The current rate is not recomputed here; UpdateRate does
// that when UpdateParameters finds a rate or sync parameter changed.
void IGenerator::SetSyncedRates(const std::vector<float>& barsPerCycle)
{
    // all_of answers true for an empty list, hence the separate test. An empty table would leave
    // SyncedRateAt with no entry to read, and a rate of 0 would mean a division by zero in cycles
    // per beat.
    const bool usable = !barsPerCycle.empty() && std::all_of(barsPerCycle.begin(), barsPerCycle.end(), [](float r) {
        return std::isfinite(r) && r > 0.0f;
    });
    // The test comes before the assignment, so a refused table leaves the previous one in use.
    if (!usable)
        KESTOVA_THROW("Synced rate table must hold finite rates above 0.");
    mSyncedRates = barsPerCycle;
    SetParameterDiscreteRange(kRateSynced, static_cast<std::uint32_t>(mSyncedRates.size()), 0.0f, 1.0f);
}

// Asks for a restart rather than performing it: the phases themselves are set by Resync in the
// next full block, when the rate and song position are known.
void IGenerator::ResetPhase()
{
    std::fill(mPhase, mPhase + mBlockLength, 0.0f);
    std::fill(mCycle, mCycle + mBlockLength, 0.0f);
    // The first step crosses the phase offset and counts up to 0; the crossing one cycle later
    // gives 1. The step loops take a counter above 0 as a finished one-shot, so starting at -1
    // grants exactly one cycle.
    mCycleCounter = -1.0f;
    mReferencePosition = 0.0;
    mPositionOffset = 0.0;
    mResyncPending = true;
}

// Gives bars per cycle, scaled by the triplet or dotted factor. The last valid index is passed
// along as the limit for the table access.
float IGenerator::SyncedRateAt(float plainIndex) const
{
    const std::int32_t i = PlainToIndex(plainIndex, static_cast<std::int32_t>(mSyncedRates.size()) - 1);
    return mSyncedRates[static_cast<std::size_t>(i)] * mTypeFactor;
}

// The unit of mCurrentRate depends on mSync: bars per cycle when synced, Hz otherwise. A larger
// value is therefore slower in one case and faster in the other.
void IGenerator::UpdateRate()
{
    mCurrentRate = mSync ? SyncedRateAt(GetPlain(kRateSynced)) : UsableRate(GetPlain(kRateUnSynced));
}

// Converts the first entry of the rate buffer. At tempo 120 a synced rate of 2 bars gives 120 /
// 240 / 2 = 0.25 Hz. Paths that skip FillRateBuffer must leave a valid rate in that entry.
float IGenerator::GetCurrentRateHz() const
{
    const float rate = mRate[0];
    if (!mSync)
        return rate;
    return rate > 0.0f ? mTempo / 240.0f / rate : 0.0f;
}

void IGenerator::OnSampleRateChanged(float sampleRate)
{
    mSampleRate = sampleRate;
    // Makes KeepsSteadyRate compute its increment again, because the stored one was divided by the
    // old sample rate.
    mSteadyFrames = 0;
    mMinutesPerSample = 1.0 / 60.0 / static_cast<double>(sampleRate);
    // Beats per minute times minutes per sample: 120 at 48000 Hz gives about 0.0000417 beats per
    // sample.
    mBeatsPerSample = static_cast<double>(mTempo) * mMinutesPerSample;
    LayOutWorkBuffers(GetBlockSizeForSampleRate(sampleRate));
}

void IGenerator::LayOutWorkBuffers(std::uint32_t length)
{
    // An unchanged length keeps the buffer contents and pointers as they are.
    if (length == mBlockLength)
        return;
    mBlockLength = length;
    // One allocation holds four runs of the block length: rate, phase, trigger and cycle. The
    // assignment may move the storage, so the four pointers are derived again below, and it zeroes
    // the triggers, so the span of entries to clear is 0.
    mWork.assign(4 * static_cast<std::size_t>(length), 0.0f);
    mTriggerSpan = 0;
    mRate = mWork.data();
    mPhase = mRate + length;
    mTrigger = mPhase + length;
    mCycle = mTrigger + length;
}

void IGenerator::OnReset(bool /*markAllChanged*/)
{
    // A transport that is already running then counts as just started in the next full block.
    mLastPlaying = false;
    ResetPhase();
}

// The order matters: the mode is read before the gate test that depends on it, and the sync switch
// and type factor before UpdateRate, which uses both.
bool IGenerator::UpdateParameters(const ProcessContext& /*context*/)
{
    if (!AnyChangedFlag())
        return true; // every step below follows a changed flag
    if (IsChanged(kMode))
        mMode = PlainToIndex(GetPlain(kMode), 2);
    if (IsChanged(kMidiSync)) {
        mSync = GetPlain(kMidiSync) >= 0.5f;
        // Switching between free and synced moves to the other phase variable, so it has to be set
        // afresh by Resync.
        ResetPhase();
    }
    if (IsChanged(kMidiSync) || IsChanged(kRateUnSynced) || IsChanged(kRateSynced) || IsChanged(kRateSyncedType)) {
        if (IsChanged(kRateSyncedType)) {
            const std::int32_t type = PlainToIndex(GetPlain(kRateSyncedType), 2);
            mTypeFactor = type == 1 ? kTripletFactor : (type == 2 ? kDottedFactor : 1.0f);
        }
        UpdateRate();
    }
    if (IsChanged(kPhaseInit)) {
        const float offset = GetPlain(kPhaseInit) * kDegreesToCycles;
        // Moves both phases by the change in offset rather than restarting them. Going from 90 to
        // 180 degrees turns a phase of 0.3 into Frac(0.3 + 1.25) = 0.55. The added 1 keeps the sum
        // positive when the offset shrinks.
        const double shift = 1.0 + static_cast<double>(offset) - static_cast<double>(mPhaseOffset);
        mFreePhase = Frac(mFreePhase + shift);
        mSyncedPhase = Frac(mSyncedPhase + shift);
        mPhaseOffset = offset;
    }
    // A high gate restarts the cycle and releases a finished one-shot. It needs the changed flag,
    // so a gate that merely stays high does nothing. Mode 2 ignores the gate.
    if (IsChanged(kGateIn) && GetPlain(kGateIn) > 0.5f && mMode != 2) {
        mOneShotDone = false;
        ResetPhase();
    }
    if (IsChanged(kControlRate))
        mControlRate = GetPlain(kControlRate) >= 0.5f;
    if (IsChanged(kSppHardFollow))
        mSongFollow = GetPlain(kSppHardFollow) >= 0.5f;
    if (IsChanged(kSwing)) {
        // Whether swing is on follows the unclamped value, while the amount is kept between its
        // limits, since the step loops divide by both the amount and 1 minus the amount.
        mSwing = Parameter(kSwing).GetNormalized() > 0.0f;
        mSwingAmount = std::clamp(GetPlain(kSwing) * 0.01f, kMinSwing, kMaxSwing);
    }
    return true;
}

// The modulation is added on the normalized scale and limited there before mapping, so equal input
// moves follow the parameter's own curve.
float IGenerator::PlainAt(std::uint32_t index, float modulation)
{
    ModuleParameter& parameter = Parameter(index);
    const float normalized = SanitizeNormalized(parameter.GetNormalized() + modulation);
    return mPlainMemo.ToPlain(parameter, normalized);
}

// Writes one usable rate per step, in bars per cycle or Hz as mSync says. The per-sample case
// writes one per frame even when there is a single step, so frames must not exceed the block
// length; DoProcess checks that first.
void IGenerator::FillRateBuffer(const ProcessContext& context, std::uint32_t frames, std::uint32_t steps)
{
    const float* input = mRateInputMode == RateInputMode::kNone ? nullptr : InputOrNull(context, mRateInputIndex);
    if (input == nullptr) {
        std::fill(mRate, mRate + steps, mCurrentRate);
        return;
    }
    const std::uint32_t rateIndex = mSync ? kRateSynced : kRateUnSynced;
    if (mRateInputMode == RateInputMode::kPerBlock) {
        const float plain = PlainAt(rateIndex, input[0]);
        // One input value stands for the whole block, so the mapping runs once and the result is
        // repeated.
        std::fill(mRate, mRate + steps, mSync ? SyncedRateAt(plain) : UsableRate(plain));
        return;
    }
    ModuleParameter& parameter = Parameter(rateIndex);
    const float normalized = parameter.GetNormalized();
    for (std::uint32_t i = 0; i < frames; ++i)
        mRate[i] = SanitizeNormalized(normalized + input[i]);
    // The block mapping gets a multiple of four values and the rest are mapped singly: of 10
    // frames, 8 go through ToPlainBlock and 2 through ToPlain.
    const std::uint32_t whole = frames & ~3u;
    parameter.ToPlainBlock(mRate, mRate, whole);
    for (std::uint32_t i = whole; i < frames; ++i)
        mRate[i] = parameter.ToPlain(mRate[i]);
    for (std::uint32_t i = 0; i < frames; ++i)
        mRate[i] = mSync ? SyncedRateAt(mRate[i]) : UsableRate(mRate[i]);
}

// Answers the song position in beats for the block's first step. While playing it is the host's
// position; while stopped it is the reference position carried on by one step of f frames, so a
// synced cycle keeps moving.
double IGenerator::FollowSongPosition(const ProcessContext& context, bool playingChanged, double f)
{
    const bool playing = context.mPlaying;
    const float last = mLastSongPosition;
    // A position that is not finite counts as no movement.
    const float pos = std::isfinite(context.mSongPosition) ? context.mSongPosition : last;
    if (pos != last) {
        if ((!playingChanged || !playing) && pos < last && (mMode != 2 || playing)) {
            // A jump back: shift the positions by the jump so that the synced phase continues.
            const double jump = mBeatsPerSample * context.mFrames + static_cast<double>(last) - pos;
            mReferencePosition -= jump;
            // Shifting reference and offset alike keeps their difference. With an offset of 2 and
            // a last position of 8, the cycle stood 6 beats in; a jump to 4 in a block of 0.01
            // beats gives an offset of -2.01, and 4 + 2.01 = 6.01 continues it.
            if (mMode != 2)
                mPositionOffset -= jump;
        }
        // Positions before the song start are stored as 0.
        mLastSongPosition = std::max(pos, 0.0f);
    }
    const double stored = mLastSongPosition;
    // When the transport starts, the offset takes up the gap between the song position and where
    // the stopped clock would have been, so the cycle does not jump. The reference is then put one
    // step before the song position. Mode 2 is left out, as DoProcess restarts it with the song.
    if (playingChanged && mMode != 2) {
        if (playing)
            mPositionOffset += stored - (f * mBeatsPerSample + mReferencePosition);
        mReferencePosition = stored - mBeatsPerSample * f;
    }
    return playing ? stored : mReferencePosition + f * mBeatsPerSample;
}

// The factor that multiplies the speed of the steps; 1 means no tracking.
double IGenerator::TrackingFactor(const ProcessContext& context)
{
    if (!(Parameter(kKbTracking).GetNormalized() > 0.5f))
        return 1.0;
    double amount = 0.0;
    if (mKbAmountInputEnabled && mKbAmountInputIndex < context.mInputsNb) {
        const float* input = InputOrNull(context, mKbAmountInputIndex);
        amount = input != nullptr ? PlainAt(kKbTrackingAmount, input[0]) : GetPlain(kKbTrackingAmount);
    }
    // The lower limit of 1 Hz keeps the logarithm finite.
    const double keyHz = std::max(GetPlain(kKbTrackingFreq), 1.0f);
    double exponent = amount * 0.01 * std::log2(keyHz * static_cast<double>(kMiddleCInverse));
    // Synced cycles change speed by whole octaves, which keeps them on the beat grid: an exponent
    // of 0.7 becomes 1 and doubles the speed.
    if (mSync)
        exponent = std::nearbyint(exponent);
    // The clamp keeps the factor finite and above 0.
    return std::exp2(std::clamp(exponent, -60.0, 60.0));
}

// Places the phase for a restart. It runs after the rate buffer and song position are ready and
// before the first step, because it backs up by the length of that step.
void IGenerator::Resync(bool playing, bool playingChanged, double e, double f, double k, double w)
{
    const double rate0 = mRate[0];
    const double offset = mPhaseOffset;
    mPreviousStepRate = mRate[0];
    if (!mSync) {
        if (mMode == 2 && playing && !playingChanged) {
            // free-running with the transport: the phase carries on
        } else if (mMode == 0 && mOneShotDone) {
            // A finished one-shot rests just short of a full cycle past the offset, so the curve
            // shows its end and not its beginning.
            mFreePhase = Frac(offset + 0.999999);
        } else {
            // One step before the offset, so that the first step lands on it and starts a cycle.
            mFreePhase = offset - rate0 / mSampleRate * f * k * w;
        }
    } else {
        const double cyclesPerBeat = rate0 > 0.0 ? 0.25 / rate0 : 0.0;
        const double firstStep = mBeatsPerSample * k * w * f * cyclesPerBeat;
        mReferencePosition = e - f * mBeatsPerSample * k;
        if (mMode == 2 && playing) {
            mPositionOffset = 0.0;
            // Mode 2 takes its phase from the absolute song position, so the same place in the
            // song gives the same phase wherever playback began.
            mSyncedPhase = Frac(cyclesPerBeat * k * e + offset) - firstStep;
        } else {
            // With the offset at e, cycles are counted from this restart; at 0 they are counted
            // from the start of the song.
            mPositionOffset = mSongFollow && playing ? 0.0 : e;
            mSyncedPhase = mMode == 0 && mOneShotDone ? Frac(offset - 0.000001 + 1.0) : offset - firstStep;
        }
    }
    mResyncPending = false;
}

// Maps a position in cycles so that the first cycle of a pair takes 2s of its two units and the
// second the rest. With s = 0.75, position 4.75 becomes 4.5 and 5.5 becomes 5, so the second cycle
// starts half a unit late. With s = 0.5 nothing moves.
double IGenerator::SwingWarpWith(double position, double s)
{
    double q = 2.0 * (position / 2.0 - std::floor(position / 2.0)); // within the pair of cycles
    const double pairStart = position - q;
    q = q < 2.0 * s ? q / (2.0 * s) : (q - 2.0 * s) / (2.0 - 2.0 * s) + 1.0;
    return pairStart + q;
}

// The step loops keep the running state in locals and write it back once per block: the work
// buffers are float arrays the compiler must otherwise assume may alias the float members, and
// the mode and sync tests are fixed for the block. Every expression is the per-step one of the
// straightforward loop, evaluated in the same order, so the results are bit for bit the same.
bool IGenerator::AdvanceFreeRuns(std::uint32_t steps, double inc)
{
    double phase = mFreePhase;
    float counter = mCycleCounter;
    // Within these bounds a step is less than a quarter cycle and adding 1 to the float counter is
    // exact. A refusal happens before any member is written, so the caller can run the ordinary
    // loop.
    if (!(inc > 0x1p-40 && inc < 0.25) || !(std::fabs(counter) < 0x1p23f))
        return false;
    const double offset = mPhaseOffset;
    bool done = mOneShotDone;
    constexpr double kUlp = 0x1p-52; // of [1, 2)
    // Sums in [1, 2) lie on a grid of 2^-52, so adding the increment there amounts to adding it
    // rounded to that grid. That turns n additions into one multiplication with the same result.
    const double units = inc * 0x1p52; // inc / kUlp, exact: a power-of-two scaling
    const double whole = std::trunc(units);
    const double fraction = units - whole; // exact
    // An exact half rounds to the even neighbour, which depends on the sum so far, so no common
    // step exists and the steps are taken singly.
    const bool halfway = fraction == 0.5;
    const double step = (fraction < 0.5 ? whole : whole + 1.0) * kUlp;
    auto cycles = [offset](double u) { return static_cast<std::int64_t>(u - offset); };
    std::uint32_t left = steps;
    while (left > 0) {
        const double u = phase + 1.0;
        // The last test fails for a phase finer than the grid; such a phase takes a single step
        // below before a run can start.
        if (!halfway && phase >= 0.0 && phase < 1.0 && u - 1.0 == phase) {
            // The run: every step whose sum stays below 2 (the step reaching 2 goes alone).
            // Mostly the whole block fits: no division then.
            std::uint32_t n = left;
            if (!(u + static_cast<double>(n) * step < 2.0)) {
                // From a phase of 0.9 with a step of 0.03 the room is 0.1, so 3 steps run to 0.99
                // and the fourth, which wraps, goes alone. Limiting by the steps left comes before
                // the conversion, so a large quotient cannot overflow the integer.
                const double room = 2.0 - u; // exact
                n = static_cast<std::uint32_t>(std::min(room / step, static_cast<double>(left)));
            }
            // The division may round up, so the count is corrected against the sum itself. It can
            // reach 0, and the single step below then takes over.
            while (n > 0 && !(u + static_cast<double>(n) * step < 2.0))
                --n;
            if (n > 0) {
                const double end = u + static_cast<double>(n) * step; // exact: on the grid, below 2
                // Counts the crossings of the offset inside the run: the difference of the
                // truncated distances from it.
                for (std::int64_t w = cycles(end) - cycles(u); w > 0; --w) {
                    counter += 1.0f;
                    if (counter > 0.0f)
                        done = true;
                }
                phase = end - 1.0;
                left -= n;
                continue;
            }
        }
        if (phase::TruncationsDiffer(phase + 1.0 - offset, phase + 1.0 + inc - offset)) {
            counter += 1.0f;
            if (counter > 0.0f)
                done = true;
        }
        phase = FracFast(phase + 1.0 + inc);
        --left;
    }
    mFreePhase = phase;
    mCycleCounter = counter;
    mOneShotDone = done;
    return true;
}

// Advances free phase without filling the phase, cycle or trigger buffers. Every rate in the block
// must match the previous step's, bit for bit, since one increment then serves all steps.
bool IGenerator::AdvanceUnheard(std::uint32_t steps, double f, double k)
{
    const float rate = mPreviousStepRate;
    for (std::uint32_t i = 0; i < steps; ++i)
        if (std::bit_cast<std::uint32_t>(mRate[i]) != std::bit_cast<std::uint32_t>(rate))
            return false;
    // RunFreeSteps' increment, operand for operand.
    return AdvanceFreeRuns(steps, std::min(static_cast<double>(rate / mSampleRate) * f * k, kMaxCyclesPerStep));
}

bool IGenerator::CoastUnheard(const ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    // Leaves out whatever could change the speed or position during the block, the one-shot, which
    // may finish in it, and control rate, since the increment below is for one step per frame.
    if (mControlRate || mSync || mSwing || mMode == 0 || mResyncPending || context.mPlaying || mLastPlaying ||
        frames == 0 || frames > mBlockLength || Parameter(kKbTracking).GetNormalized() > 0.5f)
        return false;
    if (mRateInputMode != RateInputMode::kNone && InputOrNull(context, mRateInputIndex) != nullptr)
        return false;
    // FollowSongPosition and the tempo update change nothing.
    const float position = std::isfinite(context.mSongPosition) ? context.mSongPosition : mLastSongPosition;
    const bool tempoKept = context.mTempo == mTempo || !std::isfinite(context.mTempo) || context.mTempo < 0.0f;
    const auto rateBits = std::bit_cast<std::uint32_t>(mCurrentRate);
    // The first buffer entry is compared too: this path does not refill the buffer, yet
    // GetCurrentRateHz reads from it.
    if (position != mLastSongPosition || !tempoKept || std::bit_cast<std::uint32_t>(mPreviousStepRate) != rateBits ||
        std::bit_cast<std::uint32_t>(mRate[0]) != rateBits)
        return false;
    // One step per frame (f = k = 1), at the steady rate.
    const double inc = std::min(static_cast<double>(mCurrentRate / mSampleRate), kMaxCyclesPerStep);
    if (!AdvanceFreeRuns(frames, inc))
        return false;
    // The trigger entries the last steps set are cleared as a block clears them, and these steps
    // set none: the whole buffer is +0 from here (span 0). The phase and cycle buffers are written
    // again by the next block that is heard.
    if (mTriggerSpan > 0) {
        FillBlock(mTrigger, std::min(mTriggerSpan, mBlockLength), 0.0f);
        mTriggerSpan = 0;
    }
    // RunSteps' reference position: FollowSongPosition's first sum, then one per further step.
    mReferencePosition = phase::AddRepeated(mReferencePosition, mBeatsPerSample, frames);
    return true;
}

void IGenerator::RunFreeSteps(std::uint32_t steps, double f, double k)
{
    // AdvanceUnheard changes nothing when it refuses, so the full loop can start from the same
    // state.
    if (mOutputUnheard && mMode != 0 && !mSwing && AdvanceUnheard(steps, f, k))
        return;
    const double offset = mPhaseOffset;
    const bool oneShot = mMode == 0;
    const bool swing = mSwing;
    // The swing factors and the held phase only where they are used (two divisions and a trunc).
    const double evenSwing = swing ? 0.5 / mSwingAmount : 1.0;
    const double oddSwing = swing ? 0.5 / (1.0 - mSwingAmount) : 1.0;
    const float sampleRate = mSampleRate;
    const float* rate = mRate;
    float* phaseOut = mPhase;
    float* trigger = mTrigger;
    float* cycleOut = mCycle;
    double phase = mFreePhase;
    float counter = mCycleCounter;
    bool done = mOneShotDone;
    float previousRate = mPreviousStepRate;
    // The increment depends on the previous step's rate only: recomputed when that changes.
    float incrementRate = previousRate;
    double baseIncrement = std::min(static_cast<double>(incrementRate / sampleRate) * f * k, kMaxCyclesPerStep);
    const double heldPhase = oneShot ? Frac(offset + 0.999999) : 0.0;
    for (std::uint32_t i = 0; i < steps; ++i) {
        // A held one-shot repeats its phase and reports cycle 0; the counter keeps its value.
        if (oneShot && done) {
            phaseOut[i] = static_cast<float>(phase);
            cycleOut[i] = 0.0f;
            continue;
        }
        if (previousRate != incrementRate) {
            incrementRate = previousRate;
            baseIncrement = std::min(static_cast<double>(incrementRate / sampleRate) * f * k, kMaxCyclesPerStep);
        }
        double inc = baseIncrement;
        if (swing) {
            // The counter's parity picks the factor. An amount of 0.75 slows even cycles to 2/3
            // speed and doubles odd ones, so they last 1.5 and 0.5 cycles and a pair keeps its
            // length.
            const bool odd = 2.0 * Frac(counter * 0.5) >= 1.0;
            inc *= odd ? oddSwing : evenSwing;
        }
        // A trigger marks the phase passing the offset, not 0. With offset 0.25, phase 0.249 and
        // increment 0.002 the truncated values go from 0 to 1. The added 1 keeps both operands
        // positive around the offset.
        if (phase::TruncationsDiffer(phase + 1.0 - offset, phase + 1.0 + inc - offset)) {
            trigger[i] = 1.0f;
            counter += 1.0f;
            if (counter > 0.0f)
                done = true;
        }
        // The crossing that ends a one-shot is not the start of a new cycle, so its trigger is
        // taken back and the phase jumps to the held end. In other modes the flag is set as well
        // but does not stop the loop.
        if (oneShot && done) {
            phase = heldPhase;
            trigger[i] = 0.0f;
        } else {
            phase = FracFast(phase + 1.0 + inc);
        }
        phaseOut[i] = static_cast<float>(phase);
        cycleOut[i] = counter;
        // A rate takes effect one step after it is read; AdvanceUnheard and Resync rely on the
        // same delay.
        previousRate = rate[i];
    }
    mFreePhase = phase;
    mCycleCounter = counter;
    mOneShotDone = done;
    mPreviousStepRate = previousRate;
}

double IGenerator::CoastIncrementFor(std::uint32_t frames) const
{
    // RunFreeSteps' increment for one step of these frames at the previous step's rate, with no
    // key tracking (k = 1).
    const double f = static_cast<double>(frames);
    const double k = 1.0;
    return std::min(static_cast<double>(mPreviousStepRate / mSampleRate) * f * k, kMaxCyclesPerStep);
}

bool IGenerator::CanCoast(const ProcessContext& context)
{
    // A refusal leaves the stored increment as it was.
    if (!InCoastingContext(context))
        return false;
    // The same for every block that coasts from here.
    mCoastIncrement = CoastIncrementFor(context.mFrames);
    return true;
}

bool IGenerator::CoastsNext() const
{
    return CoastsNext(GetCoastState());
}

void IGenerator::CoastStep(std::uint32_t frames)
{
    // RunFreeSteps' single step with the previous step's rate (the rate buffer holds the same
    // rate again, so it stays the previous one), then RunSteps' reference position for a
    // stopped transport (FollowSongPosition's answer).
    CoastState state = GetCoastState();
    StepCoastState(state);
    SetCoastState(state);
    StepHeldReference(frames);
}

// Mode 0 accumulates its phase like a free one-shot. The other modes compare song positions
// counted in cycles and take the phase from the position at each cycle start, so rounding does not
// build up from cycle to cycle.
void IGenerator::RunSyncedSteps(std::uint32_t steps, double f, double k, double e)
{
    const double offset = mPhaseOffset;
    const double swingAmount = mSwingAmount;
    const bool swing = mSwing;
    const std::int32_t mode = mMode;
    const double beatsPerSample = mBeatsPerSample;
    const double positionOffset = mPositionOffset;
    const float* rate = mRate;
    float* phaseOut = mPhase;
    float* trigger = mTrigger;
    float* cycleOut = mCycle;
    double phase = mSyncedPhase;
    double reference = mReferencePosition;
    float counter = mCycleCounter;
    bool done = mOneShotDone;
    // Cycles per beat depend on the step's rate only: recomputed when that changes.
    float cycleRate = rate[0];
    // Rates are bars of four beats, so 1 bar gives 0.25 cycles per beat. A rate of 0 gives 0 and
    // the phase stands still.
    double cyclesPerBeat = cycleRate > 0.0f ? 0.25 / cycleRate * k : 0.0;
    for (std::uint32_t i = 0; i < steps; ++i) {
        if (mode == 0 && done) {
            phaseOut[i] = static_cast<float>(phase);
            cycleOut[i] = 0.0f;
        } else {
            if (rate[i] != cycleRate) {
                cycleRate = rate[i];
                cyclesPerBeat = cycleRate > 0.0f ? 0.25 / cycleRate * k : 0.0;
            }
            const double inc = std::min(cyclesPerBeat * f * beatsPerSample, kMaxCyclesPerStep);
            if (mode == 0) {
                if (phase::TruncationsDiffer(phase + 1.0 - offset, phase + 1.0 + inc - offset)) {
                    trigger[i] = 1.0f;
                    counter += 1.0f;
                    if (counter > 0.0f)
                        done = true;
                }
                cycleOut[i] = counter;
                if (done) {
                    phase = Frac(offset - 0.000001 + 1.0);
                    trigger[i] = 0.0f;
                    cycleOut[i] = 0.0f;
                } else {
                    phase = FracFast(phase + inc);
                }
            } else {
                // t is the previous step's place and u this step's, in cycles from the offset. At
                // one bar per cycle, moving from beat 3.999 to 4.001 gives 0.99975 and 1.00025:
                // the floors differ, so a cycle starts.
                double t = (reference - positionOffset) * cyclesPerBeat;
                double u = (e - positionOffset) * cyclesPerBeat;
                if (swing) {
                    t = SwingWarpWith(t, swingAmount);
                    u = SwingWarpWith(u, swingAmount);
                }
                cycleOut[i] = static_cast<float>(std::floor(u));
                if (std::floor(t) != std::floor(u)) {
                    trigger[i] = 1.0f;
                    phase = Frac(offset + u);
                    if (cycleOut[i] > 0.0f)
                        done = true;
                } else {
                    phase = FracFast(phase + inc);
                }
            }
            phaseOut[i] = static_cast<float>(phase);
        }
        // Runs for a held one-shot too, so the position stays current while the phase rests.
        reference = e;
        e += beatsPerSample;
    }
    mSyncedPhase = phase;
    mReferencePosition = reference;
    mCycleCounter = counter;
    mOneShotDone = done;
}

// On return the reference position is that of the last step, not the one after it, because
// FollowSongPosition adds the next step itself.
void IGenerator::RunSteps(std::uint32_t steps, double f, double k, double e)
{
    if (mSync) {
        RunSyncedSteps(steps, f, k, e);
        return;
    }
    RunFreeSteps(steps, f, k);
    double reference = mReferencePosition;
    // CoastUnheard replaces these repeated additions with AddRepeated, so a change to the sum here
    // has to be made there as well.
    for (std::uint32_t i = 0; i < steps; ++i) {
        reference = e;
        e += mBeatsPerSample;
    }
    mReferencePosition = reference;
}

// The step of a finished free one-shot at control rate: phase and counter rest, and the reference
// position is the one thing that moves. It refuses before touching anything if the transport,
// tempo, song position or a parameter could alter that.
bool IGenerator::AdvanceHeldOneShot(const ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    const bool songStill = !std::isfinite(context.mSongPosition) || context.mSongPosition == mLastSongPosition;
    if (mMode != 0 || !mOneShotDone || mSync || !mControlRate || mResyncPending || context.mPlaying ||
        mLastPlaying || context.mTempo != mTempo || !songStill || frames == 0 || frames > mBlockLength || NeedsUpdate() ||
        IsAnyChanged(0, GetParameterCount()))
        return false;
    // FollowSongPosition's answer for a stopped transport, then RunSteps' one step.
    StepHeldReference(frames);
    return true;
}

void IGenerator::CopyGeneratorState(const IGenerator& other)
{
    CopyUnitState(other);
    // Both generators need the same table and block sizes, because the copies below write the
    // other's full length into the storage already here.
    assert(mSyncedRates.size() == other.mSyncedRates.size() && mWork.size() == other.mWork.size());
    std::copy(other.mSyncedRates.begin(), other.mSyncedRates.end(), mSyncedRates.begin());
    mMode = other.mMode;
    mSync = other.mSync;
    mControlRate = other.mControlRate;
    mSongFollow = other.mSongFollow;
    mSwing = other.mSwing;
    mSwingAmount = other.mSwingAmount;
    mTypeFactor = other.mTypeFactor;
    mCurrentRate = other.mCurrentRate;
    mSampleRate = other.mSampleRate;
    mTempo = other.mTempo;
    mMinutesPerSample = other.mMinutesPerSample;
    mBeatsPerSample = other.mBeatsPerSample;
    mFreePhase = other.mFreePhase;
    mSyncedPhase = other.mSyncedPhase;
    mPhaseOffset = other.mPhaseOffset;
    mCycleCounter = other.mCycleCounter;
    mOneShotDone = other.mOneShotDone;
    mResyncPending = other.mResyncPending;
    mPreviousStepRate = other.mPreviousStepRate;
    mReferencePosition = other.mReferencePosition;
    mPositionOffset = other.mPositionOffset;
    mLastSongPosition = other.mLastSongPosition;
    mLastPlaying = other.mLastPlaying;
    mRateInputMode = other.mRateInputMode;
    mRateInputIndex = other.mRateInputIndex;
    mKbAmountInputEnabled = other.mKbAmountInputEnabled;
    mKbAmountInputIndex = other.mKbAmountInputIndex;
    std::copy(other.mWork.begin(), other.mWork.end(), mWork.begin()); // same layout: the pointers stay
    mPlainMemo = other.mPlainMemo;
    mTriggerSpan = other.mTriggerSpan;
    mCoastIncrement = other.mCoastIncrement;
    mSteadyFrames = 0; // computed again from the state taken
}

// Also refreshes mSteadyIncrement, which holds for a given frame count and rate.
bool IGenerator::KeepsSteadyRate(const ProcessContext& context)
{
    // FillRateBuffer would write the rate the last step already took, and no input moves it.
    if (mRateInputMode != RateInputMode::kNone && InputOrNull(context, mRateInputIndex) != nullptr)
        return false;
    // mCurrentRate is what the buffer would be filled with; comparing bits demands the identical
    // value, so the skipped fill would have changed nothing.
    const auto rateBits = std::bit_cast<std::uint32_t>(mCurrentRate);
    if (std::bit_cast<std::uint32_t>(mRate[0]) != rateBits || std::bit_cast<std::uint32_t>(mPreviousStepRate) != rateBits)
        return false;
    const std::uint32_t frames = context.mFrames;
    if (frames != mSteadyFrames || rateBits != mSteadyRateBits) {
        mSteadyIncrement = CoastIncrementFor(frames);
        mSteadyFrames = frames;
        mSteadyRateBits = rateBits;
    }
    return true;
}

// Takes a control-rate step without the full pass. All tests come before the phase, counter and
// reference position are written, so on false DoProcess can run the same block in full.
bool IGenerator::SteadyStep(const ProcessContext& context)
{
    if (!mSteadyAllowed)
        return false;
    const std::uint32_t frames = context.mFrames;
    // CanCoast's cases, with nothing for the parameter pass to do.
    if (NeedsUpdate() || AnyChangedFlag() || !InCoastingContext(context))
        return false;
    if (!KeepsSteadyRate(context))
        return false;
    CoastState state{mFreePhase, mSteadyIncrement, static_cast<double>(mPhaseOffset), mCycleCounter, mOneShotDone,
                     false, mMode == 0};
    const bool wraps = CoastWraps(state);
    // The counter is at 0 during the one cycle, so the next wrap ends it. The wrap that starts the
    // cycle goes from -1 to 0 and passes.
    if (state.oneShot && state.counter + 1.0f > 0.0f && wraps)
        return false; // the step that finishes a one-shot runs in full
    StepCoastState(state, wraps);
    SetCoastState(state);
    // FollowSongPosition's answer for a stopped transport, which RunSteps keeps.
    StepHeldReference(frames);
    return true;
}

bool IGenerator::ArmRest(const ProcessContext& context)
{
    // SteadyStep's tests on what this block left: a next block in the same context finds them so.
    if (!mSteadyAllowed || !KeepsRestState() || !InCoastingContext(context) || !KeepsSteadyRate(context))
        return false;
    const std::uint32_t frames = context.mFrames;
    // Beats covered by one block: 64 frames at tempo 120 and 48000 Hz are about 0.00267.
    mRestReferenceStep = static_cast<double>(frames) * mBeatsPerSample;
    return true;
}

void IGenerator::RenderSteady(const ProcessContext& context)
{
    ++mSteadyBlocks;
    // Clearing the first sample is enough, as RenderOutput is asked for a single frame below.
    for (std::uint32_t c = 0; context.mOutputs != nullptr && c < context.mOutputsNb; ++c)
        if (float* out = context.mOutputs[c])
            out[0] = 0.0f;
    ProcessContext stepContext = context;
    stepContext.mFrames = 1;
    RenderOutput(stepContext);
}

bool IGenerator::DoProcess(const ProcessContext& context)
{
    // The shortcuts come first and each does its own share of the block's work, so nothing below
    // may be needed by a block they accept.
    if (mOutputUnheard && CoastUnheard(context))
        return true;
    if (SteadyStep(context)) {
        RenderSteady(context);
        return true;
    }
    const std::uint32_t frames = context.mFrames;
    const std::uint32_t steps = mControlRate ? 1 : frames;
    const bool fits = frames > 0 && frames <= mBlockLength;
    // A block that fits has as many output values cleared as it has steps; one that is refused is
    // silenced over its whole length.
    for (std::uint32_t c = 0; context.mOutputs != nullptr && c < context.mOutputsNb; ++c)
        if (float* out = context.mOutputs[c])
            FillBlock(out, fits ? steps : frames, 0.0f);
    if (!fits)
        return frames == 0; // a block longer than the set-up block size is refused, silent
    // Frames per step: 64 for a control-rate block of 64 frames, otherwise 1.
    const double f = static_cast<double>(frames) / steps;
    // Entries from mTriggerSpan on are +0 already: only the ones the steps may have set are cleared.
    FillBlock(mTrigger, std::min(frames, mTriggerSpan), 0.0f);
    // A short block clears part of the old entries. After a span of 64, a block of 16 clears 0 to
    // 15 and the span stays 64, so the rest are still cleared later.
    if (frames >= mTriggerSpan)
        mTriggerSpan = 0;

    // A tempo that is negative or not finite is ignored and the last good one stays in force.
    if (context.mTempo != mTempo && std::isfinite(context.mTempo) && context.mTempo >= 0.0f) {
        mTempo = context.mTempo;
        mBeatsPerSample = static_cast<double>(mTempo) * mMinutesPerSample;
    }
    const bool playingChanged = context.mPlaying != mLastPlaying;
    if (playingChanged) {
        // Mode 2 starts over with the song. The request has to precede the resync test below to
        // take effect in this same block.
        if (context.mPlaying && mMode == 2)
            ResetPhase();
        mLastPlaying = context.mPlaying;
    }

    // The order is fixed: Resync reads the first rate, the song position and the tracking factor,
    // and the steps continue from what it sets.
    FillRateBuffer(context, frames, steps);
    const double e = FollowSongPosition(context, playingChanged, f);
    const double k = TrackingFactor(context);
    const double w = mSwing ? 0.5 / mSwingAmount : 1.0;
    if (mResyncPending)
        Resync(context.mPlaying, playingChanged, e, f, k, w);
    RunSteps(steps, f, k, e);
    // Takes the maximum so that entries a short block left uncleared stay inside the span.
    mTriggerSpan = std::max(mTriggerSpan, steps);

    ProcessContext stepContext = context;
    // RenderOutput sees the number of steps as its frame count, so at control rate it produces one
    // value.
    stepContext.mFrames = steps;
    RenderOutput(stepContext);
    return true;
}

} // namespace Kestova::dsp
