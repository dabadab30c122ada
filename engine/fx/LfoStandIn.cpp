/*
 * Registers the LFO's parameter names and writes zeros to its outputs, whatever the parameters
 * hold.
 */
#include "engine/fx/LfoStandIn.h"

#include <algorithm>

namespace Kestova::dsp {

// The names must keep the order of Index, which addresses them by position.
LfoStandIn::LfoStandIn(std::string name)
    : UnitModule(std::move(name), 2, 2,
                 {"Mode", "MidiSync", "RateUnSynced", "RateSynced", "RateSyncedType", "PhaseInit", "KbTracking",
                  "KbTrackingAmount", "KbTrackingFreq", "GateIn", "ControlRate", "SppHardFollow", "Swing", "Waveform",
                  "Amp", "Smooth", "SmoothRateLinked", "Fade", "Stereo", "StereoSpread", "SnHStereoMode", "Unipolar"})
{
}

bool LfoStandIn::DoProcess(const ProcessContext& context)
{
    // A null table or channel is skipped, and the call still returns true.
    for (std::uint32_t c = 0; c < context.mOutputsNb && context.mOutputs != nullptr; ++c)
        if (context.mOutputs[c] != nullptr)
            std::fill(context.mOutputs[c], context.mOutputs[c] + context.mFrames, 0.0f);
    return true;
}

} // namespace Kestova::dsp
