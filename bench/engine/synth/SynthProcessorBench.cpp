// Real-time factor of the synthesizer: CPU time per second of audio at 48 kHz with sustained
// voices, against a plain reference voice (one polyBLEP saw, one TPT low-pass, one ADSR) run the
// same number of times. Counter rtf = CPU seconds / audio seconds (below 1: faster than real time).

#include "engine/synth/ZephProcessor.h"
#include "tests/engine/support/TestPatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Kestova::Processor;
constexpr float kRate = 48000.0f;

struct Rig
{
    std::unique_ptr<ZephProcessor> synth = std::make_unique<ZephProcessor>();
    Kestova::dsp::EventQueue midi;
    std::vector<float> left, right;
    Kestova::dsp::ProcessContext context;
    float* outs[2] = {nullptr, nullptr};

    Rig(std::uint32_t voices, bool spread)
    {
        synth->SetSampleRate(kRate);
        left.assign(synth->GetBlockSize(), 0.0f);
        right.assign(synth->GetBlockSize(), 0.0f);
        outs[0] = left.data();
        outs[1] = right.data();
        context.mOutputs = outs;
        context.mOutputsNb = 2;
        context.mFrames = synth->GetBlockSize();
        context.mTempo = 120.0f;
        context.mMidiInput = &midi;
        ZephTest::ApplyTestPatch(*synth, [&] { Block(); });
        synth->SetParameter(SynthParam::kPolyphony, voices > 8 ? 1.0f : 7.0f / 9.0f); // 16 or 8 voices
        Block();
        if (spread) {
            synth->SetParameter(SynthParam::kSpreadMode, 1.0f);
            synth->SetParameter(SynthParam::kSpreadGlobalAmount, 0.5f);
        }
        for (std::uint32_t v = 0; v < voices; ++v)
            midi.PushMidi(0x90, static_cast<std::uint8_t>(36 + 3 * v), 100);
        for (int b = 0; b < 400; ++b)
            Block();
    }
    void Block()
    {
        synth->Process(context);
        midi.Clear();
    }
};

void SetCounters(benchmark::State& state, std::uint32_t frames)
{
    const double audioSeconds = static_cast<double>(state.iterations()) * frames / kRate;
    state.counters["rtf"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = frames;
}

void BM_Synth(benchmark::State& state)
{
    Rig rig(static_cast<std::uint32_t>(state.range(0)), state.range(1) != 0);
    if (rig.synth->ActiveVoices().size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("not every voice is sounding");
    for (auto _ : state) {
        rig.Block();
        benchmark::DoNotOptimize(rig.left.data());
    }
    SetCounters(state, rig.synth->GetBlockSize());
}
BENCHMARK(BM_Synth)->ArgsProduct({{1, 8, 16}, {0, 1}})->ArgNames({"voices", "spread"})->MeasureProcessCPUTime();

// The reference: a plain subtractive voice, the least a sustained voice costs.
struct ReferenceVoice
{
    double phase = 0.0;
    double increment = 0.0;
    float s1 = 0.0f, s2 = 0.0f; // TPT state variable filter
    float g = 0.0f, k = 1.41421356f;
    float env = 0.0f;
    bool gate = true;

    void Start(float hz, float cutoff)
    {
        increment = hz / kRate;
        g = std::tan(3.14159265f * cutoff / kRate);
    }
    static float Blep(double t, double dt)
    {
        if (t < dt) {
            t /= dt;
            return static_cast<float>(t + t - t * t - 1.0);
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return static_cast<float>(t * t + t + t + 1.0);
        }
        return 0.0f;
    }
    void Render(float* out, std::uint32_t frames)
    {
        constexpr float attack = 1.0f / (0.005f * kRate), decay = 0.9995f, sustain = 1.0f, release = 0.9990f;
        for (std::uint32_t f = 0; f < frames; ++f) {
            float saw = static_cast<float>(2.0 * phase - 1.0) - Blep(phase, increment);
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
            const float v1 = (g * (saw - s2) + s1 - k * 0.0f) / (1.0f + g * (g + k));
            const float v2 = s2 + g * v1;
            s1 = 2.0f * v1 - s1;
            s2 = 2.0f * v2 - s2;
            if (gate)
                env = env < 1.0f ? std::min(env + attack, 1.0f) : sustain + (env - sustain) * decay;
            else
                env *= release;
            out[f] += v2 * env;
        }
    }
};

void BM_ReferenceVoices(benchmark::State& state)
{
    const std::uint32_t count = static_cast<std::uint32_t>(state.range(0));
    constexpr std::uint32_t frames = 48;
    std::vector<ReferenceVoice> voices(count);
    for (std::uint32_t v = 0; v < count; ++v)
        voices[v].Start(65.4f * std::pow(2.0f, static_cast<float>(3 * v) / 12.0f), 8000.0f);
    std::vector<float> out(frames);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (ReferenceVoice& voice : voices)
            voice.Render(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, frames);
}
BENCHMARK(BM_ReferenceVoices)->Arg(1)->Arg(8)->Arg(16)->ArgName("voices")->MeasureProcessCPUTime();

} // namespace
