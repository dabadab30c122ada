// The filter's frequency response measured on rendered audio: cutoff against "Freq" and the
// key, slopes, resonance, DC blocking and the output gain of each topology.
#include "FilterRig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ZephTest;

constexpr float kResponseRate = 48000.0f;

struct Topology
{
    const char* name;
    float mode; // "4PoleMode"
    double slopeDbPerOctave;
};
constexpr Topology kTopologies[] = {{"two-pole", 0.0f, -12.0}, {"four-pole", 1.0f, -24.0}};

double PassbandDb(float mode)
{
    return GainDb(kResponseRate, {{Filter::kFreq, 1.0f}, {Filter::k4PoleMode, mode}}, 40.0);
}

// Both topologies pass about -33 dB (the circuit's input attenuation), the two-pole's output
// being doubled to match the four-pole's.
TEST(FilterResponse, PassbandGainOfBothTopologies)
{
    for (const Topology& topology : kTopologies)
        EXPECT_NEAR(PassbandDb(topology.mode), -33.1, 1.0) << topology.name;
}

TEST(FilterResponse, CutoffRisesWithFreq)
{
    for (const Topology& topology : kTopologies) {
        const double passband = PassbandDb(topology.mode);
        double previous = 0.0;
        for (float freq : {0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 1.0f}) {
            const double fc = CutoffHz(kResponseRate, {{Filter::kFreq, freq}, {Filter::k4PoleMode, topology.mode}}, passband);
            EXPECT_GT(fc, previous * 1.2) << topology.name << " Freq " << freq << ": " << fc << " Hz";
            previous = fc;
        }
        // "Freq" 1 without key or modulation: about 1.4 kHz (two-pole) and 0.8 kHz (four-pole).
        EXPECT_GT(previous, 500.0) << topology.name;
        EXPECT_LT(previous, 2500.0) << topology.name;
    }
}

// With tracking on the cutoff doubles per octave of "KeyCV"; "KeyCV" 0.322 is the neutral key.
TEST(FilterResponse, KeyTrackingDoublesPerOctave)
{
    for (const Topology& topology : kTopologies) {
        const double passband = PassbandDb(topology.mode);
        const auto cutoff = [&](float keyTrack, float keyCV) {
            return CutoffHz(kResponseRate,
                            {{Filter::kFreq, 0.5f}, {Filter::k4PoleMode, topology.mode}, {Filter::kKeyTrack, keyTrack}},
                            passband, keyCV);
        };
        const double off = cutoff(0.0f, 0.322f);
        const double neutral = cutoff(1.0f, 0.322f);
        EXPECT_NEAR(neutral / off, 1.0, 0.01) << topology.name;
        double previous = neutral;
        for (float keyCV : {1.322f, 2.322f, 3.322f}) {
            const double fc = cutoff(1.0f, keyCV);
            EXPECT_NEAR(fc / previous, 2.0, 0.1) << topology.name << " KeyCV " << keyCV << ": " << fc << " Hz";
            previous = fc;
        }
    }
}

// Tracking off: the key term is exactly 0, so any "KeyCV" renders the same samples.
TEST(FilterResponse, KeyTrackOffIgnoresKey)
{
    for (const Topology& topology : kTopologies) {
        Sound::Signal reference;
        for (float keyCV : {-2.0f, 0.322f, 9.0f}) {
            FilterRig rig(kResponseRate, {{Filter::kFreq, 0.5f}, {Filter::k4PoleMode, topology.mode}});
            rig.SetKeyCV(keyCV);
            const Sound::Signal out = rig.Render(0.2, [](std::uint32_t block, std::vector<Sound::Signal>& inputs) {
                for (std::size_t i = 0; i < inputs[0].size(); ++i)
                    inputs[0][i] = ((block * inputs[0].size() + i) / 50) % 2 != 0 ? 3.0f : -3.0f;
            });
            if (reference.empty())
                reference = out;
            else
                EXPECT_EQ(out, reference) << topology.name << " KeyCV " << keyCV;
        }
    }
}

// Low resonance: the gain falls 12 (two-pole) or 24 (four-pole) dB per octave between 4 and
// 8 times the cutoff.
TEST(FilterResponse, SlopesBeyondTheCutoff)
{
    for (const Topology& topology : kTopologies) {
        const double passband = PassbandDb(topology.mode);
        for (float freq : {0.6f, 0.9f}) {
            const auto settings = {FilterRig::Setting{Filter::kFreq, freq}, FilterRig::Setting{Filter::k4PoleMode, topology.mode}};
            const double fc = CutoffHz(kResponseRate, settings, passband);
            const double slope = GainDb(kResponseRate, settings, 8.0 * fc) - GainDb(kResponseRate, settings, 4.0 * fc);
            EXPECT_NEAR(slope, topology.slopeDbPerOctave, 3.0)
                << topology.name << " Freq " << freq << " (fc " << fc << " Hz): " << slope << " dB/oct";
        }
    }
}

// More "Res", a higher peak near the cutoff relative to the passband.
TEST(FilterResponse, ResonanceRaisesThePeak)
{
    for (const Topology& topology : kTopologies) {
        double previous = -1e9;
        for (float res : {0.0f, 0.5f, 0.8f, 0.95f}) {
            const auto settings = {FilterRig::Setting{Filter::kFreq, 0.8f}, FilterRig::Setting{Filter::kRes, res},
                                   FilterRig::Setting{Filter::k4PoleMode, topology.mode}};
            double peak = -1e9;
            for (double hz = 200.0; hz < 3000.0; hz *= 1.06)
                peak = std::max(peak, GainDb(kResponseRate, settings, hz));
            const double relative = peak - GainDb(kResponseRate, settings, 30.0);
            EXPECT_GT(relative, previous + 0.5) << topology.name << " Res " << res << ": " << relative << " dB";
            previous = relative;
        }
        EXPECT_GT(previous, 6.0) << topology.name;
    }
}

// A constant input leaves no lasting offset: the coupling capacitor blocks it.
TEST(FilterResponse, DcIsBlocked)
{
    for (const Topology& topology : kTopologies) {
        FilterRig quiet(kResponseRate, {{Filter::kFreq, 1.0f}, {Filter::k4PoleMode, topology.mode}});
        FilterRig held(kResponseRate, {{Filter::kFreq, 1.0f}, {Filter::k4PoleMode, topology.mode}});
        const auto dc = [](std::uint32_t, std::vector<Sound::Signal>& inputs) {
            std::fill(inputs[0].begin(), inputs[0].end(), 5.0f);
        };
        const Sound::Signal a = quiet.Render(40.0);
        const Sound::Signal b = held.Render(40.0, dc);
        // A 5 V step first passes at full passband gain (about 0.11), then decays at 0.05 Hz.
        EXPECT_GT(std::fabs(b[100] - a[100]), 0.05f) << topology.name;
        // What stays is the output coupling's dead band: with 32-bit states its pole at about
        // 0.2 Hz stops moving once a step falls below half a float step (a few mV).
        EXPECT_LT(std::fabs(b.back() - a.back()), 0.01f) << topology.name;
    }
}

} // namespace
