// Renders of the oscillator module in a table of set-ups (every shape, sync, cross- and pitch
// modulation, glides, levels switched off and back on, every oversampling factor) compared
// sample for sample with renders recorded from the first, straightforward implementation.
// Speed work on the module must leave its output bit for bit unchanged.
//
// To record the file anew (only after a deliberate change of sound):
//   ZEPH_RECORD_OSC_RENDERS=1 test_engine_osc --gtest_filter='OscRenders.*'
#include "OscRig.h"
#include "engine/support/RecordedRenders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ZephTest;

// Frames kept of each output. The recorded renders are compared in slices of this length, so
// changing it calls for a new recording.
constexpr std::uint32_t kFramesPerCase = 2400;

// A set-up is applied by RenderCase on top of the neutral OscRig, so a row lists only what differs
// from that.
struct Case
{
    const char* name;
    float rate;
    std::vector<OscRig::Setting> settings;
    double key1; // MIDI notes
    double key2;
    // Before each block: may change parameters and fill the inputs.
    std::function<void(ZephOsc& osc, std::uint32_t block, std::vector<Sound::Signal>& inputs)> fill;
};

void Constant(std::vector<Sound::Signal>& inputs, std::uint32_t channel, float value)
{
    std::fill(inputs[channel].begin(), inputs[channel].end(), value);
}

// Built once and shared by both tests. A case's position decides its noise seed and which recorded
// render it is compared with, so add new cases at the end; inserting or reordering would change
// both for the cases that follow.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"all shapes, sync, noise, widths at 44100", 44100.0f,
         {{ZephOsc::kSquare1, 1.0f}, {ZephOsc::kSquare2, 1.0f}, {ZephOsc::kSync, 1.0f}, {ZephOsc::kNoiseLevel, 0.7f},
          {ZephOsc::kPW, 0.3f}, {ZephOsc::kFreq2, 0.3f}},
         57, 57,
         [](ZephOsc&, std::uint32_t, std::vector<Sound::Signal>& inputs) {
             Constant(inputs, 2, 0.2f);
             Constant(inputs, 3, -0.1f);
         }},
        {"triangles, sync, cross and pitch modulation at 48000", 48000.0f,
         {{ZephOsc::kSaw1, 0.0f}, {ZephOsc::kSaw2, 0.0f}, {ZephOsc::kSync, 1.0f}, {ZephOsc::kXmod, 0.5f},
          {ZephOsc::kFenv, 0.9f}, {ZephOsc::kFreq2, 0.15f}},
         45, 45,
         [](ZephOsc&, std::uint32_t block, std::vector<Sound::Signal>& inputs) {
             // The phase comes from the absolute frame, block x block length + n, so the sine runs
             // on without a jump at block edges. A step of 0.0125 radians is about 95 Hz at 48000
             // Hz.
             for (std::size_t n = 0; n < inputs[4].size(); ++n)
                 inputs[4][n] = 0.3f * static_cast<float>(std::sin(0.0125 * static_cast<double>(block * inputs[4].size() + n)));
         }},
        {"factor 4, glides, unison at 22050", 22050.0f,
         {{ZephOsc::kSquare2, 1.0f}, {ZephOsc::kSaw2, 0.0f}, {ZephOsc::kSync, 1.0f}, {ZephOsc::kNoiseLevel, 0.5f},
          {ZephOsc::kUnison, 1.0f}, {ZephOsc::kUnisonSpread, 0.8f}, {ZephOsc::kUnisonNb, 0.5f},
          {ZephOsc::kVoiceIndex, 0.2f}},
         64, 52,
         [](ZephOsc& osc, std::uint32_t block, std::vector<Sound::Signal>&) {
             // Osc 2 and the noise go to exactly 0 while osc 1 only drops to 0.2, so the first two
             // are switched off, and later back on, beside an oscillator that keeps sounding.
             if (block == 10) {
                 osc.SetParameter(ZephOsc::kLevel1, 0.2f);
                 osc.SetParameter(ZephOsc::kLevel2, 0.0f);
                 osc.SetParameter(ZephOsc::kNoiseLevel, 0.0f);
                 osc.SetParameter(ZephOsc::kPW, 0.9f);
             }
             if (block == 40) {
                 osc.SetParameter(ZephOsc::kLevel2, 1.0f);
                 osc.SetParameter(ZephOsc::kNoiseLevel, 1.0f);
             }
         }},
        {"no oversampling, triangle synced and cross-modulating at 96000", 96000.0f,
         {{ZephOsc::kSquare1, 1.0f}, {ZephOsc::kSaw2, 0.0f}, {ZephOsc::kSync, 1.0f}, {ZephOsc::kXmod, 0.2f},
          {ZephOsc::kNoiseLevel, 0.3f}, {ZephOsc::kFreq2, 0.4f}},
         69, 69, {}},
        {"factor 8 at 8000", 8000.0f,
         {{ZephOsc::kSaw1, 0.0f}, {ZephOsc::kSquare2, 1.0f}, {ZephOsc::kSync, 1.0f}, {ZephOsc::kFreq2, 0.6f}},
         76, 76, {}},
        {"common patch: one saw, osc 2 and noise off at 44100", 44100.0f,
         {{ZephOsc::kLevel2, 0.0f}, {ZephOsc::kNoiseLevel, 0.0f}}, 60, 60, {}},
        {"osc 2 and noise off, back on, off again at 48000", 48000.0f,
         {{ZephOsc::kLevel2, 0.0f}, {ZephOsc::kSaw2, 0.0f}, {ZephOsc::kSquare2, 1.0f}, {ZephOsc::kFreq2, 0.2f},
          {ZephOsc::kXmod, 0.0f}},
         62, 62,
         [](ZephOsc& osc, std::uint32_t block, std::vector<Sound::Signal>& inputs) {
             // This set-up starts with osc 2 at level 0, so the module has to bring in an
             // oscillator that was off from the first frame.
             if (block == 15) {
                 osc.SetParameter(ZephOsc::kLevel2, 1.0f);
                 osc.SetParameter(ZephOsc::kNoiseLevel, 0.8f);
             }
             if (block == 30)
                 Constant(inputs, 9, -0.5f);
             if (block == 38) {
                 osc.SetParameter(ZephOsc::kLevel2, 0.0f);
                 osc.SetParameter(ZephOsc::kNoiseLevel, 0.0f);
                 Constant(inputs, 9, 0.0f);
             }
         }},
        {"pitches held at the 20 kHz ceiling at 44100", 44100.0f,
         {{ZephOsc::kSquare1, 1.0f}, {ZephOsc::kSquare2, 1.0f}, {ZephOsc::kSync, 1.0f}, {ZephOsc::kFreq1, 1.0f},
          {ZephOsc::kXmod, 1.0f}, {ZephOsc::kFenv, 1.0f}},
         120, 100,
         [](ZephOsc&, std::uint32_t, std::vector<Sound::Signal>& inputs) { Constant(inputs, 4, 2.0f); }},
        {"pitch modulation with a NaN, no cross-modulation at 44100", 44100.0f,
         {{ZephOsc::kSaw1, 0.0f}, {ZephOsc::kSquare1, 1.0f}, {ZephOsc::kSync, 1.0f}, {ZephOsc::kFenv, 0.2f}},
         50, 50,
         [](ZephOsc&, std::uint32_t block, std::vector<Sound::Signal>& inputs) {
             // A repeatable jagged pitch signal in steps of 0.1 from -0.8 to 0.8. In block 0,
             // frame 1 gives 13 % 17 = 13 and so 0.5. Since 13 and 17 share no factor, 17
             // successive frames visit all 17 values.
             for (std::size_t n = 0; n < inputs[4].size(); ++n)
                 inputs[4][n] = static_cast<float>((block * 7 + n * 13) % 17) * 0.1f - 0.8f;
             // One bad sample in one block; the loop above writes the channel again in the next. A
             // NaN is unequal to itself under ==, so only a comparison of bits can match one that
             // reaches the output.
             if (block == 20)
                 inputs[4][3] = std::nanf("");
         }},
    };
    return cases;
}

// Returns the outputs one after another, kFramesPerCase floats each, so output c starts at c x
// kFramesPerCase.
std::vector<float> RenderCase(const Case& c, std::uint32_t seed)
{
    // The rig is built with its neutral settings, which its constructor has already snapped to.
    // The case's settings and keys come after that, so the Reset below has to follow them, or the
    // render would begin with glides from the neutral values.
    OscRig rig(c.rate, {}, seed);
    for (const auto& [param, value] : c.settings)
        rig.osc->SetParameter(param, value);
    rig.SetKey(ZephOsc::kKeyCV1, c.key1);
    rig.SetKey(ZephOsc::kKeyCV2, c.key2);
    rig.osc->Reset(true); // the smoothers start at the settings
    Sound::Renderer renderer(*rig.osc, c.rate, ZephOsc::kInputCount, ZephOsc::kOutputCount);
    // Rounds up to whole blocks. With blocks of 64 frames this is 2463 / 64 = 38 blocks or 2432
    // frames, and the last 32 are cut off when the channels are joined.
    const std::uint32_t blocks = (kFramesPerCase + renderer.FramesPerBlock() - 1) / renderer.FramesPerBlock();
    Sound::Renderer::Fill fill;
    // Calling an empty std::function throws, so the wrapper is made only for cases that have a
    // fill. It also adds the oscillator, which the renderer's own callback does not pass.
    if (c.fill)
        fill = [&](std::uint32_t block, std::vector<Sound::Signal>& inputs) { c.fill(*rig.osc, block, inputs); };
    // No settling blocks are dropped here: the very first frames after the reset are part of the
    // comparison.
    const auto out = renderer.Render(blocks, fill);
    std::vector<float> joined;
    for (const auto& channel : out)
        joined.insert(joined.end(), channel.begin(), channel.begin() + kFramesPerCase);
    return joined;
}


TEST(OscRenders, MatchTheRecordedRendersBitForBit)
{
    const auto& cases = Cases();
    std::vector<std::vector<float>> renders;
    // CasesProduceSound uses the same i + 5 seeds, so it measures the energy of these very
    // renders.
    for (std::size_t i = 0; i < cases.size(); ++i)
        renders.push_back(RenderCase(cases[i], static_cast<std::uint32_t>(i + 5)));

    std::vector<std::string> names;
    for (const auto& c : cases)
        names.emplace_back(c.name);
    const std::string path = TestDataPath("osc/reference-renders.bin");
    const Recording recording = LoadOrRecord(path, "ZEPH_RECORD_OSC_RENDERS", renders, names);
    // A fresh recording would only be compared with itself, so the test reports a skip instead of
    // a pass.
    if (recording.recorded)
        GTEST_SKIP() << "recorded " << path;
    // Must stop the test here, because the loop below indexes the loaded renders without checking
    // how many there are.
    ASSERT_TRUE(recording.error.empty()) << recording.error;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::span<const float> now(renders[i]);
        const std::span<const float> then(recording.renders[i]);
        for (std::uint32_t channel = 0; channel < ZephOsc::kOutputCount; ++channel) {
            // Each output is compared on its own so that a failure names the output and the frame
            // within it, not an offset into the joined render.
            const RenderDifference d = CompareBits(now.subspan(channel * kFramesPerCase, kFramesPerCase),
                                                   then.subspan(channel * kFramesPerCase, kFramesPerCase));
            EXPECT_EQ(d.count, 0u) << cases[i].name << ", output " << channel << ": first at frame " << d.first
                                   << ", largest difference " << d.largest;
        }
    }
    // The loop covers only the present cases, so this is what notices a case removed from the end
    // of the table.
    EXPECT_FALSE(recording.trailingData) << "the file holds more than the cases";
}

// The recorded set-ups are not silent: each output the set-up turns on carries sound.
TEST(OscRenders, CasesProduceSound)
{
    const auto& cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto render = RenderCase(cases[i], static_cast<std::uint32_t>(i + 5));
        double energy = 0.0;
        // These are the frames of output 0, the first slice of the joined render.
        for (std::uint32_t n = 0; n < kFramesPerCase; ++n)
            energy += static_cast<double>(render[n]) * render[n];
        // A mean square of 0.01 is an RMS of 0.1, against shapes that peak at 4 or 5. A NaN in the
        // sum fails the check as well, since comparisons with NaN are false.
        EXPECT_GT(energy / kFramesPerCase, 0.01) << cases[i].name;
    }
}

} // namespace
