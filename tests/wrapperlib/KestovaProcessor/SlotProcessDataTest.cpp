// The standalone pieces of a slot's per-block work: channels, MIDI-controller helper values,
// output messages and macro packets.

#include "support/LogCapture.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/KestovaProcessor/SlotProcessData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace {

using namespace Kestova::WrapperLib;
using Kestova::Processor::DataMessage;
using Kestova::Processor::KestovaProcessData;
using Kestova::Processor::ParameterPacket;

// Matches a substring of any captured message, so a test can name the telling part of a log line
// and stay independent of the text around it.
bool Logged(const ZephTest::LogCapture& log, const std::string& text)
{
    for (const std::string& message : log.Messages())
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

// ---- channels ------------------------------------------------------------------------------------

struct ChannelTables
{
    // The record receives the addresses of this object's own arrays, so a copied ChannelTables
    // would still point into the one it was copied from. Each test builds it in place and keeps it
    // alive while the record is in use.
    ChannelTables()
    {
        record.mOutputs = outputs.data();
        record.mInputs = inputs.data();
        record.mSideChainInputs = sideChains.data();
    }
    std::array<float*, 2> outputs{};
    std::array<float*, 4> inputs{};
    std::array<float*, 2> sideChains{};
    KestovaProcessData record;
};

// Each row is one host bus layout together with the counts and pointers it must produce. The
// record's counts are inputs as well as results: what they hold before the call decides which role
// a host bus gets.
TEST(SlotProcessDataTest, HostBusesGiveTheEngineItsChannelCountsAndPointers)
{
    ZephTest::LogCapture log{"process"};
    struct Case
    {
        const char* name;
        std::vector<Steinberg::int32> outputs;
        std::vector<Steinberg::int32> inputs;
        std::uint32_t sideChainsBefore; // as the slot set-up left them from the engine's information
        std::uint32_t outputsNb, inputsNb, sideChainsNb;
        int inputBus, sideChainBus; // -1: the pointer table is null
    };
    // Two rows have the same single stereo input bus. In "effect" the engine wants main inputs, so
    // bus 0 fills mInputs. In "side chain only" it wants none, so the same bus 0 fills
    // mSideChainInputs and mInputs becomes null. "effect with side chain" lowers a side-chain
    // count of 2 to the 1 channel the host bus has.
    const Case cases[] = {
        {"instrument", {2}, {}, 0, 2, 0, 0, -1, -1},
        {"mono out", {1}, {}, 0, 1, 0, 0, -1, -1},
        {"effect", {2}, {2}, 0, 2, 2, 0, 0, -1},
        {"effect with side chain", {2}, {2, 1}, 2, 2, 2, 1, 0, 1},
        {"side chain only", {2}, {2}, 2, 2, 0, 2, -1, 0},
        {"empty side-chain bus", {2}, {2, 0}, 2, 2, 2, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        ZephTest::Vst3::ProcessDataBuilder host(64, c.outputs, c.inputs);
        // Built anew for every row, because SetUpChannels may set mInputs or mSideChainInputs to
        // null and a reused record would carry that into the next layout.
        ChannelTables tables;
        tables.record.mSideChainInputsNb = c.sideChainsBefore;
        // The comparison goes through std::string so that it looks at the characters and not at
        // the address of the literal. The rows without an input bus also start at 2 here, which
        // shows that the call brings the count down to 0.
        tables.record.mInputsNb = c.name == std::string("side chain only") ? 0 : 2;
        auto& data = host.Block(48, false);
        SlotProcessData::SetUpChannels(data, tables.record);
        const KestovaProcessData& r = tables.record;
        // 48 is the length passed to Block, not the 64 given to the builder, so the frame count
        // must come from the block itself.
        EXPECT_EQ(r.mFrames, 48) << c.name;
        EXPECT_EQ(r.mOutputsNb, c.outputsNb) << c.name;
        EXPECT_EQ(r.mInputsNb, c.inputsNb) << c.name;
        EXPECT_EQ(r.mSideChainInputsNb, c.sideChainsNb) << c.name;
        EXPECT_EQ(r.mOutputs[0], data.outputs[0].channelBuffers32[0]) << c.name;
        // A mono bus has only channel 0, so reading index 1 of its buffer array would be out of
        // bounds.
        if (c.outputsNb == 2) {
            EXPECT_EQ(r.mOutputs[1], data.outputs[0].channelBuffers32[1]) << c.name;
        }
        if (c.inputBus < 0) {
            // The table pointer itself must be null here, which differs from a valid table with
            // null entries.
            EXPECT_EQ(r.mInputs, nullptr) << c.name;
        }
        else
            for (std::uint32_t i = 0; i < c.inputsNb; ++i) {
                EXPECT_EQ(r.mInputs[i], data.inputs[c.inputBus].channelBuffers32[i]) << c.name;
            }
        if (c.sideChainBus < 0) {
            EXPECT_EQ(r.mSideChainInputs, nullptr) << c.name;
        }
        else
            for (std::uint32_t i = 0; i < c.sideChainsNb; ++i) {
                EXPECT_EQ(r.mSideChainInputs[i], data.inputs[c.sideChainBus].channelBuffers32[i]) << c.name;
            }
    }
    EXPECT_FALSE(Logged(log, "not supported"));
}

// The four scopes have their own host and tables but share one log. Logged searches everything
// captured so far, so each scope that checks the log looks for a different phrase.
TEST(SlotProcessDataTest, UnsupportedOrMissingBusesLeaveThePointersAlone)
{
    ZephTest::LogCapture log{"process"};
    {
        ZephTest::Vst3::ProcessDataBuilder host(64, {2}, {3});
        ChannelTables tables;
        // The address of marker serves as a recognisable old entry: if it is still in the table
        // after the call, nothing was written there.
        float marker = 0.0f;
        tables.inputs.fill(&marker);
        SlotProcessData::SetUpChannels(host.Block(32, false), tables.record);
        // The count follows the host's 3 channels although no pointer was copied, so the count
        // alone does not tell whether the table was refreshed.
        EXPECT_EQ(tables.record.mInputsNb, 3u);
        EXPECT_EQ(tables.inputs[0], &marker);
        EXPECT_TRUE(Logged(log, "nb of channels not supported: 3"));
    }
    {
        ZephTest::Vst3::ProcessDataBuilder host(64, {}, {2});
        ChannelTables tables;
        SlotProcessData::SetUpChannels(host.Block(32, false), tables.record);
        EXPECT_EQ(tables.record.mOutputsNb, 0u);
        // The input count is 2 even though the input table stays untouched; the array started out
        // zeroed, so null means not written.
        EXPECT_EQ(tables.record.mInputsNb, 2u);
        EXPECT_EQ(tables.inputs[0], nullptr) << "no pointer is written without an output bus";
        EXPECT_TRUE(Logged(log, "no output bus ..."));
    }
    {
        // A host bus whose channel 0 is missing gives the engine no input at all.
        ZephTest::Vst3::ProcessDataBuilder host(64, {2}, {2});
        auto& data = host.Block(32, false);
        // Only channel 0 is taken away and channel 1 keeps its buffer, yet the whole bus must
        // count as absent. The change is made after Block has returned the data that SetUpChannels
        // will read.
        data.inputs[0].channelBuffers32[0] = nullptr;
        ChannelTables tables;
        SlotProcessData::SetUpChannels(data, tables.record);
        EXPECT_EQ(tables.record.mInputsNb, 0u);
        EXPECT_EQ(tables.record.mInputs, nullptr);
    }
    {
        // Output buffers missing: the engine gets no output channel rather than last block's.
        ZephTest::Vst3::ProcessDataBuilder host(64, {2});
        auto& data = host.Block(0, false);
        // Here the entire channel array is null, not one entry, so it must not be indexed at all.
        // The stale addresses put into the table below stand for the previous block, and a count
        // of 0 keeps them from being used.
        data.outputs[0].channelBuffers32 = nullptr;
        ChannelTables tables;
        float stale = 0.0f;
        tables.outputs.fill(&stale);
        SlotProcessData::SetUpChannels(data, tables.record);
        EXPECT_EQ(tables.record.mOutputsNb, 0u);
    }
}

// ---- MIDI-controller helpers ------------------------------------------------------------------------

class FakeAssignments : public IMidiAssignmentSource
{
public:
    // The references are both inputs and outputs: the fake notes what the caller passed in, then
    // answers from assignment. Controller and channel are by value, so the values set for them in
    // assignment never reach the caller.
    void GetAssignmentInfo(std::int32_t controller, std::int32_t channel, std::int32_t& target, float& min, float& max,
                           bool& increment, std::int32_t& mode, bool useDefault) const noexcept override
    {
        // Must come before the writes below, otherwise asked would record the fake's own answers.
        asked = {controller, channel, target, min, max, increment, mode};
        askedDefault = useDefault;
        target = assignment.target;
        min = assignment.min;
        max = assignment.max;
        increment = assignment.increment;
        mode = assignment.mode;
    }
    bool ConvertMidiValue(std::int32_t bank, std::int32_t, std::int32_t, std::int32_t mode, float incoming,
                          float& current) noexcept override
    {
        // Stores current before it is overwritten, so a test can see the value handed in and not
        // the result.
        converted.push_back({bank, mode, incoming, current});
        // Relative mode is handled ahead of accept, so a source set to refuse still answers
        // relative requests with relativeResult.
        if (mode == kRelativeMode)
        {
            current = relativeResult;
            return true;
        }
        // A refusal leaves current as it was.
        if (!accept)
            return false;
        current = incoming;
        return true;
    }

    struct Conversion
    {
        std::int32_t bank, mode;
        float incoming, current;
    };
    MidiControllerAssignment assignment;
    // Mutable because GetAssignmentInfo is const but still has to record its call.
    mutable MidiControllerAssignment asked;
    mutable bool askedDefault = false;
    std::vector<Conversion> converted;
    bool accept = true;
    // Differs from the incoming 0.1 of the relative test row, so the result shows that the
    // source's answer was used and not the host value.
    float relativeResult = 0.75f;
};

TEST(SlotProcessDataTest, AHelperIndexNamesControllerAndChannelAndOfflineDropsTakeOver)
{
    FakeAssignments source;
    // Controller and channel are 0 here on purpose for the checks below: the 7 and 2 in the result
    // can only come from the helper index.
    source.assignment = {0, 0, 17, 0.0f, 1.0f, false, 1};
    // The index packs 130 controllers per channel: 267 / 130 gives channel 2, and the remainder
    // gives controller 7.
    MidiControllerAssignment a = SlotProcessData::LookUpMidiController(source, 2 * 130 + 7, false);
    EXPECT_EQ(source.asked.controller, 7);
    EXPECT_EQ(source.asked.channel, 2);
    EXPECT_TRUE(source.askedDefault);
    EXPECT_EQ(a.target, 17);
    EXPECT_EQ(a.controller, 7);
    EXPECT_EQ(a.channel, 2);

    // Offline, modes 1 and 2 fall back to 0 while 3 and 4 pass through unchanged.
    const std::map<std::int32_t, std::int32_t> offlineModes = {{0, 0}, {1, 0}, {2, 0}, {3, 3}, {4, 4}};
    for (const auto& [mode, expected] : offlineModes)
    {
        source.assignment.mode = mode;
        // Index 129 is the last controller of channel 0, the highest one before the channel number
        // steps up.
        EXPECT_EQ(SlotProcessData::LookUpMidiController(source, 129, true).mode, expected) << "mode " << mode;
        EXPECT_EQ(SlotProcessData::LookUpMidiController(source, 129, false).mode, mode) << "mode " << mode;
    }
}

// Plain rows scale the host value into the range, then pass it to the take-over step: 0.2 + 0.5 *
// 0.4 = 0.4. Increment rows read the host value as 0 to 127 with 64 as no movement. Full up is 63
// steps, adding 63 / 127 * 0.4, about 0.198: from 0.3 that gives 0.498, but from 0.5 it passes the
// limit and is held at 0.6. Full down would reach about 0.098 and is held at 0.2.
TEST(SlotProcessDataTest, HelperPointValuesByRangeModeAndIncrement)
{
    struct Case
    {
        const char* name;
        MidiControllerAssignment assignment;
        double hostValue;
        float current;
        bool applied;
        float value;
        float incoming; // what the take-over step received; NaN when it was not asked
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"range 0.2-0.6, mode 0", {1, 0, 5, 0.2f, 0.6f, false, 0}, 0.5, 0.9f, true, 0.4f, 0.4f},
        {"mode 2 hands the current value", {1, 0, 5, 0.0f, 1.0f, false, 2}, 0.25, 0.9f, true, 0.25f, 0.25f},
        {"relative mode", {1, 0, 5, 0.0f, 1.0f, false, 3}, 0.1, 0.3f, true, 0.75f, 0.1f},
        {"increment, no move", {1, 0, 5, 0.2f, 0.6f, true, 0}, 64.0 / 127.0, 0.3f, true, 0.3f, none},
        {"increment, full up", {1, 0, 5, 0.2f, 0.6f, true, 0}, 1.0, 0.3f, true, 0.3f + 63.0f / 127.0f * 0.4f, none},
        {"increment, held at max", {1, 0, 5, 0.2f, 0.6f, true, 0}, 1.0, 0.5f, true, 0.6f, none},
        {"increment, small up", {1, 0, 5, 0.0f, 1.0f, true, 0}, 65.0 / 127.0, 0.5f, true, 0.5f + 1.0f / 127.0f, none},
        {"increment, full down", {1, 0, 5, 0.2f, 0.6f, true, 0}, 0.0, 0.3f, true, 0.2f, none},
        {"NaN point", {1, 0, 5, 0.0f, 1.0f, false, 0}, std::nan(""), 0.3f, false, 0.0f, none},
    };
    for (const Case& c : cases)
    {
        // A new source for every row keeps converted[0] the call made for that row.
        FakeAssignments source;
        // -1 lies outside every range in the table, so a value that was not written stands out.
        float value = -1.0f;
        EXPECT_EQ(SlotProcessData::MidiControllerPointValue(c.assignment, source, c.hostValue, c.current, value),
                  c.applied)
            << c.name;
        if (c.applied) {
            EXPECT_NEAR(value, c.value, 1e-6) << c.name;
        }
        // NaN is unequal to itself, so the marker has to be recognised with isnan and not with ==.
        if (std::isnan(c.incoming))
            continue;
        // ASSERT ends the test before the lines below would index an empty vector.
        ASSERT_FALSE(source.converted.empty()) << c.name;
        EXPECT_EQ(source.converted[0].bank, IMidiAssignmentSource::kAudioThreadBank) << c.name;
        EXPECT_NEAR(source.converted[0].incoming, c.incoming, 1e-6) << c.name;
        // For relative mode the table leaves open which current value is handed over, so only the
        // other modes are checked.
        if (c.assignment.mode != 3) {
            EXPECT_EQ(source.converted[0].current, c.current) << c.name;
        }
    }
    FakeAssignments refusing;
    refusing.accept = false;
    float value = -1.0f;
    const MidiControllerAssignment takeOver{1, 0, 5, 0.0f, 1.0f, false, 1};
    // When the source refuses, the point is not applied and the output argument keeps its earlier
    // content, so callers must look at the return value first.
    EXPECT_FALSE(SlotProcessData::MidiControllerPointValue(takeOver, refusing, 0.5, 0.1f, value));
    EXPECT_EQ(value, -1.0f);
}

// ---- output messages --------------------------------------------------------------------------------

DataMessage Message(const std::vector<std::uint8_t>& bytes)
{
    DataMessage message;
    message.mIndex = 3;
    message.mSize = bytes.size();
    // The message borrows the vector's memory, so bytes must stay alive and unresized for as long
    // as the message is read.
    message.mData = bytes.data();
    return message;
}

TEST(SlotProcessDataTest, OutputMessagesArePooledOrOnTheHeapOrDroppedWhenAllowed)
{
    MessageOutputQueue queue;
    std::vector<std::vector<std::uint8_t>> payloads;
    for (int i = 0; i < 10; ++i)
        payloads.emplace_back(100, static_cast<std::uint8_t>(i + 1));
    // Payload i is filled with the byte i + 1, so swapped or overlapping blocks would show up when
    // the messages are popped.
    for (const auto& bytes : payloads) {
        EXPECT_EQ(SlotProcessData::PushOutputMessage(queue, 77, Message(bytes), false), OutputMessageFate::Pooled);
    }
    const std::vector<std::uint8_t> large(4000, 0xAB);
    // The last argument says whether the message may be lost. With true, a payload that does not
    // fit the pool is dropped; with false, the same payload goes to the heap.
    EXPECT_EQ(SlotProcessData::PushOutputMessage(queue, 78, Message(large), true), OutputMessageFate::MayLose);
    EXPECT_EQ(SlotProcessData::PushOutputMessage(queue, 78, Message(large), false), OutputMessageFate::Heap);
    DataMessage empty;
    // A size is given but no data pointer, so a nonzero size alone does not make a message worth
    // queueing.
    empty.mSize = 12;
    EXPECT_EQ(SlotProcessData::PushOutputMessage(queue, 79, empty, false), OutputMessageFate::NoPayload);

    // Eleven entries are expected: ten pooled ones and the heap one, in push order. The dropped
    // and the payload-less message take no place among them.
    for (int i = 0; i < 11; ++i)
    {
        OutputMessage out;
        ASSERT_EQ(queue.Pop(out), ArenaResult::Ok) << i;
        if (i < 10)
        {
            EXPECT_TRUE(out.mPooled);
            EXPECT_EQ(out.mParamId, 77);
            EXPECT_EQ(std::vector<std::uint8_t>(out.mData, out.mData + out.mSize),
                      payloads[static_cast<std::size_t>(i)]);
        }
        else
        {
            EXPECT_FALSE(out.mPooled);
            EXPECT_EQ(out.mParamId, 78);
            EXPECT_EQ(std::vector<std::uint8_t>(out.mData, out.mData + out.mSize), large);
        }
        // Pooled and heap messages are both handed back through Release. The bytes are compared
        // before that, since out.mData should not be read once the message has been released.
        ASSERT_EQ(queue.Release(out), ArenaResult::Ok);
    }
}

// Two separate limits are tested: the arena that holds the payload bytes and the ring that holds
// the entries. Nothing is popped in either half, so no space comes back while filling.
TEST(SlotProcessDataTest, AFullArenaSendsToTheHeapAndAFullQueueTakesNoArenaBlock)
{
    MessageOutputQueue queue;
    const std::vector<std::uint8_t> block(3072, 1);
    // Eleven blocks reach past the wrap position; the twelfth finds no room before the reader.
    for (int i = 0; i < 11; ++i) {
        ASSERT_EQ(SlotProcessData::PushOutputMessage(queue, 1, Message(block), false), OutputMessageFate::Pooled) << i;
    }
    EXPECT_EQ(SlotProcessData::PushOutputMessage(queue, 2, Message(block), true), OutputMessageFate::MayLose);
    EXPECT_EQ(SlotProcessData::PushOutputMessage(queue, 2, Message(block), false), OutputMessageFate::Heap);

    // One-byte payloads make the ring run out of entries while the arena still has room, as the
    // Pooled result of every push in the loop confirms.
    const std::vector<std::uint8_t> small(1, 9);
    MessageOutputQueue full;
    for (std::size_t i = 0; i < MessageOutputQueue::kCapacity; ++i) {
        ASSERT_EQ(SlotProcessData::PushOutputMessage(full, 1, Message(small), false), OutputMessageFate::Pooled);
    }
    // Taken before the refused push. If the position moved, an arena block would be held with no
    // ring entry that could ever release it.
    const std::uint64_t write = full.WritePosition();
    EXPECT_EQ(SlotProcessData::PushOutputMessage(full, 1, Message(small), false), OutputMessageFate::QueueFull);
    EXPECT_EQ(full.WritePosition(), write);
    EXPECT_EQ(full.Clear(), ArenaResult::Ok) << "the arena stays in step with the ring";
}

// ---- macro packets ----------------------------------------------------------------------------------

struct Target
{
    std::uint32_t id;
    float value;
};

// With 2 targets and 3 points from start index 1, entries 1 to 3 hold target 100 at offsets 2, 9
// and 30, and entries 4 to 6 hold target 200 at the same offsets.
TEST(SlotProcessDataTest, MacroPacketsLieTogetherPerTargetInPointOrder)
{
    std::array<ParameterPacket, 16> list{};
    const std::array<std::int32_t, 3> offsets = {2, 9, 30};
    const std::vector<Target> targets = {{100, 0.1f}, {200, 0.2f}};
    // The lambda's return type is written out because a deduced one would drop the reference and
    // return a copy of the vector.
    const std::uint32_t written = SlotProcessData::WriteMacroTargetPackets(
        list.data(), 1, 2, 3, [&](std::uint32_t) -> const std::vector<Target>& { return targets; },
        [&](const Target& t, std::uint32_t point, ParameterPacket& p) {
            p = {t.id, offsets[point], t.value + static_cast<float>(point)};
            return true;
        });
    ASSERT_EQ(written, 6u);
    const std::uint32_t ids[] = {100, 100, 100, 200, 200, 200};
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(list[1 + i].mIndex, ids[i]) << i;
        // i % 3 is the point and the id changes after three entries: i = 4 is target 200 at point
        // 1, so list[5] must have offset 9.
        EXPECT_EQ(list[1 + i].mSampleOffset, offsets[i % 3]) << i;
    }
}

// Two of the six possible packets are absent for different reasons: the build callback refuses
// target 200 at point 0, and point 2 does not list that target. The rest must close up without
// gaps, so target 200's single packet lands at index 3.
TEST(SlotProcessDataTest, AnUnbuildableMacroTargetLeavesNoStalePacket)
{
    std::array<ParameterPacket, 16> list;
    list.fill({555, 0, 0.555f}); // what an earlier block left in the list
    std::vector<std::vector<Target>> targetsByPoint = {
        {{100, 0.1f}, {200, 0.2f}},
        {{100, 0.3f}, {200, 0.4f}},
        {{100, 0.5f}}, // the third point yields one target only
    };
    const std::uint32_t written = SlotProcessData::WriteMacroTargetPackets(
        list.data(), 0, 2, 3, [&](std::uint32_t point) -> const std::vector<Target>& { return targetsByPoint[point]; },
        [&](const Target& t, std::uint32_t point, ParameterPacket& p) {
            if (t.id == 200 && point == 0)
                return false; // no handler could build it
            p = {t.id, static_cast<std::int32_t>(point), t.value};
            return true;
        });
    // ASSERT matters because written bounds the loop below, and expected has just four entries.
    ASSERT_EQ(written, 4u);
    const std::pair<std::uint32_t, float> expected[] = {{100, 0.1f}, {100, 0.3f}, {100, 0.5f}, {200, 0.4f}};
    for (std::uint32_t i = 0; i < written; ++i)
    {
        // An id of 555 here would mean that a skipped packet left its old slot inside the counted
        // range.
        EXPECT_EQ(list[i].mIndex, expected[i].first) << i;
        EXPECT_FLOAT_EQ(list[i].mValue, expected[i].second) << i;
    }
}

} // namespace
