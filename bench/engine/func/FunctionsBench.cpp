#include "engine/framework/ProcessContext.h"
#include "engine/synth/VoiceSections.h"
#include "engine/voice/func/Functions.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <vector>

// Per-voice block cost at 48 kHz (48 frames) of a voice's four function generators (one
// control value per function per block), against a plain loop that does the same visible work
// by hand: per block, four phase advances, a search in a 16-point breakpoint table and a
// linear interpolation. Read the ratio. And the voice slots' function section at rest: a block
// voice by voice against a rest step, and the read that wakes it.
namespace {

using Kestova::Processor::Functions;
using Kestova::Processor::ZephFunction;
using Generator = ZephFunction::Generator;

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kFrames = 48;
constexpr std::uint32_t kPoints = 16;

struct Curve
{
    std::array<float, kPoints> x{};
    std::array<float, kPoints> y{};
    float phase = 0.0f;
    float increment = 0.0f;
};

void BM_ReferenceLinearTable(benchmark::State& state)
{
    std::array<Curve, 4> curves;
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t i = 0; i < kPoints; ++i) {
            curves[k].x[i] = static_cast<float>(i) / (kPoints - 1);
            curves[k].y[i] = static_cast<float>((i * 7 + k) % 11) / 10.0f;
        }
        curves[k].increment = (1.0f + static_cast<float>(k)) * kFrames / kRate;
    }
    std::array<float, 4> out{};
    for (auto _ : state) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            Curve& c = curves[k];
            c.phase += c.increment;
            c.phase -= c.phase >= 1.0f ? 1.0f : 0.0f;
            std::uint32_t i = 1;
            while (i < kPoints - 1 && !(c.phase < c.x[i]))
                ++i;
            const float u = (c.phase - c.x[i - 1]) / (c.x[i] - c.x[i - 1]);
            out[k] = c.y[i - 1] + (c.y[i] - c.y[i - 1]) * u;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// range(0): tension of every segment (0 straight, else exponential); range(1): 1 with slew.
void BM_Functions(benchmark::State& state)
{
    Functions functions;
    functions.SetSampleRate(kRate);
    const float tension = static_cast<float>(state.range(0));
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t base = Functions::kParametersPerFunction * k;
        functions.SetPlainParameter(base + Generator::kLastActivePointIndex, kPoints - 1);
        for (std::uint32_t i = 0; i < kPoints; ++i) {
            functions.SetPlainParameter(base + Generator::kPointX + i, static_cast<float>(i) / (kPoints - 1));
            functions.SetPlainParameter(base + Generator::kPointY + i, static_cast<float>((i * 7 + k) % 11) / 10.0f);
        }
        for (std::uint32_t i = 0; i + 1 < kPoints; ++i)
            functions.SetPlainParameter(base + Generator::kTension + i, tension);
        functions.SetPlainParameter(base + Generator::kRateUnSynced, 1.0f + static_cast<float>(k));
        functions.SetPlainParameter(base + Generator::kSmooth, state.range(1) != 0 ? 0.2f : 1e-5f);
        functions.SetParameter(base + ZephFunction::kLoop, 1.0f);
        functions.SetParameter(base + ZephFunction::kEnable, 1.0f);
        functions.SetParameter(base + ZephFunction::kRealAmount, 0.8f);
    }
    std::array<std::array<float, kFrames>, Functions::kOutputCount> outputs{};
    float* outputPointers[Functions::kOutputCount] = {outputs[0].data(), outputs[1].data(), outputs[2].data(),
                                                      outputs[3].data()};
    Kestova::dsp::ProcessContext context;
    context.mOutputs = outputPointers;
    context.mOutputsNb = Functions::kOutputCount;
    context.mFrames = kFrames;
    context.mTempo = 120.0f;
    for (auto _ : state) {
        functions.Process(context);
        benchmark::DoNotOptimize(outputs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// The voice slots' function section at rest (16 voices, every function a finished one-shot that
// holds; nothing written, the owner keeping the voice records), as the synthesizer runs it.
class RestingSection
{
public:
    explicit RestingSection(bool sectionPass)
    {
        using Kestova::Processor::kSynthVoices;
        mSection.SetSampleRate(kRate);
        mSection.SetSectionPassAllowed(sectionPass);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t base = Functions::kParametersPerFunction * k;
            mSection.SetPlainParameter(base + Generator::kRateUnSynced, 20.0f + static_cast<float>(k));
            mSection.SetParameter(base + ZephFunction::kEnable, 1.0f);
            mSection.SetParameter(base + ZephFunction::kRealAmount, 0.8f);
        }
        mChannels.assign(kSynthVoices * (Functions::kInputCount + Functions::kOutputCount), std::vector<float>(kFrames));
        for (std::uint32_t c = 0; c < mChannels.size(); ++c)
            (c < kSynthVoices * Functions::kInputCount ? mIn : mOut).push_back(mChannels[c].data());
        mContext.mInputs = mIn.data();
        mContext.mInputsNb = static_cast<std::uint32_t>(mIn.size());
        mContext.mOutputs = mOut.data();
        mContext.mOutputsNb = static_cast<std::uint32_t>(mOut.size());
        mContext.mFrames = kFrames;
        mContext.mTempo = 120.0f;
        mVoices.resize(kSynthVoices);
        std::iota(mVoices.begin(), mVoices.end(), 0u);
        Run(1000); // the one-shots finish (a second)
    }

    void Run(std::uint64_t blocks)
    {
        for (; blocks > 0; --blocks) {
            mSection.SetVoiceRecordsKept(true);
            mSection.ProcessVoices(mContext, mVoices);
        }
    }
    Kestova::Processor::FunctionSection& Section() { return mSection; }

private:
    Kestova::Processor::FunctionSection mSection;
    std::vector<std::vector<float>> mChannels;
    std::vector<float*> mIn;
    std::vector<float*> mOut;
    Kestova::dsp::ProcessContext mContext;
    std::vector<std::uint32_t> mVoices;
};

// A block at rest; range(0) 0: the section pass off (each voice's parked block), 1: on (the
// rest steps). Read the two side by side.
void BM_FunctionSectionRest(benchmark::State& state)
{
    RestingSection resting(state.range(0) != 0);
    for (auto _ : state) {
        resting.Run(1);
        benchmark::ClobberMemory();
    }
    state.counters["rest_steps"] = static_cast<double>(resting.Section().RestSteps());
}

// The read that wakes the section after range(0) seconds of rest, with the most additions
// waiting (the bound less one): their replay and the positions written back. Against the rest
// block above.
void BM_FunctionSectionWake(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    RestingSection resting(true);
    resting.Run(static_cast<std::uint64_t>(state.range(0)) * 1000u);
    std::uint32_t most = 0;
    for (auto _ : state) {
        while (resting.Section().PendingSteps() + 1 < Kestova::Processor::FunctionSection::kMaxPendingSteps)
            resting.Run(1);
        most = resting.Section().PendingSteps();
        const auto start = Clock::now();
        resting.Section().WriteBackReferences();
        const auto end = Clock::now();
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["pending"] = most;
}

} // namespace

BENCHMARK(BM_ReferenceLinearTable);
BENCHMARK(BM_Functions)->ArgNames({"tension", "slew"})->Args({0, 0})->Args({5, 0})->Args({1000, 0})->Args({5, 1});

BENCHMARK(BM_FunctionSectionRest)->ArgName("pass")->Arg(0)->Arg(1);
BENCHMARK(BM_FunctionSectionWake)->ArgName("rest_s")->Arg(30)->Arg(3600)->UseManualTime();

BENCHMARK_MAIN();
