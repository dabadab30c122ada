#pragma once

#include "engine/dsp/PositiveZero.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Kestova::dsp {

// A high-pass far below the lowest note, for the offsets that reach the output: a second-order
// Butterworth section at kCornerHz, run on the second difference of its input so that a held
// offset gives exact zeros. At 5 Hz a 20 Hz sine loses 0.02 dB, 2 Hz falls by 16 dB and 1 Hz by
// 28 dB (a one-pole at 2 Hz: 3 and 7 dB), so what a loud note start moves for a moment is gone
// within some 100 ms. A block of +0 input that leaves the state under the floor below ends the
// decay at exact zeros, so an output that went silent stays bit for bit silent.
class DcBlocker
{
public:
    static constexpr double kCornerHz = 5.0;
    static constexpr float kRestFloor = 1e-10f; // -200 dBFS

    void SetSampleRate(float rate)
    {
        if (!(rate > 0.0f)) {
            mB0 = 1.0;
            mA1 = 0.0;
            mA2 = 0.0;
            return;
        }
        const double w = 2.0 * std::numbers::pi * std::min(kCornerHz / rate, 0.25);
        const double alpha = std::sin(w) / std::numbers::sqrt2; // Q = 1 / sqrt 2
        const double a0 = 1.0 + alpha;
        mB0 = 0.5 * (1.0 + std::cos(w)) / a0;
        mA1 = -2.0 * std::cos(w) / a0;
        mA2 = (1.0 - alpha) / a0;
    }
    void Reset()
    {
        mInput1 = mInput2 = 0.0f;
        mOutput1 = mOutput2 = 0.0;
    }

    // In place over `frames` samples. True when the block was +0 at rest and so stays: with +0
    // state a block of +0 gives +0 at every sample (the products with +0 sum to +0), and the
    // samples and the state stay as they are.
    bool Process(float* x, std::uint32_t frames)
    {
        if (AtPositiveZero() && IsPositiveZero(x, frames))
            return true;
        float x1 = mInput1;
        float x2 = mInput2;
        double y1 = mOutput1;
        double y2 = mOutput2;
        bool silent = true;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float in = x[i];
            silent = silent && in == 0.0f;
            const double d = (static_cast<double>(in) - x1) - (static_cast<double>(x1) - x2);
            const double y = mB0 * d - mA1 * y1 - mA2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = y;
            x[i] = static_cast<float>(y);
        }
        if (silent && x2 == 0.0f && std::fabs(y1) < kRestFloor && std::fabs(y2) < kRestFloor)
            y1 = y2 = 0.0;
        mInput1 = x1;
        mInput2 = x2;
        mOutput1 = y1;
        mOutput2 = y2;
        return false;
    }

    bool AtRest() const { return mInput1 == 0.0f && mInput2 == 0.0f && mOutput1 == 0.0f && mOutput2 == 0.0f; }

private:
    bool AtPositiveZero() const
    {
        return IsPositiveZero(mInput1) && IsPositiveZero(mInput2) && IsPositiveZero(mOutput1) && IsPositiveZero(mOutput2);
    }

    // In double: so close to DC the section's poles sit about 1e-6 inside the unit circle, and
    // float rounding of its recursion would come out amplified as an offset of its own.
    double mB0 = 1.0;
    double mA1 = 0.0;
    double mA2 = 0.0;
    float mInput1 = 0.0f;
    float mInput2 = 0.0f;
    double mOutput1 = 0.0;
    double mOutput2 = 0.0;
};

} // namespace Kestova::dsp
