// The ring under every delay-based effect: the four read types, wrapping, resizing and rest.
#include "engine/fx/DelayLine.h"
#include "engine/fx/ReadDelays.h"

#include "engine/dsp/PositiveZero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Kestova::dsp::DelayLine;

// A line of `n` holding 1, 2, 3, ... (the newest written last).
DelayLine Filled(std::int32_t n, std::int32_t writes)
{
    DelayLine line;
    line.Resize(n);
    for (std::int32_t k = 1; k <= writes; ++k)
        line.Write(static_cast<float>(k));
    return line;
}

TEST(FxDelayLine, ResizeEmptiesTheLine)
{
    DelayLine line = Filled(8, 5);
    line.Read(2, 0.5f, DelayLine::kReadAllpass);
    line.Resize(16);
    EXPECT_EQ(line.GetLength(), 16u);
    EXPECT_EQ(line.GetWritePosition(), 0);
    EXPECT_EQ(line.GetAllpassState(), 0.0f);
    for (std::int32_t d = -3; d < 40; ++d)
        for (std::int32_t type = 0; type < 5; ++type)
            ASSERT_EQ(line.Read(d, 0.25f, type), 0.0f) << "delay " << d << " type " << type;
}

// A shorter ring keeps the memory of the longer one (a set-up again at a lower rate): neither it
// nor a later longer ring within that memory shows a sample written before, wrapped or not.
TEST(FxDelayLine, ShorterThenLongerRingsWithinTheMemoryStartSilent)
{
    for (const std::int32_t writes : {5, 16, 37}) {
        DelayLine line = Filled(16, writes);
        line.Resize(6);
        ASSERT_EQ(line.GetLength(), 6u);
        for (std::int32_t d = 0; d < 6; ++d)
            ASSERT_EQ(line.At(d), 0.0f) << "writes " << writes << " delay " << d;
        for (std::int32_t k = 1; k <= 9; ++k)
            line.Write(static_cast<float>(50 + k));
        line.Resize(12);
        ASSERT_EQ(line.GetLength(), 12u);
        for (std::int32_t d = 0; d < 12; ++d)
            ASSERT_EQ(line.At(d), 0.0f) << "writes " << writes << " delay " << d;
        line.Write(1.0f);
        EXPECT_EQ(line.At(1), 1.0f);
        EXPECT_EQ(line.At(12), 0.0f);
    }
}

// Clearing zeroes only what was written since the last clear: before, at and after the first
// wrap of the ring, through Clear and through a resize to the same length.
TEST(FxDelayLine, ClearAndSameLengthResizeLeaveNoWrittenSample)
{
    for (const bool resize : {false, true}) {
        for (const std::int32_t writes : {0, 3, 7, 8, 13, 21}) {
            DelayLine line = Filled(8, writes);
            if (resize)
                line.Resize(8);
            else
                line.Clear();
            EXPECT_EQ(line.GetWritePosition(), 0);
            for (std::int32_t d = 0; d < 8; ++d)
                ASSERT_EQ(line.At(d), 0.0f) << "writes " << writes << " resize " << resize << " delay " << d;
            // A second round, cleared again, is as clean as the first.
            for (std::int32_t k = 1; k <= writes; ++k)
                line.Write(static_cast<float>(100 + k));
            ASSERT_EQ(line.At(1), writes > 0 ? static_cast<float>(100 + writes) : 0.0f);
            line.Clear();
            for (std::int32_t d = 0; d < 8; ++d)
                ASSERT_EQ(line.At(d), 0.0f) << "second round, writes " << writes << " delay " << d;
        }
    }
}

TEST(FxDelayLine, ReadTypesAtFractionZeroGiveTheSample)
{
    DelayLine line = Filled(8, 6); // y(1) = 6, y(2) = 5, ...
    for (std::int32_t d = 1; d <= 4; ++d) {
        const float expected = static_cast<float>(7 - d);
        for (const std::int32_t type : {0, 1, 2, 4, 7, -1})
            EXPECT_EQ(line.Read(d, 0.0f, type), expected) << "delay " << d << " type " << type;
    }
}

TEST(FxDelayLine, ReadTypesBetweenSamples)
{
    DelayLine line = Filled(16, 10); // y(k) = 11 - k
    struct Case { const char* name; std::int32_t delay; float x; std::int32_t type; float expected; };
    const Case cases[] = {
        {"linear 3.25", 3, 0.25f, 1, 7.75f},
        {"none ignores the fraction", 3, 0.75f, 0, 8.0f},
        {"type 4 is none", 3, 0.75f, 4, 8.0f},
        {"polynomial on a ramp is the ramp", 3, 0.5f, 2, 7.5f},
        {"polynomial at x 1 reaches y(D+1)", 3, 1.0f, 2, 7.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(line.Read(c.delay, c.x, c.type), c.expected, 1e-5f) << c.name;
}

TEST(FxDelayLine, PolynomialFollowsItsCoefficients)
{
    DelayLine line;
    line.Resize(8);
    const float samples[] = {0.3f, -0.7f, 0.2f, 0.9f, -0.1f}; // written oldest first
    for (const float s : samples)
        line.Write(s);
    // D = 2: a = y(1) = -0.1, b = y(2) = 0.9, c = y(3) = 0.2, d = y(4) = -0.7.
    const double a = -0.1, b = 0.9, c = 0.2, d = -0.7, x = 0.3;
    const double c1 = (c - a) / 2, c2 = (c + a) / 2 - b, c3 = 4.5 * (c - b) - 1.5 * (d - a),
                 c4 = 2.5 * (d - a) - 7.5 * (c - b), c5 = 3 * (c - b) + a - d;
    const double expected = ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + b;
    EXPECT_NEAR(line.Read(2, 0.3f, DelayLine::kReadPolynomial), expected, 1e-6);
}

TEST(FxDelayLine, AllpassReadKeepsItsState)
{
    DelayLine line = Filled(8, 6); // y(3) = 4, y(4) = 3
    // x 0: e = 1, result y(D) + y(D+1) - s.
    EXPECT_EQ(line.Read(3, 0.0f, DelayLine::kReadAllpass), 7.0f);
    EXPECT_EQ(line.GetAllpassState(), 7.0f);
    EXPECT_EQ(line.Read(3, 0.0f, DelayLine::kReadAllpass), 0.0f);
    // x 0.5: e = 1/3.
    const float state = line.GetAllpassState();
    const float e = 0.5f / 1.5f;
    EXPECT_FLOAT_EQ(line.Read(3, 0.5f, DelayLine::kReadAllpass), e * 4.0f + 3.0f - e * state);
    line.Clear();
    EXPECT_EQ(line.GetAllpassState(), 0.0f);
    EXPECT_EQ(line.GetLength(), 8u);
}

TEST(FxDelayLine, DelaysWrapAroundTheRing)
{
    DelayLine line = Filled(8, 13); // the ring holds 6..13; the write position is 5
    EXPECT_EQ(line.GetWritePosition(), 5);
    EXPECT_EQ(line.Read(11, 0.0f, 0), line.Read(3, 0.0f, 0));
    EXPECT_EQ(line.Read(3, 0.0f, 0), 11.0f);
    EXPECT_EQ(line.Read(0, 0.0f, 0), 6.0f) << "D 0 is the oldest sample";
    EXPECT_EQ(line.Read(8, 0.0f, 0), 6.0f);
    EXPECT_EQ(line.Read(-5, 0.0f, 0), line.Read(3, 0.0f, 0));
    EXPECT_EQ(line.Read(8 * 1000 + 3, 0.0f, 0), 11.0f) << "far beyond the ring";
    EXPECT_EQ(line.Read(-8 * 1000 + 3, 0.0f, 0), 11.0f);
    EXPECT_TRUE(std::isfinite(line.Read(INT_MAX, 0.5f, 2)));
    EXPECT_TRUE(std::isfinite(line.Read(INT_MIN, 0.5f, 2)));
}

TEST(FxDelayLine, EmptyAndNegativeSizesAreHarmless)
{
    DelayLine line;
    line.Write(1.0f);
    EXPECT_EQ(line.Read(1, 0.5f, 1), 0.0f);
    line.Resize(-4);
    EXPECT_EQ(line.GetLength(), 0u);
    line.Write(1.0f);
    EXPECT_EQ(line.Read(0, 0.0f, 3), 0.0f);
}

} // namespace

namespace {

// A line is inaudible once its whole length was written under the inaudible level, whatever
// was written before; Silence then leaves +0 everywhere and keeps the write position.
TEST(FxDelayLine, InaudibleAfterAWholeLengthOfQuietWritesAndSilencedToZero)
{
    constexpr float kLevel = Kestova::dsp::kInaudibleLevel;
    struct Case
    {
        const char* name;
        float tail; // written after a loud stretch, block by block
        std::uint32_t tailWrites;
        bool inaudible;
    };
    const Case cases[] = {
        {"a whole length of +0", 0.0f, 96, true},
        {"a whole length just under the level", 0.99f * kLevel, 96, true},
        {"one write short of the length", 0.5f * kLevel, 95, false},
        {"at the level", kLevel, 200, false},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kestova::dsp::DelayLine line;
        line.Resize(96);
        EXPECT_TRUE(line.IsInaudible()) << "a new line";
        for (std::uint32_t i = 0; i < 40; ++i)
            line.Write(0.5f);
        line.NoteWrites(40);
        EXPECT_FALSE(line.IsInaudible());
        // In blocks of 7 and a remainder, so that the scans wrap around the ring.
        std::uint32_t left = c.tailWrites;
        while (left > 0) {
            const std::uint32_t n = std::min(left, 7u);
            for (std::uint32_t i = 0; i < n; ++i)
                line.Write(c.tail);
            line.NoteWrites(n);
            left -= n;
        }
        EXPECT_EQ(line.IsInaudible(), c.inaudible);
        if (!c.inaudible)
            continue;
        const std::int32_t position = line.GetWritePosition();
        line.Silence();
        EXPECT_EQ(line.GetWritePosition(), position);
        for (std::int64_t k = 0; k < 96; ++k)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(line.At(k)), 0u) << "sample " << k;
    }
}

TEST(FxDelayLine, ALineOnDemandWaitsForTheRingItIsHandedAndGivesItUp)
{
    DelayLine line;
    line.SetOnDemand(true);
    line.Resize(100);
    EXPECT_EQ(line.GetWantedLength(), 100u);
    EXPECT_EQ(line.GetLength(), 0u) << "no ring taken";
    EXPECT_FALSE(line.IsBacked());
    line.Write(1.0f);
    EXPECT_EQ(line.Read(0, 0.0f, DelayLine::kReadLinear), 0.0f) << "an empty line reads 0";

    line.Adopt(Kestova::MakeResidentFloats(128), 128);
    ASSERT_TRUE(line.IsBacked());
    EXPECT_EQ(line.GetLength(), 100u);
    EXPECT_EQ(line.GetCapacity(), 128u);
    for (int k = 1; k <= 3; ++k)
        line.Write(static_cast<float>(k));
    EXPECT_EQ(line.At(1), 3.0f);
    EXPECT_EQ(line.At(3), 1.0f);

    // A set-up at the same or a shorter length keeps the ring, cleared; a longer one lets it go.
    line.Resize(90);
    EXPECT_TRUE(line.IsBacked());
    EXPECT_EQ(line.At(1), 0.0f);
    line.Resize(200);
    EXPECT_FALSE(line.IsBacked());
    EXPECT_EQ(line.GetCapacity(), 0u);

    line.Resize(100);
    line.Adopt(Kestova::MakeResidentFloats(100), 100);
    line.Write(5.0f);
    std::uint32_t capacity = 0;
    const Kestova::ResidentFloats ring = line.GiveUpRing(capacity);
    EXPECT_EQ(capacity, 100u);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring[0], 5.0f) << "the ring goes as it is";
    EXPECT_FALSE(line.IsBacked());
    EXPECT_EQ(line.GetWantedLength(), 100u);
    EXPECT_TRUE(line.IsInaudible());

    // A copy takes a ring of its own.
    line.Adopt(Kestova::MakeResidentFloats(100), 100);
    line.Write(7.0f);
    const DelayLine copy = line;
    EXPECT_TRUE(copy.IsOnDemand());
    EXPECT_EQ(copy.At(1), 7.0f);
}

// A run of writes through WritePointer reads and writes the samples At and Write do, wherever
// the write position stands, and ReadsFit and WritesFit refuse exactly the runs that would cross
// the ring's end.
TEST(FxDelayLine, DirectRunsMatchAtAndWriteAndStopAtTheRingsEnd)
{
    constexpr std::int32_t kLength = 37;
    constexpr std::uint32_t kRun = 6;
    for (std::int32_t writes = 0; writes < 2 * kLength; ++writes)
        for (const auto& [nearest, farthest] : {std::pair<std::int64_t, std::int64_t>{1, 1}, {0, 3}, {5, 9}, {-1, 2}, {30, 36}}) {
            DelayLine direct = Filled(kLength, writes);
            DelayLine plain = Filled(kLength, writes);
            std::int64_t shift = -1;
            const bool fits = direct.WritesFit(kRun) && direct.ReadsFit(nearest, farthest, kRun, shift);
            // Whether some read or write of the run would wrap, counted the slow way.
            bool wraps = writes % kLength + static_cast<std::int32_t>(kRun) > kLength;
            const bool below = writes % kLength - farthest < 0; // the farthest first read's side
            for (std::int64_t k = nearest; k <= farthest; ++k)
                for (std::uint32_t i = 0; i < kRun; ++i) {
                    const std::int64_t index = writes % kLength + i - k;
                    wraps = wraps || (index < 0) != below || index >= kLength || index < -kLength;
                }
            ASSERT_EQ(fits, !wraps) << "writes " << writes << " reads " << nearest << ".." << farthest;
            if (!fits)
                continue;
            float* ring = direct.WritePointer();
            for (std::uint32_t i = 0; i < kRun; ++i) {
                for (std::int64_t k = nearest; k <= farthest; ++k)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(ring[i - k + shift]), std::bit_cast<std::uint32_t>(plain.At(k)))
                        << "writes " << writes << " frame " << i << " k " << k;
                ring[i] = -static_cast<float>(i);
                plain.Write(-static_cast<float>(i));
            }
            direct.Advance(kRun);
            ASSERT_EQ(direct.GetWritePosition(), plain.GetWritePosition());
            for (std::int32_t k = 0; k < kLength; ++k)
                ASSERT_EQ(direct.At(k), plain.At(k)) << "writes " << writes << " k " << k;
        }
}

// The row split of the modulated lines' read delays gives std::floor's bits and the fraction's,
// for every kind of float: integers and halves of either sign, both zeros, the neighbours of
// 2^23 and of 1, subnormals, infinities and NaN, and a sweep through the delays in use.
TEST(FxReadDelays, SplitGivesTheBitsOfFloorAndTheFraction)
{
    std::vector<float> values{0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 1e-40f, -1e-40f, 0x1p23f, -0x1p23f,
                              std::nextafter(0x1p23f, 0.0f), -std::nextafter(0x1p23f, 0.0f), 0x1p24f + 2.0f,
                              std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f), -std::nextafter(1.0f, 0.0f),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 3e9f, -3e9f, 2147483520.0f, -2147483648.0f};
    for (float v = -100.0f; v < 5000.0f; v += 0.37f)
        values.push_back(v);
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x0003f1u)
        for (const float sign : {1.0f, -1.0f})
            values.push_back(sign * std::bit_cast<float>(bits));
    std::vector<float> whole(values.size()), fraction(values.size());
    // Every length of row, so that the four-wide part and the tail both meet every value.
    for (std::uint32_t start = 0; start < 4; ++start) {
        const auto n = static_cast<std::uint32_t>(values.size()) - start;
        Kestova::dsp::SplitDelays(values.data() + start, whole.data(), fraction.data(), n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const float d = values[start + i];
            const float floor = std::floor(d);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(whole[i]), std::bit_cast<std::uint32_t>(floor)) << d;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(fraction[i]), std::bit_cast<std::uint32_t>(d - floor)) << d;
        }
    }
}

// The range check of a row of read delays: every row length from 0 to 11 (the four-wide part and
// the tail), one value out of range or NaN at every place, and the least and greatest values.
TEST(FxReadDelays, RowWithinFindsEveryValueOutOfRangeAndTheRowsEnds)
{
    for (std::uint32_t n = 0; n < 12; ++n) {
        std::vector<float> row(n);
        for (std::uint32_t i = 0; i < n; ++i)
            row[i] = 2.0f + static_cast<float>((i * 7) % 5);
        float least = 0.0f;
        float greatest = 0.0f;
        ASSERT_TRUE(Kestova::dsp::RowWithin(row.data(), n, 1.0f, 100.0f, least, greatest)) << n;
        if (n > 0) {
            EXPECT_EQ(least, *std::min_element(row.begin(), row.end())) << n;
            EXPECT_EQ(greatest, *std::max_element(row.begin(), row.end())) << n;
        }
        for (std::uint32_t at = 0; at < n; ++at)
            for (const float bad : {0.5f, 100.5f, std::numeric_limits<float>::quiet_NaN()}) {
                std::vector<float> spoiled = row;
                spoiled[at] = bad;
                EXPECT_FALSE(Kestova::dsp::RowWithin(spoiled.data(), n, 1.0f, 100.0f, least, greatest))
                    << n << " " << at << " " << bad;
            }
    }
}

} // namespace
