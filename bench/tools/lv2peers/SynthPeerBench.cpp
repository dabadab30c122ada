// The whole engine against synthv1 (Debian's synthv1-lv2, LV2), hosted through JUCE's LV2 hosting
// in the same program, at 48 kHz: the engine driven directly through its processor interface in
// its 48-frame blocks (as the plug-in's re-blocker drives it), synthv1 in 512-frame blocks (what
// a host gives it), the two alternating over the same audio time (32 engine blocks, three of
// synthv1's) so both see the same machine state. Read each case's `ratio` (our CPU time over
// synthv1's for the same audio time); `ours_us` is our time per 48-frame block.
//
//   BM_RestAgainstSynthv1/rack:R   no note: the engine with 16 voice slots in spread mode, its
//                                  effect rack off (R 0) or a delay into a plate reverb (R 1),
//                                  timed once the rack rests (30 s after a chord's release);
//                                  synthv1 with no note since its start. The bar is 3.
//   BM_VoicesAgainstSynthv1/voices:N/spread:S   N held notes (1, 2, 4, 8, 16) in both (synthv1
//                                  with its default patch), the engine in the benchmarks' test
//                                  patch, spread mode off or on.
// Every voice case first checks that both sides sound: each one's peak over a stretch of blocks
// above kSoundingFloor.
//
// Without synthv1-lv2 installed the comparisons are skipped with the reason. JUCE's message layer
// starts: run it under `xvfb-run -a` when there is no display.

#include "bench/engine/rtf/EngineHost.h"
#include "tests/engine/support/TestPatch.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr char kSynthv1[] = "http://synthv1.sourceforge.net/lv2";
constexpr int kPeerFrames = 512;
constexpr int kPeerBlocks = 3; // 1536 frames: 32 engine blocks of 48
constexpr std::uint8_t kLowestNote = 36;
constexpr std::uint8_t kVelocity = 100;
constexpr float kSoundingFloor = 1e-3f; // -60 dBFS: a peak below it is no sounding patch

void Settle(ZephBench::EngineHost& host, double seconds)
{
    const auto blocks = static_cast<int>(seconds * host.SampleRate() / host.Frames());
    for (int b = 0; b < blocks; ++b)
        host.RunBlock();
}

// Writes the test patch and `extra` inside a preset load, as the engine benchmark does.
bool ApplyPatch(ZephBench::EngineHost& host, const std::vector<std::pair<std::string, float>>& extra)
{
    if (!host.SetParameterByName("PresetLoading", 1.0f))
        return false;
    host.RunBlock();
    for (const ZephTest::PatchValue& value : ZephTest::kTestPatch)
        if (!host.SetParameterByName(value.name, value.normalized))
            return false;
    for (const auto& [name, value] : extra)
        if (!host.SetParameterByName(name, value))
            return false;
    host.SetParameterByName("PresetLoading", 0.0f);
    host.RunBlock();
    return true;
}

// One synthv1 instance, made through JUCE's LV2 hosting.
class Peer
{
public:
    Peer()
    {
        juce::LV2PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, kSynthv1);
        if (found.isEmpty()) {
            mError = std::string("no LV2 plug-in ") + kSynthv1 + " (is synthv1-lv2 installed?)";
            return;
        }
        juce::String error;
        mPlugin = format.createInstanceFromDescription(*found[0], kRate, kPeerFrames, error);
        if (mPlugin == nullptr) {
            mError = "synthv1 was not created: " + error.toStdString();
            return;
        }
        mPlugin->enableAllBuses();
        mPlugin->setNonRealtime(false);
        mPlugin->setRateAndBufferSizeDetails(kRate, kPeerFrames);
        mPlugin->prepareToPlay(kRate, kPeerFrames);
        mBuffer.setSize(std::max(2, mPlugin->getTotalNumOutputChannels()), kPeerFrames);
    }

    bool Ok() const { return mError.empty(); }
    const std::string& Error() const { return mError; }

    void Notes(int count)
    {
        for (int k = 0; k < count; ++k)
            mMidi.addEvent(juce::MidiMessage::noteOn(1, kLowestNote + 3 * k, kVelocity), 0);
    }

    void Block()
    {
        mBuffer.clear();
        mPlugin->processBlock(mBuffer, mMidi);
        mMidi.clear();
    }

    float Out() const { return mBuffer.getSample(0, kPeerFrames - 1); }
    float Magnitude() const { return mBuffer.getMagnitude(0, 0, kPeerFrames); }

private:
    juce::ScopedJuceInitialiser_GUI mJuce; // first made, last gone
    std::unique_ptr<juce::AudioPluginInstance> mPlugin;
    juce::AudioBuffer<float> mBuffer;
    juce::MidiBuffer mMidi;
    std::string mError;
};

// Alternates runs of the same audio time in both and sets the counters; the iteration time is ours.
void Race(benchmark::State& state, ZephBench::EngineHost& host, Peer& peer)
{
    using Clock = std::chrono::steady_clock;
    const int ourBlocks = kPeerBlocks * kPeerFrames / host.Frames();
    double oursSeconds = 0.0;
    double peerSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < ourBlocks; ++i)
            host.RunBlock();
        const auto middle = Clock::now();
        for (int i = 0; i < kPeerBlocks; ++i)
            peer.Block();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(host.Left()[0]);
        benchmark::DoNotOptimize(peer.Out());
        const double ours = std::chrono::duration<double>(middle - start).count();
        oursSeconds += ours;
        peerSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(ours);
    }
    const double audioSeconds = static_cast<double>(state.iterations()) * kPeerBlocks * kPeerFrames / kRate;
    state.counters["ours_rtf"] = oursSeconds / audioSeconds;
    state.counters["ours_us"] = 1e6 * oursSeconds / (static_cast<double>(state.iterations()) * ourBlocks); // a block
    state.counters["synthv1_rtf"] = peerSeconds / audioSeconds;
    state.counters["ratio"] = peerSeconds > 0.0 ? oursSeconds / peerSeconds : 0.0;
}

void BM_RestAgainstSynthv1(benchmark::State& state)
{
    Peer peer;
    if (!peer.Ok()) {
        state.SkipWithError(peer.Error().c_str());
        return;
    }
    const bool rack = state.range(0) != 0;
    ZephBench::EngineHost host(static_cast<float>(kRate));
    std::vector<std::pair<std::string, float>> extra = {
        {"Polyphony", 1.0f}, {"Spread_Mode", 1.0f}, {"Spread_Global_Amount", 0.5f}, {"FX_Enable", rack ? 1.0f : 0.0f}};
    if (rack) {
        constexpr float kMembers = 9.0f; // ModuleType steps: off, plate reverb, delay, ...
        extra.insert(extra.end(), {{"FX_Routing", 0.0f},
                                   {"FX1_ModuleType", 2.0f / kMembers},
                                   {"FX1_Bypass", 0.0f},
                                   {"FX1_Dry_Wet", 1.0f},
                                   {"FX1_Delay_DelayTimeMs", 0.3f},
                                   {"FX1_Delay_Feedback", 0.35f},
                                   {"FX1_Delay_Wet", 0.25f},
                                   {"FX2_ModuleType", 1.0f / kMembers},
                                   {"FX2_Bypass", 0.0f},
                                   {"FX2_Dry_Wet", 1.0f},
                                   {"FX2_Dattorro_Decay", 0.6f},
                                   {"FX2_Dattorro_Wet", 0.3f}});
    }
    if (!ApplyPatch(host, extra)) {
        state.SkipWithError("a parameter of the rest patch is missing");
        return;
    }
    for (std::uint8_t k = 0; k < 4; ++k)
        host.NoteOn(static_cast<std::uint8_t>(kLowestNote + 12 + 3 * k), kVelocity);
    Settle(host, 0.5);
    for (std::uint8_t k = 0; k < 4; ++k)
        host.NoteOff(static_cast<std::uint8_t>(kLowestNote + 12 + 3 * k));
    Settle(host, 30.0);
    if (!host.Synthesizer().ActiveVoices().empty() || (rack && !host.Synthesizer().Effects().IsResting())) {
        state.SkipWithError("the engine is not at rest 30 s after the release");
        return;
    }
    for (int b = 0; b < 200; ++b)
        peer.Block();
    Race(state, host, peer);
}
BENCHMARK(BM_RestAgainstSynthv1)->Arg(0)->Arg(1)->ArgName("rack")->UseManualTime()->MinTime(1.0)->Repetitions(3);

void BM_VoicesAgainstSynthv1(benchmark::State& state)
{
    Peer peer;
    if (!peer.Ok()) {
        state.SkipWithError(peer.Error().c_str());
        return;
    }
    const auto voices = static_cast<int>(state.range(0));
    const bool spread = state.range(1) != 0;
    ZephBench::EngineHost host(static_cast<float>(kRate));
    std::vector<std::pair<std::string, float>> extra = {{"Polyphony", voices > 8 ? 1.0f : 7.0f / 9.0f},
                                                        {"Spread_Mode", spread ? 1.0f : 0.0f}};
    if (spread)
        extra.emplace_back("Spread_Global_Amount", 0.5f);
    if (!ApplyPatch(host, extra)) {
        state.SkipWithError("a parameter of the voice patch is missing");
        return;
    }
    for (int v = 0; v < voices; ++v)
        host.NoteOn(static_cast<std::uint8_t>(kLowestNote + 3 * v), kVelocity);
    Settle(host, 0.5);
    float ourPeak = 0.0f;
    for (int b = 0; b < 200; ++b) {
        host.RunBlock();
        for (int i = 0; i < host.Frames(); ++i)
            ourPeak = std::max({ourPeak, std::fabs(host.Left()[i]), std::fabs(host.Right()[i])});
    }
    peer.Notes(voices);
    float peerPeak = 0.0f;
    for (int b = 0; b < 50; ++b) {
        peer.Block();
        peerPeak = std::max(peerPeak, peer.Magnitude());
    }
    if (static_cast<int>(host.Synthesizer().ActiveVoices().size()) != voices || !(ourPeak > kSoundingFloor) ||
        !(peerPeak > kSoundingFloor)) {
        std::fprintf(stderr, "voices %zu of %d, peaks: ours %g, synthv1 %g\n", host.Synthesizer().ActiveVoices().size(),
                     voices, static_cast<double>(ourPeak), static_cast<double>(peerPeak));
        state.SkipWithError("the notes do not sound in both");
        return;
    }
    Race(state, host, peer);
}
BENCHMARK(BM_VoicesAgainstSynthv1)
    ->ArgsProduct({{1, 2, 4, 8, 16}, {0, 1}})
    ->ArgNames({"voices", "spread"})
    ->UseManualTime()
    ->MinTime(1.0)
    ->Repetitions(3);

} // namespace
