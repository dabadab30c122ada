/*
 * Copies events in and out of the fixed array, where mCount is both the number of valid events and
 * the next free slot.
 */
#include "hostbridge/src/vst3/HostEventList.h"

namespace Kestova::HostBridge {

using namespace Steinberg;

tresult PLUGIN_API HostEventList::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    e = mEvents[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API HostEventList::addEvent(Vst::Event& e)
{
    if (mCount >= kCapacity) {
        mRefused.fetch_add(1, std::memory_order_relaxed);
        return kResultFalse;
    }
    // Clear only resets mCount, so this may overwrite an event of an earlier block; at mCount 2047
    // it fills the last slot.
    mEvents[static_cast<std::size_t>(mCount++)] = e;
    return kResultOk;
}

tresult PLUGIN_API HostEventList::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IEventList::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Kestova::HostBridge
