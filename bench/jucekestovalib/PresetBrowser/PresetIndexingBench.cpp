// The database pass over a generated root of 2,000 presets: cold (a new database, every file
// read and written) and warm (nothing changed: one stat per file), against the floors they
// cannot beat in the same run: walking and stat-ing the files, and reading every identity.
// BM_StopLatency reports how long a background pass takes to end after a stop request.

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "tests/jucekestovalib/PresetBrowser/PresetRootGenerator.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

constexpr std::size_t kPresets = 2000;
const std::vector<std::string> kInstruments{"Zeph V", "Poly Synth V"};

// One generated root for the whole program, removed at exit.
const fs::path& Root()
{
    static const fs::path root = [] {
        fs::path path = fs::temp_directory_path() / ("zeph-index-bench-" + std::to_string(::getpid()));
        fs::remove_all(path);
        PresetRootTest::GenerateRoot(path, kPresets);
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("zeph-index-bench-" + std::to_string(::getpid()))); });
        return path;
    }();
    return root;
}

void RemoveDatabase(const fs::path& root)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(root / (std::string("db.db3") + suffix));
}

std::vector<fs::path> PresetFiles(const fs::path& root)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.' && entry.path().filename() != "db.db3")
            files.push_back(entry.path());
    return files;
}

void BM_IndexCold(benchmark::State& state)
{
    const fs::path& root = Root();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDatabase(root);
        state.ResumeTiming();
        PresetBrowserController controller((root / "db.db3").string(), kInstruments, kInstrumentZeph, "");
        controller.populateDatabase(true);
    }
    state.counters["presets"] = kPresets;
}
BENCHMARK(BM_IndexCold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IndexWarm(benchmark::State& state)
{
    const fs::path& root = Root();
    RemoveDatabase(root);
    PresetBrowserController controller((root / "db.db3").string(), kInstruments, kInstrumentZeph, "");
    controller.populateDatabase(true);
    const std::uint32_t readBefore = controller.GetState().mPresetFilesRead;
    for (auto _ : state)
        controller.populateDatabase(true);
    state.counters["files_opened"] = controller.GetState().mPresetFilesRead - readBefore;
}
BENCHMARK(BM_IndexWarm)->Unit(benchmark::kMillisecond);

// Reference: the walk and one stat per file, which a warm pass cannot avoid.
void BM_ReferenceWalkAndStat(benchmark::State& state)
{
    const fs::path& root = Root();
    for (auto _ : state) {
        std::size_t count = 0;
        for (const fs::path& file : PresetFiles(root)) {
            struct stat status{};
            count += ::stat(file.c_str(), &status) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ReferenceWalkAndStat)->Unit(benchmark::kMillisecond);

// Reference: reading every identity, which a cold pass cannot avoid.
void BM_ReferenceReadIdentities(benchmark::State& state)
{
    const fs::path& root = Root();
    const std::vector<fs::path> files = PresetFiles(root);
    for (auto _ : state) {
        for (const fs::path& file : files) {
            PresetDataId identity;
            benchmark::DoNotOptimize(PresetData::ReadPresetId(file, identity));
        }
    }
}
BENCHMARK(BM_ReferenceReadIdentities)->Unit(benchmark::kMillisecond);

// Time from a stop request to the end of a cold background pass.
void BM_StopLatency(benchmark::State& state)
{
    const fs::path& root = Root();
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDatabase(root);
        PresetBrowserController controller((root / "db.db3").string(), kInstruments, kInstrumentZeph, "");
        controller.StartBackgroundPass();
        while (controller.GetState().mProgressCount < kPresets / 4 && controller.IsBackgroundPassRunning())
            std::this_thread::yield();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        controller.RequestStop();
        controller.WaitForBackgroundPass();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
    }
    state.counters["worst_stop_ms"] = worstMs;
}
BENCHMARK(BM_StopLatency)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
