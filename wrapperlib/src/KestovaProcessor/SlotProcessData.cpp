/*
 * Carries data between the host's block format and the engine's: bus counts and channel pointers
 * go into the engine record, controller points become target values, and engine messages are
 * copied into a return queue. The functions keep no state of their own and work on the record,
 * assignment source and queue passed in. SetUpChannels reads counts and pointer tables already in
 * the record before it overwrites them, so the owner has to fill them in first.
 * LookUpMidiController yields the assignment that MidiControllerPointValue takes along with the
 * target's cached value.
 */
#include "wrapperlib/src/KestovaProcessor/SlotProcessData.h"

#include "basictools/log/Log.h"

#include <cmath>
#include <cstring>

namespace Kestova::WrapperLib {

using Processor::KestovaProcessData;
using Steinberg::Vst::AudioBusBuffers;

namespace {

constexpr std::uint32_t kHelperControllers = 130;

std::uint32_t ChannelCount(const AudioBusBuffers* buses, Steinberg::int32 count, Steinberg::int32 bus)
{
    // A negative count must stop here, because the cast below would turn it into a huge unsigned
    // number.
    if (buses == nullptr || bus >= count || buses[bus].numChannels <= 0)
        return 0;
    return static_cast<std::uint32_t>(buses[bus].numChannels);
}

// The first one or two channel pointers of `bus`; false when the bus has no usable channel 0.
bool CopyChannelPointers(const AudioBusBuffers& bus, std::uint32_t count, float** table)
{
    // Returns before the table is touched, so on false it still holds its earlier entries.
    if (bus.numChannels <= 0 || bus.channelBuffers32 == nullptr || bus.channelBuffers32[0] == nullptr)
        return false;
    table[0] = bus.channelBuffers32[0];
    if (count == 2 && bus.numChannels >= 2)
        table[1] = bus.channelBuffers32[1];
    return true;
}

} // namespace

void SlotProcessData::SetUpChannels(const Steinberg::Vst::ProcessData& host, KestovaProcessData& record)
{
    // Must be read before the counts are overwritten below. A record that arrives with side-chain
    // channels but no main inputs takes host bus 0 as its side chain: a stereo bus 0 then gives 0
    // inputs and 2 side-chain channels.
    const bool sideChainOnly = record.mSideChainInputsNb > 0 && record.mInputsNb == 0;
    const AudioBusBuffers* inputs = host.numInputs > 0 ? host.inputs : nullptr;
    const AudioBusBuffers* outputs = host.numOutputs > 0 ? host.outputs : nullptr;

    record.mFrames = std::max(host.numSamples, 0);
    record.mOutputsNb = ChannelCount(outputs, host.numOutputs, 0);
    if (inputs != nullptr)
    {
        record.mInputsNb = sideChainOnly ? 0 : ChannelCount(inputs, host.numInputs, 0);
        record.mSideChainInputsNb = ChannelCount(inputs, host.numInputs, sideChainOnly ? 0 : 1);
    }
    else
    {
        record.mInputsNb = 0;
        record.mSideChainInputsNb = 0;
    }

    if (outputs == nullptr)
    {
        CLog::LogMessage("process", LOG_INFO, "no output bus ...");
        return;
    }

    if (record.mInputsNb == 0)
        record.mInputs = nullptr;
    else if (record.mInputsNb > 2)
        CLog::LogMessage("process", LOG_INFO, "nb of channels not supported: ", record.mInputsNb);
    else if (record.mInputs == nullptr || !CopyChannelPointers(inputs[0], record.mInputsNb, record.mInputs))
    {
        // Count and table are cleared together. Nothing here restores a nulled table, so the owner
        // has to set it again before a later call can deliver input.
        record.mInputsNb = 0;
        record.mInputs = nullptr;
    }

    if (record.mOutputsNb == 1 || record.mOutputsNb == 2)
    {
        // Without host buffers the engine must not write through last block's pointers.
        if (record.mOutputs == nullptr || !CopyChannelPointers(outputs[0], record.mOutputsNb, record.mOutputs))
            record.mOutputsNb = 0;
    }
    else
        CLog::LogMessage("process", LOG_INFO, "nb of channels not supported: ", record.mOutputsNb);

    if (record.mSideChainInputsNb == 0)
        record.mSideChainInputs = nullptr;
    else if (record.mSideChainInputsNb > 2)
        CLog::LogMessage("process", LOG_INFO, "nb of aux channels not supported: ", record.mSideChainInputsNb);
    else
    {
        // A non-zero count already proves that inputs is not null and that this bus exists; the
        // index must match the one used for the count.
        const AudioBusBuffers& bus = inputs[sideChainOnly ? 0 : 1];
        if (record.mSideChainInputs == nullptr
            || !CopyChannelPointers(bus, record.mSideChainInputsNb, record.mSideChainInputs))
        {
            record.mSideChainInputsNb = 0;
            record.mSideChainInputs = nullptr;
        }
    }
}

MidiControllerAssignment SlotProcessData::LookUpMidiController(const IMidiAssignmentSource& source,
                                                               std::uint32_t helperOffset, bool offline)
{
    MidiControllerAssignment assignment;
    // Offset 400, for example, is controller 10 (400 % 130) on channel 3 (400 / 130).
    assignment.controller = static_cast<std::int32_t>(helperOffset % kHelperControllers);
    assignment.channel = static_cast<std::int32_t>(helperOffset / kHelperControllers);
    source.GetAssignmentInfo(assignment.controller, assignment.channel, assignment.target, assignment.min,
                             assignment.max, assignment.increment, assignment.mode, true);
    if (offline && (assignment.mode == 1 || assignment.mode == 2))
        assignment.mode = 0;
    return assignment;
}

bool SlotProcessData::MidiControllerPointValue(const MidiControllerAssignment& a, IMidiAssignmentSource& source,
                                               double hostValue, float current, float& value)
{
    // NaN would pass the clamp below, since both comparisons are false for it. On a false return,
    // value is left untouched.
    if (std::isnan(hostValue))
        return false;
    const float range = a.max - a.min;
    float v = a.min + range * static_cast<float>(hostValue);
    // The result of the call is not checked, so a relative point is still applied; with increment
    // set, v is replaced below anyway.
    if (a.mode == IMidiAssignmentSource::kRelativeMode)
        source.ConvertMidiValue(IMidiAssignmentSource::kAudioThreadBank, a.controller, a.channel, a.mode, v, v);
    if (a.increment)
    {
        // A relative control sends 64/127 for "no move".
        const double w = (hostValue - 64.0 / 127.0) * static_cast<double>(range) + static_cast<double>(current);
        v = w < a.min ? a.min : (w > a.max ? a.max : static_cast<float>(w));
    }
    else if (a.mode != IMidiAssignmentSource::kRelativeMode)
    {
        // Seeded with the current value, which therefore stands if the conversion succeeds without
        // writing a new one.
        float taken = current;
        if (!source.ConvertMidiValue(IMidiAssignmentSource::kAudioThreadBank, a.controller, a.channel, a.mode, v,
                                     taken))
            return false;
        v = taken;
    }
    value = v;
    return true;
}

OutputMessageFate SlotProcessData::PushOutputMessage(MessageOutputQueue& queue, std::int32_t paramId,
                                                     const Processor::DataMessage& message, bool mayLoseMessages)
{
    if (message.mData == nullptr && message.mSize != 0)
        return OutputMessageFate::NoPayload;
    // Checked before Allocate, because an arena block taken for a message that cannot be queued
    // could not be returned.
    if (queue.IsFull())
        return OutputMessageFate::QueueFull;
    OutputMessage out;
    out.mParamId = paramId;
    out.mSize = message.mSize;
    out.mData = queue.Allocate(message.mSize);
    out.mPooled = out.mData != nullptr;
    if (!out.mPooled)
    {
        // Leaves before the heap is used, so a message that may be lost never causes a heap
        // allocation here.
        if (mayLoseMessages)
            return OutputMessageFate::MayLose;
        out.mData = MessageOutputQueue::AllocateHeapPayload(message.mSize);
    }
    // An empty message may come with a null data pointer, which must not reach memcpy.
    if (message.mSize != 0)
        std::memcpy(out.mData, message.mData, message.mSize);
    if (!queue.Push(out))
    {
        // Not reached while this thread is the only producer (IsFull was false); a heap block
        // is given back, an arena block cannot be.
        if (!out.mPooled)
            MessageOutputQueue::FreeHeapPayload(out.mData);
        return OutputMessageFate::QueueFull;
    }
    return out.mPooled ? OutputMessageFate::Pooled : OutputMessageFate::Heap;
}

} // namespace Kestova::WrapperLib
