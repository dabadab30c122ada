#pragma once

// The process-wide table of known MIDI devices (controller keyboards the plug-in can talk to):
// whether each is plugged in, the input and output opened for it and who wants its incoming
// MIDI. The USB watcher reports arrivals and removals on its watch thread; the table's flags are
// set there and the rest (finding the device's ports, opening or closing them, telling the
// connection listeners) runs on the message thread, in a posted message.
//
// HWDetector finds a device's ports, by name or by the MIDI standard's identity request and
// reply. Nothing in the plug-in adds table entries today: the layer stays idle until one does.

#include "basictools/Singleton.h"
#include "wrapperlib/src/Midi/IdentityReply.h"
#include "wrapperlib/src/Midi/MidiPorts.h"
#include "wrapperlib/src/Midi/UsbDeviceWatcher.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// Receives the incoming MIDI of a subscribed device, on the MIDI input thread.
class IMidiInputListener
{
public:
    virtual ~IMidiInputListener() = default;
    virtual void HandleIncomingMidiMessage(const juce::MidiMessage& message) = 0;
};

// How long a detection waits and how often it tries again.
struct DetectionTiming
{
    std::chrono::milliseconds step{100};
    int steps = 10;       // steps waited for one identity reply
    int attempts = 5;     // identity requests per output
    int nameRounds = 5;   // listings searched by name
};

class MidiDevices final : public UsbMidiDeviceManager::Listener,
                          public CRefCountedSingleton<MidiDevices>,
                          public CSingleton<MidiDevices>
{
public:
    struct DeviceInfo
    {
        std::string name;
        std::uint16_t vendorId = 0;
        std::vector<std::uint16_t> productIdsA;
        std::vector<std::uint16_t> productIdsB;
        bool connected = false;
        bool variantB = false;
        std::array<std::uint8_t, 2> family{}; // least significant byte first
        std::array<std::uint8_t, 2> model{};
        std::uint8_t deviceId = kAllCallDeviceId;
        std::shared_ptr<IMidiOutputPort> output;
        std::shared_ptr<IMidiInputPort> input;
    };

    // Told on the message thread after a device was opened by a detection or closed on removal.
    class ConnectionListener
    {
    public:
        virtual ~ConnectionListener() = default;
        virtual void MidiDevicesChanged() = 0;
    };

    ~MidiDevices() override;

    // ---- The table (message thread) ----------------------------------------------------------

    // Adds a known device (before any arrival of it is reported).
    void AddDevice(DeviceInfo device);
    // The first entry whose name occurs in `deviceName`; adds `listener` to its subscribers once.
    // Null when no entry matches (logged once per name).
    const DeviceInfo* Subscribe(IMidiInputListener* listener, const std::string& deviceName);
    void Unsubscribe(IMidiInputListener* listener);
    std::shared_ptr<IMidiOutputPort> GetMidiOutput(const std::string& name) const;
    // A copy of the entry of exactly that name, if any.
    std::optional<DeviceInfo> FindDevice(const std::string& name) const;
    std::string GetCurrentDeviceName() const;

    void AddConnectionListener(ConnectionListener* listener);
    void RemoveConnectionListener(ConnectionListener* listener);

    // ---- Settings ------------------------------------------------------------------------------

    // The ports detections use; by default the system's (ALSA), made on the first detection.
    void SetPorts(std::shared_ptr<IMidiPorts> ports);
    void SetDetectionTiming(const DetectionTiming& timing) { mTiming = timing; }
    void SetManufacturerId(const std::array<std::uint8_t, 3>& id) { mManufacturerId = id; }

    // ---- The watcher's side (watch thread) -----------------------------------------------------

    void DeviceConnected(std::uint16_t vendorId, std::uint16_t productId, bool synchronous) override;
    void DeviceDisconnected(std::uint16_t vendorId, std::uint16_t productId) override;

private:
    friend class CSingleton<MidiDevices>;
    MidiDevices();

    struct Entry
    {
        DeviceInfo info;
        // Read on the MIDI input thread: replaced whole under mSubscriberLock.
        std::shared_ptr<const std::vector<IMidiInputListener*>> subscribers =
            std::make_shared<const std::vector<IMidiInputListener*>>();
    };
    // Alive while the instance is: a posted change checks it before it acts.
    struct Token
    {
        MidiDevices* owner;
    };

    void PostChange(bool synchronous);
    // The message thread.
    void OnChange();
    bool DetectAndOpen(std::size_t entry);
    void CloseDevice(std::size_t entry);
    void Forward(std::size_t entry, const juce::MidiMessage& message);
    // The first entry (of the leading run with this vendor id) holding the product id, and
    // whether it came from list B.
    std::optional<std::pair<std::size_t, bool>> FindByUsbId(std::uint16_t vendorId, std::uint16_t productId) const;

    // Guards the entries' flags and ports and the current device name.
    mutable std::mutex mLock;
    std::vector<Entry> mEntries;
    std::string mCurrentDeviceName;
    std::mutex mSubscriberLock;
    std::vector<std::string> mUnknownNamesLogged;
    std::vector<ConnectionListener*> mConnectionListeners;
    std::shared_ptr<IMidiPorts> mPorts;
    DetectionTiming mTiming;
    std::array<std::uint8_t, 3> mManufacturerId{0x7D, 0x5A, 0x50};
    std::shared_ptr<Token> mToken;
};

// Finds the ports of one device; lives for one detection and closes what it opened.
class HWDetector
{
public:
    struct Result
    {
        std::size_t outputIndex = 0;
        std::optional<std::size_t> inputIndex;
    };

    HWDetector(IMidiPorts& ports, const MidiDevices::DeviceInfo& device, const IdentityExpectation& expected,
               const DetectionTiming& timing);
    ~HWDetector();
    HWDetector(const HWDetector&) = delete;
    HWDetector& operator=(const HWDetector&) = delete;

    std::optional<Result> DetectByName();
    std::optional<Result> DetectByIdentity();

private:
    void OpenInputs();
    void CloseInputs();
    // The input thread.
    void OnProbeMessage(std::size_t input, const juce::MidiMessage& message);

    IMidiPorts& mPorts;
    const MidiDevices::DeviceInfo& mDevice;
    const IdentityExpectation mExpected;
    const DetectionTiming mTiming;
    std::vector<std::string> mOutputNames;
    std::vector<std::string> mInputNames;
    // In port order; an input that did not open keeps its place empty.
    std::vector<std::unique_ptr<IMidiInputPort>> mInputs;
    // The probe: the reply's verdict and source are written before the flag.
    std::atomic<bool> mResponded{false};
    std::atomic<std::uint8_t> mResult{0};
    std::atomic<std::size_t> mSource{0};
};

} // namespace Kestova::WrapperLib
