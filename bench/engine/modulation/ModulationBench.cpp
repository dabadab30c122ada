#include "engine/modulation/ModulationManager.h"

#include <benchmark/benchmark.h>

#include <array>

// Block cost of the modulation matrix when idle (no routes, nothing edited) against a block in
// which all 50 destinations of 16 voices are dirty with every cell live, and the whole
// modulation manager's block with 16 voices and with none; the reference is a plain loop computing the same 16 x 50 ten-term
// sums from flat arrays. Read the ratios: idle / dirty is what the bitmask schedule saves.
namespace {

using Kestova::Processor::Modulations;

Modulations MakeMatrix()
{
    Kestova::MappingTools::MappedRange range;
    range.minimum = -1.0f;
    range.maximum = 1.0f;
    return Modulations(Kestova::Processor::kContinuousSources, range, Kestova::Processor::kMonoSources,
                       Kestova::Processor::kMonoDestinations, "Modulations");
}

Kestova::dsp::ProcessContext BlockContext()
{
    Kestova::dsp::ProcessContext context;
    context.mFrames = 44;
    return context;
}

void BM_MatrixIdle(benchmark::State& state)
{
    Modulations matrix = MakeMatrix();
    for (std::uint32_t v = 0; v < 16; ++v)
        matrix.SetVoiceActive(v, true);
    const Kestova::dsp::ProcessContext context = BlockContext();
    for (auto _ : state) {
        matrix.Process(context);
        benchmark::ClobberMemory();
    }
}

void BM_Matrix16VoicesAllDestinationsDirty(benchmark::State& state)
{
    Modulations matrix = MakeMatrix();
    for (std::uint32_t v = 0; v < 16; ++v) {
        matrix.SetVoiceActive(v, true);
        for (std::uint32_t s = 0; s < 10; ++s)
            *matrix.VoiceSourceSlot(v, s) = 0.01f * static_cast<float>(v + s);
    }
    for (std::uint32_t c = 0; c < Modulations::kCellCount; ++c) {
        matrix.SetAmount(c, 0.5f);
        matrix.SetSideChainSource(c, static_cast<std::int32_t>(c % 11));
        matrix.SetSideChainAmount(c, 0.25f);
    }
    const Kestova::dsp::ProcessContext context = BlockContext();
    float toggle = 0.5f;
    for (auto _ : state) {
        toggle = -toggle; // one edited cell per destination: all 50 dirty
        for (std::uint32_t d = 0; d < 50; ++d)
            matrix.SetAmount(d * 10, toggle);
        matrix.Process(context);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 16 * 50);
}

void BM_ReferenceFlatSums(benchmark::State& state)
{
    std::array<float, 500> amounts{};
    std::array<float, 160> sources{};
    std::array<float, 800> out{};
    amounts.fill(0.5f);
    for (std::size_t i = 0; i < sources.size(); ++i)
        sources[i] = 0.01f * static_cast<float>(i % 26);
    for (auto _ : state) {
        for (std::size_t v = 0; v < 16; ++v)
            for (std::size_t d = 0; d < 50; ++d) {
                float sum = 0.0f;
                for (std::size_t s = 0; s < 10; ++s)
                    sum += sources[v * 10 + s] * amounts[d * 10 + s];
                out[v * 50 + d] = sum;
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 16 * 50);
}

void BM_ManagerBlock16Voices(benchmark::State& state)
{
    Kestova::Processor::VoiceList voices;
    for (std::uint32_t v = 0; v < 16; ++v)
        voices.Add(v);
    Kestova::Processor::ModulationManager manager(&voices);
    manager.SetSampleRate(44100.0f);
    for (std::uint32_t v = 0; v < 16; ++v)
        manager.Matrix().SetVoiceActive(v, true);
    manager.SetParameter(2064 + Kestova::Processor::ModulationManager::kOsc1FreqMod, 1.0f);
    manager.SetParameter(2064 + Kestova::Processor::ModulationManager::kVibratoOsc1, 1.0f);
    Kestova::dsp::ProcessContext context = BlockContext();
    context.mTempo = 120.0f;
    for (auto _ : state) {
        manager.Process(context);
        benchmark::ClobberMemory();
    }
}

// The manager with no voice sounding at 48 kHz and its load-time settings: what it costs the
// engine at idle (the three LFOs, the depth mapping and smoothing, the volume values).
void RunManagerIdle(benchmark::State& state, bool stereo)
{
    Kestova::Processor::VoiceList voices;
    Kestova::Processor::ModulationManager manager(&voices);
    manager.SetSampleRate(48000.0f);
    if (stereo)
        manager.MainLfo().SetParameter(Kestova::Processor::LFO::kStereo, 1.0f);
    Kestova::dsp::ProcessContext context = BlockContext();
    context.mFrames = manager.GetBlockSize();
    context.mTempo = 120.0f;
    for (auto _ : state) {
        manager.Process(context);
        benchmark::ClobberMemory();
    }
}

void BM_ManagerIdle(benchmark::State& state) { RunManagerIdle(state, false); }

// The same with the main LFO's second channel on, as the synthesizer's spread mode sets it: what
// a resting engine in spread mode pays for its modulation section.
void BM_ManagerIdleStereo(benchmark::State& state) { RunManagerIdle(state, true); }

} // namespace

BENCHMARK(BM_ReferenceFlatSums);
BENCHMARK(BM_MatrixIdle);
BENCHMARK(BM_Matrix16VoicesAllDestinationsDirty);
BENCHMARK(BM_ManagerBlock16Voices);
BENCHMARK(BM_ManagerIdle);
BENCHMARK(BM_ManagerIdleStereo);
