// A reset starts the two-pole circuit where it comes to rest, so a silent filter's output stays
// at 0 from the first sample instead of carrying the creep of a linearised starting point
// through the output coupling (about 5 mV from the nominal values, decaying over seconds).

#include "FilterRig.h"

#include "engine/voice/filter/TwoPoleRestingPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZephTest {
namespace {

using Kestova::Processor::FilterCircuit::TwoPoleConstants;
using Kestova::Processor::FilterCircuit::TwoPoleResistance;
using Kestova::Processor::FilterCircuit::TwoPoleRestingPoints;

struct Silence
{
    double mean;
    double peak;
};

Silence SilentAfterReset(float rate, float res, float level, float freq)
{
    FilterRig rig(rate, {{Filter::kRes, res}, {Filter::kOptimLevel, level}, {Filter::kFreq, freq}});
    const Sound::Signal out = rig.Render(0.5);
    double sum = 0.0;
    double peak = 0.0;
    for (float x : out) {
        sum += x;
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
    }
    return {sum / static_cast<double>(out.size()), peak};
}

// Rates cover every oversampling factor family (8, 4, 2, 1) and both 44.1/48 kHz step rates;
// resonance values fall on and between the table's rows; cutoffs from low to high.
TEST(FilterRestingPoint, SilentTwoPoleStaysAtZeroFromTheReset)
{
    struct Case
    {
        float rate;
        float res;
        float level; // normalized "OptimLevel": 0, 0.5, 1 for levels 0, 1, 2
        float freq;
    };
    const Case cases[] = {
        {44100.0f, 0.0f, 0.0f, 0.5f},  {44100.0f, 0.3f, 0.0f, 0.5f},  {44100.0f, 0.55f, 0.0f, 0.2f},
        {44100.0f, 1.0f, 0.0f, 0.5f},  {48000.0f, 0.0f, 0.0f, 0.5f},  {48000.0f, 0.15f, 0.0f, 0.9f},
        {48000.0f, 0.7f, 0.5f, 0.5f},  {48000.0f, 0.4f, 1.0f, 0.5f},  {44100.0f, 0.4f, 0.5f, 0.5f},
        {44100.0f, 0.9f, 1.0f, 0.5f},  {22050.0f, 0.2f, 0.0f, 0.5f},  {96000.0f, 0.5f, 0.0f, 0.5f},
        {192000.0f, 0.3f, 0.0f, 0.5f}, {8000.0f, 0.3f, 0.0f, 0.5f},   {32000.0f, 0.6f, 0.0f, 0.7f},
    };
    for (const Case& c : cases) {
        const Silence s = SilentAfterReset(c.rate, c.res, c.level, c.freq);
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, res " << c.res << ", level " << c.level << ", freq "
                                        << c.freq << ": mean " << s.mean << ", peak " << s.peak);
        EXPECT_LT(std::fabs(s.mean), 1e-4);
        EXPECT_LT(s.peak, 2e-4);
    }
}

// The starting point the nominal values give is measurably off; this is what the resting point
// removes (kept as a measurement so the table's benefit cannot silently vanish).
TEST(FilterRestingPoint, NominalStartCreepsWhereTheRestingPointDoesNot)
{
    constexpr double kStepRate = 176400.0;
    const TwoPoleConstants k = TwoPoleConstants::ForRate(kStepRate);
    const float r = TwoPoleResistance(0.0f);
    const float g = 0.038f;
    const float rate = static_cast<float>(kStepRate);
    const float inv = 1.0f / (3333.3333f * g + rate);
    const Kestova::Processor::FilterCircuit::TwoPoleControl control{rate * inv, -3.3333332e9f * g * inv, r,
                                                                     614.3072f * r + 61.338154f};
    const auto meanOver = [&](Kestova::Processor::FilterCircuit::TwoPoleState s) {
        double sum = 0.0;
        constexpr int kSteps = 88200;
        for (int i = 0; i < kSteps; ++i)
            sum += Kestova::Processor::FilterCircuit::TwoPoleStep<0>(k, control, s, 0.0f);
        return sum / kSteps;
    };
    const double nominal = meanOver(TwoPoleRestingPoints::Nominal(k, r));
    const double resting = meanOver(TwoPoleRestingPoints::ForStepRate(kStepRate).At(0, 0.0f, k));
    // Measured 7.5e-4 through the 2 Hz output coupling (4.3e-3 when it sat at 0.19 Hz).
    EXPECT_GT(std::fabs(nominal), 5e-4);
    EXPECT_LT(std::fabs(resting), 1e-4);
}

TEST(FilterRestingPoint, TablesAreSharedPerRateAndInputsAreClamped)
{
    const TwoPoleRestingPoints& a = TwoPoleRestingPoints::ForStepRate(176400.0);
    EXPECT_EQ(&a, &TwoPoleRestingPoints::ForStepRate(176400.0));
    EXPECT_NE(&a, &TwoPoleRestingPoints::ForStepRate(192000.0));
    const TwoPoleConstants k = TwoPoleConstants::ForRate(176400.0);
    struct Clamped
    {
        int level;
        float res;
        int sameLevel;
        float sameRes;
    };
    for (const Clamped& c : {Clamped{-3, 0.5f, 0, 0.5f}, Clamped{7, 0.5f, 2, 0.5f}, Clamped{0, -1.0f, 0, 0.0f},
                             Clamped{0, 2.0f, 0, 1.0f}, Clamped{1, std::nanf(""), 1, 0.0f}}) {
        const auto s = a.At(c.level, c.res, k);
        const auto expected = a.At(c.sameLevel, c.sameRes, k);
        EXPECT_EQ(s.vb, expected.vb) << "level " << c.level << " res " << c.res;
        EXPECT_EQ(s.sC, expected.sC) << "level " << c.level << " res " << c.res;
        EXPECT_TRUE(std::isfinite(s.o));
    }
}

// The tables built into the library for the usual step rates are the ones the filter would
// settle at run time, bit for bit; another rate is settled on first use and kept.
TEST(FilterRestingPoint, BuiltInTablesEqualSettledTables)
{
    for (double stepRate : {176400.0, 192000.0, 96000.0}) {
        const TwoPoleRestingPoints::Table& stored = TwoPoleRestingPoints::ForStepRate(stepRate).GetTable();
        const TwoPoleRestingPoints::Table computed = TwoPoleRestingPoints::Compute(stepRate);
        EXPECT_EQ(std::memcmp(&stored, &computed, sizeof(computed)), 0) << "step rate " << stepRate;
    }
}

} // namespace
} // namespace ZephTest
