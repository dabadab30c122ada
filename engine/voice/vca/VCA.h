#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"
#include "engine/voice/vca/SaturationCurve.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// The output amplifier: audio (input 0) times a smoothed gain, scaled by 0.05 and shaped by the
// fixed saturation curve. Input 1 (first sample of the block) modulates the gain target; without
// it the gain stays at its last target. Audio thread only; buffers laid out at the rate change.
class VCA : public UnitModule
{
public:
    enum ParameterIndex : std::uint32_t { kDepth = 0, kLFOModBypass, kParameterCount };

    static constexpr std::uint32_t kInputCount = 2;
    static constexpr std::uint32_t kOutputCount = 1;
    static constexpr float kGainGlideSeconds = 0.05f;
    static constexpr float kInputScale = 0.05f;
    // Upper bound of the gain target (+24 dB). Real modulation stays within a few units; the
    // bound keeps a runaway modulation value from overflowing the output.
    static constexpr float kMaxGain = 16.0f;

    explicit VCA(std::string name);

    const SaturationCurve& Curve() const { return mCurve; }
    float GetGainTarget() const { return static_cast<float>(mGain.mTarget); }
    float GetGain() const { return static_cast<float>(mGain.mCurrent); }
    // Whether the next block starts where the last one left off: no reset or rate change since,
    // no parameter changed, the gain on its target. A silent block with the modulation input
    // of the last one then writes what that block wrote and changes no state.
    bool IsSettled() const { return !NeedsUpdate() && !AnyChangedFlag() && mGain.mTarget == mGain.mCurrent; }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    // Parameters are read in DoProcess; every block runs.
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    SmootherLPF mGain{kGainGlideSeconds};
    SaturationCurve mCurve;
    std::vector<float> mGainBuffer; // per-frame gains, one engine block
};

} // namespace Kestova::dsp
