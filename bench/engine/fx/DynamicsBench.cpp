// Cost per stereo frame of the overdrive, compressor, bit crusher and multimode filter (three
// low-pass stages and the feedback comb), each against a plain stereo copy of the same block.
// Read the ratios. (The program's main comes from the rack benchmark in this folder.)
#include "engine/framework/BlockSize.h"
#include "engine/fx/BitCrusher.h"
#include "engine/fx/Compressor.h"
#include "engine/fx/MultiModeFilter.h"
#include "engine/fx/Overdrive.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using namespace Kestova::dsp;

constexpr float kRate = 44100.0f;

// frames must not exceed 64, which is the size of each output row and what remains of an input row
// after element 0. The context points into this object, so a copy would still address the
// original's arrays.
struct Block
{
    std::uint32_t frames = GetBlockSizeForSampleRate(kRate);
    std::array<std::array<float, 65>, 2> in{};
    std::array<std::array<float, 64>, 2> out{};
    std::array<float*, 2> inputs{};
    std::array<float*, 2> outputs{};
    ProcessContext context;

    Block()
    {
        for (std::uint32_t c = 0; c < 2; ++c) {
            // The phase advances 0.05 radians per frame, so 64 frames would cover 3.2 radians,
            // about half a cycle, with the right channel one radian ahead. The same block is fed
            // on every iteration, so the signal jumps where one block ends and the next begins.
            for (std::uint32_t i = 0; i < 65; ++i)
                in[c][i] = 0.5f * std::sin(0.05f * static_cast<float>(i) + static_cast<float>(c));
            // Starting at element 1 leaves one readable float in front of the audio, which is why
            // a row has 65 elements and not 64.
            inputs[c] = in[c].data() + 1;
        }
        outputs = {out[0].data(), out[1].data()};
        context.mInputs = inputs.data();
        context.mInputsNb = 2;
        context.mOutputs = outputs.data();
        context.mOutputsNb = 2;
        context.mFrames = frames;
    }
};

// Callers write their parameters first; the sample rate follows here, ahead of the first block.
// One module serves all iterations, so its internal state runs on from block to block.
void RunDynamics(benchmark::State& state, UnitModule& module)
{
    module.SetSampleRate(kRate);
    Block block;
    for (auto _ : state) {
        module.Process(block.context);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames); // items = stereo frames
}

void BM_Overdrive(benchmark::State& state)
{
    Overdrive fx;
    fx.SetParameter(Overdrive::kDryWet, 1.0f);
    fx.SetParameter(Overdrive::kDrive, 0.7f);
    fx.SetParameter(Overdrive::kTone, 0.5f);
    fx.SetParameter(Overdrive::kLevel, 1.0f);
    RunDynamics(state, fx);
}

void BM_Compressor(benchmark::State& state)
{
    Compressor fx;
    fx.SetPlainParameter(Compressor::kWet, 1.0f);
    fx.SetPlainParameter(Compressor::kInputGain, 0.0f);
    fx.SetPlainParameter(Compressor::kThreshold, -20.0f);
    fx.SetPlainParameter(Compressor::kRatio, 4.0f);
    // This goes through SetParameter, which takes normalized values, so 0 and 1 select the two
    // ends of the range.
    fx.SetParameter(Compressor::kStereoMode, static_cast<float>(state.range(0)));
    RunDynamics(state, fx);
}

void BM_BitCrusher(benchmark::State& state)
{
    BitCrusher fx;
    fx.SetPlainParameter(BitCrusher::kWet, 1.0f);
    fx.SetPlainParameter(BitCrusher::kBitdepth, 6.0f);
    // A fractional factor, so the run is not limited to the simpler case of a whole number of
    // frames per step.
    fx.SetPlainParameter(BitCrusher::kDownsample, 3.3f);
    RunDynamics(state, fx);
}

void BM_MultiModeFilter(benchmark::State& state)
{
    MultiModeFilter fx;
    fx.SetPlainParameter(MultiModeFilter::kWet, 1.0f);
    // The argument changes only the mode. The slope and comb frequency are written in both runs,
    // so the rest of the setup stays identical.
    fx.SetPlainParameter(MultiModeFilter::kMode, static_cast<float>(state.range(0)));
    fx.SetPlainParameter(MultiModeFilter::kFreq, 1000.0f);
    fx.SetPlainParameter(MultiModeFilter::kQ, 2.0f);
    fx.SetPlainParameter(MultiModeFilter::kSlope, 36.0f);
    fx.SetPlainParameter(MultiModeFilter::kCombFreq, 200.0f);
    RunDynamics(state, fx);
}

// Reference: the least any stereo effect does per block.
void BM_EffectStereoCopy(benchmark::State& state)
{
    Block block;
    for (auto _ : state) {
        // Copies from the shifted pointers that the effects also read, and does both channels, so
        // that an item is a stereo frame here too.
        std::memcpy(block.out[0].data(), block.inputs[0], sizeof(float) * block.frames);
        std::memcpy(block.out[1].data(), block.inputs[1], sizeof(float) * block.frames);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames);
}

BENCHMARK(BM_Overdrive);
BENCHMARK(BM_Compressor)->ArgName("linked")->Arg(0)->Arg(1);
BENCHMARK(BM_BitCrusher);
BENCHMARK(BM_MultiModeFilter)->ArgName("mode")->Arg(MultiModeFilter::kLowPass)->Arg(MultiModeFilter::kFeedbackComb);
BENCHMARK(BM_EffectStereoCopy);

} // namespace
