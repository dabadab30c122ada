// Cost of the effect rack per stereo frame with three bypassed slots (copy on), against the rack
// switched off and against a plain stereo copy of the same block; and the cost of a silent block
// (its inputs known +0) through a resting delay into a plate reverb and through the rack switched
// off, against clearing the two outputs. Read the ratios.
#include "engine/framework/BlockSize.h"
#include "engine/fx/FXContainer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// A delay into a plate reverb (the engine's rest benchmark's rack), given a second of sound and
// then silence until it rests; each timed block is silent and its inputs are known +0.
void RunSilentRack(benchmark::State& state, bool enabled)
{
    auto rack = std::make_unique<FXContainer>();
    rack->SetSampleRate(kRate);
    auto normalized = [&rack](std::uint32_t slot, std::uint32_t local, float value) {
        rack->SetParameter(slot * FXVariant::kParameterCount + local, value);
    };
    constexpr float kTypes = FXVariant::kTypeCount - 1;
    rack->SetPlainParameter(FXContainer::kEnableIndex, 1.0f);
    normalized(0, FXVariant::kModuleTypeIndex, 2.0f / kTypes);
    normalized(0, FXVariant::kDryWetIndex, 1.0f);
    normalized(0, FXVariant::kDelayFirst + Kestova::dsp::Delay::kDelayTimeMs, 0.3f);
    normalized(0, FXVariant::kDelayFirst + Kestova::dsp::Delay::kFeedback, 0.35f);
    normalized(0, FXVariant::kDelayFirst + Kestova::dsp::Delay::kWet, 0.25f);
    normalized(1, FXVariant::kModuleTypeIndex, 1.0f / kTypes);
    normalized(1, FXVariant::kDryWetIndex, 1.0f);
    normalized(1, FXVariant::kReverbFirst + Kestova::dsp::ReverbTank::kDecay, 0.6f);
    normalized(1, FXVariant::kReverbFirst + Kestova::dsp::PlateReverb::kWet, 0.3f);
    rack->PrepareMemory();
    Block block;
    const std::uint32_t second = static_cast<std::uint32_t>(kRate) / block.frames;
    for (std::uint32_t b = 0; b < second; ++b)
        rack->Process(block.context);
    for (std::uint32_t c = 0; c < 2; ++c)
        std::fill(block.in[c].begin(), block.in[c].end(), 0.0f);
    for (std::uint32_t b = 0; b < 120 * second && !rack->IsResting(); ++b)
        rack->Process(block.context);
    if (!rack->IsResting()) {
        state.SkipWithError("the rack does not rest");
        return;
    }
    rack->SetPlainParameter(FXContainer::kEnableIndex, enabled ? 1.0f : 0.0f);
    for (std::uint32_t b = 0; b < 4; ++b)
        rack->Process(block.context);
    for (auto _ : state) {
        rack->SetInputsPositiveZero(true);
        rack->Process(block.context);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames);
}

void BM_RackResting(benchmark::State& state) { RunSilentRack(state, true); }
void BM_RackOffSilent(benchmark::State& state) { RunSilentRack(state, false); }

// Reference: what a silent block must at least do.
void BM_StereoClear(benchmark::State& state)
{
    Block block;
    for (auto _ : state) {
        std::memset(block.out[0].data(), 0, sizeof(float) * block.frames);
        std::memset(block.out[1].data(), 0, sizeof(float) * block.frames);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames);
}

BENCHMARK(BM_RackThreeBypassedSlots);
BENCHMARK(BM_RackSwitchedOff);
BENCHMARK(BM_StereoCopy);
BENCHMARK(BM_RackResting);
BENCHMARK(BM_RackOffSilent);
BENCHMARK(BM_StereoClear);

} // namespace

BENCHMARK_MAIN();
