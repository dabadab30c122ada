#pragma once

#include <cstddef>
#include <cstdint>

namespace Kestova::dsp {

inline constexpr std::uint32_t kEventTypeMidi = 1;

// One queued event: a MIDI message with its position in the block.
struct QueuedEvent
{
    std::uint32_t mType = 0; // kEventTypeMidi
    std::uint32_t mSampleOffset = 0;
    std::uint8_t mStatus = 0;
    std::uint8_t mData1 = 0;
    std::uint8_t mData2 = 0;
    std::uint8_t mPadding = 0;
};

// A fixed block-long event list: a count, then room for 256 entries of which at most 254 are
// ever filled. Written and read on the audio thread within one block; emptied by setting the
// count to 0. Never allocates.
struct EventQueue
{
    static constexpr std::uint32_t kCapacity = 256;
    static constexpr std::uint32_t kMaxFilled = 254;

    std::uint32_t mCount = 0;
    QueuedEvent mEvents[kCapacity] = {};

    void Clear() { mCount = 0; }
    std::uint32_t Size() const { return mCount < kMaxFilled ? mCount : kMaxFilled; }
    bool IsFull() const { return mCount >= kMaxFilled; }

    // Answers false, and drops the event, when the queue already holds kMaxFilled entries.
    bool Push(const QueuedEvent& event)
    {
        if (IsFull())
            return false;
        mEvents[mCount++] = event;
        return true;
    }

    bool PushMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint32_t sampleOffset = 0)
    {
        return Push(QueuedEvent{kEventTypeMidi, sampleOffset, status, data1, data2, 0});
    }

    const QueuedEvent& operator[](std::uint32_t index) const { return mEvents[index]; }
    const QueuedEvent* begin() const { return mEvents; }
    const QueuedEvent* end() const { return mEvents + Size(); }
};

static_assert(sizeof(QueuedEvent) == 12);
static_assert(offsetof(QueuedEvent, mSampleOffset) == 4);
static_assert(offsetof(QueuedEvent, mStatus) == 8);
static_assert(offsetof(QueuedEvent, mData2) == 10);
static_assert(offsetof(EventQueue, mEvents) == 4);
static_assert(sizeof(EventQueue) == 4 + 256 * 12);

} // namespace Kestova::dsp
