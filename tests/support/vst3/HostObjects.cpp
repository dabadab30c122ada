/*
 * Plays the host's part for a VST3 plug-in under test: a run loop, a host context, event and
 * parameter lists, and the data of a process call. A test fills the lists, Block gathers them with
 * the audio buffers into one ProcessData, and the plug-in reads and writes through the pointers in
 * it. That data only borrows from the builder, which must outlive its use. The run loop calls its
 * handlers when the test pumps it, on the pumping thread. The lists have fixed capacities and can
 * be told to fail at one index, so tests can reach a plug-in's error paths.
 */
#include "support/vst3/HostObjects.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>

namespace ZephTest::Vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The shared queryInterface of these objects: it answers the one given interface and FUnknown, and
// sets the pointer to null for others. The cast to Interface matters because a base class may lie
// at another address than the object.
template <typename Interface, typename Object>
tresult AnswerOne(Object* self, const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Interface::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        // A successful query hands out a reference of its own, which the caller has to release.
        self->addRef();
        *obj = static_cast<Interface*>(self);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace

// ---- RunLoop --------------------------------------------------------------------------------

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mLock);
    mHandlers.emplace(handler, fd);
    // Counts registrations over the whole run; unregistering does not lower it, so a test can tell
    // a handler that came and went from one that never came.
    ++mRegistrationsEver;
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    std::lock_guard<std::mutex> lock(mLock);
    // Erasing by key removes whatever is registered for this handler; kResultFalse tells that
    // there was nothing.
    return mHandlers.erase(handler) > 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mLock);
    mTimers.push_back(handler);
    // Only the shortest period is kept, not one per timer: with 30 held, a timer of 10 makes it
    // 10, and a period of 0 counts as 1. Unregistering a timer does not raise it again.
    mShortestTimerMs = std::min<std::uint64_t>(mShortestTimerMs, std::max<std::uint64_t>(milliseconds, 1));
    ++mTimerRegistrationsEver;
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    std::lock_guard<std::mutex> lock(mLock);
    // Removes one entry per call, so a handler registered twice has to be unregistered twice.
    const auto found = std::find(mTimers.begin(), mTimers.end(), handler);
    if (found == mTimers.end())
        return kResultFalse;
    mTimers.erase(found);
    return kResultOk;
}

std::size_t RunLoop::RegisteredFdCount()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mHandlers.size();
}

std::size_t RunLoop::RegisteredTimerCount()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mTimers.size();
}

// Runs one turn of the loop: waits, calls the handlers whose descriptors are readable, then calls
// each timer once whatever its period. The result is the number of calls made: one readable
// descriptor and two timers give 3.
int RunLoop::Pump(int timeoutMs)
{
    std::vector<std::pair<Linux::IEventHandler*, int>> handlers;
    std::vector<Linux::ITimerHandler*> timers;
    {
        // The lists are copied and the lock released before any callback, because a callback may
        // register or unregister, which takes the same non-recursive mutex and would deadlock.
        // Such changes count from the next turn.
        std::lock_guard<std::mutex> lock(mLock);
        handlers.assign(mHandlers.begin(), mHandlers.end());
        timers = mTimers;
    }
    // Built in the order of handlers, so that fds[i] belongs to handlers[i] below.
    std::vector<pollfd> fds;
    for (const auto& [handler, fd] : handlers)
        fds.push_back(pollfd{fd, POLLIN, 0});
    int calls = 0;
    // Only timers: the wait is the timers' period (at most the timeout), as a loop sleeps until
    // its next timer.
    if (fds.empty() && !timers.empty() && timeoutMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(timeoutMs), mShortestTimerMs)));
    // With descriptors present poll does the waiting, up to the whole timeout, and a negative
    // timeout waits without limit. On a timeout or an error no event handler is called, but the
    // timers still are.
    if (!fds.empty() && ::poll(fds.data(), fds.size(), timeoutMs) > 0)
    {
        for (std::size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & POLLIN) != 0)
            {
                handlers[i].first->onFDIsSet(handlers[i].second);
                ++calls;
            }
    }
    for (auto* timer : timers)
    {
        timer->onTimer();
        ++calls;
    }
    return calls;
}

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj)
{
    return AnswerOne<Linux::IRunLoop>(this, iid, obj);
}

// ---- HostContext ----------------------------------------------------------------------------

HostContext::HostContext(std::string name, RunLoop* runLoop) : mName(std::move(name)), mRunLoop(runLoop) {}

tresult PLUGIN_API HostContext::getName(String128 name)
{
    // The parameter is really a pointer, so the size is taken from the type. Zeroing all 128 units
    // and filling at most 127 keeps the name terminated, however long it is.
    std::memset(name, 0, sizeof(String128));
    for (std::size_t i = 0; i < mName.size() && i < 127; ++i)
        name[i] = static_cast<char16>(static_cast<unsigned char>(mName[i]));
    return kResultOk;
}

// This host creates no objects for the plug-in, such as messages; the pointer is set to null along
// with the refusal.
tresult PLUGIN_API HostContext::createInstance(TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kResultFalse;
}

tresult PLUGIN_API HostContext::queryInterface(const TUID iid, void** obj)
{
    // The plug-in finds the run loop by querying the host context. The reference is added to the
    // run loop, since that is the object handed out. Without a run loop the query falls through
    // and is refused.
    if (mRunLoop != nullptr && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
    {
        mRunLoop->addRef();
        *obj = static_cast<Linux::IRunLoop*>(mRunLoop);
        return kResultOk;
    }
    return AnswerOne<IHostApplication>(this, iid, obj);
}

// ---- EventList ------------------------------------------------------------------------------

void EventList::AddNoteOn(int32 offset, int16 pitch, float velocity, int16 channel)
{
    // Value initialisation zeroes the fields not set below, the bus index among them.
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    // In VST3 an id of -1 marks a note without one, so the plug-in has to match a note-off by
    // channel and pitch.
    e.noteOn.noteId = -1;
    addEvent(e);
}

void EventList::AddNoteOff(int32 offset, int16 pitch, int16 channel, float velocity)
{
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = velocity;
    e.noteOff.noteId = -1;
    addEvent(e);
}

void EventList::AddPolyPressure(int32 offset, int16 pitch, float pressure, int16 channel)
{
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kPolyPressureEvent;
    e.polyPressure.channel = channel;
    e.polyPressure.pitch = pitch;
    e.polyPressure.pressure = pressure;
    e.polyPressure.noteId = -1;
    addEvent(e);
}

void EventList::AddData(int32 offset, std::vector<std::uint8_t> bytes, uint32 type)
{
    // The event carries only a pointer to its bytes, so mData keeps them alive. Size and address
    // are read from the stored vector because the parameter is empty after the move.
    mData.push_back(std::move(bytes));
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kDataEvent;
    e.data.type = type;
    e.data.size = static_cast<uint32>(mData.back().size());
    e.data.bytes = mData.back().data();
    addEvent(e);
}

void EventList::Add(const Event& event)
{
    // addEvent takes a non-const reference, as the interface demands, hence the copy.
    Event e = event;
    addEvent(e);
}

tresult PLUGIN_API EventList::getEvent(int32 index, Event& e)
{
    // With three events the indexes 0 to 2 are valid, while -1 and 3 are refused. The failing
    // index is tested after the range, and e stays untouched in both cases.
    if (index < 0 || index >= getEventCount())
        return kInvalidArgument;
    if (index == mFailingIndex)
        return kResultFalse;
    e = mEvents[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Event& e)
{
    // The list never grows beyond the room it has, so adding an event does not allocate. A full
    // list refuses the event, and the Add methods above do not pass that result on.
    if (mEvents.size() == mEvents.capacity())
        return kOutOfMemory;
    mEvents.push_back(e);
    return kResultOk;
}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj)
{
    return AnswerOne<IEventList>(this, iid, obj);
}

// ---- Parameter changes ----------------------------------------------------------------------

ParamValueQueue::ParamValueQueue(ParamID id, std::size_t capacity) : mId(id), mCapacity(capacity)
{
    mPoints.reserve(capacity);
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;
    if (index == mFailingIndex)
        return kResultFalse;
    sampleOffset = mPoints[static_cast<std::size_t>(index)].first;
    value = mPoints[static_cast<std::size_t>(index)].second;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Compared with mCapacity, not the vector's own capacity, because reserve may provide more
    // room than asked for.
    if (mPoints.size() == mCapacity)
        return kOutOfMemory;
    // The size before the append is the index of the new point. Points keep the order in which
    // they were added; they are neither sorted by offset nor merged.
    index = static_cast<int32>(mPoints.size());
    mPoints.emplace_back(sampleOffset, value);
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj)
{
    return AnswerOne<IParamValueQueue>(this, iid, obj);
}

ParamValueQueue* ParameterChanges::Set(ParamID id, int32 offset, ParamValue value)
{
    // A second Set for the same id adds a point to the existing queue. Null comes back when a new
    // queue was needed and there was no room.
    ParamValueQueue* queue = Queue(id);
    int32 index = 0;
    if (queue != nullptr)
        queue->addPoint(offset, value, index);
    return queue;
}

ParamValueQueue* ParameterChanges::Queue(ParamID id)
{
    int32 index = 0;
    // The cast holds because addParameterData hands out only the ParamValueQueue objects it made
    // itself, or null.
    return static_cast<ParamValueQueue*>(addParameterData(id, index));
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;
    return mQueues[static_cast<std::size_t>(index)].get();
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // Each id has one queue. An existing one is found even when the list is full: with a capacity
    // of 2 and ids 7 and 9 present, 7 gives index 0, while 5 gives null and leaves index unset.
    for (std::size_t i = 0; i < mQueues.size(); ++i)
        if (mQueues[i]->getParameterId() == id)
        {
            index = static_cast<int32>(i);
            return mQueues[i].get();
        }
    if (mQueues.size() == mCapacity)
        return nullptr;
    index = static_cast<int32>(mQueues.size());
    // The queues are held by pointer, so those handed out earlier stay valid when the vector
    // grows.
    mQueues.push_back(std::make_unique<ParamValueQueue>(id));
    return mQueues.back().get();
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    return AnswerOne<IParameterChanges>(this, iid, obj);
}

// ---- ProcessDataBuilder ---------------------------------------------------------------------

ProcessDataBuilder::ProcessDataBuilder(int32 maxFrames, std::vector<int32> outputChannels,
                                       std::vector<int32> inputChannels)
    : mMaxFrames(maxFrames)
{
    // Links three layers per bus: the samples, an array of channel pointers and the VST3 bus
    // struct. Channels {2, 1} with 512 frames give two buses, of two and one buffers of 512 zeros.
    auto makeBuses = [maxFrames](const std::vector<int32>& channels, auto& storage, auto& pointers, auto& buses) {
        // The outer vectors get their final size first, so no later growth can move what the buses
        // point to.
        storage.resize(channels.size());
        pointers.resize(channels.size());
        buses.resize(channels.size());
        for (std::size_t bus = 0; bus < channels.size(); ++bus)
        {
            storage[bus].assign(static_cast<std::size_t>(channels[bus]),
                                std::vector<float>(static_cast<std::size_t>(maxFrames), 0.0f));
            for (auto& channel : storage[bus])
                pointers[bus].push_back(channel.data());
            buses[bus] = AudioBusBuffers{};
            buses[bus].numChannels = channels[bus];
            buses[bus].channelBuffers32 = pointers[bus].data();
        }
    };
    makeBuses(outputChannels, mOutputStorage, mOutputPointers, mOutputs);
    makeBuses(inputChannels, mInputStorage, mInputPointers, mInputs);
}

// Prepares the next process call. frames must not exceed the builder's maxFrames, the length of
// each channel buffer. The result refers to one shared struct that the next call overwrites.
// Events, parameter changes and samples of the last block are left as they are, so clearing them
// is up to the test.
ProcessData& ProcessDataBuilder::Block(int32 frames, bool withContext, double sampleRate)
{
    mData = ProcessData{};
    mData.processMode = offline ? kOffline : kRealtime;
    mData.symbolicSampleSize = kSample32;
    mData.numSamples = frames;
    mData.numInputs = static_cast<int32>(mInputs.size());
    mData.numOutputs = static_cast<int32>(mOutputs.size());
    mData.inputs = mInputs.empty() ? nullptr : mInputs.data();
    mData.outputs = mOutputs.empty() ? nullptr : mOutputs.data();
    mData.inputParameterChanges = &inputChanges;
    mData.outputParameterChanges = &outputChanges;
    mData.inputEvents = &inputEvents;
    mData.outputEvents = withOutputEvents ? &outputEvents : nullptr;
    // Without a context the pointer stays null from the reset above. With one, only the rate and
    // the state are written; other fields a test has set are kept.
    if (withContext)
    {
        context.sampleRate = sampleRate;
        context.state = ProcessContext::kPlaying;
        mData.processContext = &context;
    }
    // The plug-in sets these flags for silent channels, so those of the last block must not carry
    // over.
    for (auto& bus : mOutputs)
        bus.silenceFlags = 0;
    return mData;
}

void ProcessDataBuilder::FillOutputs(float value)
{
    // Fills the buffers to their full length, also past the frames of a shorter block, so a known
    // value shows afterwards which samples the plug-in wrote.
    for (auto& bus : mOutputStorage)
        for (auto& channel : bus)
            std::fill(channel.begin(), channel.end(), value);
}

float ProcessDataBuilder::OutputSample(std::size_t bus, std::size_t channel, std::size_t frame) const
{
    // at() throws std::out_of_range for a wrong bus, channel or frame instead of reading past a
    // buffer.
    return mOutputStorage.at(bus).at(channel).at(frame);
}

} // namespace ZephTest::Vst3
