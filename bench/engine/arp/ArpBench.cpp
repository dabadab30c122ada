#include "engine/framework/EventQueue.h"
#include "engine/framework/ProcessContext.h"
#include "engine/voice/arp/ArpSeq.h"

#include <benchmark/benchmark.h>

#include <memory>

// Block cost of the arpeggiator at 48 kHz (48 frames) with 8 held keys, stepping fast enough
// (about every fourth block) that note starts, gate ends and lane updates are all measured,
// against a plain loop copying 8 events from one event list to another (the reference: what a
// pass-through costs at least). Read the ratio.
namespace {

using Kestova::dsp::ArpSeqCore;
using Kestova::dsp::EventQueue;
using Kestova::dsp::IGenerator;

constexpr std::uint32_t kHeldKeys = 8;

void BM_ReferenceCopyEvents(benchmark::State& state)
{
    EventQueue input;
    EventQueue output;
    for (std::uint32_t i = 0; i < kHeldKeys; ++i)
        input.PushMidi(0x90, static_cast<std::uint8_t>(60 + i), 100);
    for (auto _ : state) {
        output.Clear();
        for (const auto& event : input)
            output.Push(event);
        benchmark::DoNotOptimize(output.mEvents);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ArpeggiatorBlock(benchmark::State& state)
{
    auto arp = std::make_unique<Kestova::dsp::ArpSeq<1>>();
    arp->SeedRandom(1);
    arp->SetSampleRate(48000.0f);
    arp->SetPlainParameter(ArpSeqCore::kArpSeqMode, 1.0f);
    arp->SetPlainParameter(ArpSeqCore::kArpMode, static_cast<float>(state.range(0)));
    arp->SetPlainParameter(ArpSeqCore::kGateLength1, 0.5f);
    arp->SetPlainParameter(ArpSeqCore::kRandomizeRate, state.range(1) != 0 ? 5.0f : 0.0f);
    for (std::uint32_t lane = 0; lane < ArpSeqCore::kLaneCount; ++lane)
        arp->SetPlainParameter(ArpSeqCore::kRandom1Amount + lane, state.range(1) != 0 ? 0.5f : 0.0f);
    arp->SetPlainParameter(IGenerator::kRateUnSynced, 50.0f);
    // 50 steps per second is the top of the free range; a faster rate input steps more often.
    EventQueue input;
    EventQueue output;
    Kestova::dsp::ProcessContext context;
    context.mFrames = 48;
    context.mTempo = 120.0f;
    context.mMidiInput = &input;
    context.mOutputEvents = &output;
    for (std::uint32_t i = 0; i < kHeldKeys; ++i)
        input.PushMidi(0x90, static_cast<std::uint8_t>(60 + 3 * i), 100);
    arp->Process(context);
    input.Clear();
    for (auto _ : state) {
        output.Clear();
        arp->Process(context);
        benchmark::DoNotOptimize(output.mEvents);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ReferenceCopyEvents);
// Arguments: arpeggio order (2 up, 5 up and down, 6 random), randomising every step (0/1).
BENCHMARK(BM_ArpeggiatorBlock)->Args({2, 0})->Args({5, 0})->Args({6, 0})->Args({5, 1});
BENCHMARK_MAIN();
