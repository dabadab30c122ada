// Both LFOs under hostile input: random and extreme parameters, inputs and transport values
// (NaN, infinities, 1e30) never produce a non-finite or subnormal output, and processing
// never allocates.
#include "LfoRig.h"

#include "../support/CountingAllocator.h"
#include "../support/CountingAllocatorHooks.inl"

#include "engine/voice/lfo/LFO.h"
#include "engine/voice/lfo/MainLFO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using Kestova::dsp::IGenerator;
using ZephTest::GenRig;
using PlainLfo = Kestova::dsp::LFO;
using MainLfo = Kestova::Processor::LFO;

using ZephTest::kRate;
// Draws one hostile value. The pick runs over 0 to 13 but the table holds ten entries, so 10 draws
// in 14 hit a special value and the other 4 give an ordinary number between -2 and 2. A pick of 7
// returns NaN, a pick of 12 falls through to the uniform draw. The entry 1e-40f is itself a
// subnormal float.
float Wild(std::mt19937& random)
{
    static const float values[] = {0.0f,
                                   1.0f,
                                   -1.0f,
                                   0.5f,
                                   1e30f,
                                   -1e30f,
                                   1e-40f,
                                   std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity()};
    std::uniform_int_distribution<int> pick(0, 13);
    const int k = pick(random);
    if (k < 10)
        return values[k];
    return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
}

// The LFO is never reset between rounds, so a bad value that slips into its running state can
// still surface in a later round. ASSERT leaves only this function, which lets the caller go on
// with the next type and seed.
template <typename Lfo>
void RunHostile(const char* name, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Lfo lfo("LFO");
    lfo.SeedRandom(seed);
    lfo.SetSampleRate(kRate);
    GenRig rig(lfo, kRate, Lfo::kInputCount, Lfo::kOutputCount);
    std::uniform_int_distribution<std::uint32_t> index(0, Lfo::kParameterCount - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 300; ++round) {
        for (int w = 0; w < 3; ++w) {
            // Four normalised writes in five stay in the legal 0 to 1 range, which keeps the LFO
            // running in realistic states between the wild ones.
            lfo.SetParameter(index(random), unit(random) < 0.8f ? unit(random) : Wild(random));
            lfo.SetPlainParameter(index(random), Wild(random));
        }
        for (std::uint32_t i = 0; i < Lfo::kInputCount; ++i)
            rig.SetInput(i, Wild(random));
        rig.context.mTempo = unit(random) < 0.8f ? 40.0f + 200.0f * unit(random) : Wild(random);
        rig.context.mPlaying = unit(random) < 0.5f;
        // The position is moved in about one round in five; half of those jumps are wild, the rest
        // land between 0 and 1000.
        if (unit(random) < 0.2f)
            rig.SetSongPosition(unit(random) < 0.5f ? Wild(random) : 1000.0 * unit(random));
        const auto out = rig.Render(4);
        for (std::size_t c = 0; c < out.size(); ++c) {
            const auto scan = ZephTest::Sound::Scan(out[c]);
            ASSERT_EQ(scan.nans + scan.infinities, 0u) << name << " round " << round << " channel " << c;
            ASSERT_EQ(scan.subnormals, 0u) << name << " round " << round << " channel " << c;
        }
    }
}

TEST(Robustness, HostileInputStaysFiniteWithoutSubnormals)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        RunHostile<PlainLfo>("dsp::LFO", seed);
        RunHostile<MainLfo>("Processor::LFO", seed);
    }
}

// The buffers start at 0.5, so a peak of zero proves that the refused call wrote silence instead
// of leaving them untouched. An empty block counts as success, not as a refusal.
TEST(Robustness, OversizedOrEmptyBlocksAreRefusedSilently)
{
    PlainLfo lfo("LFO");
    lfo.SetSampleRate(kRate);
    std::vector<float> left(4096, 0.5f);
    std::vector<float> right(4096, 0.5f);
    float* outputs[] = {left.data(), right.data()};
    Kestova::dsp::ProcessContext context;
    context.mOutputs = outputs;
    context.mOutputsNb = 2;
    context.mFrames = 4096;
    EXPECT_FALSE(lfo.Process(context)) << "longer than the set-up block";
    EXPECT_EQ(ZephTest::Sound::Peak(left), 0.0f) << "and silent";
    context.mFrames = 0;
    EXPECT_TRUE(lfo.Process(context));
}

template <typename Lfo>
std::size_t AllocationsWhileProcessing()
{
    Lfo lfo("LFO");
    lfo.SetParameter(Lfo::kStereo, 1.0f);
    lfo.SetParameter(Lfo::kFade, 0.3f);
    lfo.SetSampleRate(kRate);
    GenRig rig(lfo, kRate, Lfo::kInputCount, Lfo::kOutputCount);
    for (std::uint32_t i = 0; i < Lfo::kInputCount; ++i)
        rig.SetInput(i, 0.1f);
    std::vector<float> out(4 * rig.Frames());
    // Must come after the LFO, rig and buffers are built, or their set-up allocations would be
    // counted.
    ZephTest::ScopedAllocationCounter counter;
    for (int block = 0; block < 2000; ++block) {
        if (block % 100 == 0) {
            // Steps through seven evenly spaced values: block 100 gives 1/7, block 600 gives 6/7,
            // block 700 starts again at 0.
            lfo.SetParameter(Lfo::kWaveform, static_cast<float>(block % 700) / 700.0f);
            lfo.SetParameter(IGenerator::kMidiSync, (block / 100) % 2 == 0 ? 1.0f : 0.0f);
            lfo.SetParameter(IGenerator::kGateIn, (block / 100) % 2 == 0 ? 1.0f : 0.0f);
            lfo.SetParameter(IGenerator::kSwing, 0.3f);
            // Flips half as often as sync and gate, so each of the four combinations comes up
            // every 400 blocks.
            lfo.SetParameter(IGenerator::kControlRate, (block / 200) % 2 == 0 ? 1.0f : 0.0f);
            rig.context.mPlaying = !rig.context.mPlaying;
        }
        // Called directly because the rig's Render returns vectors, whose allocations would land
        // in the count.
        lfo.Process(rig.context);
    }
    return counter.Count();
}

TEST(Robustness, ProcessingNeverAllocates)
{
    EXPECT_EQ(AllocationsWhileProcessing<PlainLfo>(), 0u) << "dsp::LFO";
    EXPECT_EQ(AllocationsWhileProcessing<MainLfo>(), 0u) << "Processor::LFO";
}

} // namespace
