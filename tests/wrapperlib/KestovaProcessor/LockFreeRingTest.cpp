// The single-producer single-consumer ring: exact capacity, order across the wrap, index
// layout, and a two-thread run long enough for ThreadSanitizer to see every ordering.
#include "wrapperlib/src/KestovaProcessor/LockFreeRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <thread>

namespace {

using Kestova::WrapperLib::kCacheLineBytes;
using Kestova::WrapperLib::LockFreeRing;

template <std::size_t N>
void ExpectHoldsExactly()
{
    auto ring = std::make_unique<LockFreeRing<std::uint32_t, N>>();
    for (std::uint32_t i = 0; i < N; ++i)
        ASSERT_TRUE(ring->Push(i + 100)) << "N=" << N << " push " << i;
    EXPECT_FALSE(ring->Push(7)) << "N=" << N << ": push N+1 accepted";
    EXPECT_EQ(ring->Size(), N);
    // The refused element left no trace: the N held come out unchanged and in order.
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < N; ++i) {
        ASSERT_TRUE(ring->Pop(value)) << "N=" << N << " pop " << i;
        EXPECT_EQ(value, i + 100) << "N=" << N;
    }
    EXPECT_FALSE(ring->Pop(value));
    EXPECT_TRUE(ring->IsEmpty());
    // Full again after draining, from a non-zero start.
    for (std::uint32_t i = 0; i < N; ++i)
        ASSERT_TRUE(ring->Push(i));
    EXPECT_FALSE(ring->Push(0));
}

TEST(LockFreeRing, HoldsExactlyItsCapacity)
{
    ExpectHoldsExactly<1>();
    ExpectHoldsExactly<2>();
    ExpectHoldsExactly<7>();
    ExpectHoldsExactly<512>();
    ExpectHoldsExactly<16384>();
}

TEST(LockFreeRing, KeepsOrderAcrossManyWraps)
{
    // Random bursts of pushes and pops against a deque, so that every index position is the
    // wrap point of some full and some empty moment.
    constexpr std::size_t kN = 5;
    LockFreeRing<std::uint64_t, kN> ring;
    std::deque<std::uint64_t> model;
    std::mt19937 random(33);
    std::uniform_int_distribution<int> burst(0, 7);
    std::uint64_t next = 0;
    std::size_t fullRefusals = 0;
    for (int round = 0; round < 5000; ++round) {
        for (int i = burst(random); i > 0; --i) {
            const bool pushed = ring.Push(next);
            ASSERT_EQ(pushed, model.size() < kN) << "round " << round;
            if (pushed)
                model.push_back(next++);
            else
                ++fullRefusals;
        }
        for (int i = burst(random); i > 0; --i) {
            std::uint64_t value = 0;
            const bool popped = ring.Pop(value);
            ASSERT_EQ(popped, !model.empty()) << "round " << round;
            if (popped) {
                ASSERT_EQ(value, model.front()) << "round " << round;
                model.pop_front();
            }
        }
        ASSERT_EQ(ring.Size(), model.size());
    }
    EXPECT_GT(next, 10 * kN);
    EXPECT_GT(fullRefusals, 0u);
}

bool SameLine(const void* a, const void* b)
{
    return reinterpret_cast<std::uintptr_t>(a) / kCacheLineBytes == reinterpret_cast<std::uintptr_t>(b) / kCacheLineBytes;
}

TEST(LockFreeRing, IndicesSitOnSeparateCacheLines)
{
    // On the heap as the queue block holds them, and on the stack; small elements would
    // otherwise pack next to the indices.
    auto heap = std::make_unique<LockFreeRing<std::uint8_t, 3>>();
    LockFreeRing<std::uint8_t, 3> stack;
    for (const auto* ring : {heap.get(), &stack}) {
        EXPECT_FALSE(SameLine(ring->WriteIndexAddress(), ring->ReadIndexAddress()));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ring->WriteIndexAddress()) % kCacheLineBytes, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ring->ReadIndexAddress()) % kCacheLineBytes, 0u);
    }
}

// An element whose halves must always agree: a torn copy or a read of an unpublished slot
// shows as a mismatch.
struct Checked
{
    std::uint64_t sequence = 0;
    std::uint64_t inverse = ~std::uint64_t{0};
};

TEST(LockFreeRing, TwoThreadsPassTenMillionItemsInOrder)
{
    constexpr std::uint64_t kItems = 10'000'000;
    auto ring = std::make_unique<LockFreeRing<Checked, 1024>>();

    std::thread producer([&] {
        for (std::uint64_t i = 0; i < kItems; ++i) {
            while (!ring->Push(Checked{i, ~i}))
                std::this_thread::yield();
        }
    });

    std::uint64_t expected = 0;
    std::uint64_t mismatches = 0;
    std::uint64_t firstBad = kItems;
    while (expected < kItems) {
        Checked item;
        if (!ring->Pop(item)) {
            std::this_thread::yield();
            continue;
        }
        if (item.sequence != expected || item.inverse != ~expected) {
            if (mismatches++ == 0)
                firstBad = expected;
        }
        ++expected;
    }
    producer.join();

    EXPECT_EQ(mismatches, 0u) << "first wrong item at " << firstBad;
    EXPECT_TRUE(ring->IsEmpty());
    Checked extra;
    EXPECT_FALSE(ring->Pop(extra));
}

} // namespace
