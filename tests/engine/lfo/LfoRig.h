#pragma once

// Rendering generators and LFOs at the engine's block size with a host transport (tempo, play
// state, song position that advances while playing), and measuring cycle starts.

#include "engine/framework/BlockSize.h"
#include "engine/framework/Module.h"
#include "engine/voice/gen/IGenerator.h"
#include "../support/SoundKit.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace ZephTest {

// The rate the LFO tests run at.
inline constexpr float kRate = 48000.0f;

using Signal = std::vector<float>;

class GenRig
{
public:
    using BeforeBlock = std::function<void(std::uint32_t block, GenRig& rig)>;

    GenRig(Kestova::dsp::Module& module, float sampleRate, std::uint32_t inputs, std::uint32_t outputs)
        : mModule(module), mFrames(Kestova::dsp::GetBlockSizeForSampleRate(sampleRate)),
          mInputs(inputs, Signal(mFrames, 0.0f)), mOutputs(outputs, Signal(mFrames, 0.0f)),
          mInputPointers(inputs, nullptr), mOutputPointers(outputs, nullptr)
    {
        for (std::uint32_t i = 0; i < outputs; ++i)
            mOutputPointers[i] = mOutputs[i].data();
        context.mInputs = mInputPointers.data();
        context.mOutputs = mOutputPointers.data();
        context.mInputsNb = inputs;
        context.mOutputsNb = outputs;
        context.mFrames = mFrames;
        context.mTempo = 120.0f;
        mSampleRate = sampleRate;
    }

    std::uint32_t Frames() const { return mFrames; }
    void SetInput(std::uint32_t input, float value)
    {
        mInputPointers[input] = mInputs[input].data();
        for (float& sample : mInputs[input])
            sample = value;
    }
    void Disconnect(std::uint32_t input) { mInputPointers[input] = nullptr; }
    void SetSongPosition(double beats) { mSongPosition = beats; }
    double SongPosition() const { return mSongPosition; }

    // Renders `blocks` blocks and appends every output channel to `result` (one signal per output).
    std::vector<Signal> Render(std::uint32_t blocks, const BeforeBlock& before = {})
    {
        std::vector<Signal> result(mOutputs.size());
        for (std::uint32_t block = 0; block < blocks; ++block) {
            if (before)
                before(block, *this);
            context.mSongPosition = static_cast<float>(mSongPosition);
            mModule.Process(context);
            if (context.mPlaying)
                mSongPosition += context.mTempo / 60.0 / mSampleRate * mFrames;
            for (std::size_t c = 0; c < mOutputs.size(); ++c)
                result[c].insert(result[c].end(), mOutputs[c].begin(), mOutputs[c].end());
        }
        return result;
    }

    std::uint32_t BlocksFor(double seconds) const
    {
        return static_cast<std::uint32_t>(std::ceil(seconds * mSampleRate / mFrames));
    }

    Kestova::dsp::ProcessContext context;

private:
    Kestova::dsp::Module& mModule;
    std::uint32_t mFrames;
    float mSampleRate = 48000.0f;
    double mSongPosition = 0.0;
    std::vector<Signal> mInputs;
    std::vector<Signal> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
};

// Sample indices where a rising ramp (2 g - 1) starts a new cycle: the value drops.
inline std::vector<std::size_t> RampCycleStarts(const Signal& ramp)
{
    std::vector<std::size_t> starts;
    for (std::size_t n = 1; n < ramp.size(); ++n)
        if (ramp[n] < ramp[n - 1] - 0.5f)
            starts.push_back(n);
    return starts;
}

// Sample indices where a held (sample-and-hold) signal changes value.
inline std::vector<std::size_t> ChangeIndices(const Signal& x)
{
    std::vector<std::size_t> changes;
    for (std::size_t n = 1; n < x.size(); ++n)
        if (x[n] != x[n - 1])
            changes.push_back(n);
    return changes;
}

inline std::vector<double> Gaps(const std::vector<std::size_t>& starts)
{
    std::vector<double> gaps;
    for (std::size_t i = 1; i < starts.size(); ++i)
        gaps.push_back(static_cast<double>(starts[i] - starts[i - 1]));
    return gaps;
}

// Free rate in Hz set as a plain value on a 0..1000 Hz linear range, the way the modulation
// section gives each LFO its own range.
inline void SetFreeRateHz(Kestova::dsp::IGenerator& generator, float hz)
{
    generator.InitParameter(Kestova::dsp::IGenerator::kRateUnSynced, 1, 0.0f, 1000.0f, 1.0f, 0.5f, false);
    generator.SetPlainParameter(Kestova::dsp::IGenerator::kRateUnSynced, hz);
}

} // namespace ZephTest
