#include "engine/compose/ModuleSpreader.h"

#include "engine/framework/UnitModule.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Kestova::dsp::ProcessContext;
using Kestova::Processor::ModuleSpreader;
using Kestova::Processor::SpreadTarget;

std::vector<std::string> CopyNames(std::vector<std::string> leading, std::uint32_t total)
{
    for (std::uint32_t i = static_cast<std::uint32_t>(leading.size()); i < total; ++i)
        leading.push_back("P" + std::to_string(i));
    return leading;
}

// A voice module that records, per block, the channels it was given, the first value of each
// input and the normalized value of each spread target as the block ran. Each output channel j
// gets the value 100 x (copy id) + j.
template <std::uint32_t kInputs, std::uint32_t kOutputs>
class RecordingCopy : public Kestova::dsp::UnitModule
{
public:
    RecordingCopy(std::string name, std::vector<std::string> names) : UnitModule(std::move(name), kInputs, kOutputs, names)
    {
    }

    float id = 1.0f;
    int blocks = 0;
    std::array<float*, kInputs> inputs{};
    std::array<float*, kOutputs> outputs{};
    std::array<float, kInputs> firstValues{};
    std::array<float, 4> parametersInBlock{};

protected:
    void OnSampleRateChanged(float) override {}
    void OnReset(bool) override {}
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override
    {
        ++blocks;
        for (std::uint32_t i = 0; i < kInputs; ++i) {
            inputs[i] = context.mInputs[i];
            firstValues[i] = context.mInputs[i] ? context.mInputs[i][0] : -1.0f;
        }
        for (std::uint32_t i = 0; i < parametersInBlock.size() && i < GetParameterCount(); ++i)
            parametersInBlock[i] = GetParameter(i);
        for (std::uint32_t j = 0; j < kOutputs; ++j) {
            outputs[j] = context.mOutputs[j];
            for (std::uint32_t frame = 0; frame < context.mFrames; ++frame)
                context.mOutputs[j][frame] = 100.0f * id + static_cast<float>(j);
        }
        return true;
    }
};

struct OscCopy : RecordingCopy<12, 3>
{
    explicit OscCopy(std::string name) : RecordingCopy(std::move(name), CopyNames({"KeyCV1", "KeyCV2", "Freq1", "Freq2"}, 21)) {}
};
struct FilterCopy : RecordingCopy<6, 1>
{
    explicit FilterCopy(std::string name) : RecordingCopy(std::move(name), CopyNames({"Freq"}, 6)) {}
};

constexpr std::uint32_t kFreq1 = 2, kFreq2 = 3, kAmount1 = 21, kAmount2 = 22, kGlobal = 23, kActivated = 24;

// The oscillator layout: B has 4 inputs and 2 outputs of its own; targets Freq1 (input 0) and
// Freq2 (input 1); amounts over -0.03..0.03.
struct OscSpreader : ModuleSpreader<OscCopy, 4, 2, 2>
{
    OscSpreader() : ModuleSpreader("Osc", {SpreadTarget{kFreq1, 0}, SpreadTarget{kFreq2, 1}})
    {
        GetCopyA().id = 1.0f;
        GetCopyB().id = 2.0f;
        InitParameter(kAmount1, 5, -0.03f, 0.03f, 1.0f, 0.5f, false);
        InitParameter(kAmount2, 5, -0.03f, 0.03f, 1.0f, 0.5f, false);
    }
};

// The filter layout: target Freq (input 2), amounts over -1..1, amount 1 at its top.
struct FilterSpreader : ModuleSpreader<FilterCopy, 3, 1, 1>
{
    static constexpr std::uint32_t kAmount = 6, kGlobalAmount = 7;
    FilterSpreader() : ModuleSpreader("Filter", {SpreadTarget{0, 2}})
    {
        GetCopyA().id = 1.0f;
        GetCopyB().id = 2.0f;
        InitParameter(kAmount, 5, -1.0f, 1.0f, 1.0f, 0.5f, false);
        InitParameter(kGlobalAmount, 5, -1.0f, 1.0f, 1.0f, 0.5f, false);
        SetParameter(kAmount, 1.0f);
    }
};

template <std::uint32_t kInputs, std::uint32_t kOutputs>
struct Block
{
    static constexpr std::uint32_t kFrames = 4;
    std::array<std::array<float, kFrames>, kInputs> in{};
    std::array<std::array<float, kFrames>, kOutputs> out{};
    std::array<float*, kInputs> inputs{};
    std::array<float*, kOutputs> outputs{};
    ProcessContext context;

    Block()
    {
        for (std::uint32_t c = 0; c < kInputs; ++c) {
            in[c].fill(0.0f);
            in[c][0] = 0.001f * static_cast<float>(c); // distinct, not 0 only on the unread ones
            inputs[c] = in[c].data();
        }
        for (std::uint32_t c = 0; c < kOutputs; ++c) {
            out[c].fill(-1.0f);
            outputs[c] = out[c].data();
        }
        context.mInputs = inputs.data();
        context.mInputsNb = kInputs;
        context.mOutputs = outputs.data();
        context.mOutputsNb = kOutputs;
        context.mFrames = kFrames;
    }
};

struct OscBlock : Block<21, 5>
{
    OscBlock()
    {
        for (std::uint32_t c = 16; c < 19; ++c)
            in[c][0] = 0.0f; // no modulation of the global amount or the amounts
    }
};
struct FilterBlock : Block<13, 2>
{
    FilterBlock()
    {
        in[9][0] = 0.0f;
        in[10][0] = 0.0f;
    }
};

TEST(ModuleSpreader, LayoutAndNames)
{
    OscSpreader osc;
    EXPECT_EQ(osc.GetMaxInputs(), 21u);
    EXPECT_EQ(osc.GetMaxOutputs(), 5u);
    EXPECT_EQ(osc.GetParameterCount(), 25u);
    FilterSpreader filter;
    EXPECT_EQ(filter.GetMaxInputs(), 13u);
    EXPECT_EQ(filter.GetMaxOutputs(), 2u);
    EXPECT_EQ(filter.GetParameterCount(), 9u);

    struct Case
    {
        std::uint32_t index;
        const char* expected;
    };
    const Case cases[] = {{2, "Osc_Freq1"},           {20, "Osc_P20"},
                          {21, "Osc_SpreadAmount1"},  {22, "Osc_SpreadAmount2"},
                          {23, "Osc_SpreadGlobalAmount"}, {24, "Osc_Spread_Activated"},
                          {25, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(osc.GetParameterName(c.index), c.expected) << "index " << c.index;
    EXPECT_EQ(osc.FindParameter(kGlobal)->mLowerBound, -0.25f);
    EXPECT_EQ(osc.FindParameter(kAmount1)->GetPlain(), -0.03f);
}

TEST(ModuleSpreader, TargetsAreSpreadSymmetrically)
{
    struct Case
    {
        const char* name;
        float global;
        float freq1;
        float expectedA;
        float expectedB;
    };
    const Case cases[] = {
        {"positive global amount", 0.25f, 0.5f, 0.4925f, 0.5075f},
        {"negative global amount swaps", -0.25f, 0.5f, 0.5075f, 0.4925f},
        {"A clamps at 0", 0.25f, 0.0f, 0.0f, 0.0075f},
        {"B clamps at 1", 0.25f, 1.0f, 0.9925f, 1.0f},
    };
    for (const Case& c : cases) {
        OscSpreader osc;
        osc.SetPlainParameter(kAmount1, 0.03f);
        osc.SetPlainParameter(kGlobal, c.global);
        ASSERT_TRUE(osc.SetParameter(kFreq1, c.freq1));
        EXPECT_FLOAT_EQ(osc.GetCopyA().GetParameter(kFreq1), c.expectedA) << c.name;
        EXPECT_FLOAT_EQ(osc.GetCopyB().GetParameter(kFreq1), c.expectedB) << c.name;
        EXPECT_EQ(osc.GetParameter(kFreq1), c.freq1) << c.name << ": the own table keeps the common value";
        EXPECT_EQ(osc.GetCopyA().GetParameter(kFreq2), 0.0f) << c.name << ": Freq2 is not touched by amount 1";
    }
    OscSpreader osc;
    osc.SetParameter(7, 0.3f);
    EXPECT_EQ(osc.GetCopyA().GetParameter(7), 0.3f) << "a parameter that is no target";
    EXPECT_EQ(osc.GetCopyB().GetParameter(7), 0.3f);
    EXPECT_FALSE(osc.SetParameter(25, 0.3f));
}

TEST(ModuleSpreader, AmountAndGlobalWritesRespreadImmediately)
{
    FilterSpreader filter;
    filter.SetParameter(0, 0.5f);
    const float beforeA = filter.GetCopyA().GetParameter(0);
    filter.SetPlainParameter(FilterSpreader::kGlobalAmount, 0.2f);
    EXPECT_EQ(filter.GetCopyA().GetParameter(0), beforeA) << "a plain amount write changes only the own table";
    // The worked example: amount 1 at plain 1, global at plain 0.2, Freq 0.5 -> 0.3 / 0.7.
    filter.SetParameter(0, 0.5f);
    EXPECT_NEAR(filter.GetCopyA().GetParameter(0), 0.3f, 1e-6f);
    EXPECT_NEAR(filter.GetCopyB().GetParameter(0), 0.7f, 1e-6f);
    // An amount write at normalized 0.5 (plain 0) collapses the spread.
    filter.SetParameter(FilterSpreader::kAmount, 0.5f);
    EXPECT_NEAR(filter.GetCopyA().GetParameter(0), 0.5f, 1e-6f);
    EXPECT_NEAR(filter.GetCopyB().GetParameter(0), 0.5f, 1e-6f);
    filter.SetParameter(FilterSpreader::kAmount, 1.0f);
    // A global write at normalized 0 (plain -1) swaps and widens: 0.5 + 1 / 0.5 - 1, clamped.
    filter.SetParameter(FilterSpreader::kGlobalAmount, 0.0f);
    EXPECT_EQ(filter.GetCopyA().GetParameter(0), 1.0f);
    EXPECT_EQ(filter.GetCopyB().GetParameter(0), 0.0f);
    EXPECT_NEAR(filter.GetExcessA(0), 0.5f, 1e-6f) << "the part of A's value above 1";
    EXPECT_EQ(filter.GetExcessB(0), 0.0f) << "nothing is carried below 0";
}

TEST(ModuleSpreader, ExcessAboveOneRidesOnTheOwnInputForOneBlock)
{
    FilterSpreader filter;
    filter.SetPlainParameter(FilterSpreader::kGlobalAmount, 0.2f);
    filter.SetParameter(0, 0.9f);
    EXPECT_EQ(filter.GetCopyB().GetParameter(0), 1.0f);
    EXPECT_EQ(filter.GetExcessB(0), 0.0f) << "a target write records no excess";

    FilterBlock block;
    const float original8 = block.in[8][0];
    const float original2 = block.in[2][0];
    ASSERT_TRUE(filter.Process(block.context));
    const FilterCopy& b = filter.GetCopyB();
    EXPECT_EQ(b.inputs[2], block.in[8].data()) << "B's input 2 is spreader input 8";
    EXPECT_NEAR(b.firstValues[2] - original8, 0.1f, 1e-5f) << "B saw the excess";
    EXPECT_EQ(filter.GetCopyA().firstValues[2], original2) << "A has no excess";
    EXPECT_EQ(block.in[8][0], original8) << "the caller's value is restored exactly";
    EXPECT_EQ(block.in[2][0], original2);
    EXPECT_NEAR(filter.GetExcessB(0), 0.1f, 1e-5f) << "the restoring global write records it for the next block";

    FilterBlock next;
    filter.Process(next.context);
    EXPECT_NEAR(filter.GetCopyB().firstValues[2] - next.in[8][0], 0.1f, 1e-5f) << "carried again while it lasts";

    filter.SetParameter(0, 0.5f);
    filter.SetParameter(FilterSpreader::kGlobalAmount, filter.GetParameter(FilterSpreader::kGlobalAmount));
    FilterBlock third;
    filter.Process(third.context);
    EXPECT_EQ(filter.GetExcessB(0), 0.0f) << "no excess once the spread value fits";
    EXPECT_NEAR(filter.GetCopyB().parametersInBlock[0], 0.7f, 1e-6f);
    EXPECT_EQ(filter.GetCopyB().firstValues[2], third.in[8][0]);
}

TEST(ModuleSpreader, ChannelLayoutOfBothCopies)
{
    OscSpreader osc;
    OscBlock block;
    ASSERT_TRUE(osc.Process(block.context));
    const OscCopy& a = osc.GetCopyA();
    const OscCopy& b = osc.GetCopyB();
    for (std::uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(a.inputs[i], block.in[i].data()) << "A input " << i;
        EXPECT_EQ(b.inputs[i], block.in[i < 4 ? 12 + i : i].data()) << "B input " << i;
    }
    EXPECT_EQ(block.out[0][0], 100.0f);
    EXPECT_EQ(block.out[1][0], 101.0f);
    EXPECT_EQ(block.out[2][0], 202.0f) << "B's output 2 lands on the channel A wrote first";
    EXPECT_EQ(block.out[3][0], 200.0f);
    EXPECT_EQ(block.out[4][0], 201.0f);
}

TEST(ModuleSpreader, AmountModulationLastsOneBlock)
{
    OscSpreader osc;
    osc.SetPlainParameter(kGlobal, 0.25f);
    osc.SetParameter(kAmount1, 0.5f); // plain 0: no spread
    osc.SetParameter(kFreq1, 0.5f);
    EXPECT_FLOAT_EQ(osc.GetCopyA().GetParameter(kFreq1), 0.5f);

    OscBlock unmodulated;
    osc.Process(unmodulated.context);
    EXPECT_FLOAT_EQ(osc.GetCopyA().parametersInBlock[kFreq1], 0.5f) << "modulation input exactly 0";

    OscBlock modulated;
    modulated.in[17][0] = 0.5f; // amount 1 -> normalized 1, plain 0.03
    osc.Process(modulated.context);
    EXPECT_NEAR(osc.GetCopyA().parametersInBlock[kFreq1], 0.4925f, 1e-6f);
    EXPECT_NEAR(osc.GetCopyB().parametersInBlock[kFreq1], 0.5075f, 1e-6f);
    EXPECT_EQ(osc.GetParameter(kAmount1), 0.5f) << "the amount reads unmodulated after the block";
    EXPECT_FLOAT_EQ(osc.GetCopyA().GetParameter(kFreq1), 0.5f) << "copies hold the unmodulated spread";

    OscBlock globalModulated;
    globalModulated.in[16][0] = -1.0f; // global -> normalized 0, plain -0.25
    osc.SetParameter(kAmount1, 1.0f);
    osc.Process(globalModulated.context);
    EXPECT_NEAR(osc.GetCopyA().parametersInBlock[kFreq1], 0.5075f, 1e-6f);
    EXPECT_NEAR(osc.GetCopyA().GetParameter(kFreq1), 0.4925f, 1e-6f);
}

TEST(ModuleSpreader, InactiveRunsOnlyCopyA)
{
    OscSpreader osc;
    osc.SetPlainParameter(kAmount1, 0.03f);
    osc.SetPlainParameter(kGlobal, 0.25f);
    osc.SetParameter(kFreq1, 0.5f);
    ASSERT_TRUE(osc.SetParameter(kActivated, 0.0f));
    EXPECT_FALSE(osc.IsActive());
    EXPECT_EQ(osc.GetCopyA().GetParameter(kFreq1), 0.5f) << "A returns to the common value";
    osc.SetParameter(kFreq1, 0.6f);
    EXPECT_EQ(osc.GetCopyA().GetParameter(kFreq1), 0.6f);
    EXPECT_EQ(osc.GetCopyB().GetParameter(kFreq1), 0.6f);
    osc.SetParameter(kAmount2, 1.0f);
    EXPECT_EQ(osc.GetCopyB().GetParameter(kFreq2), 0.0f) << "amounts are only stored while off";

    OscBlock block;
    block.in[17][0] = 0.5f;
    ASSERT_TRUE(osc.Process(block.context));
    EXPECT_EQ(osc.GetCopyA().blocks, 1);
    EXPECT_EQ(osc.GetCopyB().blocks, 0);
    EXPECT_EQ(block.out[3][0], -1.0f) << "B's own outputs are untouched";
    EXPECT_EQ(block.out[4][0], -1.0f);
    EXPECT_EQ(block.out[0][0], 100.0f);

    osc.SetParameter(kActivated, 1.0f);
    EXPECT_FLOAT_EQ(osc.GetCopyA().GetParameter(kFreq1), 0.5925f) << "re-spread at once";
    EXPECT_FLOAT_EQ(osc.GetCopyB().GetParameter(kFreq1), 0.6075f);
}

TEST(ModuleSpreader, PlainWritesSpreadTargetsInPlainUnits)
{
    OscSpreader osc;
    osc.InitParameter(kFreq1, 1, 0.0f, 10.0f, 1.0f, 0.5f, false);
    osc.SetPlainParameter(kAmount1, 0.03f);
    osc.SetPlainParameter(kGlobal, 0.25f);
    ASSERT_TRUE(osc.SetPlainParameter(kFreq1, 5.0f));
    EXPECT_NEAR(osc.GetCopyA().GetPlain(kFreq1), 4.925f, 1e-4f);
    EXPECT_NEAR(osc.GetCopyB().GetPlain(kFreq1), 5.075f, 1e-4f);
    EXPECT_NEAR(osc.GetParameter(kFreq1), 0.5f, 1e-6f);
    EXPECT_FALSE(osc.SetPlainParameter(25, 1.0f));
}

TEST(ModuleSpreader, WrongChannelCountsRunNoCopy)
{
    OscSpreader osc;
    OscBlock block;
    block.context.mInputsNb = 20;
    EXPECT_FALSE(osc.Process(block.context));
    block.context.mInputsNb = 22;
    EXPECT_FALSE(osc.Process(block.context));
    EXPECT_EQ(osc.GetCopyA().blocks, 0);
    EXPECT_EQ(osc.GetCopyB().blocks, 0);
}

} // namespace

// Unmodulated blocks in a row re-spread nothing new; every write between blocks, and the end of
// a block with modulated amounts, must still reach the next block's copies and excesses.
TEST(ModuleSpreader, BlocksAfterWritesAndModulationSeeTheRespread)
{
    FilterSpreader filter;
    filter.SetPlainParameter(FilterSpreader::kGlobalAmount, 0.2f);
    filter.SetParameter(0, 0.9f);
    for (int b = 0; b < 3; ++b) {
        FilterBlock held;
        filter.Process(held.context);
        EXPECT_NEAR(filter.GetCopyB().firstValues[2] - held.in[8][0], 0.1f, 1e-5f) << "block " << b;
        EXPECT_NEAR(filter.GetCopyA().parametersInBlock[0], 0.7f, 1e-6f) << "block " << b;
    }

    FilterBlock amountModulated;
    amountModulated.in[10][0] = -0.5f; // amount 1 -> normalized 0.5, plain 0: no spread, no excess
    filter.Process(amountModulated.context);
    EXPECT_EQ(filter.GetCopyB().firstValues[2], amountModulated.in[8][0]);
    FilterBlock after;
    filter.Process(after.context);
    EXPECT_NEAR(filter.GetCopyB().firstValues[2] - after.in[8][0], 0.1f, 1e-5f)
        << "the unmodulated amount's excess is back the block after";

    filter.SetPlainParameter(0, 0.3f); // the copies get plain values until the next block
    FilterBlock afterPlainWrite;
    filter.Process(afterPlainWrite.context);
    EXPECT_NEAR(filter.GetCopyA().parametersInBlock[0], 0.1f, 1e-6f) << "re-spread from the common value";
    EXPECT_NEAR(filter.GetCopyB().parametersInBlock[0], 0.5f, 1e-6f);
    EXPECT_EQ(filter.GetCopyB().firstValues[2], afterPlainWrite.in[8][0]) << "no excess once it fits";
}
