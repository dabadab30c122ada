// The reverb tail: pre-delay onset, decay time against "Decay" and "E_Size", damping, freeze,
// and number hygiene of a long decay into silence.
#include "ReverbRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace ZephTest::Reverb;
using ZephTest::Sound::Db;

constexpr float kTailRates[] = {22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

std::size_t FirstAbove(const std::vector<Signal>& out, float threshold)
{
    for (std::size_t i = 0; i < out[0].size(); ++i)
        if (std::fabs(out[0][i]) > threshold || std::fabs(out[1][i]) > threshold)
            return i;
    return out[0].size();
}

TEST(ReverbTail, WetOnsetFollowsThePredelay)
{
    struct Case { const char* name; float predelay; float size; };
    const Case cases[] = {{"no pre-delay", 0.0f, 1.0f}, {"10 ms", 0.01f, 1.0f}, {"50 ms", 0.05f, 0.1f},
                          {"longest, largest", 0.2f, 1.9f}};
    for (const float rate : kTailRates)
        for (const Case& c : cases) {
            Rig rig(rate);
            rig.Plain(ReverbTank::kPredelay, c.predelay);
            rig.Plain(ReverbTank::kE_Size, c.size);
            rig.Start();
            const double predelay = rate * static_cast<double>(rig.PlainOf(ReverbTank::kPredelay));
            const auto out = rig.Render(0.4, Impulse);
            // The dry leak of the wet law at frame 0 is about 4e-8.
            const std::size_t onset = FirstAbove(out, 1e-6f);
            const double earliestTap = 121.0 * c.size * rate / 29761.0;
            EXPECT_GE(static_cast<double>(onset), std::floor(predelay) + std::floor(earliestTap) - 1.0)
                << c.name << " at " << rate << " Hz: onset " << onset << ", pre-delay " << predelay;
            EXPECT_LE(static_cast<double>(onset), predelay + 300.0 * c.size * rate / 29761.0 + 2.0)
                << c.name << " at " << rate << " Hz: onset " << onset;
        }
}

TEST(ReverbTail, DecayTimeRisesWithDecay)
{
    const float decays[] = {0.2f, 0.4f, 0.6f, 0.8f, 0.925f};
    double previous = 0.0;
    for (const float decay : decays) {
        Rig rig(22050.0f);
        rig.Plain(ReverbTank::kDecay, decay);
        rig.Plain(ReverbTank::kE_Size, 0.5f);
        rig.Start();
        const double rt60 = Rt60(rig.Render(12.0, Impulse), rig.rate);
        EXPECT_GT(rt60, previous * 1.2) << "Decay " << decay << ": RT60 " << rt60 << " s after " << previous << " s";
        previous = rt60;
    }
}

TEST(ReverbTail, DecayTimeRisesWithSize)
{
    const float sizes[] = {0.3f, 0.6f, 1.0f, 1.5f, 1.9f};
    double previous = 0.0;
    for (const float size : sizes) {
        Rig rig(22050.0f);
        rig.Plain(ReverbTank::kDecay, 0.6f);
        rig.Plain(ReverbTank::kE_Size, size);
        rig.Start();
        const double rt60 = Rt60(rig.Render(12.0, Impulse), rig.rate);
        EXPECT_GT(rt60, previous * 1.15) << "E_Size " << size << ": RT60 " << rt60 << " s after " << previous << " s";
        previous = rt60;
    }
}

TEST(ReverbTail, DampingDarkensTheTail)
{
    const float dampings[] = {0.0f, 0.2f, 0.5f, 0.8f};
    double previous = 1e300;
    for (const float damping : dampings) {
        Rig rig(44100.0f);
        rig.Plain(ReverbTank::kDamping, damping);
        rig.Start();
        const auto out = rig.Render(1.6, Noise{8820});
        const Signal tail(out[0].begin() + 22050, out[0].begin() + 66150);
        const auto density = ZephTest::Sound::WelchDensity(tail, 44100.0, 4096);
        const double ratio = ZephTest::Sound::MeanDensity(density, 4000.0, 10000.0) /
                             ZephTest::Sound::MeanDensity(density, 200.0, 1000.0);
        EXPECT_LT(Db(ratio) / 2, Db(previous) / 2 - 2.0) << "Damping " << damping << ": high/low "
                                                          << Db(ratio) / 2 << " dB";
        previous = ratio;
    }
}

TEST(ReverbTail, FreezeHoldsTheTailAndIgnoresNewInput)
{
    const float rate = 44100.0f;
    const std::uint32_t block = Kestova::dsp::GetBlockSizeForSampleRate(rate);
    const auto freezeBlock = static_cast<std::uint32_t>(0.5 * rate / block);
    auto run = [&](bool freeze, bool newInput) {
        Rig rig(rate);
        rig.Plain(ReverbTank::kDecay, 0.5f);
        rig.Start();
        const Noise first{22050};
        const Noise later{1u << 30, 1.0f};
        return rig.Render(
            3.0,
            [&](std::uint64_t frame) { return newInput && frame >= 44100 ? later(frame) : first(frame); },
            [&](std::uint32_t b) {
                if (freeze && b == freezeBlock)
                    rig.reverb.SetParameter(ReverbTank::kFreeze, 1.0f);
            });
    };
    const auto frozen = run(true, false);
    const auto frozenWithInput = run(true, true);
    const auto free = run(false, false);

    const double first = Energy(frozen, 44100, 88200);
    const double second = Energy(frozen, 88200, 132300);
    EXPECT_NEAR(Db(second / first) / 2, 0.0, 1.0) << "frozen tail [2 s, 3 s] against [1 s, 2 s]";
    EXPECT_GT(first, 1e-3 * 44100) << "a tail is there";
    EXPECT_LT(Db(Energy(free, 88200, 132300) / Energy(free, 44100, 88200)) / 2, -10.0) << "without freeze it decays";

    // New input reaches the output only through the wet law's dry leak (about 4e-8).
    double difference = 0.0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 44100; i < frozen[c].size(); ++i)
            difference = std::max(difference, static_cast<double>(std::fabs(frozen[c][i] - frozenWithInput[c][i])));
    EXPECT_LT(difference, 1e-6) << "largest change the new input made";
}

TEST(ReverbTail, FreezeHoldsItsLevelWhateverTheDamping)
{
    // Frozen, the tank runs undamped with unit decay: a dark setting must hold its level too.
    const float rate = 48000.0f;
    const std::uint32_t block = Kestova::dsp::GetBlockSizeForSampleRate(rate);
    const auto freezeBlock = static_cast<std::uint32_t>(0.3 * rate / block);
    for (const float damping : {0.5f, 0.9f, 0.999f}) {
        Rig rig(rate);
        rig.Plain(ReverbTank::kDecay, 0.6f);
        rig.Plain(ReverbTank::kDamping, damping);
        rig.Start();
        const auto out = rig.Render(4.0, Noise{9600}, [&](std::uint32_t b) {
            if (b == freezeBlock)
                rig.reverb.SetParameter(ReverbTank::kFreeze, 1.0f);
        });
        const double early = Energy(out, 48000, 96000);
        const double late = Energy(out, 144000, 192000);
        EXPECT_GT(early, 1e-9) << "damping " << damping << ": a tail is there";
        EXPECT_NEAR(Db(late / early) / 2, 0.0, 0.5) << "damping " << damping << ": [3 s, 4 s] against [1 s, 2 s]";
    }
}

TEST(ReverbTail, SixtySecondsOfSilenceAfterNoiseStayClean)
{
    for (const float decay : {0.3f, 0.925f}) {
        Rig rig(32000.0f);
        rig.Plain(ReverbTank::kDecay, decay);
        rig.Plain(PlateReverb::kEarlyON, 1.0f);
        rig.Plain(PlateReverb::kEarlyMix, 0.3f);
        rig.Start();
        const auto out = rig.Render(61.0, Noise{32000});
        for (std::size_t c = 0; c < 2; ++c) {
            const Signal silence(out[c].begin() + 32000, out[c].end());
            const auto scan = ZephTest::Sound::Scan(silence);
            EXPECT_TRUE(scan.Clean()) << "Decay " << decay << ", channel " << c << ": " << scan.nans << " NaN, "
                                      << scan.infinities << " infinite, " << scan.subnormals << " subnormal";
        }
    }
}

} // namespace
