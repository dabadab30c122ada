#include "ComposeFixtures.h"

#include "engine/compose/ModuleCloner.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using Kestova::dsp::ProcessContext;
using ZephTest::CountedUnit;
using ZephTest::TestContainer;

// Order in which voice copies ran, across all copies of a test.
std::vector<const void*> gRunOrder;

// A voice module with the channel counts of an oscillator (21 in, 5 out) that records the
// slice of the section's channel lists it was given.
class VoiceCopy : public Kestova::dsp::UnitModule
{
public:
    VoiceCopy() : UnitModule("Osc", 21, 5, {"Wave", "Level", "Freq1", "Freq2"})
    {
        InitParameter(2, 1, 0.0f, 10.0f, 1.0f, 0.5f, false);
    }

    bool answer = true;
    int blocks = 0;
    int updates = 0;
    float** inputs = nullptr;
    float** outputs = nullptr;
    std::uint32_t inputsNb = 0;
    std::uint32_t outputsNb = 0;
    std::uint32_t frames = 0;
    float tempo = 0.0f;

protected:
    void OnSampleRateChanged(float) override {}
    void OnReset(bool) override {}
    bool UpdateParameters(const ProcessContext&) override
    {
        ++updates;
        return true;
    }
    bool DoProcess(const ProcessContext& context) override
    {
        gRunOrder.push_back(this);
        ++blocks;
        inputs = context.mInputs;
        outputs = context.mOutputs;
        inputsNb = context.mInputsNb;
        outputsNb = context.mOutputsNb;
        frames = context.mFrames;
        tempo = context.mTempo;
        for (std::uint32_t channel = 0; channel < context.mOutputsNb; ++channel)
            for (std::uint32_t frame = 0; frame < context.mFrames; ++frame)
                context.mOutputs[channel][frame] = context.mInputs[channel][frame] + 1.0f;
        return answer;
    }
};

using OscSection = Kestova::engine::ModuleCloner<VoiceCopy>;

// Channel storage for a whole section: 16 x 21 inputs, 16 x 5 outputs of 8 frames.
struct SectionBlock
{
    static constexpr std::uint32_t kFrames = 8;
    std::vector<std::array<float, kFrames>> in = std::vector<std::array<float, kFrames>>(336);
    std::vector<std::array<float, kFrames>> out = std::vector<std::array<float, kFrames>>(80);
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    ProcessContext context;

    SectionBlock()
    {
        for (std::uint32_t c = 0; c < in.size(); ++c) {
            in[c].fill(static_cast<float>(c));
            inputs.push_back(in[c].data());
        }
        for (auto& channel : out) {
            channel.fill(-1.0f);
            outputs.push_back(channel.data());
        }
        context.mInputs = inputs.data();
        context.mInputsNb = 336;
        context.mOutputs = outputs.data();
        context.mOutputsNb = 80;
        context.mFrames = kFrames;
        context.mTempo = 133.0f;
    }
};

TEST(ModuleCloner, LimitsAndTableComeFromCopyZero)
{
    OscSection section;
    EXPECT_EQ(section.GetMaxInputs(), 336u);
    EXPECT_EQ(section.GetMaxOutputs(), 80u);
    EXPECT_EQ(section.GetParameterCount(), 4u);
    EXPECT_EQ(section.FindParameter(2)->mUpperBound, 10.0f);
    EXPECT_EQ(section.GetParameterName(2), "Osc_Freq1");
    Kestova::engine::ModuleCloner<VoiceCopy> named("Section");
    EXPECT_EQ(named.GetParameterName(3), "Section_Osc_Freq2");
}

TEST(ModuleCloner, SetParameterReachesAllSixteenCopies)
{
    OscSection section;
    ASSERT_TRUE(section.SetParameter(3, 0.375f));
    for (std::uint32_t voice = 0; voice < 16; ++voice) {
        EXPECT_EQ(section.GetCopy(voice).GetParameter(3), 0.375f) << "voice " << voice;
        EXPECT_TRUE(section.GetCopy(voice).IsChanged(3)) << "voice " << voice;
    }
    EXPECT_EQ(section.GetParameter(3), 0.375f);
    EXPECT_TRUE(section.IsChanged(3));

    // A plain write reaches every copy's plain value and the own entry.
    ASSERT_TRUE(section.SetPlainParameter(2, 2.5f));
    for (std::uint32_t voice = 0; voice < 16; ++voice)
        EXPECT_EQ(section.GetCopy(voice).GetPlain(2), 2.5f) << "voice " << voice;
    EXPECT_FLOAT_EQ(section.GetParameter(2), 0.25f);
}

// Two envelopes of nine parameters exposing only the first fourteen.
struct Envelopes : TestContainer<CountedUnit<9>, CountedUnit<9>>
{
    static constexpr std::uint32_t kClonedParameterCount = 14;
    Envelopes() : TestContainer("", {}, "Env1", "Env2") {}
};

TEST(ModuleCloner, IndicesAtOrPastTheExposedCountAreRefused)
{
    struct Case
    {
        const char* name;
        std::uint32_t index;
        bool accepted;
    };
    const Case cases[] = {
        {"first", 0, true},
        {"Env2 parameter 0", 9, true},
        {"last exposed: Env2 parameter 4", 13, true},
        {"first hidden", 14, false},
        {"Env2 parameter 8", 17, false},
        {"far outside", 0xFFFFFFFFu, false},
    };
    auto section = std::make_unique<Kestova::engine::ModuleCloner<Envelopes>>();
    ASSERT_EQ(section->GetParameterCount(), 14u);
    for (const Case& c : cases) {
        EXPECT_EQ(section->SetParameter(c.index, 0.5f), c.accepted) << c.name;
        EXPECT_EQ(section->SetPlainParameter(c.index, 0.5f), c.accepted) << c.name;
    }
    EXPECT_EQ(section->GetCopy(15).GetMember<1>().GetParameter(4), 0.5f);
    EXPECT_EQ(section->GetCopy(15).GetMember<1>().GetParameter(5), 0.0f) << "hidden parameters keep their value";
    EXPECT_EQ(section->GetParameterName(13), "Env2_P4");
}

TEST(ModuleCloner, ProcessSlicesTheChannelListsSixteenWays)
{
    OscSection section;
    SectionBlock block;
    gRunOrder.clear();
    ASSERT_TRUE(section.Process(block.context));
    ASSERT_EQ(gRunOrder.size(), 16u);
    for (std::uint32_t voice = 0; voice < 16; ++voice) {
        const VoiceCopy& copy = section.GetCopy(voice);
        EXPECT_EQ(gRunOrder[voice], &copy) << "voice " << voice;
        EXPECT_EQ(copy.inputs, block.inputs.data() + voice * 21) << "voice " << voice;
        EXPECT_EQ(copy.outputs, block.outputs.data() + voice * 5) << "voice " << voice;
        EXPECT_EQ(copy.inputsNb, 21u);
        EXPECT_EQ(copy.outputsNb, 5u);
        EXPECT_EQ(copy.frames, SectionBlock::kFrames);
        EXPECT_EQ(copy.tempo, 133.0f);
    }
    // Voice 5 reads inputs 105..125 and writes outputs 25..29.
    for (std::uint32_t j = 0; j < 5; ++j)
        EXPECT_EQ(block.out[25 + j][3], static_cast<float>(105 + j) + 1.0f) << "output " << 25 + j;
    EXPECT_EQ(section.GetCopy(5).inputs[20], block.in[125].data());
}

TEST(ModuleCloner, WrongChannelCountsRunNoCopy)
{
    struct Case
    {
        const char* name;
        std::uint32_t inputs;
        std::uint32_t outputs;
    };
    const Case cases[] = {
        {"335 inputs", 335, 80},
        {"79 outputs", 336, 79},
        {"no channels", 0, 0},
        {"337 inputs (above the limit)", 337, 80},
    };
    for (const Case& c : cases) {
        OscSection section;
        SectionBlock block;
        block.context.mInputsNb = c.inputs;
        block.context.mOutputsNb = c.outputs;
        gRunOrder.clear();
        EXPECT_FALSE(section.Process(block.context)) << c.name;
        const std::array<std::uint32_t, 2> voices{3, 0};
        EXPECT_FALSE(section.ProcessVoices(block.context, voices)) << c.name;
        EXPECT_TRUE(gRunOrder.empty()) << c.name << ": " << gRunOrder.size() << " copies ran";
        EXPECT_EQ(block.out[0][0], -1.0f) << c.name;
    }
}

TEST(ModuleCloner, ProcessVoicesRunsTheListedCopiesInListOrder)
{
    OscSection section;
    SectionBlock block;
    section.SetParameter(1, 0.5f);
    gRunOrder.clear();
    const std::array<std::uint32_t, 2> voices{3, 0};
    ASSERT_TRUE(section.ProcessVoices(block.context, voices));
    ASSERT_EQ(gRunOrder.size(), 2u);
    EXPECT_EQ(gRunOrder[0], &section.GetCopy(3));
    EXPECT_EQ(gRunOrder[1], &section.GetCopy(0));
    EXPECT_FALSE(section.GetCopy(3).IsChanged(1));
    EXPECT_FALSE(section.GetCopy(0).IsChanged(1));
    EXPECT_FALSE(section.IsChanged(1));
    for (std::uint32_t voice = 0; voice < 16; ++voice) {
        if (voice == 0 || voice == 3)
            continue;
        const VoiceCopy& copy = section.GetCopy(voice);
        EXPECT_EQ(copy.blocks, 0) << "voice " << voice;
        EXPECT_EQ(copy.updates, 0) << "voice " << voice;
        EXPECT_TRUE(copy.IsChanged(1)) << "voice " << voice << " keeps its changed flag";
        EXPECT_TRUE(copy.NeedsUpdate()) << "voice " << voice;
        for (std::uint32_t j = 0; j < 5; ++j)
            EXPECT_EQ(block.out[voice * 5 + j][0], -1.0f) << "voice " << voice << " output " << j;
    }
    EXPECT_EQ(block.out[15][0], 64.0f) << "voice 3 wrote its first output from input 63";

    const std::array<std::uint32_t, 0> none{};
    EXPECT_TRUE(section.ProcessVoices(block.context, none)) << "an empty list answers true";
    const std::array<std::uint32_t, 2> outside{16, 1};
    gRunOrder.clear();
    EXPECT_FALSE(section.ProcessVoices(block.context, outside)) << "voice 16 does not exist";
    ASSERT_EQ(gRunOrder.size(), 1u);
    EXPECT_EQ(gRunOrder[0], &section.GetCopy(1));
}

TEST(ModuleCloner, OneRefusingCopyFailsTheBlockButTheRestStillRun)
{
    OscSection section;
    SectionBlock block;
    section.GetCopy(4).answer = false;
    gRunOrder.clear();
    EXPECT_FALSE(section.Process(block.context));
    EXPECT_EQ(gRunOrder.size(), 16u);
    EXPECT_EQ(section.GetCopy(15).blocks, 1);
}

TEST(ModuleCloner, SetUpAndResetsReachEveryCopy)
{
    OscSection section;
    section.InitParameter(1, 1, -2.0f, 9.0f, 1.0f, 0.5f, false);
    section.SetParameterDiscreteRange(0, 8, 1.0f, 1.0f);
    for (std::uint32_t voice = 0; voice < 16; ++voice) {
        EXPECT_EQ(section.GetCopy(voice).Parameter(1).mLowerBound, -2.0f) << "voice " << voice;
        EXPECT_EQ(section.GetCopy(voice).Parameter(0).mUpperBound, 8.0f) << "voice " << voice;
    }
    EXPECT_EQ(section.FindParameter(1)->mUpperBound, 9.0f);
    EXPECT_TRUE(section.IsChanged(1));
    section.InitParameter(4, 1, 0.0f, 1.0f, 1.0f, 0.5f, false); // ignored

    SectionBlock block;
    section.Process(block.context);
    section.SetSampleRate(200000.0f);
    EXPECT_FALSE(section.GetCopy(9).NeedsUpdate());
    section.SetSampleRate(48000.0f);
    EXPECT_TRUE(section.GetCopy(9).NeedsUpdate());
    EXPECT_TRUE(section.GetCopy(9).IsChanged(3));
    EXPECT_TRUE(section.IsChanged(3));
}

// The section's changed flags: set by every kind of write that changes a value (and only by
// those), seen by the block's parameter update, and all clear after each block, also after
// blocks in which nothing was written.
TEST(ModuleCloner, ChangedFlagsLastExactlyUntilTheNextBlock)
{
    OscSection section;
    SectionBlock block;
    const auto noneChanged = [&section] {
        for (std::uint32_t j = 0; j < section.GetParameterCount(); ++j)
            if (section.IsChanged(j))
                return false;
        return true;
    };
    struct Step
    {
        const char* name;
        void (*write)(OscSection&, int round);
        int changed; // the index marked, -1 none, 4 all
    };
    const std::vector<Step> steps = {
        {"nothing", [](OscSection&, int) {}, -1},
        {"normalized write",
         [](OscSection& s, int r) { s.SetParameter(1, 0.25f + 0.125f * static_cast<float>(r)); }, 1},
        {"the same normalized value",
         [](OscSection& s, int r) { s.SetParameter(1, 0.25f + 0.125f * static_cast<float>(r)); }, -1},
        {"plain write", [](OscSection& s, int r) { s.SetPlainParameter(2, 7.0f - static_cast<float>(r)); }, 2},
        {"the same plain value",
         [](OscSection& s, int r) { s.SetPlainParameter(2, 7.0f - static_cast<float>(r)); }, -1},
        {"mapping", [](OscSection& s, int) { s.InitParameter(3, 1, 0.0f, 2.0f, 1.0f, 0.5f, false); }, 3},
        {"discrete range", [](OscSection& s, int) { s.SetParameterDiscreteRange(0, 4, 0.0f, 1.0f); }, 0},
        {"reset marking all", [](OscSection& s, int) { s.Reset(true); }, 4},
        {"reset marking none", [](OscSection& s, int) { s.Reset(false); }, -1},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.write(section, round);
            for (std::uint32_t j = 0; j < section.GetParameterCount(); ++j)
                EXPECT_EQ(section.IsChanged(j), step.changed == 4 || step.changed == static_cast<int>(j))
                    << "parameter " << j;
            const std::array<std::uint32_t, 2> voices{2, 7};
            if (round == 1)
                section.ProcessVoices(block.context, voices);
            else
                section.Process(block.context);
            EXPECT_TRUE(noneChanged()) << "after the block";
        }
    }
}

} // namespace
