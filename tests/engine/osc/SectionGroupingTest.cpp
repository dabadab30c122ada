// The oscillator section run grouped (steps and decimators of the voices side by side in vector
// lanes) against the same section run voice by voice, bit for bit, over long seeded runs with the
// transitions that matter: voices starting and stopping, shapes, sync and cross-modulation
// switched, levels and modulation inputs moving, spreading on and off, rate changes, blocks
// longer than one render pass, both vector widths. Then the whole synthesizer, grouped against
// voice by voice.
#include "../support/VectorUnitsScope.h"
#include "engine/dsp/VectorUnits.h"
#include "engine/synth/VoiceSections.h"
#include "tests/engine/synth/SynthRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

using Kestova::Processor::kSynthVoices;
using Kestova::Processor::Osc;
using Kestova::Processor::ZephOsc;
using Kestova::Processor::ZephOscSpreaded;

// Comparing bit patterns tells 0.0 from -0.0 and lets two identical NaNs match; == on floats does
// neither.
std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Capacity of each channel buffer, which every block length used below must fit; the longest is
// 100.
constexpr std::uint32_t kMaxFrames = 128;
// Channels are laid out voice by voice: input i of voice v is channel v x kInputCount + i, and
// outputs follow the same scheme.
constexpr std::uint32_t kIn = kSynthVoices * ZephOscSpreaded::kInputCount;
constexpr std::uint32_t kOut = kSynthVoices * ZephOscSpreaded::kOutputCount;

// One section with its own channel buffers, every voice's slice separate.
struct SectionRig
{
    // The pointer tables refer to this object's own arrays, so a copied or moved rig would still
    // point into the old one. The frame count is left out here; whoever processes a block sets
    // context.mFrames first.
    explicit SectionRig(bool grouped)
    {
        section.SetGroupingAllowed(grouped);
        for (std::size_t i = 0; i < kIn; ++i)
            inputPointers[i] = inputs[i].data();
        for (std::size_t i = 0; i < kOut; ++i)
            outputPointers[i] = outputs[i].data();
        context.mInputs = inputPointers.data();
        context.mOutputs = outputPointers.data();
        context.mInputsNb = kIn;
        context.mOutputsNb = kOut;
    }
    Osc section;
    std::array<std::array<float, kMaxFrames>, kIn> inputs{};
    std::array<std::array<float, kMaxFrames>, kOut> outputs{};
    std::array<float*, kIn> inputPointers{};
    std::array<float*, kOut> outputPointers{};
    Kestova::dsp::ProcessContext context;
};

// Both rigs take every change; the grouped one must give the same bits throughout.
struct Pair
{
    // Held on the heap so that the rigs keep their addresses even if the Pair is moved, as their
    // pointer tables require.
    std::unique_ptr<SectionRig> grouped = std::make_unique<SectionRig>(true);
    std::unique_ptr<SectionRig> single = std::make_unique<SectionRig>(false);

    // Runs the change twice, once for each rig. Random values must be drawn before the call and
    // captured: drawing inside the change would give the two rigs different values and shift the
    // rest of the sequence.
    template <class F>
    void Both(F&& change)
    {
        change(*grouped);
        change(*single);
    }
};

// Covers the channels of all voices, so a write into a voice that was not listed shows up too.
// ASSERT_EQ leaves only this function, so a caller in a loop has to test HasFatalFailure itself.
void CompareOutputs(const SectionRig& a, const SectionRig& b, std::uint32_t frames, int block)
{
    for (std::uint32_t c = 0; c < kOut; ++c)
        for (std::uint32_t n = 0; n < frames; ++n)
            ASSERT_EQ(Bits(a.outputs[c][n]), Bits(b.outputs[c][n]))
                << "block " << block << " voice " << c / ZephOscSpreaded::kOutputCount << " output "
                << c % ZephOscSpreaded::kOutputCount << " frame " << n;
}

// Looks at both copies of each voice, whether or not spreading is on. It catches differences that
// have not reached an output yet, such as the phase of an oscillator at level 0.
void CompareStates(SectionRig& a, SectionRig& b)
{
    for (std::uint32_t v = 0; v < kSynthVoices; ++v)
        for (bool second : {false, true}) {
            ZephOsc& x = second ? a.section.GetCopy(v).GetCopyB() : a.section.GetCopy(v).GetCopyA();
            ZephOsc& y = second ? b.section.GetCopy(v).GetCopyB() : b.section.GetCopy(v).GetCopyA();
            EXPECT_EQ(Bits(x.GetPhase1()), Bits(y.GetPhase1())) << "voice " << v;
            EXPECT_EQ(Bits(x.GetPhase2()), Bits(y.GetPhase2())) << "voice " << v;
            for (int k = 0; k < Kestova::dsp::DecimatorCoefficients::kSections; ++k) {
                EXPECT_EQ(Bits(x.GetDecimatorState1().p[k]), Bits(y.GetDecimatorState1().p[k])) << "voice " << v;
                EXPECT_EQ(Bits(x.GetDecimatorState2().q[k]), Bits(y.GetDecimatorState2().q[k])) << "voice " << v;
            }
        }
}

// Drives both rigs with one random sequence and compares their outputs after every block. All
// choices come from the seed, so a failing seed and block number can be run again.
void RunSeeded(std::uint32_t seed, bool avx, int blocks)
{
    // A named object, so the choice of vector units holds until the function returns.
    const ZephTest::VectorUnitsScope setting(avx);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // 96000 is the one rate here that runs without oversampling and so has no decimator.
    const float rates[] = {48000.0f, 44100.0f, 96000.0f, 22050.0f, 32000.0f};
    // 48 is listed twice to be drawn more often. 64 and 100 are there for the pass limit: at 22050
    // Hz, 64 frames make exactly 256 steps and 100 make 400.
    const std::uint32_t framesChoices[] = {48, 48, 32, 64, 100, 4};
    Pair pair;
    float rate = 48000.0f;
    std::uint32_t frames = 48;
    pair.Both([&](SectionRig& r) {
        r.section.SetParameter(ZephOsc::kSaw1, 1.0f);
        r.section.SetParameter(ZephOsc::kLevel1, 1.0f);
        r.section.SetParameter(ZephOscSpreaded::kSpreadGlobalAmount, 0.7f);
        r.section.SetSampleRate(rate);
        r.section.Reset(true);
    });
    std::vector<std::uint32_t> active = {0, 3, 5};
    std::uint32_t pitchSeed = 1;
    int ungroupable = 0; // blocks only Process can run (no decimator, or more than one pass)
    for (int block = 0; block < blocks; ++block) {
        // Parameter changes through the section (every copy).
        if (unit(rng) < 0.05f) {
            const ZephOsc::Param switches[] = {ZephOsc::kSaw1, ZephOsc::kSquare1, ZephOsc::kSaw2, ZephOsc::kSquare2,
                                               ZephOsc::kSync};
            // Drawn outside Both, so that the two rigs get the same switch and the same value.
            const ZephOsc::Param which = switches[rng() % 5];
            const float value = unit(rng) < 0.5f ? 1.0f : 0.0f;
            pair.Both([&](SectionRig& r) { r.section.SetParameter(which, value); });
        }
        if (unit(rng) < 0.04f) {
            const ZephOsc::Param smooth[] = {ZephOsc::kXmod,   ZephOsc::kLevel1, ZephOsc::kLevel2,
                                             ZephOsc::kPW,     ZephOsc::kFenv,   ZephOsc::kFreq2,
                                             ZephOsc::kDetune2, ZephOsc::kNoiseLevel};
            const ZephOsc::Param which = smooth[rng() % 8];
            // A uniform draw would almost never be exactly 0, so 0 gets a 30 percent share of its
            // own; that is what turns levels and cross-modulation fully off.
            const float value = unit(rng) < 0.3f ? 0.0f : unit(rng);
            pair.Both([&](SectionRig& r) { r.section.SetParameter(which, value); });
        }
        if (unit(rng) < 0.02f) {
            const float value = unit(rng) < 0.5f ? 1.0f : 0.0f;
            pair.Both([&](SectionRig& r) { r.section.SetParameter(ZephOscSpreaded::kSpreadActivated, value); });
        }
        // Rate and block-length changes.
        if (unit(rng) < 0.01f) {
            // Voices keep running across the change: the list of active voices stays as it is
            // while all copies are reset at the new rate.
            rate = rates[rng() % 5];
            pair.Both([&](SectionRig& r) {
                r.section.SetSampleRate(rate);
                r.section.Reset(false);
            });
        }
        if (unit(rng) < 0.03f)
            frames = framesChoices[rng() % 6];
        // Voices starting (reset, new key) and stopping; any order, 0 to 16 voices.
        if (unit(rng) < 0.08f) {
            const std::uint32_t v = rng() % kSynthVoices;
            const auto found = std::find(active.begin(), active.end(), v);
            // An active voice is stopped half of the time and otherwise restarted in place with a
            // new key; an idle one is started. A stopped voice is not reset here, so its state
            // stays put until its next start.
            if (found != active.end() && unit(rng) < 0.5f) {
                active.erase(found);
            } else {
                if (found == active.end())
                    active.push_back(v);
                // From -1 to 8 octaves above C1, which is MIDI note 12 to 120. Osc 2 is set 0.3
                // octave higher, so the two phases drift apart.
                const float key = -1.0f + 9.0f * unit(rng);
                pair.Both([&](SectionRig& r) {
                    r.section.GetCopy(v).Reset(false);
                    r.section.GetCopy(v).SetPlainParameter(ZephOsc::kKeyCV1, key);
                    r.section.GetCopy(v).SetPlainParameter(ZephOsc::kKeyCV2, key + 0.3f);
                });
            }
        }
        // The order of the list decides which voices end up side by side, and it must not affect
        // the result.
        if (unit(rng) < 0.02f)
            std::shuffle(active.begin(), active.end(), rng);
        if (unit(rng) < 0.01f) {
            // resize alone would pad the list with zeros and list voice 0 several times; iota then
            // rewrites every entry, so each voice appears once.
            active.resize(kSynthVoices);
            std::iota(active.begin(), active.end(), 0u);
        }
        // Modulation inputs of every voice: pitch per sample, the rest block-wise.
        ++pitchSeed;
        for (std::uint32_t c = 0; c < kIn; ++c) {
            const std::uint32_t input = c % ZephOscSpreaded::kInputCount;
            // One channel in five moves, and the choice shifts every 40 blocks. As 31 leaves 1
            // when divided by 5, the test is (c + pitchSeed / 40) % 5 == 0: channels 0, 5, 10 and
            // so on at first, then 4, 9, 14.
            const bool moving = ((c * 31 + pitchSeed / 40) % 5) == 0;
            for (std::uint32_t n = 0; n < kMaxFrames; ++n) {
                float value = 0.0f;
                // Scatters values from -0.15 to just under 0.15 over the frames. The unsigned
                // product may wrap, which is well defined and keeps the signal repeatable.
                if (moving && input == 4)
                    value = 0.3f * static_cast<float>(((n + c + pitchSeed) * 2654435761u) % 1000u) / 1000.0f - 0.15f;
                else if (moving && input != 11 && input < 16)
                    value = 0.2f * static_cast<float>((c * 7 + pitchSeed) % 11) / 11.0f - 0.05f;
                // Written to both rigs from one computed value, over the full buffer, so a change
                // of block length never exposes old samples.
                pair.grouped->inputs[c][n] = value;
                pair.single->inputs[c][n] = value;
            }
        }
        // Mirrors the conditions for running whole: a rate without a decimator, or more than 256
        // oversampled steps. For example, 100 frames at 32000 Hz have factor 3 and make 300 steps,
        // while 100 frames at 48000 Hz make 200 and can be grouped.
        ungroupable += rate >= 88200.0f || frames * static_cast<std::uint32_t>(std::ceil(88200.0f / rate)) > 256;
        pair.Both([&](SectionRig& r) {
            r.context.mFrames = frames;
            // With all voices active, even blocks go through Process and odd ones through
            // ProcessVoices, so both entry points work on the same running state.
            if (active.size() == kSynthVoices && block % 2 == 0)
                r.section.Process(r.context);
            else
                r.section.ProcessVoices(r.context, active);
        });
        CompareOutputs(*pair.grouped, *pair.single, frames, block);
        // The ASSERT in CompareOutputs returns only from that helper. Without this check each
        // later block would report the same divergence again.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    CompareStates(*pair.grouped, *pair.single);
    // Both paths were taken: grouped blocks, and blocks that had to run whole.
    EXPECT_GT(pair.grouped->section.GroupedBlocks(), static_cast<std::uint64_t>(blocks));
    // The counter has to exceed the number of blocks run, so lane rendering must happen more than
    // once per block on average; a run that mostly fell back to single voices would fail even with
    // equal outputs.
    EXPECT_GT(pair.grouped->section.LaneRenderedBlocks(), static_cast<std::uint64_t>(blocks));
    EXPECT_GT(ungroupable, 0);
    // Proves that the reference really ran voice by voice; otherwise the grouped path would be
    // compared with itself.
    EXPECT_EQ(pair.single->section.GroupedBlocks(), 0u);
}

TEST(OscSectionGrouping, EqualsVoiceByVoiceOverLongSeededRuns)
{
    for (const bool avx : {true, false})
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            // Each run builds new rigs, so the same seed gives both vector widths the same
            // sequence of changes from the same start.
            RunSeeded(seed, avx, 3000);
            if (HasFatalFailure())
                return;
        }
}

#if defined(__SSE2__)
// Flush-to-zero and denormals-are-zero on (as hosts often set them): still the same bits.
TEST(OscSectionGrouping, EqualsVoiceByVoiceWithFlushToZero)
{
    const unsigned saved = _mm_getcsr();
    // ORs the two mode bits into the saved register, so rounding and exception masks stay as they
    // were.
    _mm_setcsr(saved | 0x8040u);
    for (const bool avx : {true, false})
        RunSeeded(4u, avx, 2000);
    // The mode belongs to the thread and would leak into later tests. A failed ASSERT in RunSeeded
    // returns normally, so this line is still reached.
    _mm_setcsr(saved);
}
#endif

TEST(OscSectionGrouping, GroupsTheListedVoicesOnly)
{
    // Voices outside the list keep their outputs; a voice index past the section is refused.
    Pair pair;
    pair.Both([](SectionRig& r) {
        r.section.SetParameter(ZephOsc::kSaw1, 1.0f);
        r.section.SetParameter(ZephOsc::kLevel1, 1.0f);
        r.section.SetSampleRate(48000.0f);
        r.section.Reset(true);
        r.context.mFrames = 48;
        // 7 marks the buffers: a channel that still holds it afterwards was not written.
        for (auto& channel : r.outputs)
            channel.fill(7.0f);
    });
    const std::vector<std::uint32_t> list = {2, 9, 40};
    // The bad index 40 makes the call answer false, but the valid voices are still rendered, as
    // the check on voice 2 below shows.
    EXPECT_FALSE(pair.grouped->section.ProcessVoices(pair.grouped->context, list));
    EXPECT_FALSE(pair.single->section.ProcessVoices(pair.single->context, list));
    CompareOutputs(*pair.grouped, *pair.single, 48, 0);
    EXPECT_EQ(pair.grouped->outputs[0][0], 7.0f);
    EXPECT_NE(pair.grouped->outputs[2 * ZephOscSpreaded::kOutputCount][5], 7.0f);
    // A voice listed twice runs twice, as voice by voice.
    const std::vector<std::uint32_t> twice = {4, 4};
    pair.Both([&](SectionRig& r) { r.section.ProcessVoices(r.context, twice); });
    CompareOutputs(*pair.grouped, *pair.single, 48, 1);
    CompareStates(*pair.grouped, *pair.single);
}

// The end of a grouped block flushes the decimator states as the end of Process does.
TEST(OscSectionGrouping, FinishFlushesTinyDecimatorStates)
{
    ZephOsc osc("Osc");
    osc.SetSampleRate(48000.0f);
    osc.Reset(true);
    std::array<std::array<float, 48>, ZephOsc::kInputCount> inputs{};
    std::array<std::array<float, 48>, ZephOsc::kOutputCount> outputs{};
    std::array<float*, ZephOsc::kInputCount> in{};
    std::array<float*, ZephOsc::kOutputCount> out{};
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = inputs[i].data();
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = outputs[i].data();
    Kestova::dsp::ProcessContext context;
    context.mInputs = in.data();
    context.mOutputs = out.data();
    context.mInputsNb = ZephOsc::kInputCount;
    context.mOutputsNb = ZephOsc::kOutputCount;
    context.mFrames = 48;
    // At 48000 Hz the factor is 2, so 48 frames make 96 steps; the buffer below holds two such
    // streams.
    ASSERT_EQ(osc.GroupSteps(48), 96u);
    std::array<float, 2 * 96> steps{};
    ASSERT_TRUE(osc.ProcessUndecimated(context));
    // The two streams are interleaved: they start at elements 0 and 1, each with a stride of 2.
    // The calls have to run in this order, ProcessUndecimated, RenderGroupSteps and then
    // FinishGroup.
    osc.RenderGroupSteps(steps.data(), steps.data() + 1, 2);
    // Planted after rendering and just before the finish, so nothing else can change them. Both
    // tiny values are still normal floats, far above the denormal range, so a processor's own
    // flushing would not clear them.
    osc.GetDecimatorState1().p[3] = 1e-30f;
    osc.GetDecimatorState2().q[5] = -1e-25f;
    osc.GetDecimatorState1().q[0] = 0.5f;
    osc.FinishGroup(steps.data(), steps.data() + 1, 2);
    EXPECT_EQ(Bits(osc.GetDecimatorState1().p[3]), 0u);
    // Requires the bits of +0.0, so the negative value may not end up as -0.0.
    EXPECT_EQ(Bits(osc.GetDecimatorState2().q[5]), 0u);
    // An ordinary value must come through exactly, so the flush may touch only tiny ones.
    EXPECT_EQ(osc.GetDecimatorState1().q[0], 0.5f);
}

// The whole synthesizer: chords, releases and silences with spreading switched, at three rates.
TEST(OscSectionGrouping, WholeSynthRendersTheSameBits)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        ZephTest::SynthRig grouped(rate);
        ZephTest::SynthRig single(rate);
        // Only the reference is switched. The other synthesizer keeps its default, and the
        // GroupedBlocks check at the end shows that it does group.
        single.synth->Oscillators().SetGroupingAllowed(false);
        // Both need the same seed, or random parts of the sound would differ for reasons that have
        // nothing to do with grouping.
        grouped.synth->SeedRandom(5u);
        single.synth->SeedRandom(5u);
        std::mt19937 rng(static_cast<std::uint32_t>(rate));
        std::vector<std::uint8_t> held;
        double level = 0.0;
        const std::uint32_t blocks = grouped.BlocksFor(6.0);
        for (std::uint32_t b = 0; b < blocks; ++b) {
            const auto both = [&](auto&& f) {
                f(grouped);
                f(single);
            };
            if (b % 200 == 0) {
                // Alternates every 200 blocks, beginning with on: spreading, sync and
                // cross-modulation are on for blocks 0 to 199, off for 200 to 399, and so on, with
                // notes held across the switch.
                const float mode = (b / 200) % 2 == 0 ? 1.0f : 0.0f;
                both([&](ZephTest::SynthRig& r) {
                    r.Set("Spread_Mode", mode);
                    r.Set("Spread_Global_Amount", 0.6f);
                    r.Set("Osc_Sync", mode);
                    r.Set("Osc_Xmod", 0.3f * mode);
                });
            }
            if (rng() % 12 == 0 && held.size() < 12) {
                const auto note = static_cast<std::uint8_t>(36 + rng() % 48);
                // A note already held is skipped, so each entry in held stands for one key and
                // gets one NoteOff.
                if (std::find(held.begin(), held.end(), note) == held.end()) {
                    held.push_back(note);
                    both([&](ZephTest::SynthRig& r) { r.NoteOn(note); });
                }
            }
            // The oldest note goes first. When nothing is held no number is drawn, which is
            // harmless because one generator serves both synthesizers.
            if (!held.empty() && rng() % 15 == 0) {
                const std::uint8_t note = held.front();
                held.erase(held.begin());
                both([&](ZephTest::SynthRig& r) { r.NoteOff(note); });
            }
            both([](ZephTest::SynthRig& r) { r.Block(false); });
            for (std::uint32_t n = 0; n < grouped.frames; ++n) {
                ASSERT_EQ(Bits(grouped.left[n]), Bits(single.left[n])) << "rate " << rate << " block " << b;
                ASSERT_EQ(Bits(grouped.right[n]), Bits(single.right[n])) << "rate " << rate << " block " << b;
            }
            // One sample per block is enough here: the sum only has to show that the two did not
            // agree by both being silent.
            level += std::fabs(grouped.left[0]);
        }
        EXPECT_GT(level, 1.0) << "rate " << rate;
        // At 96000 Hz there is no decimator and nothing is grouped, so the counter is checked only
        // at the lower rates.
        if (rate < 88200.0f) {
            EXPECT_GT(grouped.synth->Oscillators().GroupedBlocks(), 0u) << "rate " << rate;
        }
    }
}

} // namespace
