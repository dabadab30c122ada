// Cost of bringing the engine up as a host does: the factory's CreateProcessor and Init
// ("create"), then SetUpProcessing at a rate ("set-up"), and the processor's release, against a
// reference in the same program: allocating and zeroing a 4 MiB buffer and freeing it. Read the
// ratio `x_reference` (CPU time per case over the reference's).
//
// BM_FirstInstance is the same in a fresh process (a fork per iteration, timed by the child's CPU
// time), so it includes everything done once per process; its reference is a forked child that
// runs the reference once. It runs first (children of a process that has made an engine would
// inherit that work).
//
// BM_RestingPointTable is the two-pole filter's resting-point table for one step rate, built
// the way the filter builds it on first use at a rate it has no stored table for.

#include "engine/factory/ZephProcessorFactory.h"
#include "engine/voice/filter/TwoPoleRestingPoints.h"
#include "tools/enginehost/EngineHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

constexpr std::size_t kReferenceFloats = std::size_t{1} << 20; // 4 MiB

void ReferenceOnce()
{
    std::vector<float> buffer(kReferenceFloats, 0.0f);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
}

// CPU seconds of one reference call: the median of five runs of at least 20 ms each.
double ReferenceSeconds()
{
    static const double seconds = [] {
        std::array<double, 5> runs{};
        for (double& run : runs) {
            std::uint64_t calls = 0;
            const double start = ProcessCpuSeconds();
            double now = start;
            do {
                ReferenceOnce();
                ++calls;
                now = ProcessCpuSeconds();
            } while (now - start < 0.02);
            run = (now - start) / static_cast<double>(calls);
        }
        std::sort(runs.begin(), runs.end());
        return runs[2];
    }();
    return seconds;
}

void SetRatio(benchmark::State& state, double cpuSeconds)
{
    const auto calls = static_cast<double>(state.iterations());
    state.counters["ms"] = 1e3 * cpuSeconds / calls;
    state.counters["x_reference"] = cpuSeconds / (calls * ReferenceSeconds());
}

// Whether this process has created an engine (its per-process work is then done, and forked
// children inherit it).
bool gEngineCreated = false;

// CPU seconds of a forked child that runs `work` and exits; negative when the child failed.
template <typename Work>
double ChildCpuSeconds(const Work& work)
{
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The first instance of a process: create, set up at the rate, release, in a fresh child.
void BM_FirstInstance(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    if (gEngineCreated) {
        state.SkipWithError("an engine was created in this process already: run this case first or alone");
        return;
    }
    double instance = 0.0;
    double reference = 0.0;
    for (auto _ : state) {
        const double seconds = ChildCpuSeconds([rate] {
            Zeph::Host::EngineHost host(std::make_unique<Kestova::Processor::ZephProcessorFactory>(), rate);
            benchmark::DoNotOptimize(&host);
        });
        const double empty = ChildCpuSeconds([] { ReferenceOnce(); });
        if (seconds < 0.0 || empty < 0.0) {
            state.SkipWithError("the child process failed");
            return;
        }
        instance += seconds;
        reference += empty;
    }
    const auto calls = static_cast<double>(state.iterations());
    state.counters["ms"] = 1e3 * instance / calls;
    state.counters["x_reference_child"] = instance / reference;
}
BENCHMARK(BM_FirstInstance)->Arg(44100)->Arg(48000)->ArgNames({"rate"})->Iterations(10)->Unit(benchmark::kMillisecond);

// Create (factory, Init), set up at the rate, release: what a host pays per instance.
void BM_CreateAndSetUp(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    ReferenceSeconds();
    gEngineCreated = true;
    const double start = ProcessCpuSeconds();
    for (auto _ : state) {
        Zeph::Host::EngineHost host(std::make_unique<Kestova::Processor::ZephProcessorFactory>(), rate);
        benchmark::DoNotOptimize(&host);
    }
    SetRatio(state, ProcessCpuSeconds() - start);
}
BENCHMARK(BM_CreateAndSetUp)->Arg(44100)->Arg(48000)->Arg(96000)->ArgNames({"rate"})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Create and Init alone (no rate), then release.
void BM_Create(benchmark::State& state)
{
    ReferenceSeconds();
    gEngineCreated = true;
    Kestova::Processor::ZephProcessorFactory factory;
    const double start = ProcessCpuSeconds();
    for (auto _ : state) {
        std::unique_ptr<Kestova::Processor::IProcessor> processor(factory.CreateProcessor());
        auto* engine = dynamic_cast<Kestova::Processor::IProcessor_V5*>(processor.get());
        if (engine == nullptr || !engine->Init(nullptr, nullptr)) {
            state.SkipWithError("the processor could not be created");
            return;
        }
        engine->Terminate();
    }
    SetRatio(state, ProcessCpuSeconds() - start);
}
BENCHMARK(BM_Create)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One resting-point table: three levels of nine rows, each settled by the real step.
void BM_RestingPointTable(benchmark::State& state)
{
    using Kestova::Processor::FilterCircuit::TwoPoleRestingPoints;
    using Kestova::Processor::FilterCircuit::TwoPoleResistance;
    const auto stepRate = static_cast<double>(state.range(0));
    ReferenceSeconds();
    const double start = ProcessCpuSeconds();
    for (auto _ : state) {
        const float lowest = TwoPoleResistance(1.0f);
        const float spacing = (TwoPoleResistance(0.0f) - lowest) / static_cast<float>(TwoPoleRestingPoints::kRows - 1);
        for (int level = 0; level < TwoPoleRestingPoints::kLevels; ++level)
            for (int row = 0; row < TwoPoleRestingPoints::kRows; ++row) {
                const auto s = TwoPoleRestingPoints::Settle(level, lowest + spacing * static_cast<float>(row), stepRate);
                benchmark::DoNotOptimize(s);
            }
    }
    SetRatio(state, ProcessCpuSeconds() - start);
}
BENCHMARK(BM_RestingPointTable)->Arg(176400)->Arg(192000)->ArgNames({"step_rate"})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The reference on its own.
void BM_ZeroedBufferReference(benchmark::State& state)
{
    const double start = ProcessCpuSeconds();
    for (auto _ : state)
        ReferenceOnce();
    SetRatio(state, ProcessCpuSeconds() - start);
}
BENCHMARK(BM_ZeroedBufferReference)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
