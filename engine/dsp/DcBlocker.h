#pragma once

#include "engine/dsp/PositiveZero.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace Kestova::dsp {

// A one-pole high-pass far below the lowest note, for a steady offset: y[n] = x[n] - x[n-1] +
// r y[n-1], r = exp(-2 pi fc / rate). At 2 Hz a 20 Hz sine loses 0.04 dB and a steady offset
// falls to 1/e in 80 ms. A block of +0 input that leaves the state under the floor below ends
// the decay at exact zeros, so an output that went silent stays bit for bit silent.
class DcBlocker
{
public:
    static constexpr double kCornerHz = 2.0;
    static constexpr float kRestFloor = 1e-10f; // -200 dBFS

    void SetSampleRate(float rate)
    {
        mPole = rate > 0.0f ? static_cast<float>(std::exp(-2.0 * std::numbers::pi * kCornerHz / rate)) : 0.0f;
    }
    void Reset()
    {
        mInput = 0.0f;
        mOutput = 0.0f;
    }

    // In place over `frames` samples. True when the block was +0 at rest and so stays: at rest
    // (+0 state) a block of +0 gives +0 - +0 + r * +0 = +0 at every sample, and the samples and
    // the state stay as they are.
    bool Process(float* x, std::uint32_t frames)
    {
        if (IsPositiveZero(mInput) && IsPositiveZero(mOutput) && IsPositiveZero(x, frames))
            return true;
        float previous = mInput;
        float y = mOutput;
        bool silent = true;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float in = x[i];
            silent = silent && in == 0.0f;
            y = in - previous + mPole * y;
            previous = in;
            x[i] = y;
        }
        if (silent && std::fabs(y) < kRestFloor)
            y = 0.0f;
        mInput = previous;
        mOutput = y;
        return false;
    }

    bool AtRest() const { return mInput == 0.0f && mOutput == 0.0f; }

private:
    float mPole = 0.0f;
    float mInput = 0.0f;
    float mOutput = 0.0f;
};

} // namespace Kestova::dsp
