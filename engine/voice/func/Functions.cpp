#include "engine/voice/func/Functions.h"

#include "engine/framework/BlockSize.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Kestova::Processor {

namespace {

constexpr std::size_t kScratchAlignment = 64; // bytes: one cache line, enough for any vector width

float* ChannelOrNull(float* const* channels, std::uint32_t count, std::uint32_t index)
{
    return channels != nullptr && index < count ? channels[index] : nullptr;
}

} // namespace

Functions::Functions()
    : ModuleContainer(std::string(), kInputCount, kOutputCount, {}, 1u, 2u, 3u, 4u)
{
    mFunctions = {&GetMember<0>(), &GetMember<1>(), &GetMember<2>(), &GetMember<3>()};
    LayOutScratch(dsp::GetBlockSizeForSampleRate(0.0f));
}

void Functions::LayOutScratch(std::uint32_t blockLength)
{
    constexpr std::size_t slack = kScratchAlignment / sizeof(float);
    mScratch.assign(kFunctionCount * static_cast<std::size_t>(blockLength) + slack, 0.0f);
    const auto address = reinterpret_cast<std::uintptr_t>(mScratch.data());
    const std::size_t skip = (kScratchAlignment - address % kScratchAlignment) % kScratchAlignment / sizeof(float);
    mSliceLength = blockLength;
    for (std::uint32_t k = 0; k < kFunctionCount; ++k)
        mSlices[k] = mScratch.data() + skip + static_cast<std::size_t>(k) * blockLength;
}

void Functions::OnSampleRateChanged(float sampleRate)
{
    LayOutScratch(dsp::GetBlockSizeForSampleRate(sampleRate));
}

void Functions::RetriggerFunction(std::int32_t index)
{
    if (index == -1) {
        for (ZephFunction* function : mFunctions)
            function->Retrigger();
        return;
    }
    if (index >= 0 && index < static_cast<std::int32_t>(kFunctionCount))
        mFunctions[static_cast<std::size_t>(index)]->Retrigger();
}

namespace {

std::uint32_t FirstSampleBits(const float* channel)
{
    return channel != nullptr ? std::bit_cast<std::uint32_t>(channel[0]) : 0xFFFFFFFFu;
}

} // namespace

void Functions::CopyStateFrom(const Functions& other)
{
    CopyContainerState(other);
    // Each scratch has its own alignment skip: slice by slice.
    const std::uint32_t length = std::min(mSliceLength, other.mSliceLength);
    for (std::uint32_t k = 0; k < kFunctionCount; ++k)
        std::copy_n(other.mSlices[k], length, mSlices[k]);
    mParked = other.mParked;
    mParkedWrites = other.mParkedWrites;
    mParkedFrames = other.mParkedFrames;
    mParkedTempo = other.mParkedTempo;
    mParkedSongPosition = other.mParkedSongPosition;
    mParkedAmountBits = other.mParkedAmountBits;
    mParkedRateBits = other.mParkedRateBits;
    mCoasting = other.mCoasting;
}

void Functions::FinishCoasting()
{
    for (std::uint32_t k = 0; k < kFunctionCount; ++k)
        mFunctions[k]->GetGenerator().FinishCoasting(mSlices[k]);
}

bool Functions::TryParkedBlock(const dsp::ProcessContext& context, std::uint64_t writes)
{
    if (!mParked || writes != mParkedWrites || context.mFrames != mParkedFrames || context.mPlaying ||
        std::bit_cast<std::uint32_t>(context.mTempo) != std::bit_cast<std::uint32_t>(mParkedTempo) ||
        std::bit_cast<std::uint32_t>(context.mSongPosition) != std::bit_cast<std::uint32_t>(mParkedSongPosition))
        return false;
    // The amount inputs, and the coasting functions' rate inputs, as they were.
    std::uint32_t difference = 0;
    for (std::uint32_t k = 0; k < kFunctionCount; ++k) {
        difference |= FirstSampleBits(ChannelOrNull(context.mInputs, context.mInputsNb, k + kFunctionCount)) ^
                      mParkedAmountBits[k];
        const std::uint32_t rateMask = 0u - ((mCoasting >> k) & 1u); // a holding function reads no rate
        difference |= (FirstSampleBits(ChannelOrNull(context.mInputs, context.mInputsNb, k)) ^ mParkedRateBits[k]) &
                      rateMask;
    }
    if (difference != 0)
        return false;
    for (std::uint32_t coasting = mCoasting; coasting != 0; coasting &= coasting - 1)
        if (!mFunctions[std::countr_zero(coasting)]->GetGenerator().CoastsNext())
            return false;
    for (std::uint32_t k = 0; k < kFunctionCount; ++k) {
        if (((mCoasting >> k) & 1u) != 0) {
            mFunctions[k]->CoastBlock(context.mFrames);
            context.mOutputs[k][0] = 0.0f;
        } else {
            mFunctions[k]->GetGenerator().StepHeldReference(context.mFrames);
            context.mOutputs[k][0] = mFunctions[k]->HeldScaled();
        }
    }
    return true;
}

void Functions::NoteBlockRan(const dsp::ProcessContext& context, std::uint64_t writes)
{
    mParked = false;
    mCoasting = 0;
    if (context.mFrames == 0 || context.mPlaying || context.mOutputs == nullptr || context.mOutputsNb < kOutputCount)
        return;
    std::uint32_t coasting = 0;
    for (std::uint32_t k = 0; k < kFunctionCount; ++k) {
        if (context.mOutputs[k] == nullptr)
            return;
        if (!mFunctions[k]->IsSteadyHeld()) {
            if (!mCoastingAllowed || !mFunctions[k]->CanCoast(context))
                return;
            coasting |= 1u << k;
        }
        mParkedAmountBits[k] = FirstSampleBits(ChannelOrNull(context.mInputs, context.mInputsNb, k + kFunctionCount));
        mParkedRateBits[k] = FirstSampleBits(ChannelOrNull(context.mInputs, context.mInputsNb, k));
    }
    mParked = true;
    mCoasting = coasting;
    mParkedWrites = writes;
    mParkedFrames = context.mFrames;
    mParkedTempo = context.mTempo;
    mParkedSongPosition = context.mSongPosition;
}

bool Functions::DoProcess(const dsp::ProcessContext& context)
{
    FinishCoasting(); // the blocks run on from the last coasted one's render
    const std::uint32_t frames = context.mFrames;
    if (frames > mSliceLength) {
        // Longer than the set-up block: the slices cannot hold it. Silent, like a refused member.
        for (std::uint32_t k = 0; k < kOutputCount; ++k)
            if (float* out = ChannelOrNull(context.mOutputs, context.mOutputsNb, k))
                std::fill(out, out + frames, 0.0f);
        return false;
    }
    bool allRan = true;
    for (std::uint32_t k = 0; k < kFunctionCount; ++k) {
        float* scaled = ChannelOrNull(context.mOutputs, context.mOutputsNb, k);
        if (mFunctions[k]->RunHeldBlock(context, ChannelOrNull(context.mInputs, context.mInputsNb, k + kFunctionCount),
                                        mSlices[k], scaled))
            continue;
        float* inputs[2] = {ChannelOrNull(context.mInputs, context.mInputsNb, k),
                            ChannelOrNull(context.mInputs, context.mInputsNb, k + kFunctionCount)};
        float* outputs[2] = {mSlices[k], ChannelOrNull(context.mOutputs, context.mOutputsNb, k)};
        dsp::ProcessContext functionContext = context;
        functionContext.mInputs = inputs;
        functionContext.mInputsNb = 2;
        functionContext.mOutputs = outputs;
        functionContext.mOutputsNb = 2;
        allRan = mFunctions[k]->Process(functionContext) && allRan;
    }
    return allRan;
}

} // namespace Kestova::Processor
