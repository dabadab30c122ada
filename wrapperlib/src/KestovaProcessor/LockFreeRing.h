#pragma once

// Single-producer single-consumer ring of N elements between two threads. Push belongs to one
// thread and Pop to one other; neither locks, waits or allocates. The storage lives inside the
// object, so the object is made once at set-up (usually on the heap) and never resized.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace Kestova::WrapperLib {

inline constexpr std::size_t kCacheLineBytes = 64;

template <typename T, std::size_t N>
class LockFreeRing
{
    static_assert(N >= 1);
    // A lock inside std::atomic would let the audio thread wait on the other side.
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

public:
    static constexpr std::size_t kCapacity = N;

    LockFreeRing() = default;
    LockFreeRing(const LockFreeRing&) = delete;
    LockFreeRing& operator=(const LockFreeRing&) = delete;

    // Producer only. False when N elements are already held; the element is then not taken.
    bool Push(const T& item) noexcept
    {
        const std::uint64_t write = mWrite.load(std::memory_order_relaxed);
        const std::uint64_t next = Next(write);
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mItems[write] = item;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Consumer only. False when empty (out untouched).
    bool Pop(T& out) noexcept
    {
        const std::uint64_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire))
            return false;
        out = mItems[read];
        mRead.store(Next(read), std::memory_order_release);
        return true;
    }

    // Consumer's view; the producer may add elements at any moment.
    bool IsEmpty() const noexcept
    {
        return mRead.load(std::memory_order_relaxed) == mWrite.load(std::memory_order_acquire);
    }

    // Producer's view: a push now would be refused (the consumer may make room at any moment).
    bool IsFull() const noexcept
    {
        return Next(mWrite.load(std::memory_order_relaxed)) == mRead.load(std::memory_order_acquire);
    }

    // Elements held, exact only while neither end is moving.
    std::size_t Size() const noexcept
    {
        const std::uint64_t write = mWrite.load(std::memory_order_acquire);
        const std::uint64_t read = mRead.load(std::memory_order_acquire);
        return static_cast<std::size_t>(write >= read ? write - read : write + N + 1 - read);
    }

    // Where the two indices live, for layout checks: each on a cache line of its own.
    const void* WriteIndexAddress() const noexcept { return &mWrite; }
    const void* ReadIndexAddress() const noexcept { return &mRead; }

private:
    // Indices run 0..N (one slot stays free to tell full from empty).
    static constexpr std::uint64_t Next(std::uint64_t index) noexcept { return index == N ? 0 : index + 1; }

    alignas(kCacheLineBytes) std::atomic<std::uint64_t> mWrite{0};
    alignas(kCacheLineBytes) std::atomic<std::uint64_t> mRead{0};
    alignas(kCacheLineBytes) T mItems[N + 1]{};
};

} // namespace Kestova::WrapperLib
