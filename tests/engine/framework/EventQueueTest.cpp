/*
 * Tests the limits of the fixed-size MIDI event queue and the wrapping microsecond clock. The
 * queue tests push until it refuses, read the entries back in order, reuse it after Clear, and
 * then give it a false count. The clock test brackets two readings around a sleep and compares
 * them with the system clock.
 */
#include "engine/framework/Clock.h"
#include "engine/framework/EventQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace {

using Kestova::dsp::EventQueue;
using Kestova::dsp::QueuedEvent;

TEST(EventQueue, HoldsAtMost254Entries)
{
    EventQueue queue;
    int accepted = 0;
    for (int i = 0; i < 300; ++i)
        accepted += queue.PushMidi(0x90, static_cast<std::uint8_t>(i & 0x7F), 100) ? 1 : 0;
    EXPECT_EQ(accepted, 254);
    EXPECT_EQ(queue.Size(), 254u);
    EXPECT_EQ(queue.mCount, 254u);
    EXPECT_TRUE(queue.IsFull());
    EXPECT_EQ(queue.mEvents[254].mType, 0u) << "entries past 254 stay untouched";

    int walked = 0;
    // Entries come back in push order. The data byte repeats after 128 pushes, so entry 130 must
    // hold 2.
    for (const QueuedEvent& event : queue) {
        ASSERT_EQ(event.mType, Kestova::dsp::kEventTypeMidi);
        ASSERT_EQ(event.mData1, walked & 0x7F) << "entry " << walked;
        ++walked;
    }
    EXPECT_EQ(walked, 254);

    queue.Clear();
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_TRUE(queue.PushMidi(0x80, 60, 0, 7));
    EXPECT_EQ(queue[0].mStatus, 0x80);
    EXPECT_EQ(queue[0].mSampleOffset, 7u);
}

TEST(EventQueue, ACorruptCountNeverWalksPastTheStorage)
{
    EventQueue queue;
    // The count is written directly: end() must limit itself to the 254 usable entries, and a push
    // must be refused rather than write at index 100000.
    queue.mCount = 100000;
    EXPECT_EQ(queue.end() - queue.begin(), 254);
    EXPECT_FALSE(queue.PushMidi(0x90, 1, 1));
}

TEST(Clock, CountsMicrosecondsOfTheSystemClock)
{
    const auto expected = [] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    };
    // Read before the clock under test, so that first - before cannot go below zero and turn into
    // a huge unsigned number.
    const std::uint32_t before = expected();
    const std::uint32_t first = static_cast<std::uint32_t>(Kestova::dsp::GetClockMicroseconds());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::uint32_t second = static_cast<std::uint32_t>(Kestova::dsp::GetClockMicroseconds());
    // Unsigned differences are exact across a 32-bit wrap.
    EXPECT_LT(first - before, 1000000u) << "within a second of the system clock";
    EXPECT_GE(second - first, 5000u);
    EXPECT_LT(second - first, 5000000u);
}

} // namespace
