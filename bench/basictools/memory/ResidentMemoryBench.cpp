// Zeroed set-up buffers made resident, as a freshly loaded plug-in makes them: the mapping
// already populated (AllocateResident) against a value-initialised array (new float[n]()), which
// clears page by page and takes a fault for each. Each round runs both in fresh processes, one
// after the other (in one process the second would reuse the first one's pages). Sizes: the
// effect rack's delay rings at 48 kHz. Read `x_value_init`, the reference's median time over
// this one's.

#include "basictools/memory/ResidentMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Three slots' two delay rings (4 s and 8 s), in floats.
constexpr std::size_t kRingFloats[] = {192010, 384010, 192010, 384010, 192010, 384010};

// Seconds `work` took in a forked child; negative when the child failed.
template <typename Work>
double TimedInChild(const Work& work)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1.0;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const auto start = Clock::now();
        work();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const bool written = write(ends[1], &seconds, sizeof(seconds)) == static_cast<ssize_t>(sizeof(seconds));
        _exit(written ? 0 : 1);
    }
    close(ends[1]);
    double seconds = -1.0;
    if (child < 0 || read(ends[0], &seconds, sizeof(seconds)) != static_cast<ssize_t>(sizeof(seconds)))
        seconds = -1.0;
    close(ends[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_ResidentRings(benchmark::State& state)
{
    std::vector<double> resident, cleared;
    for (auto _ : state) {
        const double mapped = TimedInChild([] {
            std::vector<Kestova::ResidentFloats> rings;
            for (std::size_t floats : kRingFloats)
                rings.push_back(Kestova::MakeResidentFloats(floats));
            benchmark::DoNotOptimize(rings.data());
        });
        const double valueInit = TimedInChild([] {
            std::vector<std::unique_ptr<float[]>> rings;
            for (std::size_t floats : kRingFloats)
                rings.emplace_back(new float[floats]());
            benchmark::DoNotOptimize(rings.data());
        });
        if (mapped < 0.0 || valueInit < 0.0) {
            state.SkipWithError("a child failed");
            return;
        }
        resident.push_back(mapped);
        cleared.push_back(valueInit);
        state.SetIterationTime(mapped);
    }
    const double residentMedian = Median(resident);
    state.counters["resident_ms"] = 1e3 * residentMedian;
    state.counters["value_init_ms"] = 1e3 * Median(cleared);
    state.counters["x_value_init"] = residentMedian > 0.0 ? Median(cleared) / residentMedian : 0.0;
}
BENCHMARK(BM_ResidentRings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

} // namespace
