/*
 * Builds and releases one slot's delay rings where allocation is allowed, leaving the processing
 * thread only the request bits and its ends of the two queues. SetLengths lays down the sizes
 * under BeginLayOut's lock, Build turns them into a ring set, and Prepare or PrepareAhead pushes
 * that set towards the slot. Since both push, the lock also keeps the arrival queue to one
 * producer at a time.
 */
#include "engine/fx/EffectSlotMemory.h"

#include <algorithm>
#include <bit>
#include <new>

namespace Kestova::dsp {

std::unique_lock<std::mutex> EffectSlotMemory::BeginLayOut()
{
    std::unique_lock<std::mutex> lock(mLock);
    EffectRings dropped;
    // Taking arrivals is otherwise the processing thread's part, so no block may run here; sets
    // still queued have the old lengths.
    while (mArrivals.Pop(dropped))
        dropped = EffectRings{};
    while (mReturns.Pop(dropped))
        dropped = EffectRings{};
    mRequests.store(0, std::memory_order_release);
    return lock;
}

void EffectSlotMemory::SetLengths(std::uint32_t type, const std::uint32_t* lengths, std::uint32_t count)
{
    if (type >= kTypeCount)
        return;
    count = std::min<std::uint32_t>(count, EffectRings::kMaxRings);
    std::copy(lengths, lengths + count, mLengths[type].begin());
    mCounts[type] = count;
}

EffectRings EffectSlotMemory::Build(std::uint32_t type) const
{
    EffectRings rings;
    rings.mType = type;
    if (type >= kTypeCount)
        return rings;
    for (std::uint32_t i = 0; i < mCounts[type]; ++i) {
        const std::uint32_t length = mLengths[type][i];
        rings.mRings[i] = MakeResidentFloats(length);
        rings.mCapacities[i] = length;
    }
    rings.mCount = mCounts[type];
    return rings;
}

std::uint32_t EffectSlotMemory::Prepare()
{
    const std::lock_guard<std::mutex> lock(mLock);
    EffectRings back;
    while (mReturns.Pop(back))
        back = EffectRings{};
    // A request stays visible (HasWork) until its rings are in the arrival queue: a host that
    // waits for the memory waits for the rings themselves.
    std::uint32_t asked = mRequests.load(std::memory_order_acquire);
    std::uint32_t served = 0;
    std::uint32_t made = 0;
    while (asked != 0) {
        const auto type = static_cast<std::uint32_t>(std::countr_zero(asked));
        if (!mArrivals.HasRoom())
            break;
        try {
            EffectRings rings = Build(type);
            // Cannot fail: room was seen under the lock, and the slot's pops only add room.
            mArrivals.Push(rings);
            ++made;
        } catch (const std::bad_alloc&) {
            break;
        }
        served |= 1u << type;
        asked &= asked - 1;
    }
    // With requests 0b1010 and room for one set, type 1 is served and clearing 0b0010 leaves bit 3
    // for the next call.
    if (served != 0)
        mRequests.fetch_and(~served, std::memory_order_acq_rel);
    return made;
}

std::uint32_t EffectSlotMemory::PrepareAhead(std::uint32_t type)
{
    const std::lock_guard<std::mutex> lock(mLock);
    if (type >= kTypeCount || mCounts[type] == 0 || !mArrivals.HasRoom())
        return 0;
    try {
        EffectRings rings = Build(type);
        return mArrivals.Push(rings) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

} // namespace Kestova::dsp
