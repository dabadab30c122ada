#pragma once

#include "engine/voice/filter/FilterNonlinearities.h"

// The two circuits of the voice filter as discretised component networks, one step at the
// oversampled rate F. Node voltages are in volts, currents in amperes; the constants fold the
// component values with the trapezoidal/backward-Euler companion models of the capacitors, so
// they depend on F alone and are computed once per sample-rate change.
namespace Kestova::Processor::FilterCircuit {

// ---- Two-pole state-variable circuit ------------------------------------------------------

// Rate constants of the two-pole circuit: g1..g23 for the resonance path (op-amp stages and the
// diode limiter) and h4, h5 for the output coupling capacitor.
struct TwoPoleConstants
{
    float g1, g2, g3, g4, g5, g6, g7, g8, g9, g10, g11, g12, g13, g14, g15, g16, g17, g18, g19, g20, g21, g22, g23;
    float h4, h5;

    static TwoPoleConstants ForRate(double stepRate);
};

// Values that follow the cutoff and resonance, one set per output sample.
struct TwoPoleControl
{
    float c0; // integrator memory term
    float c1; // integrator input term (current to volts)
    float r; // resonance resistance ratio
    float p; // resonance offset on the second integrator
};

struct TwoPoleState
{
    float va, vb; // op-amp outputs
    float sA, sB, sC; // reactive states of the resonance network
    float u1, u2; // integrators
    float o; // output coupling capacitor: the last output
};

inline float TwoPoleResistance(float w)
{
    const float f = 1e-4f - (6.6e-5f * w + 3.3e-5f) * w;
    return 0.0022626414f * f / (f + 0.00012402276f);
}

// One oversampled step; answers the output coupling's voltage. Always inlined into the block
// loop, so that the state stays in registers from step to step. Fused: see
// FilterNonlinearities::Sixth (the same bits either way).
template <int Level, bool Fused = false>
[[gnu::always_inline]] inline float TwoPoleStep(const TwoPoleConstants& k, const TwoPoleControl& c, TwoPoleState& s, float x)
{
    using FilterNonlinearities::Omega;
    using FilterNonlinearities::Saturate;
    using FilterNonlinearities::Sixth;

    // Resonance network with the diode current solved in closed form.
    const float hc = k.g7 * s.sC;
    const float p = ((k.g8 * s.sB + hc) * k.g2 + s.sC) * k.g11;
    const float q = k.g15 * s.va + p + k.g12;
    float m = ((k.g4 * p + s.sB) * k.g5 + s.sA) * k.g16 + k.g17 * s.va + k.g19;
    const float d = k.g20 * m + k.g4 * q + s.sB + k.g21;
    // The diode's argument 21.952932 sigma d (sigma the sign of d: 1, -1 or 0), computed as
    // 21.952932 |d|: equal to the bit, as (21.952932 sigma) is exact and rounding is symmetric;
    // a zero d gives g23 with either sign of |d|, and a NaN d makes the diode function 0 whatever
    // its sign bit, so |d| may be the magnitude. The product with sigma is the current itself
    // or its negation for d != 0 (where it is never NaN) and the product with 0 otherwise.
    const float current =
        Omega<Level>(21.952932f * FilterNonlinearities::Magnitude(d) + k.g23) * k.g22 - 2.52e-9f;
    const float diode = d > 0.0f ? current : (d < 0.0f ? -current : current * 0.0f);
    m += k.g18 * diode;
    const float n = m + 0.65f;
    const float t = (k.g14 * n + k.g13 * diode + q) * k.g4 + k.g3 * n + s.sB;
    s.sA = (m - (t + 0.44032258f)) * k.g5;
    s.sB = (t - n) * k.g3;
    const float g = (k.g9 * s.va + k.g8 * (t + 0.44032258f) + hc + k.g10) * k.g2 + k.g1 * s.va + s.sC;
    s.sC = (g - s.va) * k.g1;
    const float e = g + 0.07185929f;

    // Input stage, then the two integrators with their op-amp output limits.
    const float y1 = Saturate<Level>(
        (1.0989011e-5f * s.vb + x - 0.01610018f * e * c.r + 2.2222223e-6f * e - 6.5087304e-5f) * 15151.516f +
        0.09242424f);
    const float i1 = 7.4999996e-5f - 6e-5f * y1 + 1e-5f * n - 1.3e-5f;
    s.u1 = c.c0 * s.u1 + c.c1 * i1;
    s.va = 6.0f * Saturate<Level>(Sixth<Fused>(s.u1) + 10.400001f) + 7.5f;
    const float i2 = 1e-5f * s.va - 6.5e-6f;
    s.u2 = c.c0 * s.u2 + c.c1 * i2;
    const float vbBefore = s.vb;
    s.vb = 6.0f * Saturate<Level>(Sixth<Fused>(s.u2 + c.p)) + 7.5f;

    // The output coupling capacitor passes the change of vb, with the last output as its state:
    // out = h4 out' + h5 (vb - vb'). (The same filter as out = h5 vb + o, o = h4 out - h5 vb, whose
    // state sits near -h5 vb, some volts, and stops a decay once a step falls under its float
    // step: a voice then held an offset for ever.)
    const float out = k.h4 * s.o + k.h5 * (s.vb - vbBefore);
    s.o = out;
    return out;
}

// ---- Four-pole transconductance cascade ---------------------------------------------------

// Rate constants of the four-pole circuit: the stage capacitor term and the output network.
struct FourPoleConstants
{
    float capacitor; // stage capacitor term, 1.31 F
    float h0, h1, h2, h3;

    static FourPoleConstants ForRate(double stepRate);
};

struct FourPoleControl
{
    float q; // global feedback gain
    float pA, pB, pI, pC, j;
    float bias[4]; // the four stages differ slightly
};

struct FourPoleState
{
    float s[4];
    float z[4];
    float o1, o2; // output network, driven by the change of the last stage's output
    float fb; // feedback into the first stage
    float y; // the last stage's last output
};

template <int Level, bool Fused = false>
[[gnu::always_inline]] inline float FourPoleStep(const FourPoleControl& c, const FourPoleConstants& k, FourPoleState& s, float x)
{
    using FilterNonlinearities::Saturate;
    using FilterNonlinearities::Sixth;

    float drive = (x - s.fb) * 100000.0f;
    float y = 0.0f;
    for (int stage = 0; stage < 4; ++stage) {
        const float a = c.pB * s.z[stage] + c.pA * s.s[stage];
        y = 6.0f * Saturate<Level>(Sixth<Fused>(c.j * a + c.pC * drive + c.bias[stage])) + 7.5f;
        s.z[stage] = y + drive;
        s.s[stage] = c.pI * s.z[stage] + a;
        drive = 1.098901f * y - 7.60453f;
    }
    // The output network blocks DC: its numerator h2 + h3/z - h1/z^2 is (1 - 1/z)(h2 + h1/z), so
    // it runs on the change of y, and its states hold only what passes (not -h1 y, some volts,
    // whose float step stopped a decay once the step in question fell under it).
    const float dy = y - s.y;
    s.y = y;
    const float out = k.h2 * dy + s.o1;
    s.o1 = k.h0 * out + k.h1 * dy + s.o2;
    s.o2 = k.h1 * out;
    s.fb = c.q * out;
    return out;
}

} // namespace Kestova::Processor::FilterCircuit
