/*
 * Supplies one table of twelve descending step lengths, straight and triplet values interleaved,
 * built on the first call and returned by reference afterwards.
 */
#include "engine/synth/ParameterLayout.h"

namespace Kestova::Processor::ParameterLayout {

const std::vector<float>& ArpeggiatorClockRates()
{
    static const std::vector<float> rates{1.0f,          1.0f / 2.0f,  1.0f / 3.0f,  1.0f / 4.0f,
                                          1.0f / 6.0f,   1.0f / 8.0f,  1.0f / 12.0f, 1.0f / 16.0f,
                                          1.0f / 24.0f,  1.0f / 32.0f, 1.0f / 48.0f, 1.0f / 64.0f};
    return rates;
}

} // namespace Kestova::Processor::ParameterLayout
