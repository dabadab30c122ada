// The filter alone runs its oversampled steps in one of two orders: chunks long enough for the
// decimators' wavefronts step them inside the loops of the core and of the chunk preparation,
// shorter ones (and every chunk with the waves turned off) run three passes. The two orders give the same bits, and with steady settings
// and no modulation rows the output cannot depend on how the frames are cut into blocks, so
// blocks of every length from 1 up, in any order, give the bits that whole engine blocks give,
// for each topology, level and oversampling factor. The steps with fused multiply-adds give the
// bits of the plain ones.
#include "engine/framework/BlockSize.h"
#include "engine/framework/ProcessContext.h"
#include "engine/voice/filter/Filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Kestova::Processor::Filter;

constexpr std::uint32_t kFrames = 3000;

// Osc 1 a square with a slow sine on osc 2 and a little noise, loud enough to reach the
// saturators' tails and the diode's asymptote at high resonance.
std::array<std::vector<float>, 3> Sources(float rate)
{
    std::array<std::vector<float>, 3> sources;
    for (auto& source : sources)
        source.resize(kFrames);
    std::uint32_t seed = 0x12345u;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        sources[0][i] = (i / 37) % 2 != 0 ? 5.0f : -5.0f;
        sources[1][i] = 4.0f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 90.0 * i / rate));
        seed = seed * 1664525u + 1013904223u;
        sources[2][i] = static_cast<float>(seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
    return sources;
}

// The filter's output for the frames cut into blocks of the given lengths, cycled.
std::vector<float> Render(float rate, bool fourPole, int level, const std::vector<std::uint32_t>& lengths)
{
    Filter filter("Filter");
    filter.SetParameter(Filter::kFreq, 0.75f);
    filter.SetParameter(Filter::kRes, 0.85f);
    filter.SetParameter(Filter::k4PoleMode, fourPole ? 1.0f : 0.0f);
    filter.SetParameter(Filter::kOptimLevel, static_cast<float>(level) / 2.0f);
    filter.SetSampleRate(rate);
    const auto sources = Sources(rate);
    std::vector<float> output(kFrames, 0.0f);
    std::uint32_t start = 0;
    for (std::size_t b = 0; start < kFrames; ++b) {
        const std::uint32_t n = std::min(lengths[b % lengths.size()], kFrames - start);
        // Inputs 2-4 (the modulation rows) stay missing: they would be read once per block.
        std::array<float*, Filter::kInputCount> inputs{};
        inputs[0] = const_cast<float*>(sources[0].data()) + start;
        inputs[1] = const_cast<float*>(sources[1].data()) + start;
        inputs[5] = const_cast<float*>(sources[2].data()) + start;
        float* out = output.data() + start;
        Kestova::dsp::ProcessContext context;
        context.mInputs = inputs.data();
        context.mInputsNb = Filter::kInputCount;
        context.mOutputs = &out;
        context.mOutputsNb = 1;
        context.mFrames = n;
        filter.Process(context);
        start += n;
    }
    return output;
}

TEST(FilterBlockLengths, AnyCutGivesTheBitsOfWholeBlocks)
{
    // 97 and 250 frames run in more than one chunk, with the decimators' states carried over.
    const std::vector<std::uint32_t> odd{1, 2, 3, 4, 5, 6, 7, 13, 31, 32, 33, 64, 17, 9, 250, 97};
    for (const float rate : {22050.0f, 44100.0f, 96000.0f, 192000.0f})
        for (const bool fourPole : {false, true})
            for (int level = 0; level <= 2; ++level) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << (fourPole ? "four" : "two") << "-pole, level "
                                                << level);
                const std::vector<float> whole =
                    Render(rate, fourPole, level, {Kestova::dsp::GetBlockSizeForSampleRate(rate)});
                const std::vector<float> cut = Render(rate, fourPole, level, odd);
                ASSERT_TRUE(std::isfinite(whole.back()));
                std::uint32_t differences = 0;
                for (std::uint32_t i = 0; i < kFrames; ++i)
                    differences += std::memcmp(&whole[i], &cut[i], sizeof(float)) != 0;
                EXPECT_EQ(differences, 0u);
            }
}

} // namespace

namespace {

TEST(FilterBlockLengths, WavesInTheCoreLoopGiveTheBitsOfThreePasses)
{
    for (const float rate : {22050.0f, 48000.0f, 96000.0f})
        for (const bool fourPole : {false, true})
            for (int level = 0; level <= 2; ++level) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << (fourPole ? "four" : "two") << "-pole, level "
                                                << level);
                const std::vector<std::uint32_t> engine{Kestova::dsp::GetBlockSizeForSampleRate(rate)};
                const std::vector<float> waves = Render(rate, fourPole, level, engine);
                Filter::AllowWavesInCoreLoop(false);
                const std::vector<float> passes = Render(rate, fourPole, level, engine);
                Filter::AllowWavesInCoreLoop(true);
                EXPECT_EQ(std::memcmp(waves.data(), passes.data(), sizeof(float) * kFrames), 0);
            }
}

} // namespace

namespace {

// With FMA the op-amp stages' divisions by 6 are fused multiply-adds: the same bits as the
// divisions, loud inputs and high resonance included.
TEST(FilterBlockLengths, FusedStepsGiveTheBitsOfDivisions)
{
    if (!Filter::UsesFusedSteps())
        GTEST_SKIP() << "this processor has no FMA";
    for (const float rate : {22050.0f, 48000.0f, 96000.0f, 192000.0f})
        for (const bool fourPole : {false, true})
            for (int level = 0; level <= 2; ++level) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << (fourPole ? "four" : "two") << "-pole, level "
                                                << level);
                const std::vector<std::uint32_t> engine{Kestova::dsp::GetBlockSizeForSampleRate(rate)};
                const std::vector<float> fused = Render(rate, fourPole, level, engine);
                Filter::AllowFusedSteps(false);
                EXPECT_FALSE(Filter::UsesFusedSteps());
                const std::vector<float> divided = Render(rate, fourPole, level, engine);
                Filter::AllowFusedSteps(true);
                ASSERT_TRUE(std::isfinite(fused.back()));
                EXPECT_EQ(std::memcmp(fused.data(), divided.data(), sizeof(float) * kFrames), 0);
            }
}

} // namespace
