// Real-time factor of the synthesizer: CPU time per second of audio at 48 kHz with sustained
// voices, against a plain reference voice (one polyBLEP saw, one TPT low-pass, one ADSR) run the
// same number of times. Counter rtf = CPU seconds / audio seconds (below 1: faster than real time).

#include "bench/support/ReferenceVoice.h"
#include "engine/synth/ZephProcessor.h"
#include "tests/engine/support/TestPatch.h"

#include <benchmark/benchmark.h>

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
void BM_ReferenceVoices(benchmark::State& state)
{
    constexpr std::uint32_t frames = 48;
    ZephBench::ReferenceVoices voices(static_cast<std::uint32_t>(state.range(0)), kRate);
    std::vector<float> out(frames);
    for (auto _ : state) {
        voices.Render(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    SetCounters(state, frames);
}
BENCHMARK(BM_ReferenceVoices)->Arg(1)->Arg(8)->Arg(16)->ArgName("voices")->MeasureProcessCPUTime();

} // namespace
