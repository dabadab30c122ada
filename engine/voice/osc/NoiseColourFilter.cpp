#include "engine/voice/osc/NoiseColourFilter.h"

#include <algorithm>
#include <cmath>

namespace Kestova::Processor {

void NoiseColourFilter::SetSampleRate(float sampleRate)
{
    const float r = sampleRate;
    const float d = 3.5f * r * r + 879.646f * r + 2708219.3f;
    h1 = 3.5f * r * r / d;
    h2 = (7.0f * r + 879.64594f) * r / d;
    // Corner at 15 kHz, pre-warped: tan(pi x 15000 / rate). Below 33.3 kHz that corner would
    // reach 0.45 of the rate, where the tangent grows without bound and then turns negative
    // (an unstable filter); the corner is held at 0.45 of the rate there.
    const float corner = std::min(15000.0f, 0.45f * r);
    const float t = std::tan(3.14159265f * corner / r);
    const float g = 1.0f / (0.9f * t * t + t + 0.9f);
    l0 = 0.9f * t * t * g;
    l1 = 1.8f * (1.0f - t * t) * g;
    l2 = (t - 0.9f - 0.9f * t * t) * g;
}

void NoiseColourFilter::FlushTiny()
{
    constexpr float kTiny = 1e-20f;
    for (float* state : {&s0, &s1, &s2, &s3}) {
        if (*state < kTiny && *state > -kTiny)
            *state = 0.0f;
    }
}

} // namespace Kestova::Processor
