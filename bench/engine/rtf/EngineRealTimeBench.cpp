// Real-time factor of the whole engine driven through its processor interface, block by block as
// the host drives it (EngineHost: parameter writes, MIDI, ProcessV4, output lists), over the load
// matrix: 1, 8 and 16 sustained voices, 16 voices in spread mode, and that with four running
// function generators per voice, 50 live matrix routes and the arpeggiator; at 44.1 and 48 kHz,
// for the filter's "OptimLevel" 0/1/2 and its 2-/4-pole topology.
//
// Counters (CPU time of this process):
//   rtf          CPU seconds per audio second (below 1: faster than real time)
//   x_realtime   audio seconds per CPU second (1 / rtf)
//   voices_per_s voices rendered per CPU second (voices x audio seconds / CPU seconds)
//   us_per_block CPU microseconds per engine block (44 frames at 44.1 kHz, 48 at 48 kHz)
//   x_copy       cost of one engine block as a multiple of a stereo copy of one block
//   x_reference  cost as a multiple of the same number of plain reference voices (ReferenceVoice.h)
// The two references are measured in this process once per rate and voice count; they also run
// as their own cases (BM_StereoCopyReference, BM_ReferenceVoices).
//
// Every case checks, before timing, that it renders what it says: each parameter it writes reads
// back (so a misspelt name cannot leave a silent patch), the expected number of voices sounds,
// the output is finite and audible, each voice runs its second oscillator and filter exactly
// when spread mode is on, spread mode makes left and right differ, sustained voices do not
// restart, and in the modulated case every function generator moves and the arpeggiator starts
// notes. A case that fails is reported as an error instead of a fast empty figure.

#include "EngineHost.h"
#include "bench/support/ReferenceVoice.h"
#include "tests/engine/support/TestPatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using ZephBench::EngineHost;

struct EngineCase
{
    std::uint32_t voices;
    bool spread; // "Spread_Mode" on: two oscillators and two filters per voice, stereo
    bool modulated; // four function generators per voice, 50 matrix routes, arpeggiator
};

constexpr std::uint8_t kLowestNote = 36; // the chord climbs in minor thirds from C2
constexpr std::uint8_t kVelocity = 100;
constexpr double kWarmUpSeconds = 0.5;
// The arpeggiator needs its notes' long releases to overlap before all 16 voices sound.
constexpr double kArpWarmUpSeconds = 1.5;
constexpr double kCheckSeconds = 0.25;
constexpr double kSilenceRms = 0.05; // one test-patch voice is about 0.38, the patch at -60 dB below 0.002

// The modulated case's matrix routes, by the numbers in the parameter names (1-based): the four
// functions and Env1 (the continuous sources) onto ten per-voice destinations (cross-modulation,
// both pitches, detune, both pulse widths, cutoff, filter spread, both levels).
constexpr std::array<int, 5> kRoutedSources = {1, 2, 3, 4, 10};
constexpr std::array<int, 10> kRoutedDestinations = {3, 4, 5, 6, 7, 8, 9, 10, 12, 13};

// ---- references -----------------------------------------------------------------------------

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// CPU seconds per call: the median of three runs of at least 20 ms each.
template <typename Call>
double CpuSecondsPerCall(Call&& call)
{
    std::array<double, 3> runs{};
    for (double& run : runs) {
        std::uint64_t calls = 0;
        const double start = ProcessCpuSeconds();
        double now = start;
        do {
            for (int i = 0; i < 256; ++i)
                call();
            calls += 256;
            now = ProcessCpuSeconds();
        } while (now - start < 0.02);
        run = (now - start) / static_cast<double>(calls);
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

struct StereoBlock
{
    std::array<std::array<float, 256>, 2> source{}, target{};

    void Copy(std::int32_t frames)
    {
        std::copy_n(source[0].data(), frames, target[0].data());
        std::copy_n(source[1].data(), frames, target[1].data());
        benchmark::DoNotOptimize(target[0].data());
        benchmark::ClobberMemory();
    }
};

// CPU seconds per block of the two references at this rate and block size, measured once.
struct ReferenceCost
{
    double copy = 0.0;
    double voices = 0.0;
};

const ReferenceCost& ReferenceCostFor(float rate, std::int32_t frames, std::uint32_t voices)
{
    static std::map<std::pair<int, std::uint32_t>, ReferenceCost> measured;
    const auto key = std::make_pair(static_cast<int>(rate), voices);
    auto found = measured.find(key);
    if (found != measured.end())
        return found->second;

    ReferenceCost cost;
    StereoBlock block;
    cost.copy = CpuSecondsPerCall([&] { block.Copy(frames); });
    ZephBench::ReferenceVoices reference(voices, rate);
    std::vector<float> out(static_cast<std::size_t>(frames));
    cost.voices = CpuSecondsPerCall([&] {
        reference.Render(out.data(), static_cast<std::uint32_t>(frames));
        benchmark::DoNotOptimize(out.data());
    });
    return measured.emplace(key, cost).first->second;
}

// cpuSeconds: process CPU time of the timed loop, read around it with the clock the library
// uses for MeasureProcessCPUTime, so that the counters are plain numbers in their own units.
void SetRealTimeCounters(benchmark::State& state, double cpuSeconds, std::int32_t frames, float rate,
                         std::uint32_t voices)
{
    const auto blocks = static_cast<double>(state.iterations());
    const double audioSeconds = blocks * frames / rate;
    state.counters["rtf"] = cpuSeconds / audioSeconds;
    state.counters["x_realtime"] = audioSeconds / cpuSeconds;
    state.counters["voices_per_s"] = audioSeconds * voices / cpuSeconds;
    state.counters["us_per_block"] = 1e6 * cpuSeconds / blocks;
}

void SetRatioCounters(benchmark::State& state, double cpuSeconds, const ReferenceCost& cost)
{
    const auto blocks = static_cast<double>(state.iterations());
    state.counters["x_copy"] = cpuSeconds / (blocks * cost.copy);
    state.counters["x_reference"] = cpuSeconds / (blocks * cost.voices);
}

// ---- the patch ------------------------------------------------------------------------------

struct Write
{
    std::string name;
    float normalized;
};

// A later write of the same name replaces the earlier one, so each name is written once.
void Put(std::vector<Write>& writes, std::string name, float normalized)
{
    for (Write& write : writes) {
        if (write.name == name) {
            write.normalized = normalized;
            return;
        }
    }
    writes.push_back({std::move(name), normalized});
}

std::vector<Write> CaseWrites(const EngineCase& engineCase, int optimLevel, int poles)
{
    std::vector<Write> writes;
    for (const ZephTest::PatchValue& value : ZephTest::kTestPatch)
        Put(writes, value.name, value.normalized);
    Put(writes, "Polyphony", engineCase.voices > 8 ? 1.0f : 7.0f / 9.0f); // plain 9: 16 voices; 7: 8
    Put(writes, "Filter_OptimLevel", static_cast<float>(optimLevel) / 2.0f);
    Put(writes, "Filter_4PoleMode", poles == 4 ? 1.0f : 0.0f);
    // Written in both states: the spreaders are built running although the stored switch reads
    // 0, so only a write of the switch (as a full preset load makes) turns them off.
    Put(writes, "Spread_Mode", engineCase.spread ? 1.0f : 0.0f);
    if (engineCase.spread)
        Put(writes, "Spread_Global_Amount", 0.5f);
    if (!engineCase.modulated)
        return writes;

    // Four looping triangles per voice, each at its own rate, at full amount.
    for (int k = 1; k <= 4; ++k) {
        const std::string func = "Func" + std::to_string(k) + "_";
        Put(writes, func + "Poly", 1.0f); // one curve per voice, not one shared
        Put(writes, func + "Enable", 1.0f);
        Put(writes, func + "Loop", 1.0f);
        Put(writes, func + "KeyTrig", 1.0f);
        Put(writes, func + "RateUnSynced", 0.3f + 0.05f * static_cast<float>(k));
        Put(writes, func + "PointX2", 0.5f);
        Put(writes, func + "PointY2", 1.0f);
        Put(writes, func + "Tension1", 0.5f); // straight segments
        Put(writes, func + "Tension2", 0.5f);
        Put(writes, func + "RealAmount", 1.0f);
    }
    // 50 live routes, all evaluated per voice every block (their sources are continuous), at a
    // small amount (plain 0.04) so that the patch still sounds like itself.
    for (int destination : kRoutedDestinations)
        for (int source : kRoutedSources)
            Put(writes,
                "Modulations_Dst" + std::to_string(destination) + "_Src" + std::to_string(source) + "_Amount",
                0.52f);
    Put(writes, "ArpSeq_On", 1.0f);
    Put(writes, "ArpSeq_RateUnSynced", 0.8f); // about 16 steps per second
    Put(writes, "Env2_Release", 0.7f); // a few seconds: the arpeggio's notes overlap
    return writes;
}

// Writes the patch inside a preset load ("PresetLoading" 1, a block, the values, 0, a block) as
// a host loading a preset does, then reads every value back. Answers the error, empty if none.
std::string ApplyPatch(EngineHost& host, const std::vector<Write>& writes)
{
    if (!host.SetParameterByName("PresetLoading", 1.0f))
        return "no parameter named PresetLoading";
    host.RunBlock();
    for (const Write& write : writes)
        if (!host.SetParameterByName(write.name, write.normalized))
            return "no parameter named " + write.name;
    host.SetParameterByName("PresetLoading", 0.0f);
    host.RunBlock();
    for (const Write& write : writes) {
        const std::optional<float> value = host.GetParameter(*host.FindParameter(write.name));
        if (!value || std::abs(*value - write.normalized) > 1e-4f)
            return write.name + " reads " + (value ? std::to_string(*value) : std::string("nothing")) +
                   " after writing " + std::to_string(write.normalized);
    }
    return {};
}

void RunBlocks(EngineHost& host, double seconds)
{
    const auto blocks = static_cast<int>(seconds * host.SampleRate() / host.Frames());
    for (int b = 0; b < blocks; ++b)
        host.RunBlock();
}

// Renders kCheckSeconds more and checks that the case does what it says. Answers the error,
// empty if none.
std::string CheckCase(EngineHost& host, const EngineCase& engineCase)
{
    auto& synth = host.Synthesizer();
    auto& matrix = synth.Modulation().Matrix();
    // Sum over the sounding voices of function k's scaled output as the matrix reads it (its
    // source slot k): moves when the function runs, is enabled and feeds the matrix.
    const auto functionSum = [&synth, &matrix](std::uint32_t k) {
        float sum = 0.0f;
        for (std::uint32_t v : synth.ActiveVoices())
            sum += matrix.VoiceSourceSlot(v, k)[0];
        return sum;
    };
    std::array<float, 4> lastFunction{};
    std::array<int, 4> functionMoves{};
    // A note start is a voice's gate rising; sustained voices keep theirs up throughout.
    std::array<bool, Kestova::Processor::ZephProcessor::kVoices> lastGate{};
    for (std::uint32_t v = 0; v < lastGate.size(); ++v)
        lastGate[v] = synth.IsGateOn(v);

    double left = 0.0, right = 0.0, difference = 0.0;
    std::size_t samples = 0;
    int noteStarts = 0;
    bool finite = true;
    const auto blocks = static_cast<int>(kCheckSeconds * host.SampleRate() / host.Frames());
    for (int b = 0; b < blocks; ++b) {
        host.RunBlock();
        for (std::int32_t f = 0; f < host.Frames(); ++f) {
            const double l = host.Left()[f], r = host.Right()[f];
            finite = finite && std::isfinite(l) && std::isfinite(r);
            left += l * l;
            right += r * r;
            difference += (l - r) * (l - r);
        }
        samples += static_cast<std::size_t>(host.Frames());
        for (std::uint32_t v = 0; v < lastGate.size(); ++v) {
            const bool gate = synth.IsGateOn(v);
            noteStarts += gate && !lastGate[v] ? 1 : 0;
            lastGate[v] = gate;
        }
        for (std::uint32_t k = 0; k < 4; ++k) {
            const float value = functionSum(k);
            functionMoves[k] += b > 0 && value != lastFunction[k] ? 1 : 0;
            lastFunction[k] = value;
        }
    }

    if (!finite)
        return "the output is not finite";
    const double rms = std::sqrt((left + right) / (2.0 * static_cast<double>(samples)));
    if (rms < kSilenceRms)
        return "the output is silent (RMS " + std::to_string(rms) + ")";
    const std::size_t sounding = synth.ActiveVoices().size();
    if (sounding != engineCase.voices)
        return std::to_string(sounding) + " voices sound, expected " + std::to_string(engineCase.voices);
    if (engineCase.spread && difference < 1e-4 * (left + right))
        return "spread mode is on but left and right are the same";
    // Spread mode runs a second oscillator and filter instance in every voice, and only then.
    for (std::uint32_t v : synth.ActiveVoices()) {
        if (synth.Oscillators().GetCopy(v).IsActive() != engineCase.spread ||
            synth.Filters().GetCopy(v).IsActive() != engineCase.spread)
            return "voice " + std::to_string(v) + " runs " +
                   (engineCase.spread ? "without" : "with") + " its second oscillator or filter";
    }
    if (!engineCase.modulated) {
        if (noteStarts != 0)
            return "the sustained voices restarted " + std::to_string(noteStarts) + " times";
        return {};
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::string func = "Func" + std::to_string(k + 1);
        if (functionMoves[k] < blocks / 4)
            return func + " moved in only " + std::to_string(functionMoves[k]) + " of " + std::to_string(blocks) +
                   " blocks";
    }
    for (int destination : kRoutedDestinations)
        if (!matrix.IsDestinationModulated(static_cast<std::uint32_t>(destination - 1)))
            return "matrix destination Dst" + std::to_string(destination) + " is not modulated";
    if (noteStarts < 2)
        return "the arpeggiator started " + std::to_string(noteStarts) + " notes";
    return {};
}

// args: sample rate in Hz, filter "OptimLevel" (0..2), filter poles (2 or 4).
void BM_Engine(benchmark::State& state, EngineCase engineCase)
{
    const auto rate = static_cast<float>(state.range(0));
    const auto optimLevel = static_cast<int>(state.range(1));
    const auto poles = static_cast<int>(state.range(2));
    EngineHost host(rate);

    std::string error = ApplyPatch(host, CaseWrites(engineCase, optimLevel, poles));
    if (error.empty()) {
        for (std::uint32_t v = 0; v < engineCase.voices; ++v)
            host.NoteOn(static_cast<std::uint8_t>(kLowestNote + 3 * v), kVelocity);
        RunBlocks(host, engineCase.modulated ? kArpWarmUpSeconds : kWarmUpSeconds);
        error = CheckCase(host, engineCase);
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }

    const ReferenceCost& reference = ReferenceCostFor(rate, host.Frames(), engineCase.voices);
    const double start = ProcessCpuSeconds();
    for (auto _ : state) {
        host.RunBlock();
        benchmark::DoNotOptimize(host.Left());
        benchmark::ClobberMemory();
    }
    const double cpuSeconds = ProcessCpuSeconds() - start;
    SetRealTimeCounters(state, cpuSeconds, host.Frames(), rate, engineCase.voices);
    SetRatioCounters(state, cpuSeconds, reference);
}

void EngineMatrix(benchmark::internal::Benchmark* bench)
{
    bench->ArgsProduct({{44100, 48000}, {0, 1, 2}, {2, 4}})
        ->ArgNames({"rate", "optim", "poles"})
        ->MeasureProcessCPUTime();
}

BENCHMARK_CAPTURE(BM_Engine, voices1, EngineCase{1, false, false})->Apply(EngineMatrix);
BENCHMARK_CAPTURE(BM_Engine, voices8, EngineCase{8, false, false})->Apply(EngineMatrix);
BENCHMARK_CAPTURE(BM_Engine, voices16, EngineCase{16, false, false})->Apply(EngineMatrix);
BENCHMARK_CAPTURE(BM_Engine, voices16_spread, EngineCase{16, true, false})->Apply(EngineMatrix);
BENCHMARK_CAPTURE(BM_Engine, voices16_spread_mod_arp, EngineCase{16, true, true})->Apply(EngineMatrix);

// No note playing: the engine's fixed cost per block. The test patch with the effect rack as the
// demo patch sets it (a delay into a plate reverb, serial), or with the rack off; either with no
// note since the patch was loaded, or 30 s after the release of a chord (the tails have decayed
// and the rack rests). Its ratio is to one reference voice.
// The rack of the idle cases: 0 off; 1 a short delay into a plate reverb; 2 a delay with
// feedback 0.4 into a plate reverb with decay 0.8 into a three-voice chorus; 3 a sweeping phaser
// into a compressor into a resonant multimode filter.
enum IdleRack : int { kRackOff = 0, kRackDelayReverb = 1, kRackTails = 2, kRackOthers = 3 };

std::vector<Write> IdleWrites(int rack)
{
    std::vector<Write> writes;
    for (const ZephTest::PatchValue& value : ZephTest::kTestPatch)
        Put(writes, value.name, value.normalized);
    Put(writes, "Polyphony", 1.0f); // 16 voice slots
    Put(writes, "Spread_Mode", 1.0f);
    Put(writes, "Spread_Global_Amount", 0.5f);
    if (rack == kRackOff) {
        Put(writes, "FX_Enable", 0.0f);
        return writes;
    }
    constexpr float kMembers = 9.0f; // ModuleType steps: off, plate reverb, delay, ... (10 members)
    Put(writes, "FX_Enable", 1.0f);
    Put(writes, "FX_Routing", 0.0f);
    if (rack == kRackOthers) {
        const std::pair<const char*, float> slots[] = {{"FX1_", 5.0f}, {"FX2_", 7.0f}, {"FX3_", 9.0f}};
        for (const auto& [slot, type] : slots) {
            Put(writes, std::string(slot) + "ModuleType", type / kMembers);
            Put(writes, std::string(slot) + "Bypass", 0.0f);
            Put(writes, std::string(slot) + "Dry_Wet", 1.0f);
        }
        Put(writes, "FX1_Phaser_LFOAmount", 0.8f);
        Put(writes, "FX1_Phaser_Feedback", 0.6f);
        Put(writes, "FX2_Compressor_Threshold", 0.6f);
        Put(writes, "FX3_MultiModeFilter_Q", 0.6f);
        return writes;
    }
    Put(writes, "FX1_ModuleType", 2.0f / kMembers);
    Put(writes, "FX1_Bypass", 0.0f);
    Put(writes, "FX1_Dry_Wet", 1.0f);
    Put(writes, "FX1_Delay_DelayTimeMs", 0.3f);
    Put(writes, "FX1_Delay_Feedback", 0.35f);
    Put(writes, "FX1_Delay_Wet", 0.25f);
    Put(writes, "FX2_ModuleType", 1.0f / kMembers);
    Put(writes, "FX2_Bypass", 0.0f);
    Put(writes, "FX2_Dry_Wet", 1.0f);
    Put(writes, "FX2_Dattorro_Decay", 0.6f);
    Put(writes, "FX2_Dattorro_Damping", 0.4f);
    Put(writes, "FX2_Dattorro_Wet", 0.3f);
    if (rack == kRackTails) {
        Put(writes, "FX1_Delay_Feedback", 0.4f);
        Put(writes, "FX2_Dattorro_Decay", 0.8f / 0.925f); // plain 0.8
        Put(writes, "FX3_ModuleType", 3.0f / kMembers);
        Put(writes, "FX3_Bypass", 0.0f);
        Put(writes, "FX3_Dry_Wet", 1.0f);
        Put(writes, "FX3_Chorus_DryWet", 0.5f);
        Put(writes, "FX3_Chorus_Voices", 1.0f);
    }
    return writes;
}

constexpr double kReleaseTailSeconds = 30.0;
constexpr float kTailLevel = 3.1622776e-8f; // -150 dBFS
constexpr float kInaudible = 0x1p-30f; // about -180 dBFS
// The voice slots' function generators run their first cycle from the reset (20 s at their
// slowest rate) before they hold: the first seconds after a load cost more than the rest.
constexpr int kSinceLoadBlocks = 20000; // 20 s of 48-frame blocks at 48 kHz

// The plug-in's default function settings: looping, key-triggered, switched off, one curve shared
// by the voices, at 1 Hz; eight voice slots, the rack on. Every slot that has played keeps a
// looping curve running (its functions coast while off and nothing reads them).
std::vector<Write> LoopingOffWrites()
{
    std::vector<Write> writes = IdleWrites(kRackDelayReverb);
    Put(writes, "Polyphony", 7.0f / 9.0f); // plain 7: eight voices
    // "RateUnSynced" maps 0.05..200 Hz with the period linear in the normalized value.
    const float oneHertz = (1.0f / 0.05f - 1.0f) / (1.0f / 0.05f - 1.0f / 200.0f);
    for (int k = 1; k <= 4; ++k) {
        const std::string func = "Func" + std::to_string(k) + "_";
        Put(writes, func + "Enable", 0.0f);
        Put(writes, func + "Loop", 1.0f);
        Put(writes, func + "KeyTrig", 1.0f);
        Put(writes, func + "Poly", 0.0f);
        Put(writes, func + "RateUnSynced", oneHertz);
    }
    return writes;
}

// Times blocks with no note after `writes` were loaded; with `notes` > 0, a chord of that many
// notes held for kWarmUpSeconds comes first and the timing starts kReleaseTailSeconds after its
// release. Its ratio is to one reference voice.
void RunIdle(benchmark::State& state, float rate, const std::vector<Write>& writes, std::uint8_t notes)
{
    EngineHost host(rate);
    std::string error = ApplyPatch(host, writes);
    if (error.empty() && notes > 0) {
        for (std::uint8_t k = 0; k < notes; ++k)
            host.NoteOn(static_cast<std::uint8_t>(kLowestNote + 12 + 3 * k), kVelocity);
        RunBlocks(host, kWarmUpSeconds);
        if (host.Synthesizer().ActiveVoices().size() != notes)
            error = "the chord does not sound";
        for (std::uint8_t k = 0; k < notes; ++k)
            host.NoteOff(static_cast<std::uint8_t>(kLowestNote + 12 + 3 * k));
        // The tail's last block at or above -150 dBFS and the start of the rack's last rest.
        const auto blocks = static_cast<int>(kReleaseTailSeconds * host.SampleRate() / host.Frames());
        int lastAudible = -1;
        int restStart = -1;
        for (int b = 0; b < blocks; ++b) {
            host.RunBlock();
            for (std::int32_t f = 0; f < host.Frames(); ++f)
                if (std::fabs(host.Left()[f]) >= kTailLevel || std::fabs(host.Right()[f]) >= kTailLevel)
                    lastAudible = b;
            const bool resting = host.Synthesizer().Effects().IsResting();
            restStart = resting ? (restStart < 0 ? b : restStart) : -1;
        }
        const double secondsPerBlock = host.Frames() / static_cast<double>(host.SampleRate());
        state.counters["tail_150dB_s"] = (lastAudible + 1) * secondsPerBlock;
        // -1: the rack was not resting at the end of the tail.
        state.counters["rest_s"] = restStart < 0 ? -1.0 : restStart * secondsPerBlock;
    }
    if (error.empty()) {
        RunBlocks(host, kWarmUpSeconds);
        if (!host.Synthesizer().ActiveVoices().empty())
            error = "a voice sounds with no note held";
        for (std::int32_t f = 0; f < host.Frames() && error.empty(); ++f)
            if (std::fabs(host.Left()[f]) >= kInaudible || std::fabs(host.Right()[f]) >= kInaudible)
                error = "the idle output is audible";
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }

    const ReferenceCost& reference = ReferenceCostFor(rate, host.Frames(), 1);
    const double start = ProcessCpuSeconds();
    for (auto _ : state) {
        host.RunBlock();
        benchmark::DoNotOptimize(host.Left());
        benchmark::ClobberMemory();
    }
    const double cpuSeconds = ProcessCpuSeconds() - start;
    SetRealTimeCounters(state, cpuSeconds, host.Frames(), rate, 0);
    SetRatioCounters(state, cpuSeconds, reference);
}

// args: sample rate in Hz, the rack (IdleRack: 0 off, 1 delay and reverb, 2 delay with feedback
// 0.4, reverb with decay 0.8 and chorus, 3 phaser, compressor and filter), and what came first: 0 no note since the patch was
// loaded, timed for as long as the library chooses (mostly after the first 20 s); 1 four notes
// held for kWarmUpSeconds, timed from kReleaseTailSeconds after their release (counters:
// tail_150dB_s when the output last reached -150 dBFS, rest_s since when the rack rests, both
// in seconds after the release); 2 no note, timed over exactly the first kSinceLoadBlocks
// blocks after the load.
void BM_EngineIdle(benchmark::State& state)
{
    const bool afterRelease = state.range(2) == 1;
    RunIdle(state, static_cast<float>(state.range(0)), IdleWrites(static_cast<int>(state.range(1))),
            afterRelease ? 4 : 0);
}
BENCHMARK(BM_EngineIdle)
    ->ArgsProduct({{44100, 48000}, {0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"rate", "rack", "released"})
    ->MeasureProcessCPUTime();
BENCHMARK(BM_EngineIdle)
    ->Args({48000, 1, 2})
    ->ArgNames({"rate", "rack", "since_load"})
    ->Iterations(kSinceLoadBlocks)
    ->MeasureProcessCPUTime();

// The plug-in's default functions (LoopingOffWrites). args: sample rate in Hz, and 0 no note
// since the load, or 1 timed from kReleaseTailSeconds after the release of an eight-note chord
// (every voice slot has played).
void BM_EngineIdleLoopingOff(benchmark::State& state)
{
    RunIdle(state, static_cast<float>(state.range(0)), LoopingOffWrites(), state.range(1) == 1 ? 8 : 0);
}
BENCHMARK(BM_EngineIdleLoopingOff)
    ->ArgsProduct({{48000}, {0, 1}})
    ->ArgNames({"rate", "released"})
    ->MeasureProcessCPUTime();

// Reference (a): copying one stereo engine block.
void BM_StereoCopyReference(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    const std::int32_t frames = EngineHost(rate).Frames();
    StereoBlock block;
    const double start = ProcessCpuSeconds();
    for (auto _ : state)
        block.Copy(frames);
    SetRealTimeCounters(state, ProcessCpuSeconds() - start, frames, rate, 1);
}
BENCHMARK(BM_StereoCopyReference)->Arg(44100)->Arg(48000)->ArgNames({"rate"})->MeasureProcessCPUTime();

// Reference (b): plain reference voices rendering one engine block.
void BM_ReferenceVoices(benchmark::State& state)
{
    const auto rate = static_cast<float>(state.range(0));
    const auto voices = static_cast<std::uint32_t>(state.range(1));
    const std::int32_t frames = EngineHost(rate).Frames();
    ZephBench::ReferenceVoices reference(voices, rate);
    std::vector<float> out(static_cast<std::size_t>(frames));
    const double start = ProcessCpuSeconds();
    for (auto _ : state) {
        reference.Render(out.data(), static_cast<std::uint32_t>(frames));
        benchmark::DoNotOptimize(out.data());
    }
    SetRealTimeCounters(state, ProcessCpuSeconds() - start, frames, rate, voices);
}
BENCHMARK(BM_ReferenceVoices)
    ->ArgsProduct({{44100, 48000}, {1, 8, 16}})
    ->ArgNames({"rate", "voices"})
    ->MeasureProcessCPUTime();

} // namespace
