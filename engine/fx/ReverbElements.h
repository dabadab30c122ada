#pragma once

// Small building blocks of the plate reverb and its tank: modulation rows, tiny-value
// flushing, the one-pole input filters and the tank's Schroeder allpass. Audio thread only;
// nothing here allocates except DelayLine::Resize.

#include "engine/framework/ProcessContext.h"
#include "engine/fx/DelayLine.h"

#include <cmath>
#include <cstdint>

namespace Kestova::dsp::reverb {

// Reference rate of the tank's lengths and of the early-reflection taps, in Hz.
inline constexpr float kReferenceRate = 29761.0f;
// 1 / 29761, as the scale fs / 29761 is computed.
inline constexpr float kScalePerHertz = 3.360102e-5f;

// A modulation row counts when the context carries it, its pointer is set and the activity
// float stored just before its first sample is non-zero; only its first sample is used.
inline bool ModulationActive(const ProcessContext& context, std::uint32_t channel)
{
    return context.mInputsNb > channel && context.mInputs != nullptr && context.mInputs[channel] != nullptr &&
           context.mInputs[channel][-1] != 0.0f;
}

// Values this small (-480 dB) are set to 0 where they are stored, so that a decaying tail never
// reaches subnormal numbers, which are slow and which hosts do not always flush.
inline float FlushTiny(float x)
{
    return std::fabs(x) < 1e-24f ? 0.0f : x;
}

// Coefficients of a first-order section y = b0 x + z; z = b1 x - a1 y.
struct OnePoleCoefficients
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float a1 = 0.0f;
};

struct OnePoleState
{
    float z = 0.0f;

    float Process(const OnePoleCoefficients& c, float x)
    {
        const float y = c.b0 * x + z;
        z = FlushTiny(c.b1 * x - c.a1 * y);
        return y;
    }
};

// Bilinear low-pass prewarped at `cutoff` Hz. The cutoff is kept below 0.49 fs: past Nyquist
// the tangent changes sign and the pole leaves the unit circle.
OnePoleCoefficients LowPassCoefficients(float cutoff, float sampleRate);
// High-pass without prewarping: K = fs / (pi fh). Stable for every positive cutoff.
OnePoleCoefficients HighPassCoefficients(float cutoff, float sampleRate);
// The low-pass cutoff actually used: at most 0.49 fs, at least 1 Hz.
float LimitLowPassCutoff(float cutoff, float sampleRate);

// Schroeder allpass on its own line: z = line read at delay + offset, w = x - g z is written and
// g w + z is the result. `delay` and `fraction` follow the tank's size; `length` is the element's
// length in samples at the reference rate.
struct TankAllpass
{
    DelayLine line;
    float length = 0.0f;
    float coefficient = 0.0f;
    std::int32_t delay = 1;
    float fraction = 0.0f;

    // Resting path: integer delay, no interpolation.
    float Process(float x)
    {
        return Finish(x, line.At(delay));
    }

    // An offset in samples on top of the integer delay, read with interpolation `type`; a total
    // delay below one sample reads the newest sample.
    float Process(float x, float offset, std::int32_t type)
    {
        const float whole = std::floor(offset);
        const std::int32_t d = static_cast<std::int32_t>(whole) + delay;
        const float z = d < 1 ? line.At(1) : line.Read(d, offset - whole, type);
        return Finish(x, z);
    }

private:
    float Finish(float x, float z)
    {
        const float w = FlushTiny(x - coefficient * z);
        line.Write(w);
        return coefficient * w + z;
    }
};

// A plain delay of the tank (or a tap's position on a line): integer delay and its fraction.
struct TankDelay
{
    float length = 0.0f;
    std::int32_t delay = 0;
    float fraction = 0.0f;
};

} // namespace Kestova::dsp::reverb
