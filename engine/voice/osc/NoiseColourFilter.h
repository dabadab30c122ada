#pragma once

namespace Kestova::Processor {

// The fixed colouring of the oscillators' white noise: a resonant second-order high-pass
// (about -17 dB at 50 Hz, +5 dB near 200 Hz, flat above 1 kHz) followed by a second-order
// low-pass at 15 kHz with Q 0.9, both in transposed direct form. Its coefficients depend on
// the rate only; the input gain h1 is applied by the caller with the noise gain.
struct NoiseColourFilter
{
    float h1 = 0.0f;
    float h2 = 0.0f;
    float l0 = 0.0f;
    float l1 = 0.0f;
    float l2 = 0.0f;
    float s0 = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;

    void SetSampleRate(float sampleRate);
    void Clear() { s0 = s1 = s2 = s3 = 0.0f; }
    // Zeroes the states once they are too small to hear, so that silence never decays into
    // subnormal numbers. Called once per block.
    void FlushTiny();
    // All states exactly 0: an input of 0 then gives 0 out.
    bool IsAtRest() const { return s0 == 0.0f && s1 == 0.0f && s2 == 0.0f && s3 == 0.0f; }

    float Process(float u)
    {
        const float y = u + s0;
        s0 = h2 * y - 2.0f * u + s1;
        s1 = u - h1 * y;
        const float v = l0 * y;
        const float z = v + s2;
        s2 = l1 * z + 2.0f * v + s3;
        s3 = l2 * z + v;
        return z;
    }
};

} // namespace Kestova::Processor
