/*
 * Keeps a pool of value queues that is reused from block to block: the first mUsed entries are
 * live, the rest are spare. A writer gets the queue of an id from addParameterData and appends
 * points to it; a reader walks the live indices and calls getPoint. The pool owns the queues, so
 * callers only borrow the pointers.
 */
#include "hostbridge/src/vst3/HostParameterChanges.h"

namespace Kestova::HostBridge {

using namespace Steinberg;

tresult PLUGIN_API HostParamValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    sampleOffset = mPoints[index].offset;
    value = mPoints[index].value;
    return kResultOk;
}

tresult PLUGIN_API HostParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points come in time order; a point at the same offset as the last one replaces it.
    if (mCount > 0 && mPoints[mCount - 1].offset == sampleOffset) {
        // With points at offsets 0 and 32, another add at 32 overwrites index 1 and the count
        // stays 2, so this succeeds even on a full queue.
        mPoints[mCount - 1].value = value;
        index = mCount - 1;
        return kResultOk;
    }
    if (mCount >= kPointCapacity)
        return kResultFalse;
    mPoints[mCount] = {sampleOffset, value};
    index = mCount++;
    return kResultOk;
}

tresult PLUGIN_API HostParamValueQueue::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IParamValueQueue::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void HostParameterChanges::SetMaxParameters(int32 count)
{
    const auto wanted = static_cast<std::size_t>(count > 0 ? count : 0);
    // The pool never shrinks: asking for 10 after 50 keeps 50 queues.
    while (mQueues.size() < wanted)
        mQueues.push_back(std::make_unique<HostParamValueQueue>());
    mUsed = 0;
}

Vst::IParamValueQueue* PLUGIN_API HostParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mUsed)
        return nullptr;
    return mQueues[static_cast<std::size_t>(index)].get();
}

Vst::IParamValueQueue* PLUGIN_API HostParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
    // Reusing the live queue of an id keeps ids unique within the block and takes no spare queue.
    for (int32 i = 0; i < mUsed; ++i) {
        if (mQueues[static_cast<std::size_t>(i)]->getParameterId() == id) {
            index = i;
            return mQueues[static_cast<std::size_t>(i)].get();
        }
    }
    if (mUsed >= static_cast<int32>(mQueues.size())) {
        mRefused.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    index = mUsed;
    HostParamValueQueue* queue = mQueues[static_cast<std::size_t>(mUsed++)].get();
    // A reused queue holds its previous id and points until this reset.
    queue->Reset(id);
    return queue;
}

tresult PLUGIN_API HostParameterChanges::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IParameterChanges::iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Kestova::HostBridge
