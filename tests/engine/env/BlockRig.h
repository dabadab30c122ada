#pragma once

// Small measuring helpers for the envelope, amplifier and killer tests: a context with owned
// channel buffers, and runners that collect a module's output over many blocks.

#include "engine/framework/ProcessContext.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ZephTest {

// A ProcessContext over owned channels. Inputs can be disconnected (null pointer) one by one.
class BlockRig
{
public:
    BlockRig(std::uint32_t inputs, std::uint32_t outputs, std::uint32_t frames)
        : mInputs(inputs, std::vector<float>(frames, 0.0f)), mOutputs(outputs, std::vector<float>(frames, 0.0f)),
          mInputPointers(inputs, nullptr), mOutputPointers(outputs, nullptr)
    {
        for (std::uint32_t i = 0; i < outputs; ++i)
            mOutputPointers[i] = mOutputs[i].data();
        context.mInputs = mInputPointers.data();
        context.mOutputs = mOutputPointers.data();
        context.mInputsNb = inputs;
        context.mOutputsNb = outputs;
        context.mFrames = frames;
    }

    void Connect(std::uint32_t input, bool connected = true)
    {
        mInputPointers[input] = connected ? mInputs[input].data() : nullptr;
    }
    // Connects `input` and fills it with `value`.
    void SetInput(std::uint32_t input, float value)
    {
        Connect(input);
        for (float& sample : mInputs[input])
            sample = value;
    }
    std::vector<float>& Input(std::uint32_t input) { return mInputs[input]; }
    std::vector<float>& Output(std::uint32_t output) { return mOutputs[output]; }
    void FillOutputs(float value)
    {
        for (auto& channel : mOutputs)
            for (float& sample : channel)
                sample = value;
    }

    Kestova::dsp::ProcessContext context;

private:
    std::vector<std::vector<float>> mInputs;
    std::vector<std::vector<float>> mOutputs;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
};

inline bool IsSubnormal(float value)
{
    return std::fpclassify(value) == FP_SUBNORMAL;
}

// Index of the first sample at or after `from` for which `predicate` holds; -1 when none does.
template <typename Predicate>
long FirstIndexWhere(const std::vector<float>& samples, std::size_t from, Predicate predicate)
{
    for (std::size_t i = from; i < samples.size(); ++i)
        if (predicate(samples[i]))
            return static_cast<long>(i);
    return -1;
}

} // namespace ZephTest
