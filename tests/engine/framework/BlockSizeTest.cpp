/*
 * Pins the number of frames that GetBlockSizeForSampleRate gives for a sample rate, first with
 * exact values that include unusable rates, then as a general rule over a sweep of the usable
 * range.
 */
#include "engine/framework/BlockSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Kestova::dsp::GetBlockSizeForSampleRate;

TEST(BlockSize, FollowsTheSinglePrecisionFormula)
{
    struct Case
    {
        const char* name;
        float rate;
        std::uint32_t frames;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The usable rates match rate / 4000 rounded to a whole number, times 4, and never under 4:
    // 44100 / 4000 = 11.025 gives 11, so 44 frames. Zero, NaN and rates above 192 kHz fall back to
    // the 44.1 kHz size, while negative rates take the minimum of 4.
    const Case cases[] = {
        {"44.1 kHz", 44100.0f, 44},
        {"48 kHz", 48000.0f, 48},
        {"22.05 kHz rounds 5.5 up in float", 22050.0f, 24},
        {"88.2 kHz", 88200.0f, 88},
        {"96 kHz", 96000.0f, 96},
        {"176.4 kHz", 176400.0f, 176},
        {"192 kHz, the maximum", 192000.0f, 192},
        {"8 kHz", 8000.0f, 8},
        {"1 kHz gives the minimum", 1000.0f, 4},
        {"0 Hz is taken as 44.1 kHz", 0.0f, 44},
        {"200 kHz is above the maximum", 200000.0f, 44},
        {"+inf is above the maximum", inf, 44},
        {"NaN is taken as 44.1 kHz", std::nanf(""), 44},
        {"negative rate gives the minimum", -48000.0f, 4},
        {"-inf gives the minimum", -inf, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetBlockSizeForSampleRate(c.rate), c.frames) << c.name;
}

TEST(BlockSize, IsAlwaysAMultipleOfFourAndAtLeastFour)
{
    // Steps of 97 Hz land mostly between the standard rates, and whole numbers of this size are
    // exact in a float.
    for (float rate = 1.0f; rate <= 192000.0f; rate += 97.0f) {
        const std::uint32_t frames = GetBlockSizeForSampleRate(rate);
        ASSERT_EQ(frames % 4, 0u) << "rate " << rate;
        ASSERT_GE(frames, 4u) << "rate " << rate;
    }
}

} // namespace
