#pragma once

#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The slot's multimode filter: 1-3 state-variable stages (low/high/band-pass) or a feedback/feed-forward comb. Inputs: 0, 1 audio; 2-4 modulation of "Wet", "Freq" (or "CombFreq"), "Q". Until its sound is in, audio passes through unchanged.
class MultiModeFilter : public UnitModule
{
public:
    enum Index : std::uint32_t { kWet, kMode, kFreq, kQ, kSlope, kCombFreq, kParameterCount };

    explicit MultiModeFilter(std::string name = "MultiModeFilter");

protected:
    void OnSampleRateChanged(float sampleRate) override { mRate.Set(sampleRate); }
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
};

} // namespace Kestova::dsp
