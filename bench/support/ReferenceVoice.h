#pragma once

// The benchmarks' yardstick for one synthesizer voice: the least a sustained subtractive voice
// costs. One polyBLEP saw, one TPT state-variable low-pass, one linear-attack/exponential ADSR,
// written plainly (no vectorising, no tables) so that an engine voice reads as a multiple of it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ZephBench {

struct ReferenceVoice
{
    double phase = 0.0;
    double increment = 0.0;
    float s1 = 0.0f, s2 = 0.0f; // filter integrator states
    float g = 0.0f, k = 1.41421356f;
    float attack = 0.0f; // envelope rise per sample
    float env = 0.0f;
    bool gate = true;

    // hz: saw pitch; cutoff in Hz; sampleRate in Hz.
    void Start(float hz, float cutoff, float sampleRate)
    {
        increment = hz / sampleRate;
        g = std::tan(3.14159265f * cutoff / sampleRate);
        attack = 1.0f / (0.005f * sampleRate);
    }

    static float Blep(double t, double dt)
    {
        if (t < dt) {
            t /= dt;
            return static_cast<float>(t + t - t * t - 1.0);
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return static_cast<float>(t * t + t + t + 1.0);
        }
        return 0.0f;
    }

    // Adds the voice to out[0..frames).
    void Render(float* out, std::uint32_t frames)
    {
        constexpr float decay = 0.9995f, sustain = 1.0f, release = 0.9990f;
        for (std::uint32_t f = 0; f < frames; ++f) {
            const float saw = static_cast<float>(2.0 * phase - 1.0) - Blep(phase, increment);
            phase += increment;
            if (phase >= 1.0)
                phase -= 1.0;
            const float v1 = (g * (saw - s2) + s1) / (1.0f + g * (g + k));
            const float v2 = s2 + g * v1;
            s1 = 2.0f * v1 - s1;
            s2 = 2.0f * v2 - s2;
            if (gate)
                env = env < 1.0f ? std::min(env + attack, 1.0f) : sustain + (env - sustain) * decay;
            else
                env *= release;
            out[f] += v2 * env;
        }
    }
};

// A chord of reference voices a minor third apart from C2, cutoff 8 kHz, mixed into one buffer.
class ReferenceVoices
{
public:
    ReferenceVoices(std::uint32_t count, float sampleRate) : mVoices(count)
    {
        for (std::uint32_t v = 0; v < count; ++v)
            mVoices[v].Start(65.4f * std::pow(2.0f, static_cast<float>(3 * v) / 12.0f), 8000.0f, sampleRate);
    }

    // Clears out[0..frames) and mixes every voice into it.
    void Render(float* out, std::uint32_t frames)
    {
        std::fill_n(out, frames, 0.0f);
        for (ReferenceVoice& voice : mVoices)
            voice.Render(out, frames);
    }

private:
    std::vector<ReferenceVoice> mVoices;
};

} // namespace ZephBench
