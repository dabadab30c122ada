/*
 * Narrows a contained chorus to one voice that starts with full negative feedback, and derives its
 * delay and depth from two parameters of its own. Those values are pushed on reset and when either
 * changes; the chorus then does all the audio work.
 */
#include "engine/fx/Flanger.h"

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::dsp {

Flanger::Flanger(std::string name) : ModuleContainer(std::move(name), 5, 2, {"MinDelay", "DepthFlanger"}, "Chorus")
{
    Chorus& chorus = GetChorus();
    chorus.InitParameter(Chorus::kDryWet, MappingTools::kMappingLinear, 0.0f, 1.0f, 0.0f, 0.5f, false);
    chorus.InitParameter(Chorus::kDelay, MappingTools::kMappingLinear, 0.0f, 30.0f, 0.0f, 0.5f, false);
    chorus.InitParameter(Chorus::kDepth, MappingTools::kMappingLinear, 0.0f, 10.0f, 0.0f, 0.5f, false);
    chorus.SetParameterDiscreteRange(Chorus::kVoices, kDeclaredVoiceValues, 1.0f, 1.0f);
    chorus.SetPlainParameter(Chorus::kVoices, 1.0f);
    chorus.InitParameter(Chorus::kFeedback, MappingTools::kMappingLinear, -1.0f, 1.0f, 0.0f, 0.5f, false);
    chorus.SetPlainParameter(Chorus::kFeedback, -1.0f);
    chorus.SetParameter(Chorus::kLPFOn, 1.0f);
    chorus.SetParameter(Chorus::kHPFOn, 1.0f);
}

void Flanger::ApplySweep()
{
    // Own parameters count from 0 after the chorus's, so index 16 becomes 0 and 17 becomes 1.
    const float minDelay = GetOwnPlain(kMinDelay - MemberParameterCount());
    const float depth = GetOwnPlain(kDepthFlanger - MemberParameterCount());
    Chorus& chorus = GetChorus();
    chorus.SetPlainParameter(Chorus::kDepth, depth);
    // The chorus delay is the middle of the sweep: 2 ms minimum with 3 ms depth gives 5 ms,
    // sweeping from 2 to 8.
    chorus.SetPlainParameter(Chorus::kDelay, minDelay + depth);
}

bool Flanger::UpdateParameters(const ProcessContext&)
{
    if (IsOwnChanged(kMinDelay - MemberParameterCount()) || IsOwnChanged(kDepthFlanger - MemberParameterCount()))
        ApplySweep();
    return true;
}

bool Flanger::DoProcess(const ProcessContext& context)
{
    return GetChorus().Process(context);
}

} // namespace Kestova::dsp
