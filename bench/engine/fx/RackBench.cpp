// Cost of the effect rack per stereo frame with three bypassed slots (copy on), against the rack
// switched off and against a plain stereo copy of the same block. Read the ratios.
#include "engine/framework/BlockSize.h"
#include "engine/fx/FXContainer.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;

constexpr float kRate = 44100.0f;

struct Block
{
    std::uint32_t frames = Kestova::dsp::GetBlockSizeForSampleRate(kRate);
    std::array<std::array<float, 64>, FXContainer::kInputCount> in{};
    std::array<std::array<float, 64>, 2> out{};
    std::array<float*, FXContainer::kInputCount> inputs{};
    std::array<float*, 2> outputs{};
    Kestova::dsp::ProcessContext context;

    Block()
    {
        for (std::uint32_t c = 0; c < in.size(); ++c) {
            for (std::uint32_t i = 0; i < 64; ++i)
                in[c][i] = c < 2 ? 0.001f * static_cast<float>(i) : 0.0f;
            inputs[c] = in[c].data() + 1;
        }
        outputs = {out[0].data(), out[1].data()};
        context.mInputs = inputs.data();
        context.mInputsNb = FXContainer::kInputCount;
        context.mOutputs = outputs.data();
        context.mOutputsNb = 2;
        context.mFrames = frames;
    }
};

void RunRack(benchmark::State& state, bool enabled)
{
    auto rack = std::make_unique<FXContainer>();
    rack->SetSampleRate(kRate);
    rack->SetPlainParameter(FXContainer::kEnableIndex, enabled ? 1.0f : 0.0f);
    for (std::uint32_t s = 0; s < 3; ++s) {
        rack->SetPlainParameter(s * 140 + FXVariant::kModuleTypeIndex, static_cast<float>(s + 2));
        rack->SetPlainParameter(s * 140 + FXVariant::kBypassIndex, 1.0f);
    }
    Block block;
    for (auto _ : state) {
        rack->Process(block.context);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames); // items = stereo frames
}

void BM_RackThreeBypassedSlots(benchmark::State& state) { RunRack(state, true); }
void BM_RackSwitchedOff(benchmark::State& state) { RunRack(state, false); }

// Reference: what the rack-off path must at least do.
void BM_StereoCopy(benchmark::State& state)
{
    Block block;
    for (auto _ : state) {
        std::memcpy(block.out[0].data(), block.inputs[0], sizeof(float) * block.frames);
        std::memcpy(block.out[1].data(), block.inputs[1], sizeof(float) * block.frames);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames);
}

BENCHMARK(BM_RackThreeBypassedSlots);
BENCHMARK(BM_RackSwitchedOff);
BENCHMARK(BM_StereoCopy);

} // namespace

BENCHMARK_MAIN();
