// The voice killer's 3 ms fade, measured on a voice that plays a constant 1.0.
#include "BlockRig.h"

#include "engine/framework/BlockSize.h"
#include "engine/voice/killer/VoiceKiller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Kestova::Processor::VoiceKiller;

// In place, as the voice runs it: the killer's inputs are its outputs.
struct KillerRig
{
    // The block length follows the rate, 44 frames at 44100 Hz for one, and the buffers and the
    // context are sized from it once, so a rig serves a single rate.
    explicit KillerRig(float rate) : frames(Kestova::dsp::GetBlockSizeForSampleRate(rate))
    {
        for (auto& channel : channels)
            channel.assign(frames, 0.0f);
        // The pointers are taken after the buffers have their size. They stay valid because Block
        // only overwrites samples and never resizes a channel; a resize, or a copy of the rig,
        // would leave the context pointing at the wrong storage.
        pointers[0] = channels[0].data();
        pointers[1] = channels[1].data();
        context.mInputs = pointers;
        context.mOutputs = pointers;
        context.mInputsNb = 2;
        context.mOutputsNb = 2;
        context.mFrames = frames;
        killer.SetSampleRate(rate);
    }
    // One block of the voice playing `level` on both channels; records both channels.
    void Block(float level = 1.0f)
    {
        // Process has overwritten these same buffers with faded samples, so the level is written
        // anew for each block. Without this the next block would fade an already faded signal.
        for (auto& channel : channels)
            std::fill(channel.begin(), channel.end(), level);
        killer.Process(context);
        left.insert(left.end(), channels[0].begin(), channels[0].end());
        right.insert(right.end(), channels[1].begin(), channels[1].end());
        // The state is read after the block, so the block in which the ramp reaches 0 is already
        // recorded as silent.
        states.push_back(killer.GetState());
    }
    void Kill() { killer.SetPlainParameter(VoiceKiller::kState, 1.0f); }

    std::uint32_t frames;
    std::vector<float> channels[2];
    float* pointers[2];
    Kestova::dsp::ProcessContext context;
    VoiceKiller killer{"VoiceKiller"};
    std::vector<float> left, right;
    std::vector<int> states;
};

TEST(VoiceKiller, PassesTheVoiceUnchangedInStateZero)
{
    KillerRig r(48000.0f);
    r.Block(0.75f);
    r.Block(-0.25f);
    EXPECT_EQ(r.states.back(), VoiceKiller::kPass);
    EXPECT_EQ(r.left.front(), 0.75f);
    EXPECT_EQ(r.right.back(), -0.25f);
    EXPECT_EQ(r.killer.GetParameterName(VoiceKiller::kState), "VoiceKiller_State");
}

struct RampCase
{
    const char* name;
    float rate;
};

TEST(VoiceKiller, RampsLinearlyToSilenceInThreeMillisecondsThenReportsSilent)
{
    const RampCase cases[] = {{"44.1k", 44100.0f}, {"48k", 48000.0f}, {"96k", 96000.0f}, {"192k", 192000.0f}};
    for (const RampCase& c : cases) {
        KillerRig r(c.rate);
        // One block passes before the steal and its records are dropped, so index 0 of every
        // record below belongs to the first faded sample.
        r.Block();
        r.left.clear();
        r.right.clear();
        r.states.clear();
        r.Kill();
        // Twelve blocks outlast the ramp: at 44100 Hz they hold 528 samples against a ramp of 133,
        // which leaves a tail to check for silence.
        for (int b = 0; b < 12; ++b)
            r.Block();
        const double step = 1.0 / (c.rate * 0.003);
        // The ramp value is rounded to single precision at every step, so the step that would land
        // a hair above 0 can take one sample more.
        const long rampLength = ZephTest::FirstIndexWhere(r.left, 0, [](float v) { return v == 0.0f; }) + 1;
        // Taking 1e-3 off keeps a product such as 48000 * 0.003 from landing just above 144 and
        // being rounded up to 145; 132.3 still becomes 133.
        EXPECT_NEAR(rampLength, std::ceil(c.rate * 0.003 - 1e-3), 1.0) << c.name;
        // Sample j carries the gain after j + 1 steps: 1 - (j + 1) step.
        for (long j = 0; j + 1 < rampLength; ++j)
            ASSERT_NEAR(r.left[j], 1.0 - (j + 1) * step, 1e-5) << c.name << " sample " << j;
        EXPECT_EQ(r.left, r.right) << c.name << ": both channels share the ramp";
        // The sample that reaches 0 has index rampLength - 1. At 44100 Hz that is 132 / 44 = 3, so
        // blocks 0 to 2 report fading and block 3 onwards reports silent.
        const long endBlock = (rampLength - 1) / static_cast<long>(r.frames);
        for (long b = 0; b < static_cast<long>(r.states.size()); ++b)
            EXPECT_EQ(r.states[b], b < endBlock ? VoiceKiller::kFading : VoiceKiller::kSilent)
                << c.name << " block " << b;
        for (std::size_t j = rampLength; j < r.left.size(); ++j)
            ASSERT_EQ(r.left[j], 0.0f) << c.name << ": silent after the ramp, sample " << j;
    }
}

TEST(VoiceKiller, At44kTheRampTakes133SamplesOverFourBlocks)
{
    KillerRig r(44100.0f);
    ASSERT_EQ(r.frames, 44u);
    r.Kill();
    for (int b = 0; b < 5; ++b)
        r.Block();
    EXPECT_NEAR(r.left[0], 1.0 - 1.0 / 132.3, 1e-6);
    EXPECT_NEAR(r.left[0] - r.left[1], 1.0 / 132.3, 1e-6);
    // After 132 steps the gain is 1 - 132 / 132.3, about 0.002, so this sample is still audible;
    // the 133rd step would pass below 0 and is held at 0.
    EXPECT_GT(r.left[131], 0.0f);
    EXPECT_EQ(r.left[132], 0.0f);
    // Sample 132 is the first of the fourth block, so three blocks end while fading and the last
    // two end silent.
    const std::vector<int> expected = {1, 1, 1, 2, 2};
    EXPECT_EQ(r.states, expected);
}

TEST(VoiceKiller, WritingOneAgainDoesNotRestartTheFade)
{
    KillerRig r(48000.0f);
    r.Kill();
    r.Block();
    // At 48000 Hz one block is 48 of 144 steps, so this is about 0.667. The next sample should be
    // near 0.66, while a restarted ramp would give about 0.993.
    const float reached = r.left.back();
    r.Kill();
    r.Block();
    EXPECT_LT(r.left[r.frames], reached) << "the ramp went on";
}

TEST(VoiceKiller, ResetDuringOrAfterTheFadeLetsTheVoicePassAtFullLevel)
{
    // One block stops inside the 144-sample ramp and ten blocks stop well past its end, so Reset
    // is tried from both the fading and the silent state.
    const int blocksBeforeReset[] = {1, 10};
    for (const int blocks : blocksBeforeReset) {
        KillerRig r(48000.0f);
        r.Kill();
        for (int b = 0; b < blocks; ++b)
            r.Block();
        r.killer.Reset(false);
        EXPECT_EQ(r.killer.GetState(), VoiceKiller::kPass) << blocks;
        r.left.clear();
        r.Block();
        for (const float sample : r.left)
            ASSERT_EQ(sample, 1.0f) << "after " << blocks << " blocks of fade";
        r.Kill(); // a later steal fades again from full level
        r.left.clear();
        r.Block();
        EXPECT_NEAR(r.left[0], 1.0 - 1.0 / 144.0, 1e-6) << blocks;
    }
}

TEST(VoiceKiller, StateWritesSnapToTheThreeStates)
{
    // Values are rounded to the nearest state and held within 0 to 2. NaN has no nearest state and
    // is expected to read as 0, the state that lets the voice pass.
    const struct
    {
        const char* name;
        float written;
        int expected;
    } cases[] = {{"negative", -6.0f, 0}, {"1.4", 1.4f, 1}, {"1.6", 1.6f, 2}, {"large", 1e9f, 2},
                 {"NaN", std::nanf(""), 0}, {"-inf", -INFINITY, 0}};
    for (const auto& c : cases) {
        // Each case gets a new killer, so an expected 0 or 2 cannot be left over from the case
        // before.
        VoiceKiller killer("VoiceKiller");
        killer.SetSampleRate(48000.0f);
        killer.SetPlainParameter(VoiceKiller::kState, c.written);
        EXPECT_EQ(killer.GetState(), c.expected) << c.name;
    }
}

TEST(VoiceKiller, SeparateOutputsReceiveTheFadedInput)
{
    // The output starts at -3, a value neither passing nor fading can produce, so a sample the
    // killer did not write would show.
    std::vector<float> in(48, 1.0f), out(48, -3.0f);
    // There is one input but two counted outputs, the second of them null, so Process also has to
    // cope with an output that has no buffer.
    float* inputs[2] = {in.data(), nullptr};
    float* outputs[2] = {out.data(), nullptr};
    Kestova::dsp::ProcessContext context;
    context.mInputs = inputs;
    context.mOutputs = outputs;
    context.mInputsNb = 1;
    context.mOutputsNb = 2;
    context.mFrames = 48;
    VoiceKiller killer("VoiceKiller");
    killer.SetSampleRate(48000.0f);
    killer.Process(context);
    EXPECT_EQ(out[5], 1.0f) << "pass";
    killer.SetPlainParameter(VoiceKiller::kState, 1.0f);
    killer.Process(context);
    EXPECT_NEAR(out[0], 1.0 - 1.0 / 144.0, 1e-6);
    EXPECT_EQ(in[0], 1.0f) << "the input is not touched";
}

} // namespace
