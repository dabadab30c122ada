#pragma once

// Small host-side objects a test hands to a plug-in: the host context (IHostApplication, and
// optionally a Linux IRunLoop the test pumps by hand), an event list and parameter changes with
// fixed capacities, and the buffers and records of one process call.

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ZephTest::Vst3 {

// The host's component handler with every answer "ok"; a test overrides what it watches. Lives
// on the test (no reference counting), longer than the controller's use of it.
class ComponentHandlerBase : public Steinberg::Vst::IComponentHandler
{
public:
    virtual ~ComponentHandlerBase() = default;
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid)
            || Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IComponentHandler::iid)) {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// A host run loop that records what the plug-in registers; Pump() polls the registered fds
// and calls their handlers on the calling thread, as a host's UI thread would.
class RunLoop : public Steinberg::Linux::IRunLoop
{
public:
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Waits at most `timeoutMs` for a registered fd, then serves every ready one and every timer.
    // Answers how many handler calls it made.
    int Pump(int timeoutMs);
    std::size_t RegisteredFdCount();
    std::size_t RegisteredTimerCount();
    int RegistrationsEver() const { return mRegistrationsEver.load(); }
    int TimerRegistrationsEver() const { return mTimerRegistrationsEver.load(); }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    Steinberg::uint32 PLUGIN_API release() override { return --mRefCount; }
    Steinberg::uint32 RefCount() const { return mRefCount.load(); }

private:
    std::mutex mLock;
    std::multimap<Steinberg::Linux::IEventHandler*, int> mHandlers;
    std::vector<Steinberg::Linux::ITimerHandler*> mTimers;
    std::atomic<int> mRegistrationsEver{0};
    std::atomic<int> mTimerRegistrationsEver{0};
    std::uint64_t mShortestTimerMs = 1000;
    std::atomic<Steinberg::uint32> mRefCount{1};
};

// The host context: IHostApplication with the given name, plus IRunLoop when `runLoop` is set.
// Lives on the test's stack; reference counts are tracked but never free it.
class HostContext : public Steinberg::Vst::IHostApplication
{
public:
    explicit HostContext(std::string name = "Zeph Probe", RunLoop* runLoop = nullptr);

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    Steinberg::uint32 PLUGIN_API release() override { return --mRefCount; }
    Steinberg::uint32 RefCount() const { return mRefCount.load(); }

private:
    std::string mName;
    RunLoop* mRunLoop;
    std::atomic<Steinberg::uint32> mRefCount{1};
};

// Events of one block, in sample-offset order as the host adds them. As an output list it
// records what the plug-in adds; addEvent refuses beyond the capacity, as a host's list does.
class EventList : public Steinberg::Vst::IEventList
{
public:
    explicit EventList(std::size_t capacity = 512) { mEvents.reserve(capacity); }

    void AddNoteOn(Steinberg::int32 offset, Steinberg::int16 pitch, float velocity, Steinberg::int16 channel = 0);
    void AddNoteOff(Steinberg::int32 offset, Steinberg::int16 pitch, Steinberg::int16 channel = 0,
                    float velocity = 0.0f);
    void AddPolyPressure(Steinberg::int32 offset, Steinberg::int16 pitch, float pressure, Steinberg::int16 channel = 0);
    // A data event holding a copy of `bytes` (valid as long as the list); type 0 is system exclusive.
    void AddData(Steinberg::int32 offset, std::vector<std::uint8_t> bytes, Steinberg::uint32 type = 0);
    // An event of any type, as given.
    void Add(const Steinberg::Vst::Event& event);
    // getEvent answers kResultFalse for this index (a host list that cannot hand an event out).
    void FailReadAt(Steinberg::int32 index) { mFailingIndex = index; }
    void Clear()
    {
        mEvents.clear();
        mData.clear();
        mFailingIndex = -1;
    }
    const std::vector<Steinberg::Vst::Event>& Events() const { return mEvents; }

    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(mEvents.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<Steinberg::Vst::Event> mEvents;
    std::deque<std::vector<std::uint8_t>> mData;
    Steinberg::int32 mFailingIndex = -1;
};

class ParamValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    explicit ParamValueQueue(Steinberg::Vst::ParamID id = 0, std::size_t capacity = 64);

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;
    // getPoint answers kResultFalse for this index.
    void FailReadAt(Steinberg::int32 index) { mFailingIndex = index; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Steinberg::Vst::ParamID mId;
    std::size_t mCapacity;
    std::vector<std::pair<Steinberg::int32, Steinberg::Vst::ParamValue>> mPoints;
    Steinberg::int32 mFailingIndex = -1;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    explicit ParameterChanges(std::size_t capacity = 64) : mCapacity(capacity) { mQueues.reserve(capacity); }

    // Adds one point to the parameter's queue (made on first use) and answers the queue.
    ParamValueQueue* Set(Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value);
    // An empty queue for the parameter (made on first use).
    ParamValueQueue* Queue(Steinberg::Vst::ParamID id);
    void Clear() { mQueues.clear(); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::size_t mCapacity;
    std::vector<std::unique_ptr<ParamValueQueue>> mQueues;
};

// Owns the channel buffers of one process call and fills the ProcessData that points at them.
class ProcessDataBuilder
{
public:
    // One stereo output bus by default; `maxFrames` sizes every channel.
    explicit ProcessDataBuilder(Steinberg::int32 maxFrames, std::vector<Steinberg::int32> outputChannels = {2},
                                std::vector<Steinberg::int32> inputChannels = {});

    // The record for a block of `frames`; the context is attached only when `withContext`.
    Steinberg::Vst::ProcessData& Block(Steinberg::int32 frames, bool withContext, double sampleRate = 48000.0);

    void FillOutputs(float value);
    float OutputSample(std::size_t bus, std::size_t channel, std::size_t frame) const;
    Steinberg::int32 MaxFrames() const { return mMaxFrames; }

    // Room for more events than a plug-in takes per block, to test its overflow path.
    EventList inputEvents{4096};
    ParameterChanges inputChanges;
    ParameterChanges outputChanges;
    EventList outputEvents{1024};
    Steinberg::Vst::ProcessContext context{};
    // Read by the next Block(): attach outputEvents, and process offline rather than in real time.
    bool withOutputEvents = false;
    bool offline = false;

private:
    Steinberg::int32 mMaxFrames;
    std::vector<std::vector<std::vector<float>>> mOutputStorage;
    std::vector<std::vector<std::vector<float>>> mInputStorage;
    std::vector<std::vector<float*>> mOutputPointers;
    std::vector<std::vector<float*>> mInputPointers;
    std::vector<Steinberg::Vst::AudioBusBuffers> mOutputs;
    std::vector<Steinberg::Vst::AudioBusBuffers> mInputs;
    Steinberg::Vst::ProcessData mData{};
};

} // namespace ZephTest::Vst3
