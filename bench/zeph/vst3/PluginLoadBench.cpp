// The plug-in as a Linux host drives it through the VST 3 interfaces (no host framework in
// between), against the engine module alone, in the same run.
//
// BM_Load: a fresh process per round (forked before anything is loaded here), timed by the wall
// clock inside the child. Each round runs two children, interleaved:
//  - the engine alone: dlopen of the bundle's zephProcessor.so, its factory, CreateProcessor,
//    Init and SetUpProcessing at 48 kHz (what the plug-in's engine host does with it);
//  - the plug-in: dlopen of zeph_vst3.so, ModuleEntry and GetPluginFactory ("module_ms"), then
//    createInstance, initialize, setupProcessing, setActive and setProcessing ("first_ms"), then
//    the same again for a second instance beside the first ("second_ms"); the first instance's
//    prepare step alone (setupProcessing, setActive and setProcessing) is "prepare_ms", the pages
//    it touched first "prepare_faults".
// Counters are medians over the rounds: `x_engine` = (module + first) / engine and `x_second` =
// second / first. Pinned runs on the development machine read `x_engine` 7.7 to 8.1 and
// `x_second` 0.37 to 0.46; no figure is held to a target. The engine alone is one small module
// and one processor; the plug-in's module and first instance also load the far larger plug-in
// module (JUCE and the whole controller), start JUCE's message layer and wait for its timer
// thread, read the product description and make every host parameter (the 2,080 MIDI controller
// helpers among them), set up the preset browser and then load the same engine. A second instance
// shares the module, JUCE and the engine's read-only tables but still makes its own parameters,
// its own engine processor and its own preset and controller state (not broken down by part here;
// `perf record` of a round does that). The `_faults` counters are the
// pages each part touched first (the engine's, the plug-in's module alone, the module and first
// instance together, the second instance's).
//
// BM_IdleBlock48: one instance with no note since load, 48-frame host blocks, against the bundle's
// engine module driven directly for the same 48 frames in its own blocks; the two alternate block
// by block. `plugin_us` and `engine_us` per host block, `x_engine` their ratio (the plug-in's
// block includes the engine's, so the plug-in layer alone is `x_engine` - 1).
//
// Run pinned (`taskset -c N`); read the ratios, not the times. `ZEPH_BENCH_BUNDLE=<bundle>` measures
// another build of the bundle instead (run the two alternately for a before/after).

#include "enginehost/EngineHost.h"

#include "engine/factory/ModuleEntry.h"
#include "platform/DynamicLibrary.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <benchmark/benchmark.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;
constexpr const char* kClassId = "vtsKVASIZephProc";

// ZEPH_BENCH_BUNDLE names another bundle to measure (an earlier build, for a before/after).
std::string BundlePath()
{
    const char* other = std::getenv("ZEPH_BENCH_BUNDLE");
    return other != nullptr && *other != '\0' ? std::string(other) : std::string(ZEPH_VST3_BUNDLE);
}
const std::string kModulePath = BundlePath() + "/Contents/x86_64-linux/zeph_vst3.so";
const std::string kEnginePath = BundlePath() + "/Contents/x86_64-linux/zephProcessor.so";

// Pages this process has touched for the first time so far (minor faults): on virtual machines
// each one costs tens of microseconds, so they weigh as much as the work itself.
double PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// One plug-in instance made ready to play, as a host does.
struct Instance
{
    Instance(ZephTest::Vst3::PluginModule& module, ZephTest::Vst3::HostContext& host, int32 maxBlock)
    {
        component = module.Create<IComponent>(kClassId);
        if (!component || component->initialize(&host) != kResultOk)
            return;
        processor = ZephTest::Vst3::Query<IAudioProcessor>(component);
        ProcessSetup setup{kRealtime, kSample32, maxBlock, kRate};
        const double faults = PageFaults();
        const auto start = Clock::now();
        ready = processor && processor->setupProcessing(setup) == kResultOk
                && component->setActive(true) == kResultOk && processor->setProcessing(true) == kResultOk;
        prepareSeconds = Seconds(start, Clock::now());
        prepareFaults = PageFaults() - faults;
    }
    ~Instance()
    {
        if (processor)
            processor->setProcessing(false);
        if (component) {
            component->setActive(false);
            component->terminate();
        }
    }
    IPtr<IComponent> component;
    IPtr<IAudioProcessor> processor;
    bool ready = false;
    // The prepare step alone: setupProcessing, setActive(true) and setProcessing(true).
    double prepareSeconds = 0.0;
    double prepareFaults = 0.0;
};

// The engine module loaded and one processor set up, as the plug-in's engine host does.
struct Engine
{
    explicit Engine(Kestova::Platform::DynamicLibrary& library)
    {
        if (!library.Open(kEnginePath))
            return;
        const auto getFactory = library.SymbolAs<Kestova::Processor::GetProcessorFactoryFunction>(
            Kestova::Processor::kProcessorFactoryExportName);
        if (getFactory == nullptr)
            return;
        host = std::make_unique<Zeph::Host::EngineHost>(
            std::unique_ptr<Kestova::Processor::IProcessorFactory>(getFactory()), static_cast<float>(kRate));
    }
    std::unique_ptr<Zeph::Host::EngineHost> host;
};

using Figures = std::array<double, 8>;

// Runs `work` in a forked child that writes its figures back; false when the child failed.
template <typename Work>
bool InChild(Figures& figures, const Work& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Figures out{};
        const bool ok = work(out);
        const bool written = write(pipeEnds[1], out.data(), sizeof(out)) == static_cast<ssize_t>(sizeof(out));
        close(pipeEnds[1]);
        // No exit handlers: the plug-in's module and its threads are left to the kernel, as a
        // host that crashes would; only the timed part matters.
        _exit(ok && written ? 0 : 1);
    }
    close(pipeEnds[1]);
    bool read = false;
    if (child > 0)
        read = ::read(pipeEnds[0], figures.data(), sizeof(figures)) == static_cast<ssize_t>(sizeof(figures));
    close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return read;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

bool gLoadedHere = false;

void BM_Load(benchmark::State& state)
{
    if (gLoadedHere) {
        state.SkipWithError("this process has loaded the plug-in already: run this case first");
        return;
    }
    std::vector<double> engine, module, first, second, prepare, prepareFaults;
    std::vector<double> engineFaults, moduleFaults, firstFaults, secondFaults;
    for (auto _ : state) {
        Figures figures{};
        const bool engineOk = InChild(figures, [](Figures& out) {
            const double faults = PageFaults();
            const auto start = Clock::now();
            Kestova::Platform::DynamicLibrary library;
            Engine made(library);
            out[0] = Seconds(start, Clock::now());
            out[1] = PageFaults() - faults;
            return made.host != nullptr;
        });
        if (!engineOk) {
            state.SkipWithError("the engine alone could not be set up");
            return;
        }
        engine.push_back(figures[0]);
        engineFaults.push_back(figures[1]);
        const bool pluginOk = InChild(figures, [](Figures& out) {
            ZephTest::Vst3::RunLoop loop;
            ZephTest::Vst3::HostContext host("Zeph Bench", &loop);
            const double faults = PageFaults();
            const auto start = Clock::now();
            ZephTest::Vst3::PluginModule plugin(kModulePath);
            if (!plugin.IsLoaded())
                return false;
            const auto loaded = Clock::now();
            const double moduleFaults = PageFaults() - faults;
            Instance one(plugin, host, 512);
            const auto ready = Clock::now();
            const double firstFaults = PageFaults();
            Instance two(plugin, host, 512);
            const auto secondReady = Clock::now();
            out[0] = Seconds(start, loaded);
            out[1] = Seconds(loaded, ready);
            out[2] = Seconds(ready, secondReady);
            out[3] = firstFaults - faults;
            out[4] = PageFaults() - firstFaults;
            out[5] = moduleFaults;
            out[6] = one.prepareSeconds;
            out[7] = one.prepareFaults;
            return one.ready && two.ready;
        });
        if (!pluginOk) {
            state.SkipWithError("the plug-in could not be set up");
            return;
        }
        module.push_back(figures[0]);
        first.push_back(figures[1]);
        second.push_back(figures[2]);
        firstFaults.push_back(figures[3]);
        moduleFaults.push_back(figures[5]);
        secondFaults.push_back(figures[4]);
        prepare.push_back(figures[6]);
        prepareFaults.push_back(figures[7]);
        state.SetIterationTime(figures[0] + figures[1]);
    }
    const double engineMs = 1e3 * Median(engine);
    const double moduleMs = 1e3 * Median(module);
    const double firstMs = 1e3 * Median(first);
    const double secondMs = 1e3 * Median(second);
    state.counters["engine_ms"] = engineMs;
    state.counters["module_ms"] = moduleMs;
    state.counters["first_ms"] = firstMs;
    state.counters["second_ms"] = secondMs;
    state.counters["prepare_ms"] = 1e3 * Median(prepare);
    state.counters["x_engine"] = engineMs > 0.0 ? (moduleMs + firstMs) / engineMs : 0.0;
    state.counters["x_second"] = firstMs > 0.0 ? secondMs / firstMs : 0.0;
    state.counters["engine_faults"] = Median(engineFaults);
    state.counters["module_faults"] = Median(moduleFaults);
    state.counters["first_faults"] = Median(firstFaults);
    state.counters["second_faults"] = Median(secondFaults);
    state.counters["prepare_faults"] = Median(prepareFaults);
}
BENCHMARK(BM_Load)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

constexpr int32 kIdleBlock = 48;

void BM_IdleBlock48(benchmark::State& state)
{
    gLoadedHere = true;
    ZephTest::Vst3::RunLoop loop;
    ZephTest::Vst3::HostContext host("Zeph Bench", &loop);
    ZephTest::Vst3::PluginModule plugin(kModulePath);
    if (!plugin.IsLoaded()) {
        state.SkipWithError(plugin.Error().c_str());
        return;
    }
    auto instance = std::make_unique<Instance>(plugin, host, kIdleBlock);
    Kestova::Platform::DynamicLibrary library;
    Engine engine(library);
    if (!instance->ready || engine.host == nullptr) {
        state.SkipWithError("the plug-in or the engine could not be set up");
        return;
    }
    ZephTest::Vst3::ProcessDataBuilder data(kIdleBlock);
    // The transport as a host sends it while stopped, which is what the engine driven directly
    // sees too (120 BPM, not playing): a playing transport would run the tempo-synced modules in
    // the plug-in's engine alone.
    const auto hostBlock = [&]() -> ProcessData& {
        ProcessData& block = data.Block(kIdleBlock, true, kRate);
        data.context.state = ProcessContext::kTempoValid;
        data.context.tempo = 120.0;
        return block;
    };
    int owed = 0;
    const auto engineBlock = [&] {
        owed += kIdleBlock;
        while (owed > 0) {
            engine.host->RunBlock();
            owed -= engine.host->Frames();
        }
    };
    // Settled: the default patch applied, the effects at rest.
    for (int i = 0; i < 4000; ++i) {
        instance->processor->process(hostBlock());
        engineBlock();
        if (i % 200 == 0)
            loop.Pump(0);
    }
    double pluginSeconds = 0.0;
    double engineSeconds = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        instance->processor->process(hostBlock());
        const auto middle = Clock::now();
        engineBlock();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(data.OutputSample(0, 0, kIdleBlock - 1));
        benchmark::DoNotOptimize(engine.host->Left()[0]);
        pluginSeconds += Seconds(start, middle);
        engineSeconds += Seconds(middle, end);
        state.SetIterationTime(Seconds(start, middle));
        if (++blocks % 256 == 0) {
            state.PauseTiming();
            loop.Pump(0);
            state.ResumeTiming();
        }
    }
    const auto count = static_cast<double>(blocks);
    state.counters["plugin_us"] = 1e6 * pluginSeconds / count;
    state.counters["engine_us"] = 1e6 * engineSeconds / count;
    state.counters["x_engine"] = engineSeconds > 0.0 ? pluginSeconds / engineSeconds : 0.0;
    instance.reset();
}
BENCHMARK(BM_IdleBlock48)->UseManualTime()->MinTime(2.0);

} // namespace
