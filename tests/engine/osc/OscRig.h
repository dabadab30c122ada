#pragma once

#include "../support/SoundKit.h"

#include "engine/dsp/NoiseWords.h"
#include "engine/voice/osc/ZephOsc.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

namespace ZephTest {

using Kestova::Processor::ZephOsc;
using Param = ZephOsc::Param;

// "KeyCV" plain value of a MIDI note: octaves above C1 (note 24).
inline float KeyCVOf(double midiNote)
{
    return static_cast<float>((midiNote - 24.0) / 12.0);
}

inline double HzOf(double midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

// One oscillator module at a rate, with its own seeded noise words, in a neutral set-up:
// A4 on both oscillators (osc 2 through "Freq2" 0), no tune, detune, modulation or unison,
// both levels 1, noise 0, sawtooth on both. Settings are normalized values, applied before the
// rate is set, so the reset that follows snaps every smoother to them.
struct OscRig
{
    using Setting = std::pair<Param, float>;

    Kestova::dsp::NoiseWords words;
    std::unique_ptr<ZephOsc> osc = std::make_unique<ZephOsc>("Osc");
    float rate;

    explicit OscRig(float sampleRate, std::initializer_list<Setting> settings = {}, std::uint32_t seed = 1)
        : rate(sampleRate)
    {
        words.a ^= seed * 0x9E3779B9u;
        words.b ^= seed * 0x85EBCA6Bu;
        osc->SetNoiseWords(&words);
        osc->SetPlainParameter(ZephOsc::kKeyCV1, KeyCVOf(69));
        osc->SetPlainParameter(ZephOsc::kKeyCV2, KeyCVOf(69));
        for (const auto& [param, value] : std::initializer_list<Setting>{
                 {ZephOsc::kFreq1, 0.5f}, {ZephOsc::kFreq2, 0.0f}, {ZephOsc::kMasterTune, 0.5f},
                 {ZephOsc::kDetune2, 0.5f}, {ZephOsc::kFenv, 0.5f}, {ZephOsc::kLevel1, 1.0f},
                 {ZephOsc::kLevel2, 1.0f}, {ZephOsc::kSaw1, 1.0f}, {ZephOsc::kSaw2, 1.0f}})
            osc->SetParameter(param, value);
        for (const auto& [param, value] : settings)
            osc->SetParameter(param, value);
        osc->SetSampleRate(sampleRate);
    }

    void SetKey(Param keyCV, double midiNote) { osc->SetPlainParameter(keyCV, KeyCVOf(midiNote)); }

    // At least `seconds` of the three outputs, after `settleBlocks` blocks thrown away.
    std::vector<Sound::Signal> Render(double seconds, std::uint32_t settleBlocks = 8, const Sound::Renderer::Fill& fill = {})
    {
        Sound::Renderer renderer(*osc, rate, ZephOsc::kInputCount, ZephOsc::kOutputCount);
        if (settleBlocks != 0)
            renderer.Render(settleBlocks, fill);
        return renderer.Render(Sound::Renderer::BlocksFor(seconds, rate), fill);
    }
};

} // namespace ZephTest
