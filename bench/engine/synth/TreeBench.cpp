// The module tree's hot paths: the filter section run as one grouped call over the sounding
// voices against the same voices run one by one (the reference), and the routing of parameter
// writes by engine index against plain stores into a float table.
#include "engine/modulation/VoiceList.h"
#include "engine/synth/ParameterLayout.h"
#include "engine/synth/ZephTree.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Kestova::Processor;

struct BenchTree
{
    VoiceList voices;
    std::unique_ptr<ZephTree> tree = std::make_unique<ZephTree>(&voices);
    Kestova::dsp::ProcessContext block;

    explicit BenchTree(bool spreading)
    {
        tree->SetSampleRate(44100.0f);
        tree->SetParameter(SynthParam::kSpreadMode, spreading ? 1.0f : 0.0f);
        tree->SetPlainParameter(ParameterLayout::kFilterFirst + FilterSpreaded::kSpreadGlobalAmount, 0.1f);
        tree->SetParameter(ParameterLayout::kFilterFirst + Filter::kRes, 0.6f);
        block.mFrames = tree->GetBlockSize();
        // Oscillator-like input on every voice's audio slices.
        for (std::uint32_t v = 0; v < 16; ++v)
            for (const auto g : {SynthTree::kOsc1First, SynthTree::kOsc2First, SynthTree::kOsc1Second, SynthTree::kOsc2Second})
                for (std::uint32_t f = 0; f < block.mFrames; ++f)
                    tree->Signal(g, v)[f] = 4.0f * std::sin(0.05f * static_cast<float>((v + 1) * (f + 1)));
    }
};

std::vector<std::uint32_t> Voices(std::int64_t count)
{
    std::vector<std::uint32_t> voices;
    for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(count); ++v)
        voices.push_back(v);
    return voices;
}

void BM_FilterSectionGrouped(benchmark::State& state)
{
    BenchTree b(state.range(1) != 0);
    const std::vector<std::uint32_t> voices = Voices(state.range(0));
    const Kestova::dsp::ProcessContext context = b.tree->MakeContext(SynthTree::kFilterSection, b.block);
    for (auto _ : state) {
        b.tree->Filters().ProcessVoices(context, voices);
        benchmark::DoNotOptimize(b.tree->Signal(SynthTree::kFilterFirst, 0)[0]);
    }
}
BENCHMARK(BM_FilterSectionGrouped)->Args({4, 0})->Args({8, 0})->Args({8, 1})->Args({16, 1});

void BM_FilterSectionVoiceByVoice(benchmark::State& state)
{
    BenchTree b(state.range(1) != 0);
    const std::vector<std::uint32_t> voices = Voices(state.range(0));
    const Kestova::dsp::ProcessContext context = b.tree->MakeContext(SynthTree::kFilterSection, b.block);
    using Base = Kestova::engine::ModuleCloner<FilterSpreaded, 16>;
    for (auto _ : state) {
        b.tree->Filters().Base::ProcessVoices(context, voices);
        benchmark::DoNotOptimize(b.tree->Signal(SynthTree::kFilterFirst, 0)[0]);
    }
}
BENCHMARK(BM_FilterSectionVoiceByVoice)->Args({4, 0})->Args({8, 0})->Args({8, 1})->Args({16, 1});

std::vector<std::uint32_t> RandomIndices()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> index(0, ParameterLayout::kTreeParameterCount - 1);
    std::vector<std::uint32_t> indices(1024);
    for (auto& i : indices)
        i = index(random);
    return indices;
}

void BM_TreeSetParameter(benchmark::State& state)
{
    BenchTree b(true);
    const std::vector<std::uint32_t> indices = RandomIndices();
    float value = 0.0f;
    for (auto _ : state) {
        for (const std::uint32_t i : indices) {
            value = value < 0.99f ? value + 0.001f : 0.0f;
            b.tree->SetParameter(i, value);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(indices.size()));
}
BENCHMARK(BM_TreeSetParameter);

// Reference: the same writes into a flat table.
void BM_FlatTableWrite(benchmark::State& state)
{
    const std::vector<std::uint32_t> indices = RandomIndices();
    std::vector<float> table(ParameterLayout::kTreeParameterCount, 0.0f);
    float value = 0.0f;
    for (auto _ : state) {
        for (const std::uint32_t i : indices) {
            value = value < 0.99f ? value + 0.001f : 0.0f;
            table[i] = value;
        }
        benchmark::DoNotOptimize(table.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(indices.size()));
}
BENCHMARK(BM_FlatTableWrite);

} // namespace

