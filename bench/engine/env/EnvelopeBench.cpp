/*
 * Each benchmark loop produces one 48-frame block per iteration and reports samples as items, so
 * the rates compare directly. The three module loops set up a module and its sample rate, build a
 * Channels whose context points at its own buffers, then call Process on that context repeatedly.
 * Module state carries over between blocks, so the envelope and killer loops count blocks to
 * retrigger their module. The reference loop needs only a local array.
 */
#include "engine/framework/BlockSize.h"
#include "engine/framework/ProcessContext.h"
#include "engine/voice/env/LoudnessEnvelope.h"
#include "engine/voice/killer/VoiceKiller.h"
#include "engine/voice/vca/VCA.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

// Per-voice block cost at 48 kHz (48 frames) of the envelope, the output amplifier and the voice
// killer, against a plain exponential-decay loop (the reference: one multiply per sample).
namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kFrames = 48;

// The context holds raw pointers into this object, so a copy would still address the original's
// buffers. inputCount may be at most 5 and outputCount at most 2, the sizes of the pointer arrays.
// Inputs that a benchmark does not connect stay null.
struct Channels
{
    std::array<float, kFrames> a{};
    std::array<float, kFrames> b{};
    std::array<float, kFrames> c{};
    float* inputs[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    float* outputs[2] = {a.data(), b.data()};
    Kestova::dsp::ProcessContext context;

    Channels(std::uint32_t inputCount, std::uint32_t outputCount)
    {
        context.mInputs = inputs;
        context.mOutputs = outputs;
        context.mInputsNb = inputCount;
        context.mOutputsNb = outputCount;
        context.mFrames = kFrames;
    }
};

void BM_ReferenceExponentialDecay(benchmark::State& state)
{
    std::array<float, kFrames> out{};
    float level = 1.0f;
    const float factor = std::exp(-1.0f / (0.3f * kRate));
    for (auto _ : state) {
        for (float& sample : out) {
            level *= factor;
            sample = level;
        }
        // With a factor of exp(-1/14400) the level passes 1e-3 after about 99500 samples, roughly
        // 2070 blocks. Restarting there keeps it far above denormal floats, whose slow arithmetic
        // could distort the reference.
        if (level < 1e-3f)
            level = 1.0f;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

// The envelope cycles through all its segments (0.1 s each, release retriggered), so the
// measurement mixes attack, decay, sustain and release blocks. Arg 1: control-rate mode.
void BM_LoudnessEnvelopeBlock(benchmark::State& state)
{
    using Env = Kestova::dsp::LoudnessEnvelope;
    Env env("Env");
    const float time = 0.3f; // about 0.1 s on the attack curve
    env.SetParameter(Env::kAttack, time);
    env.SetParameter(Env::kDecay, time);
    env.SetParameter(Env::kRelease, time);
    env.SetParameter(Env::kSustain, 0.5f);
    env.SetParameter(Env::kControlRate, state.range(0) != 0 ? 1.0f : 0.0f);
    env.SetSampleRate(kRate);
    Channels channels(Env::kInputCount, Env::kOutputCount);
    long block = 0;
    for (auto _ : state) {
        // A block lasts 1 ms, so the note is held for 300 ms and released for 100 ms before block
        // 400 starts it again.
        if (block % 400 == 0)
            env.SetParameter(Env::kMidiNoteOn, 1.0f);
        else if (block % 400 == 300)
            env.SetParameter(Env::kMidiNoteOn, 0.0f);
        ++block;
        env.Process(channels.context);
        benchmark::DoNotOptimize(channels.a.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_VCABlock(benchmark::State& state)
{
    Kestova::dsp::VCA vca("VCA");
    vca.SetSampleRate(kRate);
    Channels channels(2, 1);
    // No output points at c, so every iteration reads the same input.
    channels.inputs[0] = channels.c.data();
    for (std::uint32_t i = 0; i < kFrames; ++i)
        channels.c[i] = std::sin(0.3f * static_cast<float>(i)) * 20.0f; // both sides of the curve
    for (auto _ : state) {
        vca.Process(channels.context);
        benchmark::DoNotOptimize(channels.a.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_VoiceKillerFadingBlock(benchmark::State& state)
{
    using Kestova::Processor::VoiceKiller;
    VoiceKiller killer("VoiceKiller");
    killer.SetSampleRate(kRate);
    Channels channels(2, 2);
    channels.inputs[0] = channels.a.data(); // in place
    channels.inputs[1] = channels.b.data();
    long block = 0;
    for (auto _ : state) {
        // Blocks 0, 3, 6 and so on begin with a reset. The state check has to follow it, so that a
        // killer left in kPass gets its kState written before this same block is processed.
        if (block++ % 3 == 0)
            killer.Reset(false);
        if (killer.GetState() == VoiceKiller::kPass)
            killer.SetPlainParameter(VoiceKiller::kState, 1.0f);
        killer.Process(channels.context);
        benchmark::DoNotOptimize(channels.a.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK(BM_ReferenceExponentialDecay);
BENCHMARK(BM_LoudnessEnvelopeBlock)->Arg(0)->Arg(1);
BENCHMARK(BM_VCABlock);
BENCHMARK(BM_VoiceKillerFadingBlock);
