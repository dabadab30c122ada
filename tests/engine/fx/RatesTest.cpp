// Every effect, the slot and the rack at the supported rates, on blocks of exactly the engine's
// block length for that rate, with every parameter swept: nothing reads or writes outside its
// buffers (run under the sanitizer build), every output sample is written and finite.
#include "FxRig.h"

#include "engine/fx/FXContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

namespace {

using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;
using ZephTest::Fx::Channels;

constexpr float kRates[] = {22050.0f, 32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};

// Renders `blocks` blocks with random normalized writes to every parameter in between (type and
// bypass parameters excluded when `writable` says so) and checks every output sample.
void Exercise(Kestova::dsp::Module& module, std::uint32_t parameters, std::uint32_t inputs, float rate,
              const std::string& name, const std::function<bool(std::uint32_t)>& writable, int blocks = 6)
{
    const std::uint32_t frames = Kestova::dsp::GetBlockSizeForSampleRate(rate);
    Channels channels(inputs, 2, frames);
    for (std::uint32_t c = 2; c < inputs; ++c)
        channels.SetModulation(c, 0.3f);
    module.SetSampleRate(rate);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int block = 0; block < blocks; ++block) {
        if (block > 0)
            for (std::uint32_t p = 0; p < parameters; ++p)
                if (writable(p))
                    module.SetParameter(p, unit(random));
        channels.NextBlock();
        module.Process(channels.context);
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                ASSERT_TRUE(std::isfinite(channels.out[c][i]))
                    << name << " at " << rate << " Hz, block " << block << ", channel " << c << ", frame " << i;
    }
}

template <typename Effect>
void ExerciseEffect(const std::string& name, std::uint32_t inputs)
{
    for (const float rate : kRates) {
        auto effect = std::make_unique<Effect>();
        Exercise(*effect, effect->GetParameterCount(), inputs, rate, name, [](std::uint32_t) { return true; });
    }
}

TEST(FxRates, EveryEffectOnItsOwn)
{
    ExerciseEffect<Kestova::Processor::BypassedModule>("empty", 3);
    ExerciseEffect<Kestova::dsp::PlateReverb>("plate reverb", 10);
    ExerciseEffect<Kestova::dsp::Delay>("delay", 10);
    ExerciseEffect<Kestova::dsp::Chorus>("chorus", 5);
    ExerciseEffect<Kestova::dsp::Flanger>("flanger", 5);
    ExerciseEffect<Kestova::dsp::Phaser>("phaser", 6);
    ExerciseEffect<Kestova::dsp::Overdrive>("overdrive", 6);
    ExerciseEffect<Kestova::dsp::Compressor>("compressor", 6);
    ExerciseEffect<Kestova::dsp::BitCrusher>("bit crusher", 5);
    ExerciseEffect<Kestova::dsp::MultiModeFilter>("multimode filter", 5);
}

TEST(FxRates, EveryTypeInASlot)
{
    for (const float rate : kRates)
        for (std::uint32_t type = 0; type < FXVariant::kTypeCount; ++type) {
            auto slot = std::make_unique<FXVariant>("FX1");
            slot->SetPlainParameter(FXVariant::kModuleTypeIndex, static_cast<float>(type));
            Exercise(*slot, FXVariant::kParameterCount, FXVariant::kInputCount, rate, "slot type " + std::to_string(type),
                     [](std::uint32_t p) { return p < FXVariant::kModuleTypeIndex || p == FXVariant::kDryWetIndex; });
        }
}

TEST(FxRates, TheRackInBothRoutingsWithEveryTypeAndBypassState)
{
    for (const float rate : kRates)
        for (const float routing : {0.0f, 1.0f}) {
            auto rack = std::make_unique<FXContainer>();
            rack->SetPlainParameter(FXContainer::kEnableIndex, 1);
            rack->SetPlainParameter(FXContainer::kRoutingIndex, routing);
            for (std::uint32_t s = 0; s < 3; ++s)
                rack->SetPlainParameter(s * 140 + FXVariant::kModuleTypeIndex, static_cast<float>(3 * s + 1));
            // Everything but the rack's own two moves, slot switches included.
            Exercise(*rack, FXContainer::kParameterCount, FXContainer::kInputCount, rate,
                     "rack routing " + std::to_string(routing), [](std::uint32_t p) { return p < 420; }, 12);
        }
}

} // namespace
