// The output views' taps: the mono sum and level envelope they write into their streams, what a
// missing channel, a NaN and a long block give, the held keys' frequencies, and that a reader
// holding a stream's lock never stops the writer.

#include "wrapperlib/src/KestovaProcessor/OutputTaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Kestova::WrapperLib::OutputTaps;

std::vector<float> ReadAll(OutputTaps& taps, std::uint32_t stream)
{
    std::vector<float> out(20000);
    out.resize(taps.GetStream(stream).GetBuffer()->Read(out.data(), out.size()));
    return out;
}

TEST(OutputTaps, EveryViewGetsTheMonoSumAndTheLevelFollowsItsPeaks)
{
    OutputTaps taps;
    const float* none[2] = {nullptr, nullptr};
    taps.Write(none, 2, 64); // no rate yet: no buffer, nothing written, nothing crashes
    taps.SetSampleRate(1000.0f);
    struct Row
    {
        std::vector<float> left;
        std::vector<float> right;
        std::vector<float> mono;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Row& row : {Row{{1.0f, -0.5f, 0.0f}, {0.0f, -0.5f, 0.4f}, {0.5f, -0.5f, 0.2f}},
                           Row{{0.25f, nan}, {}, {0.25f, 0.0f}},
                           Row{{nan, 2.0f}, {0.0f, 2.0f}, {0.0f, 2.0f}}}) {
        const float* channels[2] = {row.left.data(), row.right.empty() ? nullptr : row.right.data()};
        taps.Write(channels, row.right.empty() ? 1 : 2, static_cast<std::int32_t>(row.left.size()));
        for (std::uint32_t k = 0; k < OutputTaps::kSumStreams; ++k)
            EXPECT_EQ(ReadAll(taps, k), row.mono) << "stream " << k;
        ReadAll(taps, OutputTaps::kTraceStream);
        ReadAll(taps, OutputTaps::kLevelStream);
    }
    // The envelope: up at once, then down by exp(-1 / (0.15 s x rate)) a sample; at most 1.
    taps.SetSampleRate(1000.0f);
    std::vector<float> burst(200, 0.0f);
    burst[0] = 0.8f;
    burst[1] = 3.0f;
    const float* channels[1] = {burst.data()};
    taps.Write(channels, 1, 200);
    const std::vector<float> level = ReadAll(taps, OutputTaps::kLevelStream);
    ASSERT_EQ(level.size(), 200u);
    // On the decibel scale: -1.94 dBFS, then full scale, then one time constant (-8.69 dB) later.
    EXPECT_NEAR(level[0], 1.0f - 1.938f / 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(level[1], 1.0f);
    EXPECT_NEAR(level[151], 1.0f - 8.686f / 60.0f, 1e-3f) << "one time constant later";
    // The tracer's copy: each sample's sign times its level on the scale.
    const std::vector<float> trace = ReadAll(taps, OutputTaps::kTraceStream);
    ASSERT_EQ(trace.size(), 200u);
    EXPECT_NEAR(trace[0], 1.0f - 1.938f / 60.0f, 1e-3f);
    EXPECT_EQ(trace[1], 1.0f);
    EXPECT_EQ(trace[2], 0.0f);
}

TEST(OutputTaps, TheDecibelScaleRunsFromMinus60ToFullScale)
{
    struct Row
    {
        float magnitude;
        float scaled;
    };
    for (const Row& row : {Row{0.0f, 0.0f}, Row{0.0009f, 0.0f}, Row{0.01f, 1.0f / 3.0f}, Row{0.1f, 2.0f / 3.0f},
                           Row{0.5f, 1.0f - 6.0206f / 60.0f}, Row{0.7071f, 1.0f - 3.0103f / 60.0f}, Row{1.0f, 1.0f},
                           Row{4.0f, 1.0f}, Row{std::numeric_limits<float>::quiet_NaN(), 0.0f}})
        EXPECT_NEAR(OutputTaps::DbScale(row.magnitude), row.scaled, 0.05f / 60.0f + 1e-6f) << row.magnitude;
}

TEST(OutputTaps, LongBlocksGoInPiecesAndAReaderHoldingTheLockNeverStopsTheWriter)
{
    OutputTaps taps;
    taps.SetSampleRate(44100.0f);
    std::vector<float> block(4096);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(i % 100) * 0.01f;
    const float* channels[1] = {block.data()};
    taps.GetStream(0).Lock();
    taps.Write(channels, 1, 4096);
    taps.GetStream(0).Unlock();
    EXPECT_EQ(ReadAll(taps, 0), block);
    // A full ring drops what does not fit, never more than it holds.
    for (int i = 0; i < 4; ++i)
        taps.Write(channels, 1, 4096);
    EXPECT_EQ(ReadAll(taps, 1).size(), taps.GetStream(1).GetBuffer()->GetCapacity() - 1);
}

TEST(OutputTaps, HeldKeysGiveTheirFrequenciesLowestFirst)
{
    struct Row
    {
        std::vector<int> keys;
        std::vector<float> frequencies;
    };
    for (const Row& row : {Row{{}, {}}, Row{{69}, {440.0f}}, Row{{81, 57, 69}, {220.0f, 440.0f, 880.0f}},
                           Row{{60}, {261.6256f}},
                           Row{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                               {8.6620f, 9.1770f, 9.7227f, 10.3009f, 10.9134f, 11.5623f, 12.2499f, 12.9783f}}}) {
        std::vector<bool> held(128, false);
        for (const int key : row.keys)
            held[static_cast<std::size_t>(key)] = true;
        bool flags[128];
        for (std::size_t i = 0; i < 128; ++i)
            flags[i] = held[i];
        const auto frequencies = OutputTaps::HeldFrequencies(std::span<const bool>(flags, 128));
        for (std::size_t i = 0; i < OutputTaps::kFrequencyCount; ++i) {
            const float expected = i < row.frequencies.size() ? row.frequencies[i] : 0.0f;
            EXPECT_NEAR(frequencies[i], expected, 2e-3f) << "entry " << i;
        }
    }
}

} // namespace
