/*
 * Fills one registry and two hash maps with the same 5,000 descriptors, then times four ways of
 * finding them. The Instrument is built on the first call of TheInstrument, outside the timed
 * loops, and shared by the four benchmarks. They walk the same list of 1,024 picks, so the figures
 * differ by the lookup and not by what is asked for.
 */
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

// Descriptor lookups of a 5,000-parameter instrument (4,000 host-visible, 1,000 internal):
// by parameter id through the registry, and by name through the set's name map. The reference
// is a plain std::unordered_map from name (or id) to descriptor in the same program.

namespace {

using namespace Kestova::WrapperLib;

constexpr int kVstCount = 4000;
constexpr int kInternalCount = 1000;
constexpr int kLookups = 1024;

// The running number keeps the names distinct, while the prefix repeats every seven: 10 gives
// Osc3_Param_10.
std::string NameOf(int i)
{
    return "Osc" + std::to_string(i % 7) + "_Param_" + std::to_string(i);
}

struct Instrument
{
    Instrument()
    {
        InstrumentParamDescArray::DestroyInstance();
        registry = std::make_unique<InstrumentParamDescProxy>();
        InstrumentParamDesc& set = registry->GetInstrumentParamDesc(0);
        set.Reserve(kVstCount, kInternalCount);
        for (int i = 0; i < kVstCount + kInternalCount; ++i) {
            ParamDescriptor descriptor;
            descriptor.mName = NameOf(i);
            const bool internal = i >= kVstCount;
            // The id is built from the index the set returns, not from i, so ids[i] and names[i]
            // belong to the same descriptor whatever index it was given.
            const std::uint32_t index = set.AddDescriptor(descriptor, internal);
            const std::uint32_t id = MakeParamId(0, index);
            ids.push_back(id);
            names.push_back(descriptor.mName);
            byName.emplace(descriptor.mName, descriptor);
            byId.emplace(id, descriptor);
        }
        // The seed is fixed, so runs with the same standard library ask in the same order. The
        // bounds are inclusive, 0 to 4999, and about one pick in five is internal.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, kVstCount + kInternalCount - 1);
        for (int i = 0; i < kLookups; ++i)
            order.push_back(pick(random));
    }

    std::unique_ptr<InstrumentParamDescProxy> registry;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> names;
    std::vector<int> order;
    std::unordered_map<std::string, ParamDescriptor> byName;
    std::unordered_map<std::uint32_t, ParamDescriptor> byId;
};

Instrument& TheInstrument()
{
    static Instrument instrument;
    return instrument;
}

void LookupById(benchmark::State& state)
{
    Instrument& instrument = TheInstrument();
    for (auto _ : state) {
        for (int i : instrument.order)
            benchmark::DoNotOptimize(&instrument.registry->GetDescriptor(instrument.ids[i]));
    }
    // An iteration is 1,024 lookups, so 10,240 ns per iteration means 10 ns per lookup.
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void LookupByName(benchmark::State& state)
{
    Instrument& instrument = TheInstrument();
    const InstrumentParamDesc& set = instrument.registry->GetInstrumentParamDesc(0);
    for (auto _ : state) {
        for (int i : instrument.order) {
            // Two steps are timed, name to index and index to descriptor. The first result is not
            // tested, because the names asked for were all added to the set.
            std::uint32_t index = 0;
            benchmark::DoNotOptimize(set.GetParamIndexFromName(instrument.names[i], index));
            benchmark::DoNotOptimize(&set.GetDescriptor(index));
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void ReferenceUnorderedMapById(benchmark::State& state)
{
    Instrument& instrument = TheInstrument();
    for (auto _ : state) {
        // The iterator is dereferenced without a test against end(), which holds because order
        // picks from ids that were put in the map.
        for (int i : instrument.order)
            benchmark::DoNotOptimize(&instrument.byId.find(instrument.ids[i])->second);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

void ReferenceUnorderedMapByName(benchmark::State& state)
{
    Instrument& instrument = TheInstrument();
    for (auto _ : state) {
        for (int i : instrument.order)
            benchmark::DoNotOptimize(&instrument.byName.find(instrument.names[i])->second);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

} // namespace

BENCHMARK(LookupById);
BENCHMARK(ReferenceUnorderedMapById);
BENCHMARK(LookupByName);
BENCHMARK(ReferenceUnorderedMapByName);
