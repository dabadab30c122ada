// Proves that the processing paths of the framework never touch the heap.
#include "../support/CountingAllocatorHooks.inl"

#include "ProbeModule.h"

#include "engine/framework/EventQueue.h"
#include "engine/framework/Smoother.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using ZephTest::ProbeBlock;
using ZephTest::ProbeModule;
using ZephTest::ScopedAllocationCounter;

TEST(CountingAllocator, CountsOnlyInsideItsScope)
{
    // Made before the counter starts, so it must not be counted. The array below counts as one
    // allocation, not as four.
    std::unique_ptr<int> outside = std::make_unique<int>(1);
    ScopedAllocationCounter counter;
    EXPECT_EQ(counter.Count(), 0u);
    std::unique_ptr<int> one = std::make_unique<int>(2);
    std::unique_ptr<double[]> two(new double[4]);
    EXPECT_EQ(counter.Count(), 2u);
}

// A control for the tests that expect zero: the long module name makes the returned string
// allocate in the library's code. If the counting hooks missed that code, the zero counts below
// would prove nothing.
TEST(CountingAllocator, SeesAllocationsInsideTheEngineLibrary)
{
    ProbeModule module("A module name too long for the small-string buffer");
    ScopedAllocationCounter counter;
    const std::string name = module.GetParameterName(ProbeModule::kFreq);
    EXPECT_GE(counter.Count(), 1u) << name;
}

TEST(NoAllocation, ParameterWritesAndBlocksDoNotAllocate)
{
    ProbeModule module;
    ProbeBlock block;
    module.SetSampleRate(48000.0f);
    alignas(16) float normalized[ProbeBlock::kFrames];
    alignas(16) float plain[ProbeBlock::kFrames];
    for (std::uint32_t i = 0; i < ProbeBlock::kFrames; ++i)
        normalized[i] = static_cast<float>(i) / ProbeBlock::kFrames;
    Kestova::dsp::EventQueue queue;
    block.context.mMidiInput = &queue;

    // The counter starts after the module, the buffers and the first sample rate are set up, as
    // building a module may allocate. Only the repeated work counts.
    ScopedAllocationCounter counter;
    for (int round = 0; round < 50; ++round) {
        // Cleared in each round so that the push always finds room and the queue never reaches its
        // full state.
        queue.Clear();
        queue.PushMidi(0x90, 60, 100);
        // The cycles of 7 and 5 give each parameter a different value from one round to the next,
        // so every block has real changes to handle.
        module.SetParameter(ProbeModule::kGain, (round % 7) / 7.0f);
        module.SetParameter(ProbeModule::kFreq, (round % 5) / 5.0f);
        module.SetPlainParameter(ProbeModule::kMode, static_cast<float>(round % 5));
        module.Process(block.context);
        (void)module.GetParameter(ProbeModule::kMode);
        (void)module.GetPlain(ProbeModule::kFreq);
        // The three parameters have an exponential, a discrete and a plain mapping, so each of
        // these block conversions is covered.
        for (std::uint32_t index = 0; index < 3; ++index)
            module.Parameter(index).ToPlainBlock(plain, normalized, ProbeBlock::kFrames);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(NoAllocation, SmoothersDoNotAllocate)
{
    Kestova::dsp::SmootherSRL srl(0.01f);
    Kestova::dsp::SmootherLPF lpf(0.01f);
    ScopedAllocationCounter counter;
    // The coefficients are computed inside the counted scope, which puts a change of sample rate
    // under the same rule as Next.
    srl.mSampleRate = lpf.mSampleRate = 44100.0;
    srl.UpdateCoefficients();
    lpf.UpdateCoefficients();
    float sum = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        // A new target every 500 calls makes both smoothers start moving again instead of resting
        // on one value.
        if (i % 500 == 0) {
            srl.SetTarget(static_cast<float>(i));
            lpf.SetTarget(static_cast<float>(-i));
        }
        sum += srl.Next() + lpf.Next();
    }
    EXPECT_TRUE(std::isfinite(sum));
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
