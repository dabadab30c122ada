// The voice filter's small-signal response (what its screen draws) against the circuit measured
// with steady sines: the level at a table of settings and frequencies, and the -3 dB point.
#include "FilterRig.h"

#include "engine/voice/filter/SmallSignalResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace ZephTest;
namespace S = Kestova::Processor::SmallSignalResponse;

constexpr float kSmallSignalRate = 48000.0f;

struct Case
{
    const char* name;
    float freq;
    float res;
    bool fourPole;
};

constexpr Case kCases[] = {
    {"two-pole 30 %", 0.3f, 0.15f, false}, {"two-pole 60 %", 0.6f, 0.15f, false}, {"two-pole 90 %", 0.9f, 0.15f, false},
    {"two-pole 60 %, res 60 %", 0.6f, 0.6f, false}, {"four-pole 30 %", 0.3f, 0.15f, true},
    {"four-pole 60 %", 0.6f, 0.15f, true}, {"four-pole 90 %", 0.9f, 0.15f, true},
    {"four-pole 60 %, res 60 %", 0.6f, 0.6f, true},
};

// A steady 0.5 V sine through a fresh filter, in dB.
double SineDb(float freq, float res, bool fourPole, double hz)
{
    FilterRig rig(kSmallSignalRate, {{Filter::kFreq, freq}, {Filter::kRes, res}, {Filter::k4PoleMode, fourPole ? 1.0f : 0.0f}});
    rig.SetKeyCV(-2.0f);
    rig.Settle(0.1);
    return 20.0 * std::log10(SineGain(rig, hz, 0.5f, 0.3));
}

// Over the passband, the cutoff and the first 40 dB of the slope (where the sine's own reading
// holds), the response is the sines' level against the topology's passband read the same way.
TEST(SmallSignalResponse, EqualsTheLevelOfSinesThroughTheCircuit)
{
    for (const Case& c : kCases) {
        const double passband = SineDb(1.0f, 0.0f, c.fourPole, 40.0);
        std::vector<float> hz;
        for (double f = 50.0; f < 20000.0; f *= std::sqrt(2.0))
            hz.push_back(static_cast<float>(f));
        std::vector<float> db(hz.size());
        S::Magnitudes({c.freq, c.res, c.fourPole, 0}, kSmallSignalRate, hz.data(), hz.size(), db.data());
        int compared = 0;
        for (std::size_t i = 0; i < hz.size(); ++i) {
            const double measured = SineDb(c.freq, c.res, c.fourPole, hz[i]) - passband;
            if (measured < -40.0)
                break;
            EXPECT_NEAR(db[i], measured, 0.5) << c.name << " at " << hz[i] << " Hz";
            ++compared;
        }
        EXPECT_GE(compared, 4) << c.name;
    }
}

// What cannot be a response is not drawn: NaN settings, frequencies at or past half the rate,
// and an unusable rate; out-of-range settings are the nearest in range.
TEST(SmallSignalResponse, RefusesWhatIsNoResponse)
{
    const float nan = std::nanf("");
    const std::vector<float> hz{100.0f, 1000.0f, 24000.0f, 30000.0f, nan};
    std::vector<float> db(hz.size());
    S::Magnitudes({0.6f, 0.15f, false, 0}, kSmallSignalRate, hz.data(), hz.size(), db.data());
    EXPECT_TRUE(std::isfinite(db[0]) && std::isfinite(db[1]));
    for (std::size_t i = 2; i < hz.size(); ++i)
        EXPECT_TRUE(std::isnan(db[i])) << hz[i] << " Hz";
    struct Bad
    {
        const char* name;
        S::Settings settings;
        double rate;
    };
    for (const Bad& bad : {Bad{"NaN cutoff", {nan, 0.15f, false, 0}, kSmallSignalRate}, Bad{"NaN resonance", {0.6f, nan, true, 0}, kSmallSignalRate},
                           Bad{"rate 0", {0.6f, 0.15f, false, 0}, 0.0}, Bad{"rate NaN", {0.6f, 0.15f, false, 0}, nan}}) {
        S::Magnitudes(bad.settings, bad.rate, hz.data(), 2, db.data());
        EXPECT_TRUE(std::isnan(db[0]) && std::isnan(db[1])) << bad.name;
    }
    std::vector<float> over(2), top(2);
    S::Magnitudes({1.7f, -3.0f, false, 9}, kSmallSignalRate, hz.data(), 2, over.data());
    S::Magnitudes({1.0f, 0.0f, false, 2}, kSmallSignalRate, hz.data(), 2, top.data());
    EXPECT_EQ(over, top) << "clamped into range";
}

} // namespace
