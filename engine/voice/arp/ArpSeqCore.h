#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/framework/EventQueue.h"
#include "engine/voice/arp/ArpNoteList.h"
#include "engine/voice/arp/ArpScale.h"
#include "engine/voice/arp/ArpSeqPhaseHelper.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::dsp {

// The arpeggiator and step sequencer between the MIDI input and the voice allocation, as the
// body of ArpSeq<N>. Each block it reads the note-ons and note-offs of the context's MIDI input
// list, keeps the keys held, and appends the note-offs and note-ons the voices are to play to
// the context's output event list (type MIDI, offset 0, at most 254 entries). Mode 0 passes
// the notes through (with an optional latch); mode 1 plays one note per step of its clock,
// chosen from the held keys by the arpeggio order and shaped by six one-column lanes (pitch,
// octave, velocity, trigger probability, gate length, slide).
//
// Parameter indices 0-12 are the clock's, 13-86 the module's own (container index = local
// index). Inputs: 0 clock rate modulation, 1 "PitchScaleTranspose" modulation. No outputs.
// Audio thread only; processing never allocates (all lists and the order table are fixed
// arrays in the object).
class ArpSeqCore : public ModuleContainer<ArpSeqPhaseHelper>
{
public:
    enum ParameterIndex : std::uint32_t {
        kArpSeqMode = IGenerator::kParameterCount, // 13: 0 pass-through, 1 arpeggiator
        kArpMode, // 14: order, see ArpOrder
        kRetriggerMode, // 15: 0 one note at a time, 1 extend a playing note, 2 restart it
        kRepeatedKeys, // 16: above 0.5 a repeated key is held twice
        kGateClockOut,
        kGateStartOut,
        kHold,
        kPitchScale, // 20
        kPitchScaleTranspose,
        kUserScale,
        kUserScaleWeight1, // 23..34, pitch classes 0..11
        kVelocityAmount = kUserScaleWeight1 + 12, // 35
        kPolyRhythm,
        kRealign,
        kRealignFeedback,
        kSeqLength1, // 39..44
        kUpdateGui1 = kSeqLength1 + 6, // 45..50
        kRandomize = kUpdateGui1 + 6, // 51
        kApply,
        kRandomizeRate,
        kRandom1Amount, // 54..59
        kRandomFeedback = kRandom1Amount + 6, // 60
        kClockDivider1, // 61..66
        kCurrentStep1 = kClockDivider1 + 6, // 67..72
        kPitch1 = kCurrentStep1 + 6, // 73: lane values and deviations alternate up to 84
        kPitchDev1,
        kOctave1,
        kOctaveDev1,
        kVelocity1,
        kVelocityDev1,
        kTrigProba1,
        kTrigProbaDev1,
        kGateLength1,
        kGateLengthDev1,
        kSlide1,
        kSlideDev1,
        kOctaveRepeat, // 85
        kColumnLocked1, // 86
        kParameterCount
    };

    // Lanes in order; they also number the lane parameters ("ClockDivider" 1..6 is lane 0..5).
    static constexpr std::uint32_t kLanePitch = 0;
    static constexpr std::uint32_t kLaneOctave = 1;
    static constexpr std::uint32_t kLaneVelocity = 2;
    static constexpr std::uint32_t kLaneTrigger = 3;
    static constexpr std::uint32_t kLaneGate = 4;
    static constexpr std::uint32_t kLaneSlide = 5;
    static constexpr std::uint32_t kLaneCount = 6;

    enum ArpOrder : std::int32_t { kAsPlayed = 0, kReversed, kUp, kDown, kUpDown, kUpDownRepeat, kRandom };

    static constexpr std::uint32_t kOwnParameterCount =
        static_cast<std::uint32_t>(kParameterCount) - static_cast<std::uint32_t>(IGenerator::kParameterCount);
    static constexpr std::uint32_t kInputCount = 2;
    // Modes 4 and 5 walk the sorted keys up and down: up to 2 x 128 entries.
    static constexpr std::uint32_t kMaxOrderLength = 2 * ArpNoteList::kCapacity;

    static const std::vector<std::string>& OwnParameterNames();
    static std::uint32_t LaneValueIndex(std::uint32_t lane) { return kPitch1 + 2 * lane; }
    static std::uint32_t LaneDeviationIndex(std::uint32_t lane) { return kPitchDev1 + 2 * lane; }

    ArpSeqCore();

    ArpSeqPhaseHelper& Clock() { return GetMember<0>(); }

    // Reseeds the random source (seeded from the module's name at construction); a full reset
    // (Reset with all parameters marked changed) starts the sequence over from the last seed.
    void SeedRandom(std::uint32_t seed)
    {
        mSeed = seed != 0 ? seed : 0x9E3779B9u;
        mRandom = mSeed;
    }

    const ArpNoteList& Arrivals() const { return mArrivals; }
    const ArpNoteList& Held() const { return mHeld; }
    const ArpNoteList& Playing() const { return mPlaying; }
    const ArpNoteList& Expanded() const { return mExpanded; }
    const ArpScale& Scale() const { return mScale; }
    float GetLaneValue(std::uint32_t lane) const { return mLaneValues[lane]; }
    float GetPitchPosition() const { return mPitchPosition; }
    float GetSlideValue() const { return mSlide; }
    std::uint32_t GetLaneStep(std::uint32_t lane) const { return mLaneSteps[lane]; }
    bool IsHoldActive() const { return mHoldActive; }
    // At the start of the next block, ahead of its input, every key still down is let go as its
    // note-off would let it go (a key stays latched while "Hold" is on).
    void ReleaseKeys()
    {
        mReleaseKeys = true;
        mIdleOutputsHeld = false;
    }
    // Malformed input note events: a note above 127 (ignored) or a velocity above 127 (read as 127).
    std::uint32_t GetMalformedEventCount() const { return mMalformedEvents; }
    // The lane values and deviations ("Pitch1" .. "SlideDev1") this module wrote since the last
    // call, bit k for index kPitch1 + k; the set is emptied. What the module writes there (a
    // quantised pitch, drawn deviations, applied values) is news for whoever shows them.
    std::uint32_t TakeLaneWrites() { return std::exchange(mLaneWrites, 0u); }
    static constexpr std::uint32_t kLaneParameterCount = 2 * kLaneCount;

    // Every write reaches the records the idle outputs live in: it ends the quiet blocks below.
    // A read may leave a record's plain value no longer the newer one (and a record handed out
    // may be read or written later), so reads, handed-out records and link changes make the next
    // block check the idle outputs again.
    bool SetParameter(std::uint32_t index, float normalized) override
    {
        mIdleOutputsHeld = false;
        mIdleOutputsChecked = false;
        return ModuleContainer::SetParameter(index, normalized);
    }
    bool SetPlainParameter(std::uint32_t index, float plain) override
    {
        mIdleOutputsHeld = false;
        mIdleOutputsChecked = false;
        return ModuleContainer::SetPlainParameter(index, plain);
    }
    float GetParameter(std::uint32_t index) override
    {
        mIdleOutputsChecked = false;
        return ModuleContainer::GetParameter(index);
    }
    ModuleParameter* FindParameter(std::uint32_t index)
    {
        mIdleOutputsChecked = false;
        return ModuleContainer::FindParameter(index);
    }
    ModuleParameter& OwnParameterAt(std::uint32_t index)
    {
        mIdleOutputsChecked = false;
        return ModuleContainer::OwnParameterAt(index);
    }
    void SetParameterLinks(std::uint32_t ownIndex, std::vector<std::uint32_t> indices)
    {
        mIdleOutputsChecked = false;
        ModuleContainer::SetParameterLinks(ownIndex, std::move(indices));
    }
    // A record's new set-up marks it changed, as a write does.
    void InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                       float argument2, bool inverted)
    {
        mIdleOutputsHeld = false;
        mIdleOutputsChecked = false;
        ModuleContainer::InitParameter(index, kind, min, max, argument1, argument2, inverted);
    }
    void SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step)
    {
        mIdleOutputsHeld = false;
        mIdleOutputsChecked = false;
        ModuleContainer::SetParameterDiscreteRange(index, count, start, step);
    }
    // A block that would change nothing (idle, no input, no write since the last idle block,
    // the same transport) returns at once; anything else runs as a container block. What such a
    // block needs of the module's own state is settled once, after the block before it, and kept
    // while nothing writes, sets up or resets a record: each block tests only its context.
    bool Process(const ProcessContext& context) override;
    // Whether blocks may return at once where they would change nothing (on by default; off:
    // every block runs, for tests).
    void SetQuietBlocksAllowed(bool allowed)
    {
        mQuietBlocksAllowed = allowed;
        mIdleOutputsHeld = false;
    }
    // Blocks that returned at once since construction.
    std::uint64_t QuietBlocks() const { return mQuietBlocks; }

protected:
    void OnSampleRateChanged(float /*sampleRate*/) override {}
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    ModuleParameter& Own(std::uint32_t index) { return OwnParameter(index - IGenerator::kParameterCount); }
    bool Changed(std::uint32_t index) const { return IsOwnChanged(index - IGenerator::kParameterCount); }
    float Plain(std::uint32_t index) { return Own(index).GetPlain(); }
    float Normalized(std::uint32_t index) { return Own(index).GetNormalized(); }
    // The plain value held within the parameter's bounds: a plain write may store any finite
    // value, and note numbers, gates and velocities are computed from these.
    float BoundedPlain(std::uint32_t index);
    // A discrete plain value as an integer in lowest..highest (NaN gives lowest).
    std::int32_t PlainInt(std::uint32_t index, std::int32_t lowest, std::int32_t highest);
    void WritePlain(std::uint32_t index, float plain)
    {
        SetPlainParameter(index, plain);
        if (index >= kPitch1 && index < kPitch1 + kLaneParameterCount)
            mLaneWrites |= 1u << (index - kPitch1);
    }
    // WritePlain(index, 0) for an idle block's output, skipped where it would change nothing.
    void WriteIdleZero(std::uint32_t index);
    // Whether every idle output holds its written +0 (reads only).
    bool IdleOutputsHoldZero();
    // Whether the output holds a written +0 (plain newer, +0's bits) and has no links.
    bool HoldsWrittenZero(std::uint32_t index)
    {
        const ModuleParameter& output = Own(index);
        return output.mSyncState == ModuleParameter::kPlainNewer &&
               std::bit_cast<std::uint32_t>(output.mPlain) == 0u &&
               GetParameterLinks(index - IGenerator::kParameterCount).empty();
    }
    void WriteNormalized(std::uint32_t index, float normalized) { SetParameter(index, normalized); }

    // --- notes and lists
    void HandleInput(const EventQueue& input);
    void NoteOn(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity);
    void NoteOff(std::uint8_t channel, std::uint8_t note);
    void RebuildExpanded();
    void Emit(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    // Sends the note-off and removes the entry; when the output list is full the entry stays
    // for a later block, so that no started note is lost. Answers whether it was removed.
    bool StopPlayingAt(std::uint32_t position);
    void Restart();

    // --- clock and steps
    std::uint32_t LaneLength(std::uint32_t lane);
    std::uint32_t Divider(std::uint32_t lane);
    std::uint32_t PatternLength() const;
    std::uint32_t NextRandom();
    // Advances realign, lanes and randomising by `ticks`; answers whether a trigger is due.
    bool AdvanceSteps(std::uint32_t ticks, const ProcessContext& context);
    void BuildOrder(std::uint32_t count);
    void PlayStep();
    void WriteIdleOutputs();
    // Runs the clock for this block; answers the number of steps that started in it.
    std::uint32_t RunClock(const ProcessContext& context);

    // --- lanes, scales and randomising (ArpSeqLanes.cpp)
    void UpdateLaneParameters(const ProcessContext& context);
    void RebuildScale();
    void Randomise();
    void ApplyDeviations();
    // Recomputes the lanes whose inputs changed (all of them when `all`); the pitch lane also
    // follows a connected input 1 and weight changes.
    void UpdateLaneValues(const ProcessContext& context, bool all);
    float TransposeValue(const ProcessContext& context);
    float DeviatedPosition();
    // What a played note reads: the lane's value parameter when the column is locked.
    float LaneForNote(std::uint32_t lane);

    ArpNoteList mArrivals;
    ArpNoteList mHeld;
    ArpNoteList mPlaying;
    ArpNoteList mExpanded;
    std::array<std::uint8_t, kMaxOrderLength> mOrder{};
    std::uint32_t mOrderLength = 0;
    EventQueue mDiscard; // stands in for a missing output list

    std::uint32_t mArrivalCounter = 0;
    std::int32_t mMode = 1;
    std::int32_t mArpMode = kUp;
    std::int32_t mRetriggerMode = 2;
    bool mFlushHeld = false;
    bool mFlushPlaying = false;
    bool mReleaseCheck = false;
    bool mResendHeld = false;
    bool mReleaseKeys = false;
    bool mResetAll = false;
    bool mStartPending = false;
    bool mStartPulse = false;
    bool mHoldActive = false;
    bool mPolyRhythm = false;
    std::array<std::uint32_t, kLaneCount> mLaneSteps{};
    std::array<std::uint32_t, kLaneCount> mLaneSubCounters{};
    float mPhase = 0.0f;
    std::uint32_t mCycleCount = 0;
    std::uint32_t mRealignCounter = 0;
    std::uint32_t mRealignPeriod = 0;
    bool mRealigned = false;
    std::uint32_t mRandomiseCounter = 0;
    std::uint32_t mRandomisePeriod = 0;
    std::uint32_t mSeed = 1;
    std::uint32_t mRandom = 1;
    bool mEveryTickTrigger = true;
    std::uint32_t mMalformedEvents = 0;

    ArpScale mScale;
    std::array<std::int32_t, ArpScale::kNoteCount> mUserWeights{};
    bool mWeightsChanged = false;
    float mPitchValue = 0.0f;
    float mPitchPosition = 0.0f;
    std::array<float, kLaneCount> mLaneValues{};
    bool mEngineWrotePitch = false;
    float mSlide = 0.0f;
    std::uint32_t mLaneWrites = 0;
    // What a quiet block reads, kept together from here on.
    // The last block was idle and left every idle output holding its written +0 and nothing
    // pending (no update, pitch write, weights, flush, resend, release check, changed mark, note
    // playing or held in the arpeggiator mode); quiet blocks are allowed, and nothing has
    // written a parameter, set one up or reset the module since.
    bool mIdleOutputsHeld = false;
    // The idle outputs were found (or written) holding their written +0 and no read, write,
    // handed-out record, link change or reset has come since.
    bool mIdleOutputsChecked = false;
    bool mQuietBlocksAllowed = true;
    bool mLastPlaying = false;
    EventQueue* mOutput = nullptr; // this block's output list
    std::uint64_t mQuietBlocks = 0;
};

} // namespace Kestova::dsp
