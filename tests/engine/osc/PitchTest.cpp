// Pitch of the oscillators measured on rendered audio: tuning across rates, the pitch
// parameters and inputs, unison offsets, the increment cap and hard sync.
#include "OscRig.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace ZephTest;
using Sound::Cents;
using Sound::EstimateFrequency;

// The longest window the estimator gets: 131072 frames, about 2.7 s at 48000 Hz and 5.9 s at 22050
// Hz. PitchSecondsFor sizes the renders from the same constant, so the two change together.
constexpr std::size_t kAnalysisFrames = 1u << 17;

// Measures from the first frame over the largest power of two that fits, capped at
// kAnalysisFrames. The two bounds limit the search, so each caller has to bracket the pitch it
// expects.
double MeasureHz(const Sound::Signal& x, float rate, double lowHz, double highHz)
{
    return EstimateFrequency(x, rate, 0, std::min(kAnalysisFrames, Sound::PowerOfTwoAtMost(x.size())), lowHz, highHz);
}

double PitchSecondsFor(float rate)
{
    // The extra 0.01 s is a margin against rounding. A render one frame short of 131072 would make
    // PowerOfTwoAtMost fall back to 65536 and halve the window.
    return static_cast<double>(kAnalysisFrames) / rate + 0.01;
}

TEST(OscOversampling, FactorFollowsTheRate)
{
    struct Row
    {
        float rate;
        std::uint32_t factor;
    };
    // The rows follow 88200 / rate rounded up, with 8 as the largest factor: 32000 gives 2.76 and
    // so 3, while 8000 gives 11.03 and stays at 8. From 88200 Hz up the factor is 1.
    const Row rows[] = {{8000.0f, 8},  {11025.0f, 8}, {22050.0f, 4}, {32000.0f, 3}, {44100.0f, 2},
                        {48000.0f, 2}, {88200.0f, 1}, {96000.0f, 1}, {192000.0f, 1}};
    for (const Row& row : rows) {
        ZephOsc osc("Osc");
        osc.SetSampleRate(row.rate);
        EXPECT_EQ(osc.GetOversamplingFactor(), row.factor) << row.rate << " Hz";
    }
}

TEST(OscPitch, A4SoundsAt440HzAtEveryRate)
{
    std::printf("rate      factor  osc1 Hz      cents   osc2 Hz      cents\n");
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
        OscRig rig(rate);
        const auto out = rig.Render(PitchSecondsFor(rate));
        const double hz1 = MeasureHz(out[0], rate, 400.0, 480.0);
        const double hz2 = MeasureHz(out[1], rate, 400.0, 480.0);
        std::printf("%-9.0f %-7u %-12.5f %+6.3f  %-12.5f %+6.3f\n", rate, rig.osc->GetOversamplingFactor(), hz1,
                    Cents(hz1, 440.0), hz2, Cents(hz2, 440.0));
        // 1.2 cents is about 0.3 Hz at 440 Hz, just above the 1.06 cents the fast exponential may
        // err by.
        EXPECT_NEAR(Cents(hz1, 440.0), 0.0, 1.2) << rate << " Hz: osc 1 at " << hz1;
        EXPECT_NEAR(Cents(hz2, 440.0), 0.0, 1.2) << rate << " Hz: osc 2 at " << hz2;
    }
}

// Each row: settings (normalized), optional input sample, and the expected pitch of each
// oscillator in semitones from A4. The fast exponential errs by up to 1.06 cents.
TEST(OscPitch, ParametersAndInputsMoveThePitch)
{
    struct Row
    {
        const char* name;
        // The lists' backing arrays live as long as the rows array because it is initialized in
        // place with braces. Copying the rows into a vector would leave these members dangling.
        std::initializer_list<OscRig::Setting> settings;
        int input; // -1: none
        float inputValue;
        double semitones1;
        double semitones2;
        double toleranceCents = 1.2; // two fast exponentials in a row (input 4) err up to 2.1
    };
    // The rows pin down the scales. Freq1 spans 48 semitones around 0.5, so 0.75 gives (0.75 -
    // 0.5) x 48 = 12; Freq2 gives 60 x value, so 0.2 is 12. Input 4 is scaled by 2 x (Fenv - 0.5)
    // octaves: with Fenv 0.75, an input of -2 gives -2 x 0.5 x 12 = -12 semitones.
    const Row rows[] = {
        {"Freq1 0.75", {{ZephOsc::kFreq1, 0.75f}}, -1, 0.0f, 12.0, 0.0},
        {"Freq1 0.25", {{ZephOsc::kFreq1, 0.25f}}, -1, 0.0f, -12.0, 0.0},
        {"Freq2 0.2", {{ZephOsc::kFreq2, 0.2f}}, -1, 0.0f, 0.0, 12.0},
        {"MasterTune 0.75", {{ZephOsc::kMasterTune, 0.75f}}, -1, 0.0f, 6.0, 6.0},
        {"MasterTune 0", {{ZephOsc::kMasterTune, 0.0f}}, -1, 0.0f, -12.0, -12.0},
        {"Detune2 1", {{ZephOsc::kDetune2, 1.0f}}, -1, 0.0f, 0.0, 1.0},
        {"Detune2 0", {{ZephOsc::kDetune2, 0.0f}}, -1, 0.0f, 0.0, -1.0},
        {"input 0 +1", {}, 0, 1.0f, 12.0, 0.0},
        {"input 0 clamps at +1", {}, 0, 7.0f, 12.0, 0.0},
        {"input 1 -1", {{ZephOsc::kFreq2, 0.2f}}, 1, -1.0f, 0.0, 0.0},
        {"input 5 +0.25", {}, 5, 0.25f, 6.0, 6.0},
        {"input 7 +0.5", {}, 7, 0.5f, 0.0, 1.0},
        {"input 4 with Fenv 1", {{ZephOsc::kFenv, 1.0f}}, 4, 0.5f, 6.0, 6.0, 2.2},
        {"input 4 with Fenv 0", {{ZephOsc::kFenv, 0.0f}}, 4, 0.5f, -6.0, -6.0, 2.2},
        {"input 4 with Fenv 0.75", {{ZephOsc::kFenv, 0.75f}}, 4, -2.0f, -12.0, -12.0},
    };
    constexpr float kRate = 48000.0f;
    for (const Row& row : rows) {
        OscRig rig(kRate, row.settings);
        // The renderer is given this for the settling blocks too, so a modulation input already
        // holds its value when the measured part begins.
        const auto fill = [&](std::uint32_t, std::vector<Sound::Signal>& inputs) {
            if (row.input >= 0)
                std::fill(inputs[row.input].begin(), inputs[row.input].end(), row.inputValue);
        };
        const auto out = rig.Render(PitchSecondsFor(kRate), 8, fill);
        const double expected1 = HzOf(69 + row.semitones1);
        const double expected2 = HzOf(69 + row.semitones2);
        // The bracket of 3 percent is about 52 cents either side. A pitch wrong by a semitone
        // therefore lies outside it and cannot be measured as the expected one.
        const double hz1 = MeasureHz(out[0], kRate, expected1 * 0.97, expected1 * 1.03);
        const double hz2 = MeasureHz(out[1], kRate, expected2 * 0.97, expected2 * 1.03);
        EXPECT_NEAR(Cents(hz1, expected1), 0.0, row.toleranceCents) << row.name << ": osc 1 at " << hz1;
        EXPECT_NEAR(Cents(hz2, expected2), 0.0, row.toleranceCents) << row.name << ": osc 2 at " << hz2;
    }
}

// Unison voice offsets: 2 x (index - (count - 1) / 2) x spread / 7 semitones, so that the
// outer voices of 8 at full spread sit one semitone either side.
TEST(OscPitch, UnisonVoicesSpreadUpToOneSemitone)
{
    struct Row
    {
        const char* name;
        float unison;
        int voices;
        int index;
        float spread;
        double semitones;
    };
    // Two rows worked through: index 4 of 8 gives 2 x (4 - 3.5) / 7 = 1/7 semitone, and index 3
    // with a count of 1 gives 2 x (3 - 0) / 7 = 6/7. The index is thus not limited by the voice
    // count.
    const Row rows[] = {
        {"8 voices, full spread, outer low", 1.0f, 8, 0, 1.0f, -1.0},
        {"8 voices, full spread, outer high", 1.0f, 8, 7, 1.0f, 1.0},
        {"8 voices, full spread, inner", 1.0f, 8, 4, 1.0f, 1.0 / 7.0},
        {"8 voices, full spread, neighbour step", 1.0f, 8, 5, 1.0f, 3.0 / 7.0},
        {"8 voices, half spread, outer", 1.0f, 8, 7, 0.5f, 0.5},
        {"2 voices, full spread", 1.0f, 2, 1, 1.0f, 1.0 / 7.0},
        {"1 voice, index 3", 1.0f, 1, 3, 1.0f, 6.0 / 7.0},
        {"unison off", 0.0f, 8, 7, 1.0f, 0.0},
    };
    constexpr float kRate = 44100.0f;
    for (const Row& row : rows) {
        // The half steps aim at the middle of each of eight equal slots, away from the rounding
        // edges: 8 voices is 0.9375, 2 voices is 0.1875, index 0 is 0.0625.
        OscRig rig(kRate, {{ZephOsc::kUnison, row.unison},
                           {ZephOsc::kUnisonNb, (row.voices - 0.5f) / 8.0f},
                           {ZephOsc::kVoiceIndex, (row.index + 0.5f) / 8.0f},
                           {ZephOsc::kUnisonSpread, row.spread}});
        // Checks the count mapping first, since a wrong count would otherwise show up only as a
        // puzzling pitch error.
        ASSERT_EQ(rig.osc->GetPlain(ZephOsc::kUnisonNb), static_cast<float>(row.voices)) << row.name;
        const auto out = rig.Render(PitchSecondsFor(kRate));
        const double expected = HzOf(69 + row.semitones);
        // One bracket serves all rows: a semitone either side of A4 is 415.3 Hz and 466.2 Hz.
        const double hz1 = MeasureHz(out[0], kRate, 400.0, 480.0);
        const double hz2 = MeasureHz(out[1], kRate, 400.0, 480.0);
        EXPECT_NEAR(Cents(hz1, expected), 0.0, 1.2) << row.name << ": osc 1 at " << hz1;
        EXPECT_NEAR(Cents(hz2, expected), 0.0, 1.2) << row.name << ": osc 2 at " << hz2;
    }
}

TEST(OscPitch, IncrementNeverExceeds20kHz)
{
    constexpr float kRate = 96000.0f;
    OscRig rig(kRate, {{ZephOsc::kFreq1, 1.0f}, {ZephOsc::kMasterTune, 1.0f}});
    // By KeyCVOf a value of 9 is note 132, about 16744 Hz, which is still under the limit. Freq1
    // and MasterTune at 1 are what push the wanted pitch beyond 20 kHz.
    rig.osc->SetPlainParameter(ZephOsc::kKeyCV1, 9.0f);
    const auto out = rig.Render(PitchSecondsFor(kRate));
    // The range reaches well above 20 kHz, so a pitch that slipped past the cap would be found up
    // to 40 kHz, still below half the sample rate.
    const double hz = MeasureHz(out[0], kRate, 10000.0, 40000.0);
    EXPECT_NEAR(hz, 20000.0, 2.0);
}

// With sync on, osc 2 restarts with every cycle of osc 1, so its period is osc 1's whatever
// its own pitch and shape.
TEST(OscSync, Osc2TakesThePeriodOfOsc1)
{
    struct Row
    {
        const char* name;
        float saw2;
        float square2;
        // Five octaves over the normalized range, so 0.074 is 0.37 octave and 0.32 is 1.6 octaves.
        float freq2;
        // Sum of the plain shapes' peaks: 5 for the saw, 4 for the pulse, 9 for both. With both
        // switched off the oscillator gives the triangle, which peaks at 4.
        float nominalPeak;
    };
    const Row rows[] = {
        {"saw, +0.37 octave", 1.0f, 0.0f, 0.074f, 5.0f},
        {"saw, +1.6 octaves", 1.0f, 0.0f, 0.32f, 5.0f},
        {"pulse, +0.37 octave", 0.0f, 1.0f, 0.074f, 4.0f},
        {"saw and pulse, +0.9 octave", 1.0f, 1.0f, 0.18f, 9.0f},
        {"triangle, +0.37 octave", 0.0f, 0.0f, 0.074f, 4.0f},
        {"triangle, +1.6 octaves", 0.0f, 0.0f, 0.32f, 4.0f},
    };
    for (float rate : {44100.0f, 96000.0f}) {
        for (const Row& row : rows) {
            OscRig synced(rate, {{ZephOsc::kSync, 1.0f}, {ZephOsc::kSaw2, row.saw2}, {ZephOsc::kSquare2, row.square2},
                                 {ZephOsc::kFreq2, row.freq2}});
            synced.SetKey(ZephOsc::kKeyCV1, 57);
            synced.SetKey(ZephOsc::kKeyCV2, 57);
            const auto out = synced.Render(PitchSecondsFor(rate));
            const double hz1 = MeasureHz(out[0], rate, 200.0, 240.0);
            // Osc 2's own pitch is outside this range in every row; at +0.37 octave it would be
            // about 284 Hz.
            const double hz2 = MeasureHz(out[1], rate, 150.0, 250.0);
            // Two measured pitches are compared, so the error of the fast exponential in osc 1
            // drops out and the limit can be 0.05 cents instead of 1.2.
            EXPECT_NEAR(Cents(hz2, hz1), 0.0, 0.05) << row.name << " at " << rate << ": osc 1 " << hz1 << ", osc 2 " << hz2;
            const auto scan = Sound::Scan(out[1]);
            EXPECT_TRUE(scan.Clean()) << row.name;
            // Band-limited jumps overshoot a little; a fault in the residuals overshoots by far more.
            EXPECT_LT(Sound::Peak(out[1]), 1.35f * row.nominalPeak) << row.name << " peak " << Sound::Peak(out[1]);

            // The counter-check: the same settings without sync must give osc 2 its own pitch.
            // Otherwise the match above could come from osc 2 simply being tuned like osc 1.
            OscRig free(rate, {{ZephOsc::kSaw2, row.saw2}, {ZephOsc::kSquare2, row.square2}, {ZephOsc::kFreq2, row.freq2}});
            free.SetKey(ZephOsc::kKeyCV1, 57);
            free.SetKey(ZephOsc::kKeyCV2, 57);
            const double ownHz = HzOf(57) * std::pow(2.0, 5.0 * row.freq2);
            const auto freeOut = free.Render(PitchSecondsFor(rate));
            EXPECT_NEAR(Cents(MeasureHz(freeOut[1], rate, ownHz * 0.97, ownHz * 1.03), ownHz), 0.0, 1.2) << row.name;
        }
    }
}

} // namespace
