// The output-message queue: where the arena places payloads around its wrap point, payload
// bytes surviving many laps, the three consumer-side errors as results, and the recovery
// that discards the rest of the queue and leaves the arena usable.
#include "support/LogCapture.h"
#include "wrapperlib/src/KestovaProcessor/MessageOutputQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace Kestova::WrapperLib;
using Queue = MessageOutputQueue;

constexpr std::uint64_t kWrap = Queue::kWrapPosition;

// Allocates and pushes one pooled message; the offset of its payload in the arena, or -1.
std::int64_t PushPooled(Queue& queue, std::uint64_t size, std::int32_t id = 0)
{
    std::uint8_t* block = queue.Allocate(size);
    if (block == nullptr)
        return -1;
    EXPECT_TRUE(queue.Push(OutputMessage{id, true, size, block}));
    return block - queue.Base();
}

ArenaResult PopAndRelease(Queue& queue)
{
    OutputMessage message;
    const ArenaResult popped = queue.Pop(message);
    if (popped != ArenaResult::Ok)
        return popped;
    return queue.Release(message);
}

// 32 blocks of 1024 bytes: the write position stands exactly at the wrap point.
std::unique_ptr<Queue> QueueWrittenToWrapPoint()
{
    auto queue = std::make_unique<Queue>();
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(PushPooled(*queue, 1024, i), i * 1024);
    EXPECT_EQ(queue->WritePosition(), kWrap);
    return queue;
}

TEST(MessageOutputQueue, BlockAtTheWrapPointUsesTheOverhang)
{
    auto queue = QueueWrittenToWrapPoint();
    EXPECT_EQ(PushPooled(*queue, 3072), static_cast<std::int64_t>(kWrap));
    EXPECT_EQ(queue->WritePosition(), kWrap + 3072);
    EXPECT_EQ(queue->WritePosition(), 35840u);
}

TEST(MessageOutputQueue, NextBlockGoesToZeroOnlyWhenTheReaderIsPastIt)
{
    struct Case
    {
        const char* name;
        int released; // 1024-byte messages the consumer has released
        bool fits;
    };
    const Case cases[] = {
        {"reader at 0", 0, false},
        {"reader at 2048", 2, false},
        {"reader at 3072 exactly", 3, false},
        {"reader at 4096", 4, true},
    };
    for (const Case& c : cases) {
        auto queue = QueueWrittenToWrapPoint();
        ASSERT_EQ(PushPooled(*queue, 3072), static_cast<std::int64_t>(kWrap));
        for (int i = 0; i < c.released; ++i)
            ASSERT_EQ(PopAndRelease(*queue), ArenaResult::Ok) << c.name;
        EXPECT_EQ(queue->ReadPosition(), static_cast<std::uint64_t>(c.released) * 1024) << c.name;
        const std::int64_t offset = PushPooled(*queue, 3072);
        if (c.fits) {
            EXPECT_EQ(offset, 0) << c.name;
            EXPECT_EQ(queue->WritePosition(), 3072u) << c.name;
        } else {
            EXPECT_EQ(offset, -1) << c.name;
            EXPECT_EQ(queue->WritePosition(), 35840u) << c.name << ": a refused block moved the writer";
        }
    }
}

TEST(MessageOutputQueue, WriterALapAheadStopsBelowTheReader)
{
    auto queue = QueueWrittenToWrapPoint();
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(PopAndRelease(*queue), ArenaResult::Ok);
    ASSERT_EQ(queue->ReadPosition(), 8192u);
    ASSERT_EQ(PushPooled(*queue, 3000), static_cast<std::int64_t>(kWrap)); // into the overhang
    EXPECT_EQ(PushPooled(*queue, 3073), -1) << "larger than the arena takes";
    EXPECT_EQ(PushPooled(*queue, 3072), 0);
    EXPECT_EQ(PushPooled(*queue, 3072), 3072);
    EXPECT_EQ(PushPooled(*queue, 2048), -1) << "would reach the reader at 8192";
    EXPECT_EQ(PushPooled(*queue, 2047), 6144);
    EXPECT_EQ(queue->WritePosition(), 8191u);
    EXPECT_EQ(PushPooled(*queue, 1), -1);
}

TEST(MessageOutputQueue, PayloadsSurviveManyLapsInOrder)
{
    // A producer and a consumer take random steps on one thread; every payload carries its
    // sequence number in every byte, so an overlap of live blocks corrupts a check.
    auto queue = std::make_unique<Queue>();
    std::mt19937 random(61);
    std::uniform_int_distribution<std::uint64_t> anySize(0, 4500);
    std::uniform_int_distribution<int> step(0, 2); // two producer steps for one consumer step
    std::deque<std::uint64_t> sizes;
    std::uint64_t written = 0;
    std::uint64_t read = 0;
    std::uint64_t pooled = 0;
    std::uint64_t refused = 0;
    for (int round = 0; round < 100000; ++round) {
        // Below the ring's capacity, so that only the arena refuses.
        if (step(random) != 0 && sizes.size() < Queue::kCapacity - 1) {
            const std::uint64_t size = anySize(random);
            std::uint8_t* block = queue->Allocate(size);
            const bool isPooled = block != nullptr;
            if (!isPooled && size <= Queue::kMaxPooledBytes) {
                ++refused;
                continue;
            }
            if (!isPooled)
                block = Queue::AllocateHeapPayload(size);
            std::memset(block, static_cast<int>(written & 0xFF), size);
            ASSERT_TRUE(queue->Push(OutputMessage{static_cast<std::int32_t>(written), isPooled, size, block}));
            pooled += isPooled ? 1 : 0;
            sizes.push_back(size);
            ++written;
        } else {
            OutputMessage message;
            const ArenaResult popped = queue->Pop(message);
            if (sizes.empty()) {
                ASSERT_EQ(popped, ArenaResult::Empty);
                continue;
            }
            ASSERT_EQ(popped, ArenaResult::Ok) << "round " << round;
            ASSERT_EQ(message.mParamId, static_cast<std::int32_t>(read));
            ASSERT_EQ(message.mSize, sizes.front());
            const std::uint8_t* begin = message.mData;
            const std::uint8_t* end = begin + message.mSize;
            const std::uint8_t* wrong = std::find_if(begin, end, [&](std::uint8_t b) {
                return b != static_cast<std::uint8_t>(read & 0xFF);
            });
            ASSERT_EQ(wrong, end) << "message " << read << " byte " << (wrong - message.mData);
            ASSERT_EQ(queue->Release(message), ArenaResult::Ok) << "round " << round;
            EXPECT_EQ(message.mData, nullptr);
            sizes.pop_front();
            ++read;
        }
    }
    EXPECT_EQ(queue->Clear(), ArenaResult::Ok);
    EXPECT_EQ(queue->ReadPosition(), queue->WritePosition());
    EXPECT_GT(pooled, 10000u); // many laps of the 32 KB arena
    EXPECT_GT(refused, 0u);
}

TEST(MessageOutputQueue, ConsumerErrorsAreResultsNotExceptions)
{
    // Double free: a copy of a released message released again.
    {
        Queue queue;
        PushPooled(queue, 100);
        PushPooled(queue, 100);
        OutputMessage first;
        ASSERT_EQ(queue.Pop(first), ArenaResult::Ok);
        const OutputMessage copy = first;
        ASSERT_EQ(queue.Release(first), ArenaResult::Ok);
        OutputMessage again = copy;
        EXPECT_EQ(queue.Release(again), ArenaResult::DoubleFree);
        EXPECT_EQ(queue.ReadPosition(), 100u) << "a refused release moved the reader";
        EXPECT_STREQ(ArenaResultText(ArenaResult::DoubleFree), "double free");
    }
    // Invalid free: a message without payload, and a record already cleared by its release.
    {
        Queue queue;
        OutputMessage none{3, true, 10, nullptr};
        EXPECT_EQ(queue.Release(none), ArenaResult::InvalidFree);
        PushPooled(queue, 10);
        OutputMessage message;
        ASSERT_EQ(queue.Pop(message), ArenaResult::Ok);
        ASSERT_EQ(queue.Release(message), ArenaResult::Ok);
        EXPECT_EQ(queue.Release(message), ArenaResult::InvalidFree);
        EXPECT_STREQ(ArenaResultText(ArenaResult::InvalidFree), "invalid free");
    }
    // Forgot to free: a pop while the previous pooled message is still out.
    {
        Queue queue;
        PushPooled(queue, 64);
        PushPooled(queue, 64);
        OutputMessage first;
        OutputMessage second;
        ASSERT_EQ(queue.Pop(first), ArenaResult::Ok);
        EXPECT_EQ(queue.Pop(second), ArenaResult::ForgotToFree);
        EXPECT_EQ(second.mData, queue.Base() + 64) << "the message is still handed out";
        EXPECT_STREQ(ArenaResultText(ArenaResult::ForgotToFree), "forgot to free");
        queue.Discard(first);
        queue.Discard(second);
    }
}

TEST(MessageOutputQueue, ClearAfterAnErrorLogsItAndDiscardsTheRest)
{
    ZephTest::LogCapture log({"message"});
    Queue queue;
    PushPooled(queue, 200, 1);
    PushPooled(queue, 300, 2);
    std::uint8_t* heap = Queue::AllocateHeapPayload(5000);
    ASSERT_TRUE(queue.Push(OutputMessage{3, false, 5000, heap})); // freed by the discard
    PushPooled(queue, 400, 4);

    OutputMessage forgotten;
    ASSERT_EQ(queue.Pop(forgotten), ArenaResult::Ok);
    EXPECT_EQ(queue.Clear(), ArenaResult::ForgotToFree);

    const std::string all = log.All();
    EXPECT_EQ(log.Count("forgot to free"), 1u) << all;
    EXPECT_NE(all.find("(param 2)"), std::string::npos) << all;
    EXPECT_NE(all.find("3 message(s) discarded"), std::string::npos) << all;
    EXPECT_EQ(log.LevelOf("forgot to free"), "error");

    // The ring is empty and the arena agrees with it: the next messages flow without errors.
    OutputMessage none;
    EXPECT_EQ(queue.Pop(none), ArenaResult::Empty);
    EXPECT_EQ(queue.ReadPosition(), queue.WritePosition());
    for (int i = 0; i < 200; ++i) {
        ASSERT_GE(PushPooled(queue, 1000, i), 0) << i;
        ASSERT_EQ(PopAndRelease(queue), ArenaResult::Ok) << i;
    }
    EXPECT_EQ(queue.Clear(), ArenaResult::Ok);
    EXPECT_EQ(log.Count("discarded"), 1u);
}

TEST(MessageOutputQueue, DestructionFreesQueuedHeapPayloads)
{
    // LeakSanitizer (sanitizer build) reports the heap payload if the destructor drops it.
    auto queue = std::make_unique<Queue>();
    PushPooled(*queue, 10);
    ASSERT_TRUE(queue->Push(OutputMessage{1, false, 9000, Queue::AllocateHeapPayload(9000)}));
    queue.reset();
    SUCCEED();
}

TEST(MessageOutputQueue, TwoThreadsPassPayloadsIntact)
{
    // The audio thread's side (Allocate, Push) against the message thread's (Pop, Release).
    constexpr std::uint64_t kMessages = 300000;
    auto queue = std::make_unique<Queue>();
    std::thread producer([&] {
        std::mt19937 random(5);
        std::uniform_int_distribution<std::uint64_t> anySize(1, Queue::kMaxPooledBytes);
        for (std::uint64_t i = 0; i < kMessages; ++i) {
            const std::uint64_t size = anySize(random);
            std::uint8_t* block = nullptr;
            while ((block = queue->Allocate(size)) == nullptr)
                std::this_thread::yield();
            std::memset(block, static_cast<int>(i & 0xFF), size);
            while (!queue->Push(OutputMessage{static_cast<std::int32_t>(i), true, size, block}))
                std::this_thread::yield();
        }
    });
    std::uint64_t received = 0;
    std::uint64_t errors = 0;
    std::uint64_t corrupt = 0;
    while (received < kMessages) {
        OutputMessage message;
        const ArenaResult popped = queue->Pop(message);
        if (popped == ArenaResult::Empty) {
            std::this_thread::yield();
            continue;
        }
        errors += popped != ArenaResult::Ok ? 1 : 0;
        if (message.mParamId != static_cast<std::int32_t>(received)
            || message.mData[0] != static_cast<std::uint8_t>(received & 0xFF)
            || message.mData[message.mSize - 1] != static_cast<std::uint8_t>(received & 0xFF))
            ++corrupt;
        if (queue->Release(message) != ArenaResult::Ok) {
            ++errors;
            queue->Discard(message); // keeps the producer from waiting for room forever
        }
        ++received;
    }
    producer.join();
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(corrupt, 0u);
    EXPECT_EQ(received, kMessages);
}

} // namespace
