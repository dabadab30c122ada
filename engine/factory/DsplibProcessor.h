#pragma once

#include "engine/factory/AdaptableSynthesizer.h"
#include "engine/factory/DenormalGuard.h"
#include "engine/factory/ParameterNameTable.h"
#include "engine/dsp/StereoBlock.h"
#include "engine/framework/BlockSize.h"
#include "engine/framework/EventQueue.h"
#include "engine/framework/ProcessContext.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace Kestova::Processor {

// The processor interface on top of one synthesizer object: keeps the information records the
// host reads and writes in place, queues the block's MIDI, carries the parameters that live
// outside the synthesizer (the two tooltip ones, then the output levels of the two channels, then
// the synthesizer's extra ones, then the velocity curve, which it hands to a synthesizer that has
// one) and turns the host's process record into the engine's block context.
//
// Threads: the host serialises every call on one processor (audio thread, or the slot worker);
// no locks, no atomics. Nothing on the processing path allocates.
// A synthesizer may have parameters that the adapter numbers after its own ones (after the
// output levels): kExtraParameterCount of them, named, written and read by their position.
template <typename S>
concept HasExtraParameters = requires(S& synth, std::uint32_t index, float value) {
    { S::kExtraParameterCount } -> std::convertible_to<std::uint32_t>;
    { synth.GetExtraParameterName(index) } -> std::convertible_to<std::string>;
    { synth.SetExtraParameter(index, value) } -> std::convertible_to<bool>;
    { synth.GetExtraParameter(index) } -> std::convertible_to<float>;
};

// A synthesizer whose parameter names follow from its type alone: every object of it names every
// parameter the same, whatever it was told since. The adapter then builds the names once per
// process and answers the host's record requests from that table.
template <typename S>
concept HasFixedParameterNames = requires { requires S::kFixedParameterNames; };

template <AdaptableSynthesizer Synth>
class DsplibProcessor final : public IProcessor_V6
{
public:
    static constexpr std::int32_t kInterfaceVersion = 5;
    static constexpr std::int32_t kOutputChannels = 2;
    static constexpr std::uint32_t kLevelChannels = 2; // the output levels: left, right
    static constexpr std::uint32_t kOutputMidiCapacity = 256;
    static constexpr std::uint32_t kToolTipTextSize = 256;
    static constexpr float kFallbackSampleRate = 44100.0f;
    static constexpr std::uint32_t kVelocityCurveBytes = 129 * sizeof(float); // 128 levels and a mark
    static constexpr std::uint32_t kExtraParameters = [] {
        if constexpr (HasExtraParameters<Synth>)
            return static_cast<std::uint32_t>(Synth::kExtraParameterCount);
        else
            return 0u;
    }();

    // blockSize: the processing block size written into the information records until the host
    // rewrites it (44 frames for 44100 Hz).
    explicit DsplibProcessor(std::int32_t blockSize)
    {
        FillInfo(mInfoV3, blockSize, 3);
        FillInfo(mInfoV4, blockSize, 4);
        FillInfo(mInfoV5, blockSize, kInterfaceVersion);
        mSynthParameterCount = static_cast<std::uint32_t>(mSynth.GetParameterCount());
        if constexpr (HasFixedParameterNames<Synth>)
            mNames = &SharedNames(mSynth, mSynthParameterCount);
        mToolTipMessage.mIndex = std::numeric_limits<std::uint32_t>::max();
    }

    ~DsplibProcessor() override { mSynth.Clear(); }

    // ---- IProcessor ---------------------------------------------------------------------------

    ProcessorInfo* GetInfo() override { return &mInfoV5; }

    bool Process(void* /*legacyProcessData*/) override { return false; }

    // A rate of 0, not a number, negative, below dsp::kMinSampleRate or above the synthesizer's
    // maximum sets everything up for 44100 Hz. Does not touch mBlockSize: the host writes it before this call.
    // A second set-up at the rate of the last one, with no block rendered, no MIDI taken and no
    // Terminate since (a plug-in's own set-up followed by the host's), lays nothing out again:
    // the buffers stand as the first one left them, and the full reset alone runs.
    bool SetUpProcessing(const float* sampleRate) override
    {
        mActive = true;
        float rate = sampleRate != nullptr ? *sampleRate : 0.0f;
        if (!(rate >= dsp::kMinSampleRate) || rate > mSynth.GetMaxSampleRate())
            rate = kFallbackSampleRate;
        if constexpr (requires { mSynth.Reset(true); }) {
            if (rate == mUntouchedSetUpRate) {
                mSynth.Reset(true);
                PrepareMemory(); // what the patch written since the first set-up selected
                return mActive;
            }
        }
        mSynth.SetSampleRate(rate);
        mSetUpBlockSize = dsp::GetBlockSizeForSampleRate(rate);
        mUntouchedSetUpRate = rate;
        return mActive;
    }

    bool Init(IProcessorHandler* handler, void* /*hostContext*/) override
    {
        const auto count = static_cast<std::int32_t>(GetParameterCountUnsigned());
        mInfoV3.mParameterNumber = count;
        mInfoV4.mParameterNumber = count;
        mInfoV5.mParameterNumber = count;
        mHandler = handler;
        return Reserved18();
    }

    // The processor can be set up and used again afterwards.
    bool Terminate() override
    {
        mUntouchedSetUpRate = 0.0f;
        mSynth.Clear();
        mOutputPeak[0] = mOutputPeak[1] = 0.0f;
        return true;
    }

    // Index 3194 (tooltip request) answers true and writes nothing. An output level (3196 left,
    // 3197 right) answers the largest absolute sample of its channel since it was last read,
    // at most 1, and starts over: a meter polled now and then sees every peak in between.
    // Otherwise the answer is false exactly when the float behind `value` reads -1 afterwards
    // (the host's "no value" mark).
    bool GetParameter(std::uint32_t index, float* value) override
    {
        if (index == ToolTipUpdateIndex())
            return true;
        if (value == nullptr || index == VelocityCurveIndex())
            return false;
        if (index < mSynthParameterCount)
            *value = mSynth.GetParameter(index);
        if (const std::uint32_t channel = index - OutputLevelIndex(0); channel < kLevelChannels) {
            *value = std::min(mOutputPeak[channel], 1.0f);
            mOutputPeak[channel] = 0.0f;
            return true;
        }
        if constexpr (kExtraParameters > 0) {
            if (const std::uint32_t extra = index - ExtraParameterIndex(0); extra < kExtraParameters) {
                *value = mSynth.GetExtraParameter(extra);
                return true;
            }
        }
        return *value != -1.0f;
    }

    bool SetParameter(std::uint32_t index, float value) override
    {
        if (index < mSynthParameterCount)
            return mSynth.SetParameter(index, value);
        if (index == ToolTipUpdateIndex()) {
            RequestToolTip(value);
            return true;
        }
        if constexpr (kExtraParameters > 0) {
            if (const std::uint32_t extra = index - ExtraParameterIndex(0); extra < kExtraParameters)
                return mSynth.SetExtraParameter(extra, value);
        }
        return false;
    }

    // The tooltip text travels only through GetOutputMessages, never here.
    bool GetParameterData(std::uint32_t index, void* buffer, std::uint32_t* size) override
    {
        if (index >= ToolTipUpdateIndex() && index != VelocityCurveIndex())
            return index == ToolTipTextIndex();
        if (size == nullptr)
            return false;
        const void* block = nullptr;
        const std::uint64_t needed = index == VelocityCurveIndex() ? VelocityCurveBlock(&block)
                                                                   : mSynth.GetParameterData(index, &block);
        if (needed != 0 && block != nullptr && buffer != nullptr && *size >= needed) {
            std::memcpy(buffer, block, needed);
            *size = static_cast<std::uint32_t>(needed);
            return true;
        }
        *size = static_cast<std::uint32_t>(std::min<std::uint64_t>(needed, std::numeric_limits<std::uint32_t>::max()));
        return false;
    }

    // Nothing is stored for the tooltip parameters.
    bool SetParameterData(std::uint32_t index, const void* data, std::uint64_t size) override
    {
        if (index == VelocityCurveIndex()) {
            if constexpr (requires { mSynth.SetVelocityCurve(data, size); })
                return mSynth.SetVelocityCurve(data, size);
            return false;
        }
        if (index >= ToolTipUpdateIndex())
            return index == ToolTipTextIndex();
        return mSynth.SetParameterData(index, data, size);
    }

    // Writes only the name and, for a data parameter, mIsValue and mDataSize; the host has set
    // the other fields. An index that no module owns answers false and writes nothing.
    bool GetParameterInfo(std::uint32_t index, ParamInfo* info) override
    {
        if (info == nullptr)
            return false;
        if (index == ToolTipUpdateIndex()) {
            CopyName("ToolTipUpdate", *info);
            return true;
        }
        if (index == ToolTipTextIndex()) {
            CopyName("ToolTipText", *info);
            info->mIsValue = 0;
            info->mDataSize = kToolTipTextSize;
            return true;
        }
        if (index == VelocityCurveIndex()) {
            CopyName("VelocityCurve", *info);
            info->mIsValue = 0;
            info->mDataSize = kVelocityCurveBytes;
            return true;
        }
        if (index == OutputLevelIndex(0) || index == OutputLevelIndex(1)) {
            CopyName(index == OutputLevelIndex(0) ? "OutLevelL" : "OutLevelR", *info);
            return true;
        }
        if constexpr (kExtraParameters > 0) {
            if (const std::uint32_t extra = index - ExtraParameterIndex(0); extra < kExtraParameters) {
                if constexpr (HasFixedParameterNames<Synth>)
                    CopyName(mNames->Name(mSynthParameterCount + extra), *info);
                else
                    CopyName(mSynth.GetExtraParameterName(extra), *info);
                return true;
            }
        }
        if (index >= mSynthParameterCount)
            return false;
        std::string built; // only for a synthesizer whose names may change
        std::string_view name;
        if constexpr (HasFixedParameterNames<Synth>) {
            name = mNames->Name(index);
        } else {
            built = mSynth.GetParameterName(index);
            name = built;
        }
        if (name.empty())
            return false;
        CopyName(name, *info);
        const void* block = nullptr;
        const std::uint64_t dataSize = mSynth.GetParameterData(index, &block);
        if (dataSize != 0) {
            info->mIsValue = 0;
            info->mDataSize = dataSize;
        }
        return true;
    }

    // An index past the parameters answers false and leaves the identifier untouched.
    bool GetParameterInfoByIndex(std::uint32_t index, std::int32_t* identifier, ParamInfo* info) override
    {
        if (index >= GetParameterCountUnsigned())
            return false;
        if (identifier != nullptr)
            *identifier = static_cast<std::int32_t>(index);
        return GetParameterInfo(index, info);
    }

    // ---- IProcessor_V2 ------------------------------------------------------------------------

    std::int32_t GetInterfaceVersion() override { return kInterfaceVersion; }
    std::int32_t GetParameterCount() override { return static_cast<std::int32_t>(GetParameterCountUnsigned()); }
    bool Reserved16() override { return false; }

    // Queued with offset 0 (the event takes effect at the start of the block); the synthesizer's
    // immediate handler sees every event, also those past the queue's 254 entries.
    bool PushMidiEvent(const KestovaMIDIPacket* packet) override
    {
        if (packet == nullptr)
            return false;
        mUntouchedSetUpRate = 0.0f;
        mMidiInput.PushMidi(packet->mStatus, packet->mData1, packet->mData2, 0);
        mSynth.HandleImmediateMidi(packet->mStatus, packet->mData1, packet->mData2);
        return true;
    }

    bool Reserved18() override { return true; }
    bool Reserved19() override { return true; }
    bool Reserved20() override { return false; }

    bool BeginProcessBlock() override
    {
        mMidiInput.Clear();
        mOutputEvents.Clear();
        return true;
    }

    bool EndParameterChanges() override { return true; }

    // The list stays valid until the next block.
    bool GetOutputParameters(ParameterPacket** list, std::int32_t* count) override
    {
        if (list == nullptr || count == nullptr)
            return false;
        std::int32_t taken = 0;
        ParameterPacket* packets = mSynth.TakeOutputParameters(taken);
        *list = taken > 0 ? packets : nullptr;
        *count = std::max(taken, 0);
        return taken > 0;
    }

    // A pending tooltip goes first, alone; the synthesizer's messages wait for the next call.
    bool GetOutputMessages(DataMessage** list, std::int32_t* count) override
    {
        if (list == nullptr || count == nullptr)
            return false;
        if (mToolTipPending) {
            mToolTipMessage.mIndex = ToolTipTextIndex();
            mToolTipMessage.mSize = kToolTipTextSize;
            mToolTipMessage.mData = mToolTipText;
            mToolTipPending = false;
            *list = &mToolTipMessage;
            *count = 1;
            return true;
        }
        std::int32_t taken = 0;
        DataMessage* messages = mSynth.TakeOutputMessages(taken);
        *list = taken > 0 ? messages : nullptr;
        *count = std::max(taken, 0);
        return taken > 0;
    }

    // Output MIDI travels in ProcessV4's record instead.
    bool GetOutputMidiEvents(KestovaMIDIPacket** /*list*/, std::int32_t* /*count*/) override { return false; }

    std::int32_t GetBlockSizeForSampleRate(float sampleRate) override
    {
        return static_cast<std::int32_t>(dsp::GetBlockSizeForSampleRate(sampleRate));
    }

    // ---- IProcessor_V3 / V4 / V5 --------------------------------------------------------------

    bool ProcessV3(void* /*processData*/) override { return false; }

    // Zeroes every output and feedback buffer, then renders one engine block. Renders nothing
    // (the zeroed buffers stand) before the first SetUpProcessing, and for a record the block
    // buffers cannot serve: a frame count that is not a positive multiple of 4 within the set-up
    // block size, fewer than two outputs, or a missing channel pointer. Runs with denormals
    // flushed to zero and gives the caller back its own floating-point mode. Always true.
    bool ProcessV4(KestovaProcessData* data) override
    {
        if (data == nullptr)
            return true;
        ZeroChannels(data->mOutputs, data->mOutputsNb, data->mFrames);
        ZeroChannels(data->mFeedbacks, data->mFeedbacksNb, data->mFrames);
        if (!mActive)
            return true;
        mUntouchedSetUpRate = 0.0f;
        if (!CanRender(*data)) {
            ++mRefusedBlocks;
            return true;
        }

        const DenormalGuard flushDenormals;
        // The block's context lives on between blocks and only the fields that differ from the
        // last block's are written: the synthesizer copies the context at once, and wide loads
        // over fields just stored one by one would stall that copy.
        dsp::ProcessContext& context = mContext;
        Keep(context.mInputs, data->mInputs);
        Keep(context.mInputsNb, data->mInputsNb);
        Keep(context.mSideChainInputs, data->mSideChainInputs);
        Keep(context.mSideChainInputsNb, data->mSideChainInputsNb);
        Keep(context.mOutputs, data->mOutputs);
        Keep(context.mOutputsNb, data->mOutputsNb);
        Keep(context.mFeedbacks, data->mFeedbacks);
        Keep(context.mFeedbacksNb, data->mFeedbacksNb);
        Keep(context.mMidiInput, &mMidiInput);
        Keep(context.mOutputEvents, &mOutputEvents);
        Keep(context.mFrames, static_cast<std::uint32_t>(data->mFrames));
        Keep(context.mTempo, data->mTempo);
        Keep(context.mSongPosition, data->mSongPosition);
        Keep(context.mPlaying, data->mPlaying != 0);
        Keep(context.mTransportFlag, data->mTransportState == 1 ? 1u : 0u);
        // The outputs were zeroed above and nothing has written them since.
        if constexpr (requires { mSynth.SetOutputsZeroedByCaller(); })
            mSynth.SetOutputsZeroedByCaller();
        mSynth.Process(context);
        // Outputs the synthesizer knows to hold +0 throughout leave a peak that is not negative
        // as it is (the magnitude of +0 is +0, and +0 raises no such peak).
        bool positiveZero = false;
        if constexpr (requires { mSynth.TakePositiveZeroOutputs(); })
            positiveZero = mSynth.TakePositiveZeroOutputs();
        for (std::uint32_t c = 0; c < kLevelChannels; ++c) {
            const float peak = positiveZero && mOutputPeak[c] >= 0.0f
                                   ? mOutputPeak[c]
                                   : dsp::PeakMagnitude(data->mOutputs[c], static_cast<std::uint32_t>(data->mFrames),
                                                        mOutputPeak[c]);
            // NaN samples fail the comparisons and leave the peak as it was; a peak that is NaN
            // itself would show full scale.
            mOutputPeak[c] = peak == peak ? peak : 1.0f;
        }

        data->mOutputMidi = mOutputMidi;
        data->mOutputMidiNb = CollectOutputMidi();
        return true;
    }

    std::int32_t GetLatency() override { return mInfoV5.mBlockSize + GetAdditionalLatency(); }

    std::int32_t GetAdditionalLatency() override { return static_cast<std::int32_t>(mSynth.GetAdditionalLatency()); }

    // ---- IProcessor_V6 ------------------------------------------------------------------------

    // Not on the processing thread; see IProcessor_V6. The synthesizer's own PrepareMemory, when it
    // has one, with denormals flushed as for every engine call.
    std::int32_t PrepareMemory() override
    {
        if constexpr (requires { mSynth.PrepareMemory(); }) {
            const DenormalGuard flushDenormals;
            return static_cast<std::int32_t>(mSynth.PrepareMemory());
        } else {
            return 0;
        }
    }

    std::int32_t PrepareForParameter(std::uint32_t index, float value) override
    {
        if constexpr (requires { mSynth.PrepareForParameter(index, value); }) {
            if (index >= mSynthParameterCount)
                return 0;
            const DenormalGuard flushDenormals;
            return static_cast<std::int32_t>(mSynth.PrepareForParameter(index, value));
        } else {
            return 0;
        }
    }

    bool IsMemoryWanted() override
    {
        if constexpr (requires { mSynth.IsMemoryWanted(); })
            return mSynth.IsMemoryWanted();
        else
            return false;
    }

    // ---- Inspection (tests, diagnosis) --------------------------------------------------------

    Synth& GetSynthesizer() { return mSynth; }
    const dsp::EventQueue& GetMidiInputQueue() const { return mMidiInput; }
    std::uint32_t ToolTipUpdateIndex() const { return mSynthParameterCount; }
    std::uint32_t ToolTipTextIndex() const { return mSynthParameterCount + 1; }
    // The output level of channel 0 (left) or 1 (right).
    std::uint32_t OutputLevelIndex(std::uint32_t channel) const { return mSynthParameterCount + 2 + channel; }
    std::uint32_t ExtraParameterIndex(std::uint32_t extra) const
    {
        return mSynthParameterCount + 2 + kLevelChannels + extra;
    }
    std::uint32_t VelocityCurveIndex() const { return mSynthParameterCount + 2 + kLevelChannels + kExtraParameters; }
    bool IsActive() const { return mActive; }
    bool IsToolTipPending() const { return mToolTipPending; }
    // Frames per block that SetUpProcessing prepared the module tree for; 0 before.
    std::uint32_t GetSetUpBlockSize() const { return mSetUpBlockSize; }
    // Blocks that were zeroed instead of rendered because their record did not fit (see ProcessV4).
    std::uint64_t GetRefusedBlockCount() const { return mRefusedBlocks; }

private:
    template <typename Info>
    static void FillInfo(Info& info, std::int32_t blockSize, std::int32_t version)
    {
        info.mParameterNumber = 0;
        info.mOutputsNb = kOutputChannels;
        info.mInputsNb = 0;
        info.mFeedbacksNb = 0;
        info.mBlockSize = blockSize;
        info.mVersion = version;
    }

    // The synthesizer's names, then its extra ones. Built by the first processor of the kind, in
    // its constructor (never on the audio thread); a later one only takes the reference.
    static const ParameterNameTable& SharedNames(Synth& synth, std::uint32_t synthCount)
    {
        static const ParameterNameTable table(synthCount + kExtraParameters, [&](std::uint32_t index, std::string& text) {
            if (index < synthCount) {
                if constexpr (requires { synth.AppendParameterName(index, text); })
                    synth.AppendParameterName(index, text);
                else
                    text += synth.GetParameterName(index);
                return;
            }
            if constexpr (kExtraParameters > 0)
                text += synth.GetExtraParameterName(index - synthCount);
        });
        return table;
    }

    static void CopyName(std::string_view name, ParamInfo& info)
    {
        const std::size_t length = std::min(name.size(), sizeof(info.mName) - 1);
        std::memcpy(info.mName, name.data(), length);
        info.mName[length] = '\0';
    }

    // Writes the field only when its bits differ (a float compared by bits: -0 replaces +0).
    template <typename T>
    static void Keep(T& field, T value)
    {
        if (std::memcmp(&field, &value, sizeof(T)) != 0)
            field = value;
    }

    static void ZeroChannels(float** channels, std::uint32_t count, std::int32_t frames)
    {
        if (channels == nullptr || frames <= 0)
            return;
        for (std::uint32_t c = 0; c < count; ++c) {
            if (channels[c] != nullptr)
                std::fill_n(channels[c], frames, 0.0f);
        }
    }

    static bool ChannelsPresent(float* const* channels, std::uint32_t count)
    {
        if (count == 0)
            return true;
        if (channels == nullptr)
            return false;
        return std::all_of(channels, channels + count, [](const float* channel) { return channel != nullptr; });
    }

    // Every module buffer holds exactly the set-up block size; a longer block would run past them.
    bool CanRender(const KestovaProcessData& data) const
    {
        const std::int32_t frames = data.mFrames;
        if (frames <= 0 || frames % 4 != 0 || static_cast<std::uint32_t>(frames) > mSetUpBlockSize)
            return false;
        if (data.mOutputsNb < static_cast<std::uint32_t>(kOutputChannels))
            return false;
        return ChannelsPresent(data.mOutputs, data.mOutputsNb) && ChannelsPresent(data.mInputs, data.mInputsNb) &&
               ChannelsPresent(data.mSideChainInputs, data.mSideChainInputsNb) &&
               ChannelsPresent(data.mFeedbacks, data.mFeedbacksNb);
    }

    // MIDI entries of the output event queue, in order, as packets with offset 0 and length 3.
    std::uint32_t CollectOutputMidi()
    {
        std::uint32_t written = 0;
        for (const dsp::QueuedEvent& event : mOutputEvents) {
            if (written >= kOutputMidiCapacity)
                break;
            if (event.mType != dsp::kEventTypeMidi)
                continue;
            mOutputMidi[written++] = KestovaMIDIPacket{event.mStatus, event.mData1, event.mData2, 0, 0, 3};
        }
        return written;
    }

    // value: the index of the parameter whose display text the host wants. Values past the
    // parameters (and NaN) are ignored; any other index than a synthesizer parameter's gives
    // an empty, still pending, text.
    void RequestToolTip(float value)
    {
        if (!(value < static_cast<float>(GetParameterCountUnsigned())))
            return;
        mToolTipPending = true;
        std::fill(std::begin(mToolTipText), std::end(mToolTipText), '\0');
        const float index = std::trunc(value);
        if (index >= 0.0f && index < static_cast<float>(mSynthParameterCount))
            mSynth.GetParameterDisplayText(static_cast<std::uint32_t>(index), kToolTipTextSize, mToolTipText);
        mToolTipText[kToolTipTextSize - 1] = '\0';
    }

    std::uint32_t GetParameterCountUnsigned() const
    {
        return mSynthParameterCount + 2 + kLevelChannels + kExtraParameters + 1;
    }

    // The synthesizer's velocity table as a data block; 0 bytes for a synthesizer without one.
    std::uint64_t VelocityCurveBlock(const void** block) const
    {
        if constexpr (requires { mSynth.VelocityCurveBlock(); }) {
            *block = mSynth.VelocityCurveBlock();
            return kVelocityCurveBytes;
        }
        *block = nullptr;
        return 0;
    }

    Synth mSynth;
    dsp::EventQueue mMidiInput;
    dsp::EventQueue mOutputEvents; // modules may post into it during a block
    dsp::ProcessContext mContext; // the last block's, see ProcessV4
    KestovaMIDIPacket mOutputMidi[kOutputMidiCapacity] = {};
    DataMessage mToolTipMessage;
    char mToolTipText[kToolTipTextSize] = {};
    bool mToolTipPending = false;
    float mOutputPeak[kLevelChannels] = {};
    bool mActive = false;
    std::uint32_t mSynthParameterCount = 0;
    const ParameterNameTable* mNames = nullptr; // shared by every processor of the kind
    std::uint32_t mSetUpBlockSize = 0;
    // The rate of the last set-up while nothing has run since it; 0 once something has.
    float mUntouchedSetUpRate = 0.0f;
    std::uint64_t mRefusedBlocks = 0;
};

} // namespace Kestova::Processor
