// The block helpers of the idle and output paths against their one-sample-at-a-time formulas,
// bit for bit, at every length and offset (the vector body and the scalar tail), including -0,
// subnormals, infinities and NaN.
#include "engine/dsp/PositiveZero.h"
#include "engine/dsp/StereoBlock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Kestova::dsp::FillBlock;
using Kestova::dsp::HoldsOnlyBits;
using Kestova::dsp::IsPositiveZero;
using Kestova::dsp::PeakMagnitude;
using Kestova::dsp::ScaleStereo;
using Kestova::dsp::WidenStereo;

// Compares each block helper with a plain loop or a known answer over a range of short lengths, so
// that the lengths fall on both sides of any vector width. Results are compared as bit patterns
// through HelperBits, because == would take -0 for +0 and would refuse a NaN that matches. The two
// range checks plant one foreign value at a time and put the old one back; the stereo and peak
// tests draw their input from Samples, which gives the same values for the same seed.
std::uint32_t HelperBits(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(BlockHelpers, PositiveZeroFindsAnyNonZeroBitAnywhere)
{
    // -0.0f equals 0 by value and differs only in its sign bit, so a check by value would let it
    // through.
    const float sounds[] = {-0.0f, std::numeric_limits<float>::denorm_min(), 1e-38f, 0.25f, -1.0f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (std::uint32_t n = 0; n <= 70; ++n) {
        // Three spare samples keep the range inside the block at every offset: at offset 2 the
        // last index read is n + 1.
        std::vector<float> block(n + 3, 0.0f);
        for (std::uint32_t offset = 0; offset < 3; ++offset) {
            EXPECT_TRUE(IsPositiveZero(block.data() + offset, n)) << n;
            for (std::uint32_t at = 0; at < n; ++at)
                for (const float sound : sounds) {
                    block[offset + at] = sound;
                    ASSERT_FALSE(IsPositiveZero(block.data() + offset, n)) << "n " << n << " at " << at;
                    block[offset + at] = 0.0f;
                }
        }
        // A sound just outside the range does not count.
        block[n] = 1.0f;
        // Holds for offset 0 only, since a range starting at 1 would take in index n; that is why
        // this stands after the offset loop.
        EXPECT_TRUE(IsPositiveZero(block.data(), n));
    }
}

// The bus check of the quiet mix: one held pattern throughout, any other bits anywhere refused
// (-0 against +0, NaN against the same NaN's neighbour, one ulp).
TEST(BlockHelpers, HoldsOnlyBitsFindsAnyOtherPatternAnywhere)
{
    const float held[] = {0.0f, -0.0f, 0.5f, -1.0e-3f, std::numeric_limits<float>::quiet_NaN()};
    for (const float value : held) {
        const std::uint32_t bits = HelperBits(value);
        // The nearest wrong patterns: sign flipped, and one step up or down as an integer. For
        // 0.5f (0x3F000000) the step up is 0x3F000001. For +0 the step down wraps to 0xFFFFFFFF,
        // which is a NaN.
        const float others[] = {std::bit_cast<float>(bits ^ 0x80000000u), std::bit_cast<float>(bits + 1u),
                                std::bit_cast<float>(bits - 1u), 1.0f};
        for (std::uint32_t n = 0; n <= 70; ++n) {
            std::vector<float> block(n + 3, value);
            for (std::uint32_t offset = 0; offset < 3; ++offset) {
                EXPECT_TRUE(HoldsOnlyBits(block.data() + offset, n, bits)) << n;
                for (std::uint32_t at = 0; at < n; ++at)
                    for (const float other : others) {
                        block[offset + at] = other;
                        ASSERT_FALSE(HoldsOnlyBits(block.data() + offset, n, bits)) << "n " << n << " at " << at;
                        block[offset + at] = value;
                    }
            }
            block[n] = 2.0f; // outside the range
            EXPECT_TRUE(HoldsOnlyBits(block.data(), n, bits));
        }
    }
}

std::vector<float> Samples(std::uint32_t n, std::uint32_t seed)
{
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1e-40f, 1e30f, -1e30f,
                              std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    std::vector<float> v(n);
    std::uint32_t x = seed;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is fixed by the seed.
        x = x * 1664525u + 1013904223u;
        // When the top four bits are zero, one pattern in sixteen, bits 8 to 10 pick a special
        // value. Otherwise the word is read as signed and scaled: 2^31 * 4.6e-10 is about 0.99, so
        // ordinary samples stay within -1 to 1.
        v[i] = (x >> 28) == 0 ? specials[(x >> 8) % 8] : static_cast<float>(static_cast<std::int32_t>(x)) * 4.6e-10f;
    }
    return v;
}

TEST(BlockHelpers, StereoLoopsEqualTheirScalarFormulas)
{
    const float factors[] = {0.0f, -0.0f, 0.5f, 0.25f, 1.0f, 0.7071f, 1.5f, 3.1623e-4f};
    for (std::uint32_t n = 0; n <= 52; ++n)
        for (const float factor : factors) {
            // The helpers work in place, so the untouched originals are kept for the expected
            // values and for reloading before the second helper.
            const std::vector<float> l0 = Samples(n, 7 + n), r0 = Samples(n, 99 + n);
            std::vector<float> l = l0, r = r0;
            ScaleStereo(l.data(), r.data(), n, factor);
            for (std::uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(HelperBits(l[i]), HelperBits(l0[i] * factor)) << n << " " << i;
                ASSERT_EQ(HelperBits(r[i]), HelperBits(r0[i] * factor)) << n << " " << i;
            }
            l = l0;
            r = r0;
            WidenStereo(l.data(), r.data(), n, factor);
            for (std::uint32_t i = 0; i < n; ++i) {
                const float sum = l0[i] + r0[i];
                const float difference = l0[i] - r0[i];
                // With left 0.8 and right 0.2 the sum is 1.0 and the difference 0.6. Factor 0.5
                // gives back 0.8 and 0.2, factor 0 gives 1.0 on both sides, and factor 1 gives 0.6
                // and -0.6. The grouping matters: another order of operations could round
                // differently and fail the bit comparison.
                ASSERT_EQ(HelperBits(l[i]), HelperBits(sum * (1.0f - factor) + difference * factor)) << n << " " << i;
                ASSERT_EQ(HelperBits(r[i]), HelperBits(sum * (1.0f - factor) - difference * factor)) << n << " " << i;
            }
        }
}

TEST(BlockHelpers, FillWritesExactlyTheRange)
{
    for (std::uint32_t n = 0; n <= 40; ++n)
        for (const float value : {0.0f, -0.0f, 0.5f, std::numeric_limits<float>::denorm_min()}) {
            // Two guard samples of 7 lie on each side of the range. With n = 3 the block has 7
            // samples, indices 2 to 4 are written and 0, 1, 5 and 6 must keep their 7.
            std::vector<float> block(n + 4, 7.0f);
            FillBlock(block.data() + 2, n, value);
            for (std::uint32_t i = 0; i < block.size(); ++i)
                ASSERT_EQ(HelperBits(block[i]), i >= 2 && i < n + 2 ? HelperBits(value) : HelperBits(7.0f)) << n << " " << i;
        }
}

TEST(BlockHelpers, PeakIsTheSampleBySampleMaximumWithNaNSkipped)
{
    // Lengths across the four-chain body, the single-chain rest and the scalar tail, each start
    // (including -0 and a peak above every sample) and the largest sample at every position.
    const float starts[] = {0.0f, -0.0f, 0.125f, 1e31f, std::numeric_limits<float>::quiet_NaN()};
    for (std::uint32_t n = 0; n <= 70; ++n)
        for (const float start : starts)
            for (std::uint32_t seed = 0; seed < 3; ++seed) {
                std::vector<float> block = Samples(n, 31 * n + seed);
                for (std::uint32_t loud = 0; loud <= n; ++loud) {
                    std::vector<float> samples = block;
                    // The last pass, loud == n, leaves the block as drawn. The planted sample is
                    // negative, so a maximum taken without the magnitude would miss it.
                    if (loud < n)
                        samples[loud] = -2e30f * static_cast<float>(1 + seed);
                    float expected = start;
                    for (const float x : samples) {
                        const float a = x < 0.0f ? -x : x;
                        // A comparison with NaN is false, so a NaN sample leaves `expected` alone,
                        // and a NaN start stays to the end. The operand order is therefore part of
                        // the rule.
                        expected = expected < a ? a : expected;
                    }
                    ASSERT_EQ(HelperBits(PeakMagnitude(samples.data(), n, start)), HelperBits(expected))
                        << "n " << n << " start " << start << " loud " << loud;
                }
            }
}

} // namespace
