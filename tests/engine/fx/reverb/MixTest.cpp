// The reverb's output stage: equal-power dry/wet, output gain, width (mid/side) and the wet
// level, measured on rendered audio.
#include "ReverbRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ZephTest::Reverb;

TEST(ReverbMix, DryOnlyIsTheUnfilteredInputTimesTheOutputGain)
{
    struct Case { const char* name; float gainDb; };
    const Case cases[] = {{"0 dB", 0.0f}, {"+20 dB", 20.0f}, {"-20 dB", -20.0f}, {"+6 dB", 6.0f}, {"-7.5 dB", -7.5f}};
    for (const Case& c : cases) {
        Rig rig(44100.0f);
        rig.reverb.SetParameter(PlateReverb::kWet, 0.0f);
        rig.Plain(PlateReverb::kOutputGain, c.gainDb);
        rig.Plain(ReverbTank::kDecay, 0.9f);
        rig.Plain(PlateReverb::kEarlyON, 1.0f);
        rig.Plain(PlateReverb::kEarlyMix, 0.5f);
        rig.Start();
        const float db = rig.PlainOf(PlateReverb::kOutputGain);
        const float gain = static_cast<float>(std::pow(10.0, 0.05 * db));
        const Noise noise{44100};
        std::vector<Signal> inputs(2);
        const auto out = rig.Render(1.0, [&](std::uint64_t frame) {
            const auto sample = noise(frame);
            inputs[0].push_back(sample.first);
            inputs[1].push_back(sample.second);
            return sample;
        });
        std::size_t mismatches = 0;
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < out[ch].size(); ++i)
                mismatches += out[ch][i] != inputs[ch][i] * gain;
        EXPECT_EQ(mismatches, 0u) << c.name << ": samples that differ from input x " << gain;
        if (c.gainDb == 20.0f) {
            EXPECT_EQ(gain, 10.0f) << "+20 dB multiplies by 10";
        }
    }
}

TEST(ReverbMix, WetOnlyCarriesNoDry)
{
    // With 50 ms pre-delay nothing of the reverb can arrive in the first 50 ms: all that is
    // left there is what the wet law lets through of the dry signal.
    for (const float rate : {44100.0f, 96000.0f}) {
        Rig rig(rate);
        rig.Plain(ReverbTank::kPredelay, 0.05f);
        rig.Start();
        const float predelay = rig.PlainOf(ReverbTank::kPredelay);
        const auto out = rig.Render(0.2, Noise{1u << 30});
        const auto window = static_cast<std::size_t>(predelay * rate * 0.9);
        const double dryLevel = ZephTest::Sound::Rms(out[0], 0, window);
        const double wetLevel = ZephTest::Sound::Rms(out[0], window * 2);
        EXPECT_LT(dryLevel, 0.5 * 1e-6) << rate << " Hz: dry leak (input RMS ~0.29) " << dryLevel;
        EXPECT_GT(wetLevel, 1e-3) << rate << " Hz: the reverb sounds afterwards";
    }
}

// out(m): mid = (L + R)(1 - m), side = (L - R) m; the sum of the outputs follows 1 - m and their
// difference follows m, whatever the tank produced.
TEST(ReverbMix, WidthScalesMidAndSide)
{
    struct Run { float width; std::vector<Signal> out; };
    std::vector<Run> runs = {{0.0f, {}}, {0.25f, {}}, {0.5f, {}}};
    for (Run& run : runs) {
        Rig rig(48000.0f);
        rig.Plain(PlateReverb::kMSMix, run.width);
        rig.Start();
        run.out = rig.Render(0.5, Noise{4800});
    }
    const auto& mono = runs[0].out;
    const auto& quarter = runs[1].out;
    const auto& full = runs[2].out;
    double monoDifference = 0.0, sumError = 0.0, differenceError = 0.0, sideLevel = 0.0;
    for (std::size_t i = 0; i < full[0].size(); ++i) {
        monoDifference = std::max(monoDifference, static_cast<double>(std::fabs(mono[0][i] - mono[1][i])));
        const double fullSum = full[0][i] + full[1][i];
        const double fullDifference = full[0][i] - full[1][i];
        sumError = std::max(sumError, std::fabs((quarter[0][i] + quarter[1][i]) - 1.5 * fullSum));
        sumError = std::max(sumError, std::fabs((mono[0][i] + mono[1][i]) - 2.0 * fullSum));
        differenceError = std::max(differenceError, std::fabs((quarter[0][i] - quarter[1][i]) - 0.5 * fullDifference));
        sideLevel = std::max(sideLevel, std::fabs(fullDifference));
    }
    // Only the dry leak of the wet law (about 4e-8 of the input) differs between the channels.
    EXPECT_LT(monoDifference, 1e-7) << "MSMix 0: L == R";
    EXPECT_LT(sumError, 1e-5) << "mid follows 1 - m";
    EXPECT_LT(differenceError, 1e-5) << "side follows m";
    EXPECT_GT(sideLevel, 0.05) << "MSMix 0.5 keeps the tank's two different sides";
}

TEST(ReverbMix, MonoWidthGivesIdenticalChannelsExactly)
{
    Rig rig(44100.0f);
    rig.Plain(PlateReverb::kMSMix, 0.0f);
    rig.Start();
    const Noise noise{4410};
    const auto out = rig.Render(0.5, [&](std::uint64_t frame) {
        const float x = noise(frame).first;
        return std::pair{x, x};
    });
    std::size_t different = 0;
    for (std::size_t i = 0; i < out[0].size(); ++i)
        different += out[0][i] != out[1][i];
    EXPECT_EQ(different, 0u);
    EXPECT_GT(ZephTest::Sound::Rms(out[0]), 1e-3);
}

TEST(ReverbMix, ImageUnchangedAtHalfWidth)
{
    // A source on the left only: at MSMix 0.5 the output is the tank's own left and right, which
    // differ; a narrower width pulls the two together.
    double correlation[2] = {0.0, 0.0};
    const float widths[2] = {0.5f, 0.1f};
    for (int k = 0; k < 2; ++k) {
        Rig rig(44100.0f);
        rig.Plain(PlateReverb::kMSMix, widths[k]);
        rig.Start();
        const auto out = rig.Render(1.0, Noise{4410});
        double lr = 0, ll = 0, rr = 0;
        for (std::size_t i = 4410; i < out[0].size(); ++i) {
            lr += static_cast<double>(out[0][i]) * out[1][i];
            ll += static_cast<double>(out[0][i]) * out[0][i];
            rr += static_cast<double>(out[1][i]) * out[1][i];
        }
        correlation[k] = lr / std::sqrt(ll * rr);
    }
    EXPECT_LT(std::fabs(correlation[0]), 0.5) << "MSMix 0.5: decorrelated tank sides";
    EXPECT_GT(correlation[1], 0.8) << "MSMix 0.1: nearly mono";
}

} // namespace
