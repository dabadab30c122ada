// A slot's block record around the fake engine: what the engine receives from the queues and
// the host, and what goes back to the controller, the host and the editor after the block.

#include "engine/support/CountingAllocator.h"
#include "wrapperlib/KestovaProcessor/SlotBlockSupport.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsMixer.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <cmath>

namespace SlotBlockTest {
namespace {

// Text for failure messages, one group of index, offset and value per packet; std::to_string gives
// the value six decimals, as in {3,5,0.500000}.
std::string Describe(const std::vector<ParameterPacket>& packets)
{
    std::string text;
    for (const ParameterPacket& p : packets)
        text += "{" + std::to_string(p.mIndex) + "," + std::to_string(p.mSampleOffset) + "," + std::to_string(p.mValue)
                + "} ";
    return text;
}

// The status carries the channel in its low four bits: 0x90 is a note-on on channel 0, 0x93 one on
// channel 3.
KestovaMIDIPacket Note(std::uint8_t status, std::uint8_t key, std::uint8_t velocity, std::int32_t offset = 0)
{
    KestovaMIDIPacket packet;
    packet.mStatus = status;
    packet.mData1 = key;
    packet.mData2 = velocity;
    packet.mSampleOffset = offset;
    return packet;
}

// ---- parameters towards the engine -------------------------------------------------------------------

TEST_F(SlotBlock, TheParameterListHoldsQueuedThenMappedThenHostPacketsInHostOrder)
{
    // Three sources feed one list: the slot's input queue, its queue of mapped values and the
    // host's changes. Each gets a value of its own here, so a packet out of place shows where it
    // came from.
    SlotQueues& queues = pdm->GetSlotQueues(0);
    ASSERT_TRUE(queues.mParamInputQueue.Push({EngineIndex("Reso"), 0, 0.9f}));
    ASSERT_TRUE(queues.mMappedParamQueue.Push({EngineIndex("Gone"), 7, 0.8f}));
    host.inputChanges.Set(Id("Cutoff"), 5, 0.5);
    host.inputChanges.Set(Id("Cutoff"), 20, 0.6);
    host.inputChanges.Set(Id("Reso"), 3, 0.1);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot)) << log.All();
    const auto packets = slot.Parameters();
    ASSERT_EQ(packets.size(), 5u) << Describe(packets);
    const std::uint32_t cutoff = EngineIndex("Cutoff");
    // The list is not sorted by offset: the host's point for Reso at 3 follows Cutoff's at 20,
    // because Cutoff's changes were added first.
    const ParameterPacket expected[] = {{EngineIndex("Reso"), 0, 0.9f}, {EngineIndex("Gone"), 7, 0.8f},
                                        {cutoff, 5, 0.5f}, {cutoff, 20, 0.6f}, {EngineIndex("Reso"), 3, 0.1f}};
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(packets[i].mIndex, expected[i].mIndex) << i;
        EXPECT_EQ(packets[i].mSampleOffset, expected[i].mSampleOffset) << i;
        EXPECT_FLOAT_EQ(packets[i].mValue, expected[i].mValue) << i;
    }
    // Two points arrived, 0.5 and 0.6; the cache keeps the later one.
    EXPECT_FLOAT_EQ(pdm->GetValueCache(0).mVst[Id("Cutoff")], 0.6f);

    // A block without host changes or events carries only what was queued.
    host.inputChanges.Clear();
    // The first set-up emptied both queues, so the single packet expected below is this one. A
    // packet left behind would be sent to the engine twice.
    ASSERT_TRUE(queues.mParamInputQueue.Push({EngineIndex("Reso"), 0, 0.3f}));
    ASSERT_TRUE(SetUpBlock(slot));
    ASSERT_EQ(slot.Parameters().size(), 1u);
    EXPECT_EQ(slot.record.mMidiEventsNb, 0u);
}

TEST_F(SlotBlock, AllNotesOffReachesTheEngineAsAPulseAtTheChangesOffset)
{
    // The value 0.7 is neither 0 nor 1, so the packets show that the engine gets a fixed pulse and
    // not the host's value.
    host.inputChanges.Set(Id("VST3_CtrlAllNotesOff"), 10, 0.7);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot)) << log.All();
    const auto packets = slot.Parameters();
    ASSERT_EQ(packets.size(), 2u) << Describe(packets);
    for (const ParameterPacket& p : packets)
    {
        EXPECT_EQ(p.mIndex, EngineIndex("VST3_CtrlAllNotesOff"));
        EXPECT_EQ(p.mSampleOffset, 10);
    }
    // Order matters within the same offset: the switch has to go on before it goes off, or the
    // engine would end the block with it still on.
    EXPECT_EQ(packets[0].mValue, 1.0f);
    EXPECT_EQ(packets[1].mValue, 0.0f);
}

TEST_F(SlotBlock, UnknownOrUnconnectedParametersAreReportedAndTheRestGoesOn)
{
    // Cuts the parameter off from the engine after the slot was bound, which leaves it known to
    // the controller but without a destination.
    controller.proxy.GetInstrumentParamDesc(0).GetDescriptor(Id("Gone")).mEngineBinding = -1;
    // An id that the description does not contain, to be told apart in the log from a known
    // parameter without a connection.
    host.inputChanges.Set(59999, 0, 0.5);
    host.inputChanges.Set(Id("Gone"), 0, 0.5);
    host.inputChanges.Set(Id("Cutoff"), 1, 0.5);
    SlotRecord slot;
    // False reports that something was skipped, not that the block is unusable: the record is
    // filled, and Cutoff's point, which comes after both bad ones, is still in it.
    EXPECT_FALSE(SetUpBlock(slot));
    EXPECT_TRUE(Logged("error paramid unknown"));
    EXPECT_TRUE(Logged("can't forward parameter Gone as it was not connected to a processor param"));
    ASSERT_EQ(slot.Parameters().size(), 1u);
    EXPECT_EQ(slot.Parameters()[0].mIndex, EngineIndex("Cutoff"));
}

TEST_F(SlotBlock, AnUnreadablePointIsSkipped)
{
    // Three points of one parameter: the first cannot be read, the second is good and the third is
    // not a number. The good one between them has to survive alone.
    auto* queue = host.inputChanges.Set(Id("Cutoff"), 1, 0.1);
    host.inputChanges.Set(Id("Cutoff"), 2, 0.2);
    host.inputChanges.Set(Id("Cutoff"), 3, std::nan(""));
    queue->FailReadAt(0);
    SlotRecord slot;
    // Unlike an unknown parameter, a bad point does not make the set-up return false; for the
    // unreadable one, the log is where it shows.
    ASSERT_TRUE(SetUpBlock(slot));
    EXPECT_TRUE(Logged("error when reading event"));
    ASSERT_EQ(slot.Parameters().size(), 1u);
    EXPECT_EQ(slot.Parameters()[0].mSampleOffset, 2);
}

// ---- MIDI-controller helpers ---------------------------------------------------------------------------

TEST_F(SlotBlock, AHelperChangeDrivesItsTargetInTheAssignedRange)
{
    // Controller 7 on channel 2, mapped to the range 0.2 to 0.6. The incoming 0.5 becomes 0.2 +
    // 0.5 * (0.6 - 0.2) = 0.4, and the packet keeps the point's offset 4.
    pdmController.assignments.table[{7, 2}] = {static_cast<std::int32_t>(Id("Cutoff")), 0.2f, 0.6f, false, 0};
    host.inputChanges.Set(HelperId(2, 7), 4, 0.5);
    host.inputChanges.Set(HelperId(0, 8), 4, 0.5); // no assignment: nothing
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot)) << log.All();
    const auto packets = slot.Parameters();
    ASSERT_EQ(packets.size(), 1u) << Describe(packets);
    EXPECT_EQ(packets[0].mIndex, EngineIndex("Cutoff"));
    EXPECT_EQ(packets[0].mSampleOffset, 4);
    EXPECT_NEAR(packets[0].mValue, 0.4f, 1e-6);
}

// All Sound Off (CC 120) arrives through its helper with the controller's value, 0 from every
// hardware sender: each block that brings one gives the engine the whole switch again, 1.0 then
// 0.0 at the point's offset, though the switch never left 0.
TEST_F(SlotBlock, AllSoundOffAtValue0PulsesTheEngineInEveryBlockThatBringsIt)
{
    // The value stays at 0 through all three blocks, so a set-up that sent changes alone would
    // send nothing. Offset 0 comes back after 7, so a repeated offset must not suppress the pulse
    // either.
    for (const std::int32_t offset : {0, 7, 0}) {
        host.inputChanges.Clear();
        host.inputChanges.Set(HelperId(0, 120), offset, 0.0);
        SlotRecord slot;
        ASSERT_TRUE(SetUpBlock(slot)) << log.All();
        const auto packets = slot.Parameters();
        ASSERT_EQ(packets.size(), 2u) << "offset " << offset << ": " << Describe(packets);
        for (const ParameterPacket& p : packets) {
            EXPECT_EQ(p.mIndex, EngineIndex("VST3_CtrlAllSoundsOff"));
            EXPECT_EQ(p.mSampleOffset, offset);
        }
        EXPECT_EQ(packets[0].mValue, 1.0f);
        EXPECT_EQ(packets[1].mValue, 0.0f);
    }
}

// Controllers only the message thread can finish cross there through the controller-event queue,
// in arrival order: RPN/NRPN and bank select always (never driving a parameter on the audio
// thread), every controller while learn is armed (marked when the audio thread drove it).
TEST_F(SlotBlock, ControllersForLearnRpnAndBankCrossToTheMessageThreadInOrder)
{
    // Data entry, controller 6, is assigned on purpose: without the assignment, the missing engine
    // packet in its case below would prove nothing.
    pdmController.assignments.table[{7, 0}] = {static_cast<std::int32_t>(Id("Cutoff")), 0.0f, 1.0f, false, 0};
    pdmController.assignments.table[{6, 0}] = {static_cast<std::int32_t>(Id("Reso")), 0.0f, 1.0f, false, 0};
    // What one point of a controller should cause: handed counts the events that reach the message
    // thread, packets those that reach the engine. An assigned controller with learn armed does
    // both, and drivenOnAudio tells the message thread that the value has already been applied.
    struct Case
    {
        const char* name;
        bool armed;
        std::uint32_t controller;
        std::size_t handed;
        bool drivenOnAudio;
        std::size_t packets;
    };
    const Case cases[] = {
        {"assigned, learn off", false, 7, 0, false, 1},
        {"unassigned, learn off", false, 74, 0, false, 0},
        {"assigned, learn armed", true, 7, 1, true, 1},
        {"unassigned, learn armed", true, 74, 1, false, 0},
        {"data entry, assigned", false, 6, 1, false, 0},
        {"bank select", false, 0, 1, false, 0},
        {"NRPN number", false, 99, 1, false, 0},
    };
    for (const Case& c : cases) {
        pdmController.learnArmed = c.armed;
        pdmController.handed.clear();
        host.inputChanges.Clear();
        host.inputChanges.Set(HelperId(0, c.controller), 3, 0.25);
        SlotRecord slot;
        ASSERT_TRUE(SetUpBlock(slot)) << c.name << log.All();
        EXPECT_EQ(slot.Parameters().size(), c.packets) << c.name;
        // The set-up may only queue the event. The controller must hear of it from
        // DeliverControllerEvents, which the test calls next in the place of the message thread.
        EXPECT_TRUE(pdmController.handed.empty()) << c.name << ": handed on the audio thread";
        pdm->DeliverControllerEvents();
        ASSERT_EQ(pdmController.handed.size(), c.handed) << c.name;
        if (c.handed == 1) {
            EXPECT_EQ(pdmController.handed[0].id, HelperId(0, c.controller)) << c.name;
            EXPECT_FLOAT_EQ(pdmController.handed[0].value, 0.25f) << c.name;
            EXPECT_EQ(pdmController.handed[0].drivenOnAudio, c.drivenOnAudio) << c.name;
        }
    }

    // A full queue drops the newest and says how many, once.
    pdmController.learnArmed = true;
    pdmController.handed.clear();
    // With learn armed, the unassigned controller 74 queues one event in each block and nothing is
    // delivered meanwhile. The queue fills after kControllerEventCount blocks, and the five events
    // after that are refused.
    for (std::size_t block = 0; block < ProcessDataManager::kControllerEventCount + 5; ++block) {
        host.inputChanges.Clear();
        host.inputChanges.Set(HelperId(0, 74), 0, static_cast<double>(block % 100) / 100.0);
        SlotRecord slot;
        SetUpBlock(slot);
    }
    // The audio side counts the losses; the line in the log appears once over two deliveries,
    // because the second has no new losses to report.
    EXPECT_EQ(pdm->GetDroppedControllerEventCount(), 5u);
    pdm->DeliverControllerEvents();
    EXPECT_EQ(pdmController.handed.size(), ProcessDataManager::kControllerEventCount);
    EXPECT_EQ(log.Count("5 MIDI controller events from the audio thread dropped"), 1u) << log.All();
    pdm->DeliverControllerEvents();
    EXPECT_EQ(log.Count("MIDI controller events from the audio thread dropped"), 1u);
}

// An offline block cut at its program changes: while the caller queues them, the block's own
// set-up hands neither program changes nor bank selects over; the caller's queueing takes those of
// its frames, frame by frame, a bank select before the program change of its frame.
TEST_F(SlotBlock, LoadEventsQueuedByTheCallerGoOverByTheirFramesBankSelectFirst)
{
    // A program change reaches the plug-in as a legacy controller event whose value is the program
    // number, so it lies in the event list, while bank selects arrive as parameter changes. Their
    // order within a frame therefore has to be made by the code that reads both.
    const auto programChange = [&](Steinberg::int32 offset, Steinberg::int16 program) {
        Steinberg::Vst::Event event{};
        event.type = Steinberg::Vst::Event::kLegacyMIDICCOutEvent;
        event.sampleOffset = offset;
        event.midiCCOut.controlNumber = Steinberg::Vst::kCtrlProgramChange;
        event.midiCCOut.value = static_cast<Steinberg::int8>(program);
        host.inputEvents.Add(event);
    };
    programChange(100, 5);
    programChange(300, 7);
    // A note on the same frame as the first program change; it must not add a cut or be handed
    // over as a load event.
    host.inputEvents.AddNoteOn(100, 60, 0.8f);
    host.inputChanges.Set(HelperId(0, 0), 100, 2.0 / 127.0);
    host.inputChanges.Set(HelperId(0, 0), 300, 3.0 / 127.0);

    Steinberg::int32 cuts[4] = {};
    // Two cuts, in ascending order and without one for the note. The last argument is the room in
    // the array.
    EXPECT_EQ(pdm->FindProgramChangeFrames(host.inputEvents, 512, cuts, 4), 2);
    EXPECT_EQ(cuts[0], 100);
    EXPECT_EQ(cuts[1], 300);

    // While this is set, the block's own set-up leaves the load events alone; otherwise each would
    // be handed over twice, once by the set-up and once by QueueLoadEvents.
    pdm->SetLoadEventsQueuedByCaller(true);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot, 0, 512)) << log.All();
    pdm->DeliverControllerEvents();
    EXPECT_TRUE(pdmController.handed.empty()) << "the block's set-up queued what the caller queues";

    using Handed = Controller::Handed;
    // Delivers, compares and then clears, so each call sees the events of its own range. A failed
    // ASSERT leaves just this lambda and skips the clearing, so later calls may then fail as well.
    const auto expect = [&](const std::vector<Handed>& wanted, const char* what) {
        pdm->DeliverControllerEvents();
        ASSERT_EQ(pdmController.handed.size(), wanted.size()) << what;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_EQ(pdmController.handed[i].id, wanted[i].id) << what << " " << i;
            EXPECT_FLOAT_EQ(pdmController.handed[i].value, wanted[i].value) << what << " " << i;
        }
        pdmController.handed.clear();
    };
    const std::uint32_t program = Controller::kProgramChange;
    // The end of a range is exclusive: 0 to 101 takes in the events on frame 100, and the next
    // range starts at 101 so that none is taken twice. The two flags are true for the first and
    // for the last range of the block.
    pdm->QueueLoadEvents(&host.inputEvents, &host.inputChanges, 0, 101, true, false);
    expect({{HelperId(0, 0), 2.0f / 127.0f, false}, {program, 5.0f, false}}, "up to the first change");
    pdm->QueueLoadEvents(&host.inputEvents, &host.inputChanges, 101, 301, false, false);
    expect({{HelperId(0, 0), 3.0f / 127.0f, false}, {program, 7.0f, false}}, "up to the second");
    pdm->QueueLoadEvents(&host.inputEvents, &host.inputChanges, 301, 512, false, true);
    expect({}, "the rest of the block");

    // Without the caller, the set-up hands them over as before.
    pdm->SetLoadEventsQueuedByCaller(false);
    ASSERT_TRUE(SetUpBlock(slot, 0, 512));
    pdm->DeliverControllerEvents();
    // The host's lists were not cleared: two bank selects and two program changes go over again,
    // this time from the set-up itself.
    EXPECT_EQ(pdmController.handed.size(), 4u);
}

// A controller the MIDI configuration assigns to the next-preset button loads a preset: an
// offline block is cut at each of its points and the caller hands them over by their frames,
// without allocating; unassigned controllers, bank selects and, while learn is armed (the set-up
// then hands every controller over), assigned ones cut nothing.
TEST_F(SlotBlock, ControllersAssignedToAPresetLoadingButtonCutTheBlockAndGoOverByTheirFrames)
{
    // Controller 20 presses a preset button and controller 21 moves an ordinary parameter. Both
    // are assigned, so the cuts have to depend on the target and not on there being an assignment.
    pdmController.assignments.table[{20, 0}] = {static_cast<std::int32_t>(Id("Next Preset")), 0.0f, 1.0f, false, 0};
    pdmController.assignments.table[{21, 0}] = {static_cast<std::int32_t>(Id("Cutoff")), 0.0f, 1.0f, false, 0};
    host.inputChanges.Set(HelperId(0, 20), 50, 1.0);
    host.inputChanges.Set(HelperId(0, 20), 200, 0.0);
    host.inputChanges.Set(HelperId(0, 21), 70, 0.5);
    host.inputChanges.Set(HelperId(0, 0), 90, 1.0 / 127.0);

    // One cut is already there, as if a program change had been found on frame 100. The new ones
    // have to be merged around it in order.
    Steinberg::int32 cuts[4] = {100};
    std::int32_t count = 0;
    {
        // Both calls belong to the audio path, so they are counted together, and the count is read
        // before the scope ends.
        ZephTest::ScopedAllocationCounter counter;
        // The arguments say that one cut is in use and four fit. Frames 50 and 200 are added,
        // while 70, an ordinary target, and 90, a bank select, are not, which gives 50, 100, 200.
        count = pdm->AddMappedLoadFrames(host.inputChanges, 512, cuts, 1, 4);
        // The event list may be null, in which case the parameter changes alone are searched. The
        // range up to 51 takes the press on frame 50 and leaves the release for the next call.
        pdm->QueueLoadEvents(nullptr, &host.inputChanges, 0, 51, true, false);
        EXPECT_EQ(counter.Count(), 0u);
    }
    ASSERT_EQ(count, 3);
    EXPECT_EQ(cuts[0], 50);
    EXPECT_EQ(cuts[1], 100);
    EXPECT_EQ(cuts[2], 200);
    pdm->DeliverControllerEvents();
    ASSERT_EQ(pdmController.handed.size(), 1u);
    EXPECT_EQ(pdmController.handed[0].id, HelperId(0, 20));
    EXPECT_FLOAT_EQ(pdmController.handed[0].value, 1.0f);
    // The audio thread did not act on the button, so the message thread still has the load to do.
    EXPECT_FALSE(pdmController.handed[0].drivenOnAudio);
    pdmController.handed.clear();
    // The rest of the block: the bank select on 90 and the release on 200 go over in frame order.
    // Cutoff's controller on 70 stays out, as it does not load anything.
    pdm->QueueLoadEvents(nullptr, &host.inputChanges, 51, 512, false, true);
    pdm->DeliverControllerEvents();
    ASSERT_EQ(pdmController.handed.size(), 2u) << "the bank select, then the release";
    EXPECT_EQ(pdmController.handed[0].id, HelperId(0, 0));
    EXPECT_EQ(pdmController.handed[1].id, HelperId(0, 20));
    EXPECT_FLOAT_EQ(pdmController.handed[1].value, 0.0f);
    pdmController.handed.clear();
    EXPECT_TRUE(pdm->IsPresetLoadButton(static_cast<std::int32_t>(Id("Next Preset"))));
    EXPECT_TRUE(pdm->IsPresetLoadButton(static_cast<std::int32_t>(Id("Previous Preset"))));
    EXPECT_TRUE(pdm->IsPresetLoadButton(static_cast<std::int32_t>(Id("Validate Preset"))));
    EXPECT_FALSE(pdm->IsPresetLoadButton(static_cast<std::int32_t>(Id("Cutoff"))));

    // A block no caller cut: offline its set-up hands the assigned controller over (the host's
    // copy of it is left alone then); in real time the host's copy loads and nothing goes.
    SlotRecord slot;
    // The same changes twice, with just the rendering mode switched. This manager was never told
    // that a caller queues the load events, so offline the set-up has to do it.
    for (const bool offline : {true, false}) {
        host.offline = offline;
        ASSERT_TRUE(SetUpBlock(slot, 0, 512)) << log.All();
        pdm->DeliverControllerEvents();
        std::size_t assigned = 0;
        // The bank select is handed over too, so the events of controller 20 are counted by id.
        // Offline there are two, the press and the release.
        for (const Controller::Handed& handed : pdmController.handed)
            if (handed.id == HelperId(0, 20)) {
                EXPECT_FALSE(handed.drivenOnAudio);
                ++assigned;
            }
        EXPECT_EQ(assigned, offline ? 2u : 0u) << (offline ? "offline" : "real time");
        pdmController.handed.clear();
    }
    host.offline = false;

    pdmController.learnArmed = true;
    // Starts with no cuts in use. With learn armed the set-up already hands over each controller,
    // so cutting or queueing the assigned one here would make it arrive twice.
    EXPECT_EQ(pdm->AddMappedLoadFrames(host.inputChanges, 512, cuts, 0, 4), 0);
    pdm->QueueLoadEvents(nullptr, &host.inputChanges, 0, 512, true, true);
    pdm->DeliverControllerEvents();
    ASSERT_EQ(pdmController.handed.size(), 1u) << "the bank select alone";
    EXPECT_EQ(pdmController.handed[0].id, HelperId(0, 0));
}

// Each controller number equals its assigned mode, so the recorded modes also show the order of
// the points. Offline, modes 1 and 2 are converted as mode 0 while mode 4 stays; in real time all
// three pass unchanged. The vector holds the offline block first and then the real-time one.
TEST_F(SlotBlock, OfflineRenderingTurnsTakeOverModesIntoMode0)
{
    for (const std::int32_t mode : {1, 2, 4})
        pdmController.assignments.table[{mode, 0}] = {static_cast<std::int32_t>(Id("Cutoff")), 0.0f, 1.0f, false, mode};
    for (const std::int32_t mode : {1, 2, 4})
        host.inputChanges.Set(HelperId(0, mode), 0, 0.5);
    SlotRecord slot;
    host.offline = true;
    ASSERT_TRUE(SetUpBlock(slot));
    host.offline = false;
    ASSERT_TRUE(SetUpBlock(slot));
    EXPECT_EQ(pdmController.assignments.modes, (std::vector<std::int32_t>{0, 0, 4, 1, 2, 4}));
}

// In increment mode the controller's value is a step and not a position. 64 / 127 is the resting
// point and moves nothing; values above it move the target up, in proportion to the assigned range
// and starting from the cached value.
TEST_F(SlotBlock, AnIncrementHelperMovesTheCachedValueOfItsTarget)
{
    pdmController.assignments.table[{20, 0}] = {static_cast<std::int32_t>(Id("Cutoff")), 0.2f, 0.6f, true, 0};
    // Checks the starting point, since the numbers below are relative to it: if the cached default
    // changed, the steps would end somewhere else.
    ASSERT_FLOAT_EQ(pdm->GetValueCache(0).mVst[Id("Cutoff")], 0.25f);
    host.inputChanges.Set(HelperId(0, 20), 0, 64.0 / 127.0);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    ASSERT_EQ(slot.Parameters().size(), 1u);
    EXPECT_FLOAT_EQ(slot.Parameters()[0].mValue, 0.25f);

    host.inputChanges.Clear();
    host.inputChanges.Set(HelperId(0, 20), 0, 1.0);
    // A full step is (127 - 64) / 127 * (0.6 - 0.2), about 0.198. From 0.25 the first lands near
    // 0.448; the second would reach 0.647 and is held at 0.6. It starts from the first one's
    // result, so the cache is updated point by point within the block.
    host.inputChanges.Set(HelperId(0, 20), 9, 1.0);
    ASSERT_TRUE(SetUpBlock(slot));
    const auto packets = slot.Parameters();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_NEAR(packets[0].mValue, 0.25f + 63.0f / 127.0f * 0.4f, 1e-6);
    EXPECT_NEAR(packets[1].mValue, 0.6f, 1e-6) << "the second step is held at the maximum";
}

// ---- linked parameters and macros --------------------------------------------------------------------

TEST_F(SlotBlock, LinkedParametersFollowAtTheNextBlock)
{
    // The mapping has no targets, so the packets of both blocks come from the host and from the
    // link alone. The controller keeps a plain pointer to it, so it has to live as long as blocks
    // are set up.
    MacroMapping mapping;
    pdmController.mapping = &mapping;
    pdmController.links[Id("Cutoff")] = {static_cast<std::int32_t>(Id("Reso"))};
    host.inputChanges.Set(Id("Cutoff"), 3, 0.3);
    host.inputChanges.Set(Id("Cutoff"), 8, 0.4);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    // The two packets here are Cutoff's own. Those for Reso wait for the next set-up.
    ASSERT_EQ(slot.Parameters().size(), 2u);
    host.inputChanges.Clear();
    // The host sends nothing now, so both packets are the linked ones. They keep the offsets of
    // the block before, 3 and 8, and its values 0.3 and 0.4.
    ASSERT_TRUE(SetUpBlock(slot));
    const auto packets = slot.Parameters();
    ASSERT_EQ(packets.size(), 2u) << Describe(packets);
    EXPECT_EQ(packets[0].mIndex, EngineIndex("Reso"));
    EXPECT_EQ(packets[0].mSampleOffset, 3);
    EXPECT_FLOAT_EQ(packets[1].mValue, 0.4f);
}

// Three points on a macro with two targets make six packets, and the macro sends none itself. They
// are grouped by target and not by point: Cutoff at 2, 6 and 9, then Reso at 2, 6 and 9.
TEST_F(SlotBlock, MacroTargetPacketsLieTogetherPerTarget)
{
    MacroMapping mapping;
    mapping.targets = {{Id("Cutoff"), 1.0f}, {Id("Reso"), 0.5f}};
    pdmController.mapping = &mapping;
    for (const auto& [offset, value] : {std::pair{2, 0.2}, std::pair{6, 0.4}, std::pair{9, 0.8}})
        host.inputChanges.Set(Id("Macro1"), offset, value);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot)) << log.All();
    const auto packets = slot.Parameters();
    ASSERT_EQ(packets.size(), 6u) << Describe(packets);
    const std::int32_t offsets[] = {2, 6, 9, 2, 6, 9};
    // Cutoff follows the macro with factor 1. Reso has factor 0.5, so 0.2, 0.4 and 0.8 become 0.1,
    // 0.2 and 0.4.
    const float values[] = {0.2f, 0.4f, 0.8f, 0.1f, 0.2f, 0.4f};
    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(packets[i].mIndex, EngineIndex(i < 3 ? "Cutoff" : "Reso")) << i;
        EXPECT_EQ(packets[i].mSampleOffset, offsets[i]) << i;
        EXPECT_FLOAT_EQ(packets[i].mValue, values[i]) << i;
    }
    EXPECT_FLOAT_EQ(pdm->GetValueCache(0).mVst[Id("Reso")], 0.4f) << "the last point's value is cached";
}

// The list's storage is used again from block to block. If room were counted for a target whose
// packet cannot be built, the engine would receive whatever an earlier block left in that place.
TEST_F(SlotBlock, AnUnbuildableMacroTargetIsNeverSentStaleFromAnEarlierBlock)
{
    // An earlier block fills the list with packets of another parameter.
    for (int i = 0; i < 8; ++i)
        host.inputChanges.Set(Id("Reso"), i, 0.9);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    ASSERT_EQ(slot.Parameters().size(), 8u);

    MacroMapping mapping;
    // Two targets and three points would make six packets. The three for Gone cannot be built, so
    // the list has to shrink to Cutoff's three instead of keeping gaps.
    mapping.targets = {{Id("Cutoff"), 1.0f}, {Id("Gone"), 1.0f}};
    pdmController.mapping = &mapping;
    // An engine parameter the engine does not have: no packet can be built for "Gone".
    controller.proxy.GetInstrumentParamDesc(0).GetDescriptor(Id("Gone")).mEngineBinding = 999;
    host.inputChanges.Clear();
    for (int i = 0; i < 3; ++i)
        host.inputChanges.Set(Id("Macro1"), i, 0.5);
    ASSERT_TRUE(SetUpBlock(slot));
    const auto packets = slot.Parameters();
    ASSERT_EQ(packets.size(), 3u) << Describe(packets);
    // A leftover would show up as a packet for Reso at 0.9, the content of the first block.
    for (const ParameterPacket& p : packets) {
        EXPECT_EQ(p.mIndex, EngineIndex("Cutoff")) << Describe(packets);
    }
}

// Slot 1 runs the same engine as slot 0: slot 0's parameters share its processor.
class SharedEngineSlots : public SlotBlock
{
protected:
    // SlotBlock::SetUp calls this while it builds the description. That works because the test
    // object is complete by then, which would not be so in a base class constructor.
    std::string Processors() const override
    {
        return SlotBlock::Processors() + EngineSlotsTest::ProcessorElement("Layer", ZEPH_FAKE_ENGINE_MODULE, false);
    }
};

// Through the mixer, a part slot's queues are made as the slot gets its engine, before the audio
// thread can reach it; a slot that never gets one has none.
TEST_F(SharedEngineSlots, APartSlotsQueuesComeWithItsEngine)
{
    // Replaces the fixture's manager, whose queues were already prepared for each slot, so that
    // the mixer is the one to make them here.
    pdm = std::make_unique<ProcessDataManager>();
    pdm->SetUp(&pdmController);
    // Has to exist before InitSlot, as slot 1's queues are expected to come from that call. Being
    // a local, it is gone before TearDown destroys the manager it points to.
    PlugInsMixer mixer(pdm.get(), manager.get());
    EXPECT_FALSE(pdm->HasSlotQueues(1));
    ASSERT_TRUE(manager->InitSlot(0, 1, 0)) << log.All();
    EXPECT_TRUE(pdm->HasSlotQueues(1));
    EXPECT_FALSE(pdm->HasSlotQueues(2));
    ASSERT_TRUE(manager->BindParameters(1, 1)) << log.All();
    SlotRecord slot;
    // The queues are not just present: a block can be set up on them.
    ASSERT_TRUE(SetUpBlock(slot, 1));
}

// Both slots sit on one processor, so choosing changes by processor alone would give slot 0's
// change to slot 1 as well. The slot in the parameter id has to decide.
TEST_F(SharedEngineSlots, AHostChangeOfSlot0ReachesOnlySlot0sList)
{
    ASSERT_TRUE(manager->InitSlot(0, 1, 0)) << log.All();
    ASSERT_TRUE(manager->BindParameters(1, 1)) << log.All();
    // The premise of the test: on two different processors the empty list of slot 1 would prove
    // nothing.
    ASSERT_EQ(manager->GetSlotProcessorId(1), manager->GetSlotProcessorId(0));
    host.inputChanges.Set(Id("Cutoff"), 5, 0.5);
    SlotRecord layered;
    SlotRecord main;
    // Slot 1 goes first and must leave the change in place, as slot 0 still finds it at offset 5
    // afterwards.
    ASSERT_TRUE(SetUpBlock(layered, 1)) << log.All();
    EXPECT_EQ(layered.record.mParameterChangesNb, 0u) << Describe(layered.Parameters());
    ASSERT_TRUE(SetUpBlock(main, 0));
    ASSERT_EQ(main.Parameters().size(), 1u);
    EXPECT_EQ(main.Parameters()[0].mSampleOffset, 5);
}

// Slots 1 and 2 run the same engine as slot 0; slot 0's mod wheel forwards to slot 1's
// "Cutoff" while its gate "SlotTransfer1_..." is on.
class TransferSlots : public SharedEngineSlots
{
protected:
    void SetUp() override
    {
        SharedEngineSlots::SetUp();
        // An ASSERT that fails in the base set-up returns from that function alone, so without
        // this check the code below would go on with a fixture that is half built.
        if (HasFatalFailure())
            return;
        controller.proxy.SetInstrumentIndexForSlot(2, 0);
        for (std::int32_t slot = 1; slot <= 2; ++slot)
        {
            ASSERT_TRUE(manager->InitSlot(0, slot, 0)) << log.All();
            ASSERT_TRUE(manager->BindParameters(slot, 1)) << log.All();
        }
        // The base fixture fills the caches of slots 0 and 1; slot 2 is used here as well.
        pdm->InitParamCache(2);
        const auto lookup = [this](std::int32_t slot, const std::string& name) {
            return controller.proxy.FindParamIndex(slot, name);
        };
        // Written before the table is built, since the build turns this entry into a transfer. The
        // target is Cutoff of slot 1, not slot 0's parameter of the same name.
        transfer.GetPerformanceControllerTable(1)[kModWheel] = {Id("Cutoff", 1), true};
        transfer.BuildSlotTransfer(1, true, lookup);
        transfer.BuildSlotTransfer(2, true, lookup); // slot 2's table resolves nothing
        pdmController.transfer = &transfer;
    }
    // Adds the source and its gate to slot 0. Neither is transmitted to the processor, so the
    // packets seen in slot 1 come from the transfer.
    std::string ExtraVst() const override
    {
        return "<param name=\"VST3_CtrlModWheel\" transmittedtoprocessor=\"0\"/>"
               "<param name=\"SlotTransfer1_VST3_CtrlModWheel\" transmittedtoprocessor=\"0\"/>";
    }

    // The wheel's place in kPerformanceControllerNames. The first gate test checks it by name, so
    // a changed order of that list shows there and not as a transfer that never happens.
    static constexpr std::size_t kModWheel = 6;
    SlotTransferTable transfer;
};

// The gate at 0.3 counts as on, so it is not rounded at the middle of its range. Each forwarded
// point keeps its offset and value, and slot 2, whose table is empty, must stay silent in all
// three cases.
TEST_F(TransferSlots, ASlot0ControllerReachesItsSlot1TargetOnlyWhileTheGateIsOn)
{
    ASSERT_STREQ(kPerformanceControllerNames[kModWheel], "VST3_CtrlModWheel");
    struct Case
    {
        float gate;
        bool forwarded;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.0f, false}, Case{0.3f, true}})
    {
        SCOPED_TRACE(c.gate);
        // The gate is read from the controller's values and not from the block's changes, so it
        // has to be set before the set-up.
        controller.values[Id("SlotTransfer1_VST3_CtrlModWheel")] = ParamValue(c.gate);
        host.inputChanges.Clear();
        host.inputChanges.Set(Id("VST3_CtrlModWheel"), 3, 0.25);
        host.inputChanges.Set(Id("VST3_CtrlModWheel"), 40, 0.75);
        SlotRecord layered;
        SlotRecord third;
        ASSERT_TRUE(SetUpBlock(layered, 1)) << log.All();
        ASSERT_TRUE(SetUpBlock(third, 2)) << log.All();
        EXPECT_EQ(third.record.mParameterChangesNb, 0u) << Describe(third.Parameters());
        const auto packets = layered.Parameters();
        if (!c.forwarded)
        {
            EXPECT_TRUE(packets.empty()) << Describe(packets);
            continue;
        }
        ASSERT_EQ(packets.size(), 2u) << Describe(packets);
        const ParameterPacket expected[] = {{EngineIndex("Cutoff"), 3, 0.25f}, {EngineIndex("Cutoff"), 40, 0.75f}};
        for (std::size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(packets[i].mIndex, expected[i].mIndex) << i;
            EXPECT_EQ(packets[i].mSampleOffset, expected[i].mSampleOffset) << i;
            EXPECT_FLOAT_EQ(packets[i].mValue, expected[i].mValue) << i;
        }
        // Both slots share one description, so slot 0's id without the internal bit finds the
        // entry in slot 1's cache. Of the two forwarded points the later one, 0.75, remains.
        EXPECT_FLOAT_EQ(pdm->GetValueCache(1).mVst[Id("Cutoff") & ~kInternalParamBit], 0.75f);
    }
}

TEST_F(TransferSlots, AnInactiveTransferForwardsNothing)
{
    // The gate is on, so the switched-off table is the one thing left that can stop the transfer.
    controller.values[Id("SlotTransfer1_VST3_CtrlModWheel")] = ParamValue(1.0f);
    // Slot 1 losing its instrument turns its entries off.
    transfer.BuildSlotTransfer(1, false, {});
    host.inputChanges.Set(Id("VST3_CtrlModWheel"), 3, 0.25);
    SlotRecord layered;
    ASSERT_TRUE(SetUpBlock(layered, 1)) << log.All();
    EXPECT_EQ(layered.record.mParameterChangesNb, 0u) << Describe(layered.Parameters());
}

// Slot 2 is set up in the loop too, so the path that finds no target is counted along with the one
// that forwards.
TEST_F(TransferSlots, ForwardingAllocatesNothing)
{
    controller.values[Id("SlotTransfer1_VST3_CtrlModWheel")] = ParamValue(1.0f);
    for (int i = 0; i < 4; ++i)
        host.inputChanges.Set(Id("VST3_CtrlModWheel"), i * 8, 0.2 * i);
    SlotRecord layered;
    SlotRecord third;
    ASSERT_TRUE(SetUpBlock(layered, 1)); // warms the host objects and the log up
    // A fresh log instance is created before the counting starts, so that neither its creation nor
    // the lines of the earlier instance fall into the counted part.
    Kestova::CLog::DestroyInstance();
    Kestova::CLog::GetInstance();
    std::size_t allocations = 0;
    std::uint32_t packets = 0;
    {
        ZephTest::ScopedAllocationCounter counter;
        for (int block = 0; block < 20; ++block)
        {
            ASSERT_TRUE(SetUpBlock(layered, 1));
            ASSERT_TRUE(SetUpBlock(third, 2));
            packets += layered.record.mParameterChangesNb + third.record.mParameterChangesNb;
        }
        // Read inside the scope but compared after it, as the text of a failing check would itself
        // allocate.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // Four points in each of 20 blocks for slot 1 and none for slot 2. Without this, the count of
    // zero could also come from a transfer that did nothing.
    EXPECT_EQ(packets, 20u * 4u);
}

// ---- MIDI towards the engine -----------------------------------------------------------------------------

TEST_F(SlotBlock, TheInstrumentChannelFiltersHostNotesButNotTheEditorKeyboard)
{
    // The value selects host channel 1, counted from 0. Of three notes on channels 0 to 2, just
    // key 61 passes, while the editor's note is on channel 0 and still comes through.
    controller.values[Id("MIDI Channel")] = ParamValue(2.0f / 16.0f);
    for (std::int16_t channel = 0; channel < 3; ++channel)
        host.inputEvents.AddNoteOn(channel, static_cast<std::int16_t>(60 + channel), 0.5f, channel);
    ASSERT_TRUE(pdm->GetSlotQueues(0).mMidiInputQueue.Push(Note(0x90, 40, 100)));
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    const auto midi = slot.Midi();
    ASSERT_EQ(midi.size(), 2u);
    EXPECT_EQ(midi[0].mData1, 40) << "editor notes come first";
    EXPECT_EQ(midi[1].mStatus, 0x91);
    EXPECT_EQ(midi[1].mData1, 61);
    // Velocity 0.5 is 63.5 of 127 and is cut to 63, not rounded up.
    EXPECT_EQ(midi[1].mData2, 63);
    EXPECT_EQ(midi[1].mSampleOffset, 1);
}

// Item 12 of the 25 transpose items is zero, so 14 means +2; item 2 of the 5 octave items is zero,
// so 3 means +1. Key 60 sounds as 60 + 2 + 12 = 74.
TEST_F(SlotBlock, ALayeredSlotTransposesAndItsNoteOffEndsTheSoundingKey)
{
    SetItem("Slot1_Transpose", 14, 25);      // +2
    SetItem("Slot1_TransposeOctave", 3, 5); // +1
    host.inputEvents.AddNoteOn(0, 60, 1.0f);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot, 1));
    ASSERT_EQ(slot.Midi().size(), 1u);
    EXPECT_EQ(slot.Midi()[0].mData1, 74);

    // The transposition changes while the key is held. The note-off for 60 must still end 74, the
    // key that sounds, or the note would hang; the note-on after it already uses the new setting.
    SetItem("Slot1_Transpose", 12, 25); // 0
    SetItem("Slot1_TransposeOctave", 2, 5);
    host.inputEvents.Clear();
    host.inputEvents.AddNoteOff(5, 60);
    host.inputEvents.AddNoteOn(6, 60, 1.0f);
    ASSERT_TRUE(SetUpBlock(slot, 1));
    const auto midi = slot.Midi();
    ASSERT_EQ(midi.size(), 2u);
    EXPECT_EQ(midi[0].mStatus, 0x80);
    EXPECT_EQ(midi[0].mData1, 74);
    EXPECT_EQ(midi[1].mData1, 60);

    // While the first mapping page is edited the layered slot takes nothing.
    MacroMapping mapping;
    // The host's events are still in place from the block before, so the empty list comes from the
    // mapping page alone.
    mapping.pagesOn[0] = true;
    pdmController.mapping = &mapping;
    ASSERT_TRUE(SetUpBlock(slot, 1));
    EXPECT_TRUE(slot.Midi().empty());
}

// Item 0 is every channel, so item 4 is channel 3 counted from 0. The editor's note was pushed on
// channel 0 and is moved to the slot's channel, giving 0x93, while the host's note on channel 0 is
// filtered out.
TEST_F(SlotBlock, AnEditorNoteReachesTheLayeredSlotOnItsChannel)
{
    SetItem("Slot1_MidiChannel", 4, 17);
    ASSERT_TRUE(pdm->GetSlotQueues(1).mMidiInputQueue.Push(Note(0x90, 50, 90)));
    host.inputEvents.AddNoteOn(0, 51, 1.0f, 0); // host channel 0: not the slot's channel 3
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot, 1));
    ASSERT_EQ(slot.Midi().size(), 1u);
    EXPECT_EQ(slot.Midi()[0].mStatus, 0x93);
    EXPECT_EQ(slot.Midi()[0].mData1, 50);
}

// 1100 host notes and one from the editor meet a list with room for 1024. The rest is dropped with
// a message, and the set-up still succeeds, as the engine can work with what fitted.
TEST_F(SlotBlock, TooManyHostEventsAreCutAtTheListsRoom)
{
    for (int i = 0; i < 1100; ++i)
        host.inputEvents.AddNoteOn(0, static_cast<std::int16_t>(i % 128), 1.0f);
    ASSERT_TRUE(pdm->GetSlotQueues(0).mMidiInputQueue.Push(Note(0x90, 40, 100)));
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    EXPECT_EQ(slot.record.mMidiEventsNb, 1024u);
    EXPECT_TRUE(Logged("too many midi messages in input, overflow, some message are ignored"));
}

// ---- after the block -------------------------------------------------------------------------------------

TEST_F(SlotBlock, OutputNotesGoToTheHostAndLightTheKeyboard)
{
    // Without an output list from the host there would be nowhere to check the engine's notes.
    host.withOutputEvents = true;
    host.inputEvents.AddNoteOn(3, 62, 1.0f);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    // A note-on, a controller and a note-off. The controller message is not passed on, so the host
    // receives two events. The record points at this vector, which therefore has to live until the
    // tear-down.
    std::vector<KestovaMIDIPacket> engineOut = {Note(0x90, 60, 64, 12), Note(0xB0, 1, 2, 13), Note(0x80, 62, 0, 14)};
    slot.record.mOutputMidi = engineOut.data();
    slot.record.mOutputMidiNb = 3;
    ASSERT_TRUE(TearDownBlock(slot));

    const auto& events = host.outputEvents.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, Steinberg::Vst::Event::kNoteOnEvent);
    EXPECT_EQ(events[0].sampleOffset, 12);
    EXPECT_FLOAT_EQ(events[0].noteOn.velocity, 64.0f / 127.0f);
    EXPECT_EQ(events[1].type, Steinberg::Vst::Event::kNoteOffEvent);

    const std::uint32_t first = Id("KeyboardNote1");
    std::map<std::uint32_t, float> lights;
    // The map keeps the last packet of each key, which is the state the keyboard would end up
    // showing.
    for (const ParameterPacket& p : OutputParameters())
        lights[p.mIndex] = p.mValue;
    // Key 62's input note-on wins over the engine's note-off of the same block.
    EXPECT_EQ(lights, (std::map<std::uint32_t, float>{{first + 60, 64 * 0.007874016f}, {first + 62, 1.0f}}));
}

// Key 60 is played and 59 sounds, but the lights belong to the key that was pressed. Both packets
// leave through slot 1's queue, the first for its own keyboard and the second for slot 0's.
TEST_F(SlotBlock, ALayeredSlotLightsItsPlayedKeysOnBothKeyboards)
{
    SetItem("Slot1_Transpose", 11, 25); // -1
    host.inputEvents.AddNoteOn(0, 60, 1.0f);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot, 1));
    ASSERT_TRUE(TearDownBlock(slot, 1));
    const auto packets = OutputParameters(1);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].mIndex, Id("KeyboardNote1", 1) + 60);
    EXPECT_EQ(packets[1].mIndex, Id("KeyboardNote1") + 60);
    EXPECT_EQ(packets[1].mValue, 1.0f);
}

// Ten messages of 100 bytes come out pooled. The 4000-byte one for Blob goes on the heap, while
// one of the same size for Lossy is dropped, because its description allows losing messages. An
// index that no parameter has is logged and does not disturb the others.
TEST_F(SlotBlock, OutputMessagesArePooledOrOnTheHeapOrDropped)
{
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<DataMessage> messages;
    for (int i = 0; i < 10; ++i)
        payloads.emplace_back(100, static_cast<std::uint8_t>(i));
    payloads.emplace_back(4000, 0xAA);
    payloads.emplace_back(4000, 0xBB);
    for (std::size_t i = 0; i < payloads.size(); ++i)
    {
        DataMessage m;
        m.mIndex = EngineIndex(i == 11 ? "Lossy" : "Blob");
        m.mSize = payloads[i].size();
        // The message points at the payload, so the payloads must not move or change before the
        // tear-down has copied them.
        m.mData = payloads[i].data();
        messages.push_back(m);
    }
    DataMessage stray;
    stray.mIndex = 4321;
    messages.push_back(stray);
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    slot.record.mOutputMessages = messages.data();
    slot.record.mOutputMessagesNb = static_cast<std::uint32_t>(messages.size());
    ASSERT_TRUE(TearDownBlock(slot));
    EXPECT_EQ(slot.record.mOutputMessagesNb, 0u);
    EXPECT_TRUE(Logged("Audio Engine parameter not found on processor (ProcessorParamId =4321)"));

    MessageOutputQueue& queue = pdm->GetSlotQueues(0).mMessageOutputQueue;
    std::vector<OutputMessage> taken;
    OutputMessage out;
    while (queue.Pop(out) == ArenaResult::Ok)
    {
        taken.push_back(out);
        // Compared before Release, because the bytes are the queue's again after it. The entries
        // kept in taken are later asked for their flags and ids, not for their data.
        EXPECT_EQ(std::vector<std::uint8_t>(out.mData, out.mData + out.mSize), payloads[taken.size() - 1]);
        ASSERT_EQ(queue.Release(out), ArenaResult::Ok);
    }
    ASSERT_EQ(taken.size(), 11u) << "the lossy 4000-byte message is dropped";
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_TRUE(taken[i].mPooled) << i;
    }
    EXPECT_FALSE(taken[10].mPooled);
    EXPECT_EQ(taken[10].mParamId, static_cast<std::int32_t>(Id("Blob")));
}

// 600 packets meet a queue that takes 512. The first refusal blocks the slot's output parameters,
// so the next block's packet is not taken either, until a timer tick has emptied the queue.
TEST_F(SlotBlock, AFullOutputQueueBlocksTheSlotsOutputParametersUntilTheNextTick)
{
    std::vector<ParameterPacket> out(600, ParameterPacket{EngineIndex("Cutoff"), 0, 0.5f});
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    slot.record.mOutputParameters = out.data();
    slot.record.mOutputParametersNb = 600;
    ASSERT_TRUE(TearDownBlock(slot));
    EXPECT_TRUE(pdm->IsParamOutputBlocked(0));
    // The record's count is cleared even though packets were refused: they are gone and will not
    // be offered again.
    EXPECT_EQ(slot.record.mOutputParametersNb, 0u);

    ASSERT_TRUE(SetUpBlock(slot));
    slot.record.mOutputParameters = out.data();
    slot.record.mOutputParametersNb = 1;
    ASSERT_TRUE(TearDownBlock(slot));

    // Stands for the message thread's tick, which hands the 512 packets to the controller and
    // lifts the block.
    pdm->timerCallback();
    EXPECT_FALSE(pdm->IsParamOutputBlocked(0));
    EXPECT_EQ(pdmController.received.size(), 512u) << "the refused packet and the next block's were not taken";
    EXPECT_EQ(pdmController.received[0].id, Id("Cutoff"));
    EXPECT_EQ(pdmController.received[0].origin, kOriginEngine);

    // The record's outputs are set anew, since the tear-down cleared them. This time the packet is
    // in the queue.
    ASSERT_TRUE(SetUpBlock(slot));
    slot.record.mOutputParameters = out.data();
    slot.record.mOutputParametersNb = 1;
    ASSERT_TRUE(TearDownBlock(slot));
    EXPECT_EQ(OutputParameters().size(), 1u);
}

// The audio thread must not free memory, so a message goes in a circle: queued for the engine,
// lent to the record for one block, moved to the consumed queue by the tear-down and released by
// the timer.
TEST_F(SlotBlock, ConsumedDataMessagesGoBackForTheTimerToFree)
{
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(pdm->PushParamDataFromProcessorNotify(static_cast<std::int32_t>(Id("Blob")), bytes, 8, *manager));
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot));
    ASSERT_EQ(slot.record.mDataMessagesNb, 1u);
    EXPECT_EQ(slot.record.mDataMessages[0].mIndex, EngineIndex("Blob"));
    ASSERT_TRUE(TearDownBlock(slot));
    // The record lets go of the messages completely, so the engine cannot reach one that the timer
    // has since freed.
    EXPECT_EQ(slot.record.mDataMessagesNb, 0u);
    EXPECT_EQ(slot.record.mDataMessages, nullptr);
    EXPECT_EQ(pdm->GetSlotQueues(0).mConsumedMessageQueue.Size(), 1u);
    pdm->timerCallback();
    EXPECT_EQ(pdm->GetSlotQueues(0).mConsumedMessageQueue.Size(), 0u);
}

// The buffer reports a capacity of 8821 but fills up at 8820. With 8000 samples already in it, 820
// of the block's 1024 are written and the others are lost without making the tear-down fail.
TEST_F(SlotBlock, FeedbackStreamsTakeWhatFitsAndCountTheirStreams)
{
    pdm->SetUpFeedbackStreams(0, 1, 44100.0f);
    FeedbackStreamBuffer* buffer = pdm->GetFeedbackStreams(0)[0]->GetBuffer();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->GetCapacity(), 8821u);
    std::vector<float> held(8000, 0.25f);
    ASSERT_EQ(buffer->Write(held.data(), held.size()), 8000u);

    std::vector<float> stream(1024, 0.5f);
    float* streams[2] = {stream.data(), stream.data()};
    SlotRecord slot;
    ASSERT_TRUE(SetUpBlock(slot, 0, 1024));
    slot.record.mFeedbacks = streams;
    slot.record.mFeedbacksNb = 1;
    ASSERT_TRUE(TearDownBlock(slot));
    EXPECT_EQ(buffer->Available(), 8820u) << "820 of 1024 samples fit";

    // One stream was set up and the engine reports two; the surplus is logged and the tear-down
    // still returns true.
    slot.record.mFeedbacksNb = 2;
    ASSERT_TRUE(TearDownBlock(slot));
    EXPECT_TRUE(Logged("Too many feedback streams in the engine"));
}

// Valid slots are 0 to 3. Both calls have to refuse before they touch the record, which the count
// of 5 set beforehand shows.
TEST_F(SlotBlock, ASlotAboveThreeIsRefused)
{
    SlotRecord slot;
    slot.record.mParameterChangesNb = 5;
    EXPECT_FALSE(SetUpBlock(slot, 4));
    EXPECT_FALSE(TearDownBlock(slot, 4));
    EXPECT_EQ(slot.record.mParameterChangesNb, 5u);
    EXPECT_TRUE(Logged("This function be called from the audio thread"));
}

// ---- real time -------------------------------------------------------------------------------------------

TEST_F(SlotBlock, AnOrdinaryBlockAllocatesNothing)
{
    // Brings the sources of the tests above together in one block: host points, a macro with two
    // targets, a link, a pulse, a helper, notes from host and editor, and the outputs of each
    // kind.
    MacroMapping mapping;
    mapping.targets = {{Id("Cutoff"), 1.0f}, {Id("Reso"), 0.5f}};
    pdmController.mapping = &mapping;
    pdmController.links[Id("Cutoff")] = {static_cast<std::int32_t>(Id("Reso"))};
    pdmController.assignments.table[{7, 0}] = {static_cast<std::int32_t>(Id("Reso")), 0.2f, 0.6f, false, 0};
    // The double notes a mode per conversion. Reserving ahead keeps its own growth out of the
    // count.
    pdmController.assignments.modes.reserve(1000);
    for (int i = 0; i < 3; ++i)
    {
        host.inputChanges.Set(Id("Cutoff"), i * 10, 0.1 * i);
        host.inputChanges.Set(Id("Macro1"), i * 10, 0.2 * i);
    }
    host.inputChanges.Set(Id("VST3_CtrlAllNotesOff"), 4, 1.0);
    host.inputChanges.Set(HelperId(0, 7), 5, 0.5);
    for (std::int16_t key = 40; key < 60; ++key)
        host.inputEvents.AddNoteOn(key - 40, key, 0.8f);
    host.withOutputEvents = true;
    // Makes its buffers here, outside the counted part.
    pdm->SetUpFeedbackStreams(0, 1, 48000.0f);
    std::vector<float> stream(256, 0.5f);
    float* streams[1] = {stream.data()};
    std::vector<ParameterPacket> outputParameters(10, ParameterPacket{EngineIndex("Cutoff"), 0, 0.5f});
    const std::vector<std::uint8_t> bytes(100, 7);
    std::vector<DataMessage> outputMessages(3);
    for (DataMessage& m : outputMessages)
    {
        m.mIndex = EngineIndex("Blob");
        m.mSize = bytes.size();
        m.mData = bytes.data();
    }
    std::vector<KestovaMIDIPacket> outputMidi = {Note(0x90, 70, 100, 1), Note(0x80, 71, 0, 2)};
    SlotRecord slot;
    SlotRecord layered;
    // Slot 1 is not set up as a block, so its record is pointed by hand at the packet storage of
    // the slot's queues, where ProcessMidiEventInSlots writes.
    layered.record.mMidiEvents = pdm->GetSlotQueues(1).mMidiPackets.data();
    SetItem("Slot1_Transpose", 14, 25);
    // Lines are formatted on the heap: the log is off while counting.
    Kestova::CLog::DestroyInstance();
    Kestova::CLog::GetInstance();

    std::size_t allocations = 0;
    std::uint32_t packets = 0;
    {
        ZephTest::ScopedAllocationCounter counter;
        for (int block = 0; block < 50; ++block)
        {
            ASSERT_TRUE(pdm->GetSlotQueues(0).mMidiInputQueue.Push(Note(0x90, 30, 90)));
            ASSERT_TRUE(SetUpBlock(slot, 0, 256));
            packets += slot.record.mParameterChangesNb;
            // Set again in each round, because the tear-down clears the record's output counts;
            // otherwise just the first block would carry any output.
            slot.record.mOutputParameters = outputParameters.data();
            slot.record.mOutputParametersNb = 10;
            slot.record.mOutputMessages = outputMessages.data();
            slot.record.mOutputMessagesNb = 3;
            slot.record.mOutputMidi = outputMidi.data();
            slot.record.mOutputMidiNb = 2;
            slot.record.mFeedbacks = streams;
            slot.record.mFeedbacksNb = 1;
            ASSERT_TRUE(TearDownBlock(slot));
            // Starts slot 1's list afresh, so it does not grow over the 50 blocks and holds the
            // two events of the last one at the end.
            layered.record.mMidiEventsNb = 0;
            pdm->ProcessMidiEventInSlots(1, layered.record, Note(0x90, 60, 90), false);
            pdm->ProcessMidiEventInSlots(1, layered.record, Note(0x80, 60, 0), true);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // Cutoff 3 + pulse 2 + helper 1 + macro 6 per block, and the linked packets from the second on.
    EXPECT_EQ(packets, 50u * 12u + 49u * 3u);
    EXPECT_EQ(layered.record.mMidiEventsNb, 2u);
    // The host's output list is not cleared between blocks: one note-on and one note-off from each
    // of 50 blocks.
    EXPECT_EQ(host.outputEvents.Events().size(), 100u);
}

} // namespace
} // namespace SlotBlockTest
