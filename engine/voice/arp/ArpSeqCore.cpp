#include "engine/voice/arp/ArpSeqCore.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/framework/Clock.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::int32_t kKindLinear = 1;
constexpr double kTwoPow32 = 4294967296.0;

// "Realign" entries in steps; truncated to whole ticks (0.5 switches realigning off).
constexpr std::array<float, 6> kRealignTable{0.0f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

std::vector<std::string> BuildOwnNames()
{
    // The retrigger mode and the repeated-keys switch have names of their own: two blank names
    // would leave the second unreachable by name, which is how the plug-in binds parameters.
    std::vector<std::string> names{"ArpSeqMode",   "ArpMode",      "RetriggerMode", "RepeatedKeys",
                                   "GateClockOut", "GateStartOut", "Hold",          "PitchScale",
                                   "PitchScaleTranspose", "UserScale"};
    for (int k = 1; k <= 12; ++k)
        names.push_back("UserScaleWeight" + std::to_string(k));
    names.insert(names.end(), {"VelocityAmount", "PolyRhythm", "Realign", "RealignFeedback"});
    for (int k = 1; k <= 6; ++k)
        names.push_back("SeqLength" + std::to_string(k));
    for (int k = 1; k <= 6; ++k)
        names.push_back("UpdateGUI" + std::to_string(k));
    names.insert(names.end(), {"Randomize", "Apply", "RandomizeRate"});
    for (int k = 1; k <= 6; ++k)
        names.push_back("Random" + std::to_string(k) + "_Amount");
    names.push_back("RandomFeedback");
    for (int k = 1; k <= 6; ++k)
        names.push_back("ClockDivider" + std::to_string(k));
    for (int k = 1; k <= 6; ++k)
        names.push_back("CurrentStep" + std::to_string(k));
    names.insert(names.end(), {"Pitch1", "PitchDev1", "Octave1", "OctaveDev1", "Velocity1", "VelocityDev1",
                               "TrigProba1", "TrigProbaDev1", "GateLength1", "GateLengthDev1", "Slide1",
                               "SlideDev1", "OctaveRepeat", "ColumnLocked1"});
    return names;
}

} // namespace

const std::vector<std::string>& ArpSeqCore::OwnParameterNames()
{
    static const std::vector<std::string> names = BuildOwnNames();
    return names;
}

ArpSeqCore::ArpSeqCore() : ModuleContainer("ArpSeq", kInputCount, 0, OwnParameterNames())
{
    static_assert(kOwnParameterCount == 74);
    SetParameterDiscreteRange(kArpSeqMode, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kArpMode, 7, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRetriggerMode, 3, 0.0f, 1.0f);
    SetPlainParameter(kRetriggerMode, 2.0f);
    SetParameterDiscreteRange(kRepeatedKeys, 2, 0.0f, 1.0f);
    SetPlainParameter(kRepeatedKeys, 1.0f);
    SetParameterDiscreteRange(kHold, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kPitchScale, ArpScale::kScaleCount, 0.0f, 1.0f);
    SetParameterDiscreteRange(kUserScale, 4096, 0.0f, 1.0f);
    SetParameter(kVelocityAmount, 1.0f);
    SetParameterDiscreteRange(kPolyRhythm, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRealign, static_cast<std::uint32_t>(kRealignTable.size()), 0.0f, 1.0f);
    for (std::uint32_t lane = 0; lane < kLaneCount; ++lane) {
        SetParameterDiscreteRange(kSeqLength1 + lane, 1, 1.0f, 1.0f);
        SetParameterDiscreteRange(kClockDivider1 + lane, 16, 1.0f, 1.0f);
        SetParameterDiscreteRange(kCurrentStep1 + lane, 1, 0.0f, 1.0f);
        InitParameter(LaneDeviationIndex(lane), kKindLinear, -1.0f, 1.0f, 1.0f, 0.5f, false);
    }
    SetParameterDiscreteRange(kRandomize, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kApply, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRandomizeRate, 9, 0.0f, 1.0f);
    SetParameterDiscreteRange(kPitch1, 12, 0.0f, 1.0f);
    InitParameter(kOctave1, kKindLinear, -1.0f, 1.0f, 1.0f, 0.5f, false);
    SetPlainParameter(kOctave1, 0.0f);
    SetParameterDiscreteRange(kVelocity1, 127, 1.0f, 1.0f);
    SetParameter(kTrigProba1, 1.0f);
    InitParameter(kGateLength1, MappingTools::kMappingExponential, 0.05f, 4.0f, 2.2998f, 0.5f, false);
    SetParameterDiscreteRange(kOctaveRepeat, 6, 1.0f, 1.0f);

    mUserWeights.fill(1);
    SeedRandom(SoundSeed("ArpSeq"));
    Reset(true);
}

std::int32_t ArpSeqCore::PlainInt(std::uint32_t index, std::int32_t lowest, std::int32_t highest)
{
    const float v = Plain(index);
    if (!(v > static_cast<float>(lowest)))
        return lowest;
    return v < static_cast<float>(highest) ? static_cast<std::int32_t>(v) : highest;
}

float ArpSeqCore::BoundedPlain(std::uint32_t index)
{
    ModuleParameter& parameter = Own(index);
    const float low = std::min(parameter.mLowerBound, parameter.mUpperBound);
    const float high = std::max(parameter.mLowerBound, parameter.mUpperBound);
    const float v = parameter.GetPlain();
    if (!(v >= low)) // also NaN
        return low;
    return v < high ? v : high;
}

// ---------------------------------------------------------------------------------------------
// Notes and lists

void ArpSeqCore::Emit(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    mOutput->PushMidi(status, data1 & 0x7F, data2 & 0x7F);
}

bool ArpSeqCore::StopPlayingAt(std::uint32_t position)
{
    if (position >= mPlaying.Count() || mOutput->IsFull())
        return false;
    const ArpNote& note = mPlaying[position];
    Emit(static_cast<std::uint8_t>(kNoteOff | note.channel), note.note, 0);
    mPlaying.RemoveAt(position);
    return true;
}

void ArpSeqCore::HandleInput(const EventQueue& input)
{
    for (const QueuedEvent& event : input) {
        if (event.mType != kEventTypeMidi)
            continue;
        const std::uint8_t kind = event.mStatus & 0xF0;
        if (kind != kNoteOn && kind != kNoteOff)
            continue;
        const std::uint8_t channel = event.mStatus & 0x0F;
        if (event.mData1 > 127) {
            ++mMalformedEvents;
            continue;
        }
        if (kind == kNoteOn && event.mData2 > 0) {
            if (event.mData2 > 127)
                ++mMalformedEvents;
            NoteOn(channel, event.mData1, std::min<std::uint8_t>(event.mData2, 127));
        } else {
            NoteOff(channel, event.mData1);
        }
    }
}

void ArpSeqCore::NoteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity)
{
    if (mArrivals.Empty() && mHeld.Empty())
        mArrivalCounter = 0;
    if (mHoldActive && mMode != 0 && mArrivals.Empty())
        mReleaseCheck = true; // a new chord replaces the latched one
    if (mMode == 0)
        Emit(static_cast<std::uint8_t>(kNoteOn | channel), note, velocity);
    else if (mHeld.Empty())
        Restart();
    ++mArrivalCounter;
    const auto arrival = static_cast<std::int32_t>(mArrivalCounter);
    const ArpNote key{note, velocity, channel, arrival, 0.0f};
    const std::uint32_t existing = Plain(kRepeatedKeys) <= 0.5f ? mHeld.Find(note, channel) : mHeld.Count();
    if (existing < mHeld.Count()) {
        mHeld[existing].velocity = velocity;
        mHeld[existing].arrival = arrival;
    } else {
        mHeld.Add(key);
    }
    mArrivals.Add(key);
    RebuildExpanded();
}

void ArpSeqCore::NoteOff(std::uint8_t channel, std::uint8_t note)
{
    std::int32_t arrival = 0;
    const std::uint32_t position = mArrivals.Find(note, channel);
    if (position < mArrivals.Count()) {
        arrival = mArrivals[position].arrival;
        mArrivals.RemoveAt(position);
        if (mHoldActive)
            return; // the key stays latched
    }
    mHeld.RemoveAt(mHeld.Find(note, channel, arrival));
    RebuildExpanded();
    if (mMode == 0)
        Emit(static_cast<std::uint8_t>(kNoteOff | channel), note, 0);
}

void ArpSeqCore::RebuildExpanded()
{
    mExpanded.Clear();
    const std::int32_t copies = PlainInt(kOctaveRepeat, 1, 6);
    for (std::int32_t k = 0; k < copies; ++k) {
        for (std::uint32_t i = 0; i < mHeld.Count(); ++i) {
            const ArpNote& key = mHeld[i];
            // At most 127 + 5 x 12: fits the 8-bit field; notes above 127 are never played.
            mExpanded.Add({static_cast<std::uint8_t>(key.note + 12 * k), key.velocity, key.channel, 0, 0.0f});
        }
    }
}

void ArpSeqCore::Restart()
{
    Clock().SetParameter(IGenerator::kGateIn, 0.0f);
    Clock().SetParameter(IGenerator::kGateIn, 1.0f);
    mFlushPlaying = true;
    // Unsigned on purpose: with nothing held the next step wraps to 0.
    mLaneSteps[0] = (mMode == 1 ? mHeld.Count() : LaneLength(0)) - 1u;
    for (std::uint32_t lane = 1; lane < kLaneCount; ++lane)
        mLaneSteps[lane] = LaneLength(lane) - 1u;
    for (std::uint32_t lane = 0; lane < kLaneCount; ++lane)
        mLaneSubCounters[lane] = Divider(lane) - 1u;
    mRealignCounter = mRealignPeriod - 1u;
    mRandomiseCounter = mRandomisePeriod - 1u;
    mPhase = 0.0f;
    mCycleCount = 0;
    mStartPending = true;
}

void ArpSeqCore::OnReset(bool markAllChanged)
{
    if (markAllChanged)
        mRandom = mSeed;
    Restart();
    mResetAll = !mArrivals.Empty() || !mHeld.Empty() || !mPlaying.Empty();
    mArrivalCounter = 0;
    mIdleOutputsHeld = false;
    mIdleOutputsChecked = false;
}

// ---------------------------------------------------------------------------------------------
// Parameters

bool ArpSeqCore::UpdateParameters(const ProcessContext& context)
{
    // Every step below waits for a changed parameter, pending scale weights or a connected
    // transpose input; without any the pass only ends the engine's pitch write.
    const bool inputConnected = context.mInputs != nullptr && context.mInputsNb > 1 && context.mInputs[1] != nullptr;
    if (!inputConnected && !mWeightsChanged && !AnyOwnChanged()) {
        mEngineWrotePitch = false;
        return true;
    }
    if (Changed(kArpSeqMode)) {
        const std::int32_t mode = PlainInt(kArpSeqMode, 0, 1);
        if (mode == 0 && !mHeld.Empty())
            mResendHeld = true; // the held keys sound directly again
        if (mMode == 0 && mode != 0)
            mFlushHeld = true; // their direct notes stop
        mMode = mode;
        Restart();
    }
    if (Changed(kArpMode))
        mArpMode = PlainInt(kArpMode, kAsPlayed, kRandom);
    if (Changed(kRetriggerMode))
        mRetriggerMode = PlainInt(kRetriggerMode, 0, 2);
    if (Changed(kHold)) {
        mHoldActive = Plain(kHold) >= 0.5f;
        if (!mHoldActive)
            mReleaseCheck = true;
    }
    if (Changed(kPolyRhythm)) {
        mPolyRhythm = PlainInt(kPolyRhythm, 0, 1) == 1;
        for (std::uint32_t lane = 0; lane < kLaneCount; ++lane)
            mLaneSteps[lane] = static_cast<std::uint32_t>(PlainInt(kCurrentStep1 + (mPolyRhythm ? lane : 0), 0, 1 << 30));
    }
    if (Changed(kRealign))
        mRealignPeriod = static_cast<std::uint32_t>(kRealignTable[static_cast<std::size_t>(
            PlainInt(kRealign, 0, static_cast<std::int32_t>(kRealignTable.size()) - 1))]);
    UpdateLaneParameters(context);
    for (std::uint32_t lane = 0; lane < kLaneCount; ++lane) {
        if (!Changed(kClockDivider1 + lane))
            continue;
        const std::uint32_t divider = Divider(lane);
        mLaneSteps[lane] = mCycleCount / divider;
        mLaneSubCounters[lane] = mCycleCount % divider;
        if (lane == kLaneTrigger)
            mEveryTickTrigger = divider == 1;
    }
    if (Changed(kRandomizeRate)) {
        // Entries 0 to 4 are fractions of a step, which truncate to 0: off.
        static constexpr std::array<std::uint32_t, 9> kPeriods{0, 0, 0, 0, 0, 1, 2, 4, 8};
        mRandomisePeriod = kPeriods[static_cast<std::size_t>(PlainInt(kRandomizeRate, 0, 8))];
    }
    if (Changed(kOctaveRepeat))
        RebuildExpanded();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Block processing

std::uint32_t ArpSeqCore::LaneLength(std::uint32_t lane)
{
    return static_cast<std::uint32_t>(PlainInt(kSeqLength1 + (mPolyRhythm ? lane : 0), 1, 16));
}

std::uint32_t ArpSeqCore::Divider(std::uint32_t lane)
{
    return static_cast<std::uint32_t>(PlainInt(kClockDivider1 + lane, 1, 16));
}

std::uint32_t ArpSeqCore::PatternLength() const
{
    const std::uint32_t n = mExpanded.Count();
    std::uint32_t m = n;
    if (mArpMode == kUpDown)
        m = n >= 2 ? 2 * n - 2 : 1;
    else if (mArpMode == kUpDownRepeat)
        m = 2 * n;
    return std::max<std::uint32_t>(m, 1);
}

std::uint32_t ArpSeqCore::NextRandom()
{
    std::uint32_t x = mRandom;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    mRandom = x;
    return x;
}

std::uint32_t ArpSeqCore::RunClock(const ProcessContext& context)
{
    ArpSeqPhaseHelper& clock = Clock();
    float* rateInput[1] = {context.mInputs != nullptr && context.mInputsNb > 0 ? context.mInputs[0] : nullptr};
    ProcessContext clockContext = context;
    clockContext.mInputs = rateInput;
    clockContext.mInputsNb = 1;
    clockContext.mSideChainInputs = nullptr;
    clockContext.mSideChainInputsNb = 0;
    clockContext.mOutputs = nullptr;
    clockContext.mOutputsNb = 0;
    clockContext.mMidiInput = nullptr;
    clockContext.mOutputEvents = nullptr;
    const std::uint32_t frames = context.mFrames;
    if (!clock.Process(clockContext) || frames == 0 || frames > clock.GetBlockLength())
        return 0; // a refused block starts no step
    const float* trigger = clock.TriggerBuffer();
    std::uint32_t ticks = 0;
    for (std::uint32_t i = 0; i < frames; ++i)
        ticks += trigger[i] > 0.0f ? 1u : 0u;
    const std::uint32_t last = (clock.IsControlRate() ? 1u : frames) - 1u;
    mPhase = clock.PhaseBuffer()[last];
    const float cycle = clock.CycleBuffer()[last];
    mCycleCount = cycle > 0.0f ? static_cast<std::uint32_t>(std::min(cycle, 4.0e9f)) : 0u;
    return ticks;
}

void ArpSeqCore::WriteIdleZero(std::uint32_t index)
{
    // An output that already holds a written +0 (plain newer, no links) would take the write
    // unchanged: same value, same state, no changed mark.
    if (!HoldsWrittenZero(index))
        WritePlain(index, 0.0f);
}

namespace {

constexpr std::array<std::uint32_t, ArpSeqCore::kLaneCount + 4> kIdleOutputs = {
    ArpSeqCore::kCurrentStep1,     ArpSeqCore::kCurrentStep1 + 1, ArpSeqCore::kCurrentStep1 + 2,
    ArpSeqCore::kCurrentStep1 + 3, ArpSeqCore::kCurrentStep1 + 4, ArpSeqCore::kCurrentStep1 + 5,
    ArpSeqCore::kRealignFeedback,  ArpSeqCore::kRandomFeedback,   ArpSeqCore::kGateClockOut,
    ArpSeqCore::kGateStartOut};

} // namespace

bool ArpSeqCore::IdleOutputsHoldZero()
{
    bool all = true;
    for (const std::uint32_t index : kIdleOutputs)
        all = all && HoldsWrittenZero(index);
    return all;
}

void ArpSeqCore::WriteIdleOutputs()
{
    // Mostly every one holds its +0 already: one pass that only reads, then the writes.
    if (!IdleOutputsHoldZero())
        for (const std::uint32_t index : kIdleOutputs)
            WriteIdleZero(index);
    mIdleOutputsChecked = true; // the writes above cleared it
}

bool ArpSeqCore::AdvanceSteps(std::uint32_t ticks, const ProcessContext& context)
{
    if (mRealignPeriod != 0) {
        const std::uint64_t sum = static_cast<std::uint64_t>(mRealignCounter) + ticks;
        mRealigned = sum >= mRealignPeriod;
        mRealignCounter = static_cast<std::uint32_t>(sum % mRealignPeriod);
        WritePlain(kRealignFeedback, static_cast<float>(mRealignCounter) / static_cast<float>(mRealignPeriod));
    }
    bool triggerDue = false;
    for (std::uint32_t lane = 0; lane < kLaneCount; ++lane) {
        const std::uint32_t divider = Divider(lane);
        const std::uint64_t sub = static_cast<std::uint64_t>(mLaneSubCounters[lane]) + ticks;
        const auto q = static_cast<std::uint32_t>(sub / divider);
        mLaneSubCounters[lane] = mRealigned ? 0u : static_cast<std::uint32_t>(sub % divider);
        const std::uint32_t p = mRealigned ? 0u : mLaneSteps[lane] + q;
        if (lane == kLanePitch && mMode == 1) {
            mLaneSteps[lane] = p % PatternLength(); // the position in the arpeggio
            continue;
        }
        const std::uint32_t f = p % LaneLength(lane);
        if (lane == kLaneTrigger)
            triggerDue = mEveryTickTrigger || f != mLaneSteps[lane];
        mLaneSteps[lane] = f;
        WritePlain(kCurrentStep1 + lane, static_cast<float>(f));
    }
    if (mRandomisePeriod != 0) {
        const std::uint64_t sum = static_cast<std::uint64_t>(mRandomiseCounter) + ticks;
        mRandomiseCounter = static_cast<std::uint32_t>(sum % mRandomisePeriod);
        if (sum >= mRandomisePeriod) {
            Randomise();
            UpdateLaneValues(context, true);
        }
        WritePlain(kRandomFeedback, static_cast<float>(mRandomiseCounter) / static_cast<float>(mRandomisePeriod));
    }
    return triggerDue;
}

void ArpSeqCore::BuildOrder(std::uint32_t count)
{
    const std::uint32_t n = std::min(count, ArpNoteList::kCapacity);
    for (std::uint32_t i = 0; i < n; ++i)
        mOrder[i] = static_cast<std::uint8_t>(mArpMode == kReversed ? n - 1 - i : i);
    mOrderLength = n;
    if (mArpMode == kAsPlayed || mArpMode == kReversed)
        return;
    // Stable insertion sort: equal notes keep their list order. At most 128 entries.
    const bool descending = mArpMode == kDown;
    for (std::uint32_t i = 1; i < n; ++i) {
        const std::uint8_t entry = mOrder[i];
        const std::uint8_t note = mExpanded[entry].note;
        std::uint32_t j = i;
        while (j > 0 && (descending ? mExpanded[mOrder[j - 1]].note < note : mExpanded[mOrder[j - 1]].note > note)) {
            mOrder[j] = mOrder[j - 1];
            --j;
        }
        mOrder[j] = entry;
    }
    if (mArpMode == kUpDown) {
        for (std::uint32_t i = n >= 2 ? n - 2 : 0; i >= 1 && i < n; --i)
            mOrder[mOrderLength++] = mOrder[i];
    } else if (mArpMode == kUpDownRepeat) {
        for (std::uint32_t i = n; i-- > 0;)
            mOrder[mOrderLength++] = mOrder[i];
    }
}

void ArpSeqCore::PlayStep()
{
    const std::uint32_t n = mExpanded.Count();
    if (n == 0)
        return;
    std::uint32_t index = 0;
    if (mArpMode == kRandom) {
        const double r = NextRandom() / kTwoPow32;
        index = static_cast<std::uint32_t>(std::lround(r * static_cast<double>(n - 1)));
    } else {
        BuildOrder(n);
        // The step was wrapped with this block's pattern length; the modulo only guards the table.
        index = mOrder[mLaneSteps[kLanePitch] % mOrderLength];
    }
    const ArpNote& base = mExpanded[std::min(index, n - 1)];
    const float octave = LaneForNote(kLaneOctave);
    const std::int32_t note = base.note + 12 * static_cast<std::int32_t>(std::trunc(2.0f * octave));
    if (note < 0 || note > 127)
        return;
    const float gate = LaneForNote(kLaneGate);

    std::uint32_t same = 0;
    while (same < mPlaying.Count() && mPlaying[same].note != note)
        ++same;
    const bool alreadyPlaying = same < mPlaying.Count();
    if (mRetriggerMode == 1 && alreadyPlaying) {
        mPlaying[same].gate = gate; // the playing note is extended, not restarted
        return;
    }
    if (mRetriggerMode != 1) {
        if (alreadyPlaying)
            StopPlayingAt(same);
        if (mRetriggerMode == 0) {
            for (std::uint32_t i = 0; i < mPlaying.Count();)
                if (!StopPlayingAt(i))
                    ++i;
        }
    }

    const float v = LaneForNote(kLaneVelocity);
    const float amount = BoundedPlain(kVelocityAmount);
    const float blended = std::trunc((static_cast<float>(base.velocity) - v) * amount + v);
    const auto velocity = static_cast<std::uint8_t>(std::clamp(blended, 1.0f, 127.0f)); // NaN: 1
    mSlide = LaneForNote(kLaneSlide);
    // A note the playing list cannot track would never be stopped: it is not started.
    if (mPlaying.Full() || mOutput->IsFull())
        return;
    mPlaying.Add({static_cast<std::uint8_t>(note), velocity, base.channel, base.note, gate});
    Emit(static_cast<std::uint8_t>(kNoteOn | base.channel), static_cast<std::uint8_t>(note), velocity);
}

bool ArpSeqCore::Process(const ProcessContext& context)
{
    // What a container block would do here: the parameter pass finds nothing to apply and only
    // ends the engine's pitch write (none pending), the block takes no input, flushes nothing,
    // writes the idle outputs and leaves the clock (same transport), and no changed mark is left
    // to clear.
    // The module's own part of that was settled after the last block (mIdleOutputsHeld).
    const bool quiet = mIdleOutputsHeld && context.mOutputEvents == mOutput && context.mOutputEvents != nullptr &&
                       context.mPlaying == mLastPlaying &&
                       (context.mMidiInput == nullptr || context.mMidiInput->Size() == 0) &&
                       !(context.mInputs != nullptr && context.mInputsNb > 1 && context.mInputs[1] != nullptr) &&
                       AcceptsChannels(context);
    // A read may have left an idle output's normalized value the newer one: that block writes
    // it, as a container block (which clears the changed mark a write may leave).
    if (quiet && (mIdleOutputsChecked || (mIdleOutputsChecked = IdleOutputsHoldZero()))) {
        ++mQuietBlocks;
        return true;
    }
    mIdleOutputsHeld = false;
    mIdleOutputsChecked = false; // the block may read them
    const bool processed = ModuleContainer::Process(context);
    // Only the calls above the block (writes, set-ups, resets) change any of this until the
    // next block: settled once here instead of in every quiet block's test.
    mIdleOutputsHeld = mIdleOutputsHeld && mQuietBlocksAllowed && !NeedsUpdate() && !mEngineWrotePitch &&
                       !mWeightsChanged && !mFlushHeld && !mResetAll && !mFlushPlaying && !mReleaseCheck &&
                       !mResendHeld && mPlaying.Empty() && (mMode == 0 || mHeld.Empty()) && !AnyOwnChanged();
    return processed;
}

bool ArpSeqCore::DoProcess(const ProcessContext& context)
{
    if (context.mOutputEvents != nullptr) {
        mOutput = context.mOutputEvents;
    } else {
        mDiscard.Clear();
        mOutput = &mDiscard;
    }
    if (std::exchange(mReleaseKeys, false))
        while (!mArrivals.Empty()) // each note-off takes one arrival away
            NoteOff(mArrivals[0].channel, mArrivals[0].note);
    if (context.mMidiInput != nullptr)
        HandleInput(*context.mMidiInput);

    if (mFlushHeld || mResetAll) {
        for (std::uint32_t i = 0; i < mHeld.Count(); ++i)
            Emit(static_cast<std::uint8_t>(kNoteOff | mHeld[i].channel), mHeld[i].note, 0);
        if (mResetAll) {
            mHeld.Clear();
            mArrivals.Clear();
            mExpanded.Clear();
        }
        mFlushHeld = false;
    }
    if (mFlushPlaying || mResetAll) {
        for (std::uint32_t i = 0; i < mPlaying.Count();)
            if (!StopPlayingAt(i))
                ++i;
        mFlushPlaying = !mPlaying.Empty(); // what did not fit is stopped at the next block
    }
    if (mReleaseCheck) {
        for (std::uint32_t i = 0; i < mHeld.Count();) {
            const ArpNote key = mHeld[i];
            if (mArrivals.Find(key.note, key.channel, key.arrival) < mArrivals.Count()) {
                ++i;
                continue;
            }
            if (mMode == 0)
                Emit(static_cast<std::uint8_t>(kNoteOff | key.channel), key.note, 0);
            mHeld.RemoveAt(i);
        }
        RebuildExpanded();
        mReleaseCheck = false;
    }
    if (mResendHeld && !mResetAll) {
        for (std::uint32_t i = 0; i < mHeld.Count(); ++i)
            Emit(static_cast<std::uint8_t>(kNoteOn | mHeld[i].channel), mHeld[i].note, mHeld[i].velocity);
        mResendHeld = false;
    }
    mResetAll = false;

    if (mPlaying.Empty() && (mMode == 0 || mHeld.Empty())) {
        WriteIdleOutputs();
        if (context.mPlaying != mLastPlaying) {
            RunClock(context);
            mLastPlaying = context.mPlaying;
        }
        mIdleOutputsHeld = true;
        return true;
    }

    const std::uint32_t ticks = RunClock(context);
    mRealigned = false;
    if (ticks > 0) {
        for (std::uint32_t i = 0; i < mPlaying.Count(); ++i)
            mPlaying[i].gate -= 1.0f;
        if (mMode != 0 && !mHeld.Empty()) {
            const bool triggerDue = AdvanceSteps(ticks, context);
            const double r = NextRandom() / kTwoPow32;
            const float p = LaneForNote(kLaneTrigger);
            if (triggerDue && p != 0.0f && r <= static_cast<double>(p) && !mHeld.Empty())
                PlayStep();
        }
        if (mStartPending && mLaneSteps[kLanePitch] == 0) {
            mStartPending = false;
            mStartPulse = true;
        }
    }
    for (std::uint32_t i = 0; i < mPlaying.Count();) {
        if (mPlaying[i].gate <= mPhase && StopPlayingAt(i))
            continue;
        ++i;
    }
    WritePlain(kGateClockOut, mPhase <= 0.5f ? 1.0f : 0.0f);
    WritePlain(kGateStartOut, mStartPulse || mRealigned ? 1.0f : 0.0f);
    mStartPulse = false;
    return true;
}

} // namespace Kestova::dsp
