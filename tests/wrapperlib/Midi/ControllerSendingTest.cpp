// Parameter changes reaching the selected controller: the echo window on a fake clock, the
// transmit modes, the origins, and senders that never wait for the device.

#include "tests/wrapperlib/Midi/MidiTestSupport.h"

#include "engine/support/CountingAllocator.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "engine/support/CountingAllocatorHooks.inl"

namespace {

using namespace MidiTest;
using Manager = OutputMidiManager;

constexpr std::uint32_t kSendingCutoff = 3;
constexpr std::uint32_t kSendingMode = 7;
// One millisecond in the nanoseconds that the manager's clock counts.
constexpr std::int64_t kMs = 1'000'000;

// Loads one controller whose actions differ in transmit mode, then listens to the parameter table.
// A change travels from the table through the manager's queue to the fake port, and a test must
// wait for the queue before it reads the port.
class ControllerSending : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params.Add(kSendingCutoff, "Cutoff");
        params.Add(kSendingMode, "Mode", {"Saw", "Square", "Noise"});
        const std::string path = (folder.Path() / "controllers.prefmidi.xml").string();
        // Cutoff has an ordinary action on item 10 and an only-from-CC one on 11, Mode a
        // transmit-from-CC one on 12. The distinct item numbers show which action made a message.
        ZephTest::WriteFile(path, "<rootnode><defaultcontroller name=\"K\"/><controller name=\"K\" midiname=\"Keys\">"
                                  "<action type=\"set_value\" version=\"1\" param=\"Cutoff\" itemid=\"10\"/>"
                                  "<action type=\"set_led\" version=\"1\" param=\"Cutoff\" itemid=\"11\" onlyfromcc=\"1\"/>"
                                  "<action type=\"set_value\" version=\"1\" param=\"Mode\" itemid=\"12\" transmitfromcc=\"1\"/>"
                                  "<action type=\"set_led\" version=\"1\" init=\"\" itemid=\"1\"/>"
                                  "</controller></rootnode>");
        ports->outputs = {"Keys"};
        // With the test's own clock the echo window moves only when a test says so, and no test
        // has to sleep. It is set before listening starts, so no change is timed by another clock.
        manager.SetClock([this] { return now.load(); });
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on an
        // empty controller list.
        ASSERT_TRUE(manager.LoadControllersFile(path, [this](const std::string& name) { return params.Resolve(name); }));
        manager.StartListening();
    }
    // Listening ends while the fixture is whole. `now` is declared after `manager` and destroyed
    // before it, and the clock lambda still reads it.
    void TearDown() override { manager.StopListening(); }

    // The messages a change made, by their item byte ("" when none).
    std::string Change(std::uint32_t id, float value, std::int32_t origin)
    {
        // Clear, change, wait, read: without the wait the port could be read before the queued
        // message has arrived. The table is changed rather than the manager, so the listener
        // connection is tested too.
        ports->Clear();
        params.SetParamValue(origin, id, ParamValue(value));
        EXPECT_TRUE(manager.WaitForQueuedSends(std::chrono::seconds(5)));
        std::string items;
        // In these version 1 messages of ten bytes, index 7 is the item and index 8 the value: F0
        // 7D 5A 50 02 02 03 0A 20 F7 reads as "10=32". A shorter message makes at() throw instead
        // of reading past its end.
        for (const Bytes& message : ports->SentBytes())
            items += (items.empty() ? "" : " ") + std::to_string(message.at(7)) + "=" + std::to_string(message.at(8));
        return items;
    }

    ZephTest::ScratchFolder folder;
    ParamTable params;
    std::shared_ptr<FakeMidiPorts> ports = std::make_shared<FakeMidiPorts>();
    Manager manager{params, ports};
    // Starts at 1000 ms, far more than one echo window from zero. Atomic, because the clock may be
    // read on another thread than the test's.
    std::atomic<std::int64_t> now{1000 * kMs};
};

TEST_F(ControllerSending, TheEchoWindowTransmitModesAndOrigins)
{
    // The steps run in order and share one clock and one window, so a step's result depends on
    // those before it.
    struct Step
    {
        const char* what;
        std::int64_t advance; // ns before the change
        std::uint32_t param;
        float value;
        std::int32_t origin;
        std::string sent;
    };
    // The keyboard's move (origin 5) opens the window. Exactly 50 ms later a change is still held
    // back; one nanosecond more and it goes out. The 100 ms pause before origin 0 rules out the
    // window as the reason for silence. Mode's second change follows with no pause and is still
    // sent, so the window does not hold back a transmit-from-CC action.
    const Step steps[] = {
        {"a first change goes out", 0, kSendingCutoff, 0.25f, 2, "10=32"},
        {"the keyboard's own move is not echoed; only-from-CC sends it", 10 * kMs, kSendingCutoff, 0.8f, 5, "11=127"},
        {"50 ms later nothing", 50 * kMs, kSendingCutoff, 0.5f, 2, ""},
        {"more than 50 ms later it is sent", 1, kSendingCutoff, 0.5f, 2, "10=64"},
        {"origin 0 reaches only synthesizers", 100 * kMs, kSendingCutoff, 0.1f, 0, ""},
        {"origin 6 reaches only synthesizers", 0, kSendingCutoff, 0.1f, 6, ""},
        {"transmit-from-CC sends the keyboard's move", 0, kSendingMode, 1.0f, 5, "12=127"},
        {"and every other origin at once", 0, kSendingMode, 0.0f, 2, "12=0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The clock moves before the change, so `advance` is the time since the previous step.
        now += step.advance;
        EXPECT_EQ(Change(step.param, step.value, step.origin), step.sent);
    }
}

// The port is blocked while another thread makes a thousand changes. They must return, allocate
// nothing and stay queued, then arrive complete and in order once the port opens.
TEST_F(ControllerSending, SendersNeverWaitForABlockedDevice)
{
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    // Holds the sending side inside the port until `open` is set. The flag is checked under the
    // mutex, so a notification that comes early is not lost.
    ports->beforeSend = [&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return open; });
    };
    ports->Clear();
    constexpr int kChanges = 1000;
    // Starts at 1, so the check for 0 passes only if the thread really stored its count.
    std::size_t allocations = 1;
    const auto start = std::chrono::steady_clock::now();
    std::thread audio([&] {
        // Created inside the thread, so starting the thread is not part of the count.
        const ZephTest::ScopedAllocationCounter counter;
        // Calls the manager directly, which leaves the parameter table's own work out of the
        // allocation count. The value i / 128 comes out as data byte i, so 64 / 128 is sent as 64
        // and each message shows its place in the sequence.
        for (int i = 0; i < kChanges; ++i)
            manager.ParamChangedNotification(kSendingCutoff, ParamValue(static_cast<float>(i % 128) / 128.0f), 2);
        allocations = counter.Count();
    });
    // Were a change to wait for the device, this join would never return, as the port opens
    // further down. It also makes `allocations` readable here.
    audio.join();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(allocations, 0u) << "a change queues without allocating";
    EXPECT_TRUE(ports->Sent().empty()) << "the device has taken nothing yet";
    // The queue has to hold all thousand changes at once; a smaller one would show up here as
    // dropped sends.
    EXPECT_EQ(manager.GetDroppedSends(), 0u);
    EXPECT_LT(elapsed, std::chrono::seconds(5)) << "the changes returned while the device blocked";
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    ASSERT_TRUE(manager.WaitForQueuedSends(std::chrono::seconds(20)));
    const std::vector<Bytes> sent = ports->SentBytes();
    // One message per change: origin 2 reaches item 10 alone, as the LED action on the same
    // parameter is only-from-CC.
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(kChanges));
    for (int i = 0; i < kChanges; ++i)
        ASSERT_EQ(sent[static_cast<std::size_t>(i)].at(8), (i % 128)) << "in order, change " << i;
}

// MIDI assignments marked as sent by action are added to a controller's parameter actions and then
// sent like those from the file.
TEST_F(ControllerSending, AssignmentsSentByActionBecomeNrpnActions)
{
    // The action list is changed below, so listening stops first and starts again once the list
    // and the descriptor lookup are ready.
    manager.StopListening();
    Kestova::JuceKestovaLib::MidiAssignmentConfig::RPNTable table;
    // The leading true marks this assignment as sent by action. The next one differs in that flag
    // and its key and must add nothing.
    table[16384 + 5] = {true, static_cast<std::int32_t>(kSendingCutoff), 0, 16383};
    table[9] = {false, static_cast<std::int32_t>(kSendingCutoff), 0, 16383};
    manager.AddRpnActionsFromAssignments(table, "K", true);
    // No controller has this name, so the call changes nothing: "K" still ends with its three
    // actions from the file plus one.
    manager.AddRpnActionsFromAssignments(table, "Unknown", false);
    const auto& actions = manager.GetControllers().front().paramActions;
    ASSERT_EQ(actions.size(), 4u) << "one action for the one assignment sent by action";
    EXPECT_EQ(actions.back().type, Manager::kNrpn);
    // The key is kept whole, with 16384 included. That part is dropped when the bytes are made, as
    // the 05 and 00 below show.
    EXPECT_EQ(actions.back().itemId, 16384 + 5);
    EXPECT_EQ(actions.back().paramId, kSendingCutoff);
    EXPECT_EQ(actions.back().version, 1u);

    ParamDescriptor descriptor;
    // The NRPN encoding needs the parameter's range, so without this lookup the new action would
    // send nothing.
    manager.SetDescriptorLookup([&](std::uint32_t id) { return id == kSendingCutoff ? &descriptor : nullptr; });
    manager.StartListening();
    ports->Clear();
    params.SetParamValue(2, kSendingCutoff, ParamValue(0.25f));
    ASSERT_TRUE(manager.WaitForQueuedSends(std::chrono::seconds(5)));
    const std::vector<Bytes> sent = ports->SentBytes();
    // The set_value from the file comes first because the new action was appended after it. The
    // LED action stays silent for origin 2.
    ASSERT_EQ(sent.size(), 5u) << "the SysEx value, then the four control changes";
    EXPECT_EQ(sent[1], (Bytes{0xB0, 0x62, 0x05}));
    EXPECT_EQ(sent[2], (Bytes{0xB0, 0x63, 0x00}));
    EXPECT_EQ(sent[3], (Bytes{0xB0, 0x26, 0x00}));
    // 0x10 is the upper half of the value and the 00 before it the lower: 16 * 128 + 0 = 2048 for
    // 0.25.
    EXPECT_EQ(sent[4], (Bytes{0xB0, 0x06, 0x10}));
}

// Incoming control changes go to the sink as controller number and a value from 0 to 1. The
// channel is not passed on.
TEST_F(ControllerSending, ASynthesizersControlChangesSetTheirHelperParameterOnAnyChannel)
{
    std::vector<std::pair<std::int32_t, double>> changes;
    // The handler calls this before it returns, so the list can be checked without waiting.
    manager.SetControlChangeSink([&](std::int32_t controller, double value) { changes.emplace_back(controller, value); });
    const MidiInputHandler handler = manager.GetMidiInputHandler();
    handler(juce::MidiMessage::controllerEvent(1, 7, 127));
    handler(juce::MidiMessage::controllerEvent(5, 7, 127));
    handler(juce::MidiMessage::controllerEvent(16, 74, 0));
    // Not a control change, so it must add no entry to the list.
    handler(juce::MidiMessage::noteOn(1, 60, static_cast<std::uint8_t>(100)));
    const std::vector<std::pair<std::int32_t, double>> expected{{7, 1.0}, {7, 1.0}, {74, 0.0}};
    // Data 127 gives exactly 1.0 and 0 exactly 0.0, so doubles can be compared for equality here.
    EXPECT_EQ(changes, expected);
}

} // namespace

namespace {

// A manager whose ports are made by the device search: before it, the file loads, a controller is
// selected and listening starts without the ports being made, anything opened or any worker
// running; the search makes them once, opens the selected keyboard and sends its init action, and
// parameter changes reach it from then on.
TEST(DeferredDeviceSearch, NothingReachesTheDevicesUntilTheSearchStarts)
{
    ZephTest::ScratchFolder folder;
    ParamTable params;
    params.Add(kSendingCutoff, "Cutoff");
    const std::string path = (folder.Path() / "controllers.prefmidi.xml").string();
    ZephTest::WriteFile(path, "<rootnode><defaultcontroller name=\"K\"/><controller name=\"K\" midiname=\"Keys\">"
                              "<action type=\"set_value\" version=\"1\" param=\"Cutoff\" itemid=\"10\"/>"
                              "<action type=\"set_led\" version=\"1\" init=\"\" itemid=\"1\"/>"
                              "</controller></rootnode>");
    auto ports = std::make_shared<FakeMidiPorts>();
    // "Keys" is at index 1, which is the index expected in `opened` after the search.
    ports->outputs = {"Other", "Keys"};
    int made = 0;
    // Naming PortsMaker selects the constructor that takes a function instead of finished ports.
    // The counter shows when and how often it is called.
    Manager manager(params, Manager::PortsMaker([&] {
                        ++made;
                        return ports;
                    }));
    ASSERT_TRUE(manager.LoadControllersFile(path, [&](const std::string& name) { return params.Resolve(name); }));
    manager.StartListening();
    manager.SetCurrentControllerByName("K");
    // This change is not kept for later: after the search the port receives the init action alone.
    params.SetParamValue(2, kSendingCutoff, ParamValue(0.5f));
    EXPECT_EQ(made, 0) << "the ports are made by the search only";
    EXPECT_FALSE(manager.IsDeviceSearchStarted());
    EXPECT_FALSE(manager.HasOutput());
    EXPECT_EQ(manager.FindControllerDevices(), "") << "no device is in sight before the search";
    EXPECT_TRUE(ports->Sent().empty());

    // An empty optional means that the search had already been started, which is different from an
    // empty name, the answer when no controller's device is in sight.
    const std::optional<std::string> found = manager.StartDeviceSearch();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, "K");
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(manager.IsDeviceSearchStarted());
    EXPECT_EQ(manager.StartDeviceSearch(), std::nullopt) << "the second call searches no more";
    EXPECT_EQ(made, 1);

    // "K" was selected before, but without ports to open. Selecting it again after the search
    // opens the device and sends its init action.
    manager.SetCurrentControllerByName(*found);
    ASSERT_TRUE(manager.HasOutput());
    EXPECT_EQ(ports->opened, std::vector<std::size_t>{1});
    EXPECT_EQ(ports->SentBytes().size(), 1u) << "the keyboard's init action";
    // Drops the init message, so the next count covers the parameter change alone.
    ports->Clear();
    params.SetParamValue(2, kSendingCutoff, ParamValue(0.25f));
    ASSERT_TRUE(manager.WaitForQueuedSends(std::chrono::seconds(5)));
    ASSERT_EQ(ports->SentBytes().size(), 1u) << "the worker runs once the search has started";
    EXPECT_EQ(ports->SentBytes()[0].at(7), 10);
    // There is no fixture with a TearDown here, so the test ends listening itself before its
    // locals are destroyed.
    manager.StopListening();
}

} // namespace
