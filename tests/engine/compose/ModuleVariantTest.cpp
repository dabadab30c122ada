#include "ComposeFixtures.h"

#include "engine/compose/ModuleVariant.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Kestova::dsp::ProcessContext;
using ZephTest::CountedUnit;

// Stand-ins for the effects with their parameter counts and input counts (3 shared + own).
struct Bypassed : CountedUnit<1> { Bypassed() : CountedUnit("Bypassed", 3, 2) {} };
struct Plate : CountedUnit<24> { Plate() : CountedUnit("Plate", 10, 2) {} };
struct Delay : CountedUnit<13> { Delay() : CountedUnit("Delay", 10, 2) {} };
struct Chorus : CountedUnit<16> { Chorus() : CountedUnit("Chorus", 5, 2) {} };
struct Flanger : CountedUnit<18> { Flanger() : CountedUnit("Flanger", 5, 2) {} };
struct Phaser : CountedUnit<29> { Phaser() : CountedUnit("Phaser", 6, 2) {} };
struct Overdrive : CountedUnit<7> { Overdrive() : CountedUnit("Overdrive", 6, 2) {} };
struct Compressor : CountedUnit<16> { Compressor() : CountedUnit("Compressor", 6, 2) {} };
struct BitCrusher : CountedUnit<5> { BitCrusher() : CountedUnit("BitCrusher", 5, 2) {} };
struct MultiModeFilter : CountedUnit<6> { MultiModeFilter() : CountedUnit("MultiModeFilter", 5, 2) {} };

using SlotBase = Kestova::dsp::ModuleVariant<3, 2, Bypassed, Plate, Delay, Chorus, Flanger, Phaser, Overdrive,
                                             Compressor, BitCrusher, MultiModeFilter>;

struct Slot : SlotBase
{
    static constexpr std::uint32_t kFirstOwn = 135;
    explicit Slot(std::string name = "FX1") : SlotBase(std::move(name), {"Dry_Wet"}) {}

    void Set(std::uint32_t own, float normalized) { SetParameter(kFirstOwn + own, normalized); }
    template <typename F>
    void ForEachMemberForTest(F&& f)
    {
        ForEachMember(f);
    }
};

// 34 input channels and 2 outputs; input c holds c + frame / 1000 (inputs 0 and 1 a fixed
// level when asked), outputs start as NaN so that any sample not written shows.
struct SlotBlock
{
    std::uint32_t frames;
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    ProcessContext context;

    explicit SlotBlock(std::uint32_t frameCount = 44) : frames(frameCount)
    {
        for (std::uint32_t c = 0; c < 34; ++c) {
            in.emplace_back(frames);
            for (std::uint32_t i = 0; i < frames; ++i)
                in[c][i] = static_cast<float>(c) + static_cast<float>(i) / 1000.0f;
        }
        for (std::uint32_t c = 0; c < 2; ++c)
            out.emplace_back(frames, std::numeric_limits<float>::quiet_NaN());
        for (auto& channel : in)
            inputs.push_back(channel.data());
        for (auto& channel : out)
            outputs.push_back(channel.data());
        context.mInputs = inputs.data();
        context.mInputsNb = 34;
        context.mOutputs = outputs.data();
        context.mOutputsNb = 2;
        context.mFrames = frames;
        context.mTransportFlag = 1;
    }

    void FillOutputs(float value)
    {
        for (auto& channel : out)
            std::fill(channel.begin(), channel.end(), value);
    }
};

TEST(ModuleVariant, LayoutFollowsTheMembers)
{
    auto slot = std::make_unique<Slot>();
    EXPECT_EQ(slot->GetParameterCount(), 140u);
    EXPECT_EQ(slot->GetInputCount(), 34u);
    EXPECT_EQ(slot->GetMaxInputs(), 34u);
    EXPECT_EQ(slot->GetMaxOutputs(), 2u);
    struct Case
    {
        std::uint32_t index;
        const char* expected;
    };
    const Case cases[] = {{0, "FX1_Bypassed_P0"}, {1, "FX1_Plate_P0"},      {38, "FX1_Chorus_P0"},
                          {101, "FX1_Overdrive_P0"}, {135, "FX1_ModuleType"}, {136, "FX1_Bypass"},
                          {137, "FX1_CopyOnBypass"}, {138, "FX1_CrossfadeOnBypass"}, {139, "FX1_Dry_Wet"},
                          {140, "FX1_"}};
    for (const Case& c : cases)
        EXPECT_EQ(slot->GetParameterName(c.index), c.expected) << "index " << c.index;
    EXPECT_EQ(slot->SelectedMember(), 0u);
    slot->Set(Slot::kModuleType, 1.0f);
    EXPECT_EQ(slot->SelectedMember(), 9u);
}

TEST(ModuleVariant, SelectedMemberGetsSharedAndItsOwnInputs)
{
    struct Case
    {
        const char* name;
        float moduleType; // normalized: value v of 10 owns [v/10, (v+1)/10)
        std::vector<std::uint32_t> inputs;
    };
    const Case cases[] = {
        {"chorus", 0.35f, {0, 1, 2, 17, 18}},
        {"bypassed module", 0.0f, {0, 1, 2}},
        {"plate", 0.15f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"phaser", 0.55f, {0, 1, 2, 21, 22, 23}},
        {"multimode filter", 1.0f, {0, 1, 2, 32, 33}},
    };
    for (const Case& c : cases) {
        auto slot = std::make_unique<Slot>();
        slot->Set(Slot::kModuleType, c.moduleType);
        SlotBlock block;
        ASSERT_TRUE(slot->Process(block.context)) << c.name;
        bool found = false;
        slot->ForEachMemberForTest([&](auto& member) {
            if (member.blocks == 0)
                return;
            found = true;
            ASSERT_EQ(member.lastInputsNb, c.inputs.size()) << c.name;
            for (std::size_t i = 0; i < c.inputs.size(); ++i)
                EXPECT_EQ(member.lastInputs[i], block.in[c.inputs[i]].data()) << c.name << " input " << i;
        });
        EXPECT_TRUE(found) << c.name;
        EXPECT_EQ(block.out[1][5], block.in[0][5]) << c.name << ": the member wrote the outputs";
    }
    auto slot = std::make_unique<Slot>();
    slot->Set(Slot::kModuleType, 0.35f);
    SlotBlock block;
    slot->Process(block.context);
    EXPECT_EQ(slot->GetMember<3>().blocks, 1);
    EXPECT_EQ(slot->GetMember<4>().blocks, 0) << "unselected members cost nothing";
}

TEST(ModuleVariant, BypassWithCopyPassesTheInputBitExact)
{
    auto slot = std::make_unique<Slot>();
    slot->SetSampleRate(44100.0f);
    slot->Set(Slot::kModuleType, 0.35f);
    slot->Set(Slot::kCopyOnBypass, 1.0f);
    slot->Set(Slot::kBypass, 1.0f);
    SlotBlock block;
    block.in[0][7] = 0.1f + 1e-9f; // values that a (1 - g) x in + g x out mix with g = 0 must keep
    block.in[1][9] = -3.3333333f;
    ASSERT_TRUE(slot->Process(block.context));
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t i = 0; i < block.frames; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(block.out[c][i]), std::bit_cast<std::uint32_t>(block.in[c][i]))
                << "channel " << c << " frame " << i;
    EXPECT_EQ(slot->GetMember<3>().blocks, 0) << "the selected member does not run";
}

TEST(ModuleVariant, BypassWithoutCopyIsExactSilence)
{
    auto slot = std::make_unique<Slot>();
    slot->SetSampleRate(44100.0f);
    slot->Set(Slot::kBypass, 1.0f);
    for (const float stale : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 5.0f}) {
        SlotBlock block;
        block.FillOutputs(stale);
        ASSERT_TRUE(slot->Process(block.context));
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < block.frames; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(block.out[c][i]), 0u)
                    << "stale " << stale << " channel " << c << " frame " << i;
    }
    EXPECT_EQ(slot->GetMember<0>().blocks, 0);
}

TEST(ModuleVariant, CrossfadeRampsOverFiftyMillisecondsWithTheMemberRunning)
{
    auto slot = std::make_unique<Slot>();
    slot->Set(Slot::kModuleType, 0.35f); // chorus
    slot->SetParameter(38, 1.0f); // chorus P0: the member doubles input 0
    slot->Set(Slot::kCopyOnBypass, 1.0f);
    slot->Set(Slot::kCrossfadeOnBypass, 1.0f);
    slot->SetSampleRate(44100.0f); // ends in a reset: gain 1 (crossfade on, not bypassed)
    EXPECT_EQ(slot->GetCrossfadeGain(), 1.0f);

    const auto levelBlock = [] {
        auto block = std::make_unique<SlotBlock>(44);
        for (std::uint32_t c = 0; c < 2; ++c)
            std::fill(block->in[c].begin(), block->in[c].end(), 0.5f);
        return block;
    };
    {
        auto block = levelBlock();
        slot->Process(block->context);
        EXPECT_EQ(block->out[0][0], 1.0f) << "the member's output";
    }
    const int blocksBefore = slot->GetMember<3>().blocks;

    slot->Set(Slot::kBypass, 1.0f);
    constexpr std::uint32_t kRampSamples = 2205; // 0.05 s at 44100 Hz
    std::uint32_t sample = 0;
    int rampBlocks = 0;
    float worst = 0.0f;
    while (sample < kRampSamples) {
        auto block = levelBlock();
        ASSERT_TRUE(slot->Process(block->context));
        ++rampBlocks;
        for (std::uint32_t i = 0; i < block->frames; ++i, ++sample) {
            const float measuredGain = 2.0f * block->out[0][i] - 1.0f; // out = 0.5 (1 - g) + 1.0 g
            const float expected = sample + 1 >= kRampSamples ? 0.0f : 1.0f - static_cast<float>(sample + 1) / kRampSamples;
            worst = std::max(worst, std::fabs(measuredGain - expected));
        }
    }
    EXPECT_LT(worst, 5e-4f) << "largest gain error on the ramp";
    EXPECT_EQ(rampBlocks, 51);
    EXPECT_EQ(slot->GetMember<3>().blocks - blocksBefore, 51) << "the member runs for the whole ramp";
    EXPECT_EQ(slot->GetCrossfadeGain(), 0.0f);
    EXPECT_FALSE(slot->IsCrossfading());

    auto after = levelBlock();
    slot->Process(after->context);
    EXPECT_EQ(slot->GetMember<3>().blocks - blocksBefore, 51) << "the member stops once the ramp ended";
    EXPECT_EQ(after->out[0][10], 0.5f);
}

TEST(ModuleVariant, UnbypassResetsTheSelectedMemberBeforeItsBlock)
{
    auto slot = std::make_unique<Slot>();
    slot->Set(Slot::kModuleType, 0.35f);
    SlotBlock block;
    slot->Process(block.context);
    Chorus& chorus = slot->GetMember<3>();
    const int resets = chorus.resets;
    EXPECT_EQ(resets, 1) << "a newly selected member starts clean";

    slot->Set(Slot::kBypass, 1.0f);
    slot->Process(block.context);
    EXPECT_EQ(chorus.resets, resets) << "bypassing does not reset";
    slot->Set(Slot::kBypass, 0.0f);
    slot->Process(block.context);
    EXPECT_EQ(chorus.resets, resets + 1);
    EXPECT_FALSE(chorus.NeedsUpdate()) << "and then ran its block";
    EXPECT_EQ(chorus.blocks, 2);
    EXPECT_EQ(slot->GetMember<5>().resets, 0) << "other members are not reset";
}

TEST(ModuleVariant, SwitchingModuleTypeKeepsMemberParameters)
{
    auto slot = std::make_unique<Slot>();
    slot->Set(Slot::kModuleType, 0.35f);
    slot->SetParameter(40, 0.7f); // chorus P2, written while selected
    slot->SetParameter(72, 0.2f); // phaser P0, written while not selected
    SlotBlock block;
    slot->Process(block.context);
    slot->Set(Slot::kModuleType, 0.55f);
    slot->Process(block.context);
    EXPECT_EQ(slot->GetMember<5>().blocks, 1);
    slot->Set(Slot::kModuleType, 0.35f);
    slot->Process(block.context);
    EXPECT_EQ(slot->GetParameter(40), 0.7f);
    EXPECT_EQ(slot->GetParameter(72), 0.2f);
    EXPECT_EQ(slot->GetMember<3>().blocks, 2);
}

TEST(ModuleVariant, OnlyThirtyFourInputsAreAccepted)
{
    struct Case
    {
        const char* name;
        std::uint32_t inputs;
        std::uint32_t outputs;
        bool accepted;
    };
    const Case cases[] = {
        {"34 inputs", 34, 2, true},     {"33 inputs", 33, 2, false}, {"35 inputs", 35, 2, false},
        {"no inputs", 0, 2, false},     {"1 output", 34, 1, false},
    };
    for (const Case& c : cases) {
        auto slot = std::make_unique<Slot>();
        SlotBlock block;
        block.context.mInputsNb = c.inputs;
        block.context.mOutputsNb = c.outputs;
        EXPECT_EQ(slot->Process(block.context), c.accepted) << c.name;
        EXPECT_EQ(std::isnan(block.out[0][0]), !c.accepted) << c.name << ": refused blocks write nothing";
        EXPECT_EQ(slot->GetMember<0>().blocks, c.accepted ? 1 : 0) << c.name;
    }
}

TEST(ModuleVariant, BlocksLongerThanTheGainBufferAreMixedInPieces)
{
    auto slot = std::make_unique<Slot>();
    slot->SetSampleRate(44100.0f); // 44 gains
    slot->Set(Slot::kCopyOnBypass, 1.0f);
    slot->Set(Slot::kBypass, 1.0f);
    SlotBlock block(100);
    ASSERT_TRUE(slot->Process(block.context));
    EXPECT_EQ(block.out[0], block.in[0]);
    EXPECT_EQ(block.out[1], block.in[1]);
}

} // namespace
