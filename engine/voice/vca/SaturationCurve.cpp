/*
 * Computes a piecewise transfer curve in two stages. SetParameters turns the settings into slopes,
 * two cubics and a join, and Apply picks one piece by testing v against the boundaries from the
 * top down. Apply reads what SetParameters writes, so the two must not run at the same time on
 * different threads.
 */
#include "engine/voice/vca/SaturationCurve.h"

#include <cmath>

namespace Kestova::dsp {

SaturationCurve::Cubic SaturationCurve::CubicTowardTanhAt(float anchor)
{
    Cubic cubic;
    // Zero would be a divisor below. The empty cubic is never evaluated, because its range in
    // Apply is empty too.
    if (anchor == 0.0f)
        return cubic;
    const double r = anchor;
    const double t = std::tanh(r);
    const double slope = 1.0 - t * t;
    // At r the cubic gives p3 r^3 + p2 r^2 = (r slope - 2t) + (3t - r slope) = t.
    cubic.p3 = static_cast<float>((r * slope - 2.0 * t) / (r * r * r));
    cubic.p2 = static_cast<float>((3.0 * t - r * slope) / (r * r));
    return cubic;
}

void SaturationCurve::SetParameters(const Parameters& parameters)
{
    mParameters = parameters;
    const double top = parameters.top;
    const double b = parameters.offset;
    const double c = parameters.blend;
    const double a = std::pow(10.0, parameters.gainDb / 20.0);
    // tanh(b * b) is below 1, so d is negative, and subtracting d times a tanh makes the limiter
    // rise with v.
    const double d = (std::tanh(b * b) - 1.0) / a;
    const double k = std::tanh((1.0 - a) * b) * d;
    mTopSlope = static_cast<float>((std::tanh(top) + 1.0) / (top + 1.0));
    mLimiterSlope = static_cast<float>(a);
    mTanhFloor = static_cast<float>(c - b);
    mLimiterStart = static_cast<float>(-b - c);
    mLimiterScale = static_cast<float>(d);
    mLimiterShift = static_cast<float>(k);
    mTanhOffset = static_cast<float>(std::tanh(b));
    mPositiveCubic = CubicTowardTanhAt(parameters.positiveCubic);
    mNegativeCubic = CubicTowardTanhAt(-parameters.negativeCubic);

    // Cubic Hermite from (cc, Lim(cc), Lim'(cc)) to (lo, tanh(lo), tanh'(lo)).
    const double x0 = -b - c;
    // The width h is 2c: b = 0.87 and c = 0.03 join -0.90 to -0.84.
    const double x1 = c - b;
    const double h = x1 - x0;
    const double y0 = k - (d * std::tanh(a * x0 + b) + std::tanh(b));
    const double limiterTanh = std::tanh(a * x0 + b);
    const double m0 = -d * a * (1.0 - limiterTanh * limiterTanh);
    const double y1 = std::tanh(x1);
    const double m1 = 1.0 - y1 * y1;
    // Without a width the divisions by h would fail; Apply then goes from tanh to Limiter without
    // entering the join.
    if (h > 0.0) {
        const double delta = (y1 - y0) / h;
        mJoin0 = static_cast<float>(y0);
        mJoin1 = static_cast<float>(m0);
        mJoin2 = static_cast<float>((3.0 * delta - 2.0 * m0 - m1) / h);
        mJoin3 = static_cast<float>((m0 + m1 - 2.0 * delta) / (h * h));
    } else {
        mJoin0 = static_cast<float>(y0);
        mJoin1 = mJoin2 = mJoin3 = 0.0f;
    }
}

float SaturationCurve::Limiter(float v) const
{
    return mLimiterShift - (mLimiterScale * std::tanh(mLimiterSlope * v + mParameters.offset) + mTanhOffset);
}

float SaturationCurve::Apply(float v) const
{
    if (v >= mParameters.top)
        return mTopSlope * v + (1.0f - mTopSlope);
    if (v >= mParameters.positiveCubic)
        return std::tanh(v);
    if (v >= 0.0f)
        return (mPositiveCubic.p3 * v + mPositiveCubic.p2) * v * v;
    if (v >= -mParameters.negativeCubic)
        return (mNegativeCubic.p3 * v + mNegativeCubic.p2) * v * v;
    if (v >= mTanhFloor)
        return std::tanh(v);
    if (v > mLimiterStart) {
        const float x = v - mLimiterStart;
        return ((mJoin3 * x + mJoin2) * x + mJoin1) * x + mJoin0;
    }
    // A NaN fails every comparison above and ends up here; tanh would pass it on.
    if (v != v)
        return 0.0f;
    return Limiter(v);
}

} // namespace Kestova::dsp
