#pragma once

#include <cstdint>

namespace Kestova::dsp {

// Low-pass run at the oversampled rate before every factor-th sample is kept: eight
// second-order sections with numerators (1, b, 1), unity gain at DC, flat to about 0.4 of the
// output rate and about -80 dB from 0.55 of it.
struct DecimatorCoefficients
{
    static constexpr int kSections = 8;
    float g; // input gain
    float b[kSections];
    float c[kSections];
    float d[kSections];
};

// The coefficient row for an oversampling factor of 2 to 8; nullptr for any other factor
// (1 needs no decimator).
const DecimatorCoefficients* GetDecimatorCoefficients(std::uint32_t factor);

// Running state of one decimator (two floats per section).
struct DecimatorState
{
    float p[DecimatorCoefficients::kSections] = {};
    float q[DecimatorCoefficients::kSections] = {};

    void Clear()
    {
        for (int k = 0; k < DecimatorCoefficients::kSections; ++k)
            p[k] = q[k] = 0.0f;
    }

    // Zeroes states too small to matter, so that a silent input never leaves the cascade
    // computing on subnormal numbers. Called once per block.
    void FlushTiny()
    {
        // Selects, not branches: the fixed-length loops vectorise.
        constexpr float kTiny = 1e-20f;
        for (int k = 0; k < DecimatorCoefficients::kSections; ++k)
            p[k] = (p[k] < kTiny && p[k] > -kTiny) ? 0.0f : p[k];
        for (int k = 0; k < DecimatorCoefficients::kSections; ++k)
            q[k] = (q[k] < kTiny && q[k] > -kTiny) ? 0.0f : q[k];
    }
};

// Filters one sample at the oversampled rate.
inline float Decimate(const DecimatorCoefficients& coefficients, DecimatorState& state, float input)
{
    float x = input * coefficients.g;
    for (int k = 0; k < DecimatorCoefficients::kSections; ++k) {
        const float y = x + state.p[k];
        state.p[k] = coefficients.b[k] * x + coefficients.c[k] * y + state.q[k];
        state.q[k] = x + coefficients.d[k] * y;
        x = y;
    }
    return x;
}

// Filters `count` samples in place, exactly as `count` calls of Decimate would, sample for
// sample. Faster: the eight sections work side by side on successive samples.
void DecimateBlock(const DecimatorCoefficients& coefficients, DecimatorState& state, float* samples,
                   std::uint32_t count);

// The same for two independent channels of the same length, filtered together.
void DecimateBlock(const DecimatorCoefficients& coefficients, DecimatorState& state1, float* samples1,
                   DecimatorState& state2, float* samples2, std::uint32_t count);

// Lanes one vector kernel fills (AVX); the stride of DecimateLanes is a multiple of this.
inline constexpr std::uint32_t kDecimatorLaneWidth = 8;

// Filters `channels` independent channels side by side, one channel per vector lane (eight
// with AVX, see dsp::UseAvx, else four): sample s of channel c is samples[s x stride + c] and
// its state is *states[c]. Every channel ends exactly as `count` calls of Decimate leave it,
// bit for bit. `stride` is a multiple of kDecimatorLaneWidth of at least `channels`; the columns
// from `channels` up to the next multiple of kDecimatorLaneWidth are scratch (overwritten).
void DecimateLanes(const DecimatorCoefficients& coefficients, DecimatorState* const* states,
                   std::uint32_t channels, float* samples, std::uint32_t stride, std::uint32_t count);

} // namespace Kestova::dsp
