#pragma once

// Log lines of real-time threads on their way to the log's writer thread. Many producers (any
// thread marked real-time), one consumer (the writer). Slots are fixed-size and allocated once,
// so a producer never allocates, never locks and never waits: when the queue is full the line
// is refused and the caller counts it as dropped.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace Kestova {

class RealtimeLineQueue
{
public:
    static constexpr std::size_t kCapacity = 256; // power of two
    static constexpr std::size_t kCategoryBytes = 48;
    static constexpr std::size_t kMessageBytes = 1000;

    struct Line
    {
        std::int64_t elapsedMs = 0;
        std::uint32_t threadId = 0;
        std::int32_t level = 0;
        std::uint16_t categoryLength = 0;
        std::uint16_t messageLength = 0;
        char category[kCategoryBytes];
        char message[kMessageBytes];

        std::string_view Category() const { return {category, categoryLength}; }
        std::string_view Message() const { return {message, messageLength}; }
    };

    RealtimeLineQueue();
    RealtimeLineQueue(const RealtimeLineQueue&) = delete;
    RealtimeLineQueue& operator=(const RealtimeLineQueue&) = delete;

    // Producer side, any thread. Texts longer than their slot are cut (a cut message ends in
    // "...", and `truncated` is set). False when the queue is full.
    bool TryPush(std::int64_t elapsedMs, std::uint32_t threadId, std::int32_t level,
                 std::string_view category, std::string_view message, bool& truncated) noexcept;

    // Consumer side, the writer thread only. Calls `consume(const Line&)` for the oldest line.
    template <typename Consume>
    bool TryPop(Consume&& consume)
    {
        const std::size_t position = mDequeuePosition.load(std::memory_order_relaxed);
        Slot& slot = mSlots[position & (kCapacity - 1)];
        const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
        if (sequence != position + 1)
            return false; // empty, or its producer is still copying
        mDequeuePosition.store(position + 1, std::memory_order_relaxed);
        struct Release
        {
            Slot& slot;
            std::size_t next;
            ~Release() { slot.sequence.store(next, std::memory_order_release); }
        } release{slot, position + kCapacity};
        consume(static_cast<const Line&>(slot.line));
        return true;
    }

private:
    struct Slot
    {
        std::atomic<std::size_t> sequence;
        Line line;
    };

    std::unique_ptr<std::array<Slot, kCapacity>> mSlotStorage;
    std::array<Slot, kCapacity>& mSlots;
    alignas(64) std::atomic<std::size_t> mEnqueuePosition{0};
    alignas(64) std::atomic<std::size_t> mDequeuePosition{0};
};

} // namespace Kestova
