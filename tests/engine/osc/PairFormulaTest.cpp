// One oversampled step of the oscillator pair against its formulas: osc 1's increment under
// cross-modulation, and osc 2's hard-sync corrections measured by what they are for (a synced
// waveform whose only content is the harmonics of osc 1).
#include "../support/SoundKit.h"

#include "engine/voice/osc/OscPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using Kestova::Processor::OscPair;
namespace Sound = ZephTest::Sound;

TEST(OscPairFormula, CrossModulationScalesOsc1ByTwoToTheOsc2Phase)
{
    // delta1 = min(base1 x 2^((phase2 - 0.5) x depth), maximum), with phase 2 before the step.
    struct Case { float base1; float base2; float depth; float maximum; };
    const Case cases[] = {{0.01f, 0.0031f, 4.6826153f, 0.45f}, {0.002f, 0.0123f, 2.0f, 0.45f},
                          {0.05f, 0.007f, 4.6826153f, 0.06f}, {0.01f, 0.004f, 0.0f, 0.45f}};
    for (const Case& c : cases) {
        OscPair pair;
        pair.base1 = c.base1;
        pair.base2 = c.base2;
        pair.xmodDepth = c.depth;
        pair.maxIncrement = c.maximum;
        pair.phase1 = 0.3f;
        pair.phase2 = 0.05f;
        bool capped = false;
        for (int step = 0; step < 5000; ++step) {
            const double phase1 = pair.phase1;
            const double phase2 = pair.phase2;
            const double wanted = c.base1 * std::exp2((phase2 - 0.5) * c.depth);
            const double increment = std::min(wanted, static_cast<double>(c.maximum));
            capped = capped || wanted > c.maximum;
            pair.Step<true, false, true, false, false>(1.0f, 0.5f, 0.5f);
            double advanced = pair.phase1 - phase1;
            if (advanced < 0.0)
                advanced += 1.0;
            // FastExp2 errs by at most 1.06 cents.
            ASSERT_NEAR(advanced, increment, 7e-4 * increment + 2e-7) << "step " << step << " depth " << c.depth;
            double advanced2 = pair.phase2 - phase2;
            if (advanced2 < 0.0)
                advanced2 += 1.0;
            ASSERT_NEAR(advanced2, c.base2, 2e-7) << "osc 2 is not modulated";
        }
        EXPECT_EQ(capped, c.maximum < 0.1f) << "the maximum increment caps osc 1";
    }
}

struct Shape { const char* name; bool saw; bool pulse; };

// Osc 2 synced by osc 1 for n steps; answers osc 2's values and, alongside, the same waveform
// without any correction (the plain shape at each step's phase).
void RenderSynced(const Shape& shape, double hz1, double hz2, double rate, std::size_t n, Sound::Signal& corrected,
                  Sound::Signal& naive)
{
    OscPair pair;
    pair.base1 = static_cast<float>(hz1 / rate);
    pair.base2 = static_cast<float>(hz2 / rate);
    pair.maxIncrement = static_cast<float>(20000.0 / rate);
    pair.sync = true;
    pair.phase1 = 0.123f;
    pair.phase2 = 0.456f;
    const float width = 0.7f;
    corrected.resize(n);
    naive.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        OscPair::Values values{};
        if (shape.saw)
            values = pair.Step<true, false, true, false, true>(1.0f, width, width);
        else if (shape.pulse)
            values = pair.Step<true, false, false, true, true>(1.0f, width, width);
        else
            values = pair.Step<true, false, false, false, true>(1.0f, width, width);
        corrected[i] = values.osc2;
        const float p = pair.phase2;
        if (shape.saw)
            naive[i] = 5.0f * (2.0f * p - 1.0f);
        else if (shape.pulse)
            naive[i] = p >= width ? 4.0f : -4.0f;
        else
            naive[i] = 8.0f * (p >= 0.5f ? 2.0f * (1.0f - p) - 0.5f : 2.0f * p - 0.5f);
    }
}

TEST(OscPairFormula, SyncCorrectionsLeaveOnlyTheHarmonicsOfOsc1)
{
    constexpr double kRate = 48000.0;
    constexpr std::size_t kSpan = 1 << 16;
    const double hz1 = 311.0 * kRate / kSpan; // a whole number of periods in the span
    const Shape shapes[] = {{"saw", true, false}, {"pulse", false, true}, {"triangle", false, false}};
    for (const Shape& shape : shapes)
        for (const double ratio : {1.37, 2.61, 4.05}) {
            Sound::Signal corrected, naive;
            RenderSynced(shape, hz1, hz1 * ratio, kRate, kSpan, corrected, naive);
            const auto split = [&](const Sound::Signal& x) {
                return Sound::SplitHarmonic(Sound::PowerSpectrum(x, kRate, 0, kSpan), hz1, 4, 20.0).NonHarmonicDb();
            };
            const double withCorrections = split(corrected);
            const double plain = split(naive);
            EXPECT_LT(withCorrections, plain - 20.0)
                << shape.name << " x" << ratio << ": corrected " << withCorrections << " dB, plain " << plain << " dB";
            EXPECT_LT(withCorrections, -42.0) << shape.name << " x" << ratio;
        }
}

} // namespace
