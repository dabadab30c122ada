// Real-time factor of the whole engine driven through its processor interface, block by block as
// the host drives it, against a plain stereo copy of one block. Counters: "x_realtime" is audio
// seconds rendered per CPU second (1 / real-time factor), "voices_per_s" voices rendered per CPU
// second; the time per iteration is the cost of one engine block. The voice cases become
// meaningful once the product synthesizer replaces the silent placeholder behind the factory.
#include "EngineHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

using ZephBench::EngineHost;

void SetRealTimeCounters(benchmark::State& state, std::int32_t frames, float rate, int voices)
{
    const double audioSeconds = static_cast<double>(state.iterations()) * frames / rate;
    state.counters["x_realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["voices_per_s"] = benchmark::Counter(audioSeconds * voices, benchmark::Counter::kIsRate);
}

// args: sample rate in Hz, sustained voices.
void BM_EngineBlock(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    const auto voices = static_cast<int>(state.range(1));
    EngineHost host(rate);
    for (int v = 0; v < voices; ++v)
        host.NoteOn(static_cast<std::uint8_t>(48 + 3 * v), 100);
    host.RunBlock(); // notes start
    for (auto _ : state) {
        host.RunBlock();
        benchmark::DoNotOptimize(host.Left());
        benchmark::ClobberMemory();
    }
    SetRealTimeCounters(state, host.Frames(), rate, std::max(voices, 1));
}
BENCHMARK(BM_EngineBlock)->ArgsProduct({{44100, 48000}, {1, 8, 16}})->ArgNames({"rate", "voices"});

// Reference: copying one stereo engine block.
void BM_StereoCopyReference(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    const std::int32_t frames = EngineHost(rate).Frames();
    std::array<std::array<float, 256>, 2> source{}, target{};
    for (auto _ : state) {
        std::copy_n(source[0].data(), frames, target[0].data());
        std::copy_n(source[1].data(), frames, target[1].data());
        benchmark::DoNotOptimize(target[0].data());
        benchmark::ClobberMemory();
    }
    SetRealTimeCounters(state, frames, rate, 1);
}
BENCHMARK(BM_StereoCopyReference)->Arg(44100)->Arg(48000)->ArgNames({"rate"});

} // namespace
