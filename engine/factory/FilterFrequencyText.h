#pragma once

#include <cstddef>

namespace Kestova::Processor {

// The filter cutoff shown to the user for the normalized "Freq" value, in Hz: the four-pole
// topology (selected when the normalized "4PoleMode" is at least 0.5) has its own curve, capped
// at 3 x 5835.681 Hz.
float FilterFrequencyHz(float freqNormalized, float fourPoleModeNormalized);

// Writes "<frequency with one decimal> Hz" into text (size bytes, always zero-terminated when
// size is not 0). Used for the host's tooltip of the filter's "Freq" parameter.
void FormatFilterFrequencyText(float freqNormalized, float fourPoleModeNormalized, std::size_t size, char* text);

} // namespace Kestova::Processor
