// Proves that no processing or parameter path of the composites touches the heap.
#include "../support/CountingAllocatorHooks.inl"

#include "ComposeFixtures.h"

#include "engine/compose/ModuleCloner.h"
#include "engine/compose/ModuleSpreader.h"
#include "engine/compose/ModuleVariant.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using Kestova::dsp::ProcessContext;
using ZephTest::CountedUnit;
using ZephTest::ScopedAllocationCounter;

// Drives three kinds of composite module through rounds of parameter writes and processed blocks,
// and expects an allocation count of zero. Each test builds its module and its Channels first and
// the ScopedAllocationCounter last, so set-up stays outside the count while everything in the loop
// is inside it. The written values vary from round to round, so the paths taken on a change run as
// well as the steady ones. The count is read while the counter is still in scope.
constexpr std::uint32_t kFrames = 44;

// Host-owned channels, allocated before counting starts.
struct Channels
{
    // Sized once by the constructor and not grown afterwards, because `inputs`, `outputs` and
    // through them `context` hold raw pointers into this storage. A copied Channels would still
    // point at the buffers of the object it was copied from.
    std::vector<std::array<float, kFrames>> in, out;
    std::vector<float*> inputs, outputs;
    ProcessContext context;

    Channels(std::uint32_t inputCount, std::uint32_t outputCount) : in(inputCount), out(outputCount)
    {
        for (auto& channel : in) {
            channel.fill(0.0f);
            inputs.push_back(channel.data());
        }
        for (auto& channel : out)
            outputs.push_back(channel.data());
        // Needs at least one input channel; gives the modules something other than an all-zero
        // block.
        in[0][0] = 0.25f;
        context.mInputs = inputs.data();
        context.mInputsNb = inputCount;
        context.mOutputs = outputs.data();
        context.mOutputsNb = outputCount;
        context.mFrames = kFrames;
    }
};

struct SpreadCopy : CountedUnit<6>
{
    explicit SpreadCopy(std::string name) : CountedUnit(std::move(name), 6, 1) {}
};
using Spreader = Kestova::Processor::ModuleSpreader<SpreadCopy, 3, 1, 1>;
struct SpreaderVoice : Spreader
{
    SpreaderVoice() : Spreader("Filter", {Kestova::Processor::SpreadTarget{0, 2}}) {}
};

struct Small : CountedUnit<3> { Small() : CountedUnit("Small", 4, 2) {} };
struct Wide : CountedUnit<2> { Wide() : CountedUnit("Wide", 6, 2) {} };
using Variant = Kestova::dsp::ModuleVariant<3, 2, Small, Wide>;

using Container = ZephTest::TestContainer<CountedUnit<2>, CountedUnit<3>>;

TEST(NoAllocation, ContainerWritesAndBlocks)
{
    Container container("Mix", {"Level"}, "A", "B");
    container.SetParameterLinks(0, {0, 3});
    container.SetSampleRate(44100.0f);
    Channels channels(1, 2);
    ScopedAllocationCounter counter;
    for (int round = 0; round < 20; ++round) {
        // The two writes cycle with periods 4 and 3, so their pairs of values repeat only after 12
        // rounds, and 20 rounds reach all of them.
        container.SetParameter(5, (round % 4) / 4.0f);
        container.SetPlainParameter(5, (round % 3) / 3.0f);
        container.SetParameter(2, 0.5f);
        (void)container.GetParameter(3);
        container.Process(channels.context);
        container.Reset(round % 2 == 0);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(NoAllocation, ClonerOfSpreadersWritesAndBlocks)
{
    auto section = std::make_unique<Kestova::engine::ModuleCloner<SpreaderVoice>>();
    section->SetSampleRate(44100.0f);
    Channels channels(16 * 13, 16 * 2);
    const std::array<std::uint32_t, 3> voices{3, 0, 9};
    ScopedAllocationCounter counter;
    for (int round = 0; round < 20; ++round) {
        channels.in[9][0] = (round % 3) * 0.1f; // global amount modulation of voice 0
        channels.in[10][0] = (round % 2) * 0.2f; // amount modulation of voice 0
        section->SetParameter(0, 0.9f);
        // Flips in step with input 10: odd rounds have spreading on with 0.2 there, even rounds
        // have both at 0.
        section->SetParameter(8, (round % 2) ? 1.0f : 0.0f); // spreading on and off
        section->SetParameter(7, 0.8f);
        section->SetParameter(6, 0.6f);
        section->SetPlainParameter(0, 0.5f);
        section->Process(channels.context);
        section->ProcessVoices(channels.context, voices);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(NoAllocation, VariantSelectionBypassAndCrossfade)
{
    Variant variant("FX1");
    variant.SetSampleRate(44100.0f);
    Channels channels(3 + 1 + 3, 2);
    ScopedAllocationCounter counter;
    for (int round = 0; round < 120; ++round) {
        // The divisors move the switches at different rates. Round 50 gives module type 1 (50 / 40
        // = 1), bypass on (50 / 10 = 5, odd), copy off (50 / 20 = 2, even) and crossfade on (50 <
        // 60). Bypass holds for ten blocks, 440 frames, before it flips.
        variant.SetParameter(5 + Variant::kModuleType, (round / 40) % 2 ? 1.0f : 0.0f);
        variant.SetParameter(5 + Variant::kBypass, (round / 10) % 2 ? 1.0f : 0.0f);
        variant.SetParameter(5 + Variant::kCopyOnBypass, (round / 20) % 2 ? 1.0f : 0.0f);
        variant.SetParameter(5 + Variant::kCrossfadeOnBypass, round < 60 ? 1.0f : 0.0f);
        variant.Process(channels.context);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
