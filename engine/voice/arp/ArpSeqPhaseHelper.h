#pragma once

#include "engine/voice/gen/IGenerator.h"

#include <vector>

namespace Kestova::dsp {

// The arpeggiator's step clock: a generator that renders no signal. One cycle is one step; its
// phase, cycle starts and cycle count are read from the work buffers after each block. Input 0
// modulates the rate once per block. Starts looping ("Mode" 1) and locked to the song position
// while the transport plays ("SppHardFollow" on); free rates span 0.1 to 50 steps per second.
class ArpSeqPhaseHelper : public IGenerator
{
public:
    static constexpr std::uint32_t kInputCount = 1;

    // The step lengths "RateSynced" chooses from, in whole notes: 1/2 down to 1/64.
    static const std::vector<float>& OwnSyncedRates();

    ArpSeqPhaseHelper();

protected:
    void RenderOutput(const ProcessContext& /*stepContext*/) override {}
};

} // namespace Kestova::dsp
