#pragma once

namespace Kestova::dsp {

// The output amplifier's fixed asymmetric transfer curve: tanh for small values, a straight line
// through (1, 1) from T upward, and below zero a soft limiter that holds large negative values
// near -0.70. Coefficients are computed by SetParameters (set-up time only); Apply is per sample.
class SaturationCurve
{
public:
    struct Parameters
    {
        float top; // T: start of the linear top
        float offset; // b: offset of the negative limiter
        float gainDb; // G: slope of the negative limiter
        float blend; // c: half-width of the tanh-to-limiter blend
        float positiveCubic; // r: half-width of the small-signal cubic above 0 (0: none)
        float negativeCubic; // n: half-width of the small-signal cubic below 0 (0: none)
    };

    // Values at construction and the ones in force after every reset.
    static constexpr Parameters kConstructionParameters{0.09f, 0.85f, 13.67f, 0.03f, 0.08f, 0.08f};
    static constexpr Parameters kResetParameters{0.09f, 0.87f, 13.67f, 0.03f, 0.0f, 0.0f};

    SaturationCurve() { SetParameters(kConstructionParameters); }

    void SetParameters(const Parameters& parameters);
    const Parameters& GetParameters() const { return mParameters; }

    // y(v); a NaN gives 0.
    float Apply(float v) const;
    // The negative limiter alone, Lim(v).
    float Limiter(float v) const;
    // The top line's slope s (the line is s v + 1 - s).
    float TopSlope() const { return mTopSlope; }

private:
    struct Cubic // (p3 v + p2) v^2: through 0, matching tanh's value and slope at its anchor
    {
        float p3 = 0.0f;
        float p2 = 0.0f;
    };
    static Cubic CubicTowardTanhAt(float anchor);

    Parameters mParameters{};
    float mTopSlope = 0.0f;
    float mLimiterSlope = 0.0f; // a = 10^(G / 20)
    float mTanhFloor = 0.0f; // lo = c - b
    float mLimiterStart = 0.0f; // cc = -b - c
    float mLimiterScale = 0.0f; // d
    float mLimiterShift = 0.0f; // k
    float mTanhOffset = 0.0f; // tanh(b)
    Cubic mPositiveCubic;
    Cubic mNegativeCubic;
    // Hermite join from Lim at cc to tanh at lo, in powers of (v - cc).
    float mJoin0 = 0.0f;
    float mJoin1 = 0.0f;
    float mJoin2 = 0.0f;
    float mJoin3 = 0.0f;
};

} // namespace Kestova::dsp
