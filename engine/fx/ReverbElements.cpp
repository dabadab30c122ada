/*
 * Computes the coefficients of the one-pole input filters and a four-lane AVX form of the
 * modulator offsets. LowPassCoefficients passes its cutoff through LimitLowPassCutoff first, so
 * the tangent stays positive. ModulatorOffsetsAvx leaves its last few phases to ModulatorOffsets.
 * Nothing here keeps state between calls.
 */
#include "engine/fx/ReverbElements.h"

#include "engine/fx/ReverbPhase.h"

#include <algorithm>
#include <cstring>
#include <numbers>

namespace Kestova::dsp::reverb {

float LimitLowPassCutoff(float cutoff, float sampleRate)
{
    const float highest = 0.49f * sampleRate;
    if (!(cutoff >= 1.0f)) // NaN too
        return 1.0f;
    // At 48000 Hz the ceiling is 23520, so a cutoff of 30000 becomes 23520.
    return std::min(cutoff, highest);
}

OnePoleCoefficients LowPassCoefficients(float cutoff, float sampleRate)
{
    const double fl = LimitLowPassCutoff(cutoff, sampleRate);
    // At a cutoff of a quarter of the sample rate the tangent is 1, so k = 1, b0 = b1 = 0.5 and a1
    // = 0. Gain at 0 Hz, (b0 + b1) / (1 + a1), is 1 for every k.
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
    // Opposite coefficients cancel a constant input, so the gain at 0 Hz is 0.
    c.b1 = -c.b0;
    c.a1 = (1.0f - k) / (k + 1.0f);
    return c;
}

// The attribute enables AVX for this function alone; call it only on a processor that has AVX.
[[gnu::target("avx")]] void ModulatorOffsetsAvx(const double* phases, double depth, float* out, std::uint32_t n)
{
    using Doubles4 = double __attribute__((vector_size(32)));
    using Words4 = std::uint64_t __attribute__((vector_size(32)));
    using Floats4 = float __attribute__((vector_size(16)));
    using Masks4 = std::int64_t __attribute__((vector_size(32)));
    using Lanes4 = std::int32_t __attribute__((vector_size(16)));
    // ModulatorOffsets' operations lane by lane: the product, its margin, the three roundings
    // and the range check; a lane that fails asks the library as there.
    std::uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Doubles4 phase;
        // Copying puts no alignment demand on the caller's array.
        std::memcpy(&phase, phases + i, sizeof phase);
        Doubles4 sine;
        detail::PhaseSinesOf<Doubles4, Words4>(phase, sine);
        const Doubles4 product = sine * depth;
        const Doubles4 margin =
            reinterpret_cast<Doubles4>(reinterpret_cast<Words4>(product) & 0x7FFFFFFFFFFFFFFFu) * 0x1p-40;
        const Floats4 value = __builtin_convertvector(product, Floats4);
        const Floats4 low = __builtin_convertvector(product - margin, Floats4);
        const Floats4 high = __builtin_convertvector(product + margin, Floats4);
        const Masks4 inRange = (phase > 0.0) & (phase <= kPhaseWrap);
        // Narrowing turns a 64-bit -1 into a 32-bit -1, so the masks still combine bit by bit.
        const Lanes4 good = (low == high) & __builtin_convertvector(inRange, Lanes4);
        if (good[0] & good[1] & good[2] & good[3]) {
            std::memcpy(out + i, &value, sizeof value);
            continue;
        }
        for (std::uint32_t l = 0; l < 4; ++l)
            out[i + l] = good[l] != 0 ? value[l] : static_cast<float>(std::sin(phases[i + l]) * depth);
    }
    // Takes the 0 to 3 phases left over: with n = 10, two groups run and this handles the last 2.
    ModulatorOffsets(phases + i, depth, out + i, n - i);
}

} // namespace Kestova::dsp::reverb
