/*
 * Runs two LFO classes through one shared template, so both are set up and timed the same way.
 * RunLfo configures the object, then sets the sample rate, and times repeated Process calls that
 * write into the buffers of a Channels object. The sine-table loop yields the same number of
 * samples per iteration, which makes the items-per-second figures comparable.
 */
#include "engine/framework/ProcessContext.h"
#include "engine/voice/lfo/LFO.h"
#include "engine/voice/lfo/MainLFO.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>

// Per-voice block cost at 48 kHz (48 frames) of both LFOs, per shape, per sample and at control
// rate, against a plain sine-table loop (the reference: one table read and a phase add per
// sample). Read the ratios.
namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kFrames = 48;
// Must stay a power of two: the reference loop wraps its index with kTableSize - 1 as a bit mask.
constexpr std::size_t kTableSize = 2048;

struct Channels
{
    std::array<float, kFrames> left{};
    std::array<float, kFrames> right{};
    float* outputs[2] = {left.data(), right.data()};
    Kestova::dsp::ProcessContext context;

    // The context and outputs point into this object's own arrays, so a copy would still write to
    // the original's buffers.
    explicit Channels(bool stereo)
    {
        context.mOutputs = outputs;
        context.mOutputsNb = stereo ? 2 : 1;
        context.mFrames = kFrames;
        context.mTempo = 120.0f;
    }
};

void BM_ReferenceSineTable(benchmark::State& state)
{
    std::array<float, kTableSize> table{};
    for (std::size_t i = 0; i < kTableSize; ++i)
        table[i] = std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kTableSize);
    std::array<float, kFrames> out{};
    float phase = 0.0f;
    // Two cycles per second: one cycle takes 24000 samples, or 500 blocks.
    const float increment = 2.0f / kRate;
    for (auto _ : state) {
        for (float& sample : out) {
            // Phase stays in [0, 1), so 0.25 reads entry 512.
            sample = table[static_cast<std::size_t>(phase * kTableSize) & (kTableSize - 1)];
            phase += increment;
            // One subtraction is enough because the increment is far below 1.
            phase -= phase >= 1.0f ? 1.0f : 0.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

template <typename Lfo>
void RunLfo(benchmark::State& state, bool stereo)
{
    Lfo lfo("LFO");
    lfo.SetPlainParameter(Lfo::kWaveform, static_cast<float>(state.range(0)));
    lfo.SetParameter(Kestova::dsp::IGenerator::kControlRate, state.range(1) != 0 ? 1.0f : 0.0f);
    lfo.SetParameter(Lfo::kStereo, stereo ? 1.0f : 0.0f);
    lfo.InitParameter(Kestova::dsp::IGenerator::kRateUnSynced, 1, 0.0f, 100.0f, 1.0f, 0.5f, false);
    lfo.SetPlainParameter(Kestova::dsp::IGenerator::kRateUnSynced, 2.0f);
    lfo.SetSampleRate(kRate);
    Channels channels(stereo);
    for (auto _ : state) {
        lfo.Process(channels.context);
        benchmark::DoNotOptimize(channels.left.data());
        benchmark::ClobberMemory();
    }
    // Items are frames, so a stereo block also counts as 48.
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// Args: shape, control rate (0 per sample, 1 one step per block).
void BM_PlainLfoBlock(benchmark::State& state)
{
    RunLfo<Kestova::dsp::LFO>(state, false);
}

void BM_MainLfoStereoBlock(benchmark::State& state)
{
    RunLfo<Kestova::Processor::LFO>(state, true);
}

} // namespace

BENCHMARK(BM_ReferenceSineTable);
// Eight cases: four shapes, each per sample and at control rate.
BENCHMARK(BM_PlainLfoBlock)->ArgsProduct({{0, 1, 4, 5}, {0, 1}});
BENCHMARK(BM_MainLfoStereoBlock)->ArgsProduct({{0, 3, 4, 6}, {0, 1}});
BENCHMARK_MAIN();
