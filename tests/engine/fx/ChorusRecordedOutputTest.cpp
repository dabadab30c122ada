// The chorus's and the flanger's output, bit for bit, against checksums recorded from their output
// before the chorus's inner loop was reshaped for speed: noise through every path of a voice line
// (allpass and whole-sample reads, reads shorter than a sample, low-pass and high-pass, feedback of
// either sign, one to three voices, stereo and mono mode, a moving mix). A changed checksum is a
// changed sound.
#include "ModFxKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Kestova::dsp::Chorus;
using Kestova::dsp::Flanger;
using ZephTest::ModFx::Noise;
using ZephTest::ModFx::RenderStereo;
using ZephTest::ModFx::TunedSlot;
using ZephTest::Sound::Signal;

using ZephTest::Fx::BitChecksum;

struct Case
{
    const char* name;
    float rate;
    bool flanger;
    // Normalized values by the chorus's (or the flanger's) own indices.
    std::vector<std::pair<std::uint32_t, float>> values;
    std::vector<std::pair<std::uint32_t, float>> plainValues;
    std::uint64_t recorded;
};

TEST(ChorusRecordedOutput, NoiseThroughEveryPathIsBitForBitAsRecorded)
{
    const Case cases[] = {
        {"three voices, sweeping, both filters, feedback, 48 kHz", 48000.0f, false,
         {{Chorus::kVoices, 1.0f}, {Chorus::kDepth, 0.7f}, {Chorus::kFreq, 0.4f}, {Chorus::kFeedback, 0.8f},
          {Chorus::kLPFOn, 1.0f}, {Chorus::kHPFOn, 1.0f}, {Chorus::kLPFfc, 0.6f}, {Chorus::kHPFfc, 0.3f},
          {Chorus::kDryWet, 0.5f}, {Chorus::kStereoMode, 1.0f}},
         {},
         0xe9aefae14899ba70ull},
        {"two voices, mono mode, inverted feedback, triangle, 44.1 kHz", 44100.0f, false,
         {{Chorus::kVoices, 0.5f}, {Chorus::kDepth, 1.0f}, {Chorus::kFreq, 0.9f}, {Chorus::kFeedback, 0.6f},
          {Chorus::kFBPolarity, 1.0f}, {Chorus::kLFOShape, 1.0f}, {Chorus::kStereoMode, 0.0f},
          {Chorus::kLPFOn, 0.0f}, {Chorus::kHPFOn, 0.0f}, {Chorus::kDryWet, 0.8f}},
         {},
         0xfdf782d6397665b1ull},
        {"one voice, no sweep (whole-sample reads), 96 kHz", 96000.0f, false,
         {{Chorus::kVoices, 0.0f}, {Chorus::kLPFOn, 1.0f}, {Chorus::kHPFOn, 0.0f}, {Chorus::kDryWet, 1.0f}},
         {{Chorus::kDelay, 10.0f}, {Chorus::kDepth, 0.0f}},
         0x7e63fa37c6639ba9ull},
        {"flanger, three voices, short reads, 44.1 kHz", 44100.0f, true,
         {{Chorus::kVoices, 1.0f}, {Flanger::kMinDelay, 0.0f}, {Flanger::kDepthFlanger, 1.0f}, {Chorus::kFreq, 1.0f},
          {Chorus::kFeedback, 0.9f}, {Chorus::kDryWet, 0.5f}},
         {},
         0xc7a9cecb1e14fe15ull},
    };
    for (const Case& c : cases) {
        TunedSlot tuned;
        const auto frames = static_cast<std::size_t>(c.rate * 1.5f);
        const Signal left = Noise(frames, 0.5f, 7);
        const Signal right = Noise(frames, 0.5f, 8);
        auto render = [&c, &left, &right](auto& effect) {
            for (const auto& [index, value] : c.values)
                effect.SetParameter(index, value);
            for (const auto& [index, value] : c.plainValues)
                effect.SetPlainParameter(index, value);
            effect.SetSampleRate(c.rate);
            return BitChecksum(RenderStereo(effect, c.rate, left, right));
        };
        const std::uint64_t sum = c.flanger ? render(tuned.Flanger()) : render(tuned.Chorus());
        EXPECT_EQ(sum, c.recorded) << c.name << ": 0x" << std::hex << sum;
    }
}

// The same, with the mix moved while the noise plays: the dry and wet gains per frame.
TEST(ChorusRecordedOutput, MovingMixIsBitForBitAsRecorded)
{
    TunedSlot tuned;
    Chorus& chorus = tuned.Chorus();
    chorus.SetParameter(Chorus::kVoices, 1.0f);
    chorus.SetParameter(Chorus::kDepth, 0.5f);
    chorus.SetSampleRate(48000.0f);
    const Signal left = Noise(4800, 0.5f, 9);
    const Signal right = Noise(4800, 0.5f, 10);
    std::vector<Signal> out(2);
    for (int part = 0; part < 6; ++part) {
        chorus.SetParameter(Chorus::kDryWet, part % 2 == 0 ? 0.1f : 0.9f);
        const auto piece = RenderStereo(chorus, 48000.0f, left, right);
        for (std::size_t c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), piece[c].begin(), piece[c].end());
    }
    const std::uint64_t sum = BitChecksum(out);
    EXPECT_EQ(sum, 0xd7779c678217c91dull) << "0x" << std::hex << sum;
}

} // namespace
