/*
 * Turns parameter changes into MIDI messages for the selected controller or synthesizer.
 * SetCurrentController publishes a description through mCurrent and opens its output;
 * ParamChangedNotification, on whichever thread changes a parameter, picks the matching actions
 * and queues them, and one worker thread passes them to SendAction, which calls the handler for
 * the action's type and protocol version. The output is shared under mOutputLock, with mOutputOpen
 * as a lock-free hint. Queued sends and mCurrent hold pointers into the controller list, so its
 * descriptions must stay in place while sends can happen.
 */
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Midi/ControllerMessages.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include <pthread.h>

namespace Kestova::WrapperLib {

namespace {

// With substring set, the described name is looked for inside the device's name: "Keys" matches
// "Keys MIDI 1", but not the other way round.
bool NameMatches(const std::string& device, const std::string& name, bool substring)
{
    return substring ? device.find(name) != std::string::npos : device == name;
}

} // namespace

OutputMidiManager::OutputMidiManager(IParamManager& owner, std::shared_ptr<IMidiPorts> ports)
    : mOwner(owner)
    , mPorts(ports ? std::move(ports) : std::make_shared<NoMidiPorts>())
{
    // Other methods dereference mCurrent without a null check, so it points to the empty
    // description from the start.
    mCurrent.store(&mEmptyController);
}

// Defers making the ports to StartDeviceSearch; until then NoMidiPorts answers with empty lists.
OutputMidiManager::OutputMidiManager(IParamManager& owner, PortsMaker makePorts)
    : mOwner(owner)
    , mPorts(std::make_shared<NoMidiPorts>())
    , mMakePorts(std::move(makePorts))
    , mSearchStarted(false)
{
    mCurrent.store(&mEmptyController);
}

// No value means that the search had already been started; an empty string means that it ran and
// matched no controller.
std::optional<std::string> OutputMidiManager::StartDeviceSearch()
{
    if (mSearchStarted.load())
        return std::nullopt;
    mSearchStarted.store(true);
    if (mMakePorts) {
        // A maker that returns null leaves NoMidiPorts in place.
        if (std::shared_ptr<IMidiPorts> made = mMakePorts())
            mPorts = std::move(made);
        mMakePorts = nullptr;
    }
    // The worker needs both listening and a started search; whichever of the two comes second
    // starts it.
    if (mListening)
        StartWorker();
    return FindControllerDevices();
}

OutputMidiManager::~OutputMidiManager()
{
    // The worker is joined first because it uses this object's members until it ends.
    StopWorker();
    if (mDevices.IsTaken()) {
        mDevices->RemoveConnectionListener(this);
        mDevices->Unsubscribe(this);
    }
    ReleaseOutput();
}

void OutputMidiManager::MidiDevicesChanged()
{
    const ControllerDesc& current = *mCurrent.load(std::memory_order_acquire);
    // Only a synthesizer's output comes from the device layer: a keyboard's stays as it is.
    if (!current.synth)
        return;
    // A device the layer does not know leaves the output unchanged; only a known, disconnected one
    // releases it.
    const std::optional<MidiDevices::DeviceInfo> device = mDevices->FindDevice(mDevices->GetCurrentDeviceName());
    if (!device)
        return;
    if (device->connected)
        SetOutput(mDevices->GetMidiOutput(mCurrentControllerName));
    else
        ReleaseOutput();
}

std::int64_t OutputMidiManager::Now() const
{
    if (mClock)
        return mClock();
    // A steady clock keeps the echo window in ParamChangedNotification unaffected by changes to
    // the system time.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void OutputMidiManager::SetOutput(std::shared_ptr<IMidiOutputPort> output)
{
    const std::lock_guard<std::mutex> guard(mOutputLock);
    mOutput = std::move(output);
    // Set under the lock so that it agrees with mOutput; a null output counts as closed.
    mOutputOpen.store(mOutput != nullptr);
}

// Returns a counted copy, which keeps the port alive after the lock is released.
std::shared_ptr<IMidiOutputPort> OutputMidiManager::CurrentOutput() const
{
    const std::lock_guard<std::mutex> guard(mOutputLock);
    return mOutput;
}

bool OutputMidiManager::HasOutput() const
{
    return CurrentOutput() != nullptr;
}

void OutputMidiManager::ReleaseOutput()
{
    // Declared outside the locked block: if this is the last reference, the port closes after the
    // lock is given up, and senders do not wait for it.
    std::shared_ptr<IMidiOutputPort> released;
    {
        const std::lock_guard<std::mutex> guard(mOutputLock);
        released.swap(mOutput);
        mOutputOpen.store(false);
    }
    // A send in progress on another thread holds its own reference: the port closes after it.
}

const ParamDescriptor* OutputMidiManager::GetDescriptor(std::uint32_t paramId) const
{
    return mDescriptors ? mDescriptors(paramId) : nullptr;
}

bool OutputMidiManager::ShowsParamDisplay() const
{
    return (FindController(mCurrentControllerName).flags & kFlagDisplayValues) != 0;
}

std::string OutputMidiManager::FindControllerDevices()
{
    const std::vector<std::string> devices = mPorts->GetOutputNames();
    for (const std::string& device : devices)
        KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Device found : ", device);
    // The order of the controller list decides, not that of the devices: if two controllers match,
    // the earlier one is returned. Nothing is selected here.
    for (const ControllerDesc& controller : mControllers)
        for (const std::string& name : controller.outputNames)
            for (const std::string& device : devices)
                if (NameMatches(device, name, controller.substringMatch))
                    return controller.name;
    return {};
}

// An unknown name yields mEmptyController itself, so callers can recognise it by its address.
const OutputMidiManager::ControllerDesc& OutputMidiManager::FindController(const std::string& name) const
{
    for (const ControllerDesc& controller : mControllers)
        if (controller.name == name)
            return controller;
    return mEmptyController;
}

void OutputMidiManager::SetCurrentControllerByName(const std::string& name)
{
    const ControllerDesc& found = FindController(name);
    if (&found != &mEmptyController) {
        SetCurrentController(found, mPorts->GetOutputNames(), "", "");
        return;
    }
    // A name the file does not describe still names the selection (the controller's special
    // cases go by it); like the empty controller it opens and sends nothing.
    ControllerDesc named = mEmptyController;
    named.name = name;
    SetCurrentController(named, mPorts->GetOutputNames(), "", "");
}

// Controllers are tried in list order, each first by exact input name and then, if it allows it,
// by substring. An earlier controller's substring match therefore wins over a later one's exact
// match. True means that a controller was selected, not that its output opened.
bool OutputMidiManager::SelectControllerByDeviceName(const std::string& deviceName)
{
    for (const ControllerDesc& controller : mControllers) {
        for (std::size_t i = 0; i < controller.inputNames.size(); ++i) {
            if (controller.inputNames[i] == deviceName) {
                // Inputs and outputs are paired by position. An input without a partner passes an
                // empty output name, which makes SetCurrentController look for a device itself.
                const std::string output = i < controller.outputNames.size() ? controller.outputNames[i] : std::string();
                SetCurrentController(controller, mPorts->GetOutputNames(), deviceName, output);
                return true;
            }
        }
        if (controller.substringMatch)
            for (const std::string& name : controller.inputNames)
                if (deviceName.find(name) != std::string::npos) {
                    SetCurrentController(controller, mPorts->GetOutputNames(), deviceName, deviceName);
                    return true;
                }
    }
    return false;
}

// Device names must be in the order of mPorts' output list, because a position found in them is
// passed to OpenOutput. True means that a device name matched; the port may still have failed to
// open.
bool OutputMidiManager::SetCurrentController(const ControllerDesc& desc, const std::vector<std::string>& deviceNames,
                                             const std::string& inputDeviceName, const std::string& outputDeviceName)
{
    // `desc` may be an element of the list; the list does not change here.
    KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "OutputMidiManager::SetCurrentController ", desc.name);
    std::string input = inputDeviceName;
    std::string output = outputDeviceName;
    // Selecting the same controller again keeps its present device while that is still listed,
    // where the search below could settle on another matching one.
    if (HasOutput() && desc.name == mCurrentControllerName && input.empty() && output.empty()) {
        for (const std::string& device : deviceNames) {
            if (device == mCurrentOutputDeviceName) {
                input = mCurrentInputDeviceName;
                output = mCurrentOutputDeviceName;
                break;
            }
        }
    }
    mCurrentControllerName = desc.name;
    // The published pointer must outlive this call, and desc may be a caller's local copy, so the
    // list's own element is used.
    const ControllerDesc* current = &FindController(desc.name);
    if (current == &mEmptyController && !desc.name.empty()) {
        // Senders on other threads read only its (empty) actions and flags, never its name.
        mUnlistedController.name = desc.name;
        current = &mUnlistedController;
    }
    // Release pairs with the acquire loads in the senders, which read the description without a
    // lock.
    mCurrent.store(current, std::memory_order_release);
    // Cleared before the early returns, so a failed selection leaves no device name and no output
    // of the previous controller behind.
    mCurrentInputDeviceName.clear();
    mCurrentOutputDeviceName.clear();
    ReleaseOutput();
    if (!desc.openOutput || desc.outputNames.empty())
        return false;

    std::optional<std::size_t> index;
    // Without a requested name, the first listed device that matches one of the output names is
    // taken.
    if (output.empty()) {
        for (std::size_t i = 0; i < deviceNames.size() && !index; ++i)
            for (const std::string& name : desc.outputNames)
                if (NameMatches(deviceNames[i], name, desc.substringMatch)) {
                    index = i;
                    input = output = deviceNames[i];
                    break;
                }
    } else {
        for (std::size_t i = 0; i < deviceNames.size() && !index; ++i)
            if (deviceNames[i] == output)
                index = i;
    }
    // A hardware synthesizer's output is the one the device layer opened for it (none while the
    // layer knows no such device).
    if (desc.synth) {
        // The connection listener is added once, however often a synthesizer is selected.
        if (!mFollowingDevices) {
            mFollowingDevices = true;
            mDevices->AddConnectionListener(this);
        }
        mDevices->Subscribe(this, mCurrentControllerName);
        SetOutput(mDevices->GetMidiOutput(mCurrentControllerName));
    }
    // A synthesizer keeps the output set above even when no listed name matches, but its init
    // actions are not sent.
    if (!index)
        return false;
    mCurrentInputDeviceName = input;
    mCurrentOutputDeviceName = output;
    if (!desc.synth)
        SetOutput(mPorts->OpenOutput(*index));
    // Init actions go out directly on this thread, not through the queue; without an open output
    // SendAction returns at once.
    for (const ActionDesc& action : desc.initActions)
        SendAction(action, ParamValue(1.0f));
    return true;
}

void OutputMidiManager::SendAction(const ActionDesc& action, const ParamValue& value)
{
    // Held for the whole send: a release on another thread closes the port only afterwards.
    const std::shared_ptr<IMidiOutputPort> output = CurrentOutput();
    if (!output)
        return;
    // Version and type are checked before they form the table index below, which must stay within
    // bounds.
    if (action.version != 1 && action.version != 2) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "OutputMidiManager: Unknown protocol version '", action.version, "'");
        return;
    }
    if (action.type >= kActionTypeCount) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "OutputMidiManager: Unknown action");
        return;
    }
    // Expands into many sends, so it has no handler of its own. SendCurrentValues skips this
    // action type and cannot call itself through it.
    if (action.type == kSendCurrentValues) {
        SendCurrentValues();
        return;
    }
    // The table holds two entries per type, one for each version: type 3 with version 2 gives 3 *
    // 2 + 2 - 1 = 7. A null entry marks a combination that is not supported.
    const ActionHandler handler = kActionHandlers[action.type * 2 + action.version - 1];
    if (handler == nullptr) {
        KLOG_WHEN_ENABLED("midi", LOG_ERROR, "OutputMidiManager: No action ", ActionTypeText(action.type),
                          " for protocol version ", action.version);
        return;
    }
    handler(*output, action, value, *this);
}

void OutputMidiManager::SendCurrentValues()
{
    const ControllerDesc& controller = *mCurrent.load(std::memory_order_acquire);
    for (const ActionDesc& action : controller.paramActions) {
        if (action.type != kSetValue && action.type != kSetLed)
            continue;
        ParamValue value;
        try {
            // An action may name a parameter that the owner does not have; it is skipped and the
            // rest still go out.
            value = mOwner.GetParam(action.paramId).GetValue();
        } catch (const std::out_of_range&) {
            continue;
        }
        // This can run on the worker itself. Queueing is still possible there because a full queue
        // refuses the send and does not wait for the worker to empty it.
        if (mWorkerRunning.load()) {
            // The worker keeps the keyboards' 1 ms between two messages.
            Queue(action, value, false);
            continue;
        }
        // With no worker the calling thread sends and makes the pause itself, so it is blocked for
        // at least 1 ms per value.
        SendAction(action, value);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Copies the value into a fixed-size record but keeps only a pointer to the action, which must
// stay valid until the worker has sent it. Data longer than kMaxBytes is cut.
bool OutputMidiManager::Queue(const ActionDesc& action, const ParamValue& value, bool synth)
{
    QueuedSend send;
    send.action = &action;
    send.synth = synth;
    if (value.HoldsData()) {
        send.data = true;
        send.count = static_cast<std::uint8_t>(std::min<std::uint64_t>(value.GetByteCount(), QueuedSend::kMaxBytes));
        std::memcpy(send.bytes.data(), value.GetDataBytes(), send.count);
    } else {
        send.number = value.GetFloat();
    }
    if (!mQueue.Push(send)) {
        // A refused send is counted only here, so WaitForQueuedSends does not wait for it.
        mDroppedSends.fetch_add(1);
        return false;
    }
    mQueued.fetch_add(1);
    // The worker takes at most one send per wake-up, so each push gives one.
    mWake.release();
    return true;
}

// Decides for each action of the current controller whether a change goes out. Several actions may
// use the same parameter, so the loop continues after a match.
void OutputMidiManager::ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    const ControllerDesc* controller = mCurrent.load(std::memory_order_acquire);
    // Changes of these two origins are passed on to synthesizers only.
    if ((origin == kOriginHostDirect || origin == kOriginDisplayOnly) && !controller->synth)
        return;
    if (!mOutputOpen.load())
        return;
    for (const ActionDesc& action : controller->paramActions) {
        if (action.paramId != paramId)
            continue;
        // Written here on any thread; the description itself never changes while listening.
        std::atomic_ref<std::int64_t> lastInput(const_cast<std::int64_t&>(action.lastControllerInputTime));
        // A movement that came from the controller is not sent back by a normal action; its time
        // is noted so that what follows from it can be held back too.
        if (origin == kOriginMidiController && action.transmitMode == kTransmitNormal) {
            lastInput.store(Now(), std::memory_order_relaxed);
            continue;
        }
        if (origin != kOriginMidiController && action.transmitMode == kTransmitOnlyFromCC)
            continue;
        // For a keyboard, a change from another origin is taken as an echo up to and including
        // kEchoWindowNs after the last input; one nanosecond later it is sent. Synthesizers have
        // no such window but receive nothing during loading.
        const std::int64_t elapsed = Now() - lastInput.load(std::memory_order_relaxed);
        if (!controller->synth) {
            if (elapsed <= kEchoWindowNs)
                continue;
        } else if (mIsLoading && mIsLoading()) {
            continue;
        }
        Queue(action, value, controller->synth);
    }
}

void OutputMidiManager::StartListening()
{
    // The parameters of all controllers are collected, so changing the selection needs no new
    // registration. The set removes duplicates: ids 5, 5 and 9 give two registrations, and a
    // change to 5 is not handled twice.
    std::set<std::uint32_t> ids;
    for (const ControllerDesc& controller : mControllers)
        for (const ActionDesc& action : controller.paramActions)
            ids.insert(action.paramId);
    for (const std::uint32_t id : ids) {
        try {
            mOwner.GetParam(id).AddListener(this);
            // Only successful registrations are recorded, for StopListening to undo.
            mListenedParams.push_back(id);
        } catch (const std::out_of_range&) {
            KLOG_WHEN_ENABLED("midi", LOG_ERROR, "OutputMidiManager: no parameter ", id, " to listen to");
        }
    }
    mListening = true;
    // Without a device search nothing is open: there is nothing to send yet.
    if (mSearchStarted.load())
        StartWorker();
}

// Listeners are removed before the worker stops, so that parameter changes no longer feed a queue
// without a reader.
void OutputMidiManager::StopListening()
{
    for (const std::uint32_t id : mListenedParams) {
        try {
            mOwner.GetParam(id).RemoveListener(this);
        } catch (const std::out_of_range&) {
        }
    }
    mListenedParams.clear();
    mListening = false;
    StopWorker();
}

void OutputMidiManager::StartWorker()
{
    // A joinable thread means that the worker already exists; assigning over it would terminate
    // the program.
    if (mWorker.joinable())
        return;
    // An earlier StopWorker leaves this flag set, and a new worker would end at its first wake-up.
    mStopWorker.store(false);
    mWorker = std::thread([this] { RunWorker(); });
    // Named for whoever lists the process's threads (a debugger, a host's diagnostics), before
    // this returns.
    ::pthread_setname_np(mWorker.native_handle(), kWorkerThreadName);
    mWorkerRunning.store(true);
}

void OutputMidiManager::StopWorker()
{
    if (!mWorker.joinable())
        return;
    // From here on SendCurrentValues sends directly and no longer queues.
    mWorkerRunning.store(false);
    // The flag must be set before the wake-up: the worker sleeps in acquire and looks at the flag
    // only after it.
    mStopWorker.store(true);
    mWake.release();
    mWorker.join();
    // Sends still queued are dropped with the worker.
    QueuedSend dropped;
    // Only one thread may pop, and after the join that is this one. The dropped sends count as
    // sent, or WaitForQueuedSends would run into its timeout.
    while (mQueue.Pop(dropped))
        mSent.fetch_add(1);
}

void OutputMidiManager::RunWorker()
{
    for (;;) {
        mWake.acquire();
        if (mStopWorker.load())
            return;
        QueuedSend send;
        // Wake-ups can outnumber the sends: those left over from a stopped worker find an empty
        // queue here and are used up harmlessly.
        if (!mQueue.Pop(send))
            continue;
        ParamValue value(send.number);
        // A data send replaces the number with its bytes.
        if (send.data)
            value.SetData(send.bytes.data(), send.count);
        SendAction(*send.action, value);
        // Counted after SendAction returns, so equal counters mean that the worker is done with
        // the sends, even where no output was open.
        mSent.fetch_add(1);
        // The keyboards need a pause between two messages; synthesizers do not.
        if (!send.synth)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Compares the two counters every millisecond. With 5 queued and 3 sent it keeps waiting; when
// they are equal it returns true, even for a zero timeout.
bool OutputMidiManager::WaitForQueuedSends(std::chrono::milliseconds timeout) const
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (mSent.load() != mQueued.load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void OutputMidiManager::SendAllValues()
{
    ++mSendAllValuesCount;
    SendCurrentValues();
}

} // namespace Kestova::WrapperLib

namespace Kestova::WrapperLib {

// Call it before StartListening: that collects the parameter ids once, and adding actions here can
// move those that queued sends point to.
void OutputMidiManager::AddRpnActionsFromAssignments(const JuceKestovaLib::MidiAssignmentConfig::RPNTable& table,
                                                     const std::string& controllerName, bool nrpn)
{
    ControllerDesc* controller = nullptr;
    for (ControllerDesc& candidate : mControllers)
        if (candidate.name == controllerName)
            controller = &candidate;
    if (controller == nullptr)
        return;
    for (const auto& [key, assignment] : table) {
        // A negative id means no parameter and would become a huge number in the unsigned paramId.
        if (!assignment.sendByAction || assignment.paramId < 0)
            continue;
        ActionDesc action;
        action.type = nrpn ? kNrpn : kRpn;
        action.version = 1;
        action.paramId = static_cast<std::uint32_t>(assignment.paramId);
        action.itemId = key;
        controller->paramActions.push_back(std::move(action));
    }
}

// Passes on control changes only, with the value scaled from 0..127 to 0..1: 64 becomes about
// 0.504. Other messages are ignored, as is everything while no receiver is set.
void OutputMidiManager::HandleIncomingMidiMessage(const juce::MidiMessage& message)
{
    if (!message.isController() || !mControlChanges)
        return;
    mControlChanges(message.getControllerNumber(), message.getControllerValue() * (1.0 / 127.0));
}

} // namespace Kestova::WrapperLib
