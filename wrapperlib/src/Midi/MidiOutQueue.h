#pragma once

// The sends waiting for the MIDI-out worker: a bounded queue that any number of threads fill
// (the message thread, a host's audio or automation thread) and the worker alone empties. Push
// never locks, waits or allocates; a full queue refuses the send.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kestova::WrapperLib {

template <typename T, std::size_t N>
class MidiOutQueue
{
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two");

public:
    MidiOutQueue()
    {
        for (std::size_t i = 0; i < N; ++i)
            mCells[i].sequence.store(i, std::memory_order_relaxed);
    }
    MidiOutQueue(const MidiOutQueue&) = delete;
    MidiOutQueue& operator=(const MidiOutQueue&) = delete;

    // Any thread.
    bool Push(const T& item) noexcept
    {
        std::size_t position = mWrite.load(std::memory_order_relaxed);
        for (;;) {
            Cell& cell = mCells[position & (N - 1)];
            const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
            if (difference == 0) {
                if (mWrite.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    cell.item = item;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false;
            } else {
                position = mWrite.load(std::memory_order_relaxed);
            }
        }
    }

    // The worker only.
    bool Pop(T& out) noexcept
    {
        const std::size_t position = mRead.load(std::memory_order_relaxed);
        Cell& cell = mCells[position & (N - 1)];
        const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position + 1) < 0)
            return false;
        out = cell.item;
        cell.sequence.store(position + N, std::memory_order_release);
        mRead.store(position + 1, std::memory_order_relaxed);
        return true;
    }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        T item{};
    };
    std::array<Cell, N> mCells;
    alignas(64) std::atomic<std::size_t> mWrite{0};
    alignas(64) std::atomic<std::size_t> mRead{0};
};

} // namespace Kestova::WrapperLib
