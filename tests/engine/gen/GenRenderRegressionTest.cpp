// Renders of the generator base and everything built on it (both LFOs, the function generators
// of a voice, the arpeggiator's clock) in a table of set-ups, compared value for value with
// renders recorded from the first, straightforward implementation: free and synced phases at
// control rate and per sample, the three modes with gates, swing, key tracking, transport
// starts and stops, song-position jumps, tempo changes, every LFO shape with smoothing, fade
// and a second channel, the four curves with tension, slew and retriggers, and the clock's
// ticks. Besides the outputs, each render holds the work buffers and the state getters after
// every block, and the function generators' observer notifications. Speed work on these
// modules must leave all of it bit for bit unchanged. The reference file keeps hashes of the
// renders rather than the renders themselves (see the fingerprint below).
//
// To record the file anew (only after a deliberate change of behaviour):
//   ZEPH_RECORD_GEN_RENDERS=1 test_engine_gen --gtest_filter='GenRenders.*'
#include "engine/framework/BlockSize.h"
#include "engine/framework/EventQueue.h"
#include "engine/framework/ProcessContext.h"
#include "engine/voice/arp/ArpSeq.h"
#include "engine/voice/arp/ArpSeqPhaseHelper.h"
#include "engine/voice/func/Functions.h"
#include "engine/voice/gen/IGenerator.h"
#include "engine/voice/lfo/LFO.h"
#include "engine/voice/lfo/MainLFO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::dsp::IGenerator;
using Kestova::dsp::Module;
using Kestova::dsp::ProcessContext;
using Record = std::vector<float>;

constexpr float kUntouched = 7.25f; // written into every output before a block

// A bare generator whose outputs are its four work buffers: phase, trigger, cycle, rate.
class Probe : public IGenerator
{
public:
    Probe(RateInputMode rateInput, bool kbAmountInput) : IGenerator("Probe", 2, 4, {})
    {
        SetRateInput(rateInput, 0);
        SetKbTrackingAmountInput(kbAmountInput, 1);
        InitParameter(kRateUnSynced, 1, 0.0f, 1000.0f, 1.0f, 0.5f, false);
        InitParameter(kKbTrackingAmount, 1, 0.0f, 100.0f, 1.0f, 0.5f, false);
    }

protected:
    void RenderOutput(const ProcessContext& context) override
    {
        const float* buffers[4] = {PhaseBuffer(), TriggerBuffer(), CycleBuffer(), RateBuffer()};
        for (std::uint32_t c = 0; c < 4 && c < context.mOutputsNb; ++c)
            std::copy(buffers[c], buffers[c] + context.mFrames, context.mOutputs[c]);
    }
};

// Drives a module block by block with a host transport; appends every output (whole blocks)
// and whatever the case's probe adds after each block.
struct Driver
{
    using Hook = std::function<void(std::uint32_t block, Driver& driver)>;

    Driver(Module& module, float sampleRate, std::uint32_t inputs, std::uint32_t outputs)
        : module(module), frames(Kestova::dsp::GetBlockSizeForSampleRate(sampleRate)), rate(sampleRate),
          in(inputs, std::vector<float>(frames, 0.0f)), out(outputs, std::vector<float>(frames, 0.0f)),
          inPointers(inputs, nullptr), outPointers(outputs, nullptr)
    {
        for (std::uint32_t c = 0; c < outputs; ++c)
            outPointers[c] = out[c].data();
        context.mInputs = inPointers.data();
        context.mInputsNb = inputs;
        context.mOutputs = outPointers.data();
        context.mOutputsNb = outputs;
        context.mFrames = frames;
        context.mTempo = 120.0f;
    }

    void Connect(std::uint32_t input, float value)
    {
        inPointers[input] = in[input].data();
        std::fill(in[input].begin(), in[input].end(), value);
    }

    Record Run(std::uint32_t blocks, const Hook& before, const Hook& after)
    {
        Record record;
        for (std::uint32_t block = 0; block < blocks; ++block) {
            if (before)
                before(block, *this);
            context.mSongPosition = static_cast<float>(songPosition);
            for (auto& channel : out)
                std::fill(channel.begin(), channel.end(), kUntouched);
            module.Process(context);
            if (context.mPlaying)
                songPosition += context.mTempo / 60.0 / rate * frames;
            for (const auto& channel : out)
                record.insert(record.end(), channel.begin(), channel.end());
            if (after)
                after(block, *this);
        }
        return record;
    }

    Module& module;
    std::uint32_t frames;
    float rate;
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<float*> inPointers;
    std::vector<float*> outPointers;
    ProcessContext context;
    double songPosition = 0.0;
    Record extra;
};

struct Setting
{
    std::uint32_t index;
    float plain;
};

void Apply(IGenerator& generator, const std::vector<Setting>& settings)
{
    for (const Setting& s : settings)
        generator.SetPlainParameter(s.index, s.plain);
}

void AppendState(Record& record, const IGenerator& generator)
{
    record.push_back(generator.GetCycleCounter());
    record.push_back(generator.IsOneShotDone() ? 1.0f : 0.0f);
    record.push_back(generator.GetCurrentRateHz());
}

// ---- the generator base ----

struct ProbeCase
{
    const char* name;
    float rate;
    IGenerator::RateInputMode rateInput;
    bool kbAmountInput;
    std::vector<Setting> settings;
    Driver::Hook before;
};

Record RenderProbe(const ProbeCase& c)
{
    Probe probe(c.rateInput, c.kbAmountInput);
    probe.SetSampleRate(c.rate);
    Apply(probe, c.settings);
    Driver driver(probe, c.rate, 2, 4);
    Record state;
    Record render = driver.Run(
        240, c.before, [&](std::uint32_t, Driver&) { AppendState(state, probe); });
    render.insert(render.end(), state.begin(), state.end());
    return render;
}

const std::vector<ProbeCase>& ProbeCases()
{
    using G = IGenerator;
    using M = G::RateInputMode;
    static const std::vector<ProbeCase> cases = {
        {"free looping, phase init 90, gate at 0", 48000.0f, M::kNone, false,
         {{G::kMode, 1}, {G::kRateUnSynced, 3.3f}, {G::kPhaseInit, 90}},
         [](std::uint32_t b, Driver& d) {
             if (b == 0)
                 static_cast<G&>(d.module).SetParameter(G::kGateIn, 1.0f);
         }},
        {"free one-shot, gates again at 50 and 120", 44100.0f, M::kNone, false,
         {{G::kMode, 0}, {G::kRateUnSynced, 7.0f}},
         [](std::uint32_t b, Driver& d) {
             auto& g = static_cast<G&>(d.module);
             if (b == 50 || b == 120) {
                 g.SetParameter(G::kGateIn, 0.0f);
                 g.SetParameter(G::kGateIn, 1.0f);
             }
         }},
        {"free running with the transport: start, stop, start", 48000.0f, M::kNone, false,
         {{G::kMode, 2}, {G::kRateUnSynced, 11.0f}, {G::kPhaseInit, 33}},
         [](std::uint32_t b, Driver& d) {
             if (b == 10 || b == 150)
                 d.context.mPlaying = true;
             if (b == 100)
                 d.context.mPlaying = false;
         }},
        {"synced looping, triplet, swing 65, song position jumps", 48000.0f, M::kNone, false,
         {{G::kMode, 1}, {G::kMidiSync, 1}, {G::kRateSynced, 6}, {G::kRateSyncedType, 1}, {G::kSwing, 65}},
         [](std::uint32_t b, Driver& d) {
             if (b == 5)
                 d.context.mPlaying = true;
             if (b == 80)
                 d.songPosition -= 3.3;
             if (b == 120)
                 d.songPosition += 5.0;
             if (b == 200)
                 d.context.mPlaying = false;
         }},
        {"synced with the transport, dotted, follow, tempo change", 48000.0f, M::kNone, false,
         {{G::kMode, 2}, {G::kMidiSync, 1}, {G::kRateSynced, 5}, {G::kRateSyncedType, 2}, {G::kSppHardFollow, 1}},
         [](std::uint32_t b, Driver& d) {
             if (b == 0) {
                 d.context.mPlaying = true;
                 d.songPosition = 2.5;
             }
             if (b == 60)
                 d.context.mTempo = 97.3f;
             if (b == 130)
                 d.songPosition -= 1.0;
         }},
        {"synced one-shot, stopped, gate at 30", 96000.0f, M::kNone, false,
         {{G::kMode, 0}, {G::kMidiSync, 1}, {G::kRateSynced, 7}, {G::kPhaseInit, 200}},
         [](std::uint32_t b, Driver& d) {
             if (b == 30) {
                 auto& g = static_cast<G&>(d.module);
                 g.SetParameter(G::kGateIn, 0.0f);
                 g.SetParameter(G::kGateIn, 1.0f);
             }
         }},
        {"free, swing 30, key tracking with amount input, control rate", 48000.0f, M::kNone, true,
         {{G::kMode, 1}, {G::kRateUnSynced, 5.0f}, {G::kSwing, 30}, {G::kKbTracking, 1},
          {G::kKbTrackingAmount, 60}, {G::kKbTrackingFreq, 523.25f}, {G::kControlRate, 1}},
         [](std::uint32_t b, Driver& d) { d.Connect(1, b < 100 ? 0.0f : 0.25f); }},
        {"free, swing 70, key tracking per sample", 48000.0f, M::kNone, true,
         {{G::kMode, 1}, {G::kRateUnSynced, 13.0f}, {G::kSwing, 70}, {G::kKbTracking, 1},
          {G::kKbTrackingAmount, 100}, {G::kKbTrackingFreq, 110.0f}},
         [](std::uint32_t b, Driver& d) { d.Connect(1, b < 120 ? -0.2f : 0.1f); }},
        {"synced key tracking, control rate, playing", 48000.0f, M::kNone, true,
         {{G::kMode, 1}, {G::kMidiSync, 1}, {G::kRateSynced, 4}, {G::kKbTracking, 1}, {G::kKbTrackingAmount, 100},
          {G::kKbTrackingFreq, 1046.5f}, {G::kControlRate, 1}},
         [](std::uint32_t b, Driver& d) {
             d.Connect(1, 0.0f);
             if (b == 3)
                 d.context.mPlaying = true;
         }},
        {"per-sample rate input", 48000.0f, M::kPerSample, false,
         {{G::kMode, 1}, {G::kRateUnSynced, 4.0f}},
         [](std::uint32_t b, Driver& d) {
             d.inPointers[0] = d.in[0].data();
             for (std::uint32_t n = 0; n < d.frames; ++n)
                 d.in[0][n] = 0.01f * std::sin(0.05f * static_cast<float>(b * d.frames + n));
         }},
        {"per-block rate input, synced", 48000.0f, M::kPerBlock, false,
         {{G::kMode, 1}, {G::kMidiSync, 1}, {G::kRateSynced, 3}},
         [](std::uint32_t b, Driver& d) {
             d.Connect(0, b < 80 ? 0.0f : (b < 160 ? 0.3f : -0.2f));
             if (b == 2)
                 d.context.mPlaying = true;
         }},
        {"phase init, sync and control rate switched while running", 48000.0f, M::kNone, false,
         {{G::kMode, 1}, {G::kRateUnSynced, 2.7f}},
         [](std::uint32_t b, Driver& d) {
             auto& g = static_cast<G&>(d.module);
             if (b == 40)
                 g.SetPlainParameter(G::kPhaseInit, 270.0f);
             if (b == 80)
                 g.SetPlainParameter(G::kMidiSync, 1.0f);
             if (b == 120)
                 g.SetParameter(G::kControlRate, 1.0f);
             if (b == 160)
                 g.SetPlainParameter(G::kMidiSync, 0.0f);
             if (b == 200)
                 g.SetParameter(G::kControlRate, 0.0f);
         }},
        {"wild transport values and a huge rate", 48000.0f, M::kNone, false,
         {{G::kMode, 1}, {G::kRateUnSynced, 997.0f}},
         [](std::uint32_t b, Driver& d) {
             d.context.mPlaying = b > 20;
             d.context.mTempo = b == 50 ? std::nanf("") : (b == 90 ? -3.0f : 140.0f);
             if (b == 70)
                 d.songPosition = std::nan("");
             if (b == 71)
                 d.songPosition = 4.0;
         }},
    };
    return cases;
}

// ---- the general-purpose LFO ----

struct LfoCase
{
    const char* name;
    std::vector<Setting> settings;
    Driver::Hook before;
};

// 200 blocks of an LFO with `inputs` input channels, then its per-block state.
template <typename Lfo>
Record RenderLfo(const char* name, std::uint32_t inputs, const LfoCase& c, std::uint32_t seed)
{
    Lfo lfo(name);
    lfo.InitParameter(IGenerator::kRateUnSynced, 1, 0.0f, 1000.0f, 1.0f, 0.5f, false);
    lfo.SeedRandom(seed);
    lfo.SetSampleRate(48000.0f);
    Apply(lfo, c.settings);
    Driver driver(lfo, 48000.0f, inputs, 2);
    Record state;
    Record render = driver.Run(200, c.before, [&](std::uint32_t, Driver&) {
        AppendState(state, lfo);
        state.push_back(lfo.GetFadePosition());
    });
    render.insert(render.end(), state.begin(), state.end());
    return render;
}

Record RenderPlainLfo(const LfoCase& c, std::uint32_t seed)
{
    return RenderLfo<Kestova::dsp::LFO>("LFO", 2, c, seed);
}

const std::vector<LfoCase>& PlainLfoCases()
{
    using L = Kestova::dsp::LFO;
    static const std::vector<LfoCase> cases = [] {
        std::vector<LfoCase> list;
        static const char* names[2][6] = {
            {"sine", "triangle", "ramp down", "ramp up", "square", "sample and hold"},
            {"sine, control rate", "triangle, control rate", "ramp down, control rate", "ramp up, control rate",
             "square, control rate", "sample and hold, control rate"}};
        for (int controlRate = 0; controlRate < 2; ++controlRate)
            for (int shape = 0; shape < 6; ++shape)
                list.push_back({names[controlRate][shape],
                                {{L::kWaveform, static_cast<float>(shape)}, {L::kRateUnSynced, 9.0f},
                                 {L::kControlRate, static_cast<float>(controlRate)}, {L::kStereo, 1},
                                 {L::kStereoSpread, 100.0f}},
                                {}});
        list.push_back({"sample and hold stereo, inverted copy, unipolar",
                        {{L::kWaveform, 5}, {L::kRateUnSynced, 21.0f}, {L::kStereo, 1}, {L::kSnHStereoMode, 1},
                         {L::kUnipolar, 1}},
                        {}});
        list.push_back({"smoothed square with amp input and fade after a gate",
                        {{L::kWaveform, 4}, {L::kRateUnSynced, 6.0f}, {L::kSmooth, 0.01f}, {L::kFade, 0.5f},
                         {L::kMode, 1}},
                        [](std::uint32_t b, Driver& d) {
                            d.Connect(1, -0.3f);
                            if (b == 10)
                                static_cast<L&>(d.module).SetParameter(L::kGateIn, 1.0f);
                        }});
        list.push_back({"rate-linked smoothing, rate input, control rate fade",
                        {{L::kWaveform, 1}, {L::kRateUnSynced, 4.0f}, {L::kSmooth, 0.5f}, {L::kSmoothRateLinked, 1},
                         {L::kFade, 0.2f}, {L::kControlRate, 1}, {L::kStereo, 1}},
                        [](std::uint32_t b, Driver& d) { d.Connect(0, b < 100 ? 0.0f : 0.004f); }});
        list.push_back({"synced ramp with swing, playing",
                        {{L::kWaveform, 3}, {L::kMidiSync, 1}, {L::kRateSynced, 6}, {L::kSwing, 60}},
                        [](std::uint32_t b, Driver& d) { d.context.mPlaying = b >= 4; }});
        return list;
    }();
    return cases;
}

// ---- the main LFO ----

Record RenderMainLfo(const LfoCase& c, std::uint32_t seed)
{
    return RenderLfo<Kestova::Processor::LFO>("LFO1", 3, c, seed);
}

const std::vector<LfoCase>& MainLfoCases()
{
    using L = Kestova::Processor::LFO;
    static const std::vector<LfoCase> cases = [] {
        std::vector<LfoCase> list;
        static const char* names[2][7] = {
            {"skewed sine", "sine-triangle", "sine-ramp", "bent ramp", "rounded square", "sample and hold",
             "smoothed random"},
            {"skewed sine, control rate", "sine-triangle, control rate", "sine-ramp, control rate",
             "bent ramp, control rate", "rounded square, control rate", "sample and hold, control rate",
             "smoothed random, control rate"}};
        for (int controlRate = 0; controlRate < 2; ++controlRate)
            for (int shape = 0; shape < 7; ++shape)
                list.push_back({names[controlRate][shape],
                                {{L::kWaveform, static_cast<float>(shape)}, {L::kRateUnSynced, 8.5f},
                                 {L::kControlRate, static_cast<float>(controlRate)}, {L::kStereo, 1},
                                 {L::kStereoSpread, 300.0f}, {L::kSnHRatio, 0.4f}},
                                [](std::uint32_t b, Driver& d) {
                                    if (b == 1)
                                        static_cast<L&>(d.module).SetParameter(L::kGateIn, 1.0f);
                                }});
        list.push_back({"random stereo with spread input below half, rate input",
                        {{L::kWaveform, 5}, {L::kRateUnSynced, 17.0f}, {L::kStereo, 1}},
                        [](std::uint32_t b, Driver& d) {
                            d.Connect(2, -0.3f);
                            d.Connect(0, b < 90 ? 0.0f : 0.01f);
                        }});
        list.push_back({"rounded square with rate changes, fade, amp input",
                        {{L::kWaveform, 4}, {L::kRateUnSynced, 0.5f}, {L::kFade, 0.3f}, {L::kStereo, 1}},
                        [](std::uint32_t b, Driver& d) {
                            d.Connect(1, -0.4f);
                            if (b == 60)
                                static_cast<L&>(d.module).SetPlainParameter(L::kRateUnSynced, 40.0f);
                            if (b == 61) {
                                static_cast<L&>(d.module).SetParameter(L::kGateIn, 0.0f);
                                static_cast<L&>(d.module).SetParameter(L::kGateIn, 1.0f);
                            }
                        }});
        list.push_back({"synced sine-ramp with the transport, smoothing",
                        {{L::kWaveform, 2}, {L::kMode, 2}, {L::kMidiSync, 1}, {L::kRateSynced, 6}, {L::kSmooth, 0.02f}},
                        [](std::uint32_t b, Driver& d) {
                            d.context.mPlaying = b >= 7;
                            if (b == 150)
                                d.songPosition -= 2.0;
                        }});
        list.push_back({"shape switches while running",
                        {{L::kWaveform, 0}, {L::kRateUnSynced, 12.0f}, {L::kStereo, 1}},
                        [](std::uint32_t b, Driver& d) {
                            if (b % 25 == 0)
                                static_cast<L&>(d.module).SetPlainParameter(L::kWaveform, static_cast<float>((b / 25) % 7));
                        }});
        return list;
    }();
    return cases;
}

// ---- a voice's four function generators ----

class NotificationLog : public Kestova::dsp::GeneratorObserver<IGenerator>
{
public:
    void OnParameterWritten(std::uint32_t index, float normalized) override
    {
        record.push_back(static_cast<float>(index));
        record.push_back(normalized);
    }
    Record record;
};

struct FunctionsCase
{
    const char* name;
    float tension;
    bool synced;
    bool keyTrigger;
    bool loop;
    float smooth;
};

Record RenderFunctions(const FunctionsCase& c)
{
    using Kestova::Processor::Functions;
    using Kestova::Processor::ZephFunction;
    using Gen = ZephFunction::Generator;
    auto functions = std::make_unique<Functions>();
    functions->SetSampleRate(48000.0f);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t base = Functions::kParametersPerFunction * k;
        const std::uint32_t points = 3 + 4 * k;
        functions->SetPlainParameter(base + Gen::kLastActivePointIndex, static_cast<float>(points));
        for (std::uint32_t i = 0; i <= points; ++i) {
            functions->SetPlainParameter(base + Gen::kPointX + i, static_cast<float>(i * i) / (points * points));
            functions->SetPlainParameter(base + Gen::kPointY + i, static_cast<float>((i * 7 + k) % 11) / 10.0f);
        }
        for (std::uint32_t i = 0; i < points; ++i)
            functions->SetPlainParameter(base + Gen::kTension + i, i % 2 == 0 ? c.tension : -c.tension * 0.5f);
        functions->SetPlainParameter(base + Gen::kRateUnSynced, 0.7f + 2.9f * static_cast<float>(k));
        functions->SetPlainParameter(base + Gen::kMidiSync, c.synced ? 1.0f : 0.0f);
        functions->SetPlainParameter(base + Gen::kRateSynced, static_cast<float>(3 + 2 * k));
        functions->SetPlainParameter(base + Gen::kSmooth, c.smooth);
        functions->SetPlainParameter(base + Gen::kBipolar, k % 2 == 0 ? 1.0f : 0.0f);
        functions->SetParameter(base + ZephFunction::kKeyTrig, c.keyTrigger ? 1.0f : 0.0f);
        functions->SetParameter(base + ZephFunction::kLoop, c.loop ? 1.0f : 0.0f);
        functions->SetParameter(base + ZephFunction::kEnable, k == 3 ? 0.0f : 1.0f);
        functions->SetPlainParameter(base + ZephFunction::kRealAmount, 0.9f - 0.5f * static_cast<float>(k));
    }
    NotificationLog log;
    functions->GetFunction(1).GetGenerator().AddObserver(log);
    Driver driver(*functions, 48000.0f, 8, 4);
    Record state;
    Record render = driver.Run(
        400,
        [&](std::uint32_t b, Driver& d) {
            d.Connect(0, b < 200 ? 0.0f : 0.1f);
            d.Connect(5, b < 100 ? 0.0f : -0.3f);
            if (b == 150)
                functions->RetriggerFunction(-1);
            if (b == 300)
                functions->RetriggerFunction(2);
            d.context.mPlaying = b >= 10 && b < 350;
        },
        [&](std::uint32_t, Driver&) {
            for (std::uint32_t k = 0; k < 4; ++k) {
                state.push_back(functions->GetUnscaled(k)[0]);
                auto& generator = functions->GetFunction(k).GetGenerator();
                for (std::uint32_t index : {Gen::kFeedbackNextPoint, Gen::kFeedbackPositionInSegment,
                                            Gen::kOutputValue, Gen::kGateOut})
                    state.push_back(generator.GetParameter(index));
                state.push_back(generator.GetCurrentOutput());
                state.push_back(functions->GetFunction(k).GetCurrentAmount());
                AppendState(state, generator);
            }
        });
    render.insert(render.end(), state.begin(), state.end());
    render.insert(render.end(), log.record.begin(), log.record.end());
    return render;
}

const std::vector<FunctionsCase>& FunctionsCases()
{
    static const std::vector<FunctionsCase> cases = {
        {"straight segments, looping, no slew", 0.0f, false, false, true, 1e-5f},
        {"tension 5, key triggered one-shots, slew", 5.0f, false, true, false, 0.2f},
        {"tension 1000, key triggered loops", 1000.0f, false, true, true, 0.05f},
        {"tension -300, synced with the transport", -300.0f, true, false, true, 0.01f},
        {"tension 0.5, synced key-triggered one-shots", 0.5f, true, true, false, 1.0f},
    };
    return cases;
}

// ---- the arpeggiator's clock and the arpeggiator ----

struct ClockCase
{
    const char* name;
    std::vector<Setting> settings;
    Driver::Hook before;
};

Record RenderClock(const ClockCase& c)
{
    Kestova::dsp::ArpSeqPhaseHelper clock;
    clock.SetSampleRate(48000.0f);
    Apply(clock, c.settings);
    Driver driver(clock, 48000.0f, 1, 0);
    Record render = driver.Run(300, c.before, [&](std::uint32_t, Driver& d) {
        const std::uint32_t steps = clock.IsControlRate() ? 1u : d.frames;
        render.insert(render.end(), clock.PhaseBuffer(), clock.PhaseBuffer() + steps);
        render.insert(render.end(), clock.TriggerBuffer(), clock.TriggerBuffer() + steps);
        render.insert(render.end(), clock.CycleBuffer(), clock.CycleBuffer() + steps);
        AppendState(render, clock);
    });
    return render;
}

const std::vector<ClockCase>& ClockCases()
{
    using G = IGenerator;
    static const std::vector<ClockCase> cases = {
        {"free at 50 steps per second", {{G::kRateUnSynced, 50.0f}}, {}},
        {"free at 7.3 with a rate input", {{G::kRateUnSynced, 7.3f}},
         [](std::uint32_t b, Driver& d) { d.Connect(0, b < 150 ? 0.0f : 0.2f); }},
        {"synced 1/16 with swing, playing, jump back", {{G::kMidiSync, 1}, {G::kRateSynced, 3}, {G::kSwing, 62}},
         [](std::uint32_t b, Driver& d) {
             d.context.mPlaying = b >= 20;
             if (b == 200)
                 d.songPosition -= 1.5;
         }},
        {"synced 1/64 stopped, tempo change", {{G::kMidiSync, 1}, {G::kRateSynced, 5}},
         [](std::uint32_t b, Driver& d) { d.context.mTempo = b < 100 ? 120.0f : 173.0f; }},
    };
    return cases;
}

Record RenderArpeggiator(float order, bool randomize)
{
    using Kestova::dsp::ArpSeqCore;
    auto arp = std::make_unique<Kestova::dsp::ArpSeq<1>>();
    arp->SeedRandom(7);
    arp->SetSampleRate(48000.0f);
    arp->SetPlainParameter(ArpSeqCore::kArpSeqMode, 1.0f);
    arp->SetPlainParameter(ArpSeqCore::kArpMode, order);
    arp->SetPlainParameter(ArpSeqCore::kGateLength1, 0.5f);
    arp->SetPlainParameter(ArpSeqCore::kRandomizeRate, randomize ? 5.0f : 0.0f);
    for (std::uint32_t lane = 0; lane < ArpSeqCore::kLaneCount; ++lane)
        arp->SetPlainParameter(ArpSeqCore::kRandom1Amount + lane, randomize ? 0.5f : 0.0f);
    arp->SetPlainParameter(IGenerator::kRateUnSynced, 37.0f);
    Kestova::dsp::EventQueue input;
    Kestova::dsp::EventQueue output;
    ProcessContext context;
    context.mFrames = 48;
    context.mTempo = 120.0f;
    context.mMidiInput = &input;
    context.mOutputEvents = &output;
    Record render;
    for (std::uint32_t block = 0; block < 600; ++block) {
        input.Clear();
        output.Clear();
        if (block == 0)
            for (std::uint32_t i = 0; i < 6; ++i)
                input.PushMidi(0x90, static_cast<std::uint8_t>(60 + 4 * i), 100);
        if (block == 400)
            input.PushMidi(0x80, 64, 0);
        arp->Process(context);
        for (const auto& event : output) {
            render.push_back(static_cast<float>(block));
            render.push_back(static_cast<float>(event.mSampleOffset));
            render.push_back(static_cast<float>(event.mStatus));
            render.push_back(static_cast<float>(event.mData1));
            render.push_back(static_cast<float>(event.mData2));
        }
    }
    return render;
}

// ---- the table ----

struct Render
{
    std::string name;
    Record values;
};

std::vector<Render> AllRenders()
{
    std::vector<Render> renders;
    for (const auto& c : ProbeCases())
        renders.push_back({std::string("generator: ") + c.name, RenderProbe(c)});
    std::uint32_t seed = 11;
    for (const auto& c : PlainLfoCases())
        renders.push_back({std::string("LFO: ") + c.name, RenderPlainLfo(c, seed++)});
    for (const auto& c : MainLfoCases())
        renders.push_back({std::string("main LFO: ") + c.name, RenderMainLfo(c, seed++)});
    for (const auto& c : FunctionsCases())
        renders.push_back({std::string("functions: ") + c.name, RenderFunctions(c)});
    for (const auto& c : ClockCases())
        renders.push_back({std::string("arp clock: ") + c.name, RenderClock(c)});
    renders.push_back({"arpeggiator: up and down", RenderArpeggiator(5.0f, false)});
    renders.push_back({"arpeggiator: random order, randomised lanes", RenderArpeggiator(6.0f, true)});
    return renders;
}

// The reference holds, per case, a 64-bit FNV-1a hash of the whole stream, one hash per chunk
// of kChunkValues values and the first kPrefixValues values raw, so a failure names the case and
// either the exact first differing value or the chunk it lies in. Hashes run over the float bit
// patterns with -0 folded onto +0 (both compare equal); NaN patterns count as they are.
constexpr std::uint32_t kFileMagic = 0x3152475A; // "ZGR1"
constexpr std::uint32_t kChunkValues = 256;
constexpr std::uint32_t kPrefixValues = 64;
constexpr std::uint32_t kSaneCount = 1u << 26; // guards allocations against a damaged file

std::uint32_t Bits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits == 0x80000000u ? 0u : bits;
}

std::uint64_t Fnv1a(const float* values, std::size_t count)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint32_t bits = Bits(values[n]);
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

struct Fingerprint
{
    std::string name;
    std::uint32_t count = 0;
    std::uint64_t stream = 0;
    std::vector<std::uint64_t> chunks;
    std::vector<std::uint32_t> prefix;
};

Fingerprint FingerprintOf(const Render& render)
{
    Fingerprint print;
    print.name = render.name;
    print.count = static_cast<std::uint32_t>(render.values.size());
    print.stream = Fnv1a(render.values.data(), render.values.size());
    for (std::size_t at = 0; at < render.values.size(); at += kChunkValues)
        print.chunks.push_back(
            Fnv1a(render.values.data() + at, std::min<std::size_t>(kChunkValues, render.values.size() - at)));
    const std::size_t prefix = std::min<std::size_t>(kPrefixValues, render.values.size());
    for (std::size_t n = 0; n < prefix; ++n)
        print.prefix.push_back(Bits(render.values[n]));
    return print;
}

template <typename T> void Put(std::ostream& out, const T& value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof(T));
}

template <typename T> bool Get(std::istream& in, T& value)
{
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&value), sizeof(T)));
}

template <typename T> bool GetArray(std::istream& in, std::vector<T>& values)
{
    std::uint32_t count = 0;
    if (!Get(in, count) || count > kSaneCount)
        return false;
    values.resize(count);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count * sizeof(T))));
}

void Write(std::ostream& out, const Fingerprint& print)
{
    Put(out, static_cast<std::uint32_t>(print.name.size()));
    out.write(print.name.data(), static_cast<std::streamsize>(print.name.size()));
    Put(out, print.count);
    Put(out, print.stream);
    Put(out, static_cast<std::uint32_t>(print.chunks.size()));
    out.write(reinterpret_cast<const char*>(print.chunks.data()),
              static_cast<std::streamsize>(print.chunks.size() * sizeof(std::uint64_t)));
    Put(out, static_cast<std::uint32_t>(print.prefix.size()));
    out.write(reinterpret_cast<const char*>(print.prefix.data()),
              static_cast<std::streamsize>(print.prefix.size() * sizeof(std::uint32_t)));
}

bool Read(std::istream& in, Fingerprint& print)
{
    std::uint32_t nameLength = 0;
    if (!Get(in, nameLength) || nameLength > 1024)
        return false;
    print.name.resize(nameLength);
    return in.read(print.name.data(), nameLength) && Get(in, print.count) && Get(in, print.stream) &&
           GetArray(in, print.chunks) && GetArray(in, print.prefix);
}

// Full precision and the bit pattern, so two neighbouring floats never print alike.
std::string Describe(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    char text[48];
    std::snprintf(text, sizeof(text), "%.9g [%08x]", static_cast<double>(value), static_cast<unsigned>(bits));
    return text;
}

// Empty when the render matches the recorded fingerprint, else where and how it differs.
std::string Compare(const Render& render, const Fingerprint& recorded)
{
    const Fingerprint now = FingerprintOf(render);
    if (now.name != recorded.name)
        return "the recorded case here is \"" + recorded.name + "\"";
    if (now.count != recorded.count)
        return "value count " + std::to_string(now.count) + ", recorded " + std::to_string(recorded.count);
    for (std::size_t n = 0; n < std::min(now.prefix.size(), recorded.prefix.size()); ++n)
        if (now.prefix[n] != recorded.prefix[n])
            return "first difference at value " + std::to_string(n) + " (now " + Describe(now.prefix[n]) +
                   ", recorded " + Describe(recorded.prefix[n]) + ")";
    if (now.chunks.size() != recorded.chunks.size())
        return "chunk count " + std::to_string(now.chunks.size()) + ", recorded " + std::to_string(recorded.chunks.size());
    for (std::size_t c = 0; c < now.chunks.size(); ++c)
        if (now.chunks[c] != recorded.chunks[c]) {
            const std::size_t first = c * kChunkValues;
            const std::size_t last = std::min<std::size_t>(first + kChunkValues, now.count);
            return "first difference among values " + std::to_string(first) + " to " + std::to_string(last - 1) +
                   " (now starting " + Describe(Bits(render.values[first])) + ")";
        }
    if (now.stream != recorded.stream)
        return "the stream hash differs";
    return {};
}

std::string ReferencePath()
{
    const char* root = std::getenv("ZEPH_TEST_DATA");
    return std::string(root != nullptr ? root : "tests/data") + "/gen/reference-fingerprints.bin";
}

TEST(GenRenders, MatchTheRecordedRendersBitForBit)
{
    const std::vector<Render> renders = AllRenders();

    if (std::getenv("ZEPH_RECORD_GEN_RENDERS") != nullptr) {
        const std::string path = ReferencePath();
        const std::string temporary = path + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            Put(file, kFileMagic);
            Put(file, kChunkValues);
            Put(file, static_cast<std::uint32_t>(renders.size()));
            for (const Render& render : renders)
                Write(file, FingerprintOf(render));
            file.flush();
            ASSERT_TRUE(file.good()) << temporary;
        }
        ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0) << path;
        GTEST_SKIP() << "recorded " << path;
    }

    std::ifstream file(ReferencePath(), std::ios::binary);
    ASSERT_TRUE(file.good()) << "missing " << ReferencePath();
    std::uint32_t magic = 0;
    std::uint32_t chunkValues = 0;
    std::uint32_t cases = 0;
    ASSERT_TRUE(Get(file, magic) && Get(file, chunkValues) && Get(file, cases)) << "no header in " << ReferencePath();
    ASSERT_EQ(magic, kFileMagic) << ReferencePath() << " is not a fingerprint file";
    ASSERT_EQ(chunkValues, kChunkValues) << "recorded with another chunk size: record anew";
    ASSERT_EQ(cases, renders.size()) << "case count";
    for (const Render& render : renders) {
        Fingerprint recorded;
        ASSERT_TRUE(Read(file, recorded)) << "the file ends or is damaged at " << render.name;
        const std::string difference = Compare(render, recorded);
        EXPECT_TRUE(difference.empty()) << render.name << ": " << difference;
    }
    char extra;
    EXPECT_FALSE(file.read(&extra, 1)) << "the file holds more than the cases";
}

// A single flipped bit anywhere in a stream, or a -0 where +0 was, must show up exactly as the
// comparison above reports it.
TEST(GenRenders, FingerprintCatchesOneBitAndFoldsNegativeZero)
{
    Render render{"probe", Record(1000)};
    for (std::size_t n = 0; n < render.values.size(); ++n)
        render.values[n] = std::sin(0.01f * static_cast<float>(n));
    render.values[900] = 0.0f;
    const Fingerprint recorded = FingerprintOf(render);
    EXPECT_EQ(Compare(render, recorded), "");

    Render signedZero = render;
    signedZero.values[900] = -0.0f;
    EXPECT_EQ(Compare(signedZero, recorded), "");

    Render late = render;
    late.values[777] = std::nextafter(late.values[777], 2.0f);
    EXPECT_EQ(Compare(late, recorded).rfind("first difference among values 768 to 999 ", 0), 0u) << Compare(late, recorded);

    Render early = render;
    early.values[5] = std::nextafter(early.values[5], 2.0f);
    EXPECT_EQ(Compare(early, recorded).rfind("first difference at value 5 ", 0), 0u) << Compare(early, recorded);
}

// The recorded set-ups move: every render changes value over its course, so a comparison of
// constants cannot pass for a comparison of behaviour.
TEST(GenRenders, CasesAreNotConstant)
{
    for (const Render& render : AllRenders()) {
        ASSERT_FALSE(render.values.empty()) << render.name;
        const auto [lo, hi] = std::minmax_element(render.values.begin(), render.values.end());
        EXPECT_LT(*lo, *hi) << render.name;
    }
}

} // namespace
