/*
 * Maps a normalized filter value to hertz on one of two exponential curves and prints it, so 0
 * outside four-pole mode reads "29.1 Hz".
 */
#include "engine/factory/FilterFrequencyText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Kestova::Processor {

float FilterFrequencyHz(float freqNormalized, float fourPoleModeNormalized)
{
    const float x = std::isfinite(freqNormalized) ? freqNormalized : 0.0f;
    // The cap takes hold only above about x = 1.69; x = 1 gives about 1415 Hz.
    if (fourPoleModeNormalized >= 0.5f)
        return std::min(0.9f * std::exp(3.65f * x - 4.9615383f), 3.0f) * 5835.681f;
    return std::exp(3.8550234f * x + 3.3703325f);
}

void FormatFilterFrequencyText(float freqNormalized, float fourPoleModeNormalized, std::size_t size, char* text)
{
    if (size == 0 || text == nullptr)
        return;
    const double hz = FilterFrequencyHz(freqNormalized, fourPoleModeNormalized);
    std::snprintf(text, size, "%.*lf Hz", 1, hz);
}

} // namespace Kestova::Processor
