#pragma once

// Tells the MIDI device layer when a USB device of a watched vendor and product id is plugged in
// or removed. The Linux watcher opens libusb the first time it is made (never when the plug-in
// loads) and registers for its hotplug events; a watch thread of its own handles them. Without
// libusb, or where the system gives no hotplug events, nothing is reported and the other
// operations still answer.
//
// Also here, as pure functions: the readers of the device names the systems give a USB device
// (a Windows device-interface path, the kernel's uevent PRODUCT line, a sound device's name) and
// the search of the sound cards a USB device carries.

#include "basictools/Singleton.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib {

struct UsbId
{
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    bool operator==(const UsbId&) const = default;
};

// "vid_" and "pid_" (lower case) of a Windows device-interface path, each followed by up to
// four hexadecimal digits (at least one).
std::optional<UsbId> ParseVidPid(std::u16string_view path);
// A device-change name "\\?\USB#VID_vvvv&PID_pppp&..." (USB, VID and PID in either case); a path
// of another bus, or one without both ids, gives nothing.
std::optional<UsbId> ParseUsbDeviceInterfacePath(std::string_view path);
// The "PRODUCT=vvvv/pppp/bcd" line of a kernel uevent text (hexadecimal without leading zeros,
// as the kernel writes it); any other line is skipped.
std::optional<UsbId> ParseUeventProduct(std::string_view uevent);
// The card and device numbers of a sound device name "midiC<card>D<device>".
std::optional<std::pair<int, int>> ParseMidiDeviceName(std::string_view name);

// The MIDI devices of the sound cards that a USB device with these ids carries, as pairs
// (device number on its card as an input, the same as an output or -1), read from the sysfs tree
// at `sysfs` (the sound class folder lists cards and their MIDI devices; a card's "device" is the
// USB interface whose uevent names the ids). Unreadable entries are skipped.
std::vector<std::pair<int, int>> FindUsbMidiPorts(const std::filesystem::path& sysfs, UsbId id);

class UsbMidiDeviceManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void DeviceConnected(std::uint16_t vendorId, std::uint16_t productId, bool synchronous) = 0;
        virtual void DeviceDisconnected(std::uint16_t vendorId, std::uint16_t productId) = 0;
    };

    virtual ~UsbMidiDeviceManager() = default;
    // Watches the pair; calls every listener's DeviceConnected at once (with `synchronous`) when
    // such a device is present now.
    virtual void WatchDevice(std::uint16_t vendorId, std::uint16_t productId, bool synchronous) = 0;
    virtual void UnwatchDevice(std::uint16_t vendorId, std::uint16_t productId) = 0;
    virtual std::vector<std::pair<int, int>> GetMidiPorts(std::uint16_t vendorId, std::uint16_t productId) = 0;
    virtual void AddListener(Listener* listener) = 0;
    // Removes every occurrence.
    virtual void RemoveListener(Listener* listener) = 0;
};

class LinuxUsbDeviceManager final : public UsbMidiDeviceManager, public CSingleton<LinuxUsbDeviceManager>
{
public:
    ~LinuxUsbDeviceManager() override;

    void WatchDevice(std::uint16_t vendorId, std::uint16_t productId, bool synchronous) override;
    void UnwatchDevice(std::uint16_t vendorId, std::uint16_t productId) override;
    std::vector<std::pair<int, int>> GetMidiPorts(std::uint16_t vendorId, std::uint16_t productId) override;
    void AddListener(Listener* listener) override;
    void RemoveListener(Listener* listener) override;

    // What the watch thread does with a hotplug event: listeners hear of a watched pair only.
    void NotifyArrival(std::uint16_t vendorId, std::uint16_t productId);
    void NotifyRemoval(std::uint16_t vendorId, std::uint16_t productId);

    // Whether libusb was opened and the watch thread runs.
    bool IsWatching() const { return mThread.joinable(); }
    bool IsWatched(std::uint16_t vendorId, std::uint16_t productId) const;

    struct Usb;

private:
    friend class CSingleton<LinuxUsbDeviceManager>;
    LinuxUsbDeviceManager();
    void Run();
    static std::uint32_t Key(std::uint16_t vendorId, std::uint16_t productId)
    {
        return (std::uint32_t{vendorId} << 16) | productId;
    }

    // The watched set (and the port queries); never held with the listener lock.
    mutable std::mutex mWatchedLock;
    std::set<std::uint32_t> mWatched;
    // The listener list; held while listeners are called.
    std::recursive_mutex mListenerLock;
    std::vector<Listener*> mListeners;

    void* mContext = nullptr; // libusb_context
    int mHotplugHandle = -1;
    bool mHotplugRegistered = false;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace Kestova::WrapperLib
