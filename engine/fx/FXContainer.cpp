/*
 * Runs three effect slots over a stereo block, in series or averaged in parallel, and stops
 * running them once input and tails are silent. Process first tries to repeat the resting or
 * switched-off path of the block before; failing that, the full pass leads to DoProcess, which
 * copies, rests or runs the slots. DoProcess arms mRepeat for the next block, and writes, resets
 * and rate changes through the rack disarm it and set mTouched, so neither a shortcut nor a rest
 * can hide a change.
 */
#include "engine/fx/FXContainer.h"

#include "engine/framework/BlockSize.h"
#include "engine/fx/EffectInputs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace Kestova::Processor {

FXContainer::FXContainer()
    : ModuleContainer("", kInputCount, kOutputCount, {"FX_Routing", "FX_Enable"}, "FX1", "FX2", "FX3")
{
    SetParameterDiscreteRange(kRoutingIndex, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kEnableIndex, 2, 0.0f, 1.0f);
    // DoProcess steps through a block by mBlockSize, so a size must be in place even if no sample
    // rate is ever set.
    LayOutWork(dsp::GetBlockSizeForSampleRate(44100.0f));
}

FXVariant& FXContainer::GetSlot(std::uint32_t slot)
{
    // Members are picked by template argument, so a run-time index needs this switch; any index
    // above 1 gives the third slot.
    switch (slot) {
    case 0: return GetMember<0>();
    case 1: return GetMember<1>();
    default: return GetMember<2>();
    }
}

bool FXContainer::SetParameter(std::uint32_t index, float normalized)
{
    // Both marks are needed: mTouched makes DoProcess run the slots instead of resting, and
    // clearing mRepeat keeps Process from skipping the parameter pass that picks the write up.
    mTouched = true;
    mRepeat = Repeat::kNone;
    return ModuleContainer::SetParameter(index, normalized);
}

bool FXContainer::SetPlainParameter(std::uint32_t index, float plain)
{
    mTouched = true;
    mRepeat = Repeat::kNone;
    return ModuleContainer::SetPlainParameter(index, plain);
}

void FXContainer::Reset(bool markAllChanged)
{
    mTouched = true;
    mRepeat = Repeat::kNone;
    ModuleContainer::Reset(markAllChanged);
}

void FXContainer::Clear()
{
    mTouched = true;
    mRepeat = Repeat::kNone;
    ModuleContainer::Clear();
}

void FXContainer::SetSampleRate(float sampleRate)
{
    mTouched = true;
    mRepeat = Repeat::kNone;
    ModuleContainer::SetSampleRate(sampleRate);
}

std::uint32_t FXContainer::PrepareMemory()
{
    std::uint32_t made = 0;
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        made += GetSlot(s).PrepareMemory();
    return made;
}

std::uint32_t FXContainer::PrepareForParameter(std::uint32_t index, float normalized)
{
    if (index >= kSlotCount * kSlotParameterCount)
        return 0;
    // Rack indices run slot by slot, 140 each: index 285 is slot 285 / 140 = 2, parameter 285 %
    // 140 = 5. The rack's own two, 420 and 421, were turned away above.
    return GetSlot(index / kSlotParameterCount).PrepareForParameter(index % kSlotParameterCount, normalized);
}

bool FXContainer::IsMemoryWanted()
{
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if (GetSlot(s).IsMemoryWanted())
            return true;
    return false;
}

inline bool FXContainer::IsQuietInput(const dsp::ProcessContext& context, bool zeroAudio)
{
    // Reads the audio pointers unchecked, so callers must have validated the channels first. The
    // modulation test needs one float per row and may spare the scan of the whole block.
    return !dsp::AnyModulationActive(context, 2, kInputCount) &&
           (zeroAudio || (dsp::IsPositiveZero(context.mInputs[0], context.mFrames) &&
                          dsp::IsPositiveZero(context.mInputs[1], context.mFrames)));
}

inline bool FXContainer::IsWellFormed(const dsp::ProcessContext& context) const
{
    // The shortcuts bypass the base class's Process, so the channels are checked here; a context
    // that fails goes on to the full pass, which decides on it.
    return context.mInputsNb >= 2 && context.mOutputsNb >= 2 && context.mInputs != nullptr &&
           context.mOutputs != nullptr && context.mInputs[0] != nullptr && context.mInputs[1] != nullptr &&
           context.mOutputs[0] != nullptr && context.mOutputs[1] != nullptr && AcceptsChannels(context);
}

bool FXContainer::EndedQuiet(bool quietInput, float* const* out, std::uint32_t n)
{
    if (!quietInput || !dsp::IsInaudible(out[0], n) || !dsp::IsInaudible(out[1], n))
        return false;
    // In series a slot's output is the next one's input: it must be inaudible too (the work
    // pairs hold only the last piece of a longer block, which then does not count).
    if (mRouting != kParallel && n > mBlockSize)
        return false;
    // Only pairs 0 and 1 are looked at: in series the last slot writes straight to the outputs,
    // which were tested above.
    if (mRouting != kParallel)
        for (std::uint32_t s = 0; s + 1 < kSlotCount; ++s)
            if (!dsp::IsInaudible(mPairs[s][0], n) || !dsp::IsInaudible(mPairs[s][1], n))
                return false;
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if (!GetSlot(s).CanRest())
            return false;
    return true;
}

void FXContainer::LayOutWork(std::uint32_t blockSize)
{
    mBlockSize = blockSize;
    mWork.assign(static_cast<std::size_t>(kSlotCount) * 2 * blockSize, 0.0f);
    // The assignment may move the buffer, so every pair pointer is set anew. With a block of 64,
    // the right channel of slot 1 starts at (2 * 1 + 1) * 64 = 192 of 384 floats.
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        for (std::uint32_t c = 0; c < 2; ++c)
            mPairs[s][c] = mWork.data() + (2 * s + c) * static_cast<std::size_t>(blockSize);
}

void FXContainer::OnSampleRateChanged(float sampleRate)
{
    LayOutWork(dsp::GetBlockSizeForSampleRate(sampleRate));
}

bool FXContainer::UpdateParameters(const dsp::ProcessContext&)
{
    if (IsOwnChanged(kRoutingOwn))
        mRouting = static_cast<std::int32_t>(GetOwnPlain(kRoutingOwn));
    // The reset happens on the change to off, not on the change back. It also sets mTouched, which
    // switched-off blocks leave set, so the first block after switching on runs the slots.
    if (IsOwnChanged(kEnableOwn) && OwnParameter(kEnableOwn).GetNormalized() < 0.5f)
        Reset(false); // the slots start from rest when the rack is switched on again
    return true;
}

void FXContainer::RunSlot(std::uint32_t s, const dsp::ProcessContext& context, float* const* source,
                          float* const* target, std::uint32_t frames)
{
    auto& inputs = mSlotInputs[s];
    // The array outlives the call, and entries not filled below must read as absent rows.
    inputs.fill(nullptr);
    inputs[0] = source[0];
    inputs[1] = source[1];
    // Modulation rows are read at their first sample only and keep their activity float in
    // front, so they are handed on unshifted whatever part of the block is being processed.
    auto row = [&context](std::uint32_t channel) {
        return channel < context.mInputsNb ? context.mInputs[channel] : nullptr;
    };
    // Slot 1, for example, gets rack row 3 at entry 2 and rack row 6 at every effect entry, so the
    // row is in place whichever effect is selected.
    inputs[2] = row(2 + s);
    for (const std::uint32_t entry : kEffectModulationEntries)
        inputs[entry] = row(5 + s);

    float* outputs[2] = {target[0], target[1]};
    dsp::ProcessContext sub;
    sub.mInputs = inputs.data();
    sub.mInputsNb = FXVariant::kInputCount;
    sub.mOutputs = outputs;
    sub.mOutputsNb = 2;
    sub.mFrames = frames;
    sub.mTempo = context.mTempo;
    sub.mSongPosition = context.mSongPosition;
    sub.mPlaying = context.mPlaying;
    // In parallel the copied input still counts as one third of the average; in series it is what
    // the next slot reads.
    if (!GetSlot(s).Process(sub)) {
        for (std::uint32_t c = 0; c < 2; ++c)
            if (target[c] != source[c])
                std::memmove(target[c], source[c], sizeof(float) * frames);
    }
}

inline void FXContainer::ClearOutputs(const dsp::ProcessContext& context) const
{
    // The flag is only read here. Process drops it at the end of the block, so the owner's promise
    // cannot carry over to a later one.
    if (mOutputsPositiveZero)
        return;
    // +0 is the float whose bits are all zero: the library's widest stores write it.
    for (std::uint32_t c = 0; c < 2; ++c)
        std::memset(context.mOutputs[c], 0, sizeof(float) * context.mFrames);
}

inline void FXContainer::RestBlock(const dsp::ProcessContext& context, bool first)
{
    const std::uint32_t n = context.mFrames;
    mRestContext.mFrames = n;
    mRestContext.mTempo = context.mTempo;
    mRestContext.mSongPosition = context.mSongPosition;
    mRestContext.mPlaying = context.mPlaying;
    // The first resting block calls Rest on all slots. Later ones rely on the list DoProcess made
    // right after that, and with an empty list no slot is touched.
    if (first) {
        for (std::uint32_t s = 0; s < kSlotCount; ++s)
            GetSlot(s).Rest(mRestContext);
    } else {
        for (std::uint32_t k = 0; k < mMoveCount; ++k)
            mMoves[k].move(mMoves[k].effect, mRestContext);
    }
    ClearOutputs(context);
    mLastOutputs = Outputs::kPositiveZero;
}

// mRepeat is taken out on entry and set again only by a path that earns it, so a refused or
// ordinary block ends a run of shortcuts by itself.
bool FXContainer::Process(const dsp::ProcessContext& context)
{
    // The full pass after a block that rested or was off, with nothing written since, would find
    // no changed parameter, the same switch and routing, and (given quiet inputs and the same
    // transport) take the same path again: that path is taken directly.
    const Repeat repeat = std::exchange(mRepeat, Repeat::kNone);
    if (repeat != Repeat::kNone && IsWellFormed(context)) {
        const std::uint32_t n = context.mFrames;
        if (repeat == Repeat::kOff) {
            const bool zeroAudio = std::exchange(mInputsPositiveZero, false);
            if (zeroAudio) {
                ClearOutputs(context); // the same +0 a copy writes
            } else {
                // Input and output buffers may be the same, which needs no copy, or overlap, which
                // memmove allows.
                for (std::uint32_t c = 0; c < 2; ++c)
                    if (context.mOutputs[c] != context.mInputs[c])
                        std::memmove(context.mOutputs[c], context.mInputs[c], sizeof(float) * n);
            }
            mLastOutputs = Outputs::kInputs;
            mRepeat = Repeat::kOff;
            mOutputsPositiveZero = false;
            ++mShortcutBlocks;
            return true;
        }
        // Tempo is compared by its bits, so a NaN tempo equals itself, while +0 and -0 count as a
        // change. If the test fails, mInputsPositiveZero is still set for DoProcess to take.
        if (IsQuietInput(context, mInputsPositiveZero) &&
            std::bit_cast<std::uint32_t>(context.mTempo) == std::bit_cast<std::uint32_t>(mLastTempo) &&
            context.mPlaying == mLastPlaying) {
            mInputsPositiveZero = false;
            RestBlock(context, false);
            mOutputsPositiveZero = false;
            mRepeat = Repeat::kRest;
            ++mShortcutBlocks;
            return true;
        }
    }
    const bool processed = ModuleContainer::Process(context);
    mInputsPositiveZero = false; // also when the block was refused before it could take it
    mOutputsPositiveZero = false;
    return processed;
}

bool FXContainer::DoProcess(const dsp::ProcessContext& context)
{
    // Set before the channel check, so that a block refused there does not report the outputs of
    // an earlier one.
    mLastOutputs = Outputs::kOther;
    const bool zeroAudio = std::exchange(mInputsPositiveZero, false);
    if (context.mInputsNb < 2 || context.mOutputsNb < 2 || context.mInputs == nullptr || context.mOutputs == nullptr ||
        context.mInputs[0] == nullptr || context.mInputs[1] == nullptr || context.mOutputs[0] == nullptr ||
        context.mOutputs[1] == nullptr)
        return false;
    const std::uint32_t n = context.mFrames;
    if (OwnParameter(kEnableOwn).GetNormalized() < 0.5f) {
        for (std::uint32_t c = 0; c < 2; ++c)
            if (context.mOutputs[c] != context.mInputs[c])
                std::memmove(context.mOutputs[c], context.mInputs[c], sizeof(float) * n);
        mResting = false;
        // Once switched on again, the rack has to show two quiet blocks anew before it may rest.
        mQuietBlocks = 0;
        mLastOutputs = Outputs::kInputs;
        mRepeat = mRestShortcuts ? Repeat::kOff : Repeat::kNone;
        return true;
    }

    const bool quietInput = IsQuietInput(context, zeroAudio);
    const bool sameTransport = std::bit_cast<std::uint32_t>(context.mTempo) == std::bit_cast<std::uint32_t>(mLastTempo) &&
                               context.mPlaying == mLastPlaying;
    // From a count of 0, two quiet blocks run in full and the third rests. A write does not reset
    // the count: after it one block runs, and if that ends quiet the count stays 2 and the next
    // block rests again.
    if (mRestAllowed && quietInput && !mTouched && sameTransport && mQuietBlocks >= 2) {
        RestBlock(context, true);
        mResting = true;
        // Nothing written from here on, the next resting block only moves what still moves.
        mMoveCount = 0;
        // Asked after Rest, so the answers describe slots already at rest. Slots with a null move
        // are left out, which leaves between 0 and 3 entries.
        for (std::uint32_t s = 0; s < kSlotCount; ++s)
            if (const FXVariant::RestMove move = GetSlot(s).MovingRest(); move.move != nullptr)
                mMoves[mMoveCount++] = move;
        mRepeat = mRestShortcuts ? Repeat::kRest : Repeat::kNone;
        return true;
    }
    mResting = false;
    // From here the effects run. Resting and switched-off blocks do not reach these lines, so the
    // stored transport stays that of the last block that ran.
    mTouched = false;
    mLastTempo = context.mTempo;
    mLastPlaying = context.mPlaying;

    // The engine hands over exactly one block; a longer context is taken a block at a time so the
    // work pairs never overflow.
    for (std::uint32_t start = 0; start < n; start += mBlockSize) {
        // With 150 frames and a block size of 64, the pieces are 64, 64 and 22 frames.
        const std::uint32_t frames = std::min(n - start, mBlockSize);
        float* in[2] = {context.mInputs[0] + start, context.mInputs[1] + start};
        float* out[2] = {context.mOutputs[0] + start, context.mOutputs[1] + start};
        if (mRouting == kParallel) {
            // All three slots read the input before the sum below writes the output, so a block
            // processed in place stays correct.
            for (std::uint32_t s = 0; s < kSlotCount; ++s)
                RunSlot(s, context, in, mPairs[s].data(), frames);
            for (std::uint32_t c = 0; c < 2; ++c) {
                const float* a = mPairs[0][c];
                const float* b = mPairs[1][c];
                const float* d = mPairs[2][c];
                float* o = out[c];
                // Summed in double: three equal copies then average back to exactly the input.
                for (std::uint32_t i = 0; i < frames; ++i)
                    o[i] = static_cast<float>((static_cast<double>(a[i]) + b[i] + d[i]) / 3.0);
            }
        } else {
            // The order matters, as each slot reads the pair the one before has just filled. The
            // third pair stays unused in series.
            RunSlot(0, context, in, mPairs[0].data(), frames);
            RunSlot(1, context, mPairs[0].data(), mPairs[1].data(), frames);
            RunSlot(2, context, mPairs[1].data(), out, frames);
        }
    }
    // The count stops at 2, all the rest test asks for, and a single block that is not quiet sets
    // it back to 0.
    mQuietBlocks = EndedQuiet(quietInput, context.mOutputs, n) ? std::min(mQuietBlocks + 1, 2u) : 0;
    return true;
}

} // namespace Kestova::Processor
