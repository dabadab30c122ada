#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/voice/env/LoudnessEnvelope.h"

#include <cstdint>
#include <string>

namespace Kestova::Processor {

// One voice's two envelopes, "Env1" and "Env2", as a two-member container: 0-8 are Env1's
// parameters, 9-17 Env2's, no parameters of its own. Ten inputs: 0 Env2 volume, 1-5 Env1's
// five, 6-9 Env2 attack, decay, sustain, release. Three outputs: 0 Env1, 1 Env2, 2 Env1's raw
// first value.
class Envelopes : public dsp::ModuleContainer<dsp::LoudnessEnvelope, dsp::LoudnessEnvelope>
{
public:
    static constexpr std::uint32_t kParametersPerEnvelope = dsp::LoudnessEnvelope::kParameterCount;
    static constexpr std::uint32_t kParameterCount = 2 * kParametersPerEnvelope;
    static constexpr std::uint32_t kInputCount = 10;
    static constexpr std::uint32_t kOutputCount = 3;

    explicit Envelopes(std::string name);

    dsp::LoudnessEnvelope& Env1() { return GetMember<0>(); }
    dsp::LoudnessEnvelope& Env2() { return GetMember<1>(); }
    // Env2's output at the first frame of the last processed block.
    float GetEnv2FirstValue() const { return mEnv2FirstValue; }

protected:
    void OnSampleRateChanged(float /*sampleRate*/) override {}
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const dsp::ProcessContext& /*context*/) override { return true; }
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    float mEnv2Scratch = 0.0f; // Env2's raw first value, which nobody reads
    float mEnv2FirstValue = 0.0f;
};

} // namespace Kestova::Processor
