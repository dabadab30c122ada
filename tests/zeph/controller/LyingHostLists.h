#pragma once

// Host lists whose counts are claims: an event list and a parameter list that report whatever
// count they are given and count the getter calls a plug-in makes on them.

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstdint>

namespace ZephTest {

namespace LyingLists {

using namespace Steinberg;
using namespace Steinberg::Vst;

// An event list whose count is whatever the host claims; each event handed out is a note-on (or
// nothing, when its getter fails). Counts the getter's calls.
class LyingEventList : public IEventList
{
public:
    LyingEventList(int32 count, bool fails) : mCount(count), mFails(fails) {}
    int32 PLUGIN_API getEventCount() override { return mCount; }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        ++calls;
        if (mFails)
            return kResultFalse;
        e = Event{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = 0;
        e.noteOn.pitch = static_cast<int16>(36 + (index & 63));
        e.noteOn.velocity = 0.5f;
        e.noteOn.noteId = -1;
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    std::int64_t calls = 0;

private:
    int32 mCount;
    bool mFails;
};

// A parameter list claiming `queues` queues of `points` points each for parameter `id`; with
// `fails` every other queue getter answers null and every point getter fails. Counts the getters' calls.
class LyingParameterChanges : public IParameterChanges, public IParamValueQueue
{
public:
    LyingParameterChanges(int32 queues, int32 points, bool fails, ParamID id)
        : mQueues(queues), mPoints(points), mFails(fails), mId(id) {}
    int32 PLUGIN_API getParameterCount() override { return mQueues; }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        ++calls;
        return mFails && (index & 1) != 0 ? nullptr : static_cast<IParamValueQueue*>(this);
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }
    ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return mPoints; }
    tresult PLUGIN_API getPoint(int32, int32& offset, ParamValue& value) override
    {
        ++calls;
        if (mFails)
            return kResultFalse;
        offset = 0;
        value = 0.5;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    std::int64_t calls = 0;

private:
    int32 mQueues;
    int32 mPoints;
    bool mFails;
    ParamID mId;
};

} // namespace LyingLists

using LyingLists::LyingEventList;
using LyingLists::LyingParameterChanges;

} // namespace ZephTest
