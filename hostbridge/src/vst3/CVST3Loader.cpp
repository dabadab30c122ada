/*
 * Creates the plug-in's processor and edit controller, connects them, and runs the audio and
 * parameter traffic between them and the host. For a block, SetupBuffers points the buses at the
 * host's channels and Process then calls the plug-in. Edits from the plug-in's editor enter one
 * ring that Process empties into the block's changes; the changes the processor puts out enter a
 * second ring that the host's timer empties into the controller. setupProcessing has to come
 * first, as it activates the component and starts that timer. The tables built by ScanParameters
 * translate between the plug-in's parameter ids and the indexes used on the host side.
 */
#include "hostbridge/src/vst3/CVST3Loader.h"

#include "hostbridge/src/BridgeLog.h"
#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/HostBridge_Parameters.h"

#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

namespace Kestova::HostBridge {

using namespace Steinberg;

namespace {

// The result carries a reference of its own, which the caller must give back through Release or
// release(). A null object gives null, so calls can be chained without a test.
template <typename Interface>
Interface* Query(FUnknown* object)
{
    if (object == nullptr)
        return nullptr;
    void* found = nullptr;
    if (object->queryInterface(Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
template <typename Interface>
void Release(Interface*& object)
{
    if (object != nullptr)
        object->release();
    object = nullptr;
}

// Takes a parameter index, not a VST 3 id: the host side knows parameters by their index written
// in decimal, so index 7 becomes "7".
std::string IdText(std::int32_t index)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", index);
    return text;
}

} // namespace

CVST3Loader::CVST3Loader(IPluginFactory* factory, const TUID classId, HostBridge_Parameters* parameters)
    : mParameters(parameters)
{
    mProgramChangeParams.fill(-1);
    mProgramChangeSteps.fill(0);
    // Both buffers need their final size before Initialize runs, because PrepareProcessData stores
    // their addresses in the channel arrays. Process never asks for more than kMaxBlockFrames, so
    // this length covers any block.
    mSilence.assign(kMaxBlockFrames, 0.0f);
    mScratch.assign(kMaxBlockFrames, 0.0f);
    if (factory == nullptr)
        return;
    void* created = nullptr;
    if (factory->createInstance(classId, Vst::IAudioProcessor::iid, &created) == kResultOk)
        mProcessor = static_cast<Vst::IAudioProcessor*>(created);
    if (mProcessor != nullptr) {
        // A plug-in made of one object answers for its controller here. Otherwise the component
        // names a second class, and the controller is created from that.
        mController = Query<Vst::IEditController>(mProcessor);
        if (mController == nullptr) {
            if (auto* component = Query<Vst::IComponent>(mProcessor)) {
                TUID controllerId;
                if (component->getControllerClassId(controllerId) == kResultOk) {
                    created = nullptr;
                    if (factory->createInstance(controllerId, Vst::IEditController::iid, &created) == kResultOk)
                        mController = static_cast<Vst::IEditController*>(created);
                }
                // Ends the temporary reference of this query; Initialize takes the lasting one for
                // mComponent.
                component->release();
            }
        }
    }
    Initialize();
}

// Brings the parts up in dependent order: component, controller, connection, state, then the
// tables and buses read from them. An early return leaves the tables and bus arrays unfilled. The
// flags set along the way tell the destructor which steps it has to undo.
bool CVST3Loader::Initialize()
{
    std::fputs("Init\n", stdout);
    mComponent = Query<Vst::IComponent>(mProcessor);
    mUnitInfo = Query<Vst::IUnitInfo>(mController);
    mMidiMapping = Query<Vst::IMidiMapping>(mController);
    // Also covers a processor that could not be created, since Query then gave null.
    if (mComponent == nullptr || mComponent->initialize(HostContext()) != kResultOk) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader: the plug-in's component did not initialise");
        return false;
    }
    mComponentInitialized = true;
    if (mController != nullptr) {
        auto* viaComponent = Query<Vst::IEditController>(mComponent);
        // If the component answers with the very same controller pointer, both are one object that
        // the call above has already initialised; a second initialize, and later a second
        // terminate, must not reach it.
        mControllerSeparate = viaComponent != mController;
        Release(viaComponent);
        if (mControllerSeparate && mController->initialize(HostContext()) != kResultOk) {
            CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader: the plug-in's controller did not initialise");
            // The destructor terminates a controller only while this flag is set, and this one
            // never came up.
            mControllerSeparate = false;
            return false;
        }
        mController->setComponentHandler(static_cast<Vst::IComponentHandler*>(this));
        // A single component is its own connection point and already holds its own state.
        if (mControllerSeparate) {
            mProcessorConnection = Query<Vst::IConnectionPoint>(mProcessor);
            mControllerConnection = Query<Vst::IConnectionPoint>(mController);
            // Messages need both ends, so a plug-in that offers one connection point only stays
            // unconnected.
            if (mProcessorConnection != nullptr && mControllerConnection != nullptr) {
                mProcessorConnection->connect(mControllerConnection);
                mControllerConnection->connect(mProcessorConnection);
                mConnected = true;
            }
            MemoryStream stream;
            if (mComponent->getState(&stream) == kResultOk) {
                // Writing the state left the stream's position at its end; without the rewind the
                // controller would find nothing to read.
                stream.seek(0, IBStream::kIBSeekSet, nullptr);
                mController->setComponentState(&stream);
            }
        }
    }
    ScanParameters();
    PrepareProcessData();
    BuildMidiMap();
    return true;
}

CVST3Loader::~CVST3Loader()
{
    // The teardown runs backwards through the set-up: stop processing, deactivate, leave the
    // timer, disconnect, terminate, and only then release the interfaces.
    if (mIsProcessing && mProcessor != nullptr)
        mProcessor->setProcessing(false);
    mIsProcessing = false;
    if (mActive && mComponent != nullptr)
        mComponent->setActive(false);
    mActive = false;
    std::fputs("Delete\n", stdout);
    // The loop holds a raw pointer to this object, and OnHostTimer uses the controller, so the
    // timer must go before either does.
    if (mTimerRunning && mTimerLoop != nullptr)
        mTimerLoop->RemoveTimer(this);
    mTimerRunning = false;
    mTimerLoop = nullptr;
    LogDroppedChanges();
    if (mConnected) {
        mProcessorConnection->disconnect(mControllerConnection);
        mControllerConnection->disconnect(mProcessorConnection);
    }
    Release(mProcessorConnection);
    Release(mControllerConnection);
    if (mController != nullptr) {
        // A controller that outlives this object through some other reference must not call back
        // into it.
        mController->setComponentHandler(nullptr);
        // A plug-in made of one object is terminated once, through mComponent below.
        if (mControllerSeparate)
            mController->terminate();
    }
    if (mComponentInitialized)
        mComponent->terminate();
    Release(mUnitInfo);
    Release(mMidiMapping);
    Release(mController);
    Release(mComponent);
    Release(mProcessor);
}

// Sizes the rings and change lists for the parameter count, fills both directions of the id table,
// and finds the bypass parameter and the program-change parameter of each MIDI channel.
void CVST3Loader::ScanParameters()
{
    const std::int32_t n = mController != nullptr ? std::max(mController->getParameterCount(), 0) : 0;
    // Room for two changes per parameter: 100 parameters give 200 entries. Rings that already have
    // this capacity are left alone.
    const auto ringSize = static_cast<std::size_t>(2 * n);
    if (mToProcessor.Capacity() != ringSize) {
        mToProcessor.Allocate(ringSize);
        mFromProcessor.Allocate(ringSize);
    }
    mInputChanges.SetMaxParameters(n);
    mOutputChanges.SetMaxParameters(n);
    mIdOfIndex.assign(static_cast<std::size_t>(n), 0);
    mIndexOfId.clear();
    mIndexOfId.reserve(static_cast<std::size_t>(n));
    std::vector<Vst::ParameterInfo> programChanges;
    std::int32_t differing = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        Vst::ParameterInfo info{};
        if (mController->getParameterInfo(i, info) != kResultOk)
            continue;
        mIdOfIndex[static_cast<std::size_t>(i)] = info.id;
        // emplace keeps the first entry, so if two parameters share an id, the lower index answers
        // for it.
        mIndexOfId.emplace(info.id, i);
        if (info.id != static_cast<Vst::ParamID>(i))
            ++differing;
        // A parameter that carries both flags counts as a program change only. Among several
        // bypass parameters the last one scanned wins.
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0) {
            programChanges.push_back(info);
        } else if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0) {
            mBypassParamId = static_cast<std::int32_t>(info.id);
            mBypassParamIndex = i;
            mBypassParamIndexText = IdText(i);
        }
    }
    if (differing > 0)
        CLog::LogMessage("parameters", LOG_NOTICE, "CVST3Loader: ", differing, " of ", n,
                         " parameter ids differ from their index; the bridge addresses them through its table");
    for (int c = 0; c < kMidiChannels; ++c) {
        mProgramChangeParams[static_cast<std::size_t>(c)] = -1;
        mProgramChangeSteps[static_cast<std::size_t>(c)] = 0;
        // The way from channel to parameter goes through units: the event bus and channel name a
        // unit, that unit must have a program list, and the program-change parameter belonging to
        // the same unit is the one to set. A channel for which a step fails keeps -1, and its
        // program changes are dropped.
        Vst::UnitID unit = 0;
        if (mUnitInfo == nullptr || mUnitInfo->getUnitByBus(Vst::kEvent, Vst::kInput, 0, c, unit) != kResultOk)
            continue;
        for (int32 u = 0; u < mUnitInfo->getUnitCount(); ++u) {
            Vst::UnitInfo unitInfo{};
            if (mUnitInfo->getUnitInfo(u, unitInfo) != kResultOk || unitInfo.id != unit
                || unitInfo.programListId == Vst::kNoProgramListId)
                continue;
            for (const Vst::ParameterInfo& info : programChanges) {
                if (info.unitId != unit)
                    continue;
                mProgramChangeParams[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(info.id);
                // The step count is one less than the number of programs: a list of 128 gives 127,
                // the divisor used when a program number is normalised.
                mProgramChangeSteps[static_cast<std::size_t>(c)] = info.stepCount;
                break;
            }
            break;
        }
    }
}

// Reads the bus layout from the component and rebuilds the arrays that the process data points
// into. It replaces storage used by Process, so it must not run while a block is being processed;
// setupProcessing and restartComponent are arranged around this.
void CVST3Loader::PrepareProcessData()
{
    if (mComponent == nullptr)
        return;
    mProcessData.processMode = Vst::kRealtime;
    mProcessData.symbolicSampleSize = Vst::kSample32;
    mProcessData.numSamples = 0;
    mProcessData.processContext = &mProcessContext;
    mMainInputMask = mAuxInputMask = mMainOutputMask = 0;
    const auto prepare = [this](Vst::BusDirection direction, std::vector<Vst::AudioBusBuffers>& buses,
                                std::vector<std::vector<float*>>& channels) {
        const int32 count = std::max(mComponent->getBusCount(Vst::kAudio, direction), 0);
        buses.assign(static_cast<std::size_t>(count), Vst::AudioBusBuffers{});
        channels.assign(static_cast<std::size_t>(count), {});
        for (int32 i = 0; i < count; ++i) {
            Vst::BusInfo info{};
            mComponent->getBusInfo(Vst::kAudio, direction, i, info);
            const auto width = static_cast<std::size_t>(std::max(info.channelCount, 0));
            float* filler = direction == Vst::kInput ? mSilence.data() : mScratch.data();
            // Starting on the filler buffers gives each channel a valid address even before
            // SetupBuffers has run: inputs read silence, outputs write to the scratch buffer.
            channels[static_cast<std::size_t>(i)].assign(width, filler);
            buses[static_cast<std::size_t>(i)].numChannels = static_cast<int32>(width);
            // The address stays valid because the channel list has its final length here;
            // SetupBuffers later replaces the entries without resizing it.
            buses[static_cast<std::size_t>(i)].channelBuffers32 = channels[static_cast<std::size_t>(i)].data();
            // The masks have 64 bits. A bus from index 64 on gets none, so SetupBuffers treats it
            // as neither main nor auxiliary and leaves it on the filler.
            const std::uint64_t bit = i < 64 ? (1ull << i) : 0;
            if (info.busType == Vst::kMain) {
                (direction == Vst::kInput ? mMainInputMask : mMainOutputMask) |= bit;
                mComponent->activateBus(Vst::kAudio, direction, i, true);
            } else if (direction == Vst::kInput) {
                mAuxInputMask |= bit;
                mComponent->activateBus(Vst::kAudio, direction, i, true);
            } else if ((info.flags & Vst::BusInfo::kDefaultActive) != 0) {
                // Auxiliary outputs would only be written to the scratch buffer, so those that are
                // active by default are switched off.
                mComponent->activateBus(Vst::kAudio, direction, i, false);
            }
        }
    };
    prepare(Vst::kInput, mInputBuses, mInputChannels);
    prepare(Vst::kOutput, mOutputBuses, mOutputChannels);
    mProcessData.numInputs = static_cast<int32>(mInputBuses.size());
    mProcessData.inputs = mInputBuses.empty() ? nullptr : mInputBuses.data();
    mProcessData.numOutputs = static_cast<int32>(mOutputBuses.size());
    mProcessData.outputs = mOutputBuses.empty() ? nullptr : mOutputBuses.data();
    if (mComponent->getBusCount(Vst::kEvent, Vst::kInput) > 0) {
        // An existing list is kept when the buses are read again. A null list stands for a plug-in
        // without an event bus of that direction.
        if (mInputEvents == nullptr)
            mInputEvents = std::make_unique<HostEventList>();
    } else {
        mInputEvents.reset();
    }
    if (mComponent->getBusCount(Vst::kEvent, Vst::kOutput) > 0) {
        if (mOutputEvents == nullptr)
            mOutputEvents = std::make_unique<HostEventList>();
    } else {
        mOutputEvents.reset();
    }
}

void CVST3Loader::BuildMidiMap()
{
    if (mMidiMapping == nullptr)
        return;
    // Allocated once and then rewritten in place, so a reader on the audio thread never loses the
    // array under its hands. The entries are atomic one by one: during a rebuild a reader may meet
    // old and new assignments side by side, but no half-written id.
    if (mMidiMap == nullptr)
        mMidiMap = std::make_unique<std::array<std::atomic<std::int32_t>, kMidiChannels * kMidiMapControllers>>();
    for (int c = 0; c < kMidiChannels; ++c) {
        for (int n = 0; n < kMidiMapControllers; ++n) {
            Vst::ParamID id = 0;
            const bool assigned =
                mMidiMapping->getMidiControllerAssignment(0, static_cast<int16>(c), static_cast<Vst::CtrlNumber>(n), id)
                == kResultOk;
            (*mMidiMap)[static_cast<std::size_t>(c * kMidiMapControllers + n)].store(
                assigned ? static_cast<std::int32_t>(id) : -1, std::memory_order_relaxed);
        }
    }
}

// The return value tells only whether a map exists. An unassigned controller, or numbers out of
// range, give true with an id of -1.
bool CVST3Loader::MidiMapped(int channel, int controller, std::int32_t& id) const
{
    id = -1;
    if (mMidiMap == nullptr)
        return false;
    if (channel >= 0 && channel < kMidiChannels && controller >= 0 && controller < kMidiMapControllers)
        id = (*mMidiMap)[static_cast<std::size_t>(channel * kMidiMapControllers + controller)].load(std::memory_order_relaxed);
    return true;
}

bool CVST3Loader::setupProcessing()
{
    if (mProcessor == nullptr)
        return false;
    double rate = 44100.0;
    AAX_IController* controller = mParameters->Controller();
    float hostRate = 0.0f;
    // The tests also turn away a rate that is not a number, since comparisons with it are false;
    // the 44100 set above then stays.
    if (controller != nullptr && controller->GetSampleRate(&hostRate) == AAX_SUCCESS && hostRate > 0.0f
        && hostRate < 1.0e6f) {
        rate = hostRate;
    } else {
        CLog::LogMessage("warning", LOG_NOTICE,
                         BRIDGE_LOCATION("CVST3Loader::setupProcessing", " Setup hard-coded to 44100"));
    }
    // VST 3 accepts a new set-up only on an inactive component, and processing has to stop before
    // deactivation. Process switches processing on again with its next block.
    if (mIsProcessing) {
        mProcessor->setProcessing(false);
        mIsProcessing = false;
    }
    if (mActive) {
        mComponent->setActive(false);
        mActive = false;
    }
    // Applies a bus change that restartComponent had to put off. This is the place for it, as
    // processing has stopped and the component is inactive.
    if (mBusChangePending.exchange(false))
        PrepareProcessData();
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kMaxBlockFrames, rate};
    const bool accepted = mProcessor->setupProcessing(setup) == kResultOk;
    // Plug-ins prepare their processing when activated: the loader activates once set up.
    if (mComponent != nullptr && mComponent->setActive(true) == kResultOk)
        mActive = true;
    // The timer is added once and lives through later set-ups. The loop is remembered because the
    // destructor must remove the timer from the same one. At 50 ms, the controller follows the
    // processor's output changes about twenty times a second.
    if (!mTimerRunning && controller != nullptr) {
        AAX_IRunLoop* loop = controller->GetRunLoop();
        mTimerRunning = loop != nullptr && loop->AddTimer(this, 50) == AAX_SUCCESS;
        mTimerLoop = mTimerRunning ? loop : nullptr;
        if (!mTimerRunning)
            CLog::LogMessage("fakehost", LOG_WARNING,
                             "CVST3Loader: the host offers no run loop; output parameter changes stay with the processor");
    }
    ReportLatency();
    return accepted;
}

bool CVST3Loader::SetMonoInputLayout(std::int32_t layout)
{
    // Both layouts have one input; 0 has one output and 2 has two. Layout 1, which takes two
    // inputs in SetupBuffers, is refused here.
    if (mProcessor == nullptr || (layout != 0 && layout != 2))
        return false;
    Vst::SpeakerArrangement in = Vst::SpeakerArr::kMono;
    Vst::SpeakerArrangement out = layout == 0 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    // Buses change only while the component is inactive.
    const bool wasActive = mActive;
    if (wasActive) {
        mComponent->setActive(false);
        mActive = false;
    }
    const bool accepted = mProcessor->setBusArrangements(&in, 1, &out, 1) == kResultOk;
    // Stored even when the plug-in refuses the arrangement, because it describes the host's
    // channels. SetupBuffers fills the plug-in's surplus channels with silence or scratch.
    mChannelLayout.store(layout);
    // The plug-in may have settled on other channel counts than those asked for, so the buses are
    // read back from it.
    PrepareProcessData();
    if (wasActive && mComponent->setActive(true) == kResultOk)
        mActive = true;
    return accepted;
}

void CVST3Loader::ReportLatency()
{
    if (mProcessor != nullptr && mParameters->Controller() != nullptr)
        mParameters->Controller()->SetSignalLatency(static_cast<std::int32_t>(mProcessor->getLatencySamples()));
}

// Gives each plug-in channel a buffer for this block, either one of the host's or a filler.
// auxBlock, if present, holds the index of the host input that feeds the auxiliary buses.
void CVST3Loader::SetupBuffers(float** inputs, float** outputs, void* auxBlock)
{
    std::int32_t auxIndex = -1;
    if (auxBlock != nullptr) {
        std::memcpy(&auxIndex, auxBlock, sizeof auxIndex);
        // Index 0 counts as no side-chain, as does anything past the last input; the auxiliary
        // buses then get silence.
        if (auxIndex < 1 || auxIndex >= kInputChannelCount)
            auxIndex = -1;
    }
    const std::int32_t layout = mChannelLayout.load(std::memory_order_relaxed);
    int next = 0;
    bool silenceUsed = false;
    for (std::size_t i = 0; i < mInputBuses.size(); ++i) {
        Vst::AudioBusBuffers& bus = mInputBuses[i];
        std::vector<float*>& channels = mInputChannels[i];
        const std::uint64_t bit = i < 64 ? (1ull << i) : 0;
        bus.silenceFlags = 0;
        for (std::size_t ch = 0; ch < channels.size(); ++ch) {
            float* source = nullptr;
            if ((mMainInputMask & bit) != 0) {
                // With layout 2 and a stereo main bus, channel 0 takes inputs[0] while channel 1
                // gets silence, which makes the bus's silenceFlags 2. The counter runs on across
                // main buses, so no host channel is handed out twice.
                const std::size_t wanted = layout == 1 ? 2 : 1;
                if (ch < wanted && inputs != nullptr && next < kInputChannelCount)
                    source = inputs[next++];
            } else if ((mAuxInputMask & bit) != 0 && auxIndex >= 0 && inputs != nullptr) {
                // All channels of the auxiliary buses share this one buffer.
                source = inputs[auxIndex];
            }
            if (source == nullptr) {
                source = mSilence.data();
                silenceUsed = true;
                if (ch < 64)
                    bus.silenceFlags |= 1ull << ch;
            }
            channels[ch] = source;
        }
    }
    // The plug-in receives writable pointers and may have left something in the buffer during an
    // earlier block, so it is zeroed again whenever it is used.
    if (silenceUsed)
        std::fill(mSilence.begin(), mSilence.end(), 0.0f);
    next = 0;
    for (std::size_t i = 0; i < mOutputBuses.size(); ++i) {
        Vst::AudioBusBuffers& bus = mOutputBuses[i];
        std::vector<float*>& channels = mOutputChannels[i];
        const std::uint64_t bit = i < 64 ? (1ull << i) : 0;
        bus.silenceFlags = 0;
        // Only main buses reach the host, with one channel for layout 0 and two otherwise; all
        // other channels end in the shared scratch buffer.
        const std::size_t wanted = (mMainOutputMask & bit) != 0 ? (layout == 0 ? 1 : 2) : 0;
        for (std::size_t ch = 0; ch < channels.size(); ++ch) {
            float* target = nullptr;
            if (ch < wanted && outputs != nullptr && next < kOutputChannelCount)
                target = outputs[next++];
            channels[ch] = target != nullptr ? target : mScratch.data();
        }
    }
    // Every block: a plug-in may change its latency without asking for a restart.
    ReportLatency();
}

// Runs one block of at most kMaxBlockFrames: moves the queued changes into the block, calls the
// plug-in, then collects its output changes for the controller. SetupBuffers must have placed the
// channels for this block.
void CVST3Loader::Process(std::int32_t frames)
{
    if (mProcessor == nullptr)
        return;
    mProcessData.numSamples = std::clamp(frames, 0, kMaxBlockFrames);
    // Processing is switched on by the first block after a set-up rather than by the set-up
    // itself.
    if (!mIsProcessing) {
        mProcessor->setProcessing(true);
        mIsProcessing = true;
    }
    mProcessData.inputEvents = mInputEvents.get();
    mProcessData.outputEvents = mOutputEvents.get();
    ParamChange change;
    while (mToProcessor.Pop(change)) {
        int32 index = 0;
        // An offset may come from a longer block, so it is held inside this one: with 64 samples,
        // 100 becomes 63. index is only reused here to receive the point's position.
        if (Vst::IParamValueQueue* queue = mInputChanges.addParameterData(static_cast<Vst::ParamID>(change.id), index))
            queue->addPoint(std::clamp(change.sampleOffset, 0, std::max(mProcessData.numSamples - 1, 0)), change.value, index);
    }
    mProcessData.inputParameterChanges = &mInputChanges;
    mProcessData.outputParameterChanges = &mOutputChanges;
    mOutputChanges.Clear();
    if (mOutputEvents != nullptr)
        mOutputEvents->Clear();
    mProcessor->process(mProcessData);
    for (int32 q = 0; q < mOutputChanges.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = mOutputChanges.getParameterData(q);
        if (queue == nullptr)
            continue;
        for (int32 p = 0; p < queue->getPointCount(); ++p) {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            // The controller is not called from this thread; the values wait in the ring until
            // OnHostTimer hands them over.
            if (queue->getPoint(p, offset, value) == kResultOk)
                mFromProcessor.Push({static_cast<std::int32_t>(queue->getParameterId()), value, offset});
        }
    }
    // Input lists are cleared after the call, not before it: events for the next block are added
    // between two calls, and clearing at the start would lose them.
    mInputChanges.Clear();
    if (mInputEvents != nullptr)
        mInputEvents->Clear();
}

Vst::ParamID CVST3Loader::IdOfIndex(std::int32_t index, bool& found) const
{
    found = index >= 0 && index < static_cast<std::int32_t>(mIdOfIndex.size())
            && mIndexOfId.count(mIdOfIndex[static_cast<std::size_t>(index)]) != 0;
    // 0 is a legal parameter id, so callers must look at found and not at the returned value.
    return found ? mIdOfIndex[static_cast<std::size_t>(index)] : 0;
}

std::int32_t CVST3Loader::IndexOfId(Vst::ParamID id) const
{
    const auto found = mIndexOfId.find(id);
    return found != mIndexOfId.end() ? found->second : -1;
}

std::int32_t CVST3Loader::ParameterCount() const
{
    // -1 sets a missing controller apart from one without parameters.
    return mController != nullptr ? mController->getParameterCount() : -1;
}

bool CVST3Loader::QueueForProcessor(Vst::ParamID id, double value, std::int32_t offset)
{
    return mToProcessor.Push({static_cast<std::int32_t>(id), value, offset});
}

std::uint64_t CVST3Loader::DroppedChanges() const
{
    return mToProcessor.Refused() + mFromProcessor.Refused() + mInputChanges.Refused()
           + (mInputEvents != nullptr ? mInputEvents->Refused() : 0);
}

// Reports growth only: with 5 drops logged before and 8 now, the line says 3, while the figures in
// brackets are running totals. It is called from the timer and the destructor, which keeps this
// logging off the audio thread.
void CVST3Loader::LogDroppedChanges()
{
    const std::uint64_t unmapped = mUnmappedControllers.load(std::memory_order_relaxed);
    if (unmapped != mLoggedUnmapped) {
        CLog::LogMessage("midi", LOG_WARNING, "CHandleMidi::PushInputMidiEvents ", unmapped - mLoggedUnmapped,
                         mMidiMap == nullptr ? " Input Controller Event - channel empty" : " Param not define");
        mLoggedUnmapped = unmapped;
    }
    const std::uint64_t dropped = DroppedChanges();
    if (dropped == mLoggedDrops)
        return;
    CLog::LogMessage("process", LOG_WARNING, "CVST3Loader: ", dropped - mLoggedDrops,
                     " events or parameter changes were dropped on full lists (", mToProcessor.Refused(),
                     " for the processor, ", mFromProcessor.Refused(), " from it, ", mInputChanges.Refused(),
                     " block changes, ", mInputEvents != nullptr ? mInputEvents->Refused() : 0, " events)");
    mLoggedDrops = dropped;
}

void CVST3Loader::OnHostTimer()
{
    try {
        ParamChange change;
        // The ring is emptied even without a controller, so it cannot fill up with values nobody
        // takes.
        while (mFromProcessor.Pop(change))
            if (mController != nullptr)
                mController->setParamNormalized(static_cast<Vst::ParamID>(change.id), change.value);
        LogDroppedChanges();
    } catch (...) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::OnHostTimer failed");
    }
}

tresult PLUGIN_API CVST3Loader::getName(Vst::String128 name)
{
    const char* text = "Kestova Host Bridge";
    std::size_t i = 0;
    // Stops at 127 characters to leave room for the terminator in the 128 units of a String128.
    // The text is plain ASCII, so one character widens to one UTF-16 unit.
    for (; text[i] != 0 && i < 127; ++i)
        name[i] = static_cast<Vst::TChar>(text[i]);
    name[i] = 0;
    return kResultOk;
}

// Builds the two helper objects a plug-in may ask of its host, and only if class id and interface
// id name the same one. The new object's first reference passes to the caller.
tresult PLUGIN_API CVST3Loader::createInstance(TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (FUnknownPrivate::iidEqual(cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual(iid, Vst::IMessage::iid)) {
        *obj = static_cast<Vst::IMessage*>(new Vst::HostMessage);
        return kResultTrue;
    }
    if (FUnknownPrivate::iidEqual(cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual(iid, Vst::IAttributeList::iid)) {
        *obj = static_cast<Vst::IAttributeList*>(new Vst::HostAttributeList);
        return kResultTrue;
    }
    return kResultFalse;
}

// Opens an edit gesture. The forwarding of host changes stays off until endEdit switches it on
// again, even for an id that has no index and so touches no parameter.
tresult PLUGIN_API CVST3Loader::beginEdit(Vst::ParamID id)
{
    // Nothing thrown here may reach the plug-in.
    try {
        if (IndexOfId(id) >= 0)
            mParameters->TouchParameter(IdText(IndexOfId(id)).c_str());
        mParameters->SetForwardHostChanges(false);
        return kResultOk;
    } catch (const std::exception& error) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::beginEdit: ", error.what());
    } catch (...) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::beginEdit failed");
    }
    return kInternalError;
}

// Sends an edit both ways: to the host under the parameter's index, and to the processor under its
// id. An id missing from the table cannot be shown to the host but still reaches the processor.
// Offset 0 places the value at the start of the block that picks it up.
tresult PLUGIN_API CVST3Loader::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    // Nothing thrown here may reach the plug-in.
    try {
        if (std::isnan(value)) {
            CLog::LogMessage("parameters", LOG_ERROR, "CVST3Loader::performEdit: parameter id ", id,
                             " refused a value that is not a number");
            return kInvalidArgument;
        }
        const std::int32_t index = IndexOfId(id);
        if (index < 0) {
            CLog::LogMessage("parameters", LOG_WARNING, "CVST3Loader::performEdit: parameter id ", id, " is not published");
        } else {
            mParameters->PostPluginEdit(index, value);
        }
        QueueForProcessor(id, value, 0);
        return kResultOk;
    } catch (const std::exception& error) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::performEdit: ", error.what());
    } catch (...) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::performEdit failed");
    }
    return kInternalError;
}

tresult PLUGIN_API CVST3Loader::endEdit(Vst::ParamID id)
{
    // Nothing thrown here may reach the plug-in.
    try {
        if (IndexOfId(id) >= 0)
            mParameters->ReleaseParameter(IdText(IndexOfId(id)).c_str());
        mParameters->SetForwardHostChanges(true);
        return kResultOk;
    } catch (const std::exception& error) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::endEdit: ", error.what());
    } catch (...) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::endEdit failed");
    }
    return kInternalError;
}

// The flags are a bit set, so one call may ask for several things and each is looked at in turn.
// kResultFalse is returned only if none of them is known here.
tresult PLUGIN_API CVST3Loader::restartComponent(int32 flags)
{
    // Nothing thrown here may reach the plug-in.
    try {
        bool handled = false;
        if ((flags & Vst::kIoChanged) != 0) {
            // The buses are the audio thread's while it processes: they change only outside it.
            if (mIsProcessing.load()) {
                mBusChangePending.store(true);
                CLog::LogMessage("fakehost", LOG_WARNING,
                                 "CVST3Loader::restartComponent: the plug-in's buses change at the next set-up");
            } else {
                PrepareProcessData();
            }
            handled = true;
        }
        if ((flags & Vst::kParamValuesChanged) != 0)
            handled = true;
        if ((flags & Vst::kLatencyChanged) != 0) {
            ReportLatency();
            handled = true;
        }
        if ((flags & Vst::kParamTitlesChanged) != 0) {
            mParameters->RequestParameterRefresh();
            handled = true;
        }
        if ((flags & Vst::kMidiCCAssignmentChanged) != 0) {
            BuildMidiMap();
            handled = true;
        }
        return handled ? kResultOk : kResultFalse;
    } catch (const std::exception& error) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::restartComponent: ", error.what());
    } catch (...) {
        CLog::LogMessage("fakehost", LOG_ERROR, "CVST3Loader::restartComponent failed");
    }
    return kInternalError;
}

// Gives out pointers without adding a reference, because the loader's lifetime belongs to the
// unique_ptr that owns it. The casts matter: each base class has its own address within the
// object, and a plug-in must receive the one for the interface it named.
tresult PLUGIN_API CVST3Loader::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid)) {
        *obj = static_cast<Vst::IHostApplication*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid)) {
        *obj = static_cast<Vst::IComponentHandler*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IUnitHandler::iid)) {
        *obj = static_cast<Vst::IUnitHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Kestova::HostBridge
