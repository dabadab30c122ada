#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace Kestova::dsp {

// Moves a current value toward a target by one step per Next call, so that parameter and gain
// changes glide. Stepped once per sample (step count 1) or once per block (step count = block
// size). The owner writes mStepCount and mSampleRate directly when its rate changes and then
// calls UpdateCoefficients; to jump without gliding it writes the same value into mTarget and
// mCurrent. Next is called per sample: no division, no transcendental, no allocation.
class Smoother
{
public:
    static constexpr double kMinTime = 1e-12; // seconds

    explicit Smoother(float time) : mTime(time > kMinTime ? time : kMinTime) {}
    virtual ~Smoother() = default;

    virtual float Next() = 0;
    virtual void SetTarget(float value) { mTarget = value; }
    virtual void UpdateCoefficients() = 0;

    double mTarget = 0.0;
    double mCurrent = 0.0;
    double mTime; // seconds, never below kMinTime
    std::uint32_t mStepCount = 1; // samples that one Next call stands for
    double mSampleRate = 0.0; // Hz

protected:
    // Samples covered by the smoothing time; 0 when the rate is not usable (0, negative, NaN).
    double SamplesInTime() const
    {
        const double samples = mSampleRate * mTime;
        return samples > 0.0 ? samples : 0.0;
    }
};

// Slew-rate limiter: moves by at most mIncrement per call, a linear ramp that covers mRange in
// the smoothing time. The current value always holds a single-precision value, so a ramp lands
// exactly on its target.
class SmootherSRL : public Smoother
{
public:
    explicit SmootherSRL(float time) : Smoother(time) {}

    float Next() override
    {
        if (mCurrent == mTarget)
            return static_cast<float>(mCurrent);
        const double distance = mTarget - mCurrent;
        double next;
        if (distance > mIncrement)
            next = mCurrent + mIncrement;
        else if (distance > -mIncrement)
            next = mTarget;
        else
            next = mCurrent - mIncrement;
        const float rounded = static_cast<float>(next);
        mCurrent = rounded;
        return rounded;
    }

    // Without a usable sample rate the increment is infinite: the value jumps to its target.
    void UpdateCoefficients() override
    {
        const double samples = SamplesInTime();
        mIncrement = samples > 0.0 ? mStepCount * std::fabs(mRange) / samples
                                   : std::numeric_limits<double>::infinity();
    }

    void SetRange(float range)
    {
        mRange = range;
        UpdateCoefficients();
    }

    double mRange = 1.0;
    double mIncrement = 0.0; // largest change per call; 0 until UpdateCoefficients
};

// One-pole low-pass: covers a fixed fraction of the remaining distance per call (all but e^-5
// of a jump within the smoothing time) and snaps to the target once a step would be smaller
// than the snap threshold.
class SmootherLPF : public Smoother
{
public:
    static constexpr double kRelativeSnap = 1e-12;
    static constexpr double kMinSnap = 1e-20;

    explicit SmootherLPF(float time) : Smoother(time) {}

    float Next() override
    {
        const double step = (mTarget - mCurrent) * mCoefficient;
        if (std::fabs(step) >= mSnapThreshold)
            mCurrent += step;
        else
            mCurrent = mTarget;
        return static_cast<float>(mCurrent);
    }

    // An unchanged target keeps the snap threshold of the glide in progress.
    void SetTarget(float value) override
    {
        if (value == mTarget)
            return;
        mTarget = value;
        const double threshold = std::fabs(static_cast<double>(value)) * kRelativeSnap;
        mSnapThreshold = threshold > kMinSnap ? threshold : kMinSnap;
    }

    // Without a usable sample rate the coefficient is 1: the value jumps to its target.
    void UpdateCoefficients() override
    {
        const double samples = SamplesInTime();
        mCoefficient = samples > 0.0 ? 1.0 - std::exp(-5.0 / samples * mStepCount) : 1.0;
    }

    double mCoefficient = 0.0; // 0 until UpdateCoefficients: the first Next jumps
    double mSnapThreshold = kRelativeSnap;
};

} // namespace Kestova::dsp
