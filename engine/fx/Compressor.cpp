#include "engine/fx/Compressor.h"

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::dsp {

Compressor::Compressor(std::string name) : UnitModule(std::move(name), 6, 2, {"Wet", "InGainCompensated", "InputGain", "OutputGain", "Attack", "Release", "Threshold", "Ratio", "KneeWidth", "Makeup", "StereoMode", "RMS", "OutGainReduction", "LevelMeasureSmoothAR", "LevelMeasureAtMs", "LevelMeasureReMs"})
{
    SetParameterDiscreteRange(kRMS, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kStereoMode, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kLevelMeasureSmoothAR, 2, 0.0f, 1.0f);
    InitParameter(kInGainCompensated, MappingTools::kMappingLinear, -36.0f, 36.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kInGainCompensated, 0.0f);
    InitParameter(kInputGain, MappingTools::kMappingLinear, -36.0f, 36.0f, 0.0f, 0.5f, false);
    InitParameter(kLevelMeasureAtMs, MappingTools::kMappingLinear, 0.01f, 1000.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kLevelMeasureAtMs, 0.1f);
    InitParameter(kLevelMeasureReMs, MappingTools::kMappingLinear, 0.01f, 1000.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kLevelMeasureReMs, 1.0f);
}

void Compressor::OnReset(bool)
{
}

bool Compressor::DoProcess(const ProcessContext& context)
{
    PassThrough(context);
    return true;
}

} // namespace Kestova::dsp
