#pragma once

#include "engine/fx/EffectRings.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Kestova::dsp {

// A fixed-capacity single-producer, single-consumer queue of ring sets between an effect slot and
// whoever makes and releases its memory. Push and Pop move pointers only: neither allocates,
// locks or releases memory (a popped set is moved into the caller's, which must hold no rings).
template <std::size_t Capacity>
class EffectRingsQueue
{
public:
    // Producer side.
    bool HasRoom() const { return mHead.load(std::memory_order_relaxed) - mTail.load(std::memory_order_acquire) < Capacity; }
    // False (and `rings` untouched) when the queue is full.
    bool Push(EffectRings& rings)
    {
        const std::uint64_t head = mHead.load(std::memory_order_relaxed);
        if (head - mTail.load(std::memory_order_acquire) >= Capacity)
            return false;
        mSlots[head % Capacity] = std::move(rings);
        rings.mCount = 0;
        mHead.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side.
    bool IsEmpty() const { return mTail.load(std::memory_order_relaxed) == mHead.load(std::memory_order_acquire); }
    bool Pop(EffectRings& rings)
    {
        const std::uint64_t tail = mTail.load(std::memory_order_relaxed);
        if (tail == mHead.load(std::memory_order_acquire))
            return false;
        EffectRings& slot = mSlots[tail % Capacity];
        rings = std::move(slot);
        slot.mCount = 0;
        mTail.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<EffectRings, Capacity> mSlots;
    std::atomic<std::uint64_t> mHead{0}; // sets pushed
    std::atomic<std::uint64_t> mTail{0}; // sets popped
};

} // namespace Kestova::dsp
