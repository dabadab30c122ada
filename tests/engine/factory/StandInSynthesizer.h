/*
 * Acts as the synthesizer behind a processor adapter and gives answers a test can predict exactly.
 * A test sets the public control fields, calls the adapter, then compares the counters and the
 * last ProcessRecord with what it expects. Parameter values sit in one array shared by the setter,
 * the getter and the display text; Process leaves that array alone and follows the control fields
 * instead. Outgoing parameter packets and messages wait in fixed arrays until a Take call hands
 * them over.
 */
#pragma once

// A small synthesizer for the processor adapter's tests: six parameters, one of them a data
// parameter and one owned by no module, a display text, a constant two-channel signal, and
// records of everything the adapter handed it. Nothing it does while processing allocates.

#include "engine/framework/EventQueue.h"
#include "engine/framework/ProcessContext.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <xmmintrin.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace ZephTest {

using Kestova::Processor::DataMessage;
using Kestova::Processor::ParameterPacket;

class StandInSynthesizer
{
public:
    static constexpr std::uint32_t kParameterCount = 6;
    static constexpr std::uint32_t kLevel = 0;
    static constexpr std::uint32_t kCutoff = 2; // has a display text
    static constexpr std::uint32_t kDataBlock = 3; // a data parameter of 16 bytes
    static constexpr std::uint32_t kUnowned = 4; // no module owns it: empty name
    static constexpr std::uint32_t kReadsMinusOne = 5; // its value reads -1
    static constexpr float kLeftLevel = 0.25f;
    static constexpr float kRightLevel = -0.5f;

    // Only the latest block is kept: each Process call overwrites these fields, so a test must
    // read them before it runs another block.
    struct ProcessRecord
    {
        std::uint32_t frames = 0;
        std::uint32_t outputsNb = 0;
        std::uint32_t midiQueued = 0;
        float tempo = 0.0f;
        float songPosition = 0.0f;
        bool playing = false;
        std::uint32_t transportFlag = 0;
        unsigned mxcsr = 0;
        // The product of two positive numbers cannot be -1, so this value means that no block has
        // run yet.
        float denormalProduct = -1.0f;
        bool hadOutputEvents = false;
    };

    struct PostedEvent
    {
        std::uint32_t type;
        std::uint8_t status, data1, data2;
        std::uint32_t sampleOffset;
    };

    // ---- what the adapter calls -------------------------------------------------------------

    void SetSampleRate(float rate)
    {
        ++sampleRateCalls;
        lastSampleRate = rate;
    }
    float GetMaxSampleRate() const { return 192000.0f; }
    void Clear() { ++clearCalls; }
    std::uint32_t GetParameterCount() const { return kParameterCount; }

    bool SetParameter(std::uint32_t index, float value)
    {
        if (index >= kParameterCount)
            return false;
        // Stored as given, without clamping. A write to kReadsMinusOne is accepted too, though
        // GetParameter keeps answering -1 for it.
        values[index] = value;
        return true;
    }
    float GetParameter(std::uint32_t index)
    {
        if (index == kReadsMinusOne)
            return -1.0f;
        return index < kParameterCount ? values[index] : 0.0f;
    }
    std::string GetParameterName(std::uint32_t index)
    {
        static const std::array<const char*, kParameterCount> names = {"Osc_Level", "Osc_Pitch", "Filter_Cutoff",
                                                                       "Seq_Pattern", "", "Env_Attack"};
        if (index >= kParameterCount)
            return {};
        // With longName set, this one name grows from the 9 characters of "Osc_Pitch" to 400; the
        // other names stay as they are.
        if (index == 1 && longName)
            return std::string(400, 'n');
        return names[index];
    }
    bool SetParameterData(std::uint32_t index, const void*, std::uint64_t size)
    {
        ++setDataCalls;
        // Only the index and the size are judged. The bytes are neither read nor stored, so
        // GetParameterData returns the same block after an accepted write.
        return index == kDataBlock && size == dataBlock.size();
    }
    // Hands out a pointer into this object, not a copy, so it is valid only as long as the
    // synthesizer lives.
    std::uint64_t GetParameterData(std::uint32_t index, const void** data)
    {
        if (index != kDataBlock) {
            *data = nullptr;
            return 0;
        }
        *data = dataBlock.data();
        return dataBlock.size();
    }
    // "<value x 20 with one decimal> kHz" for the cutoff, empty for the rest.
    void GetParameterDisplayText(std::uint32_t index, std::size_t size, char* text)
    {
        ++displayTextCalls;
        // A cutoff of 0.5 reads "10.0 kHz". snprintf cuts the text to fit and terminates it; the
        // empty text needs one byte for its terminator, hence the size check below.
        if (index == kCutoff)
            std::snprintf(text, size, "%.1f kHz", values[kCutoff] * 20.0);
        else if (size != 0)
            text[0] = '\0';
    }
    bool HandleImmediateMidi(std::uint8_t status, std::uint8_t, std::uint8_t)
    {
        ++immediateMidiCalls;
        lastImmediateStatus = status;
        return true;
    }

    bool Process(const Kestova::dsp::ProcessContext& context)
    {
        ++processCalls;
        // Filled before the exits below, so a block that throws or is refused still leaves its
        // record.
        ProcessRecord& record = lastProcess;
        record.frames = context.mFrames;
        record.outputsNb = context.mOutputsNb;
        // 9999 tells a missing queue from an empty one, which counts 0.
        record.midiQueued = context.mMidiInput != nullptr ? context.mMidiInput->Size() : 9999;
        record.tempo = context.mTempo;
        record.songPosition = context.mSongPosition;
        record.playing = context.mPlaying;
        record.transportFlag = context.mTransportFlag;
        record.mxcsr = _mm_getcsr();
        // volatile keeps the compiler from working out the product in advance, so the
        // multiplication runs under the floating-point mode the caller has set.
        volatile float tiny = 1e-30f;
        volatile float scale = 1e-10f;
        record.denormalProduct = tiny * scale; // 1e-40: a denormal unless flushed
        record.hadOutputEvents = context.mOutputEvents != nullptr;
        if (throwInProcess)
            throw std::runtime_error("stand-in block failed");
        if (context.mOutputsNb > 2)
            return false;
        // With outputScale at 0 the left samples are +0 and the right ones -0: equal in a
        // comparison, different in their bits.
        for (std::uint32_t i = 0; i < context.mFrames; ++i) {
            context.mOutputs[0][i] = kLeftLevel * outputScale;
            context.mOutputs[1][i] = kRightLevel * outputScale;
        }
        if (context.mOutputEvents != nullptr) {
            for (std::uint32_t e = 0; e < eventsToPost; ++e) {
                // The index wraps round the two prepared events: eventsToPost = 3 posts the first,
                // the second and the first again. The count is not used up, so the next block
                // posts them again.
                const PostedEvent& p = postedEvents[e % postedEvents.size()];
                context.mOutputEvents->Push({p.type, p.sampleOffset, p.status, p.data1, p.data2, 0});
            }
        }
        return true;
    }

    ParameterPacket* TakeOutputParameters(std::int32_t& count)
    {
        count = static_cast<std::int32_t>(outputParameterCount);
        // Emptying the count makes this a one-time handover: a second call gives null and 0 until
        // a test sets the count again. The packets themselves stay in the array.
        outputParameterCount = 0;
        return count > 0 ? outputParameters.data() : nullptr;
    }
    DataMessage* TakeOutputMessages(std::int32_t& count)
    {
        count = static_cast<std::int32_t>(outputMessageCount);
        outputMessageCount = 0;
        return count > 0 ? outputMessages.data() : nullptr;
    }
    std::int32_t GetAdditionalLatency() const { return additionalLatency; }

    // ---- test controls and records ------------------------------------------------------------

    std::array<float, kParameterCount> values = {};
    std::array<std::uint8_t, 16> dataBlock = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    bool longName = false;
    bool throwInProcess = false;
    float outputScale = 1.0f; // the rendered levels are multiplied by it
    std::int32_t additionalLatency = 0;

    // The offsets are 13 and then 0, so two posted events are pushed out of time order.
    std::array<PostedEvent, 2> postedEvents = {PostedEvent{1, 0x90, 60, 100, 13}, PostedEvent{2, 0xB0, 7, 1, 0}};
    std::uint32_t eventsToPost = 0;

    // The count below must not exceed these 4 entries, as it is handed out unchecked; the same
    // goes for the 2 messages.
    std::array<ParameterPacket, 4> outputParameters = {};
    std::uint32_t outputParameterCount = 0;
    std::array<DataMessage, 2> outputMessages = {};
    std::uint32_t outputMessageCount = 0;

    int sampleRateCalls = 0;
    float lastSampleRate = 0.0f;
    int clearCalls = 0;
    int setDataCalls = 0;
    int displayTextCalls = 0;
    int immediateMidiCalls = 0;
    std::uint8_t lastImmediateStatus = 0;
    int processCalls = 0;
    ProcessRecord lastProcess;
};

} // namespace ZephTest
