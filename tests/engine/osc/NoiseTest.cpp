// The coloured noise output measured on rendered audio: spectral shape, power per hertz
// across rates, level, stability at low rates.
#include "OscRig.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace ZephTest;

constexpr std::size_t kSegment = 8192;

Sound::Signal RenderNoise(float rate, double seconds, float level = 1.0f, std::uint32_t seed = 1)
{
    OscRig rig(rate, {{ZephOsc::kNoiseLevel, level}}, seed);
    return rig.Render(seconds)[2];
}

double DensityDb(const Sound::Spectrum& density, double lowHz, double highHz)
{
    return 10.0 * std::log10(Sound::MeanDensity(density, lowHz, highHz));
}

// White noise of peak 5 (variance 25 / 3) at 44.1 kHz has a one-sided density of
// 2 x 25 / 3 / 44100 per Hz; the noise gain grows with the square root of the rate, so the
// density stays the same at every rate.
TEST(OscNoise, PowerPerHertzIsTheSameAtEveryRate)
{
    const double whiteDb = 10.0 * std::log10(2.0 * 25.0 / 3.0 / 44100.0);
    std::printf("rate      density 2-6 kHz (dB re 1/Hz)\n");
    for (float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f}) {
        const auto noise = RenderNoise(rate, 10.0);
        const auto density = Sound::WelchDensity(noise, rate, kSegment * static_cast<std::size_t>(rate / 44100.0f + 0.5f));
        const double measured = DensityDb(density, 2000.0, 6000.0);
        std::printf("%-9.0f %.2f (white reference %.2f)\n", rate, measured, whiteDb);
        EXPECT_NEAR(measured, whiteDb, 0.3) << rate;
    }
}

// Shape at 44.1 kHz relative to the flat 2-6 kHz band: the resonant high-pass (-16.8 dB at
// 50 Hz, its resonance +10.3 dB at 140 Hz, +5.1 dB at 200 Hz, flat from 1 kHz; figures of its
// transfer function) and the 15 kHz low-pass with Q 0.9 (-0.9 dB at its corner, falling
// 12 dB per octave above it).
TEST(OscNoise, SpectrumFollowsTheColouringFilter)
{
    struct Row
    {
        const char* name;
        double lowHz;
        double highHz;
        double expectedDb;
        double toleranceDb;
    };
    const Row rows[] = {
        {"50 Hz", 48.0, 52.0, -16.8, 1.0},
        {"140 Hz", 135.0, 145.0, 10.3, 1.0},
        {"200 Hz", 195.0, 205.0, 5.1, 1.0},
        {"1 kHz", 900.0, 1100.0, 0.0, 0.5},
        {"15 kHz corner", 14800.0, 15200.0, -0.9, 0.6},
    };
    constexpr float kRate = 44100.0f;
    const auto noise = RenderNoise(kRate, 20.0);
    const auto density = Sound::WelchDensity(noise, kRate, kSegment);
    const double flat = DensityDb(density, 2000.0, 6000.0);
    for (const Row& row : rows) {
        const double relative = DensityDb(density, row.lowHz, row.highHz) - flat;
        std::printf("%-14s %+.2f dB\n", row.name, relative);
        EXPECT_NEAR(relative, row.expectedDb, row.toleranceDb) << row.name;
    }
    // Above the corner at 96 kHz, where the low-pass has room to fall.
    const auto fast = RenderNoise(96000.0f, 10.0);
    const auto fastDensity = Sound::WelchDensity(fast, 96000.0, 2 * kSegment);
    const double fastFlat = DensityDb(fastDensity, 2000.0, 6000.0);
    const double octaveAbove = DensityDb(fastDensity, 29000.0, 31000.0) - fastFlat;
    std::printf("96 kHz, 30 kHz: %+.2f dB\n", octaveAbove);
    EXPECT_LT(octaveAbove, -10.0);
}

TEST(OscNoise, LevelIsLinear)
{
    constexpr float kRate = 48000.0f;
    const double full = Sound::Rms(RenderNoise(kRate, 1.0, 1.0f, 7));
    const double half = Sound::Rms(RenderNoise(kRate, 1.0, 0.5f, 7));
    const double none = Sound::Rms(RenderNoise(kRate, 1.0, 0.0f, 7));
    EXPECT_NEAR(half / full, 0.5, 1e-4);
    EXPECT_EQ(none, 0.0);
}

// Below 33.3 kHz the 15 kHz corner of the low-pass would reach the Nyquist frequency; it is
// held at 0.45 of the rate there, so the noise stays bounded and keeps its level.
TEST(OscNoise, StaysStableAtLowRates)
{
    for (float rate : {8000.0f, 11025.0f, 22050.0f, 32000.0f}) {
        const auto noise = RenderNoise(rate, 5.0);
        EXPECT_TRUE(Sound::Scan(noise).Clean()) << rate;
        EXPECT_LT(Sound::Peak(noise), 40.0f) << rate;
        const auto density = Sound::WelchDensity(noise, rate, 4096);
        const double whiteDb = 10.0 * std::log10(2.0 * 25.0 / 3.0 / 44100.0);
        EXPECT_NEAR(DensityDb(density, 1000.0, 2000.0), whiteDb, 1.0) << rate;
    }
}

} // namespace
