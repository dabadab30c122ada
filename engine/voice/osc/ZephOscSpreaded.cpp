#include "engine/voice/osc/ZephOscSpreaded.h"

#include <array>

namespace Kestova::Processor {

namespace {

constexpr std::int32_t kKindLinear = 1;
constexpr std::int32_t kKindBipolarExponential = 5;

} // namespace

ZephOscSpreaded::ZephOscSpreaded()
    : ModuleSpreader("Osc", std::array<SpreadTarget, 2>{SpreadTarget{ZephOsc::kFreq1, 0}, SpreadTarget{ZephOsc::kFreq2, 1}})
{
    static_assert(kParameterCount == 25);
    // Key pitch in octaves around the oscillators' base note.
    InitParameter(ZephOsc::kKeyCV1, kKindLinear, -2.0f, 9.0f, 1.0f, 0.5f, false);
    InitParameter(ZephOsc::kKeyCV2, kKindLinear, -2.0f, 9.0f, 1.0f, 0.5f, false);
    SetParameterDiscreteRange(ZephOsc::kVoiceIndex, kUnisonVoices, 0.0f, 1.0f);
    SetParameterDiscreteRange(ZephOsc::kUnisonNb, kUnisonVoices, 1.0f, 1.0f);
    SetParameter(ZephOsc::kFenv, 0.5f);
    SetParameter(ZephOsc::kUnison, 1.0f);
    // The oscillator pitch spread is a few cents wide, far narrower than the global amount.
    InitParameter(kSpreadAmount1, kKindBipolarExponential, -0.03f, 0.03f, 1.0f, 0.5f, false);
    InitParameter(kSpreadAmount2, kKindBipolarExponential, -0.03f, 0.03f, 1.0f, 0.5f, false);
}

void ZephOscSpreaded::SetVoiceIndex(std::uint32_t index)
{
    SetPlainParameter(ZephOsc::kVoiceIndex, static_cast<float>(index % kUnisonVoices));
}

bool ZephOscSpreaded::ProcessInGroup(const dsp::ProcessContext& context, OscGroup& group)
{
    // Module::Process around the spreader's block, as for Process.
    if (!AcceptsChannels(context))
        return false;
    bool processed = false;
    if (context.mInputsNb == GetMaxInputs() && context.mOutputsNb == GetMaxOutputs() && context.mInputs != nullptr &&
        context.mOutputs != nullptr) {
        dsp::ProcessContext forA = context;
        forA.mInputsNb = ZephOsc::kInputCount;
        forA.mOutputsNb = ZephOsc::kOutputCount;
        if (!IsActive()) {
            processed = group.Add(GetCopyA(), forA);
        } else {
            // The excesses ride on the shared inputs only until both copies have read them.
            dsp::ProcessContext forB;
            BeginActiveBlock(context, forA, forB);
            group.Add(GetCopyA(), forA);
            group.Add(GetCopyB(), forB);
            EndActiveBlock();
            processed = true;
        }
    }
    SetNeedsUpdate(false);
    return processed;
}

} // namespace Kestova::Processor
