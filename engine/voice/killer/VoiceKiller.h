#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::Processor {

// Fades a stolen voice's two channels to silence in 3 ms, then reports "State" 2 so that the
// voice allocation may reuse the voice. Works in place: inputs and outputs are normally the same
// two channel buffers, so "State" 0 leaves the voice untouched. Audio thread only.
class VoiceKiller : public dsp::UnitModule
{
public:
    enum StateValue : std::int32_t { kPass = 0, kFading = 1, kSilent = 2 };

    static constexpr std::uint32_t kState = 0;
    static constexpr std::uint32_t kChannelCount = 2;
    static constexpr float kFadeSeconds = 0.003f;

    explicit VoiceKiller(std::string name);

    // "State" is snapped to 0, 1 or 2 (nearest; a non-finite value is 0) before it is stored, so
    // the voice allocation and the block loop only ever see the three states.
    bool SetPlainParameter(std::uint32_t index, float plain) override;
    StateValue GetState() { return static_cast<StateValue>(static_cast<std::int32_t>(GetPlain(kState))); }
    float GetGain() const { return static_cast<float>(mGain.mCurrent); }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    void StartFade();

    dsp::SmootherSRL mGain{kFadeSeconds}; // linear ramp from 1 to 0 over the fade time
    std::vector<float> mGainBuffer; // one engine block (16-byte aligned by operator new)
};

} // namespace Kestova::Processor
