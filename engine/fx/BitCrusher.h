#pragma once

#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The slot's bit crusher: DC blocker, fractional-period re-sampler and quantiser with a dead zone. Inputs: 0, 1 audio; 2-4 modulation of "Wet", "Bitdepth", "Downsample". Until its sound is in, audio passes through unchanged.
class BitCrusher : public UnitModule
{
public:
    enum Index : std::uint32_t { kWet, kBitdepth, kDownsample, kInGainCompensated, kStereoBC, kParameterCount };

    explicit BitCrusher(std::string name = "BitCrusher");

protected:
    void OnSampleRateChanged(float sampleRate) override { mRate.Set(sampleRate); }
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
};

} // namespace Kestova::dsp
