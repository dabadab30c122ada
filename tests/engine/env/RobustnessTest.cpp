// Extreme and random parameter and modulation input: outputs stay finite and free of
// subnormals, and no block touches the heap.
#include "../support/CountingAllocatorHooks.inl"

#include "BlockRig.h"

#include "engine/framework/BlockSize.h"
#include "engine/voice/env/Envelopes.h"
#include "engine/voice/killer/VoiceKiller.h"
#include "engine/voice/vca/VCA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using Kestova::dsp::LoudnessEnvelope;
using Kestova::dsp::VCA;
using Kestova::Processor::Envelopes;
using Kestova::Processor::VoiceKiller;
using ZephTest::BlockRig;
using ZephTest::ScopedAllocationCounter;

// Mostly ordinary values, with a share of the values that break careless code.
class ExtremeValues
{
public:
    // A fixed seed repeats the same sequence on the same standard library, so a failing block
    // number can be reached again.
    explicit ExtremeValues(unsigned seed) : mRandom(seed) {}

    float Next()
    {
        // The index drawn below runs from 0 to 9 and must match the ten entries here; a changed
        // list needs a changed range.
        static const float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         1e30f,
                                         -1e30f,
                                         std::numeric_limits<float>::denorm_min(),
                                         -0.0f,
                                         0.0f,
                                         1.0f,
                                         0.5f};
        // One draw in four is special, so a given special value turns up about once in 40 draws.
        // The rest lie in -2 to 2, which oversteps the normalized range of 0 to 1 on both sides.
        if (std::uniform_int_distribution<int>(0, 3)(mRandom) == 0)
            return kSpecial[std::uniform_int_distribution<int>(0, 9)(mRandom)];
        return std::uniform_real_distribution<float>(-2.0f, 2.0f)(mRandom);
    }
    // count must be at least 1, since 0 would ask for the invalid range 0 to -1.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(mRandom); }

private:
    std::mt19937 mRandom;
};

::testing::AssertionResult Clean(const std::vector<float>& samples, std::uint32_t count)
{
    // count may be smaller than the buffer, which lets a caller check just the part that was
    // written. Subnormals are refused because arithmetic on them can be very slow on common
    // processors.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i]))
            return ::testing::AssertionFailure() << "non-finite " << samples[i] << " at " << i;
        if (ZephTest::IsSubnormal(samples[i]))
            return ::testing::AssertionFailure() << "subnormal " << samples[i] << " at " << i;
    }
    return ::testing::AssertionSuccess();
}

const float kRates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

TEST(Robustness, EnvelopePairUnderExtremeParametersAndModulation)
{
    for (const float rate : kRates) {
        // The rate serves as the seed, so the rates see different sequences while a rerun sees the
        // same ones.
        ExtremeValues values(static_cast<unsigned>(rate));
        Envelopes pair("");
        pair.SetSampleRate(rate);
        BlockRig rig(Envelopes::kInputCount, Envelopes::kOutputCount, Kestova::dsp::GetBlockSizeForSampleRate(rate));
        for (std::uint32_t i = 0; i < Envelopes::kInputCount; ++i)
            rig.Connect(i);
        const std::uint32_t frames = rig.context.mFrames;
        // The counter starts after the pair and the rig are built, so their own allocations are
        // left out. Code added to the loop below must not allocate either, or the count is no
        // longer zero.
        ScopedAllocationCounter counter;
        for (int block = 0; block < 4000; ++block) {
            const std::uint32_t index = static_cast<std::uint32_t>(values.Pick(Envelopes::kParameterCount));
            // Both ways of writing a parameter are exercised. Times 20, an ordinary value spans
            // -40 to 40, and 1e30 becomes 2e31, which is still finite in a float.
            if (values.Pick(2) == 0)
                pair.SetParameter(index, values.Next());
            else
                pair.SetPlainParameter(index, values.Next() * 20.0f);
            // About one block in eight writes a plain 0 or 1 to index 8 or 17. These are literal
            // numbers, so they depend on the parameter order of the pair.
            if (values.Pick(8) == 0)
                pair.SetParameter(8 + 9 * values.Pick(2), values.Pick(2) ? 1.0f : 0.0f);
            for (std::uint32_t i = 0; i < Envelopes::kInputCount; ++i)
                rig.Input(i)[0] = values.Next();
            ASSERT_TRUE(pair.Process(rig.context));
            // In control-rate mode only the first sample is written.
            const bool env1Block = pair.Env1().GetParameter(LoudnessEnvelope::kControlRate) <= 0.5f;
            const bool env2Block = pair.Env2().GetParameter(LoudnessEnvelope::kControlRate) <= 0.5f;
            ASSERT_TRUE(Clean(rig.Output(0), env1Block ? frames : 1)) << rate << " Hz block " << block;
            ASSERT_TRUE(Clean(rig.Output(1), env2Block ? frames : 1)) << rate << " Hz block " << block;
            ASSERT_TRUE(Clean(rig.Output(2), 1)) << rate << " Hz block " << block;
            for (std::uint32_t i = 0; i < 2; ++i) {
                const float v = rig.Output(i)[0];
                // A NaN would fail both comparisons, so this check also rejects it.
                ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << "output " << i << " = " << v;
            }
        }
        EXPECT_EQ(counter.Count(), 0u) << rate << " Hz";
    }
}

TEST(Robustness, AmplifierUnderExtremeGainModulation)
{
    for (const float rate : kRates) {
        // The offset of 1 gives this test a sequence different from the one in the envelope test
        // at the same rate.
        ExtremeValues values(static_cast<unsigned>(rate) + 1);
        VCA vca("VCA");
        vca.SetSampleRate(rate);
        BlockRig rig(2, 1, Kestova::dsp::GetBlockSizeForSampleRate(rate));
        rig.Connect(0);
        rig.Connect(1);
        ScopedAllocationCounter counter;
        for (int block = 0; block < 4000; ++block) {
            vca.SetParameter(static_cast<std::uint32_t>(values.Pick(2)), values.Next());
            rig.Input(1)[0] = values.Next();
            // Audio is filled sample by sample, while the gain input gets one new value per block.
            // NaN and 1e30 stay in the audio; infinities are replaced by 0.
            for (float& sample : rig.Input(0)) {
                const float v = values.Next();
                sample = std::isinf(v) ? 0.0f : v; // audio is finite; NaN must come out as 0
            }
            vca.Process(rig.context);
            ASSERT_TRUE(Clean(rig.Output(0), rig.context.mFrames)) << rate << " Hz block " << block;
            // Whatever the modulation, the target may not go negative, which would invert the
            // signal. A NaN target fails here too.
            ASSERT_GE(vca.GetGainTarget(), 0.0f);
        }
        EXPECT_EQ(counter.Count(), 0u) << rate << " Hz";
    }
}

TEST(Robustness, KillerUnderRandomStateWritesDoesNotAllocate)
{
    for (const float rate : kRates) {
        ExtremeValues values(static_cast<unsigned>(rate) + 2);
        VoiceKiller killer("VoiceKiller");
        killer.SetSampleRate(rate);
        BlockRig rig(2, 2, Kestova::dsp::GetBlockSizeForSampleRate(rate));
        rig.Connect(0);
        rig.Connect(1);
        ScopedAllocationCounter counter;
        for (int block = 0; block < 2000; ++block) {
            // Ordinary values reach from -6 to 6, well beyond the states 0 to 2, and special
            // values such as NaN are written as well. GetState must still report one of the three.
            if (values.Pick(4) == 0)
                killer.SetPlainParameter(VoiceKiller::kState, values.Next() * 3.0f);
            if (values.Pick(50) == 0)
                killer.Reset(false);
            // A constant 0.5 makes passing through easy to recognise: the output must equal it
            // exactly.
            for (std::uint32_t channel = 0; channel < 2; ++channel)
                std::fill(rig.Input(channel).begin(), rig.Input(channel).end(), 0.5f);
            killer.Process(rig.context);
            const int state = killer.GetState();
            ASSERT_TRUE(state >= 0 && state <= 2) << state;
            for (std::uint32_t channel = 0; channel < 2; ++channel) {
                ASSERT_TRUE(Clean(rig.Output(channel), rig.context.mFrames));
                // The state is read after the block, so the comparison uses the last sample, the
                // one closest to that reading.
                if (state == VoiceKiller::kPass) {
                    ASSERT_EQ(rig.Output(channel).back(), 0.5f);
                }
            }
        }
        EXPECT_EQ(counter.Count(), 0u) << rate << " Hz";
    }
}

// A block longer than the engine block size (a caller error upstream) must not overrun the
// work buffers: every frame is still rendered.
TEST(Robustness, BlocksLongerThanTheEngineBlockAreWalkedInPieces)
{
    // Three engine blocks plus four frames: the extra frames ask for a shorter piece after the
    // full ones.
    const std::uint32_t frames = 3 * Kestova::dsp::GetBlockSizeForSampleRate(48000.0f) + 4;
    LoudnessEnvelope env("Env");
    env.SetParameter(LoudnessEnvelope::kVolume, 1.0f);
    env.SetParameter(LoudnessEnvelope::kSustain, 1.0f);
    env.SetSampleRate(48000.0f);
    BlockRig envRig(5, 2, frames);
    // The gate is raised last, directly before the block, because a reset after it would clear it
    // again.
    env.SetParameter(LoudnessEnvelope::kMidiNoteOn, 1.0f);
    env.Process(envRig.context);
    // The last frame shows 1 if the 96-sample attack ends inside this single call, so the frame
    // count has to stay above 96.
    EXPECT_NEAR(envRig.Output(0).back(), 1.0f, 1e-5f);

    VCA vca("VCA");
    vca.SetSampleRate(48000.0f);
    BlockRig vcaRig(2, 1, frames);
    vcaRig.SetInput(0, 1.0f);
    vca.Process(vcaRig.context);
    // A constant input of 1 is scaled by 0.05 before the curve, so the last frame must be the
    // curve at 0.05. A frame left unrendered would differ.
    EXPECT_FLOAT_EQ(vcaRig.Output(0).back(), vca.Curve().Apply(0.05f));

    VoiceKiller killer("VoiceKiller");
    killer.SetSampleRate(48000.0f);
    BlockRig killerRig(2, 2, frames);
    killerRig.SetInput(0, 1.0f);
    killerRig.SetInput(1, 1.0f);
    killer.SetPlainParameter(VoiceKiller::kState, 1.0f);
    // One call has to take the killer from the written state all the way to kSilent, with the last
    // frame at exactly 0.
    killer.Process(killerRig.context);
    EXPECT_EQ(killerRig.Output(1).back(), 0.0f);
    EXPECT_EQ(killer.GetState(), VoiceKiller::kSilent);
}

} // namespace
