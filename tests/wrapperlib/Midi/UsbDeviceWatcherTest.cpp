// The USB device watcher: the readers of the names systems give a USB device, the search of a USB
// device's sound cards in a sysfs tree, and the Linux watcher itself (libusb, started and stopped
// for real; its hotplug events injected as its watch thread reports them).

#include "wrapperlib/src/Midi/UsbDeviceWatcher.h"

#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace Kestova::WrapperLib;
using Ids = std::optional<UsbId>;

// Turns an optional id into text so that a failed comparison prints readable ids instead of raw
// bytes. Both halves are padded to four lower-case hex digits, so UsbId{0x12, 0x3} reads
// "0012:0003", and an empty optional reads "none", which no id can produce.
std::string Show(const Ids& ids)
{
    if (!ids)
        return "none";
    char text[32];
    std::snprintf(text, sizeof(text), "%04x:%04x", ids->vendor, ids->product);
    return text;
}

TEST(UsbDeviceNames, DeviceInterfacePaths)
{
    // This reader is strict. The path must open with the usb prefix, in either case, and each id
    // must be one to four hex digits with nothing else in its field. So "Vid_12" gives 0x12, while
    // "12345" is one digit too long and "12G4" is refused rather than cut to 0x12. The last row
    // passes its length explicitly because a plain C string would stop at the embedded zero.
    const std::vector<std::pair<std::string, Ids>> cases{
        {R"(\\?\USB#VID_1A2B&PID_00C4#5&2f1a&0&3#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", UsbId{0x1A2B, 0x00C4}},
        {R"(\\?\usb#vid_1a2b&pid_00c4&mi_00#7&1&0&0000#{a5dcbf10})", UsbId{0x1A2B, 0x00C4}},
        {R"(\\?\Usb#Vid_12&Pid_3&x)", UsbId{0x12, 0x3}},
        {R"(\\?\HID#VID_1A2B&PID_00C4&MI_00#8&1)", std::nullopt},
        {R"(\\?\USB#VID_1A2B)", std::nullopt},
        {R"(\\?\USB#VID_&PID_00C4&x)", std::nullopt},
        {R"(\\?\USB#VID_12345&PID_0001&x)", std::nullopt},
        {R"(\\?\USB#VID_12G4&PID_0001&x)", std::nullopt},
        {R"(\\?\USB#VID_1A2B&PID_zz&x)", std::nullopt},
        {R"(USB#VID_1A2B&PID_00C4&x)", std::nullopt},
        {"", std::nullopt},
        {std::string("\\\\?\\USB#VID_\0\xff&PID_1", 18), std::nullopt},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Show(ParseUsbDeviceInterfacePath(path)), Show(expected)) << path;
}

TEST(UsbDeviceNames, VidPidOfAPortPath)
{
    // A looser reader than the one for interface paths: the lower-case markers may stand anywhere
    // in the text, and digits are read up to the first character that is not hex. "vid_12g4"
    // therefore gives 0x12, where the other reader gives nothing, and the oversized "ffffff" comes
    // out as 0xFFFF. A marker without any digit after it still yields no id.
    const std::vector<std::pair<std::u16string, Ids>> cases{
        {u"\\\\?\\usb#vid_1a2b&pid_00c4&mi_00#7&1", UsbId{0x1A2B, 0x00C4}},
        {u"\\\\?\\swd#mmdevapi#vid_0ab1&pid_0002", UsbId{0x0AB1, 0x0002}},
        {u"vid_12g4&pid_1", UsbId{0x12, 0x1}},
        {u"vid_ffffff&pid_0001", UsbId{0xFFFF, 0x0001}},
        {u"\\\\?\\USB#VID_1A2B&PID_00C4", std::nullopt}, // the markers are lower case
        {u"vid_&pid_0001", std::nullopt},
        {u"vid_0001&pid_", std::nullopt},
        {u"pid_0001 only", std::nullopt},
        {u"", std::nullopt},
    };
    // The path is not streamed into the message because a std::ostream has no text output for
    // UTF-16 strings; a failure shows the two ids only.
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Show(ParseVidPid(path)), Show(expected));
}

TEST(UsbDeviceNames, UeventProductLines)
{
    // PRODUCT= counts only at the start of a line, which is why XPRODUCT is refused. The ids are
    // hex without leading zeros, so "1a2b/c4/100" means 1a2b:00c4. The third field may be absent,
    // as in "ABCD/ef01", but vendor and product must both be there, with at most four digits each.
    const std::vector<std::pair<std::string, Ids>> cases{
        {"DEVTYPE=usb_interface\nDRIVER=snd-usb-audio\nPRODUCT=1a2b/c4/100\nTYPE=0/0/0\n", UsbId{0x1A2B, 0x00C4}},
        {"PRODUCT=1d6b/2/606", UsbId{0x1D6B, 0x0002}},
        {"PRODUCT=ABCD/ef01", UsbId{0xABCD, 0xEF01}},
        {"PRODUCT=12345/1/0", std::nullopt},
        {"PRODUCT=1x/1/0", std::nullopt},
        {"PRODUCT=/1/0", std::nullopt},
        {"PRODUCT=1a2b", std::nullopt},
        {"PRODUCT=1a2b//100", std::nullopt},
        {"XPRODUCT=1/2/3\nMAJOR=116", std::nullopt},
        {"", std::nullopt},
        {std::string("\0\xff\nPRODUCT=\xff/1/0", 17), std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Show(ParseUeventProduct(text)), Show(expected)) << text;
}

TEST(UsbDeviceNames, SoundDeviceNames)
{
    using Numbers = std::optional<std::pair<int, int>>;
    // The pair is the number after C, then the number after D: "midiC12D3" gives {12, 3}. Both
    // must be present and not negative, and a number too large for an int makes the name unknown
    // instead of wrapping to some other card.
    const std::vector<std::pair<std::string, Numbers>> cases{
        {"midiC1D0", std::pair{1, 0}},
        {"midiC12D3", std::pair{12, 3}},
        {"midiC1", std::nullopt},
        {"midiCxD0", std::nullopt},
        {"midiC1D-1", std::nullopt},
        {"midiC1D", std::nullopt},
        {"midiC99999999999D0", std::nullopt},
        {"pcmC0D0p", std::nullopt},
        {"controlC1", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ParseMidiDeviceName(name), expected) << name;
}

TEST(UsbMidiPorts, TheMidiDevicesOfTheCardsAUsbDeviceCarries)
{
    ZephTest::ScratchFolder sysfs;
    // Builds the part of the tree the search reads: a card's folder with device/uevent below it,
    // whose PRODUCT line ties the card to a USB device.
    const auto card = [&](const std::string& name, const std::string& uevent) {
        std::filesystem::create_directories(sysfs.Path() / name / "device");
        ZephTest::WriteFile(sysfs.Path() / name / "device" / "uevent", uevent);
    };
    // Cards 1 and 4 carry the same ids, as two identical devices would, and card 2 differs in the
    // product alone. Card 5 has a PRODUCT line that cannot be read, and card 3 has no device
    // folder at all; both must be passed over without ending the search.
    card("card1", "DEVTYPE=usb_interface\nPRODUCT=1a2b/c4/100\n");
    card("card2", "PRODUCT=1a2b/c5/100\n");
    card("card4", "PRODUCT=1a2b/c4/200\n");
    card("card5", "PRODUCT=garbage\n");
    std::filesystem::create_directories(sysfs.Path() / "card3");
    // midiC1D1 is created before midiC1D0 so that the expected order cannot simply be the order of
    // creation. The control, pcm and "Cz" entries must not be taken for MIDI devices.
    for (const char* name : {"midiC1D1", "midiC1D0", "midiC2D0", "midiC3D0", "midiC4D0", "controlC1", "pcmC1D0p", "midiCzD0"})
        std::filesystem::create_directories(sysfs.Path() / name);

    using Pairs = std::vector<std::pair<int, int>>;
    // Card 1 contributes {0, 0} and {1, 1} for its devices 0 and 1, then card 4 contributes {0,
    // 0}. The card number is not part of the result, so equal pairs from different cards are kept
    // and not merged.
    EXPECT_EQ(FindUsbMidiPorts(sysfs.Path(), {0x1A2B, 0x00C4}), (Pairs{{0, 0}, {1, 1}, {0, 0}}));
    EXPECT_EQ(FindUsbMidiPorts(sysfs.Path(), {0x1A2B, 0x00C5}), (Pairs{{0, 0}}));
    EXPECT_TRUE(FindUsbMidiPorts(sysfs.Path(), {0x1A2B, 0x00C6}).empty());
    // A folder that does not exist gives an empty list, not a filesystem exception.
    EXPECT_TRUE(FindUsbMidiPorts(sysfs.Path() / "missing", {0x1A2B, 0x00C4}).empty());
}

// Counts what it hears.
struct CountingListener : UsbMidiDeviceManager::Listener
{
    int connected = 0;
    int disconnected = 0;
    // Starts as true so that a false seen later can only have come from a DeviceConnected call.
    bool lastSynchronous = true;
    void DeviceConnected(std::uint16_t, std::uint16_t, bool synchronous) override
    {
        ++connected;
        lastSynchronous = synchronous;
    }
    void DeviceDisconnected(std::uint16_t, std::uint16_t) override { ++disconnected; }
};

// pid.codes' test ids: no real device answers to them.
constexpr std::uint16_t kWatcherVendor = 0x1209;
constexpr std::uint16_t kProduct = 0x000D;

TEST(LinuxUsbWatcher, StartsFindsNoDeviceAndStopsAtOnce)
{
    ZephTest::LogCapture log({"midi"});
    LinuxUsbDeviceManager* watcher = LinuxUsbDeviceManager::GetInstance();
    EXPECT_TRUE(watcher->IsWatching()) << "libusb or its hotplug events are missing: " << ::testing::PrintToString(log.Messages());
    CountingListener listener;
    // The listener is added before the device is watched, so a connection reported from within
    // WatchDevice would be counted too.
    watcher->AddListener(&listener);
    watcher->WatchDevice(kWatcherVendor, kProduct, true);
    EXPECT_EQ(listener.connected, 0);
    watcher->RemoveListener(&listener);
    // The watch thread waits in libusb up to a second at a time: a stop that did not interrupt the
    // wait would take that long.
    const auto start = std::chrono::steady_clock::now();
    LinuxUsbDeviceManager::DestroyInstance();
    // The limit is a tenth of the longest wait, which leaves room for a slow machine but not for a
    // stop that sits the wait out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_FALSE(LinuxUsbDeviceManager::HasInstance());
}

TEST(LinuxUsbWatcher, HundredStartsAndStops)
{
    // Each round builds a new instance with its own watch and tears it down right after an
    // arrival, so a start that depends on leftovers of the previous stop shows up here. The ASSERT
    // ends the test at the first failing round.
    for (int i = 0; i < 100; ++i) {
        LinuxUsbDeviceManager* watcher = LinuxUsbDeviceManager::GetInstance();
        ASSERT_TRUE(watcher->IsWatching());
        watcher->NotifyArrival(kWatcherVendor, kProduct);
        LinuxUsbDeviceManager::DestroyInstance();
    }
}

TEST(LinuxUsbWatcher, ListenersHearOfWatchedDevicesOnly)
{
    LinuxUsbDeviceManager* watcher = LinuxUsbDeviceManager::GetInstance();
    CountingListener listener;
    watcher->AddListener(&listener);
    // Unlike the listeners of a BaseParameter, these are kept as a list with duplicates: the same
    // pointer added twice is called twice for each event.
    watcher->AddListener(&listener);

    watcher->NotifyArrival(kWatcherVendor, kProduct);
    EXPECT_EQ(listener.connected, 0) << "not watched";

    watcher->WatchDevice(kWatcherVendor, kProduct, true);
    // Called directly, the notification reaches the listeners before it returns, so the counters
    // can be read on the next line without waiting.
    watcher->NotifyArrival(kWatcherVendor, kProduct);
    watcher->NotifyRemoval(kWatcherVendor, kProduct);
    EXPECT_EQ(listener.connected, 2) << "added twice, told twice";
    EXPECT_EQ(listener.disconnected, 2);
    EXPECT_FALSE(listener.lastSynchronous) << "an arrival the watch thread reports is not synchronous";

    watcher->NotifyArrival(kWatcherVendor, kProduct + 1);
    EXPECT_EQ(listener.connected, 2) << "another product";

    watcher->UnwatchDevice(kWatcherVendor, kProduct);
    watcher->NotifyArrival(kWatcherVendor, kProduct);
    watcher->NotifyRemoval(kWatcherVendor, kProduct);
    EXPECT_EQ(listener.connected, 2);
    EXPECT_EQ(listener.disconnected, 2);

    // The device is watched again first; otherwise the silence below could be due to UnwatchDevice
    // instead of the removed listener.
    watcher->WatchDevice(kWatcherVendor, kProduct, true);
    watcher->RemoveListener(&listener);
    watcher->NotifyArrival(kWatcherVendor, kProduct);
    EXPECT_EQ(listener.connected, 2) << "one removal takes both";
    LinuxUsbDeviceManager::DestroyInstance();
}

// A suite of its own: the library's stand-in decides once per process whether it may be opened.
TEST(LinuxUsbWatcherWithoutLibrary, WatchesNothingAndStillAnswers)
{
    ZephTest::ScopedEnv unavailable("ZEPH_UNAVAILABLE_LIBRARIES", "libusb-1.0.so.0");
    // Both the variable and the capture must be in place before GetInstance, since the library is
    // looked for, and its absence logged, while the instance is being set up.
    ZephTest::LogCapture log({"midi"});
    LinuxUsbDeviceManager* watcher = LinuxUsbDeviceManager::GetInstance();
    EXPECT_FALSE(watcher->IsWatching());
    EXPECT_EQ(log.Count("the libusb library is not available"), 1u);
    CountingListener listener;
    watcher->AddListener(&listener);
    watcher->WatchDevice(kWatcherVendor, kProduct, true);
    // The list of watched devices and the listeners do not depend on libusb: without it an
    // injected arrival is still matched and passed on.
    EXPECT_TRUE(watcher->IsWatched(kWatcherVendor, kProduct));
    watcher->NotifyArrival(kWatcherVendor, kProduct);
    EXPECT_EQ(listener.connected, 1);
    watcher->RemoveListener(&listener);
    LinuxUsbDeviceManager::DestroyInstance();
}

} // namespace
