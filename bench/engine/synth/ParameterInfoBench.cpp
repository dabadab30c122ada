// The host's read of every parameter record (what the engine host does once per instance: a full
// pass of GetParameterInfoByIndex) against the reference, the synthesizer's own names built
// through its module tree for the same indices (what each record cost while the processor built
// its name on every call). Read the ratio of the two cases' times per pass.
#include "engine/factory/DsplibProcessor.h"
#include "engine/factory/EngineSynthesizer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Kestova::Processor;
using Engine = DsplibProcessor<EngineSynthesizer>;

Engine& SharedEngine()
{
    static const std::unique_ptr<Engine> engine = std::make_unique<Engine>(44);
    return *engine;
}

void BM_ParameterInfoPass(benchmark::State& state)
{
    Engine& engine = SharedEngine();
    const auto count = static_cast<std::uint32_t>(engine.GetParameterCount());
    ParamInfo info;
    for (auto _ : state) {
        for (std::uint32_t index = 0; index < count; ++index) {
            std::int32_t identifier = -1;
            benchmark::DoNotOptimize(engine.GetParameterInfoByIndex(index, &identifier, &info));
            benchmark::DoNotOptimize(info.mName[0]);
        }
    }
    state.counters["records"] = count;
}
BENCHMARK(BM_ParameterInfoPass);

void BM_TreeNamePass(benchmark::State& state)
{
    EngineSynthesizer& synth = SharedEngine().GetSynthesizer();
    const std::uint32_t count = synth.GetParameterCount();
    for (auto _ : state) {
        for (std::uint32_t index = 0; index < count; ++index) {
            std::string name = synth.GetParameterName(index);
            benchmark::DoNotOptimize(name.data());
        }
    }
    state.counters["records"] = count;
}
BENCHMARK(BM_TreeNamePass);

} // namespace
