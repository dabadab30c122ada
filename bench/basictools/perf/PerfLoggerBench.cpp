// Cost of timing one block with the performance logger, against an empty scope.
#include "basictools/perf/PerfLogger.h"

#include <benchmark/benchmark.h>

using Kestova::PerfLogger;

namespace {
void makeLogger(bool enabled)
{
    PerfLogger::Settings settings;
    settings.periodMs = 0; // no worker: the benchmark measures the audio-thread side only
    settings.output = [](const std::string&) {};
    // Captures enabled by value because the function object is stored in the settings and may be
    // called after makeLogger has returned.
    settings.lookup = [enabled](const std::string& key) {
        return key == "PERF_LOGGER" && enabled ? std::string("1") : std::string();
    };
    PerfLogger::SetNextInstanceSettings(settings);
}

void startAndScopedMeasure(benchmark::State& state, bool enabled)
{
    // Must come before the Ref below, since the settings apply to the next instance created.
    makeLogger(enabled);
    PerfLogger::Ref logger;
    auto measure = logger->AddMeasure({"process"});
    measure->SetBudget(0, 1000000);
    for (auto _ : state) {
        measure->Start(0);
        // The scope ends at the loop's closing brace, so each pass times the explicit Start plus
        // the construction and destruction of the scope.
        PerfLogger::ScopedMeasure scope(measure.get(), 0);
        benchmark::ClobberMemory();
    }
}
} // namespace

static void BM_EmptyScope(benchmark::State& state)
{
    for (auto _ : state) {
        // The variable and the two barriers keep the compiler from emptying the loop; this row is
        // the floor to subtract from the other two.
        int scope = 0;
        benchmark::DoNotOptimize(scope);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyScope);

static void BM_StartScopedMeasure_Disabled(benchmark::State& state)
{
    startAndScopedMeasure(state, false);
}
BENCHMARK(BM_StartScopedMeasure_Disabled);

static void BM_StartScopedMeasure_Enabled(benchmark::State& state)
{
    startAndScopedMeasure(state, true);
}
BENCHMARK(BM_StartScopedMeasure_Enabled);
