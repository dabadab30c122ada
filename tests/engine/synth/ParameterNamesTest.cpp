/*
 * Checks the name that belongs to each index of the engine's flat parameter list. A shared helper
 * works out the name, and depending on the index it answers from a fixed constant, the loop
 * parameters or the parameter tree. The tests hold those names against a golden table and a short
 * readable list, look for repeats, and ask the tree directly about indices beyond its own. Each
 * test builds its own tree, so no state passes between them.
 */
#include "GoldenNames.h"
#include "TreeSupport.h"

#include "engine/synth/FunctionLoops.h"
#include "engine/synth/ParameterLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Kestova::Processor;

std::string EngineName(ZephTree& tree, std::uint32_t index)
{
    if (index == ParameterLayout::kToolTipUpdate)
        return std::string(ParameterLayout::kToolTipUpdateName);
    if (index == ParameterLayout::kToolTipText)
        return std::string(ParameterLayout::kToolTipTextName);
    if (index == ParameterLayout::kOutLevelLeft)
        return std::string(ParameterLayout::kOutLevelLeftName);
    if (index == ParameterLayout::kOutLevelRight)
        return std::string(ParameterLayout::kOutLevelRightName);
    // Has to come before the range test below. That test has no upper bound, and index 3210 lies
    // above the loop names at 3198 to 3209, so it would be looked up as a loop name.
    if (index == ParameterLayout::kVelocityCurve)
        return std::string(ParameterLayout::kVelocityCurveName);
    // The loop names are counted from zero: 3200 becomes 2, Func1_LoopRange, and 3209 becomes 11,
    // Func4_LoopRange, which makes three names for each of four functions.
    if (index >= ParameterLayout::kFunctionLoopFirst)
        return FunctionLoops().GetName(index - ParameterLayout::kFunctionLoopFirst);
    return tree.GetParameterName(index);
}

TEST(ParameterNames, EveryIndexMatchesTheGoldenTable)
{
    const std::vector<std::string> golden = ZephTest::GoldenParameterNames();
    // A wrong size has to end the test here, because golden[i] is read below without a bounds
    // check.
    ASSERT_EQ(golden.size(), ParameterLayout::kParameterCount);
    ZephTest::TreeUnderTest t;
    ASSERT_EQ(t.tree->GetParameterCount(), ParameterLayout::kTreeParameterCount);
    int mismatches = 0;
    // Stops after 20 mismatches, so one shifted index does not report every name behind it.
    for (std::uint32_t i = 0; i < ParameterLayout::kParameterCount && mismatches < 20; ++i) {
        const std::string name = EngineName(*t.tree, i);
        if (name != golden[i])
            ++mismatches;
        EXPECT_EQ(name, golden[i]) << "index " << i;
    }
}

TEST(ParameterNames, SpotValues)
{
    struct Case
    {
        std::uint32_t index;
        const char* name;
    };
    // The entries sit mostly at the edges of blocks, where a wrong stride shows. Modulation
    // amounts start at 568 with ten sources per destination, so Dst9_Src10 is 568 + 8 * 10 + 9 =
    // 657. Each further field of the matrix lies 500 higher: Dst3_Src2_Activated is 568 + 500 + 2
    // * 10 + 1 = 1089.
    const Case cases[] = {
        {0, "Osc_KeyCV1"},
        {15, "Osc_MasterTune"},
        {19, "Osc_UnisonNb"},
        {24, "Osc_Spread_Activated"},
        {33, "Filter_Spread_Activated"},
        {43, "Env2_Volume"},
        {47, "Env2_Release"},
        {48, "Func1_Mode"},
        {66, "Func1_PointX1"},
        {173, "Func2_PointX1"},
        {475, "Func4_RealAmount"},
        {476, "VoiceKiller_State"},
        {477, "VCA_Left_Depth"},
        {480, "VCA_Right_LFOModBypass"},
        {496, "ArpSeq_RetriggerMode"},
        {497, "ArpSeq_RepeatedKeys"},
        {500, "ArpSeq_Hold"},
        {554, "ArpSeq_Pitch1"},
        {568, "Modulations_Dst1_Src1_Amount"},
        {657, "Modulations_Dst9_Src10_Amount"},
        {1089, "Modulations_Dst3_Src2_Activated"},
        {2567, "Modulations_Dst50_Src10_SideChainAmount"},
        {2585, "LFO_Stereo"},
        {2633, "LFO_Modulation_Depth"},
        {2639, "LFO_VolumeMod"},
        {2648, "Global_Spread_Amount_Internal"},
        {2649, "FX1_BypassUselessParam"},
        {2650, "FX1_Dattorro_Predelay"},
        {2703, "FX1_Flanger_Chorus_DryWet"},
        {2721, "FX1_Phaser_LFO_Mode"},
        {3068, "FX3_Dry_Wet"},
        {3069, "FX_Routing"},
        {3070, "FX_Enable"},
        {3071, "VST3_PitchBend"},
        {3078, "GUI Visible"},
        {3083, "MPE_PitchBend_0"},
        {3130, "MPE_Brightness_15"},
        {3131, "Master_Volume"},
        {3133, "MasterTune"},
        {3135, "UnisonNb"},
        {3145, "Aftertouch Type"},
        {3192, "OutLFOSpread"},
        {3193, "OutLFOValue"},
        {3194, "ToolTipUpdate"},
        {3195, "ToolTipText"},
        {3196, "OutLevelL"},
        {3197, "OutLevelR"},
        {3198, "Func1_LoopStart"},
        {3200, "Func1_LoopRange"},
        {3209, "Func4_LoopRange"},
        {3210, "VelocityCurve"},
    };
    ZephTest::TreeUnderTest t;
    for (const Case& c : cases)
        EXPECT_EQ(EngineName(*t.tree, c.index), c.name) << "index " << c.index;
}

TEST(ParameterNames, NoNameRepeatsAndTheLongestHas39Characters)
{
    ZephTest::TreeUnderTest t;
    std::map<std::string, std::vector<std::uint32_t>> seen;
    std::size_t longest = 0;
    for (std::uint32_t i = 0; i < ParameterLayout::kParameterCount; ++i) {
        const std::string name = EngineName(*t.tree, i);
        // Collecting the indices under their name makes a repeat show up as a list longer than
        // one.
        seen[name].push_back(i);
        longest = std::max(longest, name.size());
    }
    for (const auto& [name, indices] : seen)
        EXPECT_EQ(indices.size(), 1u) << "name '" << name << "' at index " << indices.front() << " repeats";
    EXPECT_EQ(longest, 39u);
    EXPECT_EQ(seen.size(), ParameterLayout::kParameterCount);
}

TEST(ParameterNames, IndicesTheTreeDoesNotOwnAreBlank)
{
    ZephTest::TreeUnderTest t;
    // Asked of the tree itself, since EngineName would answer the first five without it. 3194
    // follows directly on the tree's OutLFOValue at 3193, and the last two lie far beyond the
    // whole table.
    const std::uint32_t indices[] = {3194, 3195, 3196, 3197, 3198, 60000, 0xFFFFFFFFu};
    for (const std::uint32_t index : indices)
        EXPECT_EQ(t.tree->GetParameterName(index), "") << "index " << index;
}

} // namespace
