// The audio thread's ends of the cross-thread queues (pushing output, popping input, taking
// arena blocks) never touch the heap, through full rings and a full arena alike.
#include "engine/interface/KestovaProcessorInterface.h"
#include "engine/support/CountingAllocator.h"
#include "wrapperlib/src/KestovaProcessor/LockFreeRing.h"
#include "wrapperlib/src/KestovaProcessor/MessageOutputQueue.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Kestova::WrapperLib;
using Kestova::Processor::ParameterPacket;
using ZephTest::ScopedAllocationCounter;

TEST(QueueAudioSide, PushPopAndArenaBlocksAllocateNothing)
{
    auto output = std::make_unique<LockFreeRing<ParameterPacket, 512>>();
    auto input = std::make_unique<LockFreeRing<ParameterPacket, 16384>>();
    auto messages = std::make_unique<MessageOutputQueue>();
    for (std::uint32_t i = 0; i < 20000; ++i)
        input->Push(ParameterPacket{i, 0, 0.5f}); // filled by the controller side beforehand

    std::size_t allocations = 0;
    std::uint32_t pushed = 0;
    std::uint32_t popped = 0;
    std::uint32_t blocks = 0;
    {
        ScopedAllocationCounter counter;
        for (std::uint32_t block = 0; block < 100; ++block) {
            for (std::uint32_t i = 0; i < 10; ++i)
                pushed += output->Push(ParameterPacket{i, static_cast<std::int32_t>(i), 1.0f}) ? 1 : 0;
            ParameterPacket packet;
            for (std::uint32_t i = 0; i < 200; ++i)
                popped += input->Pop(packet) ? 1 : 0;
            for (std::uint64_t size : {0u, 1u, 700u, 3072u, 3073u}) {
                if (std::uint8_t* payload = messages->Allocate(size)) {
                    messages->Push(OutputMessage{1, true, size, payload});
                    ++blocks;
                }
            }
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // Every end reached its limit inside the counted scope.
    EXPECT_EQ(pushed, 512u);
    EXPECT_EQ(popped, 16384u);
    EXPECT_LT(blocks, 400u) << "the arena never filled";

    // The counter is live in this program: a heap payload counts.
    ScopedAllocationCounter counter;
    MessageOutputQueue::FreeHeapPayload(MessageOutputQueue::AllocateHeapPayload(4000));
    EXPECT_EQ(counter.Count(), 1u);
}

} // namespace
