// Blocks whose output nobody hears (a resting effect's sweep): the LFO's generator takes its steps
// in exact runs and writes no output, and afterwards every output sample is bit for bit that of
// the same LFO processed in full all along, for many rates (ulp-rounded increments of every
// kind), phase offsets, both looping modes, stereo spread, every plain shape and two rates; a
// one-shot takes the full steps and comes out the same too. Smoothing and sample and hold keep
// state in the output itself: such an LFO says it cannot skip its output.
#include "LfoRig.h"

#include "engine/voice/gen/PhaseMath.h"
#include "engine/voice/lfo/LFO.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Kestova::dsp::IGenerator;
using PlainLfo = Kestova::dsp::LFO;
using ZephTest::GenRig;
using ZephTest::SetFreeRateHz;

struct Setting
{
    float hz;
    float phaseInit; // degrees
    float mode; // 1 retrigger and cycle, 2 free-running
    float shape;
    float spread; // degrees
    float smooth; // seconds
};

void Apply(PlainLfo& lfo, const Setting& s)
{
    SetFreeRateHz(lfo, s.hz);
    lfo.SetPlainParameter(IGenerator::kMode, s.mode);
    lfo.SetPlainParameter(IGenerator::kPhaseInit, s.phaseInit);
    lfo.SetPlainParameter(PlainLfo::kWaveform, s.shape);
    lfo.SetParameter(PlainLfo::kStereo, 1.0f);
    lfo.SetPlainParameter(PlainLfo::kStereoSpread, s.spread);
    lfo.SetPlainParameter(PlainLfo::kSmooth, s.smooth);
}

::testing::AssertionResult SameAfterUnheardBlocks(const Setting& s, float rate, std::uint32_t unheard)
{
    PlainLfo heard("LFO");
    PlainLfo skipped("LFO");
    for (PlainLfo* lfo : {&heard, &skipped}) {
        lfo->SetSampleRate(rate);
        Apply(*lfo, s);
        lfo->Reset(true);
    }
    GenRig a(heard, rate, 0, 2);
    GenRig b(skipped, rate, 0, 2);
    a.Render(7);
    b.Render(7);
    for (std::uint32_t k = 0; k < unheard; ++k) {
        a.Render(1);
        skipped.ProcessWithoutOutput(b.context);
    }
    if (std::bit_cast<std::uint64_t>(heard.GetReferencePosition()) !=
        std::bit_cast<std::uint64_t>(skipped.GetReferencePosition()))
        return ::testing::AssertionFailure() << "reference position " << heard.GetReferencePosition() << " heard, "
                                             << skipped.GetReferencePosition() << " after unheard blocks";
    const auto x = a.Render(40);
    const auto y = b.Render(40);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < x[c].size(); ++i)
            if (std::bit_cast<std::uint32_t>(x[c][i]) != std::bit_cast<std::uint32_t>(y[c][i]))
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": " << x[c][i]
                                                     << " heard, " << y[c][i] << " after unheard blocks";
    return ::testing::AssertionSuccess();
}

TEST(LfoUnheardBlocks, LeaveTheLfoWhereFullBlocksWould)
{
    std::mt19937 random(6011u);
    std::uniform_real_distribution<float> hz(0.005f, 40.0f);
    std::uniform_real_distribution<float> degrees(0.0f, 360.0f);
    for (int k = 0; k < 60; ++k) {
        const Setting s{hz(random), degrees(random), k % 2 == 0 ? 2.0f : 1.0f, static_cast<float>(k % 5),
                        degrees(random), 0.0f};
        const float rate = k % 3 == 0 ? 44100.0f : 48000.0f;
        EXPECT_TRUE(SameAfterUnheardBlocks(s, rate, 3000 + 17 * k))
            << "case " << k << ": " << s.hz << " Hz, phase " << s.phaseInit << ", spread " << s.spread;
    }
    // Rates whose increment is a whole number of ulps, or very small.
    for (const float exact : {0.5f, 1.0f, 3.0f, 12.0f, 0.01f})
        EXPECT_TRUE(SameAfterUnheardBlocks({exact, 90.0f, 2.0f, 0.0f, 45.0f, 0.0f}, 48000.0f, 5000)) << exact << " Hz";
}

TEST(LfoUnheardBlocks, CasesTheRunsCannotTakeComeOutTheSame)
{
    // A one-shot takes the full steps: the generator's own path, unchanged.
    EXPECT_TRUE(SameAfterUnheardBlocks({2.0f, 0.0f, 0.0f, 0.0f, 90.0f, 0.0f}, 48000.0f, 500));
    EXPECT_TRUE(SameAfterUnheardBlocks({0.05f, 0.0f, 0.0f, 1.0f, 90.0f, 0.0f}, 48000.0f, 500));
    PlainLfo lfo("LFO");
    lfo.SetSampleRate(48000.0f);
    GenRig rig(lfo, 48000.0f, 0, 2);
    Apply(lfo, {2.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f});
    rig.Render(1);
    EXPECT_TRUE(lfo.CanSkipOutput());
    Apply(lfo, {2.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.1f});
    rig.Render(1);
    EXPECT_FALSE(lfo.CanSkipOutput()) << "smoothing carries state in the output";
    Apply(lfo, {2.0f, 0.0f, 2.0f, 5.0f, 0.0f, 0.0f});
    rig.Render(1);
    EXPECT_FALSE(lfo.CanSkipOutput()) << "sample and hold carries state in the output";
}

} // namespace

namespace {

TEST(LfoUnheardBlocks, RepeatedSumsAreTheLoopsSumsBitForBit)
{
    std::mt19937 random(977u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Case
    {
        double x;
        double b;
        std::uint64_t n;
    };
    std::vector<Case> cases = {
        {0.0, 1e-5, 5000},            // from zero
        {1.0, 0x1p-53, 100},          // exactly halfway: ties to even
        {1.0, 0x1p-53 * 3.0, 100},    // halfway on an odd multiple
        {1.5, 1e-20, 1000},           // under half an ulp: nothing moves
        {0.999, 1e-4, 30000},         // across several binades
        {-1.0, 1e-3, 3000},           // negative start: the plain loop
        {60.0, 4.1666666666666665e-05, 48},
    };
    for (int k = 0; k < 200; ++k)
        cases.push_back({unit(random) * 100.0, unit(random) * 1e-3, static_cast<std::uint64_t>(unit(random) * 5000.0)});
    for (const Case& c : cases) {
        double loop = c.x;
        for (std::uint64_t i = 0; i < c.n; ++i)
            loop = loop + c.b;
        const double runs = Kestova::dsp::phase::AddRepeated(c.x, c.b, c.n);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(runs), std::bit_cast<std::uint64_t>(loop))
            << c.x << " + " << c.n << " x " << c.b << ": " << runs << " against " << loop;
    }
}

} // namespace
