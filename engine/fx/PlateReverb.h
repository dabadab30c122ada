#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/fx/PassThrough.h"
#include "engine/fx/ReverbTank.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// Plate reverb: band-limits the stereo input, feeds its mono sum to the tank, adds early
// reflections and mixes back to stereo with width, an equal-power dry/wet and an output gain.
// Indices 0-13 are the tank's, 14-23 this module's own. Inputs: 0, 1 audio; 2 "Wet", 3
// "LPBandWith", 4 "HPBandWith" modulation; 5-9 the tank's inputs 1-5. Until the reverb is in,
// audio passes through unchanged.
class PlateReverb : public ModuleContainer<ReverbTank>
{
public:
    enum Own : std::uint32_t {
        kLPBandWith = ReverbTank::kParameterCount, kHPBandWith, kWet, kEarlyON, kEarlySize, kEarlyMix, kInvertEarly,
        kOutputGain, kMSMix, kSmoothTimeDelayCont, kParameterCount
    };

    explicit PlateReverb(std::string name = "Dattorro");

    ReverbTank& GetTank() { return GetMember<0>(); }

protected:
    void OnSampleRateChanged(float sampleRate) override { mRate.Set(sampleRate); }
    void OnReset(bool) override {}
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
};

} // namespace Kestova::dsp
