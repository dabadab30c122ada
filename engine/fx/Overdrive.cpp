#include "engine/fx/Overdrive.h"

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::dsp {

Overdrive::Overdrive(std::string name) : UnitModule(std::move(name), 6, 2, {"DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED"})
{
    SetParameter(kStereo, 1.0f);
    InitParameter(kInGainCompensated, MappingTools::kMappingLinear, -40.0f, 40.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kInGainCompensated, 0.0f);
}

void Overdrive::OnReset(bool)
{
}

bool Overdrive::DoProcess(const ProcessContext& context)
{
    PassThrough(context);
    return true;
}

} // namespace Kestova::dsp
