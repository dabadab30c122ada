#include "engine/fx/FXContainer.h"

#include "engine/dsp/StereoBlock.h"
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
    LayOutWork(dsp::GetBlockSizeForSampleRate(44100.0f));
}

FXVariant& FXContainer::GetSlot(std::uint32_t slot)
{
    switch (slot) {
    case 0: return GetMember<0>();
    case 1: return GetMember<1>();
    default: return GetMember<2>();
    }
}

bool FXContainer::SetParameter(std::uint32_t index, float normalized)
{
    mTouched = true;
    return ModuleContainer::SetParameter(index, normalized);
}

bool FXContainer::SetPlainParameter(std::uint32_t index, float plain)
{
    mTouched = true;
    return ModuleContainer::SetPlainParameter(index, plain);
}

void FXContainer::Reset(bool markAllChanged)
{
    mTouched = true;
    ModuleContainer::Reset(markAllChanged);
}

void FXContainer::Clear()
{
    mTouched = true;
    ModuleContainer::Clear();
}

void FXContainer::SetSampleRate(float sampleRate)
{
    mTouched = true;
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
    return GetSlot(index / kSlotParameterCount).PrepareForParameter(index % kSlotParameterCount, normalized);
}

bool FXContainer::IsMemoryWanted()
{
    for (std::uint32_t s = 0; s < kSlotCount; ++s)
        if (GetSlot(s).IsMemoryWanted())
            return true;
    return false;
}

bool FXContainer::IsQuietInput(const dsp::ProcessContext& context, bool zeroAudio)
{
    for (std::uint32_t c = 2; c < context.mInputsNb && c < kInputCount; ++c)
        if (dsp::IsModulationActive(context, c))
            return false;
    return zeroAudio || (dsp::IsPositiveZero(context.mInputs[0], context.mFrames) &&
                         dsp::IsPositiveZero(context.mInputs[1], context.mFrames));
}

bool FXContainer::EndedQuiet(bool quietInput, float* const* out, std::uint32_t n)
{
    if (!quietInput || !dsp::IsInaudible(out[0], n) || !dsp::IsInaudible(out[1], n))
        return false;
    // In series a slot's output is the next one's input: it must be inaudible too (the work
    // pairs hold only the last piece of a longer block, which then does not count).
    if (mRouting != kParallel && n > mBlockSize)
        return false;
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
    if (IsOwnChanged(kEnableOwn) && OwnParameter(kEnableOwn).GetNormalized() < 0.5f)
        Reset(false); // the slots start from rest when the rack is switched on again
    return true;
}

void FXContainer::RunSlot(std::uint32_t s, const dsp::ProcessContext& context, float* const* source,
                          float* const* target, std::uint32_t frames)
{
    auto& inputs = mSlotInputs[s];
    inputs.fill(nullptr);
    inputs[0] = source[0];
    inputs[1] = source[1];
    // Modulation rows are read at their first sample only and keep their activity float in
    // front, so they are handed on unshifted whatever part of the block is being processed.
    auto row = [&context](std::uint32_t channel) {
        return channel < context.mInputsNb ? context.mInputs[channel] : nullptr;
    };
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
    if (!GetSlot(s).Process(sub)) {
        for (std::uint32_t c = 0; c < 2; ++c)
            if (target[c] != source[c])
                std::memmove(target[c], source[c], sizeof(float) * frames);
    }
}

bool FXContainer::DoProcess(const dsp::ProcessContext& context)
{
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
        mQuietBlocks = 0;
        mLastOutputs = Outputs::kInputs;
        return true;
    }

    const bool quietInput = IsQuietInput(context, zeroAudio);
    const bool sameTransport = std::bit_cast<std::uint32_t>(context.mTempo) == std::bit_cast<std::uint32_t>(mLastTempo) &&
                               context.mPlaying == mLastPlaying;
    if (mRestAllowed && quietInput && !mTouched && sameTransport && mQuietBlocks >= 2) {
        dsp::ProcessContext rest;
        rest.mFrames = n;
        rest.mTempo = context.mTempo;
        rest.mSongPosition = context.mSongPosition;
        rest.mPlaying = context.mPlaying;
        for (std::uint32_t s = 0; s < kSlotCount; ++s)
            GetSlot(s).Rest(rest);
        dsp::FillBlock(context.mOutputs[0], n, 0.0f);
        dsp::FillBlock(context.mOutputs[1], n, 0.0f);
        mResting = true;
        mLastOutputs = Outputs::kPositiveZero;
        return true;
    }
    mResting = false;
    mTouched = false;
    mLastTempo = context.mTempo;
    mLastPlaying = context.mPlaying;

    // The engine hands over exactly one block; a longer context is taken a block at a time so the
    // work pairs never overflow.
    for (std::uint32_t start = 0; start < n; start += mBlockSize) {
        const std::uint32_t frames = std::min(n - start, mBlockSize);
        float* in[2] = {context.mInputs[0] + start, context.mInputs[1] + start};
        float* out[2] = {context.mOutputs[0] + start, context.mOutputs[1] + start};
        if (mRouting == kParallel) {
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
            RunSlot(0, context, in, mPairs[0].data(), frames);
            RunSlot(1, context, mPairs[0].data(), mPairs[1].data(), frames);
            RunSlot(2, context, mPairs[1].data(), out, frames);
        }
    }
    mQuietBlocks = EndedQuiet(quietInput, context.mOutputs, n) ? std::min(mQuietBlocks + 1, 2u) : 0;
    return true;
}

} // namespace Kestova::Processor
