#include "wrapperlib/src/Params/MidiHelperParam.h"
#include "wrapperlib/src/Params/VstParam.h"

#include "public.sdk/source/vst/vstparameters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// An instance's 2,080 hidden MIDI controller helpers made as the controller makes them at start:
// small helper objects in a vector, against SDK parameters added to an SDK container (what each
// instance made before), alternating in the same run. Each arm opens its own resident block, so
// the kernel's clearing of fresh pages is in the figure as it is in a real start. Counters:
// `sdk_us` and `helper_us` per instance's set (medians), `x_sdk` = helper / sdk, and the block
// bytes each takes.

namespace {

using namespace Kestova::WrapperLib;
using Clock = std::chrono::steady_clock;

constexpr int kHelpers = 16 * 130;

struct Names
{
    Names()
    {
        for (int channel = 1; channel <= 16; ++channel)
            for (int n = 0; n < 130; ++n)
                titles.push_back("MIDI CC helper " + std::to_string(n) + " [" + std::to_string(channel) + "]");
    }
    std::vector<std::string> titles;
    std::vector<std::string> items;
    std::string unit;
    Kestova::MappingTools::MappedRange mapping;
};

double MakeSdkSet(const Names& names)
{
    const auto start = Clock::now();
    Steinberg::Vst::ParameterContainer container;
    {
        const ParamArena::Scope arena(VstParam::ArenaBytes(kHelpers));
        for (int i = 0; i < kHelpers; ++i)
            container.addParameter(new VstParam(static_cast<std::uint32_t>(i), 0, SharedName(names.titles[i]), names.unit,
                                                0.0f, Steinberg::Vst::ParameterInfo::kIsHidden,
                                                SharedItemNames(names.items), 0, names.mapping));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(container.getParameterCount());
    return seconds;
}

double MakeHelperSet(const Names& names)
{
    const auto start = Clock::now();
    std::vector<std::unique_ptr<MidiHelperParam>> helpers;
    {
        const ParamArena::Scope arena(MidiHelperParam::ArenaBytes(kHelpers));
        helpers.reserve(kHelpers);
        for (int i = 0; i < kHelpers; ++i)
            helpers.push_back(std::make_unique<MidiHelperParam>(
                static_cast<std::uint32_t>(i), 0, SharedName(names.titles[i]), names.unit, 0.0f,
                Steinberg::Vst::ParameterInfo::kIsHidden, SharedItemNames(names.items), 0, names.mapping));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(helpers.data());
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_HelperParams(benchmark::State& state)
{
    const Names names;
    std::vector<double> sdk;
    std::vector<double> helper;
    int round = 0;
    for (auto _ : state) {
        // The order alternates, so neither arm always runs on a warmer heap.
        if (round++ % 2 == 0) {
            sdk.push_back(MakeSdkSet(names));
            helper.push_back(MakeHelperSet(names));
        } else {
            helper.push_back(MakeHelperSet(names));
            sdk.push_back(MakeSdkSet(names));
        }
        state.SetIterationTime(helper.back());
    }
    const double sdkUs = 1e6 * Median(sdk);
    const double helperUs = 1e6 * Median(helper);
    state.counters["sdk_us"] = sdkUs;
    state.counters["helper_us"] = helperUs;
    state.counters["x_sdk"] = sdkUs > 0.0 ? helperUs / sdkUs : 0.0;
    state.counters["sdk_block_bytes"] = static_cast<double>(VstParam::ArenaBytes(kHelpers));
    state.counters["helper_block_bytes"] = static_cast<double>(MidiHelperParam::ArenaBytes(kHelpers));
}
BENCHMARK(BM_HelperParams)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);

} // namespace
