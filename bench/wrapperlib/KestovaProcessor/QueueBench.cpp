/*
 * Each benchmark fills a container with a fixed burst and then drains it completely, so every
 * iteration starts empty. They form two pairs with equal work: parameter packets through a vector
 * or a ring, and messages with a payload through a vector with heap blocks or the arena-backed
 * queue. The popped values are summed and the sum is handed to DoNotOptimize, so the reads cannot
 * be dropped.
 */
#include "engine/interface/KestovaProcessorInterface.h"
#include "wrapperlib/src/KestovaProcessor/LockFreeRing.h"
#include "wrapperlib/src/KestovaProcessor/MessageOutputQueue.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

// What the cross-thread queues cost per element on one thread (no contention): bursts of 64
// parameter packets pushed then popped through a ring, and output messages of 256 bytes taken
// from the arena, queued, popped and released. The reference is a reserved std::vector doing
// the same push/pop (and, for messages, a heap payload per message), so read items_per_second
// as ratios to the vector cases.

namespace {

using Kestova::Processor::ParameterPacket;
using Kestova::WrapperLib::LockFreeRing;
using Kestova::WrapperLib::MessageOutputQueue;
using Kestova::WrapperLib::OutputMessage;

// Well under the 512 elements that the vector reserves and the ring is declared with, so the
// vector never reallocates and the ring never has to refuse a push.
constexpr int kBurst = 64;
constexpr std::uint64_t kPayloadBytes = 256;

void BM_VectorPushPop(benchmark::State& state)
{
    std::vector<ParameterPacket> vector;
    vector.reserve(512);
    float sum = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            vector.push_back(ParameterPacket{static_cast<std::uint32_t>(i), i, 0.5f});
        // Makes the compiler treat the pushed elements as written to memory, so it cannot fold the
        // pushes and pops together.
        benchmark::ClobberMemory();
        // The vector is drained from the back, which needs no shifting of elements; the order does
        // not matter to the sum.
        while (!vector.empty()) {
            sum += vector.back().mValue;
            vector.pop_back();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_VectorPushPop);

void BM_RingPushPop(benchmark::State& state)
{
    auto ring = std::make_unique<LockFreeRing<ParameterPacket, 512>>();
    float sum = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            ring->Push(ParameterPacket{static_cast<std::uint32_t>(i), i, 0.5f});
        benchmark::ClobberMemory();
        ParameterPacket packet;
        while (ring->Pop(packet))
            sum += packet.mValue;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_RingPushPop);

void BM_VectorHeapMessageCycle(benchmark::State& state)
{
    std::vector<OutputMessage> vector;
    vector.reserve(512);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) {
            std::uint8_t* payload = MessageOutputQueue::AllocateHeapPayload(kPayloadBytes);
            // Touches the whole payload, so the cost of writing a message is in both message cases
            // alike.
            std::memset(payload, i, kPayloadBytes);
            vector.push_back(OutputMessage{i, false, kPayloadBytes, payload});
        }
        while (!vector.empty()) {
            // Reads the last byte, which holds i, so one iteration adds 0 + 1 + ... + 7 = 28.
            sum += vector.back().mData[kPayloadBytes - 1];
            // The element holds the only pointer to its payload, so the payload is freed before
            // the element is popped.
            MessageOutputQueue::FreeHeapPayload(vector.back().mData);
            vector.pop_back();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_VectorHeapMessageCycle);

void BM_ArenaMessageCycle(benchmark::State& state)
{
    auto queue = std::make_unique<MessageOutputQueue>();
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) {
            std::uint8_t* payload = queue->Allocate(kPayloadBytes);
            std::memset(payload, i, kPayloadBytes);
            // The flag is true for a payload from the arena and false for the heap payloads above.
            queue->Push(OutputMessage{i, true, kPayloadBytes, payload});
        }
        OutputMessage message;
        while (queue->Pop(message) == Kestova::WrapperLib::ArenaResult::Ok) {
            sum += message.mData[kPayloadBytes - 1];
            // Released only after its last byte is read. All 8 payloads, 2048 bytes, go back
            // before the next burst allocates, so arena use does not grow with the iterations.
            if (queue->Release(message) != Kestova::WrapperLib::ArenaResult::Ok)
                state.SkipWithError("arena release failed");
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_ArenaMessageCycle);

} // namespace
