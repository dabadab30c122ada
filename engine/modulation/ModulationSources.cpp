/*
 * Turns a voice's pitch into its key source value by way of a note number, a table frequency and a
 * fast logarithm, and stores it in the matrix only when it differs.
 */
#include "engine/modulation/ModulationSources.h"

#include <array>
#include <bit>
#include <cmath>

namespace Kestova::Processor {

namespace {

const std::array<float, 128>& NoteFrequencies()
{
    static const std::array<float, 128> table = [] {
        std::array<float, 128> hz{};
        for (int n = 0; n < 128; ++n)
            hz[static_cast<std::size_t>(n)] = static_cast<float>(440.0 * std::exp2((n - 69) / 12.0));
        return hz;
    }();
    return table;
}

// log2 within about 1e-4: the exponent from the bit pattern, the mantissa by a rational fit.
float FastLog2(float x)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    // Forces the exponent so the mantissa lies in 0.5..1; this holds only for positive normal x,
    // as the table supplies.
    const float mantissa = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F000000u);
    return static_cast<float>(bits) * 1.1920929e-7f - 124.22552f - 1.4980303f * mantissa -
           1.72588f / (0.35208872f + mantissa);
}

} // namespace

float KeySourceValue(float pitchSemitones)
{
    const float rounded = std::isfinite(pitchSemitones) ? std::round(pitchSemitones) : 0.0f;
    // Clamping before the cast keeps the index inside the table.
    const int note = rounded <= 0.0f ? 0 : rounded >= 127.0f ? 127 : static_cast<int>(rounded);
    const float x = NoteFrequencies()[static_cast<std::size_t>(note)] * 0.003822256f; // f / 261.6256
    float k = 12.0f * FastLog2(x) + 60.0f;
    // Note 69 gives about 69, so about 0.15 below; note 127 is cut to 120, giving 1.
    k = k < 0.0f ? 0.0f : k > 120.0f ? 120.0f : k;
    return 2.0f * k / 120.0f - 1.0f;
}

bool WriteKeySource(Modulations& matrix, std::uint32_t v, float pitchSemitones)
{
    if (v >= Modulations::kVoiceCount)
        return false;
    const float value = KeySourceValue(pitchSemitones);
    float* slot = matrix.VoiceSourceSlot(v, kSourceKey);
    // Bends rounding to the same note repeat the identical float, so nothing is recomputed.
    if (*slot == value)
        return false;
    *slot = value;
    // The key is not a continuous source, so the matrix learns of the write only through this
    // mark.
    matrix.MarkSourcesChanged(1u << kSourceKey);
    return true;
}

} // namespace Kestova::Processor
