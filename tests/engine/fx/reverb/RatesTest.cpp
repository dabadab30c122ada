// Every supported rate with everything moving (modulation rows, size glide at the largest size,
// longest pre-delay, widest excursion), the input low-pass limit below Nyquist, and processing
// without heap allocation.
#include "../../support/CountingAllocatorHooks.inl"

#include "../FxRig.h"
#include "ReverbRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ZephTest::Reverb;
using ZephTest::ScopedAllocationCounter;
using ZephTest::Fx::Channels;

constexpr float kTestedRates[] = {22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

// Everything at its far end: the largest size plus a positive size offset, the longest
// pre-delay, the widest excursion, polynomial reads, early reflections at full size.
void Extreme(PlateReverb& reverb)
{
    reverb.SetParameter(ReverbTank::kE_Size, 1.0f);
    reverb.SetParameter(ReverbTank::kPredelay, 1.0f);
    reverb.SetParameter(ReverbTank::kE_Excursion, 1.0f);
    reverb.SetParameter(ReverbTank::kE_MKFosc, 1.0f);
    reverb.SetParameter(ReverbTank::kDecay, 1.0f);
    reverb.SetPlainParameter(ReverbTank::kInterpType, 2.0f);
    reverb.SetParameter(PlateReverb::kEarlyON, 1.0f);
    reverb.SetParameter(PlateReverb::kEarlySize, 1.0f);
    reverb.SetParameter(PlateReverb::kEarlyMix, 0.5f);
    reverb.SetParameter(PlateReverb::kWet, 0.7f);
    reverb.SetParameter(PlateReverb::kLPBandWith, 1.0f);
}

// Looks for non-finite samples, silence and runaway levels rather than exact output, since nothing
// here is at rest. The rig is rebuilt for each rate, so no state carries over.
TEST(ReverbRates, EverythingMovingAtEveryRate)
{
    for (const float rate : kTestedRates) {
        Rig rig(rate);
        Extreme(rig.reverb);
        rig.reverb.SetSampleRate(rate);
        // Ten inputs and two outputs. Inputs 2 to 9 each carry a constant modulation of 0.25,
        // while 0 and 1 get none.
        Channels channels(10, 2, Kestova::dsp::GetBlockSizeForSampleRate(rate));
        for (std::uint32_t c = 2; c < 10; ++c)
            channels.SetModulation(c, 0.25f);
        double peak = 0.0;
        const auto blocks = ZephTest::Sound::Renderer::BlocksFor(1.5, rate);
        // Size is written every 50 blocks: 1 at block 0, 0 at block 50, 1 again at block 100.
        for (std::uint32_t b = 0; b < blocks; ++b) {
            // The size falls and climbs back all the time: the gliding path with every read.
            if (b % 50 == 0)
                rig.reverb.SetParameter(ReverbTank::kE_Size, (b / 50) % 2 ? 0.0f : 1.0f);
            channels.NextBlock();
            rig.reverb.Process(channels.context);
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < channels.frames; ++i) {
                    // The peak alone would miss a NaN: std::max keeps its first argument when the
                    // comparison with NaN is false.
                    ASSERT_TRUE(std::isfinite(channels.out[c][i])) << rate << " Hz, block " << b;
                    peak = std::max(peak, static_cast<double>(std::fabs(channels.out[c][i])));
                }
        }
        EXPECT_GT(peak, 0.01) << rate << " Hz";
        EXPECT_LT(peak, 20.0) << rate << " Hz";
    }
}

// The limit is 0.49 of the rate: 10804.5 Hz at 22050 and 15680 Hz at 32000, below both cutoffs
// tried, but 21609 Hz at 44100, above both. So 18000 and 20000 Hz must sound the same at the two
// low rates and differ at the others.
TEST(ReverbRates, InputLowPassStaysBelowNyquist)
{
    struct Case { float rate; bool limited; };
    const Case cases[] = {{22050.0f, true}, {32000.0f, true}, {44100.0f, false}, {96000.0f, false}};
    for (const Case& c : cases) {
        // Each call builds its own rig, so the two renders share no filter or tank state and
        // differ only in the cutoff asked for.
        auto render = [&](float cutoff) {
            Rig rig(c.rate);
            rig.Plain(PlateReverb::kLPBandWith, cutoff);
            rig.Plain(PlateReverb::kEarlyON, 1.0f);
            rig.Plain(PlateReverb::kEarlyMix, 0.5f);
            rig.Start();
            auto out = rig.Render(2.0, Noise{1u << 30});
            const float inUse = rig.reverb.GetLowPassCutoffInUse();
            EXPECT_FLOAT_EQ(inUse, c.limited ? 0.49f * c.rate : rig.PlainOf(PlateReverb::kLPBandWith)) << c.rate;
            return out;
        };
        const auto top = render(20000.0f);
        const auto below = render(18000.0f);
        // Samples are compared exactly, because two cutoffs held at the same limit must lead to
        // the same arithmetic. Two channels of 2 s at 44100 Hz are about 176400 samples, so asking
        // for over 1000 differences rules out a few stray ones.
        std::size_t differences = 0;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            const auto scan = ZephTest::Sound::Scan(top[ch]);
            EXPECT_TRUE(scan.Clean()) << c.rate << " Hz: " << scan.nans << " NaN, " << scan.infinities << " infinite";
            EXPECT_LT(ZephTest::Sound::Peak(top[ch]), 5.0f) << c.rate << " Hz: stable";
            for (std::size_t i = 0; i < top[ch].size(); ++i)
                differences += top[ch][i] != below[ch][i];
        }
        if (c.limited)
            EXPECT_EQ(differences, 0u) << c.rate << " Hz: both cutoffs lie above 0.49 fs and run at the limit";
        else
            EXPECT_GT(differences, 1000u) << c.rate << " Hz: below the limit the cutoff counts";
    }
}

TEST(ReverbRates, ProcessingAndParameterWritesDoNotAllocate)
{
    for (const float rate : {22050.0f, 44100.0f, 192000.0f}) {
        Rig rig(rate);
        rig.Start();
        Channels channels(10, 2, Kestova::dsp::GetBlockSizeForSampleRate(rate));
        channels.SetModulation(2, 0.1f);
        channels.SetModulation(6, 0.2f);
        channels.SetModulation(9, -0.3f);

        // Counting begins only after the rig, its start and the channel buffers are done, so their
        // allocations stay out of the total.
        ScopedAllocationCounter counter;
        for (std::uint32_t block = 0; block < 300; ++block) {
            // A fifth of the parameters is written per block, so each one changes every five
            // blocks. Values run from 0 to 1 inclusive: block 3 and p = 8 give (21 + 104) % 100 =
            // 25, hence 25 / 99.
            for (std::uint32_t p = block % 5; p < PlateReverb::kParameterCount; p += 5)
                rig.reverb.SetParameter(p, static_cast<float>((block * 7 + p * 13) % 100) / 99.0f);
            // Written after the sweep so that this value wins: 20 blocks off, then 20 on.
            rig.reverb.SetParameter(ReverbTank::kFreeze, block % 40 < 20 ? 0.0f : 1.0f);
            channels.NextBlock();
            rig.reverb.Process(channels.context);
        }
        // Still inside the counted scope, so resetting and clearing must not allocate either.
        rig.reverb.Reset(false);
        rig.reverb.Clear();
        EXPECT_EQ(counter.Count(), 0u) << "allocations at " << rate << " Hz";
    }
}

} // namespace
