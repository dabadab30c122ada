#pragma once

namespace Kestova::Processor::OscResiduals {

// Two-sample polynomial corrections that band-limit the oscillators' discontinuities. t is a
// distance from the event in (oversampled) steps, 0 to 2; both sides of an event are
// corrected, each by half the jump. The nesting order is part of the sound: keep it.

// Integral of the band-limited step: 0 at t = 0, 1 at t = 2.
inline float StepIntegral(float t)
{
    return t * (1.2420912f + t * (0.082739435f + t * (-0.7522737f + t * (0.37992996f - t * (0.0577479f + 0.00043589083f * t)))));
}

// Step residual: -1 at the event, 0 two steps away.
inline float Step(float t)
{
    return StepIntegral(t) - 1.0f;
}

// Ramp residual (for slope changes): 0.9934698 at the event, 0 two steps away.
inline float Ramp(float t)
{
    return t * (-2.0002599f +
                t * (1.2422527f +
                     t * (0.055166792f + t * (-0.37618575f + t * (0.15199174f - t * (0.019251801f + 0.00012455643f * t)))))) +
           0.9934698f;
}

// Distances and the increment of one oscillator for one step; an event at phase distance d is
// near when 0 <= d < 2 increments, and only near events cost a polynomial.
struct Near
{
    float increment;
    float inverse; // 1 / increment, 0 when the oscillator is stopped

    bool Is(float distance) const { return distance >= 0.0f && distance < 2.0f * increment; }
    float StepAt(float distance) const { return Is(distance) ? Step(distance * inverse) : 0.0f; }
    float RampAt(float distance) const { return Is(distance) ? Ramp(distance * inverse) : 0.0f; }
};

} // namespace Kestova::Processor::OscResiduals
