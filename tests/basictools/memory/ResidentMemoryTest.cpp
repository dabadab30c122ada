#include "basictools/memory/ResidentMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/resource.h>

namespace {

using Kestova::AllocateResident;
using Kestova::kResidentHugePageBytes;
using Kestova::kResidentMappingThreshold;
using Kestova::MakeResidentFloats;
using Kestova::ReleaseResident;

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct SizeCase
{
    std::string name;
    std::size_t bytes;
};

class ResidentMemorySizes : public ::testing::TestWithParam<SizeCase>
{
};

// Both sides of the threshold: zeroed, writable end to end, aligned, released without fault.
TEST_P(ResidentMemorySizes, ComesZeroedWritableAndAligned)
{
    const std::size_t bytes = GetParam().bytes;
    auto* block = static_cast<unsigned char*>(AllocateResident(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; })) << GetParam().name;
    std::fill(block, block + bytes, static_cast<unsigned char>(0xA5));
    EXPECT_EQ(block[bytes - 1], 0xA5);
    ReleaseResident(block, bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResidentMemorySizes,
                         ::testing::Values(SizeCase{"one_byte", 1}, SizeCase{"heap_largest", kResidentMappingThreshold - 1},
                                           SizeCase{"mapped_smallest", kResidentMappingThreshold},
                                           SizeCase{"mapped_odd", 3 * kResidentMappingThreshold + 7},
                                           SizeCase{"mapped_megabytes", std::size_t(8) << 20},
                                           SizeCase{"huge_page_and_a_tail", kResidentHugePageBytes + 12345}),
                         [](const auto& info) { return info.param.name; });

// Blocks of a huge page and more start on a 2 MiB boundary, so that all but their tail can be
// huge pages; the slack reserved for the alignment is handed back (the neighbours stay mappable).
TEST(ResidentMemory, BlocksOfAHugePageAndMoreStartOnItsBoundary)
{
    for (const std::size_t bytes : {kResidentHugePageBytes, 3 * kResidentHugePageBytes + 4096 + 1}) {
        void* first = AllocateResident(bytes);
        void* second = AllocateResident(bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % kResidentHugePageBytes, 0u) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % kResidentHugePageBytes, 0u) << bytes;
        static_cast<unsigned char*>(first)[bytes - 1] = 1;
        static_cast<unsigned char*>(second)[bytes - 1] = 1;
        ReleaseResident(first, bytes);
        ReleaseResident(second, bytes);
    }
}

TEST(ResidentMemory, NothingForZeroBytes)
{
    EXPECT_EQ(AllocateResident(0), nullptr);
    ReleaseResident(nullptr, 0); // no effect
}

// The point of the mapping: writing the whole block afterwards (as the audio thread does) takes
// no page fault, since every page was made resident by the allocation.
TEST(ResidentMemory, WritesAfterTheAllocationTakeNoPageFault)
{
    constexpr std::size_t kCount = std::size_t(4) << 20; // 16 MiB of floats, 4096 pages
    auto floats = MakeResidentFloats(kCount);
    ASSERT_NE(floats, nullptr);
    const long before = MinorFaults();
    for (std::size_t i = 0; i < kCount; i += 1024)
        floats[i] = 1.0f;
    const long faults = MinorFaults() - before;
    // A few for the test's own stack and bookkeeping at most, against 4096 without residency.
    // AddressSanitizer's shadow of the block (an eighth of it) faults in on its first writes.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long kShadowPages = static_cast<long>(kCount * sizeof(float) / 8 / 4096);
#else
    constexpr long kShadowPages = 0;
#endif
    EXPECT_LT(faults, 64 + kShadowPages) << "page faults while writing " << kCount << " floats";
    EXPECT_EQ(floats[kCount - 1], 0.0f);
}

// A container sized once takes its storage resident; a value it is given still fills it.
TEST(ResidentMemory, VectorsSizedOnceHoldTheirValues)
{
    struct Packet
    {
        std::uint32_t index = 7;
        float value = 0.5f;
    };
    Kestova::ResidentVector<Packet> packets;
    packets.assign(std::size_t(1) << 16, Packet{});
    EXPECT_TRUE(std::all_of(packets.begin(), packets.end(),
                            [](const Packet& p) { return p.index == 7 && p.value == 0.5f; }));
    Kestova::ResidentVector<Packet> small(3);
    EXPECT_EQ(small[2].index, 7u);
}

} // namespace
