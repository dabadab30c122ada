// The oscillator as a module: names, levels, resets and random phases, missing channels,
// robustness under extreme modulation and no allocation while processing.
#include "../support/CountingAllocatorHooks.inl"

#include "OscRig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>

namespace {

using namespace ZephTest;

TEST(OscModule, ParameterNamesInIndexOrder)
{
    ZephOsc osc("Osc");
    const char* names[] = {"KeyCV1", "KeyCV2", "Freq1", "Freq2", "PW", "Saw1", "Square1", "Saw2", "Square2",
                           "Level1", "Level2", "NoiseLevel", "Sync", "Fenv", "Xmod", "MasterTune", "Detune2",
                           "Unison", "UnisonSpread", "UnisonNb", "VoiceIndex"};
    ASSERT_EQ(osc.GetParameterCount(), 21u);
    for (std::uint32_t i = 0; i < 21; ++i)
        EXPECT_EQ(osc.GetParameterName(i), std::string("Osc_") + names[i]) << i;
    EXPECT_EQ(osc.GetMaxInputs(), 12u);
    EXPECT_EQ(osc.GetMaxOutputs(), 3u);
    EXPECT_EQ(osc.Parameter(ZephOsc::kUnisonNb).ToPlain(1.0f), 8.0f);
    EXPECT_EQ(osc.Parameter(ZephOsc::kVoiceIndex).ToPlain(1.0f), 7.0f);
    EXPECT_EQ(osc.Parameter(ZephOsc::kSync).ToPlain(0.6f), 1.0f);
}

// Gain = level x (0.4 x level + 0.6): 1 stays 1, 0.5 gives 0.4. The same seed gives the same
// start phases, so the two renders differ by the gain alone.
TEST(OscModule, LevelCurve)
{
    struct Row
    {
        float level;
        double gain;
    };
    const Row rows[] = {{1.0f, 1.0}, {0.5f, 0.4}, {0.25f, 0.175}, {0.0f, 0.0}};
    constexpr float kRate = 48000.0f;
    OscRig reference(kRate, {}, 3);
    const auto full = reference.Render(0.5);
    for (const Row& row : rows) {
        OscRig rig(kRate, {{ZephOsc::kLevel1, row.level}, {ZephOsc::kLevel2, row.level}}, 3);
        const auto out = rig.Render(0.5);
        EXPECT_NEAR(Sound::Rms(out[0]) / Sound::Rms(full[0]), row.gain, 1e-4) << "level " << row.level;
        EXPECT_NEAR(Sound::Rms(out[1]) / Sound::Rms(full[1]), row.gain, 1e-4) << "level " << row.level;
    }
}

// Input 8 adds to the smoothed level; a level step glides over about 33 ms.
TEST(OscModule, LevelInputAndGlide)
{
    constexpr float kRate = 44100.0f;
    // A triangle: its peak does not overshoot, so it reads the gain directly.
    OscRig rig(kRate, {{ZephOsc::kLevel1, 0.0f}, {ZephOsc::kSaw1, 0.0f}});
    const auto fill = [](std::uint32_t, std::vector<Sound::Signal>& inputs) {
        std::fill(inputs[8].begin(), inputs[8].end(), 0.5f);
    };
    const auto withInput = rig.Render(0.2, 8, fill);
    const float halfPeak = Sound::Peak(withInput[0], 2000);

    rig.osc->SetParameter(ZephOsc::kLevel1, 1.0f);
    const auto glide = rig.Render(0.3, 0);
    const auto envelope = Sound::Envelope(glide[0], kRate, 0.01);
    // Input 0.5 on top of the level: the sum clamps at 1 (peak 4) once the glide has gone half way.
    const float fullPeak = Sound::Peak(glide[0], 10000);
    EXPECT_LT(envelope[200], 0.75f * fullPeak);
    EXPECT_NEAR(halfPeak / fullPeak, 0.4f, 0.002f);
    EXPECT_NEAR(fullPeak, 4.0f, 0.1f);
}

// Every reset draws new start phases from the shared generator; oscillators sharing one
// generator start apart.
TEST(OscModule, ResetsGiveNewStartPhases)
{
    constexpr float kRate = 44100.0f;
    OscRig rig(kRate);
    std::vector<double> phases;
    for (int reset = 0; reset < 4; ++reset) {
        rig.osc->Reset(false);
        const auto out = rig.Render(0.1, 0);
        phases.push_back(Sound::PhaseAt(out[0], kRate, 0, 2048, 439.87));
        EXPECT_NE(rig.osc->GetPhase1(), rig.osc->GetPhase2());
    }
    for (std::size_t i = 1; i < phases.size(); ++i) {
        const double difference = std::remainder(phases[i] - phases[i - 1], 2.0 * std::numbers::pi);
        EXPECT_GT(std::fabs(difference), 0.01) << "resets " << i - 1 << " and " << i;
    }

    Kestova::dsp::NoiseWords shared;
    ZephOsc first("Osc");
    ZephOsc second("Osc");
    first.SetNoiseWords(&shared);
    second.SetNoiseWords(&shared);
    first.SetSampleRate(kRate);
    second.SetSampleRate(kRate);
    EXPECT_NE(first.GetPhase1(), second.GetPhase1());
    EXPECT_NE(first.GetPhase2(), second.GetPhase2());
    for (float phase : {first.GetPhase1(), first.GetPhase2(), second.GetPhase1(), second.GetPhase2()}) {
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 1.0f);
    }
}

// The same words give the same phases and noise: the seeding hook reproduces a render.
TEST(OscModule, SeededWordsReproduceTheRender)
{
    constexpr float kRate = 48000.0f;
    OscRig a(kRate, {{ZephOsc::kNoiseLevel, 1.0f}}, 11);
    OscRig b(kRate, {{ZephOsc::kNoiseLevel, 1.0f}}, 11);
    OscRig c(kRate, {{ZephOsc::kNoiseLevel, 1.0f}}, 12);
    const auto outA = a.Render(0.2);
    const auto outB = b.Render(0.2);
    const auto outC = c.Render(0.2);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(outA[channel], outB[channel]) << channel;
        EXPECT_NE(outA[channel], outC[channel]) << channel;
    }
}

// Fewer channels than the module accepts: missing inputs read as 0, missing outputs are not
// written.
TEST(OscModule, MissingChannels)
{
    constexpr float kRate = 44100.0f;
    OscRig rig(kRate);
    Sound::Renderer renderer(*rig.osc, kRate, 0, 1);
    const auto out = renderer.Render(Sound::Renderer::BlocksFor(1.0, kRate));
    const double hz = Sound::EstimateFrequency(out[0], kRate, 0, 1u << 15, 400.0, 480.0);
    EXPECT_NEAR(Sound::Cents(hz, 440.0), 0.0, 1.2);

    Sound::Renderer tooMany(*rig.osc, kRate, 13, 3);
    EXPECT_FALSE(rig.osc->Process(tooMany.Context()));
}

// A minute of random parameters, inputs far outside their ranges (with NaN and infinities)
// and wild per-sample pitch modulation, then long silences: every sample stays finite,
// normal (or zero) and bounded.
TEST(OscModule, ExtremeModulationStaysClean)
{
    constexpr float kRate = 44100.0f;
    for (float rate : {kRate, 22050.0f}) {
        OscRig rig(rate, {{ZephOsc::kNoiseLevel, 1.0f}});
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_real_distribution<float> wild(-50.0f, 50.0f);
        const std::uint32_t blocks = Sound::Renderer::BlocksFor(rate == kRate ? 60.0 : 20.0, rate);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const auto fill = [&](std::uint32_t block, std::vector<Sound::Signal>& inputs) {
            const std::uint32_t phase = block * 3 / blocks; // thirds: random, silent, random with bad values
            if (block % 16 == 0 || phase == 1) {
                for (std::uint32_t p = 0; p < ZephOsc::kParamCount; ++p)
                    rig.osc->SetParameter(p, unit(random));
                rig.osc->SetPlainParameter(ZephOsc::kKeyCV1, wild(random));
                rig.osc->SetPlainParameter(ZephOsc::kKeyCV2, wild(random));
            }
            if (phase == 1) {
                for (Param level : {ZephOsc::kLevel1, ZephOsc::kLevel2, ZephOsc::kNoiseLevel})
                    rig.osc->SetParameter(level, 0.0f);
                for (auto& input : inputs)
                    std::fill(input.begin(), input.end(), 0.0f);
                return;
            }
            for (auto& input : inputs)
                std::fill(input.begin(), input.end(), wild(random));
            for (float& sample : inputs[4])
                sample = wild(random);
            if (phase == 2 && block % 5 == 0) {
                inputs[block % 12][0] = (block % 10 == 0) ? nan : inf;
                inputs[4][block % inputs[4].size()] = (block % 3 == 0) ? nan : -inf;
            }
        };
        const auto out = rig.Render(blocks * 1.0 * Sound::Renderer(*rig.osc, rate, 0, 0).FramesPerBlock() / rate, 0, fill);
        for (int channel = 0; channel < 3; ++channel) {
            const auto scan = Sound::Scan(out[channel]);
            EXPECT_TRUE(scan.Clean()) << rate << " Hz, output " << channel << ": " << scan.nans << " NaN, "
                                      << scan.infinities << " infinite, " << scan.subnormals << " subnormal";
            EXPECT_LT(Sound::Peak(out[channel]), 100.0f) << rate << " Hz, output " << channel;
        }
        // The silent third ends in true silence.
        const std::size_t silentEnd = out[0].size() * 2 / 3 - 1000;
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(out[channel][silentEnd], 0.0f) << rate << " Hz, output " << channel;
    }
}

TEST(OscModule, ProcessingDoesNotAllocate)
{
    constexpr float kRate = 48000.0f;
    OscRig rig(kRate, {{ZephOsc::kNoiseLevel, 0.5f}, {ZephOsc::kSync, 1.0f}});
    Sound::Renderer renderer(*rig.osc, kRate, ZephOsc::kInputCount, ZephOsc::kOutputCount);
    auto& inputs = renderer.Inputs();
    ScopedAllocationCounter counter;
    for (std::uint32_t block = 0; block < 2000; ++block) {
        rig.osc->SetParameter(block % ZephOsc::kParamCount, static_cast<float>(block % 7) / 6.0f);
        rig.osc->SetPlainParameter(ZephOsc::kKeyCV1, static_cast<float>(block % 11) * 0.5f);
        for (std::uint32_t i = 0; i < ZephOsc::kInputCount; ++i)
            inputs[i][0] = static_cast<float>(block % 5) * 0.2f - 0.4f;
        rig.osc->Process(renderer.Context());
        if (block % 500 == 0)
            rig.osc->Reset(true);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace

// Every shape swings about 0 whatever its width: the mean over whole periods (1 s of A4 at
// 48 kHz) stays under 1e-3 of the RMS on both oscillators. A pulse is low for its width's share
// of a cycle and high for the rest; uncorrected its mean would be 4 (1 - 2 width), -1.6 at
// "PW" 0.5.
TEST(OscModule, EveryShapeHasNoMeanAtEveryPulseWidth)
{
    struct Row
    {
        const char* name;
        float saw;
        float pulse;
        float width;
    };
    const Row rows[] = {{"saw", 1.0f, 0.0f, 0.0f},         {"triangle", 0.0f, 0.0f, 0.0f},
                        {"pulse, PW 0", 0.0f, 1.0f, 0.0f}, {"pulse, PW 0.5", 0.0f, 1.0f, 0.5f},
                        {"pulse, PW 1", 0.0f, 1.0f, 1.0f}, {"saw and pulse, PW 0.3", 1.0f, 1.0f, 0.3f}};
    constexpr float kRate = 48000.0f;
    for (const Row& row : rows) {
        OscRig rig(kRate, {{ZephOsc::kSaw1, row.saw}, {ZephOsc::kSaw2, row.saw}, {ZephOsc::kSquare1, row.pulse},
                           {ZephOsc::kSquare2, row.pulse}, {ZephOsc::kPW, row.width}});
        const auto out = rig.Render(1.0);
        for (std::uint32_t channel = 0; channel < 2; ++channel) {
            double sum = 0.0;
            for (std::size_t n = 0; n < static_cast<std::size_t>(kRate); ++n)
                sum += out[channel][n];
            const double mean = sum / kRate;
            const double rms = Sound::Rms(out[channel], 0, static_cast<std::size_t>(kRate));
            EXPECT_LT(std::fabs(mean), 1e-3 * rms) << row.name << ", osc " << channel + 1 << ": mean " << mean;
        }
    }
}
