// Feeds thousands of truncated and mutated preset archives to the reader: each must answer
// failure with the record unchanged, or a record that writes and reads back the same; and no
// read may allocate more than the archive limit, whatever counts and lengths the bytes claim.

#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>

namespace {

// Heap use of the current thread while a watch is on: bytes live (net) and the largest request.
struct HeapWatch
{
    bool on = false;
    std::int64_t live = 0;
    std::int64_t peak = 0;
    std::size_t largest = 0;
};
thread_local HeapWatch tWatch;

void* Allocate(std::size_t size) noexcept
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr && tWatch.on) {
        tWatch.live += static_cast<std::int64_t>(malloc_usable_size(block));
        tWatch.peak = std::max(tWatch.peak, tWatch.live);
        tWatch.largest = std::max(tWatch.largest, size);
    }
    return block;
}

void Release(void* block) noexcept
{
    if (block == nullptr)
        return;
    if (tWatch.on)
        tWatch.live -= static_cast<std::int64_t>(malloc_usable_size(block));
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

using namespace Kestova::JuceKestovaLib;
using namespace PresetTest;

namespace {

struct Outcome
{
    bool loaded = false;
    HeapWatch heap;
};

Outcome LoadWatched(const std::string& bytes, PresetData& preset)
{
    std::istringstream in(bytes);
    std::string error;
    Outcome outcome;
    tWatch = HeapWatch{true};
    outcome.loaded = PresetData::TryLoadFromStream(in, preset, error);
    outcome.heap = tWatch;
    tWatch.on = false;
    return outcome;
}

std::vector<std::string> Seeds()
{
    PresetData multi = PopulatedRecord();
    PresetData small;
    small.mId.mName = "Seed";
    small.mId.mTags = {"a", "b"};
    small.mValues = {{"A", 0.5f}, {"B", 1.0f}};
    small.mStringValues = {{"__Mapped__x", std::string("\x01\x02\x03\x04", 4)}};
    const std::string version0 =
        Archive({"0 0", "3 4 5 2 1", "0 0", T("Lead"), T("Bob"), T("Bass"), "0", "0 0 0 0", "0 0 1 0 0 0", T("Cut"),
                 "0.25", "0 0 2 0 0 0", T("Num"), T("0.5"), T("Txt"), T("abc")});
    return {Save(PresetData()), Save(small), Save(multi), version0};
}

std::string Mutate(std::string bytes, std::mt19937& random)
{
    auto position = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size == 0 ? 0 : size - 1)(random);
    };
    static const char* const kNumbers[] = {"4294967295", "18446744073709551615", "-1", "99999999999", "2147483648",
                                           "7", "1", "0", "10", " "};
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const std::size_t at = position(bytes.size());
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0: // any byte
            bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            break;
        case 1: // a digit, so numbers change but stay numbers
            bytes[at] = static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random));
            break;
        case 2: // a number of extreme size
            bytes.insert(at, kNumbers[std::uniform_int_distribution<std::size_t>(0, std::size(kNumbers) - 1)(random)]);
            break;
        case 3: // a span removed
            bytes.erase(at, std::uniform_int_distribution<std::size_t>(1, 12)(random));
            break;
        default: // a span repeated
            bytes.insert(at, bytes.substr(position(bytes.size()), 16));
            break;
        }
    }
    return bytes;
}

} // namespace

TEST(PresetArchiveFuzz, TruncatedAndMutatedStreamsFailCleanlyOrGiveAValidRecord)
{
    std::vector<std::string> inputs;
    for (const std::string& seed : Seeds()) {
        for (std::size_t length = 0; length < seed.size(); length += 1 + seed.size() / 400)
            inputs.push_back(seed.substr(0, length));
    }
    std::mt19937 random(20261217);
    const auto seeds = Seeds();
    for (int i = 0; i < 4000; ++i)
        inputs.push_back(Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], random));

    PresetData sentinel = PopulatedRecord();
    const std::string sentinelBytes = Save(sentinel);
    std::size_t loaded = 0;
    std::int64_t peak = 0;
    std::size_t largest = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The identity-only reader takes the same bytes.
        {
            std::istringstream in(inputs[i]);
            PresetDataId identity;
            tWatch = HeapWatch{true};
            try {
                PresetData::LoadIdFromStream(in, identity);
            } catch (const std::exception&) {
            }
            tWatch.on = false;
            ASSERT_LE(tWatch.peak, static_cast<std::int64_t>(kPresetArchiveMaxBytes)) << "identity of input " << i;
        }
        PresetData preset = sentinel;
        const Outcome outcome = LoadWatched(inputs[i], preset);
        peak = std::max(peak, outcome.heap.peak);
        largest = std::max(largest, outcome.heap.largest);
        ASSERT_LE(outcome.heap.peak, static_cast<std::int64_t>(kPresetArchiveMaxBytes)) << "input " << i;
        if (!outcome.loaded) {
            ASSERT_EQ(Save(preset), sentinelBytes) << "a failed read changed the record, input " << i;
            continue;
        }
        ++loaded;
        const std::string written = Save(preset);
        PresetData again;
        std::istringstream in(written);
        std::string error;
        ASSERT_TRUE(PresetData::TryLoadFromStream(in, again, error)) << "input " << i << ": " << error;
        ASSERT_EQ(Save(again), written) << "input " << i;
    }
    RecordProperty("inputs", static_cast<int>(inputs.size()));
    RecordProperty("loaded", static_cast<int>(loaded));
    RecordProperty("peak_heap_bytes", static_cast<int>(peak));
    RecordProperty("largest_allocation", static_cast<int>(largest));
    std::cout << inputs.size() << " inputs, " << loaded << " read as records; peak heap during a read " << peak
              << " bytes, largest allocation " << largest << " bytes\n";
    EXPECT_GT(inputs.size(), 4500u);
}

TEST(PresetArchiveFuzz, ClaimedCountsAndLengthsAllocateNothingLarge)
{
    // Each claims far more than the stream holds, in a different container.
    const std::string claims[] = {
        Archive({"0 7 0 7", "4000000000 x"}),
        Archive({"0 7 0 7", T(""), T(""), "0", T(""), T("Unknown"), "0 0 200000 0"}),
        Archive({"0 7 0 7", T(""), T(""), "0", T(""), T("Unknown"), "0 0 0 0", "0 0", T(""), "0", T(""),
                 "0 0 0 0 -1 100000000 0"}),
        Archive({"0 7 0 7", T(""), T(""), "0", T(""), T("Unknown"), "0 0 0 0", "0 0", T(""), "0", T(""),
                 "0 0 0 0 -1 0 0", T(""), "0 0 3000 0 0 0"}) + std::string(7000, ' '),
    };
    for (const std::string& bytes : claims) {
        PresetData preset;
        const Outcome outcome = LoadWatched(bytes, preset);
        EXPECT_FALSE(outcome.loaded);
        EXPECT_LT(outcome.heap.largest, 64u * 1024u) << bytes.substr(0, 120);
    }
}
