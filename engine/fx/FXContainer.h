#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/fx/FXVariant.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Kestova::Processor {

// The effect rack: three effect slots "FX1".."FX3" in series or in parallel (averaged), the last
// stage of the synth's signal path. 422 parameters: 140 per slot, then "FX_Routing" (0 serial,
// 1 parallel) and "FX_Enable" (0 passes the input through untouched). Inputs: 0, 1 audio;
// 2-4 the dry/wet modulation rows of FX1-FX3; 5-7 their effect modulation rows (each row
// preceded by its activity float). Outputs 0, 1. Audio thread only; processing never
// allocates (the work pairs are sized on rate changes).
class FXContainer : public dsp::ModuleContainer<FXVariant, FXVariant, FXVariant>
{
public:
    static constexpr std::uint32_t kSlotCount = 3;
    static constexpr std::uint32_t kSlotParameterCount = FXVariant::kParameterCount;
    static constexpr std::uint32_t kRoutingIndex = 420;
    static constexpr std::uint32_t kEnableIndex = 421;
    static constexpr std::uint32_t kParameterCount = 422;
    static constexpr std::uint32_t kInputCount = 8;
    static constexpr std::uint32_t kOutputCount = 2;
    // Where a slot's effect modulation row goes in its input vector: one entry per effect.
    static constexpr std::array<std::uint32_t, 9> kEffectModulationEntries{5, 10, 18, 19, 21, 24, 27, 30, 32};

    enum Routing : std::int32_t { kSerial = 0, kParallel = 1 };

    FXContainer();

    FXVariant& GetSlot(std::uint32_t slot);
    std::int32_t GetRouting() const { return mRouting; }
    std::uint32_t GetBlockSize() const { return mBlockSize; }

    // Every write, reset or rate change through the rack wakes a resting rack for its next block.
    bool SetParameter(std::uint32_t index, float normalized) override;
    bool SetPlainParameter(std::uint32_t index, float plain) override;
    void Reset(bool markAllChanged) override;
    void Clear() override;
    void SetSampleRate(float sampleRate) override;

    // Rest: after two blocks of +0 input whose every slot ended with only an inaudible tail
    // (see FXVariant::CanRest and PositiveZero.h) and whose outputs were inaudible, the rack
    // clears those tails to +0, stops running its effects and writes +0, moving only the state a
    // silent block moves that still matters (the reverb's modulator phases, the chorus's, flanger's
    // and phaser's sweeps, the bit crusher's sample counter). The first block with a
    // sample that is not +0, an active modulation row, a parameter write or a tempo or transport
    // change runs in full again, in that block: no input sample is lost, and the output differs
    // from that of a rack that never rested only by the cleared tails, under -180 dBFS.
    bool IsResting() const { return mResting; }
    // What the last block wrote to the two outputs: a copy of the two inputs (the rack off), +0
    // throughout (resting), or anything else (the effects ran, or no block ran since the last
    // ForgetOutputs).
    enum class Outputs : std::uint8_t { kOther, kInputs, kPositiveZero };
    Outputs LastOutputs() const { return mLastOutputs; }
    void ForgetOutputs() { mLastOutputs = Outputs::kOther; }
    // Given by the owner before a block whose two audio inputs it knows to hold +0 in every
    // frame: the block takes that as read instead of reading them. Taken by the next block only,
    // also one refused for its channels.
    void SetInputsPositiveZero(bool known) { mInputsPositiveZero = known; }
    // Given by the owner before a block whose two outputs it knows to hold +0 in every frame
    // already (buffers its caller zeroed that nothing wrote since): a block that writes +0 leaves
    // them as they are. Taken by the next block only, also one refused for its channels.
    void SetOutputsPositiveZero(bool known) { mOutputsPositiveZero = known; }
    // On by default; off keeps every block running (a reference for tests and measurements).
    void SetRestAllowed(bool allowed)
    {
        mRestAllowed = allowed;
        mRepeat = Repeat::kNone;
    }
    // A block after a resting or switched-off one, with nothing written since, its inputs quiet
    // and the same transport, repeats that block's work directly: no parameter pass, no slot
    // checks, only the rest moves the resting slots listed (FXVariant::MovingRest). On by
    // default; off takes every block through the full pass (a reference for tests).
    void SetRestShortcutsAllowed(bool allowed)
    {
        mRestShortcuts = allowed;
        mRepeat = Repeat::kNone;
    }
    // Blocks taken that way since construction.
    std::uint64_t ShortcutBlocks() const { return mShortcutBlocks; }

    bool Process(const dsp::ProcessContext& context) final;

    // Off the audio thread, at any time (also while a block runs): every slot's PrepareMemory
    // (the delay rings of newly selected effects made, those of effects left released).
    // Answers how many effects' rings were handed over.
    std::uint32_t PrepareMemory();
    // Audio thread, after a block: whether PrepareMemory has something to do (atomic loads only).
    bool IsMemoryWanted();
    // Off the audio thread, before rack index `index` is written with `normalized` in a coming
    // block: the slot makes the rings of an effect the value selects (FXVariant).
    std::uint32_t PrepareForParameter(std::uint32_t index, float normalized);

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool) override {}
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    static constexpr std::uint32_t kRoutingOwn = 0;
    static constexpr std::uint32_t kEnableOwn = 1;

    void LayOutWork(std::uint32_t blockSize);
    // Slot s over `frames` frames from `source` into `target`; a slot that does not run leaves a
    // copy of its input, never a stale buffer.
    void RunSlot(std::uint32_t s, const dsp::ProcessContext& context, float* const* source, float* const* target,
                 std::uint32_t frames);

    // Whether the block's audio inputs are all +0 (or known to be: `zeroAudio`) and no modulation
    // row is active.
    [[gnu::always_inline]] static bool IsQuietInput(const dsp::ProcessContext& context, bool zeroAudio);
    // Whether a block may be taken at all: two audio inputs and outputs, none null, within the
    // channel limits.
    [[gnu::always_inline]] bool IsWellFormed(const dsp::ProcessContext& context) const;
    // The resting rack's block: the slots' rest moves (all of Rest on a first resting block), +0 out.
    [[gnu::always_inline]] void RestBlock(const dsp::ProcessContext& context, bool first);
    // +0 into both outputs, unless the owner said they hold it already.
    [[gnu::always_inline]] void ClearOutputs(const dsp::ProcessContext& context) const;
    // After a block that ran: whether it may count toward rest.
    bool EndedQuiet(bool quietInput, float* const* out, std::uint32_t n);

    std::int32_t mRouting = kSerial;
    bool mRestAllowed = true;
    bool mResting = false;
    Outputs mLastOutputs = Outputs::kOther;
    bool mInputsPositiveZero = false;
    bool mOutputsPositiveZero = false;
    // What the next block may repeat without the full pass: set by the block that ran, cleared by
    // every write, reset, rate change and switch.
    enum class Repeat : std::uint8_t { kNone, kRest, kOff };
    Repeat mRepeat = Repeat::kNone;
    bool mRestShortcuts = true;
    std::uint32_t mMoveCount = 0;
    std::array<FXVariant::RestMove, kSlotCount> mMoves{};
    dsp::ProcessContext mRestContext; // frames and transport of the resting block; no channel
    std::uint64_t mShortcutBlocks = 0;
    bool mTouched = true; // a write since the last block that ran
    std::uint32_t mQuietBlocks = 0; // consecutive blocks that ran quiet, at most 2
    float mLastTempo = 0.0f; // the transport of the last block that ran
    bool mLastPlaying = false;
    std::uint32_t mBlockSize = 0;
    std::vector<float> mWork; // pairs A, B, C of one block each
    std::array<std::array<float*, 2>, kSlotCount> mPairs{};
    std::array<std::array<float*, FXVariant::kInputCount>, kSlotCount> mSlotInputs{};
};

} // namespace Kestova::Processor
