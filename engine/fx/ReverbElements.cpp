#include "engine/fx/ReverbElements.h"

#include <algorithm>
#include <numbers>

namespace Kestova::dsp::reverb {

float LimitLowPassCutoff(float cutoff, float sampleRate)
{
    const float highest = 0.49f * sampleRate;
    if (!(cutoff >= 1.0f)) // NaN too
        return 1.0f;
    return std::min(cutoff, highest);
}

OnePoleCoefficients LowPassCoefficients(float cutoff, float sampleRate)
{
    const double fl = LimitLowPassCutoff(cutoff, sampleRate);
    const double k = 1.0 / std::tan(std::numbers::pi * fl / sampleRate);
    OnePoleCoefficients c;
    c.b0 = static_cast<float>(1.0 / (k + 1.0));
    c.b1 = c.b0;
    c.a1 = static_cast<float>((1.0 - k) / (k + 1.0));
    return c;
}

OnePoleCoefficients HighPassCoefficients(float cutoff, float sampleRate)
{
    const float fh = cutoff > 1e-3f ? cutoff : 1e-3f; // the range starts at 30 Hz; guards a division by 0
    const float k = 0.31830987f / fh * sampleRate;
    OnePoleCoefficients c;
    c.b0 = k / (k + 1.0f);
    c.b1 = -c.b0;
    c.a1 = (1.0f - k) / (k + 1.0f);
    return c;
}

} // namespace Kestova::dsp::reverb
