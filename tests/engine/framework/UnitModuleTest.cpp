/*
 * Checks the parameter and block rules of a processing module through a small probe subclass that
 * records what its update and reset hooks saw. A test writes parameters, runs a block through
 * Process and then reads the changed flags, the update request and the probe's recorded counters.
 * Writes set flags, an update sees them, and a block that ran clears them, so the order of writes
 * and Process calls decides each expectation. Tests start from a settled probe unless they look at
 * construction or at the first rendered block.
 */
#include "ProbeModule.h"

#include "basictools/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Kestova::dsp::ModuleParameter;
using ZephTest::ProbeBlock;
using ZephTest::ProbeModule;

constexpr float kUnitInf = std::numeric_limits<float>::infinity();

// A probe at 48 kHz after one processed block: every changed flag clear.
struct SettledProbe
{
    ProbeModule module;
    ProbeBlock block;

    // The rate has to come before the block: an accepted rate marks all parameters changed, and
    // the processed block then clears those flags. In the reverse order the probe would start with
    // its flags set.
    SettledProbe()
    {
        module.SetSampleRate(48000.0f);
        module.Process(block.context);
    }

    bool Changed(std::uint32_t index) const { return module.IsChanged(index); }
};

TEST(UnitModule, ConstructionNamesParametersAndMarksInitialisedOnesChanged)
{
    ProbeModule module;
    EXPECT_EQ(module.GetParameterCount(), 3u);
    EXPECT_TRUE(module.NeedsUpdate());
    EXPECT_TRUE(module.IsChanged(ProbeModule::kFreq)) << "InitParameter marks changed";
    EXPECT_FALSE(module.IsChanged(ProbeModule::kMode)) << "SetDiscreteRange alone does not";
    EXPECT_TRUE(module.IsChanged(ProbeModule::kGain));
}

// The prefix is joined with an underscore only when it is not empty, so an unnamed module gives
// "Freq" and not "_Freq". An index past the last parameter gives an empty name instead of failing.
TEST(UnitModule, ParameterNamesCarryTheModulePrefix)
{
    ProbeModule named("Filter");
    ProbeModule unnamed("");
    EXPECT_EQ(named.GetParameterName(ProbeModule::kFreq), "Filter_Freq");
    EXPECT_EQ(unnamed.GetParameterName(ProbeModule::kFreq), "Freq");
    EXPECT_EQ(named.GetParameterName(3), "") << "out of range";
}

// Runs small scripts of writes and blocks and checks the flag after each step. A flag is set only
// when the new value differs from the current one, and a set flag stays set until a block is
// processed, even if the old value is written back in between.
TEST(UnitModule, ChangedFlagRules)
{
    struct Step
    {
        enum Kind { kSetNormalized, kSetPlain, kProcess } kind;
        std::uint32_t index;
        // Ignored by kProcess steps, which only run a block.
        float value;
        bool flagAfter; // flag of `index` after the step
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const std::uint32_t mode = ProbeModule::kMode;
    const std::uint32_t gain = ProbeModule::kGain;
    const Case cases[] = {
        {"same normalized value leaves a clear flag clear", {{Step::kSetNormalized, gain, 0.0f, false}}},
        {"a different value sets the flag until the next processed block",
         {{Step::kSetNormalized, gain, 0.5f, true},
          {Step::kSetNormalized, gain, 0.5f, true},
          {Step::kProcess, gain, 0.0f, false},
          {Step::kSetNormalized, gain, 0.5f, false}}},
        {"writing the old value back keeps a set flag",
         {{Step::kSetNormalized, gain, 0.5f, true}, {Step::kSetNormalized, gain, 0.0f, true}}},
        {"same plain value leaves the flag clear", {{Step::kSetPlain, mode, 0.0f, false}}},
        {"a different plain value sets it",
         {{Step::kSetPlain, mode, 3.0f, true}, {Step::kProcess, mode, 0.0f, false}, {Step::kSetPlain, mode, 3.0f, false}}},
        {"normalized compare uses the converted newer plain value",
         {{Step::kSetPlain, mode, 2.0f, true}, {Step::kProcess, mode, 0.0f, false}, {Step::kSetNormalized, mode, 0.5f, false}}},
    };
    for (const Case& c : cases) {
        // A new probe for each case, so a script starts with clear flags and with gain and mode at
        // 0.
        SettledProbe probe;
        int stepNumber = 0;
        for (const Step& step : c.steps) {
            ++stepNumber;
            if (step.kind == Step::kSetNormalized)
                EXPECT_TRUE(probe.module.SetParameter(step.index, step.value));
            else if (step.kind == Step::kSetPlain)
                EXPECT_TRUE(probe.module.SetPlainParameter(step.index, step.value));
            else
                EXPECT_TRUE(probe.module.Process(probe.block.context));
            // The step number counts from 1, so a failure names the position within the script.
            EXPECT_EQ(probe.Changed(step.index), step.flagAfter) << c.name << ", step " << stepNumber;
        }
    }
}

// Covers a write that arrives while the stored plain value is stale. The write has to be compared
// with what the newer normalized value converts to (0.5 gives 2 on the 0..4 range). A compare with
// the stale 0 would flag an unchanged mode.
TEST(UnitModule, PlainWriteComparesWithTheConvertedNewerNormalizedValue)
{
    SettledProbe probe;
    ModuleParameter& mode = probe.module.Parameter(ProbeModule::kMode);
    mode.mNormalized = 0.5f; // newer normalized value, plain (0) not yet converted
    mode.mSyncState = ModuleParameter::kNormalizedNewer;
    EXPECT_TRUE(probe.module.SetPlainParameter(ProbeModule::kMode, 2.0f));
    EXPECT_FALSE(probe.module.IsChanged(ProbeModule::kMode)) << "2 is what 0.5 converts to";
    // The write counts as the newest value even though it changed nothing, so the sync state moves
    // to the plain side without the flag being set.
    EXPECT_EQ(mode.mSyncState, ModuleParameter::kPlainNewer);
    EXPECT_TRUE(probe.module.SetPlainParameter(ProbeModule::kMode, 3.0f));
    EXPECT_TRUE(probe.module.IsChanged(ProbeModule::kMode));
}

TEST(UnitModule, WrittenParametersReachTheNextBlockAndAreAppliedOnce)
{
    SettledProbe probe;
    probe.module.SetParameter(ProbeModule::kMode, 0.99f);
    probe.module.Process(probe.block.context);
    // The probe's copy from update time is read here, because the flags themselves are already
    // cleared when Process returns.
    EXPECT_TRUE(probe.module.changedAtUpdate[ProbeModule::kMode]);
    EXPECT_FALSE(probe.module.changedAtUpdate[ProbeModule::kGain]);
    // 0.99 lands on 4, the top step of the mode range, so the update sees a whole step and not
    // 3.96.
    EXPECT_EQ(probe.module.modeAtUpdate, 4.0f);
    probe.module.Process(probe.block.context);
    // The second block has no new write before it, so its update must find the flag clear. A flag
    // still set here would mean one write is applied twice.
    EXPECT_FALSE(probe.module.changedAtUpdate[ProbeModule::kMode]);
}

// The upper limit lies at or above 192 kHz and below 200 kHz. A rate that is zero, negative or not
// finite is dropped like one that is too high, and the module goes on with the rate it had.
TEST(UnitModule, SampleRateAboveTheMaximumIsIgnored)
{
    struct Case
    {
        const char* name;
        float rate;
        bool accepted;
    };
    const Case cases[] = {
        {"192 kHz runs", 192000.0f, true},
        {"44.1 kHz runs", 44100.0f, true},
        {"200 kHz is ignored", 200000.0f, false},
        {"+inf is ignored", kUnitInf, false},
        {"0 Hz is ignored", 0.0f, false},
        {"negative is ignored", -48000.0f, false},
        {"NaN is ignored", std::nanf(""), false},
    };
    for (const Case& c : cases) {
        SettledProbe probe; // ran at 48 kHz once
        probe.module.SetSampleRate(c.rate);
        // The settled probe has already counted one rate change and one reset, so an accepted rate
        // brings both counters to 2 and an ignored one leaves them at 1.
        EXPECT_EQ(probe.module.sampleRateChanges, c.accepted ? 2 : 1) << c.name;
        EXPECT_EQ(probe.module.resets, c.accepted ? 2 : 1) << c.name;
        EXPECT_EQ(probe.module.lastSampleRate, c.accepted ? c.rate : 48000.0f) << c.name;
        // An ignored rate must leave no trace: no update request and no flags. An accepted one
        // resets the module with marking, which flags all three parameters.
        EXPECT_EQ(probe.module.NeedsUpdate(), c.accepted) << c.name;
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(probe.module.IsChanged(i), c.accepted) << c.name << ", parameter " << i;
        if (c.accepted) {
            EXPECT_TRUE(probe.module.lastResetMarkedAll) << c.name;
        }
    }
}

// A reset asks for an update in either form; its argument only decides whether the parameters are
// flagged as well. With false, the flags keep the state they had, which is clear on a settled
// probe.
TEST(UnitModule, ResetWithoutMarkingKeepsTheFlags)
{
    SettledProbe probe;
    probe.module.Reset(false);
    EXPECT_TRUE(probe.module.NeedsUpdate());
    EXPECT_FALSE(probe.module.lastResetMarkedAll);
    EXPECT_FALSE(probe.module.IsChanged(ProbeModule::kFreq));
}

// Each case breaks just one limit, so a failure tells which check is at fault. The refused block
// drops the changed flags but keeps the update request, unlike a refused parameter update, which
// keeps the flags too.
TEST(UnitModule, OverLimitContextAnswersFalseAndStillClearsFlags)
{
    struct Case
    {
        const char* name;
        std::uint32_t inputs;
        std::uint32_t outputs;
    };
    const Case cases[] = {{"two inputs, one allowed", 2, 2}, {"three outputs, two allowed", 0, 3}};
    for (const Case& c : cases) {
        SettledProbe probe;
        // Flags all parameters and requests an update, so that there is something to clear and
        // something to keep.
        probe.module.Reset(true);
        probe.module.SetParameter(ProbeModule::kGain, 0.75f);
        const int blocksBefore = probe.module.blocksRun;
        ProbeBlock block;
        // The third pointer repeats the right buffer, so the three-output case still passes valid
        // pointers although the block holds only two channels.
        float* outputs[3] = {block.left.data(), block.right.data(), block.right.data()};
        block.context.mOutputs = outputs;
        block.context.mInputsNb = c.inputs;
        block.context.mOutputsNb = c.outputs;
        EXPECT_FALSE(probe.module.Process(block.context)) << c.name;
        EXPECT_EQ(probe.module.blocksRun, blocksBefore) << c.name << ": the block must not run";
        EXPECT_TRUE(probe.module.NeedsUpdate()) << c.name;
        for (std::uint32_t i = 0; i < 3; ++i)
            EXPECT_FALSE(probe.module.IsChanged(i)) << c.name << ", parameter " << i;
    }
}

// The probe's update hook answers false here, which stops Process before the block runs. The flag
// has to survive, otherwise the gain write would be lost to the next update that is accepted.
TEST(UnitModule, RefusedParameterUpdateSkipsTheBlockAndKeepsFlags)
{
    SettledProbe probe;
    probe.module.SetParameter(ProbeModule::kGain, 0.75f);
    probe.module.runBlocks = false;
    const int blocksBefore = probe.module.blocksRun;
    EXPECT_FALSE(probe.module.Process(probe.block.context));
    EXPECT_EQ(probe.module.blocksRun, blocksBefore);
    EXPECT_TRUE(probe.module.IsChanged(ProbeModule::kGain));
}

TEST(UnitModule, ProcessedBlockRendersAndClearsNeedsUpdate)
{
    ProbeModule module;
    ProbeBlock block;
    module.SetSampleRate(48000.0f);
    module.SetParameter(ProbeModule::kGain, 1.0f);
    EXPECT_TRUE(module.Process(block.context));
    EXPECT_FALSE(module.NeedsUpdate());
    // The gain glides linearly from 0 to 1, so the first sample is already one step up: 1 divided
    // by the number of samples in the glide.
    EXPECT_NEAR(block.left[0], 1.0 / (48000.0 * double(ProbeModule::kGainGlideSeconds)), 1e-6);
    // The glide fills the 48-sample block exactly: index 46 is still below 1 and index 47 lands on
    // it.
    EXPECT_LT(block.left[46], 1.0f);
    EXPECT_EQ(block.left[47], 1.0f);
    EXPECT_EQ(block.right[47], 1.0f);
}

// Clamping happens before the value is stored, so both the getter and the converted plain value
// see a number in 0..1. NaN has no nearer end and goes to 0.
TEST(UnitModule, NonFiniteAndOutOfRangeNormalizedValuesAreClamped)
{
    struct Case
    {
        const char* name;
        float value;
        float stored;
        float modePlain;
    };
    const Case cases[] = {
        {"NaN becomes 0", std::nanf(""), 0.0f, 0.0f},
        {"+inf becomes 1", kUnitInf, 1.0f, 4.0f},
        {"-inf becomes 0", -kUnitInf, 0.0f, 0.0f},
        {"1.5 becomes 1", 1.5f, 1.0f, 4.0f},
        {"-0.25 becomes 0", -0.25f, 0.0f, 0.0f},
        {"0.5 stays", 0.5f, 0.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SettledProbe probe;
        EXPECT_TRUE(probe.module.SetParameter(ProbeModule::kMode, c.value)) << c.name;
        EXPECT_EQ(probe.module.GetParameter(ProbeModule::kMode), c.stored) << c.name;
        EXPECT_EQ(probe.module.GetPlain(ProbeModule::kMode), c.modePlain) << c.name;
        // The same input goes through the frequency mapping as well, where only a finite result is
        // required.
        probe.module.SetParameter(ProbeModule::kFreq, c.value);
        EXPECT_TRUE(std::isfinite(probe.module.GetPlain(ProbeModule::kFreq))) << c.name;
    }
}

// Plain writes are limited to the parameter's own range, so the bound differs by index: minus
// infinity gives 20 for the frequency and would give 0 for the mode. NaN takes the lower bound.
// The normalized value must agree, as with mode 3 on 0..4, which reads back as 0.75.
TEST(UnitModule, NonFinitePlainValuesBecomeABound)
{
    struct Case
    {
        const char* name;
        std::uint32_t index;
        float value;
        float plain;
        float normalized;
    };
    const Case cases[] = {
        {"NaN mode is the lower bound", ProbeModule::kMode, std::nanf(""), 0.0f, 0.0f},
        {"+inf mode is the upper bound", ProbeModule::kMode, kUnitInf, 4.0f, 1.0f},
        {"-inf frequency is the lower bound", ProbeModule::kFreq, -kUnitInf, 20.0f, 0.0f},
        {"NaN frequency is the lower bound", ProbeModule::kFreq, std::nanf(""), 20.0f, 0.0f},
        {"+inf gain is the upper bound", ProbeModule::kGain, kUnitInf, 1.0f, 1.0f},
        {"finite values pass as they are", ProbeModule::kMode, 3.0f, 3.0f, 0.75f},
    };
    for (const Case& c : cases) {
        SettledProbe probe;
        EXPECT_TRUE(probe.module.SetPlainParameter(c.index, c.value)) << c.name;
        EXPECT_EQ(probe.module.GetPlain(c.index), c.plain) << c.name;
        EXPECT_NEAR(probe.module.GetParameter(c.index), c.normalized, 1e-6f) << c.name;
    }
}

// Index 3 is the first one past the three parameters. Setters answer false and the getter answers
// 0, but InitParameter throws.
TEST(UnitModule, OutOfRangeIndicesAreIgnored)
{
    SettledProbe probe;
    EXPECT_FALSE(probe.module.SetParameter(3, 0.5f));
    EXPECT_FALSE(probe.module.SetPlainParameter(99, 0.5f));
    EXPECT_EQ(probe.module.GetParameter(3), 0.0f);
    EXPECT_THROW(probe.module.InitParameter(3, 1, 0.0f, 1.0f, 1.0f, 0.5f, false), Kestova::CException);
}

TEST(UnitModule, InitParameterResetsValueAndMarksChanged)
{
    SettledProbe probe;
    probe.module.SetParameter(ProbeModule::kFreq, 0.8f);
    // Clears the flag left by the write of 0.8, so the flag checked below can only come from
    // InitParameter.
    probe.module.Process(probe.block.context);
    probe.module.InitParameter(ProbeModule::kFreq, 15, 0.05f, 200.0f, 0.05f, 200.0f, true);
    const ModuleParameter& freq = probe.module.Parameter(ProbeModule::kFreq);
    EXPECT_TRUE(probe.module.IsChanged(ProbeModule::kFreq));
    EXPECT_EQ(freq.mMappingKind, 15);
    // The earlier 0.8 is gone: plain is back at the lower bound 0.05 and normalized at 0, while
    // the name given at construction is kept.
    EXPECT_EQ(freq.mPlain, 0.05f);
    EXPECT_EQ(freq.mNormalized, 0.0f);
    EXPECT_TRUE(freq.mInverted);
    // The stored name is the bare one; the module prefix is added when the name is asked for.
    EXPECT_EQ(freq.mName, "Freq");
}

} // namespace
