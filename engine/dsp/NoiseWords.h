#pragma once

#include <cstdint>

namespace Kestova::dsp {

// The two 32-bit words of the noise generator that every oscillator of every voice draws
// from, in processing order. Also the source of the oscillators' random start phases.
// Owned by the oscillator section; only ever touched on the audio thread.
struct NoiseWords
{
    static constexpr std::uint32_t kInitialA = 0x67452301u;
    static constexpr std::uint32_t kInitialB = 0xEFCDAB89u;

    std::uint32_t a = kInitialA;
    std::uint32_t b = kInitialB;

    // Answers word b as a signed integer, then advances (a ^= b, b += a, wrapping).
    std::int32_t Next()
    {
        const auto sample = static_cast<std::int32_t>(b);
        a ^= b;
        b += a;
        return sample;
    }

    // A phase in [0, 1) from word b (b x 2^-31 as a signed value, plus 1 when negative),
    // then advances.
    float NextPhase()
    {
        float phase = static_cast<float>(Next()) * 4.656612873e-10f; // 2^-31
        if (phase < 0.0f)
            phase += 1.0f;
        // Rounding can land on 1 (b near 2^31, or a tiny negative value): keep [0, 1).
        return phase < 1.0f ? phase : 0.0f;
    }
};

} // namespace Kestova::dsp
