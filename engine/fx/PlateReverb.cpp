#include "engine/fx/PlateReverb.h"

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::dsp {

PlateReverb::PlateReverb(std::string name)
    : ModuleContainer(std::move(name), 10, 2,
                      {"LPBandWith", "HPBandWith", "Wet", "EarlyON", "EarlySize", "EarlyMix", "InvertEarly",
                       "OutputGain", "MSMix", "SmoothTimeDelayCont"},
                      "")
{
    InitParameter(kMSMix, MappingTools::kMappingLinear, 0.0f, 0.5f, 0.0f, 0.5f, false);
    InitParameter(kOutputGain, MappingTools::kMappingLinear, -20.0f, 20.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kEarlyON, 0.0f);
    SetPlainParameter(kOutputGain, 0.0f);
    SetPlainParameter(kSmoothTimeDelayCont, 0.4f);
    SetParameter(kLPBandWith, 0.9995f);
    SetParameter(kHPBandWith, 0.0005f);
    SetParameter(kWet, 0.5f);
    SetPlainParameter(kMSMix, 0.5f);
    SetPlainParameter(kEarlySize, 1.0f);
    SetPlainParameter(kEarlyMix, 0.0f);
    SetPlainParameter(kInvertEarly, 0.0f);
}

bool PlateReverb::DoProcess(const ProcessContext& context)
{
    PassThrough(context);
    return true;
}

} // namespace Kestova::dsp
