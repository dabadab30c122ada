#pragma once

#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The phaser's LFO member until the engine's general LFO joins the effects: the same 22
// parameter names in the same order (13 generator parameters, then the LFO's own 9), so that
// engine indices, names and stored values stay put when the real LFO takes its place. It
// writes silence to its outputs.
class LfoStandIn : public UnitModule
{
public:
    enum Index : std::uint32_t {
        kMode, kMidiSync, kRateUnSynced, kRateSynced, kRateSyncedType, kPhaseInit, kKbTracking, kKbTrackingAmount,
        kKbTrackingFreq, kGateIn, kControlRate, kSppHardFollow, kSwing, kWaveform, kAmp, kSmooth, kSmoothRateLinked,
        kFade, kStereo, kStereoSpread, kSnHStereoMode, kUnipolar, kParameterCount
    };

    explicit LfoStandIn(std::string name = "LFO");

protected:
    void OnSampleRateChanged(float) override {}
    void OnReset(bool) override {}
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;
};

} // namespace Kestova::dsp
