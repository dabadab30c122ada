#pragma once

// A bounded ring of parameter changes that several threads may append to and one thread reads
// (Vyukov's bounded queue: each slot carries a sequence number, writers claim a slot with one
// compare-exchange). Storage is set once with Allocate(), outside processing; an append to a full
// ring is refused and counted. Lock-free and allocation-free once allocated.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kestova::HostBridge {

struct ParamChange
{
    std::int32_t id = 0;
    double value = 0.0;
    std::int32_t sampleOffset = 0;
};

class ChangeRing
{
public:
    // Not while other threads use the ring.
    void Allocate(std::size_t capacity)
    {
        mCells.reset(capacity > 0 ? new Cell[capacity] : nullptr);
        mCapacity = capacity;
        for (std::size_t i = 0; i < capacity; ++i)
            mCells[i].sequence.store(i, std::memory_order_relaxed);
        mEnqueue.store(0, std::memory_order_relaxed);
        mDequeue = 0;
    }
    std::size_t Capacity() const { return mCapacity; }

    // Any thread. False when the ring is full or has no storage.
    bool Push(const ParamChange& change)
    {
        if (mCapacity == 0) {
            mRefused.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        std::size_t position = mEnqueue.load(std::memory_order_relaxed);
        Cell* cell = nullptr;
        for (;;) {
            cell = &mCells[position % mCapacity];
            const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (difference == 0) {
                if (mEnqueue.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (difference < 0) {
                mRefused.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                position = mEnqueue.load(std::memory_order_relaxed);
            }
        }
        cell->change = change;
        cell->sequence.store(position + 1, std::memory_order_release);
        return true;
    }

    // The one reading thread.
    bool Pop(ParamChange& change)
    {
        if (mCapacity == 0)
            return false;
        Cell& cell = mCells[mDequeue % mCapacity];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(mDequeue + 1) < 0)
            return false;
        change = cell.change;
        cell.sequence.store(mDequeue + mCapacity, std::memory_order_release);
        ++mDequeue;
        return true;
    }

    // Appends refused because the ring was full, since it was made.
    std::uint64_t Refused() const { return mRefused.load(std::memory_order_relaxed); }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        ParamChange change;
    };
    std::unique_ptr<Cell[]> mCells;
    std::size_t mCapacity = 0;
    std::atomic<std::size_t> mEnqueue{0};
    std::size_t mDequeue = 0;
    std::atomic<std::uint64_t> mRefused{0};
};

} // namespace Kestova::HostBridge
