#pragma once

// Small pieces shared by the two LFOs: the shape formulas, the random source for sample and hold,
// and the fade-in curve. Header-only so the per-sample calls inline.

#include "engine/voice/env/FastPow2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Kestova::dsp::lfo {

// g wrapped into [0, 1); also for negative or huge arguments (a wild spread offset).
// In the usual cases the floor is known without computing it (the target has no rounding
// instruction, so it costs a conversion chain): 0 inside (0, 1), where g - 0 is g, and 1 inside
// [1, 2), where g - 1 is exact. A zero of either sign gives +0, as z - floor(z) does.
inline float Wrap01(float g)
{
    if (g > 0.0f && g < 1.0f)
        return g;
    if (g == 0.0f)
        return 0.0f;
    if (g >= 1.0f && g < 2.0f)
        return g - 1.0f;
    const float w = g - std::floor(g);
    return w < 1.0f ? w : 0.0f; // tiny negative g rounds up to exactly 1
}

inline float Triangle(float g)
{
    if (g < 0.25f)
        return 4.0f * g;
    if (g < 0.75f)
        return 2.0f - 4.0f * g;
    return 4.0f * g - 4.0f;
}

// ---- dsp::LFO shapes (g in [0, 1)) ----
inline float PlainSine(float g) { return std::sin(2.0f * std::numbers::pi_v<float> * g); }
inline float FallingRamp(float g) { return 1.0f - 2.0f * g; }
inline float RisingRamp(float g) { return 2.0f * g - 1.0f; }
inline float Square(float g) { return g < 0.5f ? 1.0f : -1.0f; }

// ---- Processor::LFO shapes ----
// A sine skewed by a first-order all-pole term.
inline float SkewedSine(float g)
{
    const float theta = 2.0f * std::numbers::pi_v<float> * g;
    return std::atan(0.15f * std::sin(theta) / (1.0f - 0.15f * std::cos(theta))) * 6.6666665f;
}

inline float SineTriangle(float g)
{
    return 0.39f * std::sin(2.0f * std::numbers::pi_v<float> * g) + 0.61f * Triangle(g);
}

inline float SineRamp(float g)
{
    return 0.17647061f * std::sin(2.0f * std::numbers::pi_v<float> * g) + (1.0f - 2.0f * g) * 1.0000001f;
}

inline constexpr float kLogBendScale = 0.14698306f; // 1 / ln 901: the bend ends at 1
inline constexpr float kRampScale = 0.6666667f;

// Rising ramp with a logarithmic bend, -1 at g = 0 to 1 at g = 1.
inline float LogRamp(float g)
{
    return (2.0f * g + std::log(900.0f * g + 1.0f) * kLogBendScale) * kRampScale - 1.0f;
}

// The rounded square: each half decays from its edge toward the droop level o, more at higher
// rates. The constants depend only on the rate, so they are computed once per block.
struct RoundedSquare
{
    float d = 0.0f; // decay per cycle
    float o = 0.0f; // droop level
    float t = 1.0f; // normaliser: the edge value is 1

    static constexpr float kMinRateHz = 1e-3f; // below this the edge is a step (d huge)

    static RoundedSquare ForRate(float rateHz)
    {
        const float f = rateHz > kMinRateHz ? std::min(rateHz, 1e6f) : kMinRateHz;
        RoundedSquare s;
        s.d = 33.333336f / f;
        const float e = std::exp(-s.d / 2.0f);
        s.o = 0.9f - 0.009f * f;
        s.t = 1.0f / (e * (1.0f - s.o) + s.o + 0.0005f);
        return s;
    }

    float operator()(float g) const
    {
        if (g < 0.5f)
            return (std::exp(-g * d) * (1.0f - o) + o + 0.001f * g) * t;
        const float h = g - 0.5f;
        return -(std::exp(-h * d) * (1.0f - o) + o + 0.001f * h) * t;
    }
};

// 32-bit xorshift; draws values in [-1, 1).
class XorShiftRandom
{
public:
    explicit XorShiftRandom(std::uint32_t seed) { Seed(seed); }

    // A zero state would stay zero forever: it is replaced by a fixed odd word.
    void Seed(std::uint32_t seed) { mState = seed != 0 ? seed : 0x9E3779B9u; }

    float Next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return static_cast<float>(static_cast<double>(mState) * (1.0 / 4294967296.0) * 2.0 - 1.0);
    }

private:
    std::uint32_t mState = 1;
};

// Fade-in gain at fade position p (0..1): (e^(10 p) - 1) / (e^10 - 1), with 2^z from the
// envelopes' fast power. Clamped to [0, 1] so that a block reaching past the end never overshoots.
inline float FadeCurve(float p)
{
    const float q = std::clamp(p, 0.0f, 1.0f);
    const float gain = (FastPow2(14.42695f * q) - 1.0f) * (1.0f / 22025.5f);
    return std::clamp(gain, 0.0f, 1.0f);
}

// Levels below this are silence; flushing keeps subnormals out of the modulation paths.
inline float FlushTiny(float v)
{
    return std::fabs(v) >= 1e-30f ? v : 0.0f;
}

} // namespace Kestova::dsp::lfo
