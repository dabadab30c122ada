/*
 * Turns USB arrivals and removals into opened or closed MIDI ports and hands incoming messages to
 * subscribers. A USB event sets the entry's flags under the table lock; a change step, posted or
 * run directly, then detects and opens the ports or closes them, and tells the connection
 * listeners. Detection opens inputs with a temporary probe, searches by port name first and by
 * identity reply second, and yields port indices. Where both locks are needed, the table lock is
 * taken before the subscriber lock. Listeners are called with neither held.
 */
#include "wrapperlib/src/Midi/MidiDevices.h"

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Midi/AlsaMidiPorts.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <thread>

namespace Kestova::WrapperLib {

// ---- MidiDevices ---------------------------------------------------------------------------------

MidiDevices::MidiDevices() : mToken(std::make_shared<Token>(Token{this}))
{
    // The token is made in the initialiser list, so it exists before the first USB event can reach
    // PostChange.
    LinuxUsbDeviceManager::GetInstance()->AddListener(this);
}

MidiDevices::~MidiDevices()
{
    if (LinuxUsbDeviceManager::HasInstance())
        LinuxUsbDeviceManager::GetInstance()->RemoveListener(this);
    // Posted changes still on their way find the instance gone.
    mToken.reset();
    // The inputs are moved out under mLock and destroyed after it is released, so no port is torn
    // down here while the table is locked.
    std::vector<std::shared_ptr<IMidiInputPort>> inputs;
    {
        std::lock_guard lock(mLock);
        for (Entry& entry : mEntries) {
            inputs.push_back(std::move(entry.info.input));
            entry.info.output.reset();
        }
    }
    // Their callbacks reach this object: they stop before it goes.
    inputs.clear();
}

void MidiDevices::AddDevice(DeviceInfo device)
{
    // Both locks are needed: a growing vector may move the entries, and Forward reads them under
    // the subscriber lock alone.
    std::lock_guard lock(mLock);
    std::lock_guard subscribers(mSubscriberLock);
    mEntries.push_back(Entry{std::move(device), std::make_shared<const std::vector<IMidiInputListener*>>()});
}

const MidiDevices::DeviceInfo* MidiDevices::Subscribe(IMidiInputListener* listener, const std::string& deviceName)
{
    std::lock_guard lock(mLock);
    for (Entry& entry : mEntries) {
        // The entry's name is looked for inside the given one, not the reverse: an entry "Key 49"
        // matches "Key 49 MIDI 1". The first match in table order wins, and an entry with an empty
        // name matches any request.
        if (deviceName.find(entry.info.name) == std::string::npos)
            continue;
        std::lock_guard subscribers(mSubscriberLock);
        if (std::find(entry.subscribers->begin(), entry.subscribers->end(), listener) != entry.subscribers->end()) {
            KLOG_WHEN_ENABLED("midi", LOG_WARNING, "Trying to re-subscribe to a midi callback for device ", deviceName);
            return &entry.info;
        }
        // Copied, extended and swapped in rather than changed in place: Forward may be looping
        // over the old list on the input thread, and its own shared pointer keeps that list alive
        // and unchanged.
        auto list = std::make_shared<std::vector<IMidiInputListener*>>(*entry.subscribers);
        list->push_back(listener);
        entry.subscribers = std::move(list);
        return &entry.info;
    }
    if (std::find(mUnknownNamesLogged.begin(), mUnknownNamesLogged.end(), deviceName) == mUnknownNamesLogged.end()) {
        mUnknownNamesLogged.push_back(deviceName);
        KLOG_WHEN_ENABLED("midi", LOG_WARNING, "Trying to subscribe a midi callback from unknown device ", deviceName);
    }
    return nullptr;
}

void MidiDevices::Unsubscribe(IMidiInputListener* listener)
{
    std::lock_guard lock(mLock);
    std::lock_guard subscribers(mSubscriberLock);
    // A listener may be subscribed to several devices, so the whole table is gone through; a list
    // without it is replaced by an equal copy.
    for (Entry& entry : mEntries) {
        auto list = std::make_shared<std::vector<IMidiInputListener*>>(*entry.subscribers);
        list->erase(std::remove(list->begin(), list->end(), listener), list->end());
        entry.subscribers = std::move(list);
    }
}

// Matches the whole name, unlike Subscribe. Null means either that no entry has the name or that
// its output is not open. The returned reference keeps the port alive for the caller even after
// CloseDevice drops the table's own.
std::shared_ptr<IMidiOutputPort> MidiDevices::GetMidiOutput(const std::string& name) const
{
    std::lock_guard lock(mLock);
    for (const Entry& entry : mEntries)
        if (entry.info.name == name)
            return entry.info.output;
    return nullptr;
}

std::optional<MidiDevices::DeviceInfo> MidiDevices::FindDevice(const std::string& name) const
{
    std::lock_guard lock(mLock);
    for (const Entry& entry : mEntries) {
        if (entry.info.name != name)
            continue;
        DeviceInfo copy = entry.info;
        // The input calls back into this object: it stays here.
        copy.input.reset();
        return copy;
    }
    return std::nullopt;
}

std::string MidiDevices::GetCurrentDeviceName() const
{
    std::lock_guard lock(mLock);
    return mCurrentDeviceName;
}

void MidiDevices::AddConnectionListener(ConnectionListener* listener)
{
    std::lock_guard lock(mLock);
    mConnectionListeners.push_back(listener);
}

void MidiDevices::RemoveConnectionListener(ConnectionListener* listener)
{
    std::lock_guard lock(mLock);
    mConnectionListeners.erase(std::remove(mConnectionListeners.begin(), mConnectionListeners.end(), listener),
                               mConnectionListeners.end());
}

void MidiDevices::SetPorts(std::shared_ptr<IMidiPorts> ports)
{
    std::lock_guard lock(mLock);
    // A detection already under way holds its own reference to the previous ports, so the new ones
    // are used from the next detection on.
    mPorts = std::move(ports);
}

// The caller must hold mLock, as nothing is locked here. Entries of another vendor are skipped and
// the search goes on past them. Within an entry list A is searched before list B, so an id in both
// counts as A. An id found in list B of the second entry gives {1, true}.
std::optional<std::pair<std::size_t, bool>> MidiDevices::FindByUsbId(std::uint16_t vendorId, std::uint16_t productId) const
{
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const DeviceInfo& info = mEntries[i].info;
        if (info.vendorId != vendorId)
            continue;
        if (std::find(info.productIdsA.begin(), info.productIdsA.end(), productId) != info.productIdsA.end())
            return std::pair{i, false};
        if (std::find(info.productIdsB.begin(), info.productIdsB.end(), productId) != info.productIdsB.end())
            return std::pair{i, true};
    }
    return std::nullopt;
}

void MidiDevices::DeviceConnected(std::uint16_t vendorId, std::uint16_t productId, bool synchronous)
{
    {
        std::lock_guard lock(mLock);
        const auto found = FindByUsbId(vendorId, productId);
        if (!found)
            return;
        DeviceInfo& info = mEntries[found->first].info;
        // A repeated report of a device already marked as connected stops here and starts no
        // second detection.
        if (info.connected)
            return;
        info.connected = true;
        info.variantB = found->second;
        mCurrentDeviceName = info.name;
    }
    // Called after the inner scope has released mLock: in the synchronous case OnChange locks the
    // same non-recursive mutex on this very thread.
    PostChange(synchronous);
}

void MidiDevices::DeviceDisconnected(std::uint16_t vendorId, std::uint16_t productId)
{
    {
        std::lock_guard lock(mLock);
        const auto found = FindByUsbId(vendorId, productId);
        if (!found)
            return;
        DeviceInfo& info = mEntries[found->first].info;
        // Set before the change is posted, because OnChange reads this flag to choose between
        // opening and closing.
        info.connected = false;
        info.variantB = false;
        mCurrentDeviceName = info.name;
    }
    PostChange(false);
}

void MidiDevices::PostChange(bool synchronous)
{
    if (synchronous) {
        OnChange();
        return;
    }
    // Only a weak pointer is captured, so a waiting message neither keeps the token alive nor
    // relies on `this` being valid.
    const bool posted = juce::MessageManager::callAsync([weak = std::weak_ptr<Token>(mToken)] {
        const std::shared_ptr<Token> token = weak.lock();
        if (!token)
            return;
        // Held for the call: a reference given back meanwhile cannot delete the table under it.
        Ref reference;
        if (CSingleton<MidiDevices>::GetInstance() == token->owner)
            token->owner->OnChange();
    });
    if (!posted)
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "a MIDI device change could not reach the message thread");
}

// The change carries no data: the device and its state are read from the table when it runs. If a
// device is plugged in and pulled out before the first of the two messages runs, both find it
// disconnected, and the second close has nothing left to release.
void MidiDevices::OnChange()
{
    std::optional<std::size_t> index;
    bool connected = false;
    {
        std::lock_guard lock(mLock);
        for (std::size_t i = 0; i < mEntries.size(); ++i) {
            if (mEntries[i].info.name == mCurrentDeviceName) {
                index = i;
                connected = mEntries[i].info.connected;
                break;
            }
        }
    }
    if (!index)
        return;
    if (connected) {
        // A detection that finds no ports ends the change here, and the connection listeners are
        // not told.
        if (!DetectAndOpen(*index))
            return;
    } else {
        CloseDevice(*index);
    }
    std::vector<ConnectionListener*> listeners;
    {
        std::lock_guard lock(mLock);
        // Copied so that the calls below run unlocked: a listener may well call FindDevice or
        // RemoveConnectionListener, which take mLock themselves.
        listeners = mConnectionListeners;
    }
    for (ConnectionListener* listener : listeners)
        listener->MidiDevicesChanged();
}

void MidiDevices::CloseDevice(std::size_t index)
{
    std::shared_ptr<IMidiInputPort> input;
    {
        std::lock_guard lock(mLock);
        Entry& entry = mEntries[index];
        if (entry.info.input != nullptr)
            KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Close device ", entry.info.name);
        // Moving leaves the entry's pointer null, so closing twice does no harm, and the table's
        // reference is given up at the reset below, outside the lock.
        input = std::move(entry.info.input);
        entry.info.output.reset();
    }
    input.reset();
}

bool MidiDevices::DetectAndOpen(std::size_t index)
{
    DeviceInfo device;
    std::shared_ptr<IMidiPorts> ports;
    {
        std::lock_guard lock(mLock);
        // Detection works on a copy because it can sleep for seconds and must not hold mLock
        // meanwhile. The copy's port references are dropped so that it does not prolong the life
        // of ports opened earlier.
        device = mEntries[index].info;
        device.input.reset();
        device.output.reset();
        if (mPorts == nullptr)
            mPorts = std::make_shared<AlsaMidiPorts>();
        ports = mPorts;
    }
    const IdentityExpectation expected{mManufacturerId, device.family, device.model};
    std::optional<HWDetector::Result> found;
    {
        // The detector lives in this block only: its destructor closes the probing inputs before
        // the chosen one is opened again below with its lasting callback.
        HWDetector detector(*ports, device, expected, mTiming);
        // An empty name would be found in every port name, so such a device goes straight to the
        // identity request.
        if (!device.name.empty())
            found = detector.DetectByName();
        if (!found)
            found = detector.DetectByIdentity();
    }
    if (!found) {
        // A failed search also releases the ports that an earlier detection may have left in the
        // entry.
        CloseDevice(index);
        return false;
    }
    std::shared_ptr<IMidiInputPort> input;
    if (found->inputIndex) {
        const std::size_t at = *found->inputIndex;
        // The callback keeps the entry's index, since a reference would dangle once AddDevice
        // makes the vector grow. It also keeps `this`, which is why the destructor closes the
        // inputs.
        input = ports->OpenInput(at, [this, index](const juce::MidiMessage& message) { Forward(index, message); });
        // Listed afresh for the log line alone; the list may have become shorter since the
        // detection, hence the bounds test.
        const std::vector<std::string> names = ports->GetInputNames();
        if (input != nullptr)
            KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "[HWDetector] Open device ", at, " : ", at < names.size() ? names[at] : "");
        else
            KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "[HWDetector] Unable to open ", at);
    }
    std::shared_ptr<IMidiOutputPort> output = ports->OpenOutput(found->outputIndex);
    std::lock_guard lock(mLock);
    // Either pointer can be null if its port did not open. The result is true all the same: it
    // says that the ports were located.
    mEntries[index].info.input = std::move(input);
    mEntries[index].info.output = std::move(output);
    return true;
}

// Runs for each incoming message. The lock is held just long enough to copy the shared pointer, so
// a slow listener does not block Subscribe, and a listener may itself subscribe or unsubscribe
// during the call.
void MidiDevices::Forward(std::size_t index, const juce::MidiMessage& message)
{
    std::shared_ptr<const std::vector<IMidiInputListener*>> subscribers;
    {
        std::lock_guard lock(mSubscriberLock);
        subscribers = mEntries[index].subscribers;
    }
    for (IMidiInputListener* listener : *subscribers)
        listener->HandleIncomingMidiMessage(message);
}

// ---- HWDetector ----------------------------------------------------------------------------------

HWDetector::HWDetector(IMidiPorts& ports, const MidiDevices::DeviceInfo& device, const IdentityExpectation& expected,
                       const DetectionTiming& timing)
    : mPorts(ports), mDevice(device), mExpected(expected), mTiming(timing)
{
    // The names are listed first: OpenInputs loops over mInputNames, and the probe callbacks may
    // read them as soon as an input is open.
    mOutputNames = mPorts.GetOutputNames();
    mInputNames = mPorts.GetInputNames();
    OpenInputs();
}

HWDetector::~HWDetector()
{
    // Done in the destructor body, while the members used by the callbacks still exist; the
    // atomics are declared after mInputs and would otherwise be destroyed before it.
    CloseInputs();
}

void HWDetector::OpenInputs()
{
    for (std::size_t i = 0; i < mInputNames.size(); ++i) {
        auto input = mPorts.OpenInput(i, [this, i](const juce::MidiMessage& message) { OnProbeMessage(i, message); });
        if (input != nullptr)
            KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "[Detection] Open device ", i, " : ", mInputNames[i]);
        else
            KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "[Detection] Unable to open ", i, " : ", mInputNames[i]);
        mInputs.push_back(std::move(input));
    }
}

void HWDetector::CloseInputs()
{
    for (std::size_t i = 0; i < mInputs.size(); ++i) {
        if (mInputs[i] == nullptr)
            continue;
        KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "[Detection] Close device : ", i < mInputNames.size() ? mInputNames[i] : "");
        mInputs[i].reset();
    }
    mInputs.clear();
}

// Lists the ports up to nameRounds times with a pause after each unsuccessful round, so that ports
// showing up a little later than the USB arrival are still found. With the default timing that is
// 5 pauses of 100 ms, half a second, before it gives up.
std::optional<HWDetector::Result> HWDetector::DetectByName()
{
    bool outputFound = false;
    bool inputFound = false;
    Result result;
    for (int round = 0; round < mTiming.nameRounds; ++round) {
        // The inputs go first: their callbacks read the names.
        CloseInputs();
        mOutputNames = mPorts.GetOutputNames();
        mInputNames = mPorts.GetInputNames();
        if (!outputFound) {
            for (std::size_t i = 0; i < mOutputNames.size(); ++i) {
                // Opened as a test only: the temporary port is released at once, and an output
                // that does not open is passed over even if its name matches.
                if (mPorts.OpenOutput(i) == nullptr)
                    continue;
                if (mOutputNames[i].find(mDevice.name) != std::string::npos) {
                    result.outputIndex = i;
                    outputFound = true;
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < mInputNames.size(); ++i) {
            auto input = mPorts.OpenInput(i, [this, i](const juce::MidiMessage& message) { OnProbeMessage(i, message); });
            if (input == nullptr) {
                KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "[Detection] Unable to open ", i, " : ", mInputNames[i]);
                mInputs.push_back(nullptr);
                continue;
            }
            KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "[Detection] Open device ", i, " : ", mInputNames[i]);
            mInputs.push_back(std::move(input));
            if (!inputFound && mInputNames[i].find(mDevice.name) != std::string::npos) {
                result.inputIndex = i;
                inputFound = true;
                break;
            }
        }
        if (outputFound && inputFound)
            return result;
        std::this_thread::sleep_for(mTiming.step);
    }
    return std::nullopt;
}

// Sends the request to one output after another and polls; the answers come in through
// OnProbeMessage on the open inputs. A silent output takes attempts * steps * step, with the
// defaults 5 * 10 * 100 ms = 5 seconds, before the next is tried.
std::optional<HWDetector::Result> HWDetector::DetectByIdentity()
{
    for (std::size_t i = 0; i < mOutputNames.size(); ++i) {
        std::shared_ptr<IMidiOutputPort> output = mPorts.OpenOutput(i);
        if (output == nullptr)
            continue;
        for (int attempt = 0; attempt < mTiming.attempts; ++attempt) {
            // Cleared before the request goes out, since a reply arriving during Send would
            // otherwise be wiped. Each attempt needs this, as OnProbeMessage drops messages while
            // the flag is set.
            mResponded.store(false, std::memory_order_release);
            output->Send(kIdentityRequest.data(), kIdentityRequest.size());
            bool responded = mResponded.load(std::memory_order_acquire);
            for (int step = 0; step < mTiming.steps && !responded; ++step) {
                std::this_thread::sleep_for(mTiming.step);
                responded = mResponded.load(std::memory_order_acquire);
            }
            if (!responded) {
                KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "No product responded !");
                continue;
            }
            // Relaxed order is enough: the acquire load that saw the flag pairs with the release
            // store in OnProbeMessage.
            const std::uint8_t answer = mResult.load(std::memory_order_relaxed);
            // The marker for a foreign product. Asking the same output again would bring the same
            // answer, so the search moves on to the next one.
            if (answer == 0xFF) {
                KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Bad product responded !");
                break;
            }
            // With a device id of 0x02, answers 0x02 and 0x7F are accepted. An answer of 0x05 is
            // logged and asked for again until the attempts run out.
            if (answer == mDevice.deviceId || answer == kAllCallDeviceId) {
                Result result;
                result.outputIndex = i;
                const std::size_t source = mSource.load(std::memory_order_relaxed);
                if (source < mInputs.size())
                    result.inputIndex = source;
                return result;
            }
            KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Good Product - Bad id !");
        }
    }
    return std::nullopt;
}

void HWDetector::OnProbeMessage(std::size_t input, const juce::MidiMessage& message)
{
    // A reply is already waiting to be read; later messages are dropped until DetectByIdentity
    // clears the flag for its next request.
    if (mResponded.load(std::memory_order_acquire))
        return;
    const auto* bytes = message.getRawData();
    const IdentityReply reply = CheckIdentityReply(bytes, static_cast<std::size_t>(message.getRawDataSize()), mExpected);
    // Notes and other unrelated messages leave the flag down, so the detecting thread goes on
    // waiting.
    if (reply.verdict == IdentityVerdict::kNotAReply)
        return;
    if (reply.verdict == IdentityVerdict::kOurProduct) {
        mResult.store(reply.deviceId, std::memory_order_relaxed);
        mSource.store(input, std::memory_order_relaxed);
        KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Good detection for device ", input < mInputNames.size() ? mInputNames[input] : "");
    } else {
        // The source is left as it was, because DetectByIdentity does not read it after this
        // marker.
        mResult.store(0xFF, std::memory_order_relaxed);
    }
    mResponded.store(true, std::memory_order_release);
}

} // namespace Kestova::WrapperLib
