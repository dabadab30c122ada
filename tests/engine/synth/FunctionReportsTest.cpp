// What the synthesizer reports of its functions, as the host reads it: each function's
// "OutputValue" and "GateOut" follow the function's running output (voice 0's for a shared
// function, the focus voice's for one per voice), for every function, not only the one shown;
// and the loop range written through the synthesizer reaches every voice's function.
#include "SynthRig.h"

#include "engine/synth/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using namespace ZephTest;
using Kestova::Processor::ParameterLayout::kFunctionFirst;
using Kestova::Processor::ParameterLayout::kParametersPerFunction;
using Kestova::Processor::ZephFunction;
using Generator = ZephFunction::Generator;

std::uint32_t Index(std::uint32_t function, std::uint32_t local)
{
    return kFunctionFirst + kParametersPerFunction * function + local;
}

// Function `k` (0..3): the diagonal curve (its value is its position) at `hz`, looping,
// restarted by each note, on.
void DiagonalFunction(SynthRig& rig, std::uint32_t k, float hz)
{
    auto& synth = *rig.synth;
    synth.SetPlainParameter(Index(k, Generator::kLastActivePointIndex), 4.0f);
    for (std::uint32_t p = 0; p < 5; ++p) {
        synth.SetPlainParameter(Index(k, Generator::kPointX + p), 0.25f * static_cast<float>(p));
        synth.SetPlainParameter(Index(k, Generator::kPointY + p), 0.25f * static_cast<float>(p));
    }
    for (std::uint32_t s = 0; s < 15; ++s)
        synth.SetPlainParameter(Index(k, Generator::kTension + s), 0.0f);
    synth.SetPlainParameter(Index(k, Generator::kRateUnSynced), hz);
    synth.SetParameter(Index(k, ZephFunction::kKeyTrig), 1.0f);
    synth.SetParameter(Index(k, ZephFunction::kLoop), 1.0f);
    synth.SetParameter(Index(k, ZephFunction::kEnable), 1.0f);
}

// The plain "OutputValue" (-1..1) the host reads after each block.
std::vector<float> ReportedOutputs(SynthRig& rig, std::uint32_t k, std::uint32_t blocks)
{
    std::vector<float> reports;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        rig.Block(false);
        reports.push_back(2.0f * rig.synth->GetParameter(Index(k, Generator::kOutputValue)) - 1.0f);
    }
    return reports;
}

TEST(FunctionReports, EveryFunctionsOutputValueFollowsItsRunningOutput)
{
    SynthRig rig(48000.0f, false);
    DiagonalFunction(rig, 0, 1.0f);
    DiagonalFunction(rig, 2, 2.0f);
    rig.NoteOn(60);
    const std::uint32_t blocks = rig.BlocksFor(1.5);
    std::vector<float> first;
    std::vector<float> third;
    std::vector<float> thirdRunning;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        rig.Block(false);
        first.push_back(rig.synth->GetParameter(Index(0, Generator::kOutputValue)));
        third.push_back(rig.synth->GetParameter(Index(2, Generator::kOutputValue)));
        thirdRunning.push_back(
            rig.synth->VoiceFunctions().GetCopy(0).GetFunction(2).GetGenerator().GetParameter(Generator::kOutputValue));
    }
    // A report every few dozen blocks: many values over a second and a half of a rising ramp.
    const std::set<float> firstValues(first.begin(), first.end());
    const std::set<float> thirdValues(third.begin(), third.end());
    EXPECT_GE(firstValues.size(), 20u) << "function 1's output reaches the host";
    EXPECT_GE(thirdValues.size(), 20u) << "and function 3's, which is not the one shown";
    // Each report is the running value of its block.
    std::size_t matches = 0;
    for (std::uint32_t b = 1; b < blocks; ++b)
        if (third[b] != third[b - 1]) {
            EXPECT_FLOAT_EQ(third[b], thirdRunning[b]) << "block " << b;
            ++matches;
        }
    EXPECT_GE(matches, 20u);
    const auto [low, high] = std::minmax_element(first.begin(), first.end());
    EXPECT_LT(*low, 0.55f) << "the ramp's low part";
    EXPECT_GT(*high, 0.95f) << "and its high part (normalized: the plain value is -1..1)";
}

TEST(FunctionReports, TheLoopRangeWrittenToTheSynthesizerLoopsEveryVoicesFunction)
{
    SynthRig rig(48000.0f); // the test patch: several voices
    DiagonalFunction(rig, 1, 1.0f);
    // Function 2: from point 2 to point 4 (positions 0.25 and 0.75).
    auto& synth = *rig.synth;
    EXPECT_TRUE(synth.SetLoopParameter(3, 1.0f / 15.0f));
    EXPECT_TRUE(synth.SetLoopParameter(4, 3.0f / 15.0f));
    EXPECT_TRUE(synth.SetLoopParameter(5, 1.0f));
    EXPECT_FALSE(synth.SetLoopParameter(12, 1.0f));
    EXPECT_FLOAT_EQ(synth.GetLoopParameter(4), 3.0f / 15.0f);
    rig.NoteOn(60);
    rig.NoteOn(64);
    const std::vector<float> reports = ReportedOutputs(rig, 1, rig.BlocksFor(3.0));
    const std::vector<float> settled(reports.begin() + static_cast<std::ptrdiff_t>(rig.BlocksFor(0.8)), reports.end());
    const auto [low, high] = std::minmax_element(settled.begin(), settled.end());
    EXPECT_GE(*low, 0.25f - 1e-5f);
    EXPECT_LE(*high, 0.75f + 1e-5f);
    EXPECT_LT(*low, 0.3f);
    EXPECT_GT(*high, 0.7f);
    // Every voice's function runs the range, the one the second note started too.
    ASSERT_GE(synth.VoicePool().size(), 2u);
    for (const std::uint32_t voice : synth.VoicePool()) {
        const Generator& generator = synth.VoiceFunctions().GetCopy(voice).GetFunction(1).GetGenerator();
        EXPECT_TRUE(generator.IsLoopRangeActive()) << "voice " << voice;
    }
    // Off again: the whole curve.
    EXPECT_TRUE(synth.SetLoopParameter(5, 0.0f));
    const std::vector<float> whole = ReportedOutputs(rig, 1, rig.BlocksFor(1.2));
    EXPECT_GT(*std::max_element(whole.begin(), whole.end()), 0.9f);
}

} // namespace
