// The bridge hosting the fixture plug-in (tests/fixtures/BridgeFixture.h), whose ids are not its
// indexes and which records what reaches its controller and its processor: parameter
// publication and forwarding, edit gestures, bypass, MIDI translation, chunks, bad input, the
// algorithm context's rules, threads and allocation.

#include "BridgeTestSupport.h"

#include "engine/support/CountingAllocator.h"
#include "engine/support/CountingAllocatorHooks.inl"
#include "fixtures/BridgeFixture.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <dlfcn.h>

#include <atomic>
#include <limits>
#include <thread>

#ifndef ZEPH_BRIDGE_FIXTURE
#error "ZEPH_BRIDGE_FIXTURE must name the fixture bundle"
#endif

namespace {

using namespace ZephTest::Bridge;
namespace Fx = ZephTest::BridgeFixture;
using Steinberg::Vst::IComponentHandler;

// Gives a test both ends of the bridge: the host's side through instance, P() and Update, and the
// plug-in's side through record, whose handler plays the part of the editor. The counters in the
// record keep rising while the module stays loaded, and SetUp has already played blocks, so tests
// mostly note a count first and compare the difference.
class BridgeWithFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The instance must exist before the dlopen below, because creating it is what makes the
        // bridge load the plug-in's module.
        instance = MakeInstance(ZEPH_BRIDGE_FIXTURE);
        ASSERT_NE(instance, nullptr);
        // RTLD_NOLOAD gives a handle only if the module is already in the process, so a null
        // result means the bridge never loaded it; nothing is loaded here. The path is the one
        // inside the VST3 bundle for x86_64 Linux.
        void* module = ::dlopen((std::string(ZEPH_BRIDGE_FIXTURE) + "/Contents/x86_64-linux/zeph_vst3.so").c_str(),
                                RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(module, nullptr) << "the bridge did not load the fixture";
        // The handle is closed right after the lookup, which gives back just the reference this
        // dlopen added. The function and the record stay valid because the bridge's instance still
        // holds the module.
        auto get = reinterpret_cast<BridgeFixtureRecordProc>(::dlsym(module, "BridgeFixtureRecord"));
        ::dlclose(module);
        ASSERT_NE(get, nullptr);
        record = get();
        // Tests call the handler directly as the plug-in would, so a null one ends the set-up
        // here; googletest then skips the test body instead of running it on a null pointer.
        ASSERT_NE(record->handler, nullptr) << "the bridge gave the plug-in no component handler";
        // Blocks are played before the test body so that it starts on an instance that is already
        // processing, with the sample rate and the active flag recorded.
        Play(*instance, 2);
    }

    AAX_IEffectParameters& P() { return instance->Parameters(); }
    // Sends a change as the host does. The id is the published one, an index in decimal such as
    // "4", not the plug-in's own id, which Fx::IdOf gives.
    AAX_Result Update(const char* id, double value)
    {
        return P().UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter);
    }
    // One sample of the first output channel stands for the whole block, since the fixture's
    // output is constant: it equals the gain, 0.5 by default, or 0 while bypassed.
    float Level() const { return instance->Output(0)[10]; }

    // Keeps the module loaded, and record points into that module. A test that replaces the
    // instance has to make the new one before the old one goes.
    std::unique_ptr<BridgeInstance> instance;
    // Owned by the plug-in's module, not by the test, and shared by the fixture instances in the
    // process: a second instance counts into the same fields.
    Fx::Record* record = nullptr;
};

TEST_F(BridgeWithFixture, PublishesMasterBypassThenTheVisibleWritableParametersByIndex)
{
    EXPECT_EQ(ParameterIds(P()), (std::vector<std::string>{"MasterBypassID", "0", "2", "3", "4"}))
        << "index 1 is hidden and index 5 read-only";
    const std::pair<const char*, const char*> names[] = {
        {"MasterBypassID", "Master Bypass"}, {"0", "Gain"}, {"2", "Program"}, {"3", "Bypass"}, {"4", "Cutoff"}};
    // Two steps belong to the bridge's own on/off parameter; the plug-in's parameters get 50, even
    // "3", which is a bypass too. A parameter replaced after a rename has 128 instead.
    for (const auto& [id, name] : names) {
        char text[64] = {};
        P().GetParameterName(id, text, sizeof text);
        EXPECT_STREQ(text, name) << id;
        std::int32_t steps = 0;
        P().GetParameterNumberOfSteps(id, &steps);
        EXPECT_EQ(steps, std::string(id) == "MasterBypassID" ? 2 : 50) << id;
    }
    // Starts at -1, outside the normalized range, so a call that wrote nothing could not pass for
    // a default.
    double value = -1.0;
    P().GetParameterDefaultNormalizedValue("4", &value);
    EXPECT_DOUBLE_EQ(value, 0.25) << "the default is the plug-in's value";
    char text[32] = {};
    P().GetParameterValueString("MasterBypassID", 0.0, text, sizeof text);
    EXPECT_STREQ(text, "bypass");
    P().GetParameterValueString("MasterBypassID", 1.0, text, sizeof text);
    EXPECT_STREQ(text, "on");
    // The plug-in's text has two decimals, so 0.256 is rounded to 0.26 and not cut to 0.25.
    P().GetParameterValueString("4", 0.256, text, sizeof text);
    EXPECT_STREQ(text, "0.26");
    EXPECT_DOUBLE_EQ(record->sampleRate.load(), 48000.0);
    EXPECT_TRUE(record->active.load());
}

TEST_F(BridgeWithFixture, AnUpdateReachesThePluginsIdOnlyWhenTheValueChanges)
{
    const int sets = record->controllerSets[Fx::kCutoff];
    const int changes = record->processorChanges[Fx::kCutoff];
    ASSERT_EQ(Update("4", 0.75), AAX_SUCCESS);
    // The controller is counted along with the processor only after a block, because the processor
    // gets its changes with a process call.
    Play(*instance, 1);
    EXPECT_EQ(record->controllerSets[Fx::kCutoff], sets + 1);
    EXPECT_EQ(record->processorChanges[Fx::kCutoff], changes + 1);
    EXPECT_DOUBLE_EQ(record->processorValue[Fx::kCutoff].load(), 0.75);
    // The same 0.75 again still answers success, but neither count moves: the bridge compares the
    // value with what the plug-in already has before forwarding it.
    ASSERT_EQ(Update("4", 0.75), AAX_SUCCESS);
    Play(*instance, 1);
    EXPECT_EQ(record->controllerSets[Fx::kCutoff], sets + 1) << "an equal value was forwarded";
    EXPECT_EQ(record->processorChanges[Fx::kCutoff], changes + 1);
    EXPECT_DOUBLE_EQ(Value(P(), "4"), 0.75) << "the host's copy still follows";
}

TEST_F(BridgeWithFixture, NothingIsForwardedWhileTheEditorHoldsAGesture)
{
    const int sets = record->controllerSets[Fx::kGain];
    // The handler speaks the plug-in's ids, so the gain is 1000 here while Update names it "0".
    // Opening the gesture touches the parameter on the host's side, which TouchedNow counts.
    record->handler->beginEdit(Fx::IdOf(Fx::kGain));
    EXPECT_EQ(instance->TouchedNow(), 1);
    Update("0", 0.9);
    EXPECT_EQ(record->controllerSets[Fx::kGain], sets);
    record->handler->endEdit(Fx::IdOf(Fx::kGain));
    EXPECT_EQ(instance->TouchedNow(), 0);
    // The value is 0.9 again on purpose. Had the update dropped during the gesture been noted as
    // delivered, this one would count as unchanged and be dropped as well; the extra set shows it
    // was not.
    Update("0", 0.9);
    EXPECT_EQ(record->controllerSets[Fx::kGain], sets + 1);
}

TEST_F(BridgeWithFixture, AnEditorEditReachesTheHostAndTheProcessor)
{
    // An edit without beginEdit and endEdit around it is still passed on. It goes two ways: posted
    // to the host under the index, and queued for the processor's next block.
    record->handler->performEdit(Fx::IdOf(Fx::kGain), 0.3);
    const auto posted = instance->PostedValues();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().first, "0") << "the plug-in's id 1000 is index 0";
    EXPECT_DOUBLE_EQ(posted.back().second, 0.3);
    Play(*instance, 1);
    EXPECT_FLOAT_EQ(Level(), 0.3f);
    EXPECT_DOUBLE_EQ(Value(P(), "0"), 0.3);
}

// The host sends the plug-in's own edits back at its next idle, by when the plug-in may hold a
// newer value (a learned controller moved it again): no echo is handed back to it. A value
// the host itself sets afterwards is, the same value again included; an echo of only the last
// of two edits forgets both.
TEST_F(BridgeWithFixture, TheHostsEchoOfThePluginsOwnEditIsNotHandedBack)
{
    const int sets = record->controllerSets[Fx::kCutoff];
    record->handler->performEdit(Fx::IdOf(Fx::kCutoff), 0.8);
    // Zero milliseconds let the host deliver what it has queued, the echo included, without moving
    // the timers on.
    instance->Idle(0.0);
    Play(*instance, 1);
    EXPECT_EQ(record->controllerSets[Fx::kCutoff], sets) << "the echo of the plug-in's edit set its controller back";
    EXPECT_DOUBLE_EQ(record->processorValue[Fx::kCutoff].load(), 0.8) << "the edit itself reaches the processor";
    EXPECT_DOUBLE_EQ(Value(P(), "4"), 0.8) << "the host's copy follows the edit";
    // Equal to the plug-in's current value, yet forwarded: the echo was used up by the idle above,
    // so this 0.8 counts as the host's own change.
    ASSERT_EQ(Update("4", 0.8), AAX_SUCCESS);
    EXPECT_EQ(record->controllerSets[Fx::kCutoff], sets + 1) << "the host's own change after the echo";

    // Two edits are now outstanding, 0.3 and then 0.6. The update to 0.6 matches the later one, is
    // taken as its echo and clears both. The 0.3 that follows is then the host's own and raises
    // the count to sets + 2; were the first edit still remembered, it would be swallowed as an
    // echo.
    record->handler->performEdit(Fx::IdOf(Fx::kCutoff), 0.3);
    record->handler->performEdit(Fx::IdOf(Fx::kCutoff), 0.6);
    ASSERT_EQ(Update("4", 0.6), AAX_SUCCESS);
    EXPECT_EQ(record->controllerSets[Fx::kCutoff], sets + 1);
    ASSERT_EQ(Update("4", 0.3), AAX_SUCCESS);
    EXPECT_EQ(record->controllerSets[Fx::kCutoff], sets + 2) << "the earlier edit was not forgotten with the later echo";
    EXPECT_DOUBLE_EQ(record->controllerValue[Fx::kCutoff].load(), 0.3);
}

TEST_F(BridgeWithFixture, MasterBypassAndThePluginsBypassFollowEachOther)
{
    Update("MasterBypassID", 1.0);
    // Checked before a block is played: the host's bypass reaches the plug-in's controller within
    // the update call itself.
    EXPECT_DOUBLE_EQ(record->controllerValue[Fx::kBypass].load(), 1.0);
    Play(*instance, 2);
    EXPECT_EQ(instance->BypassPacket(), 1u);
    EXPECT_FLOAT_EQ(Level(), 0.0f) << "the plug-in bypasses itself";
    // Now the other way round: the plug-in switches its bypass off, and parameter "3", the master
    // bypass and the bypass packet sent to the algorithm must all go back to 0. The level returns
    // to the default gain of 0.5.
    record->handler->performEdit(Fx::IdOf(Fx::kBypass), 0.0);
    Play(*instance, 2);
    EXPECT_DOUBLE_EQ(Value(P(), "3"), 0.0);
    EXPECT_DOUBLE_EQ(Value(P(), "MasterBypassID"), 0.0) << "the host's bypass followed the plug-in's";
    EXPECT_EQ(instance->BypassPacket(), 0u);
    EXPECT_FLOAT_EQ(Level(), 0.5f);
}

TEST_F(BridgeWithFixture, MidiBecomesEventsAndParameterChanges)
{
    // One message and the single parameter change it must cause, at the same frame offset within
    // the block as the message had.
    struct Case
    {
        const char* name;
        MidiPacket packet;
        int index; // the parameter it moves, -1 for a note
        double value;
    };
    // Pitch bend is a 14-bit number with the low seven bits first: 7F 7F is 127 + 127 * 128 =
    // 16383, and 00 40 is 64 * 128 = 8192, a little over one half after division by 16383. In the
    // masking case 0x87 becomes controller 7 and 0xC0 becomes 64. A program change has two bytes,
    // hence the last argument, and is divided by the parameter's step count, 7.
    const Case cases[] = {
        {"pitch bend 7F 7F is 1.0", Packet(5, 0xE0, 0x7F, 0x7F), Fx::kGain, 1.0},
        {"pitch bend 00 40 is the middle", Packet(6, 0xE3, 0x00, 0x40), Fx::kGain, 8192.0 / 16383.0},
        {"controller 7 through the map", Packet(100, 0xB0, 7, 127), Fx::kCutoff, 1.0},
        {"data bytes are masked", Packet(7, 0xB0, 0x87, 0xC0), Fx::kCutoff, 64.0 / 127.0},
        {"program change 3 of 7", Packet(9, 0xC0, 3, 0, 2), Fx::kProgram, 3.0 / 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case because several cases move the same parameter. Exactly one more
        // change is allowed, so a message that produced two would fail.
        const int before = record->processorChanges[c.index];
        Play(*instance, 1, 256, {c.packet});
        EXPECT_EQ(record->processorChanges[c.index], before + 1);
        EXPECT_NEAR(record->processorValue[c.index].load(), c.value, 1e-12);
        EXPECT_EQ(record->processorChangeOffset[c.index], static_cast<int>(c.packet.frame));
    }
    // Ignored: program 8 beyond 7 steps, a cut-off packet, a system message, an unmapped controller.
    const int programs = record->processorChanges[Fx::kProgram];
    const int cutoffs = record->processorChanges[Fx::kCutoff];
    // A parameter of 7 steps has the programs 0 to 7, and program 8 would give 8/7, outside the
    // normalized range. The cut-off packet is a controller message that says it has two bytes, so
    // its value byte does not count.
    Play(*instance, 1, 256,
         {Packet(1, 0xC0, 8, 0, 2), Packet(2, 0xB0, 7, 0, 2), Packet(3, 0xF0, 7, 1), Packet(4, 0xB0, 8, 99)});
    EXPECT_EQ(record->processorChanges[Fx::kProgram], programs);
    EXPECT_EQ(record->processorChanges[Fx::kCutoff], cutoffs);

    // Note velocities are divided by 127, so 127 gives 1.0 and 64 gives 64/127. The release
    // velocity of the note-off is carried as well, and the next block uses another channel.
    Play(*instance, 1, 256, {Packet(0, 0x90, 60, 127)});
    EXPECT_FLOAT_EQ(record->noteOnVelocity.load(), 1.0f);
    Play(*instance, 1, 256, {Packet(0, 0x91, 60, 64), Packet(3, 0x81, 60, 0x7F)});
    EXPECT_FLOAT_EQ(record->noteOnVelocity.load(), 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(record->noteOffVelocity.load(), 1.0f);
    // The editor side hears of the MIDI-made values through the editor's timer.
    EXPECT_NEAR(record->controllerValue[Fx::kProgram].load(), 3.0 / 7.0, 1e-12);
}

TEST_F(BridgeWithFixture, ALongHostBlockIsPlayedInPiecesWithItsMidiInPlace)
{
    const int calls = record->processCalls;
    const int before = record->processorChanges[Fx::kCutoff];
    BridgeInstance::Options options;
    // The plug-in gets at most 256 frames a call. Frame 600 lies in the third piece, which starts
    // at 512, so the change must arrive at offset 88 there and in no other piece.
    instance->Process(1000, {Packet(600, 0xB0, 7, 30)});
    EXPECT_EQ(record->processCalls, calls + 4) << "256 + 256 + 256 + 232 frames";
    EXPECT_EQ(record->processorChanges[Fx::kCutoff], before + 1);
    EXPECT_EQ(record->processorChangeOffset[Fx::kCutoff], 600 - 512);
    // The frames lie in the first, second and last piece. A piece written to the start of the
    // buffer instead of its own place would leave the later ones without the level.
    for (int frame : {0, 300, 999})
        EXPECT_FLOAT_EQ(instance->Output(1)[frame], 0.5f) << frame;
    // The host's transport is handed on with the process call: the tempo and the playing flag
    // arrive in the plug-in's context.
    EXPECT_DOUBLE_EQ(record->tempo.load(), 120.0);
    EXPECT_TRUE(record->playing.load());
}

// The processor's output changes reach the controller on the host's loop, every 50 ms of it.
TEST_F(BridgeWithFixture, OutputChangesReachTheControllerOnTheHostsTimer)
{
    instance->Idle(50.0); // a timer call: the next one is 50 ms of host time away
    Update("0", 0.3);
    // Process is called directly here, so that host time moves only by the Idle calls: 0, then 49,
    // then 1 make up the 50 ms. The fixture reports its gain as an output change of the read-only
    // parameter, hence the 0.3.
    instance->Process(256, {});
    instance->Idle(0.0);
    const int sets = record->controllerSets[Fx::kReadOnly];
    instance->Idle(49.0);
    EXPECT_EQ(record->controllerSets[Fx::kReadOnly], sets) << "before the timer is due";
    instance->Idle(1.0);
    EXPECT_EQ(record->controllerSets[Fx::kReadOnly], sets + 1);
    EXPECT_DOUBLE_EQ(record->controllerValue[Fx::kReadOnly].load(), 0.3);

    BridgeInstance::Options options;
    options.offerRunLoop = false;
    auto loopless = MakeInstance(ZEPH_BRIDGE_FIXTURE, options);
    ASSERT_NE(loopless, nullptr);
    // Taken after the second instance is made. Both instances write to one record, but the first
    // is not idled from here on, so a change in this count could come only from the instance
    // without a loop.
    const int before = record->controllerSets[Fx::kReadOnly];
    Play(*loopless, 40);
    EXPECT_EQ(record->controllerSets[Fx::kReadOnly], before) << "a host without a loop has no timer";
    EXPECT_GT(ZephTest::Bridge::Value(loopless->Parameters(), "MasterBypassID"), -1.0);
}

// Two MIDI-made values of one parameter between two ticks of the editor's timer: the controller
// hears of the later one, once.
TEST_F(BridgeWithFixture, TheEditorsTimerHandsTheLaterOfTwoMidiValuesToTheController)
{
    // Runs the timer now, so that the next tick is a full 50 ms away and both messages below fall
    // between two ticks.
    instance->Idle(50.0);
    const int sets = record->controllerSets[Fx::kCutoff];
    instance->Process(256, {Packet(1, 0xB0, 7, 30), Packet(9, 0xB0, 7, 90)});
    instance->Idle(0.0);
    EXPECT_EQ(record->controllerSets[Fx::kCutoff], sets) << "before the timer is due";
    instance->Idle(50.0);
    EXPECT_EQ(record->controllerSets[Fx::kCutoff], sets + 1);
    // Controller 7 moves the cutoff, and the later message had 90. The value from 30 is
    // overwritten before the tick, so the count rises by one and not by two.
    EXPECT_NEAR(record->controllerValue[Fx::kCutoff].load(), 90.0 / 127.0, 1e-12);
}

// The editor's side holds 128 MIDI-made values between two ticks of its timer: the surplus is not
// shown there, while the processing still gets every message (its last value at that offset).
TEST_F(BridgeWithFixture, MidiBeyondTheEditorsHoldingReachesOnlyTheProcessing)
{
    instance->Idle(50.0);
    // The first 128 messages fill the holding exactly; 20 and 40 are the 129th and 130th. With all
    // of them at offset 0, the processor ends on 40/127, about 0.315, while the controller stays
    // at 100/127, about 0.787. When the holding is full, the newest values are the ones left out.
    std::vector<MidiPacket> packets(128, Packet(0, 0xB0, 7, 100));
    packets.push_back(Packet(0, 0xB0, 7, 20));
    packets.push_back(Packet(0, 0xB0, 7, 40));
    instance->Process(256, packets);
    EXPECT_NEAR(record->processorValue[Fx::kCutoff].load(), 40.0 / 127.0, 1e-12);
    instance->Idle(50.0);
    EXPECT_NEAR(record->controllerValue[Fx::kCutoff].load(), 100.0 / 127.0, 1e-12) << "the two beyond 128 were shown";
    // The next block's values are shown again.
    instance->Process(256, {Packet(0, 0xB0, 7, 60)});
    // The tick before this block emptied the holding, so there is room again and 60/127 is shown.
    instance->Idle(50.0);
    EXPECT_NEAR(record->controllerValue[Fx::kCutoff].load(), 60.0 / 127.0, 1e-12);
}

// The editor in an X11 container: the view attaches with the X11 platform type, finds the host's
// run loop in its frame (its fd handler and timer are served by the host's loop), reports its
// size, and a resize request of 800 x 600 makes the container 600 high and 800 wide. Closing
// detaches and releases the view and leaves nothing registered with the loop.
TEST_F(BridgeWithFixture, TheEditorOpensInAnX11ContainerOnTheHostsLoop)
{
    // Baselines for what the bridge itself has registered with the loop. The view must add exactly
    // one fd and one timer, and closing must bring both counts back to these.
    const std::size_t fds = instance->WatchedFds();
    const std::size_t timers = instance->TimerCount();
    const int alive = record->viewsAlive;
    RecordingContainer container;
    AAX_Point size;
    // Recognisable values, so that the check below can tell an untouched point from one set to
    // zero.
    size.horz = 11.0f;
    size.vert = 22.0f;
    instance->GUI()->GetViewSize(&size);
    EXPECT_EQ(size.horz, 11.0f) << "without a view the host's point is left as it was";
    instance->GUI()->SetViewContainer(&container);
    ASSERT_EQ(record->attached, 1);
    EXPECT_STREQ(record->platformType, "X11EmbedWindowID");
    EXPECT_TRUE(record->frameHasRunLoop);
    EXPECT_EQ(record->viewsAlive, alive + 1);
    EXPECT_EQ(instance->WatchedFds(), fds + 1);
    EXPECT_EQ(instance->TimerCount(), timers + 1);
    // 20 ms is enough for the view's timer to fire at least once. The fd handler runs once, no
    // matter how often the timer does.
    instance->Idle(20.0);
    EXPECT_EQ(record->fdCalls, 1) << "the host's loop serves the view's readable fd";
    EXPECT_GE(record->timerCalls, 1) << "and its timer";
    instance->GUI()->GetViewSize(&size);
    EXPECT_EQ(size.horz, 400.0f);
    EXPECT_EQ(size.vert, 300.0f);

    // The view sets this function while it is open; calling it asks the frame for a new size just
    // as the plug-in's own editor would.
    ASSERT_NE(record->RequestResize, nullptr);
    EXPECT_TRUE(record->RequestResize(800, 600));
    EXPECT_EQ(container.sizes, (std::vector<std::pair<int, int>>{{800, 600}}));
    // A zero width is turned down before the container hears of it, so the list of sizes still has
    // one entry.
    EXPECT_FALSE(record->RequestResize(0, 600)) << "an empty size is refused";
    EXPECT_EQ(container.sizes.size(), 1u);

    // A null container is how the host closes the editor. The view must be detached, released and
    // taken off the loop within this call.
    instance->GUI()->SetViewContainer(nullptr);
    EXPECT_EQ(record->removed, 1);
    EXPECT_EQ(record->viewsAlive, alive) << "the view was not released";
    EXPECT_EQ(instance->WatchedFds(), fds);
    EXPECT_EQ(instance->TimerCount(), timers);
    const int timerCalls = record->timerCalls;
    instance->Idle(50.0);
    EXPECT_EQ(record->timerCalls, timerCalls) << "a closed view's timer still runs";

    // Reopened: a new view, attached again.
    instance->GUI()->SetViewContainer(&container);
    EXPECT_EQ(record->attached, 2);
    EXPECT_EQ(record->viewsAlive, alive + 1);
    // Closed again because container is a local of this test while instance outlives the test
    // body; an editor left open would keep pointing to a container that is gone.
    instance->GUI()->SetViewContainer(nullptr);
    // An instance that ends with its editor open closes it (the module stays loaded by the first).
    auto second = MakeInstance(ZEPH_BRIDGE_FIXTURE);
    ASSERT_NE(second, nullptr);
    second->GUI()->SetViewContainer(&container);
    EXPECT_EQ(record->viewsAlive, alive + 1);
    // No SetViewContainer(nullptr) comes first, so the instance's own end has to detach and
    // release the view. The container is still alive at this point, and the record can still be
    // read because the first instance holds the module.
    second.reset();
    EXPECT_EQ(record->viewsAlive, alive) << "the instance's end left its view alive";
}

// Containers the view cannot attach to: nothing is attached, nothing stays registered or alive.
TEST_F(BridgeWithFixture, AContainerWithoutAUsableWindowAttachesNothing)
{
    struct Case
    {
        const char* name;
        std::int32_t type;
        void* window;
    };
    // The last three cases carry a window that is not null, so the container's type alone is what
    // makes them fail; in the first, the type is right and the window is missing.
    const Case cases[] = {
        {"an X11 container without a window", AAX_eViewContainer_Type_X11Window, nullptr},
        {"a window type the view does not embed in", AAX_eViewContainer_Type_HWND, reinterpret_cast<void*>(0x2a)},
        {"the null type", AAX_eViewContainer_Type_NULL, reinterpret_cast<void*>(0x2a)},
        {"an unknown type", 99, reinterpret_cast<void*>(0x2a)},
    };
    const std::size_t fds = instance->WatchedFds();
    const int alive = record->viewsAlive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingContainer container(c.type, c.window);
        instance->GUI()->SetViewContainer(&container);
        EXPECT_EQ(record->attached, 0);
        EXPECT_EQ(instance->WatchedFds(), fds);
        // Done in every round because the container dies at the end of it. Closing after a failed
        // attach must also be accepted and leave no view behind.
        instance->GUI()->SetViewContainer(nullptr);
        EXPECT_EQ(record->viewsAlive, alive);
    }
    // A host without a loop: the view attaches but finds no run loop in the frame.
    BridgeInstance::Options options;
    options.offerRunLoop = false;
    auto loopless = MakeInstance(ZEPH_BRIDGE_FIXTURE, options);
    ASSERT_NE(loopless, nullptr);
    RecordingContainer container;
    loopless->GUI()->SetViewContainer(&container);
    // The rounds above left this shared count at 0, so the 1 is the attach of the instance without
    // a loop. The view opens, but its frame cannot offer it a run loop.
    EXPECT_EQ(record->attached, 1);
    EXPECT_FALSE(record->frameHasRunLoop);
    loopless->GUI()->SetViewContainer(nullptr);
    EXPECT_EQ(record->viewsAlive, alive);
}

TEST_F(BridgeWithFixture, ARenamedParameterIsReplacedWithTheDefaultStepCount)
{
    record->renamed = true;
    // Only reports that titles changed. The bridge notes it and reads the new names later, on the
    // data-model thread, which is why the old name is still there just below.
    record->handler->restartComponent(Steinberg::Vst::kParamTitlesChanged);
    char name[64] = {};
    P().GetParameterName("4", name, sizeof name);
    EXPECT_STREQ(name, "Cutoff") << "renamed before the data-model thread's next call";
    instance->Idle(1.0);
    P().GetParameterName("4", name, sizeof name);
    EXPECT_STREQ(name, "Cutoff Renamed");
    std::int32_t steps = 0;
    P().GetParameterNumberOfSteps("4", &steps);
    // The parameter is replaced by a new one, which has the default 128 steps and not the 50 it
    // was first published with. The count of ids stays 5, so the old one was removed and not left
    // beside the new.
    EXPECT_EQ(steps, 128);
    EXPECT_EQ(ParameterIds(P()).size(), 5u);
    // The flag lives in the module's record and not in this instance, so it is put back for
    // whatever uses the module next.
    record->renamed = false;
}

TEST_F(BridgeWithFixture, ThePluginChunkHoldsBothStatesTheirLengthsAndZeroPadding)
{
    std::int32_t count = 0;
    P().GetNumberOfChunks(&count);
    EXPECT_EQ(count, 2);
    AAX_CTypeID id = 1;
    EXPECT_EQ(P().GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kAAX_ControlsChunkID);
    EXPECT_EQ(P().GetChunkIDFromIndex(1, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kZephChunk);
    EXPECT_EQ(P().GetChunkIDFromIndex(2, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    // An index past the end also clears the caller's id, which still held the plug-in chunk's id
    // from the call before.
    EXPECT_EQ(id, 0u);
    std::uint32_t size = 0;
    EXPECT_EQ(P().GetChunkSize(AAX_FourChar('a', 'b', 'c', 'd'), &size), AAX_ERROR_INVALID_CHUNK_ID);

    AAX_Result result = 0;
    const std::vector<unsigned char> chunk = instance->SaveChunk(kZephChunk, result);
    ASSERT_EQ(result, AAX_SUCCESS);
    const auto* header = reinterpret_cast<const AAX_SPlugInChunkHeader*>(chunk.data());
    // The fixture is one object: its component and controller states are the same 10 bytes.
    ASSERT_EQ(header->fSize, 10 + 10 + 60);
    const unsigned char* data = chunk.data() + sizeof(AAX_SPlugInChunkHeader);
    // Layout of the 80 bytes: a 4-byte length C at 0, the component state at 4 to 13, a 4-byte
    // length K at 14, the controller state at 18 to 27, then 52 zero bytes. The 60 beyond the two
    // states are thus 8 bytes of lengths and 52 of padding. The text FIXTUR starts 4 bytes into
    // each state, at 8 and at 22.
    EXPECT_EQ(ReadU32(data), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + 8), 6), "FIXTUR");
    EXPECT_EQ(ReadU32(data + 14), 10u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + 22), 6), "FIXTUR");
    for (int i = 28; i < 80; ++i)
        ASSERT_EQ(data[i], 0) << "reserved byte " << i << " not zeroed";

    const std::vector<unsigned char> controls = instance->SaveChunk(kAAX_ControlsChunkID, result);
    ASSERT_EQ(result, AAX_SUCCESS);
    EXPECT_STREQ(reinterpret_cast<const AAX_SPlugInChunkHeader*>(controls.data())->fName, "Complete Controls State");
}

TEST_F(BridgeWithFixture, RestoringThePluginChunkGivesTheStateBackAndSoundResumes)
{
    AAX_Result result = 0;
    const std::vector<unsigned char> chunk = instance->SaveChunk(kZephChunk, result);
    ASSERT_EQ(result, AAX_SUCCESS);
    // The gain moves off its saved 0.5 and is heard at 0.2 first, so the 0.5 at the end can come
    // only from the restored state.
    Update("0", 0.2);
    Play(*instance, 1);
    ASSERT_FLOAT_EQ(Level(), 0.2f);
    const int states = record->componentSetStates;
    const int componentStates = record->controllerSetComponentStates;
    EXPECT_EQ(instance->RestoreChunk(kZephChunk, chunk), AAX_SUCCESS);
    EXPECT_EQ(record->componentSetStates, states + 2) << "as component and, the same object, as controller";
    // Besides its own state, the controller is given the component's, once, with the 10 bytes that
    // were saved and without the padding.
    EXPECT_EQ(record->controllerSetComponentStates, componentStates + 1);
    EXPECT_EQ(record->lastComponentStateBytes, 10);
    Play(*instance, 1);
    EXPECT_FLOAT_EQ(Level(), 0.5f) << "the saved gain came back and the instance is not silent";
}

TEST_F(BridgeWithFixture, MalformedPluginChunksAreRefusedWithoutTouchingThePlugin)
{
    AAX_Result result = 0;
    const std::vector<unsigned char> saved = instance->SaveChunk(kZephChunk, result);
    ASSERT_EQ(result, AAX_SUCCESS);
    const std::vector<unsigned char> good(saved.begin() + sizeof(AAX_SPlugInChunkHeader), saved.end());
    // Copies the first keep bytes of the good data and writes value at the offset at, low byte
    // first, leaving out bytes that would fall past the end. With keep at 80 and the length that
    // was already there, the data stays as it was.
    const auto withU32 = [&](std::size_t at, std::uint32_t value, std::size_t keep) {
        std::vector<unsigned char> data(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(std::min(keep, good.size())));
        for (int i = 0; i < 4 && at + i < data.size(); ++i)
            data[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return data;
    };
    struct Case
    {
        const char* name;
        std::vector<unsigned char> data;
        std::int32_t sizeField;
    };
    // The limits follow from the 80 bytes: two lengths take 8, so C may be at most 72 and 73 is
    // one too many; K's state starts at 18, so K may be at most 62 and 63 is one too many. At
    // 0xFFFFFFFF a 32-bit sum such as 4 + C would wrap round to 3 and seem to fit. The last case
    // has good data and only a wrong size field.
    const std::vector<Case> cases = {
        {"shorter than the two lengths", withU32(0, 0, 5), 5},
        {"C beyond the data", withU32(0, 1000, 80), 80},
        {"C one past what leaves room for K", withU32(0, 73, 80), 80},
        {"C at the largest value", withU32(0, 0xFFFFFFFFu, 80), 80},
        {"K one past the data", withU32(14, 63, 80), 80},
        {"K at the largest value", withU32(14, 0xFFFFFFFFu, 80), 80},
        {"truncated inside the controller state", withU32(0, 10, 20), 20},
        {"negative size field", withU32(0, 10, 80), -1},
    };
    // Differs from the gain in the saved chunk, so a refused chunk that was applied all the same
    // would be heard as 0.5.
    Update("0", 0.2);
    Play(*instance, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int states = record->componentSetStates;
        EXPECT_EQ(instance->RestoreChunkData(kZephChunk, c.data, c.sizeField), AAX_ERROR_MALFORMED_CHUNK);
        EXPECT_EQ(record->componentSetStates, states) << "the plug-in was given a refused state";
        Play(*instance, 1);
        EXPECT_FLOAT_EQ(Level(), 0.2f) << "silent or changed after a refused chunk";
    }
    // The unchanged data goes through the same call and is accepted, which shows that the cases
    // above were refused for their one altered field and not for the way they were handed in.
    EXPECT_EQ(instance->RestoreChunkData(kZephChunk, good, static_cast<std::int32_t>(good.size())), AAX_SUCCESS);
    Play(*instance, 1);
    EXPECT_FLOAT_EQ(Level(), 0.5f);
}

TEST_F(BridgeWithFixture, TheControlsChunkAloneRestoresValuesAndLeavesTheInstanceSounding)
{
    Update("4", 0.6);
    AAX_Result result = 0;
    const std::vector<unsigned char> controls = instance->SaveChunk(kAAX_ControlsChunkID, result);
    ASSERT_EQ(result, AAX_SUCCESS);
    Update("4", 0.1);
    Update("0", 0.2);
    // Both parameters were moved after the save, so both have to come back: the cutoff to 0.6 and
    // the gain to the 0.5 that the level shows below.
    ASSERT_EQ(instance->RestoreChunk(kAAX_ControlsChunkID, controls), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(Value(P(), "4"), 0.6);
    EXPECT_DOUBLE_EQ(record->controllerValue[Fx::kCutoff].load(), 0.6) << "the restored value reached the plug-in";
    Play(*instance, 1);
    EXPECT_FLOAT_EQ(Level(), 0.5f) << "the instance stayed silent after a controls chunk";

    const std::vector<unsigned char> data(controls.begin() + sizeof(AAX_SPlugInChunkHeader), controls.end());
    std::vector<unsigned char> nan = data;
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    // The data ends with the last entry's value, an 8-byte double, so only that number changes and
    // the structure around it stays valid.
    std::memcpy(nan.data() + nan.size() - 8, &notANumber, 8);
    std::vector<unsigned char> manyEntries = data;
    // These bytes belong to the number of entries; with 0xFF in both, the data claims far more
    // entries than it has bytes for.
    manyEntries[4] = 0xFF;
    manyEntries[5] = 0xFF;
    const std::pair<const char*, std::vector<unsigned char>> bad[] = {
        {"empty", {}}, {"truncated", std::vector<unsigned char>(data.begin(), data.end() - 3)},
        {"a value that is not a number", nan}, {"more entries than bytes", manyEntries},
        {"trailing bytes", [&] { auto d = data; d.push_back(0); return d; }()}};
    // Unlike the saved 0.6. In the case with a trailing byte the entries themselves are intact, so
    // a reader that applied them as it went would leave 0.6 here; the data has to be checked to
    // its end before a value is set.
    Update("4", 0.1);
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(instance->RestoreChunkData(kAAX_ControlsChunkID, bytes, static_cast<std::int32_t>(bytes.size())),
                  AAX_ERROR_MALFORMED_CHUNK);
        EXPECT_DOUBLE_EQ(Value(P(), "4"), 0.1) << "half applied";
    }
}

TEST_F(BridgeWithFixture, BadValuesAndIdentifiersAreRefusedOrClamped)
{
    const int sets = record->controllerSets[Fx::kGain];
    struct Case
    {
        const char* name;
        const char* id;
        double value;
        AAX_Result result;
        double after; // the host's copy of "0" afterwards
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases build on each other: after is the host's copy left by the whole row so far, so
    // their order matters. From the default 0.5 the gain goes to 1, 0 and 1 again, and the refused
    // rows keep that 1. Each accepted value differs from the one before, so none is dropped as
    // unchanged and the count rises by exactly 3.
    const Case cases[] = {
        {"not a number", "0", nan, AAX_ERROR_INVALID_ARGUMENT, 0.5},
        {"above the range", "0", 1.5, AAX_SUCCESS, 1.0},
        {"below the range", "0", -3.0, AAX_SUCCESS, 0.0},
        {"infinite", "0", std::numeric_limits<double>::infinity(), AAX_SUCCESS, 1.0},
        {"unknown index", "999", 0.5, AAX_ERROR_INVALID_PARAMETER_ID, 1.0},
        {"hidden index", "1", 0.5, AAX_ERROR_INVALID_PARAMETER_ID, 1.0},
        {"not a number as identifier", "abc", 0.5, AAX_ERROR_INVALID_PARAMETER_ID, 1.0},
        {"bypass not a number", "MasterBypassID", nan, AAX_ERROR_INVALID_ARGUMENT, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Update(c.id, c.value), c.result);
        EXPECT_DOUBLE_EQ(Value(P(), "0"), c.after);
    }
    EXPECT_EQ(record->controllerSets[Fx::kGain], sets + 3) << "only the three accepted values were forwarded";
    EXPECT_EQ(P().UpdateParameterNormalizedValue(nullptr, 0.5, AAX_eUpdateSource_Parameter), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(P().SetParameterNormalizedValue("0", nan), AAX_ERROR_INVALID_ARGUMENT);
    char text[16];
    EXPECT_EQ(P().GetParameterValueString("0", nan, text, sizeof text), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(P().SetChunk(kZephChunk, nullptr), AAX_ERROR_NULL_OBJECT);
    // The plug-in's own edit that is not a number reaches neither the host nor the processor.
    const std::size_t posted = instance->PostedValues().size();
    // The plug-in is told of the refusal by the result, and the size of the posted list shows that
    // nothing went to the host.
    EXPECT_NE(record->handler->performEdit(Fx::IdOf(Fx::kGain), nan), Steinberg::kResultOk);
    EXPECT_EQ(instance->PostedValues().size(), posted);
    Play(*instance, 1);
    EXPECT_FLOAT_EQ(Level(), 1.0f) << "the last accepted gain";
}

// The host's stems choose the plug-in's buses: a mono input stem with a mono output asks for one
// mono bus each way, with a stereo output for a mono input and a stereo output; stereo stems ask
// nothing. The processing then follows the buses the plug-in reports (the fixture, an
// instrument, has no input bus; its output bus takes the width asked for).
TEST_F(BridgeWithFixture, AMonoInputStemGivesThePluginAMonoInputBus)
{
    using Steinberg::Vst::SpeakerArr::kMono;
    using Steinberg::Vst::SpeakerArr::kStereo;
    const struct
    {
        const char* name;
        std::int32_t in;
        std::int32_t out;
        long long arrangedIn;
        long long arrangedOut;
        int inChannels;
        int outChannels;
    } cases[] = {
        {"stereo in, stereo out", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, -1, -1, 0, 2},
        {"mono in, mono out", AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, static_cast<long long>(kMono),
         static_cast<long long>(kMono), 0, 1},
        {"mono in, stereo out", AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, static_cast<long long>(kMono),
         static_cast<long long>(kStereo), 0, 2},
    };
    for (const auto& c : cases) {
        // The set-up's instance keeps the module (and so the record) loaded until the next one is made.
        record->arrangedInput = -1;
        record->arrangedOutput = -1;
        // Reset to -1 so that the 0 input channels expected below must have been reported by a
        // process call of the new instance.
        record->processInputChannels = -1;
        record->processOutputChannels = -1;
        BridgeInstance::Options options;
        options.inputStem = c.in;
        options.outputStem = c.out;
        auto made = MakeInstance(ZEPH_BRIDGE_FIXTURE, options);
        ASSERT_NE(made, nullptr) << c.name;
        // The assignment destroys the previous instance only now, with the new one already holding
        // the module, so record stays valid through the loop.
        instance = std::move(made);
        Play(*instance, 1);
        EXPECT_EQ(record->arrangedInput.load(), c.arrangedIn) << c.name;
        EXPECT_EQ(record->arrangedOutput.load(), c.arrangedOut) << c.name;
        EXPECT_EQ(record->processInputChannels.load(), c.inChannels) << c.name;
        EXPECT_EQ(record->processOutputChannels.load(), c.outChannels) << c.name;
    }
}

// The host hears the plug-in's latency at the next block, also when the plug-in changes it without
// asking for a restart.
TEST_F(BridgeWithFixture, TheLatencyReachesTheHostAtEveryBlock)
{
    EXPECT_EQ(instance->Latency(), 0);
    // Set behind the bridge's back, with no restart request, so the bridge has to ask for the
    // latency again with each block. The return to 0 must be passed on too.
    record->latency = 96;
    Play(*instance, 1);
    EXPECT_EQ(instance->Latency(), 96);
    record->latency = 0;
    Play(*instance, 1);
    EXPECT_EQ(instance->Latency(), 0);
}

TEST_F(BridgeWithFixture, TheContextsNullsAreRespected)
{
    const int calls = record->processCalls;
    // A null main output: the instance is left alone, no call, no zeroing.
    instance->SetOutputChannelNull(0, true);
    float* stem = const_cast<float*>(instance->Output(5));
    // A marker in another channel: if the bridge silenced its outputs or processed the block, the
    // 0.75 would be gone.
    std::fill(stem, stem + 256, 0.75f);
    instance->Process(256, {});
    EXPECT_EQ(record->processCalls, calls);
    EXPECT_FLOAT_EQ(instance->Output(5)[100], 0.75f);
    instance->SetOutputChannelNull(0, false);
    // No instance object in field 10: every channel the host gave is silent, the last stem too.
    auto** instanceBlock = static_cast<void**>(*instance->ContextField(10));
    void* saved = *instanceBlock;
    *instanceBlock = nullptr;
    for (int c = 0; c < instance->OutputChannels(); ++c)
        std::fill(const_cast<float*>(instance->Output(c)), const_cast<float*>(instance->Output(c)) + 256, 0.75f);
    // The opposite of the case above: the outputs are there but nothing can fill them, so they are
    // zeroed; otherwise the host would play whatever the buffers held.
    instance->Process(256, {});
    EXPECT_EQ(instance->OutputChannels(), 34);
    for (int c = 0; c < instance->OutputChannels(); ++c)
        ASSERT_FLOAT_EQ(instance->Output(c)[200], 0.0f) << "channel " << c;
    EXPECT_EQ(record->processCalls, calls);
    *instanceBlock = saved;
    instance->Process(256, {});
    EXPECT_EQ(record->processCalls, calls + 1);
    EXPECT_EQ(*instance->ContextField(7), nullptr) << "the auxiliary-input field is cleared";
}

TEST_F(BridgeWithFixture, TheProcessCallAllocatesNothing)
{
    const std::vector<MidiPacket> midi = {Packet(0, 0x90, 60, 100), Packet(10, 0xB0, 7, 90), Packet(20, 0xE0, 1, 2),
                                          Packet(30, 0xC0, 2, 0, 2), Packet(40, 0x80, 60, 0), Packet(50, 0xA0, 60, 9)};
    // Plays the same messages before counting starts, so that anything set up on first use is
    // outside the measurement.
    Play(*instance, 4, 256, midi);
    std::size_t allocations = 0;
    for (int block = 0; block < 20; ++block) {
        Update("0", 0.01 * block);
        record->handler->performEdit(Fx::IdOf(Fx::kCutoff), 0.02 * block);
        // Placed after the update and the edit, so that the process call alone is counted; both
        // still leave changes for that call to pick up.
        ZephTest::ScopedAllocationCounter counter;
        // Odd blocks have 700 frames and are split into 256, 256 and 188, which brings the
        // splitting path under the count as well.
        instance->Process(block % 2 == 0 ? 256 : 700, midi);
        allocations += counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
}

TEST_F(BridgeWithFixture, DataModelEditorAndAudioThreadsAtOnce)
{
    std::atomic<bool> stop{false};
    // Three threads share one instance: this one processes, the next acts as the editor through
    // the handler, and the test's own thread does the data-model work of Update and Idle. No
    // ASSERT may stand between here and the joins, as an early return would destroy a running
    // std::thread and end the process.
    std::thread audio([&] {
        const std::vector<MidiPacket> midi = {Packet(3, 0xB0, 7, 64), Packet(9, 0xE0, 0, 64)};
        while (!stop.load())
            instance->Process(128, midi);
    });
    std::thread editor([&] {
        for (int i = 0; i < 2000 && !stop.load(); ++i) {
            record->handler->beginEdit(Fx::IdOf(Fx::kCutoff));
            record->handler->performEdit(Fx::IdOf(Fx::kCutoff), (i % 100) / 100.0);
            record->handler->endEdit(Fx::IdOf(Fx::kCutoff));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        Update("0", (i % 50) / 50.0);
        instance->Idle(5.0);
    }
    // The editor is joined before stop is set, so it completes its 2000 gestures while the audio
    // thread is still running.
    editor.join();
    stop = true;
    audio.join();
    // With the other threads gone, one last idle lets the host take in what is still queued. Each
    // beginEdit had its endEdit, so no parameter may remain touched.
    instance->Idle(100.0);
    EXPECT_GT(record->processCalls.load(), 0);
    EXPECT_EQ(instance->TouchedNow(), 0);
}

TEST(BridgeVendor, APluginOfAnotherVendorLeavesOnlyMasterBypass)
{
    auto instance = MakeInstance(ZEPH_BRIDGE_FIXTURE_OTHER);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ParameterIds(instance->Parameters()), std::vector<std::string>{"MasterBypassID"});
    float* out = const_cast<float*>(instance->Output(0));
    // Unlike a context without an instance object, where the channels are silenced, this instance
    // exists but has no plug-in, and what was in the output stays.
    std::fill(out, out + 256, 0.25f);
    instance->Process(256, {});
    EXPECT_FLOAT_EQ(instance->Output(0)[100], 0.25f) << "without a plug-in the outputs are not written";
    std::uint32_t size = 1;
    // The plug-in chunk's id is still known, so the call succeeds and reports an empty chunk; size
    // starts at 1 to show that the 0 was written.
    EXPECT_EQ(instance->Parameters().GetChunkSize(kZephChunk, &size), AAX_SUCCESS);
    EXPECT_EQ(size, 0u);
}

// Logged at the error level, the check also raises: the fixture, whose published parameters'
// ids are not their indexes (the first has the id 1000), cannot be initialised while "fakehost"
// logs.
TEST(BridgeLogFakeHost, APublishedParameterWhoseIdIsNotItsIndexIsReportedAsABadAccess)
{
    // Comes before the instance is made, because the bridge sets up its log once per process. If
    // an earlier test already caused that, this file stays empty and the test is skipped.
    BridgeLogFile log("fakehost debug\n");
    std::string error;
    {
        ZephTest::ScratchFolder home;
        ZephTest::ScopedEnv plugin("ZEPH_HOSTBRIDGE_PLUGIN", ZEPH_BRIDGE_FIXTURE);
        // Declared after home, so HOME is set back before the scratch folder is removed. The end
        // of this scope also comes before the log is read.
        ZephTest::ScopedEnv homeEnv("HOME", home.Path().c_str());
        ASSERT_FALSE(Registered().effects.empty());
        auto instance = BridgeInstance::Create(Registered().effects[0], {}, error);
    }
    const std::string text = log.Text();
    if (text.empty())
        GTEST_SKIP() << "the bridge's log was configured earlier in this process";
    const std::string detail = "Bad access to parameters info\n[LOG] ## inParamIndex = 0\n[LOG] ## info.id = "
                               + std::to_string(Fx::IdOf(Fx::kGain)) + "\n[LOG] ## outName = Gain";
    // The match stops at the file name, since the path after it depends on the build. The detail
    // is searched for separately: index 0, the id 1000 and the name Gain.
    EXPECT_NE(text.find("assert fail  => inParamIndex == info.id\nat file : "), std::string::npos) << text;
    EXPECT_NE(text.find(detail), std::string::npos) << text;
}

TEST(BridgeLogGui, TheEditorObjectLogsItsEnd)
{
    // Here the fixture has to be created, so "fakehost" gets the assert level: with debug, the
    // check in the test above would keep it from being initialised.
    BridgeLogFile log("gui debug\nfakehost assert\n");
    auto instance = MakeInstance(ZEPH_BRIDGE_FIXTURE);
    ASSERT_NE(instance, nullptr);
    // The end is logged during destruction, so the instance has to go before the text is read. No
    // container was ever set: the editor object exists, and logs, without an open view.
    instance.reset();
    const std::string text = log.Text();
    if (text.empty())
        GTEST_SKIP() << "the bridge's log was configured earlier in this process";
    const std::size_t created = text.find("CWrapperGUI::CTOR");
    ASSERT_NE(created, std::string::npos) << text;
    // The search starts at the creation entry, so an end logged before it would not count.
    EXPECT_NE(text.find("CWrapperGUI::DTOR", created), std::string::npos) << text;
}

} // namespace
