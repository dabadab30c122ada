// A worker that prepares its heap and then allocates a megabyte in small pieces finds the room
// writable already: the writable mapping its pieces lie in does not grow while it allocates
// (each growth of a thread's heap is a change of the process's memory map). Without preparing,
// a fresh thread's heap starts at about 132 KiB and grows with the pieces.

#include "basictools/memory/ThreadHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Mapping
{
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    std::string name;
    std::size_t Bytes() const { return to - from; }
};

// The mapping of this process that holds `address`, as the kernel lists it.
std::optional<Mapping> MappingOf(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        Mapping mapping;
        char dash = 0;
        std::istringstream fields(line);
        std::string permissions, offset, device, inode;
        fields >> std::hex >> mapping.from >> dash >> mapping.to >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, mapping.name);
        if (at >= mapping.from && at < mapping.to)
            return mapping;
    }
    return std::nullopt;
}

// On a fresh thread: prepare `prepared` bytes, then allocate a megabyte in 96-byte pieces; the
// writable extent of the mapping the first piece lies in, after preparing and after allocating.
struct Outcome
{
    bool ownHeap = false;
    std::size_t writableBefore = 0;
    std::size_t writableAfter = 0;
};

Outcome AllocateAMegabyteOnAFreshThread(std::size_t prepared)
{
    constexpr std::size_t kPiece = 96;
    constexpr std::size_t kBytes = std::size_t(1) << 20;
    Outcome outcome;
    // A thread that has ended leaves its heap for the next thread to take, grown as it left it:
    // this one takes such a heap first, so that the measured thread starts a heap of its own.
    std::atomic<bool> holderReady{false}, measured{false};
    std::thread holder([&] {
        void* piece = std::malloc(kPiece);
        holderReady.store(true);
        while (!measured.load())
            std::this_thread::yield();
        std::free(piece);
    });
    while (!holderReady.load())
        std::this_thread::yield();
    std::thread worker([&] {
        Kestova::PrepareThreadHeap(prepared);
        std::vector<void*> pieces;
        pieces.reserve(kBytes / kPiece);
        pieces.push_back(std::malloc(kPiece));
        const std::optional<Mapping> before = MappingOf(pieces.front());
        // A thread given the process's first heap (too many heaps already) proves nothing here.
        outcome.ownHeap = before.has_value() && before->name.empty();
        outcome.writableBefore = before ? before->Bytes() : 0;
        while (pieces.size() < kBytes / kPiece)
            pieces.push_back(std::malloc(kPiece));
        const std::optional<Mapping> after = MappingOf(pieces.front());
        outcome.writableAfter = after ? after->Bytes() : 0;
        for (void* piece : pieces)
            std::free(piece);
    });
    worker.join();
    measured.store(true);
    holder.join();
    return outcome;
}

TEST(ThreadHeap, APreparedThreadAllocatesAMegabyteWithoutGrowingItsHeap)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator stands in for glibc's thread heaps";
#endif
    const Outcome outcome = AllocateAMegabyteOnAFreshThread(std::size_t(2) << 20);
    if (!outcome.ownHeap)
        GTEST_SKIP() << "the allocator gave the worker no heap of its own";
    EXPECT_GE(outcome.writableBefore, std::size_t(3) << 19);
    EXPECT_EQ(outcome.writableAfter, outcome.writableBefore);
}

TEST(ThreadHeap, PreparingNothingOrALotIsHarmless)
{
    for (const std::size_t bytes : {std::size_t(0), std::size_t(1), std::size_t(64) << 20}) {
        std::thread worker([bytes] {
            Kestova::PrepareThreadHeap(bytes);
            void* piece = std::malloc(100);
            EXPECT_NE(piece, nullptr);
            std::free(piece);
        });
        worker.join();
    }
}

} // namespace
