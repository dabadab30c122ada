/*
 * Two benchmarks load the same generated XML through ContentLoader and differ only in what is left
 * over from earlier loads. ColdLoad empties the registries and writes a new file name before every
 * timed load, while CachedLoad primes one path once and then loads it repeatedly. Both work in a
 * temporary folder that lives as long as the benchmark function, and both clear the process-wide
 * registries when they finish.
 */
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Reading a description of about 3,000 parameters (blocks, mappings, constants) from a file into
// fresh registries, against a second load of the same path, which the process-wide cache answers
// without reading (what every plug-in instance after the first pays).

namespace {

using namespace Kestova::WrapperLib;

// Each block repeats its parameters once per voice, so 20 groups x 9 parameters x 16 voices give
// 2880, and the 100 internal ones bring the total to 2980.
std::string LargeDescription()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"1.0.0\">\n"
                      "<processor instance=\"Synth\" libname=\"zephProcessor\" libpath=\"x86\" libpath64=\"x64\"/>\n"
                      "<constants><double name=\"Voices\" value=\"16\"/></constants>\n<vst>\n";
    for (int group = 0; group < 20; ++group) {
        xml += "<block name=\"G" + std::to_string(group) + "_Osc\" nbblock=\"Voices\" display_name=\"Group "
               + std::to_string(group) + " Osc \" block_procname=\"OSC\">\n";
        for (int p = 0; p < 9; ++p) {
            xml += "<param name=\"P" + std::to_string(p) + "\" display_name=\"Param IDX_Osc\" mapping=\"linear\" "
                   "mapping-min=\"20\" mapping-max=\"20000\" defaultvalmapped=\"440\" unit=\"Hz\"/>\n";
        }
        xml += "</block>\n";
    }
    xml += "</vst>\n<internal>\n";
    for (int i = 0; i < 100; ++i)
        xml += "<param name=\"I" + std::to_string(i) + "\" datasize=\"8\" datainitval=\"0.5\"/>\n";
    xml += "</internal>\n</rootnode>\n";
    return xml;
}

// A folder of its own under the temporary folder, removed afterwards.
struct Folder
{
    // The process id keeps two runs at the same time out of each other's files.
    Folder() : path(std::filesystem::temp_directory_path() / ("zeph-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// The stream is a temporary, so the file is flushed and closed before the function returns and a
// load can follow at once.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// This empties the registries but not the loader's per-path cache, which is why ColdLoad also
// needs new file names.
void Reset()
{
    InstrumentParamDescArray::DestroyInstance();
    ProcessorDescriptors::DestroyInstance();
}

void ColdLoad(benchmark::State& state)
{
    Folder folder;
    const std::string xml = LargeDescription();
    int run = 0;
    std::size_t parameters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        // A repeated name would be answered from the cache and the file would not be read.
        const std::string path = folder / ("d" + std::to_string(run++) + ".xml");
        WriteFile(path, xml);
        state.ResumeTiming();
        ContentLoader loader(0, {}, false);
        if (loader.Load(path, nullptr) != 1)
            state.SkipWithError("the description did not load");
        parameters = InstrumentParamDescArray::GetInstance()->GetOrCreate(0).GetVstParamCount();
    }
    state.counters["parameters"] = static_cast<double>(parameters);
    Reset();
}

void CachedLoad(benchmark::State& state)
{
    Folder folder;
    Reset();
    const std::string path = folder / "cached.xml";
    WriteFile(path, LargeDescription());
    // This untimed load fills the cache. The registries are not reset afterwards, so the timed
    // loads find them already populated.
    ContentLoader first(0, {}, false);
    if (first.Load(path, nullptr) != 1)
        state.SkipWithError("the description did not load");
    for (auto _ : state) {
        ContentLoader loader(0, {}, false);
        benchmark::DoNotOptimize(loader.Load(path, nullptr));
    }
    Reset();
}

} // namespace

BENCHMARK(ColdLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(CachedLoad)->Unit(benchmark::kMicrosecond);
