/*
 * Stores floats and byte blocks in a ParamValue and checks where the content goes: inside the
 * object up to 16 bytes, on the heap beyond that. Most tests write through SetData, then read back
 * the kind, byte count and heap capacity and compare the bytes with the input. Block addresses
 * tell who owns what, since a copy must have a block of its own while a move keeps the old one.
 */
#include "wrapperlib/src/Params/ParamValue.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

using Kestova::WrapperLib::ParamValue;

namespace {

// Gives consecutive numbers, so a shifted or shortened copy is noticed; they wrap after 255, and a
// count of 0 gives an empty vector.
std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first = 1)
{
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The braces pick the constructor from two iterators, as a pointer cannot become a byte.
std::vector<std::uint8_t> Content(const ParamValue& value)
{
    return {value.GetDataBytes(), value.GetDataBytes() + value.GetByteCount()};
}

} // namespace

TEST(ParamValue, StartsAsTheFloatZero)
{
    const ParamValue value;
    EXPECT_EQ(value.GetKind(), ParamValue::kFloat);
    EXPECT_EQ(value.GetByteCount(), 4u);
    EXPECT_EQ(value.GetFloat(), 0.0f);
}

// Each row stores a block after the previous rows of its sequence and checks where it went.
TEST(ParamValue, DataStaysInPlaceUpTo16BytesAndReusesAHeapBlockWithinTwiceItsSize)
{
    struct Step
    {
        std::size_t count;
        ParamValue::Kind kind;
        std::uint64_t capacity;     // 0: no heap block
        bool sameBlockAsBefore;     // heap block reused from the previous step
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // A block is reused when the new data fits and fills at least half of it: 40 serves 20 bytes
    // (40 is twice 20) but not 19 (twice 19 is 38), and 41 does not fit.
    const Case cases[] = {
        {"16 bytes in place", {{16, ParamValue::kDataInPlace, 0, false}}},
        {"17 bytes on the heap, exact", {{17, ParamValue::kDataOnHeap, 17, false}}},
        {"9 bytes after 17 free the block", {{17, ParamValue::kDataOnHeap, 17, false}, {9, ParamValue::kDataInPlace, 0, false}}},
        {"40 reused for 20", {{40, ParamValue::kDataOnHeap, 40, false}, {20, ParamValue::kDataOnHeap, 40, true}}},
        {"40 reused for 40", {{40, ParamValue::kDataOnHeap, 40, false}, {40, ParamValue::kDataOnHeap, 40, true}}},
        {"40 replaced for 19", {{40, ParamValue::kDataOnHeap, 40, false}, {19, ParamValue::kDataOnHeap, 19, false}}},
        {"40 replaced for 41", {{40, ParamValue::kDataOnHeap, 40, false}, {41, ParamValue::kDataOnHeap, 41, false}}},
        {"0 bytes in place", {{0, ParamValue::kDataInPlace, 0, false}}},
    };
    for (const Case& c : cases) {
        // Lives through all steps of its row, as each step depends on the block left by the one
        // before.
        ParamValue value;
        const std::uint8_t* previousBlock = nullptr;
        for (const Step& step : c.steps) {
            // Numbering starts at the byte count, so steps of different sizes store different
            // bytes and stale content shows.
            const auto bytes = Bytes(step.count, static_cast<std::uint8_t>(step.count));
            value.SetData(bytes.data(), bytes.size());
            EXPECT_EQ(value.GetKind(), step.kind) << c.name;
            EXPECT_EQ(value.GetHeapCapacity(), step.capacity) << c.name;
            EXPECT_EQ(value.GetByteCount(), step.count) << c.name;
            EXPECT_EQ(Content(value), bytes) << c.name;
            // Only reuse is checked by address: a new block may get the address of the one just
            // freed, so a difference cannot be demanded.
            if (step.sameBlockAsBefore) {
                EXPECT_EQ(value.GetDataBytes(), previousBlock) << c.name;
            }
            previousBlock = value.GetDataBytes();
        }
    }
}

TEST(ParamValue, NoBytesGivenWritesZeros)
{
    // 8 bytes stay in place and 32 go to the heap, so both kinds of storage have to be zeroed.
    for (std::size_t count : {8u, 32u}) {
        ParamValue value;
        const auto junk = Bytes(count, 7);
        value.SetData(junk.data(), count);
        value.SetData(nullptr, count);
        EXPECT_EQ(Content(value), std::vector<std::uint8_t>(count, 0)) << count << " bytes";
    }
}

TEST(ParamValue, CopiesOwnTheirBytesAndMovesHandTheBlockOver)
{
    const auto bytes = Bytes(64);
    ParamValue original;
    original.SetData(bytes.data(), bytes.size());

    ParamValue copy(original);
    EXPECT_NE(copy.GetDataBytes(), original.GetDataBytes());
    EXPECT_EQ(Content(copy), bytes);

    const std::uint8_t* block = original.GetDataBytes();
    ParamValue moved;
    moved.MoveFrom(original);
    EXPECT_EQ(moved.GetDataBytes(), block) << "a heap block moves without a copy";
    EXPECT_EQ(Content(moved), bytes);
    // The source falls back to the float zero, so two values never hold the same block and it is
    // freed once.
    EXPECT_EQ(original.GetKind(), ParamValue::kFloat);
    EXPECT_EQ(original.GetByteCount(), 4u);
    EXPECT_EQ(original.GetFloat(), 0.0f);

    // 12 bytes live inside the object, so there is no block to hand over and the move has to carry
    // the bytes themselves.
    ParamValue inPlace;
    inPlace.SetData(bytes.data(), 12);
    ParamValue target(3.0f);
    target = std::move(inPlace);
    EXPECT_EQ(Content(target), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12));

    ParamValue floatValue(0.25f);
    floatValue = copy;
    EXPECT_EQ(Content(floatValue), bytes);
    // Going back to a float has to give up the heap block, which the capacity of 0 below shows.
    floatValue = ParamValue(0.75f);
    EXPECT_EQ(floatValue.GetKind(), ParamValue::kFloat);
    EXPECT_EQ(floatValue.GetFloat(), 0.75f);
    EXPECT_EQ(floatValue.GetHeapCapacity(), 0u);
}

TEST(ParamValue, StoringItsOwnBytesAgainKeepsThem)
{
    // The source pointer lies in the value's own block. For 10 bytes they must be taken out before
    // that block is freed; for 40 the source and the destination are the same.
    for (std::size_t count : {10u, 40u}) {
        const auto bytes = Bytes(40);
        ParamValue value;
        value.SetData(bytes.data(), 40);
        // From its own heap block, into place or back onto the heap.
        value.SetData(value.GetDataBytes(), count);
        EXPECT_EQ(Content(value), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + count)) << count;
        ParamValue& alias = value;
        value = alias;
        EXPECT_EQ(value.GetByteCount(), count);
    }
}

TEST(ParamValue, FloatOfADataValueLogsAndAnswersZero)
{
    const ZephTest::LogCapture log({"internal"});
    ParamValue value;
    // The first four bytes are a valid 0.5, so an answer of 0 shows that the data is not read as a
    // float.
    const float data[2] = {0.5f, 0.75f};
    value.SetData(data, sizeof(data));
    EXPECT_EQ(value.GetFloat(), 0.0f);
    EXPECT_EQ(log.Count("GetFloat called on a ParamValue containing data."), 1u) << log.All();
}
