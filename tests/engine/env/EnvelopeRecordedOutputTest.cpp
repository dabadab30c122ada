// Renders of the loudness envelope in a table of set-ups (held notes at settled and gliding
// levels, modulated sustain and volume, blocks shorter and longer than the engine block, per
// sample and control rate) compared sample for sample with recorded renders. Speed work on the
// envelope must leave its output bit for bit unchanged.
//
// To record the file anew (only after a deliberate change of sound):
//   ZEPH_RECORD_ENVELOPE_RENDERS=1 test_engine_env --gtest_filter='EnvelopeRenders.*'
#include "EnvelopeRun.h"
#include "engine/support/RecordedRenders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ZephTest::EnvelopeRun;
using Env = Kestova::dsp::LoudnessEnvelope;

struct EnvelopeCase
{
    const char* name;
    float rate;
    std::uint32_t frames; // 0: the engine block
    float attack, decay, sustain, release;
    bool controlRate;
    float sustainModulation; // on input 3 from the hold's second half; NaN: not connected
    float volumeChange; // "Volume" written at the hold's middle; NaN: none
    float sustainChange; // "Sustain" written at the hold's middle; NaN: none
};

constexpr float kNone = NAN;

const std::vector<EnvelopeCase>& Cases()
{
    static const std::vector<EnvelopeCase> cases = {
        {"held at full sustain", 16000.0f, 0, 0.0f, 0.1f, 1.0f, 0.15f, false, kNone, kNone, kNone},
        {"held at half sustain", 16000.0f, 0, 0.05f, 0.1f, 0.5f, 0.15f, false, kNone, kNone, kNone},
        {"volume glide while held", 48000.0f, 0, 0.0f, 0.05f, 0.8f, 0.15f, false, kNone, 0.25f, kNone},
        {"sustain glide while held", 16000.0f, 0, 0.0f, 0.1f, 0.9f, 0.1f, false, kNone, kNone, 0.3f},
        {"modulated sustain", 16000.0f, 0, 0.05f, 0.1f, 0.6f, 0.15f, false, 0.25f, kNone, kNone},
        {"short blocks", 22050.0f, 37, 0.0f, 0.1f, 0.7f, 0.15f, false, kNone, 0.6f, 0.4f},
        {"long blocks", 32000.0f, 200, 0.05f, 0.05f, 0.75f, 0.15f, false, -0.2f, 0.3f, kNone},
        {"control rate", 16000.0f, 0, 0.05f, 0.1f, 0.6f, 0.15f, true, 0.1f, 0.3f, 0.8f},
    };
    return cases;
}

// Attack and decay, a hold of 0.4 s with the case's changes after 0.2 s and 0.3 s, release
// and rest (0.2 s): the output of every block (at control rate only its first frame carries one).
std::vector<float> Render(const EnvelopeCase& c)
{
    EnvelopeRun run(c.rate, c.frames);
    run.env.SetParameter(Env::kAttack, c.attack);
    run.env.SetParameter(Env::kDecay, c.decay);
    run.env.SetParameter(Env::kSustain, c.sustain);
    run.env.SetParameter(Env::kRelease, c.release);
    run.env.SetParameter(Env::kControlRate, c.controlRate ? 1.0f : 0.0f);
    run.Settle();
    const auto blocks = [&run, &c](float seconds) {
        run.Blocks(static_cast<long>(seconds * c.rate / static_cast<float>(run.Frames())));
    };
    run.NoteOn();
    blocks(0.2f);
    if (!std::isnan(c.volumeChange))
        run.env.SetParameter(Env::kVolume, c.volumeChange);
    if (!std::isnan(c.sustainChange))
        run.env.SetParameter(Env::kSustain, c.sustainChange);
    blocks(0.1f);
    if (!std::isnan(c.sustainModulation))
        run.rig.SetInput(3, c.sustainModulation);
    blocks(0.1f);
    run.NoteOff();
    blocks(0.2f);
    if (!c.controlRate)
        return run.output;
    std::vector<float> firsts;
    for (std::size_t n = 0; n < run.output.size(); n += run.Frames())
        firsts.push_back(run.output[n]);
    return firsts;
}

TEST(EnvelopeRenders, MatchTheRecordedRendersBitForBit)
{
    std::vector<std::vector<float>> renders;
    std::vector<std::string> names;
    for (const EnvelopeCase& c : Cases()) {
        renders.push_back(Render(c));
        names.emplace_back(c.name);
    }

    const std::string path = ZephTest::TestDataPath("env/reference-renders.bin");
    const ZephTest::Recording recording = ZephTest::LoadOrRecord(path, "ZEPH_RECORD_ENVELOPE_RENDERS", renders, names);
    if (recording.recorded)
        GTEST_SKIP() << "recorded " << path;
    ASSERT_TRUE(recording.error.empty()) << recording.error;
    for (std::size_t i = 0; i < renders.size(); ++i) {
        const ZephTest::RenderDifference d = ZephTest::CompareBits(renders[i], recording.renders[i]);
        EXPECT_EQ(d.count, 0u) << names[i] << ": first at frame " << d.first << ", largest difference " << d.largest;
    }
    EXPECT_FALSE(recording.trailingData) << "the file holds more than the cases";
}

// Each render holds a note at its level, so matching the recording compares sound, not silence.
TEST(EnvelopeRenders, CasesHoldANote)
{
    for (const EnvelopeCase& c : Cases()) {
        const std::vector<float> render = Render(c);
        ASSERT_FALSE(render.empty()) << c.name;
        const float held = render[render.size() * 19 / 60]; // 0.19 s in, before the changes
        EXPECT_NEAR(held, c.sustain, 1e-3f) << c.name;
        EXPECT_EQ(render.back(), 0.0f) << c.name << ": not at rest after the release";
    }
}

} // namespace
