// The MIDI device layer: a known keyboard's arrival as the USB watch thread reports it, the
// identity probe on every output, the ports opened for the device that answered and the change
// told on the message thread; the replies that must not open anything; subscriptions.

#include "wrapperlib/src/Midi/MidiDevices.h"

#include "MidiTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>

namespace {

using namespace Kestova::WrapperLib;
using MidiTest::Bytes;
using MidiTest::FakeMidiPorts;

constexpr std::uint16_t kDevicesVendor = 0x1209;
constexpr std::uint16_t kProductA = 0x000D;
constexpr std::uint16_t kProductB = 0x000E;
const Bytes kRequest(kIdentityRequest.begin(), kIdentityRequest.end());

// F0 7E id 06 02, our manufacturer id, family 01 00, model 02 00, version 00 01 00 01, F7.
Bytes DeviceReply(std::uint8_t deviceId, std::uint8_t manufacturerLast = 0x50)
{
    return {0xF0, 0x7E, deviceId, 0x06, 0x02, 0x7D, 0x5A, manufacturerLast, 0x01, 0x00, 0x02, 0x00, 0x00, 0x01, 0x00, 0x01, 0xF7};
}

MidiDevices::DeviceInfo Keyboard(const std::string& name)
{
    MidiDevices::DeviceInfo device;
    device.name = name;
    device.vendorId = kDevicesVendor;
    device.productIdsA = {kProductA};
    device.productIdsB = {kProductB};
    device.family = {0x01, 0x00};
    device.model = {0x02, 0x00};
    device.deviceId = 0x10;
    return device;
}

struct ChangeCounter : MidiDevices::ConnectionListener
{
    std::atomic<int> changes{0};
    void MidiDevicesChanged() override { ++changes; }
};

struct Subscriber : IMidiInputListener
{
    std::vector<Bytes> received;
    void HandleIncomingMidiMessage(const juce::MidiMessage& message) override
    {
        received.emplace_back(message.getRawData(), message.getRawData() + message.getRawDataSize());
    }
};

// Two devices answer on their own ports: "Other synth" (output and input 0) never answers,
// "Keys" (1) answers the identity request with `reply` and a control change with itself.
std::shared_ptr<FakeMidiPorts> Ports(Bytes reply)
{
    auto ports = std::make_shared<FakeMidiPorts>();
    ports->outputs = {"Other synth", "Keys"};
    ports->inputs = {"Other synth", "Keys"};
    ports->responder = [reply](std::size_t index, const Bytes& sent) -> std::vector<Bytes> {
        if (index != 1)
            return {};
        if (sent == kRequest)
            return {reply};
        return {sent};
    };
    return ports;
}

constexpr DetectionTiming kQuick{std::chrono::milliseconds(1), 10, 5, 5};

// (Up to 10 s: a loaded machine runs the detection's timer late.)
bool RunMessagesUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return done();
}

std::size_t CountSent(const FakeMidiPorts& ports, std::size_t index, const Bytes& bytes)
{
    const auto sent = ports.Sent();
    return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), std::pair{index, bytes}));
}

TEST(MidiDevices, AnArrivalProbesOpensTheAnsweringPortsAndTellsTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ZephTest::LogCapture log({"midi"});
    MidiDevices::Ref devices;
    const auto ports = Ports(DeviceReply(0x10));
    devices->SetPorts(ports);
    devices->SetDetectionTiming(kQuick);
    // A name no port carries: found by identity.
    devices->AddDevice(Keyboard("Tessel mkII"));
    ChangeCounter counter;
    devices->AddConnectionListener(&counter);

    LinuxUsbDeviceManager* watcher = LinuxUsbDeviceManager::GetInstance();
    watcher->WatchDevice(kDevicesVendor, kProductA, false);
    std::thread watchThread([&] { watcher->NotifyArrival(kDevicesVendor, kProductA); });
    watchThread.join();
    EXPECT_EQ(counter.changes.load(), 0) << "the change waits for the message thread";
    EXPECT_EQ(devices->GetCurrentDeviceName(), "Tessel mkII");
    ASSERT_TRUE(RunMessagesUntil([&] { return counter.changes.load() == 1; }));

    // Both outputs were asked; the silent one five times.
    EXPECT_EQ(CountSent(*ports, 0, kRequest), 5u);
    EXPECT_EQ(CountSent(*ports, 1, kRequest), 1u);
    EXPECT_EQ(log.Count("No product responded !"), 5u);
    EXPECT_EQ(log.Count("Good detection for device Keys"), 1u);
    const auto found = devices->FindDevice("Tessel mkII");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->connected);
    EXPECT_FALSE(found->variantB);

    // The opened output reaches the keyboard; its input reaches the subscribers.
    Subscriber subscriber;
    EXPECT_NE(devices->Subscribe(&subscriber, "Tessel mkII MIDI 1"), nullptr);
    const std::shared_ptr<IMidiOutputPort> output = devices->GetMidiOutput("Tessel mkII");
    ASSERT_NE(output, nullptr);
    const Bytes controlChange{0xB0, 0x10, 0x7F};
    output->Send(controlChange.data(), controlChange.size());
    EXPECT_EQ(CountSent(*ports, 1, controlChange), 1u);
    EXPECT_EQ(subscriber.received, std::vector<Bytes>{controlChange});

    // Removal: the ports close and the change is told again.
    std::thread([&] { watcher->NotifyRemoval(kDevicesVendor, kProductA); }).join();
    ASSERT_TRUE(RunMessagesUntil([&] { return counter.changes.load() == 2; }));
    EXPECT_EQ(devices->GetMidiOutput("Tessel mkII"), nullptr);
    EXPECT_FALSE(devices->FindDevice("Tessel mkII")->connected);
    devices->Unsubscribe(&subscriber);
    devices->RemoveConnectionListener(&counter);
    watcher->UnwatchDevice(kDevicesVendor, kProductA);
}

TEST(MidiDevices, ADeviceNamedByItsPortsIsFoundWithoutAProbe)
{
    MidiDevices::Ref devices;
    const auto ports = Ports(DeviceReply(0x10));
    devices->SetPorts(ports);
    devices->SetDetectionTiming(kQuick);
    devices->AddDevice(Keyboard("Keys"));
    devices->DeviceConnected(kDevicesVendor, kProductB, true);
    EXPECT_EQ(CountSent(*ports, 0, kRequest) + CountSent(*ports, 1, kRequest), 0u);
    EXPECT_NE(devices->GetMidiOutput("Keys"), nullptr);
    EXPECT_TRUE(devices->FindDevice("Keys")->variantB);
    // A second arrival, through the other list, while connected: ignored.
    devices->DeviceConnected(kDevicesVendor, kProductA, true);
    EXPECT_TRUE(devices->FindDevice("Keys")->variantB);
}

TEST(MidiDevices, RepliesThatOpenNothingAndOneThatDoes)
{
    struct Case
    {
        const char* what;
        Bytes reply;
        bool opens;
        const char* logged;   // the probe's verdict in the log
        std::size_t requests; // identity requests the answering output got
    };
    const std::vector<Case> cases{
        {"short", {0xF0, 0x7E, 0x10, 0x06, 0x02}, false, "No product responded !", 5},
        {"short, closed", {0xF0, 0x7E, 0x10, 0x06, 0x02, 0x7D, 0xF7}, false, "No product responded !", 5},
        {"not closed", [] { Bytes b = DeviceReply(0x10); b.back() = 0x00; return b; }(), false, "No product responded !", 5},
        {"foreign maker", DeviceReply(0x10, 0x51), false, "Bad product responded !", 1},
        {"wrong id", DeviceReply(0x11), false, "Good Product - Bad id !", 5},
        {"all call", DeviceReply(0x7F), true, "Good detection for device Keys", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ZephTest::LogCapture log({"midi"});
        MidiDevices::Ref devices;
        const auto ports = Ports(test.reply);
        devices->SetPorts(ports);
        devices->SetDetectionTiming(kQuick);
        devices->AddDevice(Keyboard("Tessel mkII"));
        ChangeCounter counter;
        devices->AddConnectionListener(&counter);
        devices->DeviceConnected(kDevicesVendor, kProductA, true);
        EXPECT_EQ(devices->GetMidiOutput("Tessel mkII") != nullptr, test.opens);
        EXPECT_EQ(counter.changes.load(), test.opens ? 1 : 0);
        EXPECT_GE(log.Count(test.logged), 1u);
        EXPECT_EQ(CountSent(*ports, 1, kRequest), test.requests);
        devices->RemoveConnectionListener(&counter);
    }
}

TEST(MidiDevices, Subscriptions)
{
    ZephTest::LogCapture log({"midi"});
    MidiDevices::Ref devices;
    devices->SetPorts(std::make_shared<NoMidiPorts>());
    devices->AddDevice(Keyboard("Tessel mkII"));
    Subscriber subscriber;
    const MidiDevices::DeviceInfo* first = devices->Subscribe(&subscriber, "Tessel mkII MIDI 1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "Tessel mkII");
    EXPECT_EQ(devices->Subscribe(&subscriber, "Tessel mkII MIDI 2"), first);
    EXPECT_EQ(log.Count("Trying to re-subscribe to a midi callback for device Tessel mkII MIDI 2"), 1u);
    EXPECT_EQ(devices->Subscribe(&subscriber, "Other synth"), nullptr);
    EXPECT_EQ(devices->Subscribe(&subscriber, "Other synth"), nullptr);
    EXPECT_EQ(log.Count("Trying to subscribe a midi callback from unknown device Other synth"), 1u);
    EXPECT_EQ(devices->GetMidiOutput("Tessel mkII"), nullptr);
    // An unknown product, and a removal of a device that never came: nothing opens.
    devices->DeviceConnected(kDevicesVendor, 0x7777, true);
    EXPECT_FALSE(devices->FindDevice("Tessel mkII")->connected);
    devices->Unsubscribe(&subscriber);
}

TEST(MidiDevices, TheTableLivesWhileReferencesDo)
{
    {
        MidiDevices::Ref first;
        MidiDevices::Ref second;
        EXPECT_TRUE(Kestova::CSingleton<MidiDevices>::HasInstance());
        EXPECT_EQ(MidiDevices::ReferenceCount(), 2);
    }
    EXPECT_FALSE(Kestova::CSingleton<MidiDevices>::HasInstance());
}

} // namespace

namespace {

// A controller flagged "synth" reaches its device through the layer: selected before the device
// is there it has no output (and the layer is referenced from then on); the device's arrival gives
// it the layer's output, which its parameter actions then reach; the device's control changes
// reach the manager's sink through its subscription; the removal takes the output away again.
TEST(MidiDevices, ASynthControllerFollowsTheDeviceLayer)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ZephTest::ScratchFolder folder;
    MidiTest::ParamTable params;
    constexpr std::uint32_t kCutoff = 3;
    params.Add(kCutoff, "Cutoff");
    const std::string path = (folder.Path() / "controllers.prefmidi.xml").string();
    ZephTest::WriteFile(path, "<rootnode><defaultcontroller name=\"Keys\"/><controller name=\"Keys\" midiname=\"Keys\" "
                              "synth=\"1\"><action type=\"set_value\" version=\"1\" param=\"Cutoff\" itemid=\"10\"/>"
                              "</controller></rootnode>");
    const std::int64_t references = MidiDevices::ReferenceCount();
    {
        MidiDevices::Ref devices;
        const auto ports = Ports(DeviceReply(0x10));
        devices->SetPorts(ports);
        devices->SetDetectionTiming(kQuick);
        devices->AddDevice(Keyboard("Keys"));

        // The manager's own port list names the device too (its init actions would go there).
        auto listed = std::make_shared<FakeMidiPorts>();
        listed->outputs = {"Keys"};
        OutputMidiManager manager(params, listed);
        std::vector<std::pair<std::int32_t, double>> changes;
        manager.SetControlChangeSink(
            [&](std::int32_t controller, double value) { changes.emplace_back(controller, value); });
        ASSERT_TRUE(manager.LoadControllersFile(path, [&](const std::string& name) { return params.Resolve(name); }));
        manager.StartListening();
        EXPECT_TRUE(manager.IsDeviceLayerReferenced());
        EXPECT_EQ(MidiDevices::ReferenceCount(), references + 2);
        EXPECT_FALSE(manager.HasOutput()) << "no device yet: no output, and none opened from the manager's own list";
        EXPECT_TRUE(listed->opened.empty());

        devices->DeviceConnected(kDevicesVendor, kProductA, true);
        ASSERT_TRUE(manager.HasOutput()) << "the arrival gives the layer's output";
        ports->Clear();
        params.SetParamValue(2, kCutoff, ParamValue(0.5f));
        ASSERT_TRUE(manager.WaitForQueuedSends(std::chrono::seconds(5)));
        const auto sent = ports->Sent();
        ASSERT_FALSE(sent.empty()) << "the action reached the device's port";
        EXPECT_EQ(sent.front().first, 1u) << "the port the layer opened for \"Keys\"";

        // The device sends a control change (its port echoes what it gets).
        const Bytes controlChange{0xB2, 0x4A, 0x7F};
        devices->GetMidiOutput("Keys")->Send(controlChange.data(), controlChange.size());
        const std::vector<std::pair<std::int32_t, double>> expected{{0x4A, 1.0}};
        EXPECT_EQ(changes, expected);

        devices->DeviceDisconnected(kDevicesVendor, kProductA);
        ASSERT_TRUE(RunMessagesUntil([&] { return !manager.HasOutput(); })) << "the removal takes the output";
        manager.StopListening();
    }
    EXPECT_EQ(MidiDevices::ReferenceCount(), references) << "the manager gave its reference back";
}

} // namespace
