// The function section's rest steps (a block that only counts the reference positions'
// additions, replayed before anything reads them) against the same section going voice by
// voice: through reads that need no position, reads and writes that do, context changes, a
// shorter voice list and an hour of rest, every output and every function's state stay bit for
// bit the same, and no more than the bound of additions ever waits. The same again with the
// contexts carrying a change count that moves as the synthesizer's does (not for reads, repeated
// writes or a voice list handed at another address), so that most rest steps skip the context
// test.
#include "engine/framework/BlockSize.h"
#include "engine/synth/VoiceSections.h"
#include "tests/engine/synth/FunctionSectionRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <vector>

namespace {

using Kestova::Processor::FunctionSection;
using Kestova::Processor::Functions;
using Kestova::Processor::ZephFunction;
using Generator = ZephFunction::Generator;
constexpr std::uint32_t kSlots = Kestova::Processor::kSynthVoices;
constexpr float kRate = 48000.0f;

// A section whose functions are one-shots that finish within a second and then hold.
using Rig = ZephTest::FunctionSectionRig;

// Every function's reference position, output, one-shot state and amount, after both sections
// wrote back what their passes keep.
std::string StateDifference(Rig& a, Rig& b)
{
    a.section->WriteBackReferences();
    b.section->WriteBackReferences();
    for (std::uint32_t v = 0; v < kSlots; ++v)
        for (std::uint32_t k = 0; k < Functions::kFunctionCount; ++k) {
            // Through the base cloner: a parked copy stays parked.
            auto& fa = static_cast<FunctionSection::ModuleCloner&>(*a.section).GetCopy(v).GetFunction(k);
            auto& fb = static_cast<FunctionSection::ModuleCloner&>(*b.section).GetCopy(v).GetFunction(k);
            const Generator& ga = fa.GetGenerator();
            const Generator& gb = fb.GetGenerator();
            if (std::bit_cast<std::uint64_t>(ga.GetReferencePosition()) !=
                    std::bit_cast<std::uint64_t>(gb.GetReferencePosition()) ||
                ga.GetCurrentOutput() != gb.GetCurrentOutput() || ga.IsOneShotDone() != gb.IsOneShotDone() ||
                fa.GetCurrentAmount() != fb.GetCurrentAmount())
                return "voice " + std::to_string(v) + " function " + std::to_string(k);
        }
    return {};
}

std::string OutputDifference(const Rig& a, const Rig& b)
{
    for (std::size_t c = 0; c < a.outputs.size(); ++c)
        if (std::bit_cast<std::uint32_t>(a.outputs[c][0]) != std::bit_cast<std::uint32_t>(b.outputs[c][0]))
            return "output " + std::to_string(c);
    return {};
}

void RunRestAgainstVoiceByVoice(bool counted)
{
    constexpr std::uint32_t kFeedback = Generator::kFeedbackNextPoint;
    const std::uint32_t kMax = FunctionSection::kMaxPendingSteps;
    std::vector<std::uint32_t> all(kSlots);
    std::iota(all.begin(), all.end(), 0u);
    const std::vector<std::uint32_t> half(all.begin(), all.begin() + kSlots / 2);
    std::span<const std::uint32_t> voices = all;
    struct Event
    {
        std::uint32_t block;
        std::function<void(Rig&)> apply;
        bool compareStates = true;
        bool movesCount = true; // with `counted`: the change count moves with it
    };
    // Events a block after a multiple of the bound, on it and just before it, and far from it.
    const std::vector<Event> events = {
        {1500, [](Rig&) {}, true, false},
        {1500 + kMax - 1, [](Rig&) {}, true, false},
        {1500 + 2 * kMax, [](Rig&) {}, true, false},
        {1500 + 2 * kMax + 1, [](Rig&) {}, true, false},
        // A display's reads and its repeated write of what it read: nothing is written back.
        {2000, [](Rig& r) { (void)r.section->ReadCopyParameter(3, kFeedback); }, false, false},
        {2031,
         [](Rig& r) { r.section->SetParameter(kFeedback, r.section->ReadCopyParameter(0, kFeedback)); },
         false, false},
        {2062, [](Rig& r) { (void)r.section->ReadCopyParameter(9, Generator::kOutputValue); }, false, false},
        {2200, [](Rig& r) { (void)r.section->PeekCopy(5).GetParameter(Generator::kGateOut); }, false, false},
        {2500, [](Rig& r) { r.section->SetPlainParameter(Generator::kPointY + 2, 0.6f); }},
        {3000, [](Rig& r) { r.Amount(3, 0, 0.25f); }},
        {3500, [](Rig& r) { r.context.mTempo = 93.0f; }},
        {4000, [](Rig& r) { r.context.mPlaying = true; }},
        {4050, [](Rig& r) { r.context.mPlaying = false; }},
        // Another list at another address, the count unmoved.
        {4500, [&voices, &half](Rig&) { voices = half; }, true, false},
        {4800, [&voices, &all](Rig&) { voices = all; }},
        {5000, [](Rig& r) { r.context.mFrames = r.frames / 2; }},
        {5200, [](Rig& r) { r.context.mFrames = r.frames; }},
        {5600, [](Rig& r) { r.context.mSongPosition = 16.0f; }},
        {6000, [](Rig& r) { (void)r.section->GetCopy(11); }},
        {6500, [](Rig& r) { r.section->SetParameter(2 * Functions::kParametersPerFunction + ZephFunction::kRealAmount, 0.5f); }},
    };
    Rig resting;
    Rig running;
    running.section->SetSectionPassAllowed(false);
    std::uint32_t mostPending = 0;
    std::uint64_t changeCount = 1;
    std::size_t next = 0;
    auto run = [&](std::uint32_t from, std::uint32_t to) -> ::testing::AssertionResult {
        for (std::uint32_t block = from; block < to; ++block) {
            for (; next < events.size() && events[next].block == block; ++next) {
                events[next].apply(resting);
                events[next].apply(running);
                changeCount += events[next].movesCount ? 1u : 0u;
                if (events[next].compareStates)
                    if (const std::string difference = StateDifference(resting, running); !difference.empty())
                        return ::testing::AssertionFailure() << "block " << block << ": " << difference;
            }
            resting.context.mChangeCount = running.context.mChangeCount = counted ? changeCount : 0u;
            if (!resting.Block(voices) || !running.Block(voices))
                return ::testing::AssertionFailure() << "block " << block << " refused";
            if (const std::string difference = OutputDifference(resting, running); !difference.empty())
                return ::testing::AssertionFailure() << "block " << block << ": " << difference;
            mostPending = std::max(mostPending, resting.section->PendingSteps());
        }
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(run(0, 8000));
    EXPECT_TRUE(StateDifference(resting, running).empty());
    const std::uint64_t steps = resting.section->RestSteps();
    EXPECT_GT(steps, 5000u) << "the still stretches are rest steps";
    EXPECT_EQ(mostPending, kMax - 1) << "additions wait up to the bound, never beyond";
    // An hour of rest at 1000 blocks a second, then the positions read.
    ASSERT_TRUE(run(8000, 8000 + 3600u * 1000u));
    EXPECT_GT(resting.section->RestSteps(), steps + 3590u * 1000u);
    const std::string difference = StateDifference(resting, running);
    EXPECT_TRUE(difference.empty()) << "after an hour: " << difference;
    EXPECT_EQ(mostPending, kMax - 1);
    EXPECT_EQ(running.section->RestSteps(), 0u);
}

TEST(FunctionRest, RestStepsMatchVoiceByVoiceBlocks) { RunRestAgainstVoiceByVoice(false); }

TEST(FunctionRest, CountedRestStepsMatchVoiceByVoiceBlocks) { RunRestAgainstVoiceByVoice(true); }

} // namespace
