#pragma once

#include "engine/framework/ProcessContext.h"
#include "engine/interface/KestovaProcessorInterface.h"
#include "engine/modulation/VoiceList.h"
#include "engine/synth/SynthParameters.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Kestova::Processor {

namespace details {

// Holds the sounding-voice list ahead of the module tree, which keeps a pointer to it.
struct SoundingVoicesHolder
{
    VoiceList mSoundingVoices;
};

} // namespace details

// A synthesizer on a module tree `Tree` (built from the sounding-voice list): the preset-loading
// and editor switches, and the lists through which it reports values back to the host: up to
// OutputParameterCount parameter packets and OutputMessageCount data messages. Reports start
// only after the first end of a preset load ("PresetLoading" back below 0.5) and are never
// appended while a preset loads. Engine thread only; nothing here allocates after construction.
template <typename Tree, std::uint32_t OutputParameterCount, std::uint32_t OutputMessageCount>
class SynthProcessor : protected details::SoundingVoicesHolder, public Tree
{
public:
    SynthProcessor() : Tree(&mSoundingVoices)
    {
        for (DataMessage& message : mOutputMessages)
            message.mIndex = static_cast<std::uint32_t>(-1);
    }

    // Everything the synthesizer's notes still hold is let go.
    virtual void AllNotesOff() { Tree::Reset(true); }
    // No synthesizer parameter carries a block of data.
    virtual bool SetParameterData(std::uint32_t /*index*/, const void* /*data*/, std::uint64_t /*size*/)
    {
        return false;
    }
    virtual void GetParameterData(std::uint32_t /*index*/, const void*& data, std::uint64_t& size)
    {
        data = nullptr;
        size = 0;
    }
    // Writes the display text of `index` into `text` (bufferSize bytes, terminated); the
    // default has none.
    virtual void GetParameterDisplayText(std::uint32_t /*index*/, std::uint32_t bufferSize, char* text)
    {
        if (bufferSize != 0 && text != nullptr)
            text[0] = '\0';
    }
    virtual std::int32_t GetAdditionalLatency() const { return 0; }

    // Hands out the reported values (null when there are none) and empties the list. The
    // processor adapter gives the host these very arrays; they stay valid until the next block.
    ParameterPacket* TakeOutputParameters(std::int32_t& count)
    {
        count = static_cast<std::int32_t>(mOutputParameterCount);
        mOutputParameterCount = 0;
        return count > 0 ? mOutputParameters.data() : nullptr;
    }
    DataMessage* TakeOutputMessages(std::int32_t& count)
    {
        count = static_cast<std::int32_t>(mOutputMessageCount);
        mOutputMessageCount = 0;
        return count > 0 ? mOutputMessages.data() : nullptr;
    }
    bool GetOutputParameters(const ParameterPacket*& packets, std::int32_t& count)
    {
        packets = TakeOutputParameters(count);
        return count > 0;
    }
    bool GetOutputMessages(const DataMessage*& messages, std::int32_t& count)
    {
        messages = TakeOutputMessages(count);
        return count > 0;
    }
    std::uint32_t PendingOutputParameterCount() const { return mOutputParameterCount; }

    bool AreOutputsEnabled() const { return mOutputsEnabled; }
    bool IsPresetLoading() const { return mPresetLoading; }
    bool IsGuiVisible() const { return mGuiVisible; }

protected:
    // A load whose start and end both came between two blocks (the first set of values, given
    // before any block ran) has ended all the same: the reports start.
    void EnableOutputs() { mOutputsEnabled = true; }

    // Appends one report while reports are on; a full list drops it.
    void AppendOutputParameter(std::uint32_t index, float value)
    {
        if (!mOutputsEnabled || mPresetLoading || mOutputParameterCount >= OutputParameterCount)
            return;
        mOutputParameters[mOutputParameterCount++] = ParameterPacket{index, 0, value};
    }

    // The synthesizer's own switches, ahead of the product's reactions. Answers false when the
    // block must not run.
    bool UpdateParameters(const dsp::ProcessContext& context) override
    {
        if (Tree::IsOwnChanged(SynthParam::kPresetLoading - Tree::MemberParameterCount())) {
            const bool wasLoading = mPresetLoading;
            mPresetLoading = Tree::GetParameter(SynthParam::kPresetLoading) >= 0.5f;
            if (wasLoading && !mPresetLoading) {
                Tree::Reset(false);
                mOutputsEnabled = true;
            }
        }
        if (Tree::IsOwnChanged(SynthParam::kGuiVisible - Tree::MemberParameterCount()))
            mGuiVisible = Tree::GetParameter(SynthParam::kGuiVisible) >= 0.5f;
        return Tree::UpdateParameters(context);
    }

private:
    bool mOutputsEnabled = false;
    bool mPresetLoading = false;
    bool mGuiVisible = false;
    std::array<ParameterPacket, OutputParameterCount> mOutputParameters{};
    std::uint32_t mOutputParameterCount = 0;
    std::array<DataMessage, OutputMessageCount> mOutputMessages{};
    std::uint32_t mOutputMessageCount = 0;
};

} // namespace Kestova::Processor
