#pragma once

#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The slot's feed-forward compressor with soft knee, make-up and linked stereo. Inputs: 0 left, 1 right (optional); 2-5 modulation of "Wet", "Release", "Threshold", "Ratio". "OutGainReduction" is an output parameter, the gain-reduction meter. Until its sound is in, audio passes through unchanged.
class Compressor : public UnitModule
{
public:
    enum Index : std::uint32_t { kWet, kInGainCompensated, kInputGain, kOutputGain, kAttack, kRelease, kThreshold, kRatio, kKneeWidth, kMakeup, kStereoMode, kRMS, kOutGainReduction, kLevelMeasureSmoothAR, kLevelMeasureAtMs, kLevelMeasureReMs, kParameterCount };

    explicit Compressor(std::string name = "Compressor");

protected:
    void OnSampleRateChanged(float sampleRate) override { mRate.Set(sampleRate); }
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
};

} // namespace Kestova::dsp
