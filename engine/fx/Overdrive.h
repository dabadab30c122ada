#pragma once

#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The slot's multi-stage overdrive circuit with a diode clipper and a tone network. Inputs: 0, 1 audio; 2-5 modulation of "DryWet", "Drive", "Tone", "Level". "ClippingLED" is an output parameter the module writes. Until its sound is in, audio passes through unchanged.
class Overdrive : public UnitModule
{
public:
    enum Index : std::uint32_t { kDryWet, kDrive, kTone, kLevel, kStereo, kInGainCompensated, kClippingLED, kParameterCount };

    explicit Overdrive(std::string name = "TS808");

protected:
    void OnSampleRateChanged(float sampleRate) override { mRate.Set(sampleRate); }
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
};

} // namespace Kestova::dsp
