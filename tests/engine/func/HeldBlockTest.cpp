// A finished one-shot's held block (FunctionGenerator::RunHeldBlock) against the same generator
// run in full every block: through long holds, retriggers, tempo, transport and song-position
// changes and parameter writes, the outputs, every parameter and the phase state stay bit for bit
// the same, and the held path does run.
#include "engine/framework/BlockSize.h"
#include "engine/voice/func/ZephFunction.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using FunctionGenerator = Kestova::Processor::ZephFunction::Generator;
// One rate feeds both SetSampleRate and the block size lookup in Lane, so the two lanes always run
// blocks of the same length.
constexpr float kRate = 48000.0f;

// A change that the test applies to both lanes just before the block with this number is run.
struct Event
{
    std::uint32_t block;
    std::string what;
    std::function<void(FunctionGenerator&, Kestova::dsp::ProcessContext&)> apply;
};

// One generator with its own buffer and context, so the two lanes share nothing. The context
// points at the member array `outputs`, which points into `out`, so a Lane has to stay where it
// was built.
struct Lane
{
    std::unique_ptr<FunctionGenerator> generator = std::make_unique<FunctionGenerator>();
    std::vector<float> out;
    float* outputs[1] = {nullptr};
    Kestova::dsp::ProcessContext context;

    Lane()
    {
        generator->SetSampleRate(kRate);
        const std::uint32_t frames = Kestova::dsp::GetBlockSizeForSampleRate(kRate);
        // The buffer gets its final size before data() is taken; resizing it later could leave
        // outputs[0] dangling.
        out.assign(frames, 0.0f);
        outputs[0] = out.data();
        context.mOutputs = outputs;
        context.mOutputsNb = 1;
        context.mFrames = frames;
        context.mTempo = 120.0f;
        FunctionGenerator& g = *generator;
        g.SetPlainParameter(FunctionGenerator::kMode, 0.0f); // one-shot
        g.SetPlainParameter(FunctionGenerator::kRateUnSynced, 25.0f);
        // Points 0 to 2 are in use: the curve starts at 0.1, peaks at 0.9 at x = 0.3 and ends at
        // 0.4. Three different levels keep a wrong hold value from passing as the right one.
        g.SetPlainParameter(FunctionGenerator::kLastActivePointIndex, 2.0f);
        g.SetPlainParameter(FunctionGenerator::kPointX + 1, 0.3f);
        g.SetPlainParameter(FunctionGenerator::kPointY + 0, 0.1f);
        g.SetPlainParameter(FunctionGenerator::kPointY + 1, 0.9f);
        g.SetPlainParameter(FunctionGenerator::kPointY + 2, 0.4f);
    }
};

// Names the first mismatch found, in the order output, state, parameter, or returns an empty
// string when the lanes agree. Bit patterns are compared where plain equality would be too
// lenient: 0.0f == -0.0f is true, yet their bits differ.
std::string Difference(FunctionGenerator& a, FunctionGenerator& b, const std::vector<float>& outA, const std::vector<float>& outB)
{
    if (std::bit_cast<std::uint32_t>(outA[0]) != std::bit_cast<std::uint32_t>(outB[0]))
        return "output";
    if (a.GetCurrentOutput() != b.GetCurrentOutput() || a.IsOneShotDone() != b.IsOneShotDone() ||
        a.GetCycleCounter() != b.GetCycleCounter() || a.PhaseBuffer()[0] != b.PhaseBuffer()[0] ||
        std::bit_cast<std::uint64_t>(a.GetReferencePosition()) != std::bit_cast<std::uint64_t>(b.GetReferencePosition()) ||
        std::bit_cast<std::uint64_t>(a.GetPositionOffset()) != std::bit_cast<std::uint64_t>(b.GetPositionOffset()))
        return "state";
    // Going through every parameter also catches a value that a full block writes back and a held
    // block leaves stale.
    for (std::uint32_t i = 0; i < a.GetParameterCount(); ++i)
        if (std::bit_cast<std::uint32_t>(a.GetPlain(i)) != std::bit_cast<std::uint32_t>(b.GetPlain(i)))
            return "parameter " + a.GetParameterName(i);
    return {};
}

TEST(FunctionHeldBlock, MatchesTheFullBlockThroughHoldsAndEveryKindOfChange)
{
    // Writing 0 first makes each call a fresh 0-to-1 change, because the previous call left the
    // gate at 1.
    auto gate = [](FunctionGenerator& g, Kestova::dsp::ProcessContext&) {
        g.SetParameter(FunctionGenerator::kGateIn, 0.0f);
        g.SetParameter(FunctionGenerator::kGateIn, 1.0f);
    };
    // Entries must stay in ascending block order, and below the block count of the loop. The loop
    // waits on one entry at a time and matches its number exactly, so an entry placed too late
    // would never fire and would hold up all those after it.
    const std::vector<Event> events = {
        {300, "retrigger", gate},
        {700, "tempo", [](FunctionGenerator&, Kestova::dsp::ProcessContext& c) { c.mTempo = 93.0f; }},
        {900, "song position", [](FunctionGenerator&, Kestova::dsp::ProcessContext& c) { c.mSongPosition = 16.0f; }},
        {1100, "transport starts", [](FunctionGenerator&, Kestova::dsp::ProcessContext& c) { c.mPlaying = true; }},
        {1200, "transport stops", [](FunctionGenerator&, Kestova::dsp::ProcessContext& c) { c.mPlaying = false; }},
        {1500, "end level", [](FunctionGenerator& g, Kestova::dsp::ProcessContext&) { g.SetPlainParameter(FunctionGenerator::kPointY + 2, 0.7f); }},
        {1800, "bipolar", [](FunctionGenerator& g, Kestova::dsp::ProcessContext&) { g.SetPlainParameter(FunctionGenerator::kBipolar, 1.0f); }},
        {2100, "slow smoothing, then a retrigger",
         [gate](FunctionGenerator& g, Kestova::dsp::ProcessContext& c) {
             // Smoothing is set before the gate, so the restarted run has it from its first block.
             g.SetPlainParameter(FunctionGenerator::kSmooth, 0.5f);
             gate(g, c);
         }},
        {2600, "synced", [](FunctionGenerator& g, Kestova::dsp::ProcessContext&) { g.SetPlainParameter(FunctionGenerator::kMidiSync, 1.0f); }},
        {3000, "free again and retriggered",
         [gate](FunctionGenerator& g, Kestova::dsp::ProcessContext& c) {
             g.SetPlainParameter(FunctionGenerator::kMidiSync, 0.0f);
             gate(g, c);
         }},
        {3400, "song position back", [](FunctionGenerator&, Kestova::dsp::ProcessContext& c) { c.mSongPosition = 4.0f; }},
        {3600, "looping", [](FunctionGenerator& g, Kestova::dsp::ProcessContext&) { g.SetPlainParameter(FunctionGenerator::kMode, 1.0f); }},
        {3900, "one-shot again", [gate](FunctionGenerator& g, Kestova::dsp::ProcessContext& c) {
             // The mode goes back to one-shot before the gate; otherwise the restart would happen
             // while the generator is still looping.
             g.SetPlainParameter(FunctionGenerator::kMode, 0.0f);
             gate(g, c);
         }},
    };
    Lane held;
    Lane full;
    std::uint32_t heldBlocks = 0;
    std::size_t next = 0;
    for (std::uint32_t block = 0; block < 4500; ++block) {
        // Both lanes get the same change before either runs the block. The inner loop lets several
        // entries share one block number.
        for (; next < events.size() && events[next].block == block; ++next) {
            events[next].apply(*held.generator, held.context);
            events[next].apply(*full.generator, full.context);
        }
        // A failure names the block and the latest change applied, for example "block 750 after
        // tempo".
        SCOPED_TRACE("block " + std::to_string(block) + " after " + (next > 0 ? events[next - 1].what : "start"));
        // True means the block is already done, so Process must not run as well. On false the full
        // Process follows, which matches the other lane only if the refused call left the state
        // untouched.
        if (held.generator->RunHeldBlock(held.context, held.out.data()))
            ++heldBlocks;
        else
            ASSERT_TRUE(held.generator->Process(held.context));
        ASSERT_TRUE(full.generator->Process(full.context));
        const std::string difference = Difference(*held.generator, *full.generator, held.out, full.out);
        // Stops at the first differing block, since the lanes would drift apart from there and
        // bury the cause under later failures.
        ASSERT_TRUE(difference.empty()) << difference;
    }
    // Without this count, a RunHeldBlock that always returned false would pass every comparison,
    // as both lanes would then simply run Process.
    EXPECT_GT(heldBlocks, 3000u) << "the finished one-shot holds for most of the run";
}

} // namespace
