#include "engine/voice/env/Envelopes.h"

namespace Kestova::Processor {

namespace {

float* ChannelOrNull(float* const* channels, std::uint32_t count, std::uint32_t index)
{
    return channels != nullptr && index < count ? channels[index] : nullptr;
}

} // namespace

Envelopes::Envelopes(std::string name) : dsp::Module(std::move(name), kInputCount, kOutputCount)
{
    mEnv1.InitParameters();
    mEnv2.InitParameters();
}

void Envelopes::SetSampleRate(float sampleRate)
{
    mEnv2.SetSampleRate(sampleRate);
    mEnv1.SetSampleRate(sampleRate);
    dsp::Module::SetSampleRate(sampleRate);
}

void Envelopes::OnSampleRateChanged(float /*sampleRate*/) {}

void Envelopes::Reset(bool markAllChanged)
{
    mEnv2.Reset(markAllChanged);
    mEnv1.Reset(markAllChanged);
    dsp::Module::Reset(markAllChanged);
}

void Envelopes::OnReset(bool /*markAllChanged*/)
{
    mEnv2Scratch = 0.0f;
    mEnv2FirstValue = 0.0f;
}

dsp::LoudnessEnvelope* Envelopes::MemberFor(std::uint32_t index, std::uint32_t& local)
{
    if (index < kParametersPerEnvelope) {
        local = index;
        return &mEnv1;
    }
    if (index < kParameterCount) {
        local = index - kParametersPerEnvelope;
        return &mEnv2;
    }
    return nullptr;
}

bool Envelopes::SetParameter(std::uint32_t index, float normalized)
{
    std::uint32_t local = 0;
    if (dsp::LoudnessEnvelope* member = MemberFor(index, local))
        member->SetParameter(local, normalized);
    return true;
}

bool Envelopes::SetPlainParameter(std::uint32_t index, float plain)
{
    std::uint32_t local = 0;
    if (dsp::LoudnessEnvelope* member = MemberFor(index, local))
        member->SetPlainParameter(local, plain);
    return true;
}

float Envelopes::GetParameter(std::uint32_t index)
{
    std::uint32_t local = 0;
    dsp::LoudnessEnvelope* member = MemberFor(index, local);
    return member != nullptr ? member->GetParameter(local) : 0.0f;
}

std::string Envelopes::Prefix() const
{
    return GetName().empty() ? std::string() : GetName() + "_";
}

std::string Envelopes::GetParameterName(std::uint32_t index)
{
    std::uint32_t local = 0;
    dsp::LoudnessEnvelope* member = MemberFor(index, local);
    return member != nullptr ? Prefix() + member->GetParameterName(local) : Prefix();
}

bool Envelopes::DoProcess(const dsp::ProcessContext& context)
{
    const auto input = [&context](std::uint32_t index) {
        return ChannelOrNull(context.mInputs, context.mInputsNb, index);
    };
    const auto output = [&context](std::uint32_t index) {
        return ChannelOrNull(context.mOutputs, context.mOutputsNb, index);
    };

    float* env1Inputs[dsp::LoudnessEnvelope::kInputCount] = {input(1), input(2), input(3), input(4), input(5)};
    float* env1Outputs[dsp::LoudnessEnvelope::kOutputCount] = {output(0), output(2)};
    dsp::ProcessContext env1Context = context;
    env1Context.mInputs = env1Inputs;
    env1Context.mInputsNb = dsp::LoudnessEnvelope::kInputCount;
    env1Context.mOutputs = env1Outputs;
    env1Context.mOutputsNb = dsp::LoudnessEnvelope::kOutputCount;
    const bool env1Ran = mEnv1.Process(env1Context);

    float* env2Inputs[dsp::LoudnessEnvelope::kInputCount] = {input(0), input(6), input(7), input(8), input(9)};
    float* env2Outputs[dsp::LoudnessEnvelope::kOutputCount] = {output(1), &mEnv2Scratch};
    dsp::ProcessContext env2Context = env1Context;
    env2Context.mInputs = env2Inputs;
    env2Context.mOutputs = env2Outputs;
    const bool env2Ran = mEnv2.Process(env2Context);

    if (float* env2 = output(1); env2 != nullptr && context.mFrames > 0)
        mEnv2FirstValue = env2[0];
    return env1Ran && env2Ran;
}

} // namespace Kestova::Processor
