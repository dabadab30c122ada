// The tank's rest against the same tank running its silent blocks once both have cleared their
// inaudible tails: after any length of rest the modulators' phases and the modulation a frozen
// block then holds are bit for bit those of the running tank, and so is the frozen and the
// thawed output.
#include "engine/framework/BlockSize.h"
#include "engine/fx/ReverbTank.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::dsp::ReverbTank;
constexpr float kRate = 48000.0f;

struct Tank
{
    std::unique_ptr<ReverbTank> tank = std::make_unique<ReverbTank>();
    std::uint32_t frames = Kestova::dsp::GetBlockSizeForSampleRate(kRate);
    std::vector<float> input = std::vector<float>(frames, 0.0f);
    std::array<std::vector<float>, 2> out{std::vector<float>(frames), std::vector<float>(frames)};
    std::array<float*, 1> inputs{input.data()};
    std::array<float*, 2> outputs{out[0].data(), out[1].data()};
    Kestova::dsp::ProcessContext context;

    Tank()
    {
        tank->SetSampleRate(kRate);
        // A wide, quick modulation, so that the held modulation differs from block to block.
        tank->SetPlainParameter(ReverbTank::kE_Excursion, 8.0f);
        tank->SetPlainParameter(ReverbTank::kE_MKFosc, 3.1f);
        tank->SetParameter(ReverbTank::kDecay, 0.2f);
        tank->SetParameter(ReverbTank::kDamping, 0.7f);
        context.mInputs = inputs.data();
        context.mInputsNb = 1;
        context.mOutputs = outputs.data();
        context.mOutputsNb = 2;
        context.mFrames = frames;
    }

    void Block(float level, std::uint64_t start)
    {
        for (std::uint32_t i = 0; i < frames; ++i)
            input[i] = level * static_cast<float>(((start + i) * 2654435761u >> 7) % 2001) / 1000.0f - level;
        tank->Process(context);
    }
};

bool SameBits(const float* a, const float* b, std::uint32_t n) { return std::memcmp(a, b, sizeof(float) * n) == 0; }

TEST(ReverbTankRest, RestedModulatorsMatchRunningOnesThroughAFreeze)
{
    for (const std::uint32_t restBlocks : {1u, 2u, 37u, 1000u, 4321u}) {
        SCOPED_TRACE("rest of " + std::to_string(restBlocks) + " blocks");
        Tank resting;
        Tank running;
        std::uint64_t frame = 0;
        const std::uint32_t frames = resting.frames;
        for (int b = 0; b < 50; ++b, frame += frames) {
            resting.Block(0.5f, frame);
            running.Block(0.5f, frame);
        }
        // Silence until the tail is inaudible; both still run. Then both rest one block, which
        // clears their tails to exact zeros; from there one rests and the other runs.
        int silent = 0;
        for (; silent < 200000 && !resting.tank->CanRest(); ++silent, frame += frames) {
            resting.Block(0.0f, frame);
            running.Block(0.0f, frame);
        }
        ASSERT_TRUE(resting.tank->CanRest()) << "the tail never became inaudible";
        ASSERT_TRUE(running.tank->CanRest());
        resting.tank->Rest(frames);
        running.tank->Rest(frames);
        frame += frames;
        for (std::uint32_t b = 0; b < restBlocks; ++b, frame += frames) {
            resting.tank->Rest(frames);
            running.Block(0.0f, frame);
        }
        for (std::uint32_t k = 0; k < 2; ++k)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(resting.tank->GetModulatorPhase(k)),
                      std::bit_cast<std::uint64_t>(running.tank->GetModulatorPhase(k)));
        // Frozen: the modulators hold the (rounded) last modulation of the rest.
        for (Tank* t : {&resting, &running})
            t->tank->SetParameter(ReverbTank::kFreeze, 1.0f);
        for (int b = 0; b < 3; ++b, frame += frames) {
            resting.Block(0.5f, frame);
            running.Block(0.5f, frame);
            for (std::uint32_t k = 0; k < 2; ++k)
                ASSERT_TRUE(SameBits(resting.tank->GetModulatorSignal(k), running.tank->GetModulatorSignal(k), frames))
                    << "frozen modulator " << k << " after block " << b;
            for (std::uint32_t c = 0; c < 2; ++c)
                ASSERT_TRUE(SameBits(resting.out[c].data(), running.out[c].data(), frames));
        }
        for (Tank* t : {&resting, &running})
            t->tank->SetParameter(ReverbTank::kFreeze, 0.0f);
        for (int b = 0; b < 200; ++b, frame += frames) {
            resting.Block(b < 20 ? 0.5f : 0.0f, frame);
            running.Block(b < 20 ? 0.5f : 0.0f, frame);
            for (std::uint32_t c = 0; c < 2; ++c)
                ASSERT_TRUE(SameBits(resting.out[c].data(), running.out[c].data(), frames))
                    << "channel " << c << " of block " << b << " after the thaw";
        }
    }
}

} // namespace
