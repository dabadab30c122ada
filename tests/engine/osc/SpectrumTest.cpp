// Waveforms measured on rendered audio: harmonic series of each shape, peaks, and the
// aliasing of the band-limited sawtooth against a naive one.
#include "OscRig.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace ZephTest;
using Sound::Db;

constexpr std::size_t kFrames = 1u << 16;

struct Measured
{
    double f0;
    Sound::Spectrum spectrum;
};

Measured Analyse(const Sound::Signal& x, float rate, double expectedHz)
{
    Measured m;
    m.f0 = Sound::EstimateFrequency(x, rate, 0, kFrames, expectedHz * 0.97, expectedHz * 1.03);
    m.spectrum = Sound::PowerSpectrum(x, rate, 0, kFrames);
    return m;
}

double SpectrumSecondsFor(float rate)
{
    return static_cast<double>(kFrames) / rate + 0.01;
}

TEST(OscWaveform, SawHarmonicsFallAsOneOverN)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        OscRig rig(rate);
        rig.SetKey(ZephOsc::kKeyCV1, 57); // 220 Hz: harmonic 10 well inside the pass band
        const auto out = rig.Render(SpectrumSecondsFor(rate));
        const Measured m = Analyse(out[0], rate, 220.0);
        const auto amplitudes = Sound::HarmonicAmplitudes(m.spectrum, m.f0, 10);
        // The fundamental of a +-5 sawtooth has amplitude 10 / pi.
        EXPECT_NEAR(Db(amplitudes[0] / (10.0 / std::numbers::pi)), 0.0, 0.5) << rate;
        for (int n = 2; n <= 10; ++n) {
            const double relative = Db(amplitudes[n - 1] / amplitudes[0]);
            EXPECT_NEAR(relative, Db(1.0 / n), 1.0) << rate << " Hz, harmonic " << n;
        }
    }
}

TEST(OscWaveform, SquarePulseHasNoEvenHarmonics)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        // "PW" 0 is a width of 0.5.
        OscRig rig(rate, {{ZephOsc::kSaw1, 0.0f}, {ZephOsc::kSquare1, 1.0f}, {ZephOsc::kPW, 0.0f}});
        rig.SetKey(ZephOsc::kKeyCV1, 57);
        const auto out = rig.Render(SpectrumSecondsFor(rate));
        const Measured m = Analyse(out[0], rate, 220.0);
        const auto amplitudes = Sound::HarmonicAmplitudes(m.spectrum, m.f0, 12);
        double worstEven = -300.0;
        for (int n = 2; n <= 12; n += 2)
            worstEven = std::max(worstEven, Db(amplitudes[n - 1] / amplitudes[0]));
        EXPECT_LE(worstEven, -40.0) << rate;
        for (int n = 3; n <= 11; n += 2)
            EXPECT_NEAR(Db(amplitudes[n - 1] / amplitudes[0]), Db(1.0 / n), 1.0) << rate << " Hz, harmonic " << n;
        std::printf("%.0f Hz: square, worst even harmonic %.1f dB\n", rate, worstEven);
    }
}

// A pulse of width w has harmonics in proportion to |sin(pi n w)| / n: "PW" 0.625 gives
// w = 0.75, so every fourth harmonic vanishes.
TEST(OscWaveform, PulseWidthShapesTheHarmonics)
{
    constexpr float kRate = 48000.0f;
    OscRig rig(kRate, {{ZephOsc::kSaw1, 0.0f}, {ZephOsc::kSquare1, 1.0f}, {ZephOsc::kPW, 0.625f}});
    rig.SetKey(ZephOsc::kKeyCV1, 57);
    const auto out = rig.Render(SpectrumSecondsFor(kRate));
    const Measured m = Analyse(out[0], kRate, 220.0);
    const auto amplitudes = Sound::HarmonicAmplitudes(m.spectrum, m.f0, 8);
    const auto expected = [](int n) { return std::fabs(std::sin(std::numbers::pi * n * 0.75)) / n; };
    for (int n : {2, 3, 5, 6, 7}) {
        EXPECT_NEAR(Db(amplitudes[n - 1] / amplitudes[0]), Db(expected(n) / expected(1)), 1.0) << "harmonic " << n;
    }
    EXPECT_LE(Db(amplitudes[3] / amplitudes[0]), -40.0);
    EXPECT_LE(Db(amplitudes[7] / amplitudes[0]), -40.0);
}

TEST(OscWaveform, TriangleHasOddHarmonicsFallingAsOneOverNSquared)
{
    for (float rate : {44100.0f, 96000.0f}) {
        OscRig rig(rate, {{ZephOsc::kSaw1, 0.0f}, {ZephOsc::kSaw2, 0.0f}});
        rig.SetKey(ZephOsc::kKeyCV1, 57);
        rig.SetKey(ZephOsc::kKeyCV2, 57);
        const auto out = rig.Render(SpectrumSecondsFor(rate));
        for (int channel : {0, 1}) {
            const Measured m = Analyse(out[channel], rate, 220.0);
            const auto amplitudes = Sound::HarmonicAmplitudes(m.spectrum, m.f0, 9);
            // A +-4 triangle: fundamental 32 / pi^2.
            EXPECT_NEAR(Db(amplitudes[0] / (32.0 / (std::numbers::pi * std::numbers::pi))), 0.0, 0.5) << rate;
            for (int n : {3, 5, 7, 9})
                EXPECT_NEAR(Db(amplitudes[n - 1] / amplitudes[0]), Db(1.0 / (n * n)), 1.0)
                    << rate << " Hz, osc " << channel + 1 << ", harmonic " << n;
            for (int n : {2, 4, 6})
                EXPECT_LE(Db(amplitudes[n - 1] / amplitudes[0]), -50.0) << rate << " Hz, harmonic " << n;
        }
    }
}

// Voltage-like peaks: sawtooth +-5, pulse and triangle +-4, saw and pulse together 9. Run at
// the output rate (96 kHz) the band-limited jumps barely overshoot; run oversampled, the
// decimator's steep low-pass rings after each jump (Gibbs), by up to a fifth of the jump.
TEST(OscWaveform, PeaksMatchTheNominalSwing)
{
    struct Row
    {
        const char* name;
        float saw;
        float square;
        float nominal;
        float jump; // largest discontinuity of the naive waveform
    };
    const Row rows[] = {
        {"sawtooth", 1.0f, 0.0f, 5.0f, 10.0f},
        {"pulse", 0.0f, 1.0f, 4.0f, 8.0f},
        {"triangle", 0.0f, 0.0f, 4.0f, 0.0f},
        {"saw and pulse", 1.0f, 1.0f, 9.0f, 18.0f},
    };
    std::printf("rate      shape           max      min\n");
    for (float rate : {44100.0f, 96000.0f}) {
        for (const Row& row : rows) {
            OscRig rig(rate, {{ZephOsc::kSaw1, row.saw}, {ZephOsc::kSquare1, row.square}});
            rig.SetKey(ZephOsc::kKeyCV1, 45); // 110 Hz
            const bool decimated = rig.osc->GetOversamplingFactor() > 1;
            const auto out = rig.Render(0.5);
            const float high = Sound::MaxValue(out[0]);
            const float low = Sound::MinValue(out[0]);
            std::printf("%-9.0f %-15s %+7.3f  %+7.3f\n", rate, row.name, high, low);
            const float peak = std::max(high, -low);
            const float allowed = row.nominal * 1.01f + (decimated ? 0.2f * row.jump : 0.0f);
            EXPECT_GE(peak, row.nominal * 0.98f) << row.name << " at " << rate;
            EXPECT_LE(peak, allowed) << row.name << " at " << rate;
        }
    }
}

// The same 5 kHz sawtooth, band-limited by the oscillator and naive (2 x phase - 1 at the
// output rate): the energy between the harmonics is aliasing.
TEST(OscWaveform, SawAliasesFarLessThanANaiveSaw)
{
    constexpr float kRate = 44100.0f;
    OscRig rig(kRate);
    rig.osc->SetPlainParameter(ZephOsc::kKeyCV1, static_cast<float>(std::log2(5000.0 / 32.703197)));
    const auto out = rig.Render(SpectrumSecondsFor(kRate));
    const Measured m = Analyse(out[0], kRate, 5000.0);

    Sound::Signal naive(kFrames);
    double phase = 0.0;
    for (float& sample : naive) {
        sample = static_cast<float>(5.0 * (2.0 * phase - 1.0));
        phase += m.f0 / kRate;
        phase -= std::floor(phase);
    }
    const Sound::Spectrum naiveSpectrum = Sound::PowerSpectrum(naive, kRate, 0, kFrames);

    const auto oscSplit = Sound::SplitHarmonic(m.spectrum, m.f0, 6, 20.0);
    const auto naiveSplit = Sound::SplitHarmonic(naiveSpectrum, m.f0, 6, 20.0);
    const double improvement = 10.0 * std::log10(oscSplit.nonHarmonic / naiveSplit.nonHarmonic);
    std::printf("5 kHz saw at 44.1 kHz: non-harmonic re harmonic: oscillator %.1f dB, naive %.1f dB; "
                "oscillator aliasing %.1f dB below the naive saw\n",
                oscSplit.NonHarmonicDb(), naiveSplit.NonHarmonicDb(), -improvement);
    EXPECT_LE(improvement, -30.0);
}

} // namespace
