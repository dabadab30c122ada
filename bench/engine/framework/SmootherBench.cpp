#include "engine/framework/Smoother.h"

#include <benchmark/benchmark.h>

#include <array>

// Per-sample cost of the smoothers while gliding, against a plain linear ramp written as a
// loop (the reference). Each iteration renders one 44-frame block of smoothed gain.
namespace {

constexpr int kFrames = 44;

// Keeps the smoother gliding: a new far target whenever the old one is reached.
template <typename SmootherType>
void BM_SmootherPerSample(benchmark::State& state)
{
    SmootherType smoother(0.05f);
    smoother.mSampleRate = 44100.0;
    smoother.mStepCount = 1;
    smoother.UpdateCoefficients();
    std::array<float, kFrames> out{};
    float target = 1.0f;
    smoother.SetTarget(target);
    Kestova::dsp::Smoother& glide = smoother; // called through the base, as modules hold them
    for (auto _ : state) {
        for (float& sample : out)
            sample = glide.Next();
        if (out.back() == target) {
            target = -target;
            glide.SetTarget(target);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_ReferenceLinearRamp(benchmark::State& state)
{
    std::array<float, kFrames> out{};
    float current = 0.0f;
    float increment = 1.0f / 2205.0f;
    for (auto _ : state) {
        for (float& sample : out) {
            current += increment;
            sample = current;
        }
        if (current > 1.0f || current < -1.0f)
            increment = -increment;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_ReferenceLinearRamp);
BENCHMARK_TEMPLATE(BM_SmootherPerSample, Kestova::dsp::SmootherSRL);
BENCHMARK_TEMPLATE(BM_SmootherPerSample, Kestova::dsp::SmootherLPF);
