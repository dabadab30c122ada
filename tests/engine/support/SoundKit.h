#pragma once

// Rendering engine modules block by block at the engine's block size, with the measurements of
// the shared sound-analysis header. Header-only: include it from any engine test program.

#include "engine/framework/BlockSize.h"
#include "engine/framework/Module.h"
#include "engine/framework/ProcessContext.h"
#include "support/SoundAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace ZephTest::Sound {

// ---- Rendering -------------------------------------------------------------------------------

// Drives one module block by block at the engine's block size for a rate and collects its
// output channels. Input channels are zero unless the fill callback writes them; the callback
// runs before each block with the block index (it may also change parameters).
class Renderer
{
public:
    using Fill = std::function<void(std::uint32_t block, std::vector<Signal>& inputs)>;

    Renderer(Kestova::dsp::Module& module, float sampleRate, std::uint32_t inputs, std::uint32_t outputs)
        : mModule(module), mFrames(Kestova::dsp::GetBlockSizeForSampleRate(sampleRate)), mInputs(inputs, Signal(mFrames)),
          mOutputs(outputs, Signal(mFrames)), mInputPointers(inputs), mOutputPointers(outputs)
    {
        for (std::uint32_t i = 0; i < inputs; ++i)
            mInputPointers[i] = mInputs[i].data();
        for (std::uint32_t i = 0; i < outputs; ++i)
            mOutputPointers[i] = mOutputs[i].data();
        mContext.mInputs = mInputPointers.data();
        mContext.mOutputs = mOutputPointers.data();
        mContext.mInputsNb = inputs;
        mContext.mOutputsNb = outputs;
        mContext.mFrames = mFrames;
    }

    std::uint32_t FramesPerBlock() const { return mFrames; }
    std::vector<Signal>& Inputs() { return mInputs; }
    const Kestova::dsp::ProcessContext& Context() const { return mContext; }

    // Renders `blocks` blocks; answers one signal per output channel.
    std::vector<Signal> Render(std::uint32_t blocks, const Fill& fill = {})
    {
        std::vector<Signal> result(mOutputs.size());
        for (Signal& channel : result)
            channel.reserve(static_cast<std::size_t>(blocks) * mFrames);
        for (std::uint32_t block = 0; block < blocks; ++block) {
            if (fill)
                fill(block, mInputs);
            mModule.Process(mContext);
            for (std::size_t c = 0; c < mOutputs.size(); ++c)
                result[c].insert(result[c].end(), mOutputs[c].begin(), mOutputs[c].end());
        }
        return result;
    }

    // Blocks needed for at least `seconds` of audio at `sampleRate`.
    static std::uint32_t BlocksFor(double seconds, float sampleRate)
    {
        const double frames = seconds * sampleRate;
        const std::uint32_t block = Kestova::dsp::GetBlockSizeForSampleRate(sampleRate);
        return static_cast<std::uint32_t>(std::ceil(frames / block));
    }

private:
    Kestova::dsp::Module& mModule;
    std::uint32_t mFrames;
    std::vector<Signal> mInputs;
    std::vector<Signal> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    Kestova::dsp::ProcessContext mContext;
};

} // namespace ZephTest::Sound
