#pragma once

#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The figure-of-eight tank of the plate reverb: pre-delay, four input diffusers and two
// cross-coupled halves. Built and processed only by its PlateReverb, from inside that module's
// block. Inputs: 0 the mono tank input, 1-5 modulation of "Decay", "E_Size", "Predelay",
// "Damping" and a size offset; outputs 0 and 1. Until the tank is in, input 0 is copied to both
// outputs.
class ReverbTank : public UnitModule
{
public:
    enum Index : std::uint32_t {
        kPredelay, kE_Id1, kE_Id2, kDecay, kE_Dd1, kE_Dd2, kDamping, kE_Excursion, kE_MKFosc, kE_MDFosc, kE_Size,
        kSmoothTimeDelay, kFreeze, kInterpType, kParameterCount
    };

    explicit ReverbTank(std::string name = "");

protected:
    void OnSampleRateChanged(float sampleRate) override { mRate.Set(sampleRate); }
    void OnReset(bool) override {}
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
};

} // namespace Kestova::dsp
