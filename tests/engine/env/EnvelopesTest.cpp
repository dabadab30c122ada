// The per-voice envelope pair: its flat parameter space and its channel routing.
#include "BlockRig.h"

#include "engine/framework/BlockSize.h"
#include "engine/voice/env/Envelopes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kestova::dsp::LoudnessEnvelope;
using Kestova::Processor::Envelopes;
using ZephTest::BlockRig;

// Checks that a pair of LoudnessEnvelope objects behaves as one module with a flat list of 18
// parameters, where index 9 + k reaches the same parameter in Env2 as k does in Env1. The later
// tests start notes through indices 8 and 17, run blocks on a BlockRig and read the outputs and
// the segment of each envelope. They also cover too many channels, fewer channels than the limits,
// and a reset during a note.
TEST(Envelopes, IndicesZeroToEightAreEnv1AndNineToSeventeenEnv2)
{
    Envelopes pair("");
    struct Case
    {
        std::uint32_t index;
        const char* name;
    };
    // Index 12 is 9 + 3, so it names Env2's sustain just as index 3 names Env1's. An empty pair
    // name adds no prefix.
    const Case cases[] = {{0, "Env1_Volume"}, {1, "Env1_Attack"}, {8, "Env1_MidiNoteOn"},
                          {9, "Env2_Volume"}, {12, "Env2_Sustain"}, {17, "Env2_MidiNoteOn"}};
    for (const Case& c : cases)
        EXPECT_EQ(pair.GetParameterName(c.index), c.name) << c.index;
    EXPECT_EQ(Envelopes("Envs").GetParameterName(10), "Envs_Env2_Attack");

    EXPECT_TRUE(pair.SetParameter(3, 0.25f));
    EXPECT_TRUE(pair.SetParameter(12, 0.75f));
    // Different values are written to the two sustains, so a write that landed in the wrong
    // envelope would show.
    EXPECT_FLOAT_EQ(pair.Env1().GetParameter(LoudnessEnvelope::kSustain), 0.25f);
    EXPECT_FLOAT_EQ(pair.Env2().GetParameter(LoudnessEnvelope::kSustain), 0.75f);
    EXPECT_FLOAT_EQ(pair.GetParameter(12), 0.75f);
    EXPECT_FLOAT_EQ(pair.GetParameter(0), 0.5f) << "volume set to 0.5 by the constructor";
    EXPECT_FLOAT_EQ(pair.GetParameter(9), 0.5f);

    EXPECT_TRUE(pair.SetParameter(18, 0.9f)) << "out of range: ignored, answered true";
    EXPECT_EQ(pair.GetParameter(18), 0.0f);
    EXPECT_EQ(pair.GetParameterName(18), "");
    // Past the last index only the pair's own prefix is left, which is empty for an unnamed pair.
    EXPECT_EQ(Envelopes("Envs").GetParameterName(18), "Envs_");
}

TEST(Envelopes, RoutesInputsAndOutputsToEachEnvelope)
{
    Envelopes pair("");
    BlockRig rig(Envelopes::kInputCount, Envelopes::kOutputCount, Kestova::dsp::GetBlockSizeForSampleRate(48000.0f));
    pair.SetParameter(0, 1.0f); // Env1 volume 1
    pair.SetParameter(3, 0.6f); // Env1 sustain
    pair.SetParameter(9, 0.5f); // Env2 volume, raised to 1 by input 0
    pair.SetParameter(12, 0.3f); // Env2 sustain
    pair.SetSampleRate(48000.0f);
    // The rig starts with its inputs disconnected, so this is the only one connected while the
    // levels are measured.
    rig.SetInput(0, 1.0f); // Env2 volume +0.5
    pair.SetPlainParameter(8, 1.0f);
    pair.SetPlainParameter(17, 1.0f);
    for (int b = 0; b < 200; ++b)
        ASSERT_TRUE(pair.Process(rig.context));
    EXPECT_NEAR(rig.Output(0).back(), 0.6f, 1e-6f) << "Env1 on output 0";
    // Sustain 0.3 at full volume. Without the modulation the volume would stay at 0.5 and the
    // level at 0.15.
    EXPECT_NEAR(rig.Output(1).back(), 0.3f, 1e-6f) << "Env2 (volume 0.5 + 0.5 x 1) on output 1";
    EXPECT_NEAR(rig.Output(2)[0], 0.6f, 1e-6f) << "Env1's raw first value on output 2";
    EXPECT_FLOAT_EQ(pair.GetEnv2FirstValue(), rig.Output(1)[0]);

    // Env2's release input (9) stretches only Env2's release.
    rig.SetInput(9, 1.0f);
    pair.SetPlainParameter(8, 0.0f);
    pair.SetPlainParameter(17, 0.0f);
    // Ten blocks are enough for Env1 to finish its release, while Env2 must still be in its own.
    for (int b = 0; b < 10; ++b)
        pair.Process(rig.context);
    EXPECT_EQ(pair.Env1().GetSegment(), LoudnessEnvelope::kIdle);
    EXPECT_EQ(pair.Env2().GetSegment(), LoudnessEnvelope::kReleaseSegment);
}

TEST(Envelopes, RefusesTooManyChannelsAndResetsBothMembers)
{
    Envelopes pair("");
    pair.SetSampleRate(48000.0f);
    // Eleven inputs are one too many; the rig below, with ten inputs and three outputs, goes on to
    // start the attack.
    BlockRig wide(11, 3, 48);
    EXPECT_FALSE(pair.Process(wide.context));
    BlockRig rig(10, 3, 48);
    pair.SetPlainParameter(8, 1.0f);
    pair.SetPlainParameter(17, 1.0f);
    pair.Process(rig.context);
    // Shows that a note is running, so the idle segment found after the reset comes from the
    // reset.
    EXPECT_EQ(pair.Env1().GetSegment(), LoudnessEnvelope::kAttackSegment);
    pair.Reset(true);
    EXPECT_EQ(pair.Env1().GetSegment(), LoudnessEnvelope::kIdle);
    EXPECT_EQ(pair.Env2().GetSegment(), LoudnessEnvelope::kIdle);
    EXPECT_TRUE(pair.Env1().IsChanged(LoudnessEnvelope::kAttack));
}

TEST(Envelopes, WorksWithFewerChannelsThanItsLimits)
{
    Envelopes pair("");
    pair.SetParameter(3, 0.5f); // Env1 sustain
    pair.SetSampleRate(44100.0f);
    // No inputs at all and a single output, so Env2's output and Env1's raw value have no channel
    // to go to. The 20 blocks are 880 frames, about 20 ms.
    BlockRig rig(0, 1, 44);
    pair.SetPlainParameter(8, 1.0f);
    for (int b = 0; b < 20; ++b)
        ASSERT_TRUE(pair.Process(rig.context));
    EXPECT_NEAR(rig.Output(0).back(), 0.25f, 1e-6f) << "sustain 0.5 at volume 0.5";
}

} // namespace
