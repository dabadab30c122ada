#include "engine/fx/BitCrusher.h"

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::dsp {

BitCrusher::BitCrusher(std::string name) : UnitModule(std::move(name), 5, 2, {"Wet", "Bitdepth", "Downsample", "InGainCompensated", "StereoBC"})
{
    InitParameter(kInGainCompensated, MappingTools::kMappingLinear, -40.0f, 40.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kInGainCompensated, 0.0f);
    SetParameter(kStereoBC, 1.0f);
}

void BitCrusher::OnReset(bool)
{
}

bool BitCrusher::DoProcess(const ProcessContext& context)
{
    PassThrough(context);
    return true;
}

} // namespace Kestova::dsp
