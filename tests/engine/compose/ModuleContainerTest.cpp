#include "ComposeFixtures.h"

#include "basictools/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using ZephTest::CountedUnit;
using ZephTest::TestContainer;

// Stand-ins with the parameter counts of the real tree, so that the index arithmetic of a full
// synthesizer can be checked without the effects and voice modules themselves.
using EffectSlot = TestContainer<CountedUnit<1>, CountedUnit<24>, CountedUnit<13>, CountedUnit<16>, CountedUnit<18>,
                                 CountedUnit<29>, CountedUnit<7>, CountedUnit<16>, CountedUnit<5>, CountedUnit<6>>;

struct SlotFixture : EffectSlot
{
    explicit SlotFixture(std::string name)
        : EffectSlot(std::move(name), {"ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "Dry_Wet"},
                     "Bypassed", "Plate", "Delay", "Chorus", "Flanger", "Phaser", "Overdrive", "Compressor",
                     "BitCrusher", "MultiModeFilter")
    {
    }
};

struct RackFixture : TestContainer<SlotFixture, SlotFixture, SlotFixture>
{
    RackFixture() : TestContainer("", {"RackA", "RackB"}, "FX1", "FX2", "FX3") {}
};

struct SynthFixture : TestContainer<CountedUnit<25>, CountedUnit<9>, CountedUnit<14>, CountedUnit<428>, CountedUnit<1>,
                                    CountedUnit<2>, CountedUnit<2>, CountedUnit<87>, CountedUnit<2081>, RackFixture>
{
    SynthFixture() : TestContainer("", {"MasterVolume"}) {}
};

TEST(ModuleContainer, CountsOfTheTreeAddUpLevelByLevel)
{
    auto synth = std::make_unique<SynthFixture>();
    EXPECT_EQ(synth->GetMember<9>().GetMember<0>().GetParameterCount(), 140u);
    EXPECT_EQ(synth->GetMember<9>().GetParameterCount(), 422u);
    EXPECT_EQ(synth->MemberBase(9), 2649u);
    EXPECT_EQ(synth->MemberParameterCount(), 3071u);
    EXPECT_EQ(synth->GetParameterCount(), 3072u);
}

TEST(ModuleContainer, ResolvesNamesLevelByLevel)
{
    struct Case
    {
        const char* name;
        std::uint32_t index;
        const char* expected;
    };
    const Case cases[] = {
        {"first slot's own ModuleType", 2784, "FX1_ModuleType"},
        {"second slot's chorus, parameter 0", 2827, "FX2_Chorus_P0"},
        {"first parameter of the tree", 0, "P0"},
        {"last of the first member", 24, "P24"},
        {"first of the second member", 25, "P0"},
        {"first slot's bypassed module", 2649, "FX1_Bypassed_P0"},
        {"third slot's Dry_Wet", 2649 + 280 + 139, "FX3_Dry_Wet"},
        {"rack's own first", 2649 + 420, "RackA"},
        {"synth's own", 3071, "MasterVolume"},
        {"past the end: the empty prefix", 3072, ""},
    };
    auto synth = std::make_unique<SynthFixture>();
    for (const Case& c : cases)
        EXPECT_EQ(synth->GetParameterName(c.index), c.expected) << c.name << " (index " << c.index << ")";
}

TEST(ModuleContainer, WritesReachTheResolvedMemberOnly)
{
    auto synth = std::make_unique<SynthFixture>();
    auto& slot2 = synth->GetMember<9>().GetMember<1>();
    ASSERT_TRUE(synth->SetParameter(2827, 0.625f));
    EXPECT_EQ(slot2.GetMember<3>().GetParameter(0), 0.625f);
    EXPECT_TRUE(slot2.GetMember<3>().IsChanged(0));
    EXPECT_EQ(synth->GetParameter(2827), 0.625f);
    // Neighbours on either side keep their value.
    EXPECT_EQ(slot2.GetMember<2>().GetParameter(12), 0.0f);
    EXPECT_EQ(slot2.GetMember<3>().GetParameter(1), 0.0f);
    EXPECT_EQ(synth->GetMember<9>().GetMember<0>().GetMember<3>().GetParameter(0), 0.0f);
    EXPECT_EQ(synth->GetMember<9>().GetMember<2>().GetMember<3>().GetParameter(0), 0.0f);

    ASSERT_TRUE(synth->SetParameter(2784, 0.5f));
    EXPECT_EQ(synth->GetMember<9>().GetMember<0>().GetParameter(135), 0.5f);
    EXPECT_TRUE(synth->GetMember<9>().GetMember<0>().IsOwnChanged(0));
}

// Two envelopes of nine parameters and no own parameters: index 9 is the second's parameter 0
// and 18 is outside.
using EnvelopePair = TestContainer<CountedUnit<9>, CountedUnit<9>>;

TEST(ModuleContainer, OutOfRangeIndicesAreAnsweredAndIgnored)
{
    struct Case
    {
        const char* name;
        const char* containerName;
        std::uint32_t index;
        const char* expectedName;
    };
    const Case cases[] = {
        {"unnamed, first index outside", "", 18, ""},
        {"named, first index outside", "Envs", 18, "Envs_"},
        {"named, far outside", "Envs", 0xFFFFFFFFu, "Envs_"},
    };
    for (const Case& c : cases) {
        EnvelopePair envelopes(c.containerName, {}, "Env1", "Env2");
        EXPECT_TRUE(envelopes.SetParameter(c.index, 0.75f)) << c.name;
        EXPECT_TRUE(envelopes.SetPlainParameter(c.index, 0.75f)) << c.name;
        envelopes.InitParameter(c.index, 1, 0.0f, 5.0f, 1.0f, 0.5f, false);
        envelopes.SetParameterDiscreteRange(c.index, 4, 0.0f, 1.0f);
        EXPECT_EQ(envelopes.GetParameter(c.index), 0.0f) << c.name;
        EXPECT_EQ(envelopes.GetParameterName(c.index), c.expectedName) << c.name;
        for (std::uint32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(envelopes.GetMember<0>().GetParameter(i), 0.0f) << c.name << " Env1 " << i;
            EXPECT_EQ(envelopes.GetMember<1>().GetParameter(i), 0.0f) << c.name << " Env2 " << i;
            EXPECT_FALSE(envelopes.GetMember<1>().IsChanged(i)) << c.name << " Env2 " << i;
        }
    }
    EnvelopePair envelopes("", {}, "Env1", "Env2");
    envelopes.SetParameter(9, 0.25f);
    EXPECT_EQ(envelopes.GetMember<1>().GetParameter(0), 0.25f);
    EXPECT_EQ(envelopes.GetParameterName(9), "Env2_P0");
    EXPECT_EQ(envelopes.GetParameterName(8), "Env1_P8");
}

// Own 0 "Level" links to member indices 1 and 4; own 1 "Chain" links to own 0.
struct LinkedFixture : TestContainer<CountedUnit<3>, CountedUnit<3>>
{
    LinkedFixture() : TestContainer("Mix", {"Level", "Chain"}, "A", "B")
    {
        InitParameter(6, 1, 0.0f, 10.0f, 1.0f, 0.5f, false); // linear 0..10
        SetParameterLinks(0, {1, 4});
        SetParameterLinks(1, {6});
    }
};

TEST(ModuleContainer, LinkedOwnParameterFansOutNormalizedValues)
{
    LinkedFixture mix;
    ASSERT_TRUE(mix.SetParameter(6, 0.3f));
    EXPECT_EQ(mix.GetParameter(6), 0.3f);
    EXPECT_EQ(mix.GetMember<0>().GetParameter(1), 0.3f);
    EXPECT_EQ(mix.GetMember<1>().GetParameter(1), 0.3f);
    EXPECT_EQ(mix.GetMember<0>().GetParameter(0), 0.0f);

    // A plain write sends the normalized value the plain value stands for: 2.5 on 0..10 is 0.25.
    ASSERT_TRUE(mix.SetPlainParameter(6, 2.5f));
    EXPECT_FLOAT_EQ(mix.GetParameter(6), 0.25f);
    EXPECT_FLOAT_EQ(mix.GetMember<0>().GetParameter(1), 0.25f);
    EXPECT_FLOAT_EQ(mix.GetMember<1>().GetParameter(1), 0.25f);

    // Links are followed recursively: own 1 -> own 0 -> both members.
    ASSERT_TRUE(mix.SetParameter(7, 0.8f));
    EXPECT_EQ(mix.GetParameter(6), 0.8f);
    EXPECT_EQ(mix.GetMember<0>().GetParameter(1), 0.8f);
    EXPECT_EQ(mix.GetMember<1>().GetParameter(1), 0.8f);

    // Set-up of a linked own parameter is repeated on every linked index.
    mix.SetParameterDiscreteRange(6, 3, 0.0f, 1.0f);
    EXPECT_EQ(mix.GetMember<1>().Parameter(1).mMappingKind, 17);
    EXPECT_EQ(mix.GetMember<1>().Parameter(1).mUpperBound, 2.0f);
}

TEST(ModuleContainer, CyclicLinksAreRefusedAtSetUp)
{
    LinkedFixture mix;
    EXPECT_THROW(mix.SetParameterLinks(0, {7}), Kestova::CException);
    EXPECT_EQ(mix.GetParameterLinks(0), (std::vector<std::uint32_t>{1, 4})) << "the old list stays";
    EXPECT_THROW(mix.SetParameterLinks(1, {7}), Kestova::CException);
    mix.SetParameter(7, 0.5f); // still ends
    EXPECT_EQ(mix.GetMember<1>().GetParameter(4 - 3), 0.5f);
}

TEST(ModuleContainer, OwnChangedFlagsFollowWritesAndBlocks)
{
    LinkedFixture mix;
    std::array<float, 8> left{}, right{};
    std::array<float*, 2> outputs{left.data(), right.data()};
    Kestova::dsp::ProcessContext context;
    context.mOutputs = outputs.data();
    context.mOutputsNb = 2;
    context.mFrames = 8;

    mix.Process(context); // clears the set-up marks
    EXPECT_FALSE(mix.IsOwnChanged(0));
    mix.SetParameter(6, 0.0f); // same value as stored
    EXPECT_FALSE(mix.IsOwnChanged(0)) << "an equal value leaves a clear flag clear";
    mix.SetParameter(6, 0.5f);
    mix.SetParameter(6, 0.5f);
    EXPECT_TRUE(mix.IsOwnChanged(0)) << "the second, equal write keeps the first one's mark";

    mix.runBlocks = false;
    EXPECT_FALSE(mix.Process(context));
    EXPECT_TRUE(mix.IsOwnChanged(0)) << "a refused block keeps the marks";
    EXPECT_EQ(mix.blocks, 1);

    mix.runBlocks = true;
    context.mOutputsNb = 9; // above the limit of 8
    EXPECT_FALSE(mix.Process(context));
    EXPECT_TRUE(mix.changedAtUpdate[0]);
    EXPECT_FALSE(mix.IsOwnChanged(0)) << "a channel refusal still clears the marks";
    EXPECT_EQ(mix.blocks, 1);
}

TEST(ModuleContainer, ResetSampleRateAndClearReachEveryMember)
{
    LinkedFixture mix;
    mix.SetSampleRate(200000.0f);
    EXPECT_EQ(mix.sampleRateChanges, 0);
    EXPECT_EQ(mix.GetMember<0>().sampleRateChanges, 0);

    mix.SetSampleRate(48000.0f);
    EXPECT_EQ(mix.sampleRateChanges, 1);
    EXPECT_EQ(mix.GetMember<0>().sampleRateChanges, 1);
    EXPECT_EQ(mix.GetMember<1>().sampleRateChanges, 1);
    EXPECT_TRUE(mix.IsOwnChanged(0));
    EXPECT_TRUE(mix.GetMember<1>().IsChanged(2));

    std::array<float, 4> out{};
    std::array<float*, 1> outputs{out.data()};
    Kestova::dsp::ProcessContext context;
    context.mOutputs = outputs.data();
    context.mOutputsNb = 1;
    context.mFrames = 4;
    mix.Process(context);
    EXPECT_FALSE(mix.NeedsUpdate());
    mix.Reset(false);
    EXPECT_TRUE(mix.NeedsUpdate());
    EXPECT_TRUE(mix.GetMember<0>().NeedsUpdate());
    EXPECT_FALSE(mix.IsOwnChanged(0));
    EXPECT_FALSE(mix.GetMember<0>().IsChanged(0));
    mix.Reset(true);
    EXPECT_TRUE(mix.IsOwnChanged(1));
    EXPECT_TRUE(mix.GetMember<0>().IsChanged(0));
}

TEST(ModuleContainer, OwnParameterAtTakesContainerIndices)
{
    LinkedFixture mix;
    EXPECT_EQ(mix.OwnParameterAt(7).mName, "Chain");
    EXPECT_EQ(&mix.OwnParameterAt(6), mix.FindParameter(6));
    EXPECT_EQ(mix.FindParameter(4), &mix.GetMember<1>().Parameter(1));
    EXPECT_EQ(mix.FindParameter(8), nullptr);
    EXPECT_THROW(mix.OwnParameterAt(5), Kestova::CException);
}

} // namespace
