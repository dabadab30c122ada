#include "engine/framework/BlockSize.h"
#include "engine/voice/osc/ZephOsc.h"

#include <benchmark/benchmark.h>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

// Cost of one oscillator voice per engine block at oversampling factors 1 (96 kHz), 2
// (48 kHz) and 4 (22.05 kHz), against a plain two-sample polyBLEP sawtooth rendering the same
// frames (the reference). Blocks follow the engine's block size for each rate, so compare
// each case with the reference of the same rate.
namespace {

using Kestova::Processor::ZephOsc;

struct Block
{
    explicit Block(float rate) : frames(Kestova::dsp::GetBlockSizeForSampleRate(rate))
    {
        for (auto& channel : inputs)
            channel.assign(frames, 0.0f);
        for (auto& channel : outputs)
            channel.assign(frames, 0.0f);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            inputPointers[i] = inputs[i].data();
        for (std::size_t i = 0; i < outputs.size(); ++i)
            outputPointers[i] = outputs[i].data();
        context.mInputs = inputPointers.data();
        context.mOutputs = outputPointers.data();
        context.mInputsNb = ZephOsc::kInputCount;
        context.mOutputsNb = ZephOsc::kOutputCount;
        context.mFrames = frames;
    }
    std::uint32_t frames;
    std::array<std::vector<float>, ZephOsc::kInputCount> inputs;
    std::array<std::vector<float>, ZephOsc::kOutputCount> outputs;
    std::array<float*, ZephOsc::kInputCount> inputPointers{};
    std::array<float*, ZephOsc::kOutputCount> outputPointers{};
    Kestova::dsp::ProcessContext context;
};

using Setting = std::pair<ZephOsc::Param, float>;

void RunVoiceBlocks(benchmark::State& state, std::initializer_list<Setting> settings)
{
    const auto rate = static_cast<float>(state.range(0));
    ZephOsc osc("Osc");
    for (auto [param, value] : settings)
        osc.SetParameter(param, value);
    osc.SetPlainParameter(ZephOsc::kKeyCV1, 2.75f); // A3
    osc.SetPlainParameter(ZephOsc::kKeyCV2, 2.75f);
    osc.SetSampleRate(rate);
    Block block(rate);
    for (auto _ : state) {
        osc.Process(block.context);
        benchmark::DoNotOptimize(block.outputs[0].data());
        benchmark::ClobberMemory();
    }
    state.counters["factor"] = osc.GetOversamplingFactor();
    state.counters["frames"] = block.frames;
}

// Argument: sample rate in Hz. Both oscillators play saw + pulse with sync and noise, the
// heaviest regular set-up.
void BM_ZephOscVoiceBlock(benchmark::State& state)
{
    RunVoiceBlocks(state, {{ZephOsc::kFreq1, 0.5f}, {ZephOsc::kFreq2, 0.1f}, {ZephOsc::kMasterTune, 0.5f},
                           {ZephOsc::kDetune2, 0.5f}, {ZephOsc::kSaw1, 1.0f}, {ZephOsc::kSquare1, 1.0f},
                           {ZephOsc::kSaw2, 1.0f}, {ZephOsc::kSync, 1.0f}, {ZephOsc::kLevel1, 1.0f},
                           {ZephOsc::kLevel2, 1.0f}, {ZephOsc::kNoiseLevel, 0.5f}, {ZephOsc::kFenv, 0.5f}});
}

// The common patch: osc 1 plays a saw, osc 2 and the noise are at level 0, no sync, no
// modulation depth.
void BM_ZephOscCommonPatch(benchmark::State& state)
{
    RunVoiceBlocks(state, {{ZephOsc::kFreq1, 0.5f}, {ZephOsc::kFreq2, 0.1f}, {ZephOsc::kMasterTune, 0.5f},
                           {ZephOsc::kDetune2, 0.5f}, {ZephOsc::kSaw1, 1.0f}, {ZephOsc::kSaw2, 1.0f},
                           {ZephOsc::kLevel1, 1.0f}, {ZephOsc::kLevel2, 0.0f}, {ZephOsc::kNoiseLevel, 0.0f},
                           {ZephOsc::kFenv, 0.5f}});
}

// A plain polyBLEP sawtooth at the output rate, same frames per block.
void BM_ReferencePolyBlepSaw(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    Block block(rate);
    float phase = 0.0f;
    const float increment = 220.0f / rate;
    for (auto _ : state) {
        float* out = block.outputs[0].data();
        for (std::uint32_t n = 0; n < block.frames; ++n) {
            phase += increment;
            if (phase >= 1.0f)
                phase -= 1.0f;
            float value = 2.0f * phase - 1.0f;
            if (phase < increment) {
                const float t = phase / increment;
                value -= t + t - t * t - 1.0f;
            } else if (phase > 1.0f - increment) {
                const float t = (phase - 1.0f) / increment;
                value -= t * t + t + t + 1.0f;
            }
            out[n] = 5.0f * value;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = block.frames;
}

BENCHMARK(BM_ReferencePolyBlepSaw)->Arg(96000)->Arg(48000)->Arg(22050);
BENCHMARK(BM_ZephOscVoiceBlock)->Arg(96000)->Arg(48000)->Arg(22050);
BENCHMARK(BM_ZephOscCommonPatch)->Arg(96000)->Arg(48000)->Arg(22050);

} // namespace

