// The main LFO's synced rates: its table holds the triplet rates (12 entries, 4 bars to 1/32),
// and a render with the LFO on the output volume swells with the period that the chosen entry
// gives at the host's tempo.
#include "SynthRig.h"

#include "engine/modulation/ModulationManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using ZephTest::SynthRig;

// The period in seconds of the level's swell: the RMS level in 5 ms windows, and the mean time
// between its upward crossings of its own mean (with a hysteresis of a tenth of its swing).
double SwellPeriod(const std::vector<float>& signal, float sampleRate, std::uint32_t& crossings)
{
    const std::size_t window = static_cast<std::size_t>(sampleRate * 0.005f);
    std::vector<double> level;
    for (std::size_t start = 0; start + window <= signal.size(); start += window) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += static_cast<double>(signal[i]) * signal[i];
        level.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    double mean = 0.0, low = 1e9, high = -1e9;
    for (const double l : level) {
        mean += l;
        low = std::min(low, l);
        high = std::max(high, l);
    }
    mean /= static_cast<double>(level.size());
    const double band = 0.1 * (high - low);
    std::vector<double> rises;
    bool below = false;
    for (std::size_t k = 0; k < level.size(); ++k) {
        if (level[k] < mean - band)
            below = true;
        else if (below && level[k] > mean + band) {
            rises.push_back(static_cast<double>(k));
            below = false;
        }
    }
    crossings = static_cast<std::uint32_t>(rises.size());
    if (rises.size() < 2)
        return 0.0;
    const double windowSeconds = static_cast<double>(window) / sampleRate;
    return (rises.back() - rises.front()) / static_cast<double>(rises.size() - 1) * windowSeconds;
}

TEST(MainLfoSyncedRate, TheTableHoldsTheTripletRates)
{
    Kestova::Processor::VoiceList voices;
    Kestova::Processor::ModulationManager manager(&voices);
    const std::vector<float> expected{4.0f,        2.0f,   1.0f,         0.5f,         1.0f / 3.0f,  0.25f,
                                      1.0f / 6.0f, 0.125f, 1.0f / 12.0f, 1.0f / 16.0f, 1.0f / 24.0f, 1.0f / 32.0f};
    EXPECT_EQ(manager.MainLfo().GetSyncedRates(), expected);
}

TEST(MainLfoSyncedRate, TheVolumeSwellsWithThePeriodOfTheSyncedRate)
{
    struct Case
    {
        const char* rate;
        std::uint32_t entry; // position in the table of 12
        double bars;
    };
    const Case cases[] = {{"1/3", 4, 1.0 / 3.0}, {"1/6", 6, 1.0 / 6.0}, {"1/4", 5, 0.25}, {"1/2", 3, 0.5}};
    constexpr double kTempo = 120.0; // the rig's host tempo: one bar of 4/4 lasts 2 s
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        SynthRig rig;
        rig.Set("LFO_MidiSync", 1.0f);
        rig.Set("LFO_RateSynced", static_cast<float>(c.entry) / 11.0f);
        rig.Set("LFO_Waveform", 0.0f); // sine
        rig.Set("VolumeMod", 1.0f);
        rig.Set("Modulation_Depth", 1.0f);
        rig.NoteOn(57);
        rig.Blocks(rig.BlocksFor(0.3), false);
        rig.Blocks(rig.BlocksFor(4.0));
        std::uint32_t crossings = 0;
        const double period = SwellPeriod(rig.recordedLeft, rig.sampleRate, crossings);
        const double expected = c.bars * 4.0 * 60.0 / kTempo;
        EXPECT_GE(crossings, 3u);
        EXPECT_NEAR(period, expected, expected * 0.02) << crossings << " swells";
    }
}

} // namespace
