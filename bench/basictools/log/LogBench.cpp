// What a log call site costs: the disabled path against an empty call, and one enabled line
// to a file against writing the same bytes with one fwrite.

#include "basictools/log/Log.h"
#include "basictools/log/LogLine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using Kestova::CLog;

// A folder that disappears with the benchmark program.
struct BenchFolder
{
    BenchFolder()
    {
        // mkdtemp replaces the X's in this string with the name it created. If it fails, path
        // stays empty and the destructor has nothing to remove.
        std::string pattern = (std::filesystem::temp_directory_path() / "zeph-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

BenchFolder& benchFolder()
{
    // Created on first use and destroyed at program exit, so all benchmarks share one folder.
    static BenchFolder folder;
    return folder;
}

// Logging on (to a file), "gui" at error: the disabled-category path of a real configuration.
CLog* configuredLog()
{
    // Static, because the log is given its address and goes on being used after this function
    // returns.
    static std::ostringstream echo;
    // Drops the instance of an earlier benchmark, so that its settings do not carry over.
    CLog::DestroyInstance();
    CLog* log = CLog::GetInstance();
    log->SetStandardOutput(&echo);
    const std::filesystem::path conf = benchFolder().path / "log.conf";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Init reads it.
    std::ofstream(conf) << "ExtendedFilename 0\ngui error\nbench info\n";
    log->Init(conf.string(), (benchFolder().path / "log.txt").string());
    return log;
}

// Kept out of line so the reference really pays for a call with the same arguments as IsEnabled.
[[gnu::noinline]] bool emptyCall(std::string_view category, std::int32_t level)
{
    benchmark::DoNotOptimize(category);
    return level > 100;
}

void BM_EmptyNoinlineCall(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(emptyCall("gui", Kestova::LOG_INFO));
}
BENCHMARK(BM_EmptyNoinlineCall);

void BM_IsEnabledDisabledCategory(benchmark::State& state)
{
    CLog* log = configuredLog();
    for (auto _ : state)
        benchmark::DoNotOptimize(log->IsEnabled("gui", Kestova::LOG_INFO));
    CLog::DestroyInstance();
}
BENCHMARK(BM_IsEnabledDisabledCategory);

void BM_IsEnabledLoggingOff(benchmark::State& state)
{
    // A new instance without Init, so no configuration has been loaded, unlike in the row above.
    CLog::DestroyInstance();
    CLog* log = CLog::GetInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(log->IsEnabled("gui", Kestova::LOG_INFO));
}
BENCHMARK(BM_IsEnabledLoggingOff);

// Takes the same disabled category through the static entry point with two arguments to pass;
// compare it with the IsEnabled row to see what the call site adds.
void BM_LogMessageDisabledCategory(benchmark::State& state)
{
    configuredLog();
    for (auto _ : state)
        CLog::LogMessage("gui", Kestova::LOG_INFO, "value ", 42);
    CLog::DestroyInstance();
}
BENCHMARK(BM_LogMessageDisabledCategory);

const std::string kMessage = "Parameter Cutoff set to 0.5";

void BM_FwriteSameBytes(benchmark::State& state)
{
    // Formatted once before the loop, so only the write and the flush are timed.
    const std::string line = CLog::FormatLine(1234, 5000, "bench", Kestova::LOG_INFO, kMessage);
    std::FILE* file = std::fopen((benchFolder().path / "fwrite.txt").c_str(), "wb");
    for (auto _ : state) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fflush(file); // the log flushes every line too
    }
    std::fclose(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_FwriteSameBytes);

void BM_EnabledLineToFile(benchmark::State& state)
{
    configuredLog();
    // This line is never written; its length supplies the byte count, which keeps the rate
    // comparable with the fwrite row.
    const std::string line = CLog::FormatLine(1234, 5000, "bench", Kestova::LOG_INFO, kMessage);
    for (auto _ : state)
        CLog::LogMessage("bench", Kestova::LOG_INFO, kMessage);
    CLog::DestroyInstance();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_EnabledLineToFile);

void BM_EnabledLineFromRealtimeThread(benchmark::State& state)
{
    CLog* log = configuredLog();
    // The mark must be taken off again after the loop, because later benchmarks may run on this
    // same thread.
    CLog::SetRealtimeThread(true);
    for (auto _ : state)
        CLog::LogMessage("bench", Kestova::LOG_INFO, kMessage);
    CLog::SetRealtimeThread(false);
    // Read before DestroyInstance, while the log pointer is still valid. The row's time needs this
    // count beside it, since a dropped line does not cost what a written one does.
    state.counters["dropped"] = static_cast<double>(log->DroppedRealtimeLines());
    CLog::DestroyInstance();
}
BENCHMARK(BM_EnabledLineFromRealtimeThread);

// Formatting without any output; set against the enabled row, it shows how much of a line's cost
// is text building.
void BM_FormatLineOnly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CLog::FormatLine(1234, 5000, "bench", Kestova::LOG_INFO, kMessage));
}
BENCHMARK(BM_FormatLineOnly);

} // namespace
