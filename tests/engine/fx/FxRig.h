#pragma once

// Host-side channels for driving the effect rack or one effect slot a block at a time: audio
// inputs filled with a deterministic stereo test signal, modulation rows with their activity
// float in front, outputs pre-filled with NaN so that any sample a module leaves unwritten shows.

#include "engine/framework/BlockSize.h"
#include "engine/framework/ProcessContext.h"
#include "engine/fx/DelayLine.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace ZephTest::Fx {

// An effect taken out of its slot and driven alone takes its own delay rings at its rate set-up,
// as an effect outside a slot does (a slot's effects wait for the rings the slot hands them).
template <typename Effect>
Effect& TakenOut(Effect& effect)
{
    if constexpr (requires { effect.ForEachLine([](Kestova::dsp::DelayLine&) {}); })
        effect.ForEachLine([](Kestova::dsp::DelayLine& line) { line.SetOnDemand(false); });
    return effect;
}

// FNV-1a over the bit patterns of every output sample, channel by channel within each frame: a
// recorded output held to the bit.
inline std::uint64_t BitChecksum(const std::vector<std::vector<float>>& out)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < out[0].size(); ++i)
        for (const std::vector<float>& channel : out) {
            const auto bits = std::bit_cast<std::uint32_t>(channel[i]);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xFFu;
                hash *= 0x100000001b3ull;
            }
        }
    return hash;
}

inline float TestSample(std::uint32_t channel, std::uint64_t frame)
{
    // Two unrelated tones with a little offset; never 0 for long, never above 1.
    const double t = static_cast<double>(frame);
    return static_cast<float>(channel == 0 ? 0.5 * std::sin(t * 0.0731) + 0.01 : 0.4 * std::sin(t * 0.0417 + 1.0) - 0.02);
}

// `inputs` channels of `frames` samples; channel c's buffer starts one float into its storage so
// the float before it can carry the modulation activity flag.
struct Channels
{
    std::uint32_t frames;
    std::vector<std::vector<float>> storage;
    std::vector<std::vector<float>> out;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    Kestova::dsp::ProcessContext context;
    std::uint64_t position = 0;

    Channels(std::uint32_t inputCount, std::uint32_t outputCount, std::uint32_t frameCount)
        : frames(frameCount), storage(inputCount, std::vector<float>(frameCount + 1, 0.0f)),
          out(outputCount, std::vector<float>(frameCount, 0.0f))
    {
        for (auto& channel : storage)
            inputs.push_back(channel.data() + 1);
        for (auto& channel : out)
            outputs.push_back(channel.data());
        context.mInputs = inputs.data();
        context.mInputsNb = inputCount;
        context.mOutputs = outputs.data();
        context.mOutputsNb = outputCount;
        context.mFrames = frameCount;
        context.mTempo = 120.0f;
    }

    // Next block of the test signal on inputs 0 and 1; outputs set to NaN.
    void NextBlock()
    {
        for (std::uint32_t c = 0; c < 2 && c < inputs.size(); ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                inputs[c][i] = TestSample(c, position + i);
        position += frames;
        PoisonOutputs();
    }

    void PoisonOutputs()
    {
        for (auto& channel : out)
            std::fill(channel.begin(), channel.end(), std::numeric_limits<float>::quiet_NaN());
    }

    // Marks input `channel` as an active modulation row holding `value` throughout.
    void SetModulation(std::uint32_t channel, float value)
    {
        storage[channel][0] = 1.23456f;
        std::fill(storage[channel].begin() + 1, storage[channel].end(), value);
    }
};

} // namespace ZephTest::Fx
