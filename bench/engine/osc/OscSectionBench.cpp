#include "engine/dsp/Decimator.h"
#include "engine/dsp/VectorUnits.h"
#include "engine/synth/VoiceSections.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <cstdint>
#include <numeric>
#include <vector>

// The oscillator section grouped across voices (steps and decimators in vector lanes) against
// voice by voice, and the decimators alone in lanes against two channels at a time, in the same
// program: read the ratio of each grouped case to its one-by-one twin.
namespace {

using Kestova::Processor::Osc;
using Kestova::Processor::ZephOsc;
using Kestova::Processor::ZephOscSpreaded;

constexpr std::uint32_t kSteps = 96; // one 48-frame block at 48 kHz, factor 2

// Args: oscillators (2 channels each), lanes (1: grouped in lanes, 0: two channels at a time),
// AVX allowed (1/0). The decimators alone, one 96-step block per iteration.
void BM_Decimators(benchmark::State& state)
{
    const auto oscillators = static_cast<std::uint32_t>(state.range(0));
    const bool lanes = state.range(1) != 0;
    Kestova::dsp::AllowAvx(state.range(2) != 0);
    const auto& row = *Kestova::dsp::GetDecimatorCoefficients(2);
    const std::uint32_t channels = 2 * oscillators;
    const std::uint32_t stride = (channels + 7) / 8 * 8;
    std::vector<Kestova::dsp::DecimatorState> states(channels);
    std::vector<Kestova::dsp::DecimatorState*> pointers(channels);
    for (std::uint32_t c = 0; c < channels; ++c)
        pointers[c] = &states[c];
    std::vector<float> interleaved(kSteps * stride);
    std::vector<float> planar(kSteps * channels);
    const auto fill = [&] { // a saw-like ramp per channel
        for (std::uint32_t s = 0; s < kSteps; ++s)
            for (std::uint32_t c = 0; c < channels; ++c) {
                const float value = static_cast<float>((s * (c + 3)) % 97) * 0.1f - 4.8f;
                interleaved[s * stride + c] = value;
                planar[c * kSteps + s] = value;
            }
    };
    fill(); // filtered again and again: a low-pass at unity DC gain keeps the values in range
    for (auto _ : state) {
        if (lanes) {
            Kestova::dsp::DecimateLanes(row, pointers.data(), channels, interleaved.data(), stride, kSteps);
        } else {
            for (std::uint32_t c = 0; c < channels; c += 2)
                Kestova::dsp::DecimateBlock(row, states[c], planar.data() + c * kSteps, states[c + 1],
                                            planar.data() + (c + 1) * kSteps, kSteps);
        }
        benchmark::ClobberMemory();
    }
    Kestova::dsp::AllowAvx(true);
    state.counters["channels"] = channels;
}

struct SectionRig
{
    SectionRig(std::uint32_t voices, bool spread, bool sync) : list(voices)
    {
        std::iota(list.begin(), list.end(), 0u);
        section.SetParameter(ZephOsc::kSync, sync ? 1.0f : 0.0f);
        section.SetParameter(ZephOsc::kSaw1, 1.0f);
        section.SetParameter(ZephOsc::kLevel1, 1.0f);
        section.SetParameter(ZephOsc::kFreq1, 0.5f);
        section.SetParameter(ZephOsc::kDetune2, 0.5f);
        section.SetParameter(ZephOscSpreaded::kSpreadActivated, spread ? 1.0f : 0.0f);
        section.SetParameter(ZephOscSpreaded::kSpreadGlobalAmount, 0.75f);
        section.SetSampleRate(48000.0f);
        section.Reset(true);
        for (std::uint32_t v = 0; v < voices; ++v) {
            section.GetCopy(v).SetPlainParameter(ZephOsc::kKeyCV1, 2.0f + 0.25f * static_cast<float>(v));
            section.GetCopy(v).SetPlainParameter(ZephOsc::kKeyCV2, 2.0f + 0.25f * static_cast<float>(v));
        }
        for (auto& channel : inputs)
            channel.fill(0.0f);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            inputPointers[i] = inputs[i].data();
        for (std::size_t i = 0; i < outputs.size(); ++i)
            outputPointers[i] = outputs[i].data();
        context.mInputs = inputPointers.data();
        context.mOutputs = outputPointers.data();
        context.mInputsNb = static_cast<std::uint32_t>(inputs.size());
        context.mOutputsNb = static_cast<std::uint32_t>(outputs.size());
        context.mFrames = 48;
    }

    static constexpr std::uint32_t kIn = Kestova::Processor::kSynthVoices * ZephOscSpreaded::kInputCount;
    static constexpr std::uint32_t kOut = Kestova::Processor::kSynthVoices * ZephOscSpreaded::kOutputCount;
    Osc section;
    std::vector<std::uint32_t> list;
    std::array<std::array<float, 48>, kIn> inputs{};
    std::array<std::array<float, 48>, kOut> outputs{};
    std::array<float*, kIn> inputPointers{};
    std::array<float*, kOut> outputPointers{};
    Kestova::dsp::ProcessContext context;
};

// Args: voices, spread (1/0), grouped (1/0), osc 2 synced (1/0), AVX allowed (1/0, default 1).
// The whole oscillator section, 48-frame blocks at 48 kHz: osc 1 a saw, osc 2 a triangle
// (unheard).
void BM_OscSection(benchmark::State& state)
{
    const bool avx = state.range(4) != 0;
    Kestova::dsp::AllowAvx(avx);
    if (avx && !Kestova::dsp::UseAvx())
        state.SkipWithError("this processor has no AVX");
    auto rig = std::make_unique<SectionRig>(static_cast<std::uint32_t>(state.range(0)), state.range(1) != 0,
                                            state.range(3) != 0);
    rig->section.SetGroupingAllowed(state.range(2) != 0);
    for (auto _ : state) {
        rig->section.ProcessVoices(rig->context, rig->list);
        benchmark::DoNotOptimize(rig->outputs[0].data());
        benchmark::ClobberMemory();
    }
    Kestova::dsp::AllowAvx(true);
}

BENCHMARK(BM_Decimators)->ArgsProduct({{1, 4, 16, 32}, {0, 1}, {0, 1}});
BENCHMARK(BM_OscSection)->ArgsProduct({{1, 2, 4, 16}, {0, 1}, {0, 1}, {0}, {1}});
BENCHMARK(BM_OscSection)->ArgsProduct({{16}, {1}, {0, 1}, {1}, {1}});
// The lanes with SSE2 alone against AVX (what the dispatch picks where the processor has it).
BENCHMARK(BM_OscSection)->ArgsProduct({{16}, {0, 1}, {1}, {0, 1}, {0}});

} // namespace
