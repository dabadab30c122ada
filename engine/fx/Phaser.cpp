#include "engine/fx/Phaser.h"

namespace Kestova::dsp {

Phaser::Phaser(std::string name)
    : ModuleContainer(std::move(name), 6, 2, {"Gain", "Freq", "NPoles", "Feedback", "LFOAmount", "Stereo", "LFOWaveform"},
                      "LFO")
{
    SetParameterDiscreteRange(kNPoles, 6, 2.0f, 2.0f);
    SetParameterDiscreteRange(kLFOWaveform, kWaveformCount, 0.0f, 1.0f);
    LfoStandIn& lfo = GetLfo();
    lfo.SetParameter(LfoStandIn::kStereo, 1.0f);
    lfo.SetParameter(LfoStandIn::kControlRate, 1.0f);
    lfo.SetPlainParameter(LfoStandIn::kPhaseInit, 0.0f);
}

bool Phaser::DoProcess(const ProcessContext& context)
{
    PassThrough(context);
    return true;
}

} // namespace Kestova::dsp
