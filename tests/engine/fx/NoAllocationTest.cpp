// Processing and parameter writes of the rack never touch the heap, whichever effects run.
#include "../support/CountingAllocatorHooks.inl"

#include "FxRig.h"

#include "engine/fx/FXContainer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;
using ZephTest::ScopedAllocationCounter;

TEST(FxNoAllocation, RackProcessingAndParameterWrites)
{
    for (const float rate : {22050.0f, 44100.0f, 192000.0f}) {
        auto rack = std::make_unique<FXContainer>();
        rack->SetSampleRate(rate);
        ZephTest::Fx::Channels channels(FXContainer::kInputCount, 2, Kestova::dsp::GetBlockSizeForSampleRate(rate));
        channels.SetModulation(3, 0.2f);
        channels.SetModulation(6, 0.1f);

        // The host makes the selected effects' rings between blocks, so that every effect runs;
        // only the processing calls are counted.
        std::size_t allocations = 0;
        rack->SetParameter(FXContainer::kEnableIndex, 1.0f);
        // Every module type from 0 to 9 comes up four times, in all three slots at once, and the
        // routing changes every ten steps.
        for (std::uint32_t step = 0; step < 40; ++step) {
            rack->PrepareMemory();
            {
                // Ends with the inner scope, before the next PrepareMemory, whose allocations are
                // allowed.
                ScopedAllocationCounter counter;
                const float type = static_cast<float>(step % 10);
                rack->SetParameter(FXContainer::kRoutingIndex, (step / 10) % 2 ? 1.0f : 0.0f);
                for (std::uint32_t s = 0; s < 3; ++s) {
                    rack->SetPlainParameter(s * 140 + FXVariant::kModuleTypeIndex, type);
                    // Slot s is bypassed when step % 7 equals s; remainders 3 to 6 leave all three
                    // slots running.
                    rack->SetParameter(s * 140 + FXVariant::kBypassIndex, step % 7 == s ? 1.0f : 0.0f);
                    rack->SetParameter(s * 140 + FXVariant::kCrossfadeOnBypassIndex, step % 3 == 0 ? 1.0f : 0.0f);
                    rack->SetParameter(s * 140 + FXVariant::kDryWetIndex, 0.1f * static_cast<float>(step % 10));
                }
                // Touches offsets 0, 7 and so on up to 133 in each slot. The condition keeps the
                // 0.37 off the module type and the slot switches set just above.
                for (std::uint32_t p = 0; p < 420; p += 7)
                    if (p % 140 < FXVariant::kModuleTypeIndex)
                        rack->SetParameter(p, 0.37f);
                channels.NextBlock();
                // The type was written after PrepareMemory, so this block runs before the rings
                // for a newly chosen effect are made; the rack must cope without allocating them
                // itself.
                rack->Process(channels.context);
                allocations += counter.Count();
            }
            // Once more with the rings in place: the effect itself runs.
            rack->PrepareMemory();
            ScopedAllocationCounter counter;
            channels.NextBlock();
            rack->Process(channels.context);
            allocations += counter.Count();
        }
        ScopedAllocationCounter counter;
        // Switching the rack off, one block in that state, Reset and Clear are counted too.
        rack->SetParameter(FXContainer::kEnableIndex, 0.0f);
        channels.NextBlock();
        rack->Process(channels.context);
        rack->Reset(false);
        rack->Clear();
        allocations += counter.Count();
        EXPECT_EQ(allocations, 0u) << "allocations at " << rate << " Hz";
    }
}

} // namespace
