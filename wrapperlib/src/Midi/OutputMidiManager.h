#pragma once

// The plug-in's side of the conversation with hardware controllers (keyboards with LEDs and a
// two-line display, hardware synthesizers): the controller descriptions read from the controller
// description file, the selected controller with the output opened for it, and the actions sent
// to it. How one action and one value become bytes is ControllerMessages.h.
//
// Loading and selection run on the message thread. Parameter changes may come from any thread
// (a host's automation thread included): they only queue their sends, which a worker thread makes
// one after the other, 1 ms apart. A send holds the output for its whole duration, so a selection
// that releases the output never cuts a send on another thread short.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Midi/MidiAssignmentConfig.h"
#include "wrapperlib/src/Midi/MidiDevices.h"
#include "wrapperlib/src/Midi/MidiOutQueue.h"
#include "wrapperlib/src/Midi/MidiPorts.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class IParamManager;
struct ParamDescriptor;

// A hardware synthesizer (a controller flagged "synth") is reached through the MIDI device layer
// (MidiDevices): selecting one subscribes the manager to the device's input, follows the layer's
// arrivals and removals, and takes the output the layer opened for the device.
class OutputMidiManager : public IParamListener,
                          public MidiDevices::ConnectionListener,
                          public IMidiInputListener
{
public:
    // Index of an action's type in the handler table.
    enum ActionType : std::uint32_t
    {
        kSetValue = 0,
        kSetLed = 1,
        kSetLedColor = 2,
        kLcd = 3,
        kSendCurrentValues = 4,
        kRpn = 5,
        kNrpn = 6,
        kActionTypeCount = 7,
    };
    static constexpr std::uint32_t kNoParam = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMaxProtocolVersion = 2;
    // Transmit modes of an action.
    static constexpr std::uint32_t kTransmitNormal = 0;
    static constexpr std::uint32_t kTransmitFromCC = 1;
    static constexpr std::uint32_t kTransmitOnlyFromCC = 2;
    // Flag bit 0 of a controller: show moved parameters on the keyboard's display.
    static constexpr std::uint32_t kFlagDisplayValues = 1;

    struct ActionDesc
    {
        std::uint32_t type = kSetValue;
        std::uint32_t version = 0;
        std::uint32_t paramId = kNoParam; // kNoParam for an init action
        std::int32_t itemId = 0;          // 0: the action uses its item list
        std::vector<std::int32_t> items;  // an entry 0 switches every other item off
        std::int32_t onValue = -1;        // 0..127, -1 when not given
        std::uint32_t transmitMode = kTransmitNormal;
        // Steady-clock nanoseconds of the parameter's last change made by the controller itself.
        std::int64_t lastControllerInputTime = 0;
    };

    struct ControllerDesc
    {
        std::string name;
        std::vector<std::string> outputNames;
        std::vector<std::string> inputNames;
        std::vector<ActionDesc> paramActions;
        std::vector<ActionDesc> initActions;
        bool openOutput = true;
        bool synth = false;
        bool midiForward = false; // stored only
        bool substringMatch = false;
        std::uint32_t flags = 0;
    };

    using ParamNameResolver = std::function<std::int32_t(const std::string&)>;
    // Receives a control change a hardware synthesizer sent: its controller number and its value
    // as 0..1.
    using ControlChangeSink = std::function<void(std::int32_t controller, double normalized)>;
    // The descriptor of a parameter id, or null; the RPN and NRPN encodings read it.
    using DescriptorLookup = std::function<const ParamDescriptor*(std::uint32_t)>;

    // The echo window: a change the controller itself made is not sent back to it this long.
    static constexpr std::int64_t kEchoWindowNs = 50'000'000;
    // The origin of a change a MIDI controller made through MIDI learn. Changes of origins
    // kOriginHostDirect and kOriginDisplayOnly reach only hardware synthesizers.
    static constexpr std::int32_t kOriginMidiController = 5;
    // Steady-clock nanoseconds.
    using Clock = std::function<std::int64_t()>;
    // True while a preset or a slot is loading: nothing is sent to a synthesizer then.
    using LoadingCheck = std::function<bool()>;

    // Three bytes after F0 in every SysEx message: 0x7D (non-commercial use) and two of ours.
    static constexpr std::array<std::uint8_t, 3> kDefaultManufacturerId{0x7D, 0x5A, 0x50};
    // The name of the worker thread that makes the sends.
    static constexpr const char* kWorkerThreadName = "zeph midi out";

    // Makes the system's ports when the device search starts.
    using PortsMaker = std::function<std::shared_ptr<IMidiPorts>()>;

    // Without `ports`, the manager sees no device. Given ports are searched from the start.
    explicit OutputMidiManager(IParamManager& owner, std::shared_ptr<IMidiPorts> ports = nullptr);
    // The device search waits for StartDeviceSearch: until then the manager lists no device, opens
    // nothing and runs no worker, so a host that only scans the plug-in never reaches the MIDI
    // system. `makePorts` is called once, by the first StartDeviceSearch.
    OutputMidiManager(IParamManager& owner, PortsMaker makePorts);
    ~OutputMidiManager() override;
    OutputMidiManager(const OutputMidiManager&) = delete;
    OutputMidiManager& operator=(const OutputMidiManager&) = delete;

    static const char* ActionTypeText(std::uint32_t type);

    // ---- The description file ----------------------------------------------------------------

    // The default controller's name, then every controller's name in document order. Empty when
    // the file cannot be read or declares no controller (logged); a missing default throws.
    std::vector<std::string> ParseControllerNames(const std::string& path) const;
    // Reads and loads the file, then selects the default controller. A bad file is logged, leaves
    // no controller and rethrows the CException.
    bool LoadControllersFile(const std::string& path, const ParamNameResolver& resolver);
    // Replaces every controller with those under `root` (none when null) and selects the default.
    // Throws CException on the first rule broken; the list is then left as it was.
    bool LoadMIDIControllers(const XmlNode* root, const std::string& path, const ParamNameResolver& resolver);
    const std::vector<ControllerDesc>& GetControllers() const { return mControllers; }
    // Appends an "rpn" (or "nrpn") parameter action to the last controller named `controllerName`
    // for each assignment of `table` that is sent by action. Before listening starts.
    void AddRpnActionsFromAssignments(const JuceKestovaLib::MidiAssignmentConfig::RPNTable& table,
                                      const std::string& controllerName, bool nrpn);

    // ---- Selection -----------------------------------------------------------------------------

    // Makes the ports (a deferred search), starts the worker when listening has started, and
    // answers FindControllerDevices. Only the first call searches; later ones answer nullopt.
    std::optional<std::string> StartDeviceSearch();
    // Any thread.
    bool IsDeviceSearchStarted() const { return mSearchStarted.load(); }

    // The first controller whose output names match a present output device, or "".
    std::string FindControllerDevices();
    // The first controller of that exact name, or the empty controller.
    const ControllerDesc& FindController(const std::string& name) const;
    void SetCurrentControllerByName(const std::string& name);
    // The controller that owns the input device `deviceName` becomes current (its output opened
    // when the machine has it); false, nothing changed, when no controller owns the name.
    bool SelectControllerByDeviceName(const std::string& deviceName);
    bool SetCurrentController(const ControllerDesc& desc, const std::vector<std::string>& deviceNames,
                              const std::string& inputDeviceName, const std::string& outputDeviceName);
    const std::string& GetCurrentControllerName() const { return mCurrentControllerName; }
    const std::string& GetCurrentInputDeviceName() const { return mCurrentInputDeviceName; }
    const std::string& GetCurrentOutputDeviceName() const { return mCurrentOutputDeviceName; }
    // Whether the current controller shows moved parameters on its display.
    bool ShowsParamDisplay() const;

    // ---- Sending -------------------------------------------------------------------------------

    void SendAction(const ActionDesc& action, const ParamValue& value);
    // Sends the current value of every "set_value" and "set_led" parameter action.
    void SendCurrentValues();
    // The send-current-values trigger: counted, then sent.
    void SendAllValues();
    std::int32_t GetSendAllValuesCount() const { return mSendAllValuesCount; }
    bool HasOutput() const;

    // The input thread: a control change (any channel) of the subscribed synthesizer becomes a
    // change of the matching MIDI-CC helper parameter; other messages are ignored.
    void HandleIncomingMidiMessage(const juce::MidiMessage& message) override;
    // The device layer opened or closed a device (message thread): a synthesizer's output is taken
    // again, or released when its device went.
    void MidiDevicesChanged() override;
    // Whether the device layer was reached (a synthesizer was selected).
    bool IsDeviceLayerReferenced() const { return mDevices.IsTaken(); }
    MidiInputHandler GetMidiInputHandler()
    {
        return [this](const juce::MidiMessage& message) { HandleIncomingMidiMessage(message); };
    }
    void SetControlChangeSink(ControlChangeSink sink) { mControlChanges = std::move(sink); }

    // Any thread, never waits nor allocates: runs the current controller's actions on the
    // parameter and queues what they send.
    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin);
    void OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override
    {
        ParamChangedNotification(paramId, value, origin);
    }
    // Listens to every parameter an action of any controller names, and starts the worker.
    void StartListening();
    void StopListening();
    // Tests: waits (up to `timeout`) until every queued send was made; false on time-out.
    bool WaitForQueuedSends(std::chrono::milliseconds timeout) const;
    // Sends the queue refused because it was full.
    std::uint64_t GetDroppedSends() const { return mDroppedSends.load(); }
    void SetClock(Clock clock) { mClock = std::move(clock); }
    void SetLoadingCheck(LoadingCheck check) { mIsLoading = std::move(check); }

    // ---- Settings and what the encodings read --------------------------------------------------

    IParamManager& GetOwner() const { return mOwner; }
    void SetDescriptorLookup(DescriptorLookup lookup) { mDescriptors = std::move(lookup); }
    const ParamDescriptor* GetDescriptor(std::uint32_t paramId) const;
    void SetManufacturerId(const std::array<std::uint8_t, 3>& id) { mManufacturerId = id; }
    const std::array<std::uint8_t, 3>& GetManufacturerId() const { return mManufacturerId; }

private:
    // Readers of one action; `controller` names every message.
    std::uint32_t ParseActionType(const XmlNode* node, const ControllerDesc& controller) const;
    std::uint32_t ParseProtocolVersion(const XmlNode* node, std::uint32_t type, const ControllerDesc& controller) const;
    std::uint32_t ParseActionParam(const XmlNode* node, const ControllerDesc& controller,
                                   const ParamNameResolver& resolver) const;
    void ParseActionItems(const XmlNode* node, ActionDesc& action, std::uint32_t type, std::uint32_t version,
                          const std::string& paramName, const ControllerDesc& controller) const;
    void ParseControllerActions(const XmlNode* node, ControllerDesc& controller,
                                const ParamNameResolver& resolver) const;
    ControllerDesc ParseController(const XmlNode* node, const std::string& path,
                                   const ParamNameResolver& resolver) const;
    void ReleaseOutput();
    void SetOutput(std::shared_ptr<IMidiOutputPort> output);
    // Any thread; false when the queue is full (counted).
    bool Queue(const ActionDesc& action, const ParamValue& value, bool synth);
    void StartWorker();
    void StopWorker();
    void RunWorker();
    std::int64_t Now() const;
    std::shared_ptr<IMidiOutputPort> CurrentOutput() const;

    IParamManager& mOwner;
    std::shared_ptr<IMidiPorts> mPorts;
    PortsMaker mMakePorts;
    std::atomic<bool> mSearchStarted{true};
    bool mListening = false;
    std::string mCurrentControllerName;
    std::string mCurrentInputDeviceName;
    std::string mCurrentOutputDeviceName;
    std::vector<ControllerDesc> mControllers;
    ControllerDesc mEmptyController;
    // A selected name the file does not describe: no device, no action.
    ControllerDesc mUnlistedController;
    // What senders on other threads read: the selected description (an element of the list, the
    // empty or the unlisted one) and whether an output is open.
    std::atomic<const ControllerDesc*> mCurrent{nullptr};
    std::atomic<bool> mOutputOpen{false};
    // Guards the handle only: a send copies it and keeps the port alive while it sends.
    mutable std::mutex mOutputLock;
    std::shared_ptr<IMidiOutputPort> mOutput;
    DescriptorLookup mDescriptors;
    std::array<std::uint8_t, 3> mManufacturerId = kDefaultManufacturerId;
    std::int32_t mSendAllValuesCount = 0;
    Clock mClock;
    LoadingCheck mIsLoading;
    ControlChangeSink mControlChanges;

    // A queued send. Action descriptions stay put while the worker runs (the list is loaded
    // before listening starts and never while it goes on).
    struct QueuedSend
    {
        static constexpr std::size_t kMaxBytes = 64; // a display text: two lines of 16 and a line feed
        const ActionDesc* action = nullptr;
        bool synth = false;
        bool data = false;
        float number = 0.0f;
        std::uint8_t count = 0;
        std::array<std::uint8_t, kMaxBytes> bytes{};
    };
    MidiOutQueue<QueuedSend, 1024> mQueue;
    std::counting_semaphore<> mWake{0};
    std::atomic<bool> mStopWorker{false};
    // Read by senders on any thread (the worker included); the thread object is the message thread's.
    std::atomic<bool> mWorkerRunning{false};
    std::atomic<std::uint64_t> mQueued{0};
    std::atomic<std::uint64_t> mSent{0};
    std::atomic<std::uint64_t> mDroppedSends{0};
    std::thread mWorker;
    std::vector<std::uint32_t> mListenedParams;
    // Taken when a synthesizer is first selected; given back last.
    CRefCountedSingleton<MidiDevices>::DeferredRef mDevices;
    bool mFollowingDevices = false;
};

} // namespace Kestova::WrapperLib
