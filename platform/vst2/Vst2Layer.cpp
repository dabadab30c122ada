/*
 * Presents a VST 3 component through the VST 2 effect record. The host calls thunks, FromEffect
 * turns the record back into its Layer, and Init must succeed before the audio and parameter calls
 * have a plug-in to work on. MIDI from ProcessEvents collects in a block's event and change lists,
 * which the following Process hands over and clears. SetParameter queues a value twice, once for
 * the processor and once for the controller, because the controller's copy is delivered outside
 * the audio callbacks.
 */
#include "platform/vst2/Vst2Layer.h"

#include "basictools/log/Log.h"
#include "platform/Utf16.h"
#include "platform/vst2/Vst2LayerHost.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vst2 {

using namespace Steinberg;

// ---- Queues ------------------------------------------------------------------------------------

ParameterInbox::ParameterInbox()
{
    // A cell whose sequence equals a position is free for the push at that position, so cell i
    // starts at i and the first round of pushes finds every cell free.
    for (std::size_t i = 0; i < kCapacity; ++i)
        mCells[i].sequence.store(i, std::memory_order_relaxed);
}

// Lock-free push that several threads may run at once. It never waits for room: a full queue
// counts the value as dropped and answers false. With a capacity of 8, position 0 takes cell 0 and
// leaves sequence 1; position 8 returns to cell 0 and needs sequence 8, which Pop writes, so an
// unread cell gives 1 - 8 = -7 and the push is refused.
bool ParameterInbox::Push(Vst::ParamID id, double value)
{
    std::size_t position = mTail.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = mCells[position % kCapacity];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
        if (difference == 0) {
            // Winning this exchange reserves the cell for this thread alone. On failure the
            // exchange reloads position, so the loop tries again with the current tail.
            if (mTail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                cell.id = id;
                cell.value = value;
                // The release store comes after id and value are written; it pairs with the
                // acquire load in Pop, which therefore cannot see a half-written cell.
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            mDropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            // Another thread has already used this position, so start again from the present tail.
            position = mTail.load(std::memory_order_relaxed);
        }
    }
}

// Takes the oldest value, or answers false and leaves id and value alone when there is none. The
// head is loaded and stored without an exchange, so only one thread at a time may pop a given
// inbox.
bool ParameterInbox::Pop(Vst::ParamID& id, double& value)
{
    const std::size_t position = mHead.load(std::memory_order_relaxed);
    Cell& cell = mCells[position % kCapacity];
    const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
    // A filled cell holds position + 1. A smaller number means the cell is empty, or that a push
    // has reserved it but not yet finished writing.
    if (static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1) < 0)
        return false;
    id = cell.id;
    value = cell.value;
    mHead.store(position + 1, std::memory_order_relaxed);
    // Frees the cell for the push one full round later. It must follow the two reads above, or a
    // new push could overwrite the value while it is being copied.
    cell.sequence.store(position + kCapacity, std::memory_order_release);
    return true;
}

// Refuses an event when the list is full and keeps those already there, so the latest ones are
// lost; the caller has to report it.
bool BlockEventList::Add(const Vst::Event& event)
{
    if (mCount >= kCapacity)
        return false;
    mEvents[static_cast<std::size_t>(mCount++)] = event;
    return true;
}

tresult PLUGIN_API BlockEventList::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    e = mEvents[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API BlockEventList::addEvent(Vst::Event& e)
{
    return Add(e) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API BlockEventList::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IEventList::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// Finds or opens the queue for the identifier and adds one point to it. As addPoint merges rather
// than fails when a queue is full, false here means that no queue was left for a new identifier.
bool BlockParameterChanges::Add(Vst::ParamID id, int32 offset, double value)
{
    int32 index = 0;
    Vst::IParamValueQueue* queue = addParameterData(id, index);
    int32 point = 0;
    return queue != nullptr && queue->addPoint(offset, value, point) == kResultOk;
}

Vst::IParamValueQueue* PLUGIN_API BlockParameterChanges::getParameterData(int32 index)
{
    return index >= 0 && index < mCount ? &mQueues[static_cast<std::size_t>(index)] : nullptr;
}

// Keeps one queue per identifier: a known identifier gets its existing queue back, and index tells
// which. Null means all kQueues are taken, and index is then left unchanged.
Vst::IParamValueQueue* PLUGIN_API BlockParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
    for (int32 i = 0; i < mCount; ++i) {
        if (mQueues[static_cast<std::size_t>(i)].id == id) {
            index = i;
            return &mQueues[static_cast<std::size_t>(i)];
        }
    }
    if (mCount >= kQueues)
        return nullptr;
    Queue& queue = mQueues[static_cast<std::size_t>(mCount)];
    queue.id = id;
    // The slot may still hold points from earlier use, so its count has to start again at zero.
    queue.count = 0;
    index = mCount++;
    return &queue;
}

tresult PLUGIN_API BlockParameterChanges::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IParameterChanges::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API BlockParameterChanges::Queue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    sampleOffset = points[static_cast<std::size_t>(index)].first;
    value = points[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

// Offsets in a queue rise strictly. With points (0, 0.2) and (64, 0.5), adding 0.7 at offset 32
// gives (0, 0.2) and (64, 0.7): the value is taken over, but the offset of the last point stays.
tresult PLUGIN_API BlockParameterChanges::Queue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points keep their order; a later point at the same or an earlier offset replaces the last.
    if (count > 0 && points[static_cast<std::size_t>(count - 1)].first >= sampleOffset) {
        points[static_cast<std::size_t>(count - 1)].second = value;
        index = count - 1;
        return kResultOk;
    }
    if (count >= kPoints) {
        // Full: the newest value wins over the last point's.
        points[static_cast<std::size_t>(count - 1)].second = value;
        index = count - 1;
        return kResultOk;
    }
    points[static_cast<std::size_t>(count)] = {sampleOffset, value};
    index = count++;
    return kResultOk;
}

tresult PLUGIN_API BlockParameterChanges::Queue::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IParamValueQueue::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// ---- The effect record's functions ---------------------------------------------------------------

namespace {

// Set while the thread is inside process or kOpProcessEvents: nothing there calls the controller.
[[gnu::tls_model("initial-exec")]] thread_local bool tInAudioCallback = false;

// Marks the current thread for as long as the object lives, early returns included. The destructor
// writes false and not the former state, so scopes must not nest on one thread: the end of the
// inner one would clear the mark too soon.
struct AudioCallbackScope
{
    AudioCallbackScope() { tInAudioCallback = true; }
    ~AudioCallbackScope() { tInAudioCallback = false; }
    AudioCallbackScope(const AudioCallbackScope&) = delete;
    AudioCallbackScope& operator=(const AudioCallbackScope&) = delete;
};

} // namespace

bool Layer::InAudioCallback()
{
    return tInAudioCallback;
}

namespace {

std::intptr_t DispatchThunk(Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                            float opt);

void ProcessReplacingThunk(Effect* effect, float** inputs, float** outputs, std::int32_t frames);
void ProcessAccumulatingThunk(Effect* effect, float** inputs, float** outputs, std::int32_t frames);
void SetParameterThunk(Effect* effect, std::int32_t index, float value);
float GetParameterThunk(Effect* effect, std::int32_t index);

} // namespace

// Passes the calls of the file-local thunks on to Layer's methods. Unlike names in the unnamed
// namespace, this class can be named in a friend declaration elsewhere.
class LayerAccess
{
public:
    static std::intptr_t Dispatch(Layer& layer, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                  float opt)
    {
        return layer.Dispatch(opcode, index, value, ptr, opt);
    }
    static void Process(Layer& layer, float** inputs, float** outputs, std::int32_t frames, bool accumulate)
    {
        layer.Process(inputs, outputs, frames, accumulate);
    }
    static void SetParameter(Layer& layer, std::int32_t index, float value) { layer.SetParameter(index, value); }
    static float GetParameter(Layer& layer, std::int32_t index) { return layer.GetParameter(index); }
};

namespace {

// Answers 0 for a record that leads to no Layer; the other thunks likewise do nothing or return 0.
std::intptr_t DispatchThunk(Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                            float opt)
{
    Layer* layer = Layer::FromEffect(effect);
    return layer != nullptr ? LayerAccess::Dispatch(*layer, opcode, index, value, ptr, opt) : 0;
}

void ProcessReplacingThunk(Effect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    if (Layer* layer = Layer::FromEffect(effect))
        LayerAccess::Process(*layer, inputs, outputs, frames, false);
}

void ProcessAccumulatingThunk(Effect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    if (Layer* layer = Layer::FromEffect(effect))
        LayerAccess::Process(*layer, inputs, outputs, frames, true);
}

void SetParameterThunk(Effect* effect, std::int32_t index, float value)
{
    if (Layer* layer = Layer::FromEffect(effect))
        LayerAccess::SetParameter(*layer, index, value);
}

float GetParameterThunk(Effect* effect, std::int32_t index)
{
    Layer* layer = Layer::FromEffect(effect);
    return layer != nullptr ? LayerAccess::GetParameter(*layer, index) : 0.0f;
}

// Asks an object for an interface and returns null if the object is null or lacks it. A successful
// query carries a reference, so the caller must release the result.
template <typename Interface>
Interface* Query(FUnknown* object)
{
    Interface* result = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid, reinterpret_cast<void**>(&result)) != kResultOk)
        return nullptr;
    return result;
}

} // namespace

// ---- Life cycle ----------------------------------------------------------------------------------

Layer::Layer(IPluginFactory* factory, const char classId[16], std::int32_t uniqueId, HostCallback host)
    : mHost(host), mFactory(factory)
{
    // The identifier is 16 raw bytes and not text, so it is copied and later compared by size,
    // never as a terminated string.
    std::memcpy(mClassId, classId, sizeof mClassId);
    if (mFactory != nullptr)
        mFactory->addRef();
    mEffect.magic = kEffectMagic;
    mEffect.dispatcher = &DispatchThunk;
    mEffect.processAccumulating = &ProcessAccumulatingThunk;
    mEffect.setParameter = &SetParameterThunk;
    mEffect.getParameter = &GetParameterThunk;
    mEffect.processReplacing = &ProcessReplacingThunk;
    // Samples go through in single precision only: the flags leave out kFlagCanDoubleReplacing,
    // and ProcessPiece asks the plug-in for kSample32. Offering double would mean changing all
    // three together.
    mEffect.processDoubleReplacing = nullptr;
    mEffect.flags = kFlagCanReplacing | kFlagProgramChunks;
    mEffect.ioRatio = 1.0f;
    // FromEffect finds the Layer through this pointer, so the object must stay at its address
    // while the host holds the record.
    mEffect.object = this;
    mEffect.uniqueId = uniqueId;
    mEffect.version = 1;
    mHostContext = std::make_unique<HostContext>(*this);
    mHandler = std::make_unique<ComponentHandler>(*this);
    mFrame = std::make_unique<PlugFrame>(*this);
    mMidiMap = std::make_unique<std::atomic<Vst::ParamID>[]>(16 * kMappedControllers);
    // Every controller starts unmapped, so a controller event that finds no entry is ignored
    // rather than sent to parameter 0.
    for (std::int32_t i = 0; i < 16 * kMappedControllers; ++i)
        mMidiMap[static_cast<std::size_t>(i)].store(Vst::kNoParamId, std::memory_order_relaxed);
}

// Takes things down in the reverse of their dependence: the view first, then the handler, then the
// component, and the factory last. It also serves a Layer whose Init failed halfway, hence the
// null checks.
Layer::~Layer()
{
    if (mView != nullptr) {
        // The view must let go of the frame before it is released, since the frame belongs to this
        // Layer and the plug-in may hold the view longer.
        mView->setFrame(nullptr);
        mView->release();
        mView = nullptr;
    }
    if (mComponent != nullptr) {
        if (mController != nullptr)
            mController->setComponentHandler(nullptr);
        // Controller and processor are interfaces of this same object, so it is terminated once,
        // while all references are still held.
        mComponent->terminate();
    }
    for (FUnknown* object : std::initializer_list<FUnknown*>{mUnitInfo, mMidiMapping, mProcessor, mController, mComponent})
        if (object != nullptr)
            object->release();
    if (mFactory != nullptr)
        mFactory->release();
    mEffect.object = nullptr;
}

// The magic number is checked before object is used, so a null pointer or a record of another kind
// gives null instead of a wild cast.
Layer* Layer::FromEffect(Effect* effect)
{
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    return static_cast<Layer*>(effect->object);
}

std::intptr_t Layer::CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    return mHost != nullptr ? mHost(&mEffect, opcode, index, value, ptr, opt) : 0;
}

// Only a positive answer counts as yes; zero, which is also what CallHost gives without a
// callback, and negative answers both count as no.
bool Layer::HostCanDo(const char* capability)
{
    return CallHost(kHostCanDo, 0, 0, const_cast<char*>(capability), 0.0f) > 0;
}

// Looks up this Layer's class in the factory by its identifier. The result is empty if the factory
// has no IPluginFactory2 or does not list the class.
std::string Layer::ClassSubCategories() const
{
    IPluginFactory2* factory2 = Query<IPluginFactory2>(mFactory);
    if (factory2 == nullptr)
        return {};
    std::string found;
    for (int32 i = 0; i < factory2->countClasses(); ++i) {
        PClassInfo2 info{};
        if (factory2->getClassInfo2(i, &info) == kResultOk && std::memcmp(info.cid, mClassId, sizeof mClassId) == 0) {
            // The field has a fixed size and may be filled to its last byte, so the length is
            // bounded by the array instead of relying on a terminator.
            found.assign(info.subCategories, strnlen(info.subCategories, sizeof info.subCategories));
            break;
        }
    }
    factory2->release();
    return found;
}

// Creates and initialises the component, then reads its parameters, programs, controller mapping
// and buses, and fills in the effect record at the end. After false the Layer can only be
// destroyed, and the destructor cleans up whatever had been acquired.
bool Layer::Init()
{
    if (mFactory == nullptr || mHost == nullptr) {
        Kestova::LogError("vst2", "no factory or no host callback: no effect\n");
        return false;
    }
    FUnknown* made = nullptr;
    if (mFactory->createInstance(mClassId, Vst::IComponent::iid, reinterpret_cast<void**>(&made)) != kResultOk
        || made == nullptr) {
        Kestova::LogError("vst2", "the factory cannot make the plug-in's class: no effect\n");
        return false;
    }
    mComponent = static_cast<Vst::IComponent*>(made);
    if (mComponent->initialize(mHostContext.get()) != kResultOk) {
        Kestova::LogError("vst2", "the plug-in refused to initialise: no effect\n");
        // The component was never initialised, so it is released here without terminate; the null
        // pointer makes the destructor skip it.
        mComponent->release();
        mComponent = nullptr;
        return false;
    }
    mController = Query<Vst::IEditController>(mComponent);
    mProcessor = Query<Vst::IAudioProcessor>(mComponent);
    // Here the component is initialised and stays in mComponent, so the destructor terminates and
    // releases it.
    if (mController == nullptr || mProcessor == nullptr) {
        Kestova::LogError("vst2", "the plug-in is not one component with its controller: no effect\n");
        return false;
    }
    // Both interfaces are optional. Without them there are no programs and no mapped controllers,
    // and the plug-in still loads.
    mMidiMapping = Query<Vst::IMidiMapping>(mComponent);
    mUnitInfo = Query<Vst::IUnitInfo>(mComponent);
    mController->setComponentHandler(mHandler.get());
    OnPluginInitialised();

    // Parameters in the controller's order; the format has no identifiers, only indices.
    const int32 count = std::max<int32>(0, mController->getParameterCount());
    mParams.reserve(static_cast<std::size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo info{};
        // A parameter that cannot be read keeps its place under kNoParamId. If number 5 fails and
        // were left out, every later parameter would move down one index and the host would
        // address the wrong one.
        if (mController->getParameterInfo(i, info) != kResultOk)
            info.id = Vst::kNoParamId;
        // emplace keeps the first entry, so identifiers that occur twice lead back to the lowest
        // index.
        mIndexById.emplace(info.id, static_cast<std::int32_t>(mParams.size()));
        mParams.push_back({info.id, info.flags});
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0 && mProgramParam == Vst::kNoParamId)
            mProgramParam = info.id;
    }
    ReadPrograms();
    ReadMidiMapping();

    // Buses: the first audio output and input buses and the first event input are the effect's.
    const auto channels = [this](Vst::BusDirection direction) {
        // Counts the channels of the first audio bus in a direction; no bus, a failed query or a
        // bus that is not the main one all count as 0.
        if (mComponent->getBusCount(Vst::kAudio, direction) <= 0)
            return 0;
        Vst::BusInfo info{};
        if (mComponent->getBusInfo(Vst::kAudio, direction, 0, info) != kResultOk || info.busType != Vst::kMain)
            return 0;
        return std::max<int32>(0, info.channelCount);
    };
    mOutputChannels = channels(Vst::kOutput);
    mInputChannels = channels(Vst::kInput);
    if (mComponent->getBusCount(Vst::kAudio, Vst::kOutput) > 0)
        mComponent->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    if (mInputChannels > 0)
        mComponent->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    if (mComponent->getBusCount(Vst::kEvent, Vst::kInput) > 0)
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    // All audio buffers are sized here so that Process need not allocate. The scratch is one block
    // of memory with kMaxBlockFrames floats per output, and mScratchChannels points into it, so
    // mScratch must not be resized without rebuilding those pointers.
    mScratch.assign(static_cast<std::size_t>(kMaxBlockFrames) * static_cast<std::size_t>(mOutputChannels), 0.0f);
    mSilence.assign(static_cast<std::size_t>(kMaxBlockFrames), 0.0f);
    for (std::int32_t c = 0; c < mOutputChannels; ++c)
        mScratchChannels.push_back(mScratch.data() + static_cast<std::size_t>(c) * kMaxBlockFrames);
    mPieceOutputs.assign(static_cast<std::size_t>(mOutputChannels), nullptr);
    mPieceInputs.assign(static_cast<std::size_t>(mInputChannels), nullptr);

    mEffect.numParams = static_cast<std::int32_t>(mParams.size());
    mEffect.numPrograms = mProgramCount;
    mEffect.numInputs = mInputChannels;
    mEffect.numOutputs = mOutputChannels;
    mEffect.initialDelay = static_cast<std::int32_t>(mProcessor->getLatencySamples());
    return true;
}

// Uses the first program list only. The count is reset first, so each early return leaves an
// effect without programs.
void Layer::ReadPrograms()
{
    mProgramNames.clear();
    mProgramCount = 0;
    if (mUnitInfo == nullptr || mUnitInfo->getProgramListCount() <= 0)
        return;
    Vst::ProgramListInfo list{};
    if (mUnitInfo->getProgramListInfo(0, list) != kResultOk || list.programCount <= 0)
        return;
    mProgramList = list.id;
    mProgramCount = list.programCount;
    for (int32 i = 0; i < list.programCount; ++i) {
        Vst::String128 name{};
        // A name that cannot be read becomes empty but keeps its place, so that names and program
        // numbers stay aligned.
        if (mUnitInfo->getProgramName(list.id, i, name) != kResultOk)
            name[0] = 0;
        mProgramNames.push_back(Kestova::Platform::FromUtf16(reinterpret_cast<const char16_t*>(name)));
    }
}

// Fills a flat table with kMappedControllers entries per channel: controller 7 on channel 2 is at
// 2 * kMappedControllers + 7. AddMidiEvent computes the same index. The entries are atomic, so the
// table can be filled again while the audio thread reads it.
void Layer::ReadMidiMapping()
{
    for (int16 channel = 0; channel < 16; ++channel) {
        for (int16 controller = 0; controller < kMappedControllers; ++controller) {
            Vst::ParamID id = Vst::kNoParamId;
            // The identifier is reset after a refusal because the plug-in may have written to it
            // before failing.
            if (mMidiMapping == nullptr || mMidiMapping->getMidiControllerAssignment(0, channel, controller, id) != kResultOk)
                id = Vst::kNoParamId;
            mMidiMap[static_cast<std::size_t>(channel * kMappedControllers + controller)].store(id, std::memory_order_relaxed);
        }
    }
}

// ---- Audio thread --------------------------------------------------------------------------------

void Layer::Process(float** inputs, float** outputs, std::int32_t frames, bool accumulate)
{
    const AudioCallbackScope scope;
    // The lists are not cleared here, so events and changes already collected wait for the next
    // block that has frames.
    if (frames <= 0)
        return;
    mOffline = CallHost(kHostGetCurrentProcessLevel, 0, 0, nullptr, 0.0f) == kProcessLevelOffline;
    // Null outputs go straight to ProcessPiece, which reports them, because the splitting below
    // would read the array. The length does no harm there, as that check comes before any buffer
    // is used.
    if (frames <= kMaxBlockFrames || (mOutputChannels > 0 && outputs == nullptr)) {
        ProcessPiece(inputs, outputs, frames, accumulate, mEvents, mChanges);
        return;
    }
    // Offline bounces come in long blocks: the plug-in takes them a piece at a time, each with
    // the events and parameter points of its own frames.
    for (std::int32_t start = 0; start < frames; start += kMaxBlockFrames) {
        const std::int32_t length = std::min(kMaxBlockFrames, frames - start);
        const bool last = start + length >= frames;
        // The last piece also takes whatever lies past the end of the block, since AddMidiEvent
        // limits offsets by the announced block size and not by the frames of this call. Without
        // it such events would fit no piece and be lost.
        const auto inPiece = [&](int32 offset) { return offset >= start && (offset < start + length || last); };
        mPieceEvents.Clear();
        for (int32 i = 0; i < mEvents.getEventCount(); ++i) {
            Vst::Event event{};
            if (mEvents.getEvent(i, event) == kResultOk && inPiece(event.sampleOffset)) {
                // Offsets count from the start of the piece: in a piece starting at frame 1024, an
                // event at 1030 becomes 6.
                event.sampleOffset -= start;
                mPieceEvents.Add(event);
            }
        }
        mPieceChanges.Clear();
        for (int32 q = 0; q < mChanges.getParameterCount(); ++q) {
            Vst::IParamValueQueue* queue = mChanges.getParameterData(q);
            for (int32 p = 0; queue != nullptr && p < queue->getPointCount(); ++p) {
                int32 offset = 0;
                Vst::ParamValue value = 0.0;
                if (queue->getPoint(p, offset, value) == kResultOk && inPiece(offset))
                    mPieceChanges.Add(queue->getParameterId(), offset - start, value);
            }
        }
        // A null channel stays null, because null plus an offset would slip past the check in
        // ProcessPiece.
        for (std::int32_t c = 0; c < mOutputChannels; ++c)
            mPieceOutputs[static_cast<std::size_t>(c)] = outputs[c] != nullptr ? outputs[c] + start : nullptr;
        for (std::int32_t c = 0; c < mInputChannels && inputs != nullptr; ++c)
            mPieceInputs[static_cast<std::size_t>(c)] = inputs[c] != nullptr ? inputs[c] + start : nullptr;
        ProcessPiece(inputs != nullptr ? mPieceInputs.data() : nullptr, mPieceOutputs.data(), length, accumulate,
                     mPieceEvents, mPieceChanges);
    }
    // ProcessPiece has cleared only the piece lists, so the block's own lists must be emptied here
    // or the next block would play them again.
    mEvents.Clear();
    mChanges.Clear();
}

// Runs the plug-in once over at most kMaxBlockFrames frames. On every path it clears the two lists
// it was given, so nothing in them is played twice.
void Layer::ProcessPiece(float** inputs, float** outputs, std::int32_t frames, bool accumulate, BlockEventList& events,
                         BlockParameterChanges& changes)
{
    if (mOutputChannels > 0 && outputs == nullptr) {
        Raise(kErrorNullChannels);
        events.Clear();
        changes.Clear();
        return;
    }
    for (std::int32_t c = 0; c < mOutputChannels; ++c) {
        if (outputs[c] == nullptr) {
            Raise(kErrorNullChannels);
            events.Clear();
            changes.Clear();
            return;
        }
    }
    // A single null channel makes the whole input bus unusable, and the plug-in then gets silence
    // on it.
    const bool inputsUsable = mInputChannels > 0 && inputs != nullptr
                              && std::all_of(inputs, inputs + mInputChannels, [](float* c) { return c != nullptr; });
    // When accumulating, the plug-in writes to the scratch first, since writing directly would
    // overwrite what the host has already mixed into the outputs.
    float** target = accumulate ? mScratchChannels.data() : outputs;

    // While inactive, the replacing call writes silence and the accumulating call leaves the
    // outputs alone, which amounts to adding silence. The inbox is not read, so parameter values
    // wait until processing is active.
    if (!mActive.load(std::memory_order_acquire)) {
        if (!accumulate)
            for (std::int32_t c = 0; c < mOutputChannels; ++c)
                std::fill(outputs[c], outputs[c] + frames, 0.0f);
        events.Clear();
        changes.Clear();
        return;
    }

    // What does not fit into this block's changes waits in the inbox for the next block.
    Vst::ParamID id = 0;
    double value = 0.0;
    // Room is tested before Pop, because Pop removes the value and one that then found no queue
    // would be lost.
    while (!changes.Full() && mInbox.Pop(id, value))
        if (!changes.Add(id, 0, value))
            Raise(kErrorEventsDropped);
    if (mInbox.TakeDropped() != 0)
        Raise(kErrorEventsDropped);
    // The block's MIDI controllers are in mChanges already (ProcessEvents).

    Vst::AudioBusBuffers outputBus{};
    outputBus.numChannels = mOutputChannels;
    outputBus.channelBuffers32 = target;
    Vst::AudioBusBuffers inputBus{};
    std::array<float*, 8> silentInputs{};
    inputBus.numChannels = mInputChannels;
    if (inputsUsable) {
        inputBus.channelBuffers32 = inputs;
    } else if (mInputChannels > 0) {
        // No inputs given: the plug-in reads silence.
        for (std::int32_t c = 0; c < std::min<std::int32_t>(mInputChannels, 8); ++c)
            silentInputs[static_cast<std::size_t>(c)] = mSilence.data();
        inputBus.numChannels = std::min<std::int32_t>(mInputChannels, 8);
        inputBus.channelBuffers32 = silentInputs.data();
    }

    // The time handed over is a running count of frames processed here, not the host's transport
    // position; it advances by the length of each piece, so the pieces of a long block join
    // without a gap.
    mContext.state = Vst::ProcessContext::kPlaying;
    mContext.sampleRate = mSampleRate;
    mContext.projectTimeSamples = mFramesPlayed;
    mContext.continousTimeSamples = mFramesPlayed;

    Vst::ProcessData data{};
    data.processMode = mOffline ? Vst::kOffline : Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = mInputChannels > 0 ? 1 : 0;
    data.numOutputs = mOutputChannels > 0 ? 1 : 0;
    data.inputs = mInputChannels > 0 ? &inputBus : nullptr;
    data.outputs = mOutputChannels > 0 ? &outputBus : nullptr;
    data.inputParameterChanges = &changes;
    data.inputEvents = &events;
    data.processContext = &mContext;
    mProcessor->process(data);
    // The lists are cleared only after the call, as ProcessData refers to them by pointer.
    events.Clear();
    changes.Clear();
    mFramesPlayed += frames;

    if (accumulate)
        for (std::int32_t c = 0; c < mOutputChannels; ++c)
            for (std::int32_t i = 0; i < frames; ++i)
                outputs[c][i] += target[c][i];
}

// Sorts a block's MIDI into mEvents and mChanges ahead of the Process call that plays it. It
// answers 0 only for a null record; a null entry is reported and skipped, and the rest are still
// taken.
std::intptr_t Layer::ProcessEvents(const Events* events)
{
    const AudioCallbackScope scope;
    if (events == nullptr) {
        Raise(kErrorNullEvents);
        return 0;
    }
    // Controllers join the changes of the next block (Process clears them after it).
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
        const Event* event = events->events[i];
        if (event == nullptr) {
            Raise(kErrorNullEvents);
            continue;
        }
        // The type must be checked before the cast, since only a MIDI record has the bytes that
        // AddMidiEvent reads. Other types are passed over without an error.
        if (event->type == kEventMidi)
            AddMidiEvent(*reinterpret_cast<const MidiEvent*>(event));
    }
    return 1;
}

// Turns one MIDI message into a VST 3 event, or into a parameter point if it is a controller,
// channel pressure or pitch bend. Other messages, system ones included, are ignored.
void Layer::AddMidiEvent(const MidiEvent& midi)
{
    // midiData is plain char, which may be signed, so bytes are made unsigned before masking and
    // comparing.
    const auto byte = [&midi](int i) { return static_cast<std::uint8_t>(midi.midiData[i]); };
    const std::uint8_t status = byte(0) & 0xF0;
    const auto channel = static_cast<int16>(byte(0) & 0x0F);
    const std::uint8_t data1 = byte(1) & 0x7F;
    const std::uint8_t data2 = byte(2) & 0x7F;
    // An event past the block the host announced plays at its last frame.
    const std::int32_t offset = std::clamp(midi.deltaFrames, 0, std::max(1, mBlockSize) - 1);
    Vst::Event event{};
    event.busIndex = 0;
    event.sampleOffset = offset;
    // Looks up the parameter mapped to a controller on this channel and adds a point for it; an
    // unmapped controller is no error. kAfterTouch and kPitchBend are used as numbers too, so
    // kMappedControllers must be larger than both.
    const auto controller = [&](std::int32_t number, double value) {
        const Vst::ParamID id =
            mMidiMap[static_cast<std::size_t>(channel * kMappedControllers + number)].load(std::memory_order_relaxed);
        if (id != Vst::kNoParamId && !mChanges.Add(id, offset, value))
            Raise(kErrorEventsDropped);
    };
    switch (status) {
    case 0x90:
        // A note-on with velocity 0 means note-off in MIDI, so it falls through: 0x90 60 0 becomes
        // a note-off for pitch 60 with release velocity 0.
        if (data2 > 0) {
            event.type = Vst::Event::kNoteOnEvent;
            event.noteOn.channel = channel;
            event.noteOn.pitch = data1;
            event.noteOn.velocity = static_cast<float>(data2) / 127.0f;
            // MIDI has no note identifiers; -1 tells the plug-in to match notes by channel and
            // pitch.
            event.noteOn.noteId = -1;
            event.noteOn.tuning = static_cast<float>(midi.detune);
            break;
        }
        [[fallthrough]];
    case 0x80:
        event.type = Vst::Event::kNoteOffEvent;
        event.noteOff.channel = channel;
        event.noteOff.pitch = data1;
        event.noteOff.velocity = status == 0x80 ? static_cast<float>(data2) / 127.0f : 0.0f;
        event.noteOff.noteId = -1;
        break;
    case 0xA0:
        event.type = Vst::Event::kPolyPressureEvent;
        event.polyPressure.channel = channel;
        event.polyPressure.pitch = data1;
        event.polyPressure.pressure = static_cast<float>(data2) / 127.0f;
        event.polyPressure.noteId = -1;
        break;
    case 0xB0:
        controller(data1, static_cast<double>(data2) / 127.0);
        return;
    case 0xD0:
        controller(Vst::kAfterTouch, static_cast<double>(data1) / 127.0);
        return;
    case 0xE0:
        // The low seven bits come first: bytes 0 and 64 give 64 << 7 = 8192, which is 8192 /
        // 16383, just over 0.5, for a centred wheel; 127 and 127 give exactly 1.0.
        controller(Vst::kPitchBend, static_cast<double>(data1 | (data2 << 7)) / 16383.0);
        return;
    case 0xC0:
        // The processor hands a program change to the controller's message thread, which loads
        // the program's sound there; this thread neither waits for nor sees the load.
        if (mProgramCount <= 0 || data1 >= mProgramCount)
            return;
        event.type = Vst::Event::kLegacyMIDICCOutEvent;
        event.midiCCOut.controlNumber = Vst::kCtrlProgramChange;
        event.midiCCOut.channel = static_cast<int8>(channel);
        event.midiCCOut.value = static_cast<int8>(data1);
        event.midiCCOut.value2 = 0;
        mCurrentProgram.store(data1, std::memory_order_relaxed);
        break;
    default:
        return;
    }
    if (!mEvents.Add(event))
        Raise(kErrorEventsDropped);
}

// ---- Parameters ----------------------------------------------------------------------------------

void Layer::SetParameter(std::int32_t index, float value)
{
    // NaN is refused here because clamp would let it through; finite values outside the range are
    // limited instead, so 1.5 becomes 1.0.
    if (index < 0 || index >= static_cast<std::int32_t>(mParams.size()) || !std::isfinite(value)) {
        Raise(kErrorBadParameter);
        return;
    }
    const double clamped = std::clamp(static_cast<double>(value), 0.0, 1.0);
    const Vst::ParamID id = mParams[static_cast<std::size_t>(index)].id;
    // The processor takes the value at the start of the next block, the controller at the next
    // call outside the audio callbacks (a full queue is handed over at once when that is allowed).
    if (!mInbox.Push(id, clamped))
        Raise(kErrorEventsDropped);
    if (!mControllerInbox.Push(id, clamped)) {
        if (InAudioCallback()) {
            Raise(kErrorEventsDropped);
            return;
        }
        // Outside the audio callbacks a full queue can be emptied on the spot, after which the
        // value that did not fit is queued again.
        SyncController();
        mControllerInbox.Push(id, clamped);
    }
}

// Delivers the waiting values in the order they were set, so the latest value for a parameter
// wins. Inside an audio callback it returns at once and the values stay queued.
void Layer::SyncController()
{
    if (InAudioCallback() || mController == nullptr)
        return;
    Vst::ParamID id = 0;
    double value = 0.0;
    while (mControllerInbox.Pop(id, value))
        mController->setParamNormalized(id, value);
}

float Layer::GetParameter(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(mParams.size())) {
        Raise(kErrorBadParameter);
        return 0.0f;
    }
    // Waiting values go to the controller first, so a host that sets a parameter and reads it back
    // gets the new value. Inside an audio callback nothing is delivered, and the answer is the
    // value the controller already had.
    SyncController();
    return static_cast<float>(mController->getParamNormalized(mParams[static_cast<std::size_t>(index)].id));
}

// Translates an identifier back to the host's index through the map that Init builds; -1 means the
// identifier is unknown.
std::int32_t Layer::IndexOf(Vst::ParamID id) const
{
    const auto found = mIndexById.find(id);
    return found != mIndexById.end() ? found->second : -1;
}

} // namespace Vst2
