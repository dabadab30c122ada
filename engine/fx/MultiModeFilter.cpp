#include "engine/fx/MultiModeFilter.h"

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::dsp {

MultiModeFilter::MultiModeFilter(std::string name) : UnitModule(std::move(name), 5, 2, {"Wet", "Mode", "Freq", "Q", "Slope", "CombFreq"})
{
    InitParameter(kWet, MappingTools::kMappingLinear, 0.0f, 1.0f, 0.0f, 0.5f, false);
    SetParameterDiscreteRange(kMode, 5, 0.0f, 1.0f);
    InitParameter(kFreq, MappingTools::kMappingExponential, 20.0f, 20000.0f, 6.0f, 0.5f, false);
    InitParameter(kQ, MappingTools::kMappingExponential, 0.5f, 15.0f, 5.0f, 0.5f, false);
    SetParameterDiscreteRange(kSlope, 3, 12.0f, 12.0f);
    InitParameter(kCombFreq, MappingTools::kMappingExponential, 20.0f, 2000.0f, 6.0f, 0.5f, false);
}

void MultiModeFilter::OnReset(bool)
{
}

bool MultiModeFilter::DoProcess(const ProcessContext& context)
{
    PassThrough(context);
    return true;
}

} // namespace Kestova::dsp
