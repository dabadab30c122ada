#pragma once

// Second-order low-pass and high-pass sections (Q of about 0.707) for filters that sit inside a
// feedback loop. Coefficients and states are double: at a low cutoff and a high sample rate the
// poles lie so close to z = 1 that single precision would detune or destabilise them.

#include "engine/fx/EffectInputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kestova::dsp {

struct BiquadCoefficients
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    // The cutoff is kept between kMinCutoffHz and 0.49 fs (NaN counts as the minimum), so the
    // section stays stable at every sample rate.
    static double UsableCutoff(double cutoff, double sampleRate)
    {
        const double high = kMaxCutoffRatio * sampleRate;
        if (!(cutoff > kMinCutoffHz))
            return std::min(kMinCutoffHz, high);
        return std::min(cutoff, high);
    }

    static BiquadCoefficients LowPass(double cutoff, double sampleRate)
    {
        const double w = 2.0 * std::numbers::pi * UsableCutoff(cutoff, sampleRate) / sampleRate;
        const double cosine = std::cos(w);
        const double n = 1.0 + std::sin(w) * kHalfBandwidth;
        BiquadCoefficients c;
        c.b0 = (1.0 - cosine) / 2.0 / n;
        c.b1 = (1.0 - cosine) / n;
        c.b2 = c.b0;
        c.a1 = -2.0 * cosine / n;
        c.a2 = (2.0 - n) / n;
        return c;
    }

    static BiquadCoefficients HighPass(double cutoff, double sampleRate)
    {
        const double w = 2.0 * std::numbers::pi * UsableCutoff(cutoff, sampleRate) / sampleRate;
        const double cosine = std::cos(w);
        const double n = 1.0 + std::sin(w) * kHalfBandwidth;
        BiquadCoefficients c;
        c.b0 = (1.0 + cosine) / 2.0 / n;
        c.b1 = -(1.0 + cosine) / n;
        c.b2 = c.b0;
        c.a1 = -2.0 * cosine / n;
        c.a2 = (2.0 - n) / n;
        return c;
    }

    static constexpr double kMinCutoffHz = 1.0;
    static constexpr double kHalfBandwidth = 0.70710355; // alpha = sin(w) x this
};

// Direct form I state.
struct BiquadState
{
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;

    double Run(const BiquadCoefficients& c, double x)
    {
        const double y = FlushTiny(c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void Clear() { *this = BiquadState(); }
};

} // namespace Kestova::dsp
