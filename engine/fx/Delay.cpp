#include "engine/fx/Delay.h"

#include "basictools/math/mapping/PotardMapping.h"

#include <algorithm>

namespace Kestova::dsp {

Delay::Delay(std::string name)
    : UnitModule(std::move(name), 10, 2,
                 {"DelayTimeMs", "Feedback", "Wet", "HPFreq", "LPFreq", "StereoWidth", "StereoWidthPP", "StereoMode",
                  "MidiSync", "RateSyncedType", "DelayTimeSynced", "DelayFineMs", "VibratoMaxAmount"})
{
    InitParameter(kDelayTimeMs, MappingTools::kMappingLinear, 1.0f, 2000.0f, 0.0f, 0.5f, false);
    SetParameterDiscreteRange(kStereoMode, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRateSyncedType, 3, 0.0f, 1.0f);
    SetParameterDiscreteRange(kDelayTimeSynced, static_cast<std::uint32_t>(kSyncedWholeNotes.size()), 0.0f, 1.0f);
    SetPlainParameter(kDelayFineMs, 0.0f);
    InitParameter(kVibratoMaxAmount, MappingTools::kMappingLinear, 0.0f, 100.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kVibratoMaxAmount, 100.0f);
}

void Delay::OnSampleRateChanged(float sampleRate)
{
    mRate.Set(sampleRate);
    const float widest = Parameter(kStereoWidth).mUpperBound;
    const float longestSeconds = std::max(Parameter(kDelayTimeMs).mUpperBound, kLongestTimeMs) * 0.001f;
    const auto limitA = static_cast<std::int32_t>(longestSeconds * sampleRate);
    const auto limitB = static_cast<std::int32_t>((1.0f + std::max(widest, 0.0f)) * longestSeconds * sampleRate);
    mLineA.Resize(limitA + 10);
    mLineB.Resize(limitB + 10);
}

void Delay::OnReset(bool)
{
    mLineA.Clear();
    mLineB.Clear();
}

bool Delay::DoProcess(const ProcessContext& context)
{
    PassThrough(context);
    return true;
}

} // namespace Kestova::dsp
