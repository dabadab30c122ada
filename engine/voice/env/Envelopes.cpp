/*
 * Runs two envelopes per block by regrouping the container's flat channel list into a small
 * pointer array for each. Both arrays are locals, valid only during the call. Env1 runs first,
 * then Env2, and Env2's first output sample is kept for the getter.
 */
#include "engine/voice/env/Envelopes.h"

namespace Kestova::Processor {

namespace {

float* ChannelOrNull(float* const* channels, std::uint32_t count, std::uint32_t index)
{
    return channels != nullptr && index < count ? channels[index] : nullptr;
}

} // namespace

Envelopes::Envelopes(std::string name)
    : ModuleContainer(std::move(name), kInputCount, kOutputCount, {}, std::string("Env1"), std::string("Env2"))
{
    Env1().InitParameters();
    Env2().InitParameters();
}

void Envelopes::OnReset(bool /*markAllChanged*/)
{
    mEnv2Scratch = 0.0f;
    mEnv2FirstValue = 0.0f;
}

bool Envelopes::DoProcess(const dsp::ProcessContext& context)
{
    const auto input = [&context](std::uint32_t index) {
        return ChannelOrNull(context.mInputs, context.mInputsNb, index);
    };
    const auto output = [&context](std::uint32_t index) {
        return ChannelOrNull(context.mOutputs, context.mOutputsNb, index);
    };

    // Missing channels become null in place, so later ones don't shift: with three inputs
    // supplied, inputs 3 to 5 are null and read as unconnected.
    float* env1Inputs[dsp::LoudnessEnvelope::kInputCount] = {input(1), input(2), input(3), input(4), input(5)};
    float* env1Outputs[dsp::LoudnessEnvelope::kOutputCount] = {output(0), output(2)};
    dsp::ProcessContext env1Context = context;
    env1Context.mInputs = env1Inputs;
    env1Context.mInputsNb = dsp::LoudnessEnvelope::kInputCount;
    env1Context.mOutputs = env1Outputs;
    env1Context.mOutputsNb = dsp::LoudnessEnvelope::kOutputCount;
    const bool env1Ran = Env1().Process(env1Context);

    float* env2Inputs[dsp::LoudnessEnvelope::kInputCount] = {input(0), input(6), input(7), input(8), input(9)};
    float* env2Outputs[dsp::LoudnessEnvelope::kOutputCount] = {output(1), &mEnv2Scratch};
    // Env1's context already has the right channel counts, so only the pointers change.
    dsp::ProcessContext env2Context = env1Context;
    env2Context.mInputs = env2Inputs;
    env2Context.mOutputs = env2Outputs;
    const bool env2Ran = Env2().Process(env2Context);

    // With zero frames or no output 1, the previous value stays.
    if (float* env2 = output(1); env2 != nullptr && context.mFrames > 0)
        mEnv2FirstValue = env2[0];
    // Combined only after both calls, so a false from Env1 never skips Env2.
    return env1Ran && env2Ran;
}

} // namespace Kestova::Processor
