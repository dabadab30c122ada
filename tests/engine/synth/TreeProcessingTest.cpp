/*
 * Renders the oscillator and filter sections of a ZephTree directly, with no processor around it,
 * to check pitch, heap use and the handling of out-of-range parameter writes. Each test builds its
 * own tree, sets the sample rate, writes parameters and then calls RunVoiceBlock with the voices
 * it wants. Results are read back from the tree's signal slices or through GetParameter, so no
 * output buffers are involved.
 */
#include "TreeSupport.h"

#include "engine/synth/ParameterLayout.h"
#include "tests/engine/support/CountingAllocator.h"
#include "tests/engine/support/CountingAllocatorHooks.inl"
#include "tests/engine/support/SoundKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace Kestova::Processor;
using Tree = SynthTree;

// Runs the oscillator and filter sections of the listed voices through the tree's own wiring
// for one block.
void RunVoiceBlock(ZephTree& tree, std::span<const std::uint32_t> voices)
{
    Kestova::dsp::ProcessContext block;
    block.mFrames = tree.GetBlockSize();
    block.mTempo = 120.0f;
    // The oscillators go first because the filters take their input from what the oscillators
    // write.
    tree.Oscillators().ProcessVoices(tree.MakeContext(Tree::kOscSection, block), voices);
    tree.Filters().ProcessVoices(tree.MakeContext(Tree::kFilterSection, block), voices);
}

TEST(TreeProcessing, AVoiceSoundsThroughTheWiringAtItsKeyPitch)
{
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    constexpr float kRate = 48000.0f;
    tree.SetSampleRate(kRate);
    tree.SetPlainParameter(0, 3.0f); // KeyCV1: three octaves above C1
    tree.SetParameter(2, 0.5f); // Freq1 centred
    tree.SetParameter(15, 0.5f); // MasterTune centred
    tree.SetPlainParameter(23, 0.0f); // no oscillator spread
    tree.SetParameter(5, 1.0f); // Saw1
    tree.SetParameter(9, 1.0f); // Level1
    tree.SetParameter(ParameterLayout::kFilterFirst + Filter::kFreq, 0.9f);
    const std::uint32_t voices[] = {3};
    ZephTest::Sound::Signal osc;
    ZephTest::Sound::Signal filtered;
    // A slice holds one block, so each block is copied out before the next one is rendered.
    for (int b = 0; b < 400; ++b) {
        RunVoiceBlock(tree, voices);
        const std::uint32_t n = tree.GetBlockSize();
        osc.insert(osc.end(), tree.Signal(Tree::kOsc1First, 3), tree.Signal(Tree::kOsc1First, 3) + n);
        filtered.insert(filtered.end(), tree.Signal(Tree::kFilterFirst, 3), tree.Signal(Tree::kFilterFirst, 3) + n);
    }
    // C1 times 2^3, from the three octaves written to KeyCV1. The 3 cent tolerance is about 0.45
    // Hz here, while the next semitone is about 15.6 Hz away.
    const double expected = 32.703197 * 8.0; // 261.63 Hz
    const double oscHz = ZephTest::Sound::EstimateFrequency(osc, kRate, 4096, 8192, 100.0, 1000.0);
    const double filteredHz = ZephTest::Sound::EstimateFrequency(filtered, kRate, 4096, 8192, 100.0, 1000.0);
    EXPECT_NEAR(ZephTest::Sound::Cents(oscHz, expected), 0.0, 3.0) << "oscillator at " << oscHz << " Hz";
    EXPECT_NEAR(ZephTest::Sound::Cents(filteredHz, expected), 0.0, 3.0) << "filter output at " << filteredHz << " Hz";
    EXPECT_GT(ZephTest::Sound::Rms(filtered, 4096), 0.05) << "the filter hears the oscillator";
    // Voice 4 did not run: its slices stay silent.
    EXPECT_EQ(ZephTest::Sound::Peak(ZephTest::Sound::Signal(tree.Signal(Tree::kFilterFirst, 4),
                                                            tree.Signal(Tree::kFilterFirst, 4) + tree.GetBlockSize())),
              0.0f);
}

TEST(TreeProcessing, ProcessingPathsDoNotAllocate)
{
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    tree.SetSampleRate(44100.0f);
    tree.SetParameter(24, 1.0f);
    tree.SetParameter(33, 1.0f);
    const std::uint32_t voices[] = {0, 5, 11, 15};
    RunVoiceBlock(tree, voices); // first block after the rate change
    // Counting starts after the tree is built and one block has run, so set-up allocations are
    // left out and only the loop is measured.
    ZephTest::ScopedAllocationCounter counter;
    for (int b = 0; b < 20; ++b) {
        // The mode flips on each pass so that the linked writes carry a real change. The filter
        // write below sweeps from 0.5 to 0.88.
        tree.SetParameter(SynthParam::kSpreadMode, b % 2 == 0 ? 1.0f : 0.0f); // linked writes
        tree.SetParameter(SynthParam::kModulationDepth, 0.01f * static_cast<float>(b));
        tree.SetPlainParameter(ParameterLayout::kFilterFirst, 0.5f + 0.02f * static_cast<float>(b));
        (void)tree.GetParameter(SynthParam::kMpePitchBend0);
        (void)tree.LinkedIndices(SynthParam::kSpreadMode);
        RunVoiceBlock(tree, voices);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(TreeProcessing, WildWritesToEveryParameterAreSafe)
{
    ZephTest::TreeUnderTest t;
    ZephTree& tree = *t.tree;
    tree.SetSampleRate(44100.0f);
    // 1.0f + 1e-6f does not round back to 1, as floats there lie about 1.2e-7 apart, so it tests a
    // value just outside the normalized range.
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          1e30f,
                          -1e30f,
                          std::numeric_limits<float>::denorm_min(),
                          -0.0f,
                          1.0f + 1e-6f,
                          2.0f};
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(wild)) - 1);
    std::uniform_real_distribution<float> plainRange(-100.0f, 100.0f);
    const std::uint32_t all[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int round = 0; round < 3; ++round) {
        // Five indices past the last parameter are written too, so unknown indices are part of the
        // test.
        for (std::uint32_t i = 0; i < ParameterLayout::kParameterCount + 5; ++i) {
            tree.SetParameter(i, wild[pick(random)]);
            // Round 1 writes finite plain values between -100 and 100; rounds 0 and 2 draw from
            // the list above.
            tree.SetPlainParameter(i, round == 1 ? plainRange(random) : wild[pick(random)]);
        }
        RunVoiceBlock(tree, all);
    }
    for (std::uint32_t i = 0; i < ParameterLayout::kParameterCount; ++i) {
        const float v = tree.GetParameter(i);
        // A NaN fails both comparisons, so this one condition rejects it along with values outside
        // 0..1.
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << "index " << i << " (" << tree.GetParameterName(i) << ") reads " << v;
    }
    // Sane values again: every voice renders finite sound through the wiring.
    for (std::uint32_t i = 0; i < ParameterLayout::kTreeParameterCount; ++i)
        tree.SetParameter(i, 0.5f);
    for (int b = 0; b < 50; ++b)
        RunVoiceBlock(tree, all);
    // The slots hold only the last of the 50 blocks. A NaN that the wild rounds left in recursive
    // state would still be there and show.
    for (std::uint32_t k = 0; k < Tree::kSignalCount; ++k)
        for (std::uint32_t f = 0; f < tree.GetBlockSize(); ++f)
            ASSERT_TRUE(std::isfinite(tree.SignalSlot(k)[f])) << "slot " << k << " frame " << f;
}

} // namespace
