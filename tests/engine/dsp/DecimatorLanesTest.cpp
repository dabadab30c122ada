// The decimator run across channels in vector lanes against one channel at a time through the
// scalar cascade, bit for bit: outputs and states, every lane count (full, partial and the
// small-count path), both vector widths, every factor's row, signed zeros, subnormals, large
// values and NaN.
#include "../support/VectorUnitsScope.h"
#include "engine/dsp/Decimator.h"
#include "engine/dsp/VectorUnits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using Kestova::dsp::DecimatorState;

// Filters the same input twice, once through Decimate for one channel and sample at a time and
// once through DecimateLanes for all channels together, and requires equal bits. Check does this
// for one Case over two blocks and then compares the filter states, so a state that was written
// back wrongly shows even if the outputs agreed. The tests call it with the AVX setting on and
// off, with and without a NaN, and a last test covers calls with no steps or no channels.
std::uint32_t LaneBits(float x) { return std::bit_cast<std::uint32_t>(x); }

// A mix of ordinary values and the special ones that take other paths through the arithmetic.
float Sample(std::mt19937& rng, std::uint32_t s, std::uint32_t c)
{
    std::uniform_real_distribution<float> value(-9.0f, 9.0f);
    // 7 and 23 share no factor, so each channel meets all five special values once in any 23
    // consecutive steps. Step 3 of channel 1 gives (21 + 3) % 23 = 1, a positive zero.
    switch ((s * 7 + c * 3) % 23) {
    case 0: return -0.0f;
    case 1: return 0.0f;
    case 2: return std::numeric_limits<float>::denorm_min();
    case 3: return -1e-39f;
    case 4: return 3e37f;
    default: return value(rng);
    }
}

struct Case
{
    // `factor` picks the coefficient row and must be one that has a row, as Check dereferences the
    // result directly. `steps` counts the samples per channel in one block.
    std::uint32_t channels;
    std::uint32_t factor;
    std::uint32_t steps;
};

void Check(const Case& c, bool avx, bool withNaN)
{
    // A named object, so the setting holds until Check returns and covers both DecimateLanes
    // calls.
    const ZephTest::VectorUnitsScope setting(avx);
    const auto& row = *Kestova::dsp::GetDecimatorCoefficients(c.factor);
    // Rounds the channel count up to a multiple of 8: 5 channels give 12 / 8 * 8 = 8, and 10 give
    // 16.
    const std::uint32_t stride = (c.channels + 7) / 8 * 8;
    // Seeded from the case alone, so the runs with AVX on and off get identical input and start
    // states.
    std::mt19937 rng(c.channels * 1000 + c.factor * 10 + c.steps);
    std::uniform_real_distribution<float> start(-2.0f, 2.0f);
    std::vector<DecimatorState> lanes(c.channels);
    std::vector<DecimatorState> scalar(c.channels);
    std::vector<DecimatorState*> pointers(c.channels);
    for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
        for (int k = 0; k < Kestova::dsp::DecimatorCoefficients::kSections; ++k) {
            lanes[ch].p[k] = start(rng);
            lanes[ch].q[k] = ch % 3 == 0 ? -0.0f : start(rng);
        }
        // Copied after the random fill, so both paths start from the same state. `lanes` is not
        // resized later, which keeps the pointers valid.
        scalar[ch] = lanes[ch];
        pointers[ch] = &lanes[ch];
    }
    // Two blocks in a row: the second starts from the states the first left.
    for (int block = 0; block < 2; ++block) {
        // Lanes beyond the channel count keep this filler on input. Their output is not compared,
        // but a value leaking from them into a real channel would break the match.
        std::vector<float> interleaved(c.steps * stride, 1234.5f);
        std::vector<float> expected(c.steps * c.channels);
        for (std::uint32_t s = 0; s < c.steps; ++s)
            for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
                float x = Sample(rng, s, ch);
                if (withNaN && ch == c.channels / 2 && s == c.steps / 2)
                    x = std::numeric_limits<float>::quiet_NaN();
                interleaved[s * stride + ch] = x;
                // Has to run while the input is being filled in, because DecimateLanes later
                // overwrites `interleaved` with its output.
                expected[s * c.channels + ch] = Kestova::dsp::Decimate(row, scalar[ch], x);
            }
        Kestova::dsp::DecimateLanes(row, pointers.data(), c.channels, interleaved.data(), stride, c.steps);
        for (std::uint32_t s = 0; s < c.steps; ++s)
            for (std::uint32_t ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ(LaneBits(interleaved[s * stride + ch]), LaneBits(expected[s * c.channels + ch]))
                    << "channels " << c.channels << " factor " << c.factor << " steps " << c.steps << " avx " << avx
                    << " block " << block << " step " << s << " channel " << ch;
    }
    for (std::uint32_t ch = 0; ch < c.channels; ++ch)
        for (int k = 0; k < Kestova::dsp::DecimatorCoefficients::kSections; ++k) {
            ASSERT_EQ(LaneBits(lanes[ch].p[k]), LaneBits(scalar[ch].p[k])) << "channel " << ch << " section " << k;
            ASSERT_EQ(LaneBits(lanes[ch].q[k]), LaneBits(scalar[ch].q[k])) << "channel " << ch << " section " << k;
        }
}

TEST(DecimatorLanes, EqualTheScalarCascadeChannelByChannel)
{
    const Case cases[] = {{1, 2, 96},  {2, 2, 96},  {3, 2, 50},  {4, 2, 96},  {5, 3, 33},  {6, 2, 96}, {8, 2, 96},
                          {10, 4, 64}, {13, 5, 7},  {16, 2, 96}, {24, 8, 256}, {31, 6, 1}, {32, 2, 96},
                          {64, 2, 96}, {64, 7, 256}, {2, 2, 300}};
    for (const bool avx : {true, false})
        for (const Case& c : cases)
            Check(c, avx, false);
}

TEST(DecimatorLanes, NaNStaysInItsOwnLane)
{
    // The NaN goes into channel 1, 4 or 6 at step 48 of each block. The scalar states are
    // separate, so the expected values of the other channels cannot be touched by it.
    for (const bool avx : {true, false})
        for (const std::uint32_t channels : {2u, 8u, 12u})
            Check({channels, 2, 96}, avx, true);
}

TEST(DecimatorLanes, NothingToDoChangesNothing)
{
    const auto& row = *Kestova::dsp::GetDecimatorCoefficients(2);
    DecimatorState state;
    state.p[0] = 1.0f;
    DecimatorState* pointers[1] = {&state};
    float samples[8] = {5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f};
    // One channel with zero steps, then one step with zero channels; the state and all eight
    // samples, unused lanes included, must stay as they were.
    Kestova::dsp::DecimateLanes(row, pointers, 1, samples, 8, 0);
    Kestova::dsp::DecimateLanes(row, pointers, 0, samples, 8, 1);
    EXPECT_EQ(state.p[0], 1.0f);
    for (float s : samples)
        EXPECT_EQ(s, 5.0f);
}

} // namespace
