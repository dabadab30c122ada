#include "engine/framework/ModuleParameter.h"

#include <benchmark/benchmark.h>

#include <cstring>

// Per-block conversion of 48 normalized values to plain values, against a plain copy of the
// same buffer (the reference): the cost of the mapping curves on the audio thread.
namespace {

constexpr std::uint32_t kFrames = 48;

struct Buffers
{
    alignas(16) float in[kFrames];
    alignas(16) float out[kFrames];
    Buffers()
    {
        for (std::uint32_t i = 0; i < kFrames; ++i)
            in[i] = static_cast<float>(i) / kFrames;
    }
};

void BM_ReferenceCopy(benchmark::State& state)
{
    Buffers buffers;
    for (auto _ : state) {
        std::memcpy(buffers.out, buffers.in, sizeof(buffers.in));
        benchmark::DoNotOptimize(buffers.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Argument: the mapping kind (17 = discrete 0..4).
void BM_ToPlainBlock(benchmark::State& state)
{
    Kestova::dsp::ModuleParameter parameter;
    const auto kind = static_cast<std::int32_t>(state.range(0));
    if (kind == Kestova::dsp::ModuleParameter::kKindDiscrete)
        parameter.SetDiscreteRange(5, 0.0f, 1.0f);
    else
        parameter.Init("P", kind, 20.0f, 20000.0f, 4.5f);
    Buffers buffers;
    for (auto _ : state) {
        parameter.ToPlainBlock(buffers.out, buffers.in, kFrames);
        benchmark::DoNotOptimize(buffers.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_ReferenceCopy);
BENCHMARK(BM_ToPlainBlock)->Arg(0)->Arg(1)->Arg(4)->Arg(9)->Arg(17);
