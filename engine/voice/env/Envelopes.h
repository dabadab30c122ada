#pragma once

#include "engine/framework/Module.h"
#include "engine/voice/env/LoudnessEnvelope.h"

#include <cstdint>
#include <string>

namespace Kestova::Processor {

// One voice's two envelopes, "Env1" and "Env2", in one flat parameter space: 0-8 are Env1's,
// 9-17 Env2's. Ten inputs: 0 Env2 volume, 1-5 Env1's five, 6-9 Env2 attack, decay, sustain,
// release. Three outputs: 0 Env1, 1 Env2, 2 Env1's raw first value. No parameters of its own.
class Envelopes : public dsp::Module
{
public:
    static constexpr std::uint32_t kParametersPerEnvelope = dsp::LoudnessEnvelope::kParameterCount;
    static constexpr std::uint32_t kParameterCount = 2 * kParametersPerEnvelope;
    static constexpr std::uint32_t kInputCount = 10;
    static constexpr std::uint32_t kOutputCount = 3;

    explicit Envelopes(std::string name);

    void SetSampleRate(float sampleRate) override;
    void Reset(bool markAllChanged) override;
    // Indices outside 0-17 are ignored and answered true.
    bool SetParameter(std::uint32_t index, float normalized) override;
    bool SetPlainParameter(std::uint32_t index, float plain);
    // 0 for indices outside 0-17.
    float GetParameter(std::uint32_t index) override;
    // The module's prefix alone for indices outside 0-17.
    std::string GetParameterName(std::uint32_t index) override;

    dsp::LoudnessEnvelope& Env1() { return mEnv1; }
    dsp::LoudnessEnvelope& Env2() { return mEnv2; }
    // Env2's output at the first frame of the last processed block.
    float GetEnv2FirstValue() const { return mEnv2FirstValue; }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    // The member that owns `index` and the index within it; nullptr when out of range.
    dsp::LoudnessEnvelope* MemberFor(std::uint32_t index, std::uint32_t& local);
    std::string Prefix() const;

    // Declared (and so built) in this order: Env2, then Env1.
    dsp::LoudnessEnvelope mEnv2{"Env2"};
    dsp::LoudnessEnvelope mEnv1{"Env1"};
    float mEnv2Scratch = 0.0f; // Env2's raw first value, which nobody reads
    float mEnv2FirstValue = 0.0f;
};

} // namespace Kestova::Processor
