#include "engine/dsp/VectorUnits.h"
#include "engine/framework/BlockSize.h"
#include "engine/voice/filter/Filter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

// Cost per output sample of one voice filter, per topology, "OptimLevel" and rate, alone
// (Process) and in groups (ProcessGroup, per instance), against a plain topology-preserving-
// transform state-variable filter (one tan per block, one step per sample, no oversampling) on
// the same frames: read "ns/sample" against the reference's.
namespace {

using Kestova::Processor::Filter;

struct Block
{
    explicit Block(float rate) : frames(Kestova::dsp::GetBlockSizeForSampleRate(rate))
    {
        for (auto& channel : inputs)
            channel.assign(frames, 0.0f);
        output.assign(frames, 0.0f);
        for (std::uint32_t i = 0; i < frames; ++i) {
            inputs[0][i] = (i / 20) % 2 != 0 ? 4.0f : -4.0f;
            inputs[1][i] = static_cast<float>(i % 37) / 37.0f * 8.0f - 4.0f;
        }
        for (std::size_t i = 0; i < inputs.size(); ++i)
            inputPointers[i] = inputs[i].data();
        outputPointer[0] = output.data();
        context.mInputs = inputPointers.data();
        context.mOutputs = outputPointer.data();
        context.mInputsNb = Filter::kInputCount;
        context.mOutputsNb = 1;
        context.mFrames = frames;
    }
    std::uint32_t frames;
    std::array<std::vector<float>, Filter::kInputCount> inputs;
    std::vector<float> output;
    std::array<float*, Filter::kInputCount> inputPointers{};
    std::array<float*, 1> outputPointer{};
    Kestova::dsp::ProcessContext context;
};

// Arguments: rate in Hz, four-pole (0/1), level (0..2).
void BM_Filter(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    Filter filter("Filter");
    filter.SetParameter(Filter::kFreq, 0.7f);
    filter.SetParameter(Filter::kRes, 0.6f);
    filter.SetParameter(Filter::k4PoleMode, static_cast<float>(state.range(1)));
    filter.SetParameter(Filter::kOptimLevel, static_cast<float>(state.range(2)) / 2.0f);
    filter.SetSampleRate(rate);
    Block block(rate);
    for (auto _ : state) {
        filter.Process(block.context);
        benchmark::DoNotOptimize(block.output.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block.frames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One filter alone with the decimators' wavefronts stepping inside the core's loop (waves 1, the
// engine's order) or in three block passes per chunk (waves 0, the order before): the same bits,
// in the same run. Arguments: rate in Hz, four-pole (0/1), level (0..2), waves (0/1); read the
// ratio of "ns/sample" between the two orders.
void BM_FilterStepOrder(benchmark::State& state)
{
    Filter::AllowWavesInCoreLoop(state.range(3) != 0);
    BM_Filter(state);
    Filter::AllowWavesInCoreLoop(true);
}

// One filter alone with the op-amp stages' divisions by 6 as fused multiply-adds (fused 1, the
// default where the processor has FMA) or divided (fused 0): the same bits, in the same run.
// Arguments: rate in Hz, four-pole (0/1), level (0..2), fused (0/1).
void BM_FilterFusedSteps(benchmark::State& state)
{
    Filter::AllowFusedSteps(state.range(3) != 0);
    if (state.range(3) != 0 && !Filter::UsesFusedSteps())
        state.SkipWithError("this processor has no FMA");
    BM_Filter(state);
    Filter::AllowFusedSteps(true);
}

// Arguments: rate in Hz, four-pole (0/1), level (0..2), instances, widest vector units allowed
// (0 SSE2, 1 AVX, 2 AVX-512).
// All instances go through one Filter::ProcessGroup call per block, each with its own block of
// inputs and its own cutoff; "ns/sample" is per output sample per instance, comparable with
// BM_Filter's, and "ns/lane_sample" per lane and output sample of the kernel passes (the
// kernel's own cost: with 32 instances every kernel runs full).
void BM_FilterGroup(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    const auto count = static_cast<int>(state.range(3));
    Kestova::dsp::AllowAvx(state.range(4) >= 1);
    Kestova::dsp::AllowAvx512(state.range(4) >= 2);
    if (state.range(4) >= 1 && !Kestova::dsp::UseAvx())
        state.SkipWithError("this processor has no AVX");
    if (state.range(4) >= 2 && !Kestova::dsp::UseAvx512())
        state.SkipWithError("this processor has no AVX-512");
    std::vector<std::unique_ptr<Filter>> filters;
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<Filter*> pointers;
    std::vector<const Kestova::dsp::ProcessContext*> contexts;
    for (int i = 0; i < count; ++i) {
        auto filter = std::make_unique<Filter>("Filter");
        filter->SetParameter(Filter::kFreq, 0.7f - 0.01f * static_cast<float>(i));
        filter->SetParameter(Filter::kRes, 0.6f);
        filter->SetParameter(Filter::k4PoleMode, static_cast<float>(state.range(1)));
        filter->SetParameter(Filter::kOptimLevel, static_cast<float>(state.range(2)) / 2.0f);
        filter->SetSampleRate(rate);
        blocks.push_back(std::make_unique<Block>(rate));
        pointers.push_back(filter.get());
        contexts.push_back(&blocks.back()->context);
        filters.push_back(std::move(filter));
    }
    for (auto _ : state) {
        Filter::ProcessGroup(pointers.data(), count, contexts.data());
        for (const auto& block : blocks)
            benchmark::DoNotOptimize(block->output.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * blocks[0]->frames * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The kernel's own cost: per lane and sample of the passes ProcessGroup makes, spare lanes
    // included (one vector per value up to a vector's lanes, else two; a lone filter runs alone).
    const int perVector = state.range(4) >= 2 ? 16 : (state.range(4) == 1 ? 8 : 4);
    int laneSlots = 0;
    for (int left = count; left > 0; left -= 2 * perVector) {
        const int inPass = std::min(left, 2 * perVector);
        laneSlots += inPass == 1 ? 1 : (inPass <= perVector ? perVector : 2 * perVector);
    }
    state.counters["lanes"] = laneSlots;
    state.counters["ns/lane_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * blocks[0]->frames * laneSlots,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Kestova::dsp::AllowAvx(true);
    Kestova::dsp::AllowAvx512(true);
}

// Reference: a linear TPT state-variable low-pass at the output rate.
void BM_ReferenceTptSvf(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    Block block(rate);
    const float g = std::tan(3.14159265f * 1000.0f / rate);
    const float k = 1.0f;
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    float ic1 = 0.0f;
    float ic2 = 0.0f;
    for (auto _ : state) {
        const float* in = block.inputs[0].data();
        float* out = block.output.data();
        for (std::uint32_t n = 0; n < block.frames; ++n) {
            const float v3 = in[n] - ic2;
            const float v1 = a1 * ic1 + a2 * v3;
            const float v2 = ic2 + a2 * ic1 + a3 * v3;
            ic1 = 2.0f * v1 - ic1;
            ic2 = 2.0f * v2 - ic2;
            out[n] = v2;
        }
        benchmark::DoNotOptimize(block.output.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block.frames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReferenceTptSvf)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000);
BENCHMARK(BM_Filter)->ArgsProduct({{44100, 48000, 96000, 192000}, {0, 1}, {0, 1, 2}});
BENCHMARK(BM_FilterStepOrder)->ArgsProduct({{44100, 48000, 96000}, {0, 1}, {0, 1, 2}, {0, 1}});
BENCHMARK(BM_FilterFusedSteps)->ArgsProduct({{44100, 48000, 96000}, {0, 1}, {0, 1, 2}, {0, 1}});
BENCHMARK(BM_FilterGroup)->ArgsProduct({{44100, 48000, 96000, 192000}, {0, 1}, {0, 1, 2}, {4, 8, 16}, {2}});
// The engine's speed-bar layout: 16 voices with a unison partner each at 48 kHz, with the SSE2
// kernels alone, with the AVX ones and with the AVX-512 ones.
BENCHMARK(BM_FilterGroup)->ArgsProduct({{48000}, {0, 1}, {0, 1, 2}, {2, 4, 8, 16, 32}, {0, 1, 2}});

} // namespace

BENCHMARK_MAIN();
