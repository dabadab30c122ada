#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/fx/LfoStandIn.h"
#include "engine/fx/PassThrough.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// Chain of 2-12 first-order allpass stages per channel with feedback and an LFO-swept corner.
// Indices 0-21 are the LFO member's, 22-28 the phaser's own. Inputs: 0, 1 audio; 2 "Gain", 3 LFO
// rate, 4 "Feedback" modulation, 5 corner offset. Until the stages are in, audio passes through
// unchanged.
class Phaser : public ModuleContainer<LfoStandIn>
{
public:
    enum Own : std::uint32_t {
        kGain = LfoStandIn::kParameterCount, kFreq, kNPoles, kFeedback, kLFOAmount, kStereo, kLFOWaveform,
        kParameterCount
    };
    static constexpr std::uint32_t kWaveformCount = 6;

    explicit Phaser(std::string name = "Phaser");

    LfoStandIn& GetLfo() { return GetMember<0>(); }

protected:
    void OnSampleRateChanged(float sampleRate) override { mRate.Set(sampleRate); }
    void OnReset(bool) override {}
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
};

} // namespace Kestova::dsp
