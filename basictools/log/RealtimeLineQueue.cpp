#include "basictools/log/RealtimeLineQueue.h"

#include <algorithm>
#include <cstring>

namespace Kestova {

RealtimeLineQueue::RealtimeLineQueue()
    : mSlotStorage(std::make_unique<std::array<Slot, kCapacity>>())
    , mSlots(*mSlotStorage)
{
    static_assert((kCapacity & (kCapacity - 1)) == 0, "capacity must be a power of two");
    for (std::size_t i = 0; i < kCapacity; ++i)
        mSlots[i].sequence.store(i, std::memory_order_relaxed);
}

bool RealtimeLineQueue::TryPush(std::int64_t elapsedMs, std::uint32_t threadId, std::int32_t level,
                                std::string_view category, std::string_view message,
                                bool& truncated) noexcept
{
    // Bounded multi-producer queue with a sequence number per slot: a slot is free for the
    // producer holding position p when its sequence is p, readable when it is p + 1.
    std::size_t position = mEnqueuePosition.load(std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;) {
        slot = &mSlots[position & (kCapacity - 1)];
        const std::size_t sequence = slot->sequence.load(std::memory_order_acquire);
        const auto difference =
            static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(position);
        if (difference == 0) {
            if (mEnqueuePosition.compare_exchange_weak(position, position + 1,
                                                       std::memory_order_relaxed))
                break;
        } else if (difference < 0) {
            return false; // full
        } else {
            position = mEnqueuePosition.load(std::memory_order_relaxed);
        }
    }

    Line& line = slot->line;
    line.elapsedMs = elapsedMs;
    line.threadId = threadId;
    line.level = level;
    truncated = false;

    const std::size_t categoryLength = std::min(category.size(), kCategoryBytes);
    std::memcpy(line.category, category.data(), categoryLength);
    line.categoryLength = static_cast<std::uint16_t>(categoryLength);
    truncated = categoryLength < category.size();

    if (message.size() <= kMessageBytes) {
        std::memcpy(line.message, message.data(), message.size());
        line.messageLength = static_cast<std::uint16_t>(message.size());
    } else {
        static constexpr std::string_view kCutMark = "...";
        const std::size_t kept = kMessageBytes - kCutMark.size();
        std::memcpy(line.message, message.data(), kept);
        std::memcpy(line.message + kept, kCutMark.data(), kCutMark.size());
        line.messageLength = static_cast<std::uint16_t>(kMessageBytes);
        truncated = true;
    }

    slot->sequence.store(position + 1, std::memory_order_release);
    return true;
}

} // namespace Kestova
