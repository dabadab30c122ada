#pragma once

#include "engine/dsp/PositiveZero.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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
        Store(silent, x1, x2, y1, y2);
        return false;
    }

    // Process on both blockers, left over `left` and right over `right`, side by side in the
    // two lanes of a double vector: each lane makes the same operations in the same order, so
    // every sample and state is what the two calls give. Answers each call's result.
    static std::array<bool, 2> ProcessPair(DcBlocker& leftBlocker, float* left, DcBlocker& rightBlocker, float* right,
                                           std::uint32_t frames)
    {
#if defined(__SSE2__)
        if ((leftBlocker.AtPositiveZero() && IsPositiveZero(left, frames)) ||
            (rightBlocker.AtPositiveZero() && IsPositiveZero(right, frames)))
            return {leftBlocker.Process(left, frames), rightBlocker.Process(right, frames)};
        const __m128d b0 = _mm_setr_pd(leftBlocker.mB0, rightBlocker.mB0);
        const __m128d a1 = _mm_setr_pd(leftBlocker.mA1, rightBlocker.mA1);
        const __m128d a2 = _mm_setr_pd(leftBlocker.mA2, rightBlocker.mA2);
        // The inputs held as doubles: a float converts exactly, as in the scalar expression.
        __m128d x1 = _mm_setr_pd(leftBlocker.mInput1, rightBlocker.mInput1);
        __m128d x2 = _mm_setr_pd(leftBlocker.mInput2, rightBlocker.mInput2);
        __m128d y1 = _mm_setr_pd(leftBlocker.mOutput1, rightBlocker.mOutput1);
        __m128d y2 = _mm_setr_pd(leftBlocker.mOutput2, rightBlocker.mOutput2);
        bool leftSilent = true;
        bool rightSilent = true;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float l = left[i];
            const float r = right[i];
            leftSilent = leftSilent && l == 0.0f;
            rightSilent = rightSilent && r == 0.0f;
            const __m128d in = _mm_cvtps_pd(_mm_setr_ps(l, r, 0.0f, 0.0f));
            const __m128d d = _mm_sub_pd(_mm_sub_pd(in, x1), _mm_sub_pd(x1, x2));
            const __m128d y = _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(b0, d), _mm_mul_pd(a1, y1)), _mm_mul_pd(a2, y2));
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = y;
            const __m128 out = _mm_cvtpd_ps(y);
            _mm_store_ss(left + i, out);
            _mm_store_ss(right + i, _mm_shuffle_ps(out, out, 1));
        }
        double x1s[2], x2s[2], y1s[2], y2s[2];
        _mm_storeu_pd(x1s, x1);
        _mm_storeu_pd(x2s, x2);
        _mm_storeu_pd(y1s, y1);
        _mm_storeu_pd(y2s, y2);
        leftBlocker.Store(leftSilent, x1s[0], x2s[0], y1s[0], y2s[0]);
        rightBlocker.Store(rightSilent, x1s[1], x2s[1], y1s[1], y2s[1]);
        return {false, false};
#else
        return {leftBlocker.Process(left, frames), rightBlocker.Process(right, frames)};
#endif
    }

    bool AtRest() const { return mInput1 == 0.0f && mInput2 == 0.0f && mOutput1 == 0.0f && mOutput2 == 0.0f; }

private:
    // The state after a processed block; a silent block that ends under the floor ends at rest.
    void Store(bool silent, float x1, float x2, double y1, double y2)
    {
        if (silent && x2 == 0.0f && std::fabs(y1) < kRestFloor && std::fabs(y2) < kRestFloor)
            y1 = y2 = 0.0;
        mInput1 = x1;
        mInput2 = x2;
        mOutput1 = y1;
        mOutput2 = y2;
    }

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
