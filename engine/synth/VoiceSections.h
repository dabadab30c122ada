#pragma once

#include "engine/compose/ModuleCloner.h"
#include "engine/dsp/NoiseWords.h"
#include "engine/voice/env/Envelopes.h"
#include "engine/voice/filter/FilterSpreaded.h"
#include "engine/voice/func/Functions.h"
#include "engine/voice/killer/VoiceKiller.h"
#include "engine/voice/osc/ZephOscSpreaded.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace Kestova::Processor {

inline constexpr std::uint32_t kSynthVoices = 16;

// The oscillator section: 16 voices of two oscillators each, all 32 drawing noise and start
// phases from one pair of noise words, in processing order. The words start over only at a
// full reset (Reset with all parameters marked changed: set-up, panic, the end of a patch load),
// so what follows one is what a newly built section plays.
// Processing runs the oscillators' steps and decimators of all the voices it runs side by side
// in vector lanes (OscGroup); every output and state is what voice-by-voice processing gives, bit
// for bit.
// The voices' channel slices must not overlap (the tree gives each voice its own buffers).
class Osc : public engine::ModuleCloner<ZephOscSpreaded, kSynthVoices>
{
    using Cloner = engine::ModuleCloner<ZephOscSpreaded, kSynthVoices>;

public:
    explicit Osc(std::string name = {});

    dsp::NoiseWords& GetNoiseWords() { return mNoise; }
    void Reset(bool markAllChanged) override;

    // As ModuleCloner::ProcessVoices, grouped. A list naming a voice twice runs voice by voice.
    bool ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices);
    // Whether blocks may run grouped (on by default; off: voice by voice, for tests and
    // benchmarks).
    void SetGroupingAllowed(bool allowed) { mGroupingAllowed = allowed; }
    // Whether grouped blocks render their steps in lanes too (on by default).
    void SetLaneRenderAllowed(bool allowed) { mGroup.SetLanesAllowed(allowed); }
    // Oscillator blocks decimated in a group since construction.
    std::uint64_t GroupedBlocks() const { return mGroupedBlocks; }
    // Of those, blocks whose steps rendered in lanes.
    std::uint64_t LaneRenderedBlocks() const { return mGroup.LaneRenderedBlocks(); }

protected:
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    bool Groupable(std::span<const std::uint32_t> voices);
    bool ProcessGroup(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices);

    dsp::NoiseWords mNoise;
    bool mGroupingAllowed = true;
    std::uint64_t mGroupedBlocks = 0;
    OscGroup mGroup;
};

// The filter section: 16 voices of two filters each. Processing gathers the filters of all the
// voices it runs into one Filter::ProcessGroup call, so filters of several voices share the
// vector lanes; every output and state is what voice-by-voice processing gives, bit for bit.
// The voices' channel slices must not overlap (the tree gives each voice its own buffers).
class FilterSection : public engine::ModuleCloner<FilterSpreaded, kSynthVoices>
{
public:
    explicit FilterSection(std::string name = {}) : ModuleCloner(std::move(name)) {}

    // As ModuleCloner::ProcessVoices, with the listed voices' filters run as one group. A voice
    // listed twice runs once.
    bool ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices);

protected:
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    bool ProcessGroup(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices);

    static constexpr std::uint32_t kMaxFilters = kSynthVoices * FilterSpreaded::kMaxGroupFilters;
    std::array<dsp::ProcessContext, kSynthVoices> mSlices{};
    std::array<Filter*, kMaxFilters> mFilters{};
    std::array<const dsp::ProcessContext*, kMaxFilters> mContexts{};
    std::array<std::uint32_t, kSynthVoices> mGathered{};
};

// A voice's envelope pair as the cloner builds it: unnamed, so its parameters read "Env1_..."
// and "Env2_...". The cloner exposes all of Env1 and Env2's "Volume" to "Release"; Env2's
// other four keep the values the envelope gives them.
class VoiceEnvelopes : public Envelopes
{
public:
    static constexpr std::uint32_t kClonedParameterCount = kParametersPerEnvelope + 5; // 14

    VoiceEnvelopes() : Envelopes(std::string()) {}
};

// A voice's killer as the cloner builds it: named "VoiceKiller".
class VoiceKillerCopy : public VoiceKiller
{
public:
    VoiceKillerCopy() : VoiceKiller("VoiceKiller") {}
};

using EnvelopeSection = engine::ModuleCloner<VoiceEnvelopes, kSynthVoices>;

// The function section: as the cloner, and a voice whose four functions each hold a finished
// one-shot steadily or coast (switched off, nothing reads them: only their phases step, and the
// values a block would render wait until something reads, writes or runs them) is parked
// (Functions::TryParkedBlock) until something is written to the section, a copy is handed out,
// or the block's context or the voice's inputs change. Every write, reset and copy access
// counts, so a parked voice never misses a change; a write to a function's feedback that every
// coasting copy renders over anyway lets them coast on.
// When a block parked every listed voice, the next blocks with the same list, context, writes
// and inputs take one pass over a compact copy of the held values, reference positions and
// coasting phases (each moved by its own arithmetic; written back into the generators before
// anything reads or changes a copy). The reference positions' additions wait as a count of
// blocks, replayed addition by addition (the same sums in the same order) before anything reads
// them, or once the count reaches kMaxPendingSteps: a block that wakes the section replays at
// most that many. While nothing moved since such a pass (no write, the same context and voice
// list, the voice records kept by the owner) and no function coasts, a block is a rest step that
// only counts.
// Twins: the copies start out alike, and while nothing has told them apart (no copy handed out,
// the same amount and rate inputs, listed in the same blocks) they go on alike. A group of twins
// runs its lowest copy (the leader) alone; the other twins take its outputs and stand in for its
// state (the cloner's writes pass them by), and each is brought up to date, a copy of the
// leader's state, before anything reads, runs or hands it out. A voice pool that lists part of a
// group splits it into two groups. This is the voice slots' state from a load until their first
// notes: a one-shot's first cycle (20 s at the slowest rate), or a looping function for as long
// as its slot has not played, costs one voice per group instead of one per slot.
class FunctionSection final : public engine::ModuleCloner<Functions, kSynthVoices>
{
    using Cloner = engine::ModuleCloner<Functions, kSynthVoices>;

public:
    // The most blocks whose reference-position additions wait for their replay.
    static constexpr std::uint32_t kMaxPendingSteps = 64;

    explicit FunctionSection(std::string name = {}) : Cloner(std::move(name)) {}

    void SetSampleRate(float sampleRate) override;
    void Clear() override;
    void Reset(bool markAllChanged) override;
    bool SetParameter(std::uint32_t index, float normalized) override;
    bool SetPlainParameter(std::uint32_t index, float plain);
    void InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                       float argument2, bool inverted);
    void SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step);
    // Function `function`'s (0..3) loop range in every copy (FunctionGenerator::SetLoopRange),
    // as a write: the parked voices run their next block. Another function index does nothing.
    void SetLoopRange(std::uint32_t function, bool on, std::uint32_t start, std::uint32_t end);
    // Direct access to a copy: the copy may be written through it, so it runs its next block.
    Functions& GetCopy(std::uint32_t voice);
    // A copy for reading its parameters only (a read converts at most a stale normalized value,
    // which no block reads): it stays parked. A follower leaves the twins (observers attach
    // through this or GetCopy, and a follower runs no block to tell them of); the leader stays.
    Functions& PeekCopy(std::uint32_t voice)
    {
        FinishCoasting(VoiceBit(voice));
        if (voice < kSynthVoices) {
            // An observer may attach: a coasting copy runs its blocks again (they tell it).
            if (((mCoastVoices >> voice) & 1u) != 0)
                mAllParked = false;
            if (((mLeaders >> voice) & 1u) == 0) // a leader stays
                LeaveTwins(voice);
        }
        return Cloner::GetCopy(voice);
    }
    // PeekCopy(voice).GetParameter(index), for a display: a copy that is no twin and has no
    // coasted render waiting answers from its records as they stand (no parameter holds a
    // reference position, so the section pass keeps its positions).
    float ReadCopyParameter(std::uint32_t voice, std::uint32_t index)
    {
        if (voice < kSynthVoices && !RendersWait() && ((mTwins >> voice) & 1u) == 0 &&
            !Cloner::GetCopy(voice).IsCoasting())
            return Cloner::GetCopy(voice).GetParameter(index);
        return PeekCopy(voice).GetParameter(index);
    }
    // Writes the reference positions the whole-section pass keeps into their generators and
    // brings every twin up to date; for readers that reach the copies through the base cloner.
    void WriteBackReferences()
    {
        FinishCoasting(mCoastPending);
        BringAllUpToDate();
    }
    // As ModuleCloner::ProcessVoices; parked voices take their parked block.
    bool ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices);
    // Given by the owner before a block: whether every voice's inputs (the modulation records
    // the section reads) and outputs still hold the bits they held at the section's last block,
    // nothing having written them since. A whole-section pass that follows another then neither
    // checks the inputs nor writes the held outputs again.
    void SetVoiceRecordsKept(bool kept) { mRecordsKept = kept; }
    // Whole-section passes that took the kept records as they stood.
    std::uint64_t KeptRecordPasses() const { return mKeptRecordPasses + mRestSteps; }
    // Whether the whole-section pass may be taken (on by default; off: voice by voice, for tests).
    void SetSectionPassAllowed(bool allowed)
    {
        mSectionPassAllowed = allowed;
        mAllParked = false;
    }
    // Whether the copies' functions may coast (on by default; off: every block of a function
    // that does not hold runs, for tests and benchmarks).
    void SetCoastingAllowed(bool allowed)
    {
        FinishCoasting(mCoastPending);
        mAllParked = false;
        for (std::uint32_t voice = 0; voice < kSynthVoices; ++voice)
            Cloner::GetCopy(voice).SetCoastingAllowed(allowed);
    }
    // Voice blocks that coasted since construction.
    std::uint64_t CoastedBlocks() const { return mCoastedBlocks; }
    // Blocks that took the whole-section pass since construction.
    std::uint64_t SectionPassBlocks() const { return mSectionPassBlocks + mRestSteps; }
    // Of those, rest steps (see above).
    std::uint64_t RestSteps() const { return mRestSteps; }
    // Blocks whose reference-position additions wait for their replay at present.
    std::uint32_t PendingSteps() const { return mPendingSteps; }
    // Brings every twin up to date and ends the twins for good: from here on every copy runs
    // its own blocks (twins form only at construction; tests compare against this).
    void EndTwins();
    // Blocks that ran the twins as one, and the twins (bit v: copy v) at present.
    std::uint64_t TwinBlocks() const { return mTwinBlocks; }
    std::uint32_t Twins() const { return mTwins; }

protected:
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    dsp::ProcessContext SliceFor(const dsp::ProcessContext& context, std::uint32_t voice) const;
    bool RunVoice(const dsp::ProcessContext& context, std::uint32_t voice);
    void WriteBackParkedReferences();
    // The section pass's additions to the reference positions: one more block of them waits,
    // replayed at once when kMaxPendingSteps wait.
    void StepReferences()
    {
        mReferencesPending = true;
        if (++mPendingSteps == kMaxPendingSteps) [[unlikely]]
            ReplayPendingSteps();
    }
    void ReplayPendingSteps();
    // Whether some copy's coasted blocks wait for their render, or will once the section pass's
    // state goes back into the generators.
    bool RendersWait() const { return mCoastPending != 0 || (mReferencesPending && mCoastVoices != 0); }
    // The rest step: answers false, touching nothing, unless the block is one.
    bool TryRestStep(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices);
    // Writes back what the whole-section pass keeps, then renders what the coasted blocks of
    // these voices (bit v: copy v) left out.
    void FinishCoasting(std::uint32_t voices);
    // Before a write to `index` through the section: every record the blocks would have left in
    // the function it reaches is in place (stand-ins are passed by, so they may stay stand-ins).
    void PrepareForWrite(std::uint32_t index);
    // Bit v for copy v, none for a voice outside the section.
    static std::uint32_t VoiceBit(std::uint32_t voice) { return voice < kSynthVoices ? 1u << voice : 0u; }
    // Twins: the leader of the group `voice` is in (`voice` itself when it is no twin).
    std::uint32_t LeaderOf(std::uint32_t voice) const;
    // A stand-in becomes a copy of its leader's state (another copy for nothing).
    void BringUpToDateFrom(std::uint32_t voice, std::uint32_t leader);
    void BringUpToDate(std::uint32_t voice);
    void BringAllUpToDate();
    // Copies alike (bit v: copy v, each up to date or standing in for the lowest) form a group
    // led by the lowest; one copy alone leaves the twins.
    void MakeGroup(std::uint32_t members);
    // The group splits into `part` and the rest, each a group of its own.
    void SplitGroup(std::uint32_t leader, std::uint32_t part);
    // Every member brought up to date; none is a twin any more.
    void DissolveGroup(std::uint32_t leader);
    // `voice` leaves the twins (brought up to date; a leaving leader hands its state and role to
    // the next twin of its group).
    void LeaveTwins(std::uint32_t voice);
    void LeaveTwinsIn(std::uint32_t voices); // each copy of the mask (bit v: copy v)
    // The twins' block: answers false, with the twins still standing or not (each brought up to
    // date when it leaves), when the block must go voice by voice; `allProcessed` then untouched.
    bool TryTwinPass(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices, bool& allProcessed);
    // The followers that would not see this block as the leader does (bit v: copy v): another
    // first value (the only one a block of functions reads) or connection on an input, or
    // another connection on an output.
    std::uint32_t FollowersSeeingOtherBlocks(const dsp::ProcessContext& context, std::uint32_t leader) const;
    // Whether writing `normalized` to curve parameter `index` would leave every record as it is:
    // the section's entry and every copy's hold exactly that newer normalized value, and no
    // copy's generator has observers to tell.
    bool WriteChangesNothing(std::uint32_t index, float normalized);
    // Whether a write to curve parameter `index` changes only records that the parked voices'
    // next blocks write again before anything reads them (a function's feedback, where each
    // parked voice's function coasts): those voices may stay parked.
    bool OnlyRenderedOver(std::uint32_t index);
    // The whole-section pass: answers false, touching nothing, when the block must go voice by
    // voice.
    bool TrySectionPass(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices, bool kept);
    // After a voice-by-voice block in which every listed voice took its parked block.
    void RecordSectionPass(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices);

    static constexpr std::uint32_t kLanes = kSynthVoices * Functions::kFunctionCount;

    // What the rest step reads and moves, side by side (it runs every block at rest).
    std::uint64_t mWrites = 0; // writes, resets and rate changes through the section
    std::uint64_t mAllWrites = 0;
    float* const* mAllInputs = nullptr;
    float* const* mAllOutputs = nullptr;
    std::uint32_t mAllFrames = 0;
    std::uint32_t mAllTempoBits = 0;
    std::uint32_t mAllSongPositionBits = 0;
    std::uint32_t mAllCount = 0; // listed voices; lane i x 4 + k is function k of the i-th
    std::uint32_t mPendingSteps = 0; // blocks of additions to mReference not yet made
    // The change count of the last block whose whole context passed the rest step's test (0:
    // none since the pass was recorded), and the voice list it passed with.
    std::uint64_t mRestChangeCount = 0;
    const std::uint32_t* mRestVoices = nullptr;
    bool mAllParked = false;
    // The recorded pass has no coasting lane and no twin is left (twins never form again).
    bool mRestable = false;
    bool mRecordsKept = false;
    bool mPassWroteOutputs = false; // the last block was a whole-section pass
    bool mReferencesPending = false; // mReference holds positions not yet written back
    std::array<std::uint32_t, kSynthVoices> mAllVoices{};
    std::uint64_t mRestSteps = 0;
    std::uint64_t mSectionPassBlocks = 0; // besides the rest steps
    std::uint64_t mKeptRecordPasses = 0; // besides the rest steps
    std::uint64_t mCoastLanes = 0; // bit per lane
    static_assert(kSynthVoices < 32, "one bit per copy");
    // The twins as a mask (bit v: copy v); see mGroup.
    std::uint32_t mTwins = (1u << kSynthVoices) - 1u;

    std::uint32_t mParkedInBlock = 0; // voices that took their parked block in this block
    bool mSectionPassAllowed = true;
    // Leader v's group of twins (bit per copy), 0 for a copy that leads none; all copies are
    // built alike, one group led by copy 0. The leaders as a mask (bit v: copy v), kept with
    // the groups (the twins' pass reads them every block).
    std::array<std::uint32_t, kSynthVoices> mGroup{(1u << kSynthVoices) - 1u};
    std::uint32_t mLeaders = 1u;
    std::uint64_t mTwinBlocks = 0;
    std::array<double, kLanes> mReference{};
    std::array<double, kLanes> mStep{};
    std::array<ZephFunction::Generator*, kLanes> mGenerators{};
    std::array<float, kLanes> mHeld{};
    std::array<std::uint32_t, kLanes> mAmountBits{};
    std::array<dsp::IGenerator::CoastState, kLanes> mCoast{}; // coasting lanes' steps
    std::array<std::uint32_t, kLanes> mRateBits{}; // coasting lanes' rate inputs
    std::uint32_t mCoastVoices = 0; // copies with a coasting lane (bit v: copy v)
    std::uint32_t mCoastVoiceCount = 0; // their number
    std::uint32_t mCoastPending = 0; // copies whose coasted blocks wait for their render (bit v)
    std::uint64_t mCoastedBlocks = 0;
};
using VoiceKillerSection = engine::ModuleCloner<VoiceKillerCopy, kSynthVoices>;

} // namespace Kestova::Processor
