#pragma once

#include "engine/framework/UnitModule.h"
#include "engine/fx/PassThrough.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// Stereo chorus of up to three modulated voices. Inputs: 0 left, 1 right (optional), 2 mix
// modulation, 3 LFO-rate modulation, 4 feedback modulation. Until the voices are in, audio
// passes through unchanged.
class Chorus : public UnitModule
{
public:
    enum Index : std::uint32_t {
        kDryWet, kDelay, kDepth, kFreq, kFeedback, kFBPolarity, kStereoMode, kVoices, kLFOShape,
        kMidiSync, kRateSyncedType, kRateSynced, kLPFfc, kHPFfc, kLPFOn, kHPFOn, kParameterCount
    };
    static constexpr std::uint32_t kMaxVoices = 3; // voice LFOs and line pairs that exist
    static constexpr std::uint32_t kSyncedRateCount = 9; // entries of the LFOs' synced-rate table

    explicit Chorus(std::string name = "Chorus");

    // The voice count in use: the plain "Voices" limited to the voices that exist. An owner may
    // declare more values than that (the flanger declares 8).
    std::uint32_t GetVoiceCount();

protected:
    void OnSampleRateChanged(float sampleRate) override { mRate.Set(sampleRate); }
    void OnReset(bool) override {}
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
};

} // namespace Kestova::dsp
