// Cost of the cloner's per-voice dispatch: 16 trivial voices processing one engine block through
// a ModuleCloner against a plain loop doing the same arithmetic on 16 arrays.
#include "engine/compose/ModuleCloner.h"
#include "engine/framework/UnitModule.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr std::uint32_t kVoices = 16;
// 44 frames at 44.1 kHz last just under 1 ms.
constexpr std::uint32_t kFrames = 44; // one block at 44.1 kHz

// One input, one output: out = gain x in.
class TrivialVoice : public Kestova::dsp::UnitModule
{
public:
    // Declares one input, one output and a single parameter, "Gain", which is the index 0 used
    // below.
    TrivialVoice() : UnitModule("Voice", 1, 1, {"Gain"}) {}

protected:
    void OnSampleRateChanged(float) override {}
    void OnReset(bool) override {}
    bool UpdateParameters(const Kestova::dsp::ProcessContext&) override
    {
        // The gain is fetched only when it changed, so the sample loop works from the cached
        // member.
        if (IsChanged(0))
            mGain = GetPlain(0);
        return true;
    }
    bool DoProcess(const Kestova::dsp::ProcessContext& context) override
    {
        // Looks only at channel 0 of the context it receives, matching the one input and one
        // output it declares, while the section's context carries sixteen of each.
        const float* in = context.mInputs[0];
        float* out = context.mOutputs[0];
        for (std::uint32_t i = 0; i < context.mFrames; ++i)
            out[i] = mGain * in[i];
        return true;
    }

private:
    // Zero until the first parameter update, so a voice that never got one would output silence.
    float mGain = 0.0f;
};

// The pointer tables refer to the object's own arrays, so a copy would still point into the
// original; use it where it was constructed.
struct VoiceChannels
{
    // A row is 44 floats, or 176 bytes, which is 11 times 16, so every voice's row starts on a
    // 16-byte boundary and not just the first.
    alignas(16) std::array<std::array<float, kFrames>, kVoices> in{};
    alignas(16) std::array<std::array<float, kFrames>, kVoices> out{};
    std::array<float*, kVoices> inputs{};
    std::array<float*, kVoices> outputs{};

    VoiceChannels()
    {
        for (std::uint32_t v = 0; v < kVoices; ++v) {
            // Gives each voice a shifted ramp: voice 3, frame 5 holds 0.08.
            for (std::uint32_t i = 0; i < kFrames; ++i)
                in[v][i] = static_cast<float>(v + i) * 0.01f;
            inputs[v] = in[v].data();
            outputs[v] = out[v].data();
        }
    }
};

void BM_ClonerSixteenTrivialVoices(benchmark::State& state)
{
    Kestova::engine::ModuleCloner<TrivialVoice, kVoices> section;
    section.SetSampleRate(44100.0f);
    section.SetParameter(0, 0.5f);
    VoiceChannels channels;
    Kestova::dsp::ProcessContext context;
    // The context only borrows these tables, so the channels must outlive the loop.
    context.mInputs = channels.inputs.data();
    context.mInputsNb = kVoices;
    context.mOutputs = channels.outputs.data();
    context.mOutputsNb = kVoices;
    context.mFrames = kFrames;
    for (auto _ : state) {
        section.Process(context);
        benchmark::DoNotOptimize(channels.out.data());
        benchmark::ClobberMemory();
    }
    // One pass counts 16 x 44 = 704 samples, as in the plain loop, so the two item rates can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * kVoices * kFrames);
}
BENCHMARK(BM_ClonerSixteenTrivialVoices);

// Reference: the same multiplications as one plain loop over the sixteen arrays.
void BM_PlainLoopSixteenArrays(benchmark::State& state)
{
    VoiceChannels channels;
    float gain = 0.5f;
    // Hides the constant from the compiler, which could otherwise build the known 0.5 into the
    // loop.
    benchmark::DoNotOptimize(gain);
    for (auto _ : state) {
        for (std::uint32_t v = 0; v < kVoices; ++v) {
            const float* in = channels.inputs[v];
            float* out = channels.outputs[v];
            for (std::uint32_t i = 0; i < kFrames; ++i)
                out[i] = gain * in[i];
        }
        benchmark::DoNotOptimize(channels.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVoices * kFrames);
}
BENCHMARK(BM_PlainLoopSixteenArrays);

} // namespace
