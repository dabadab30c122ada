// Cost per stereo frame of the chorus (1 against 3 voices), the delay (resting time, plain
// loads, against a gliding time, polynomial reads) and the phaser with 12 stages, each against
// a plain stereo copy of the same block. Read the ratios.
#include "engine/framework/BlockSize.h"
#include "engine/fx/FXVariant.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

using Kestova::dsp::Chorus;
using Kestova::dsp::Delay;
using Kestova::dsp::Phaser;
using Kestova::Processor::FXVariant;

constexpr float kRate = 44100.0f;

// One engine block of stereo audio in and out, 4 modulation rows (all inactive).
struct StereoBlock
{
    // Must stay at or below 64: an output row holds 64 floats, and an input row has 64 left after
    // its flag.
    std::uint32_t frames = Kestova::dsp::GetBlockSizeForSampleRate(kRate);
    std::array<std::array<float, 65>, 6> in{};
    std::array<std::array<float, 64>, 2> out{};
    std::array<float*, 6> inputs{};
    std::array<float*, 2> outputs{};
    Kestova::dsp::ProcessContext context;

    StereoBlock()
    {
        for (std::uint32_t c = 0; c < in.size(); ++c) {
            // Counting from 1 leaves element 0 at its initial zero, which marks the row as
            // inactive. Rows 2 to 5 are zero throughout.
            for (std::uint32_t i = 1; i < 65; ++i)
                in[c][i] = c < 2 ? 0.3f * std::sin(0.05f * static_cast<float>(i) + static_cast<float>(c)) : 0.0f;
            inputs[c] = in[c].data() + 1; // the float before each row is its activity flag, 0
        }
        outputs = {out[0].data(), out[1].data()};
        context.mInputs = inputs.data();
        // Counts the two audio rows only; the four modulation pointers follow them in the same
        // array, beyond this count.
        context.mInputsNb = 2;
        context.mOutputs = outputs.data();
        context.mOutputsNb = 2;
        context.mFrames = frames;
        context.mTempo = 120.0f;
    }
};

// setup configures one effect inside the slot and returns a reference to it, so the slot has to
// outlive the loop. Process is called on that effect directly, not on the slot. between runs ahead
// of each block, starting with count 0, and its time is part of the measurement.
template <typename Setup, typename Between>
void RunModulated(benchmark::State& state, Setup setup, Between between)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    Kestova::dsp::Module& module = setup(*slot);
    module.SetSampleRate(kRate);
    StereoBlock block;
    std::uint32_t count = 0;
    for (auto _ : state) {
        between(*slot, count++);
        module.Process(block.context);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames); // items = stereo frames
}

void Nothing(FXVariant&, std::uint32_t) {}

Kestova::dsp::Module& SetUpChorus(FXVariant& slot, float voices)
{
    // The index has to name the chorus: binding the result to Chorus& fails to compile if that
    // member has an unrelated type.
    Chorus& chorus = slot.GetMember<3>();
    chorus.SetPlainParameter(Chorus::kVoices, voices);
    chorus.SetPlainParameter(Chorus::kDepth, 3.0f);
    chorus.SetPlainParameter(Chorus::kFeedback, 0.5f);
    chorus.SetPlainParameter(Chorus::kDryWet, 0.5f);
    chorus.SetParameter(Chorus::kStereoMode, 1.0f);
    return chorus;
}

void BM_ChorusOneVoice(benchmark::State& state)
{
    // The lambda spells out its reference return type because a deduced one would drop the
    // reference and return a Module by value, which cannot bind to the Module& in RunModulated.
    RunModulated(state, [](FXVariant& slot) -> Kestova::dsp::Module& { return SetUpChorus(slot, 1.0f); }, Nothing);
}

void BM_ChorusThreeVoices(benchmark::State& state)
{
    // Only the voice count differs from the run above, so the gap between the two results is the
    // cost of two more voices.
    RunModulated(state, [](FXVariant& slot) -> Kestova::dsp::Module& { return SetUpChorus(slot, 3.0f); }, Nothing);
}

Kestova::dsp::Module& SetUpDelay(FXVariant& slot)
{
    Delay& delay = slot.GetMember<2>();
    delay.SetPlainParameter(Delay::kDelayTimeMs, 300.0f);
    delay.SetPlainParameter(Delay::kFeedback, 0.5f);
    delay.SetPlainParameter(Delay::kWet, 0.5f);
    delay.SetPlainParameter(Delay::kStereoWidth, 0.1f);
    return delay;
}

void BM_DelayResting(benchmark::State& state)
{
    // The time stays at the 300 ms written during setup, so no later write starts a glide.
    RunModulated(state, SetUpDelay, Nothing);
}

// A new time every 100 blocks keeps the glide (and the polynomial reads) running.
void BM_DelayMoving(benchmark::State& state)
{
    RunModulated(state, SetUpDelay, [](FXVariant& slot, std::uint32_t count) {
        if (count % 100 == 0)
            slot.GetMember<2>().SetPlainParameter(Delay::kDelayTimeMs, (count / 100) % 2 ? 300.0f : 450.0f);
    });
}

void BM_PhaserTwelvePoles(benchmark::State& state)
{
    RunModulated(state,
        [](FXVariant& slot) -> Kestova::dsp::Module& {
            Phaser& phaser = slot.GetMember<5>();
            phaser.SetPlainParameter(Phaser::kNPoles, 12.0f);
            phaser.SetPlainParameter(Phaser::kGain, 1.0f);
            phaser.SetPlainParameter(Phaser::kFeedback, 0.7f);
            phaser.SetPlainParameter(Phaser::kFreq, 800.0f);
            phaser.SetPlainParameter(Phaser::kLFOAmount, 0.6f);
            // The index comes from LFO but is passed to the phaser, so this relies on the phaser
            // using the same number for its LFO rate.
            phaser.SetPlainParameter(Kestova::dsp::LFO::kRateUnSynced, 1.0f);
            return phaser;
        },
        Nothing);
}

// Reference: copying the block is the least any effect does.
void BM_ModulatedEffectsStereoCopy(benchmark::State& state)
{
    // Uses the same block type as the effects, so the frame count and the input offset match
    // theirs.
    StereoBlock block;
    for (auto _ : state) {
        std::memcpy(block.out[0].data(), block.inputs[0], sizeof(float) * block.frames);
        std::memcpy(block.out[1].data(), block.inputs[1], sizeof(float) * block.frames);
        benchmark::DoNotOptimize(block.out[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block.frames);
}

BENCHMARK(BM_ChorusOneVoice);
BENCHMARK(BM_ChorusThreeVoices);
BENCHMARK(BM_DelayResting);
BENCHMARK(BM_DelayMoving);
BENCHMARK(BM_PhaserTwelvePoles);
BENCHMARK(BM_ModulatedEffectsStereoCopy);

} // namespace
