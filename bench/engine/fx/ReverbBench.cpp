// Cost of the plate reverb per stereo frame: the resting path (size still) against the gliding
// path (E_Size moving all the time, every read interpolated), against a plain stereo copy of the
// same block. Read the ratios.
#include "engine/framework/BlockSize.h"
#include "engine/fx/FXVariant.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using Kestova::dsp::PlateReverb;
using Kestova::dsp::ReverbTank;

constexpr float kRate = 44100.0f;

struct StereoBlock
{
    std::uint32_t frames = Kestova::dsp::GetBlockSizeForSampleRate(kRate);
    std::array<std::array<float, 64>, 2> in{};
    std::array<std::array<float, 64>, 2> out{};
    std::array<float*, 2> inputs{in[0].data(), in[1].data()};
    std::array<float*, 2> outputs{out[0].data(), out[1].data()};
    Kestova::dsp::ProcessContext context;

    StereoBlock()
    {
        for (std::uint32_t i = 0; i < 64; ++i) {
            in[0][i] = 0.001f * static_cast<float>(i % 17) - 0.008f;
            in[1][i] = 0.002f * static_cast<float>(i % 11) - 0.01f;
        }
        context.mInputs = inputs.data();
        context.mInputsNb = 2;
        context.mOutputs = outputs.data();
        context.mOutputsNb = 2;
        context.mFrames = frames;
    }
};

void Reverb(benchmark::State& state, bool gliding, bool early)
{
    // The slot selects the plate and hands it its delay rings (without them the lines are empty).
    using Kestova::Processor::FXVariant;
    auto slot = std::make_unique<FXVariant>("FX1");
    for (std::uint32_t step = 0; step < 2; ++step) {
        slot->SetParameter(FXVariant::kModuleTypeIndex, 1.0f / (FXVariant::kTypeCount - 1));
        slot->SetSampleRate(kRate);
        slot->PrepareMemory();
    }
    if (!slot->IsSelectedReady() || slot->GetRingBytes(1) == 0) {
        state.SkipWithError("the plate reverb has no delay rings");
        return;
    }
    PlateReverb& reverb = slot->GetMember<1>();
    reverb.SetPlainParameter(ReverbTank::kDecay, 0.8f);
    reverb.SetPlainParameter(ReverbTank::kE_Size, 1.0f);
    reverb.SetPlainParameter(PlateReverb::kEarlyON, early ? 1.0f : 0.0f);
    reverb.SetPlainParameter(PlateReverb::kEarlyMix, 0.3f);
    reverb.SetParameter(PlateReverb::kWet, 0.5f);
    reverb.SetSampleRate(kRate);
    StereoBlock block;
    bool up = false;
    for (auto _ : state) {
        if (gliding) {
            // A new target every block: the size never comes to rest.
            up = !up;
            reverb.SetPlainParameter(ReverbTank::kE_Size, up ? 1.2f : 0.8f);
        }
        reverb.Process(block.context);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames); // items = stereo frames
}

void BM_ReverbResting(benchmark::State& state) { Reverb(state, false, false); }
void BM_ReverbRestingWithEarlyReflections(benchmark::State& state) { Reverb(state, false, true); }
void BM_ReverbGliding(benchmark::State& state) { Reverb(state, true, false); }

void BM_StereoCopyReference(benchmark::State& state)
{
    StereoBlock block;
    for (auto _ : state) {
        std::memcpy(block.out[0].data(), block.in[0].data(), sizeof(float) * block.frames);
        std::memcpy(block.out[1].data(), block.in[1].data(), sizeof(float) * block.frames);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames);
}

BENCHMARK(BM_StereoCopyReference);
BENCHMARK(BM_ReverbResting);
BENCHMARK(BM_ReverbRestingWithEarlyReflections);
BENCHMARK(BM_ReverbGliding);

} // namespace
