#include "engine/fx/Chorus.h"

#include <cmath>

namespace Kestova::dsp {

Chorus::Chorus(std::string name)
    : UnitModule(std::move(name), 5, 2,
                 {"DryWet", "Delay", "Depth", "Freq", "Feedback", "FBPolarity", "StereoMode", "Voices", "LFOShape",
                  "MidiSync", "RateSyncedType", "RateSynced", "LPFfc", "HPFfc", "LPFOn", "HPFOn"})
{
    SetParameterDiscreteRange(kFBPolarity, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kVoices, 3, 1.0f, 1.0f);
    SetParameterDiscreteRange(kLFOShape, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRateSyncedType, 3, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRateSynced, kSyncedRateCount, 0.0f, 1.0f);
}

std::uint32_t Chorus::GetVoiceCount()
{
    const float voices = GetPlain(kVoices);
    if (!(voices >= 1.0f))
        return 1;
    return voices >= static_cast<float>(kMaxVoices) ? kMaxVoices : static_cast<std::uint32_t>(voices);
}

bool Chorus::DoProcess(const ProcessContext& context)
{
    PassThrough(context);
    return true;
}

} // namespace Kestova::dsp
