/*
 * Checks two ways of gliding to a target, a straight ramp (SmootherSRL) and an exponential
 * approach (SmootherLPF), down to the exact call on which they arrive. Rate and step count are
 * plain fields that take effect through UpdateCoefficients; SetTarget then starts the glide, and
 * each Next advances it by one call. The tests also cover what happens with no coefficients, no
 * smoothing time or an unusable rate.
 */
#include "engine/framework/Smoother.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kestova::dsp::Smoother;
using Kestova::dsp::SmootherLPF;
using Kestova::dsp::SmootherSRL;

void SetUpRate(Smoother& smoother, double rate, std::uint32_t stepCount = 1)
{
    smoother.mSampleRate = rate;
    smoother.mStepCount = stepCount;
    smoother.UpdateCoefficients();
}

// Calls Next until the smoother reports its target, at most `limit` times; answers the count.
int CallsToReach(Smoother& smoother, float target, int limit = 100000)
{
    // The exact comparison works because both smoothers finish on the target itself, not merely
    // close to it. A result of -1 means the limit ran out.
    for (int calls = 1; calls <= limit; ++calls)
        if (smoother.Next() == target)
            return calls;
    return -1;
}

TEST(SmootherSRL, RampsLinearlyAndLandsExactlyOnItsTarget)
{
    struct Case
    {
        const char* name;
        float target;
    };
    const Case cases[] = {{"upward to 1", 1.0f}, {"downward to -1", -1.0f}};
    for (const Case& c : cases) {
        SmootherSRL srl(0.003f);
        SetUpRate(srl, 44100.0);
        // The time is stored from a float: 0.003f is not exactly 3 ms.
        EXPECT_DOUBLE_EQ(srl.mIncrement, 1.0 / (44100.0 * double(0.003f))) << c.name;
        EXPECT_NEAR(srl.mIncrement, 1.0 / 132.3, 1e-10) << c.name;
        srl.SetTarget(c.target);

        float previous = 0.0f;
        // 3 ms at 44.1 kHz is 132.3 samples, so after 132 steps the value is about 0.998 and less
        // than one step remains. Call 133 must cover that rest without overshooting.
        for (int call = 1; call <= 132; ++call) {
            const float value = srl.Next();
            ASSERT_NE(value, c.target) << c.name << ": reached early at call " << call;
            ASSERT_NEAR(std::fabs(value - previous), 1.0 / 132.3, 1e-6) << c.name << ": call " << call;
            // The state is a double, yet it must equal the returned float after every call, so the
            // ramp builds up in float precision.
            ASSERT_EQ(static_cast<double>(value), srl.mCurrent) << c.name << ": stored value is not a float";
            previous = value;
        }
        EXPECT_EQ(srl.Next(), c.target) << c.name << ": call 133";
        EXPECT_EQ(srl.mCurrent, static_cast<double>(c.target)) << c.name;
        EXPECT_EQ(srl.Next(), c.target) << c.name << ": stays on target";
    }
}

TEST(SmootherSRL, PerBlockStepsCoverTheStepCount)
{
    SmootherSRL srl(0.003f);
    SetUpRate(srl, 44100.0, 44);
    // Each call stands for 44 samples and moves 44 / 132.3, about 0.333. Three calls reach about
    // 0.998 and the fourth lands.
    EXPECT_DOUBLE_EQ(srl.mIncrement, 44.0 / (44100.0 * double(0.003f)));
    srl.SetTarget(1.0f);
    EXPECT_EQ(CallsToReach(srl, 1.0f), 4) << "ceil(132.3 / 44) blocks";
}

TEST(SmootherSRL, RangeScalesTheIncrement)
{
    SmootherSRL srl(0.0101f);
    SetUpRate(srl, 48000.0);
    srl.SetRange(24.0f);
    // The range multiplies the step, so crossing all 24 units takes the full smoothing time of
    // 48000 * 0.0101 = 484.8 calls, as crossing one unit does by default.
    EXPECT_DOUBLE_EQ(srl.mIncrement, 24.0 / (48000.0 * double(0.0101f)));
    srl.SetTarget(24.0f);
    EXPECT_EQ(CallsToReach(srl, 24.0f), 485) << "ceil(484.8) calls for the full range";
}

// With no coefficients the ramp stays where it is, unlike SmootherLPF, which jumps to its target
// in the same situation.
TEST(SmootherSRL, DoesNotMoveBeforeCoefficientsAreSet)
{
    SmootherSRL srl(0.003f);
    srl.SetTarget(1.0f);
    for (int call = 0; call < 10; ++call)
        EXPECT_EQ(srl.Next(), 0.0f);
}

TEST(SmootherLPF, CoversHalfTheDistancePerCallThenSnaps)
{
    SmootherLPF lpf(0.003f);
    // Set by hand instead of from a rate, because halving gives values that a double holds
    // exactly, and the checks below can then demand equality.
    lpf.mCoefficient = 0.5;
    lpf.SetTarget(1.0f);
    EXPECT_EQ(lpf.mSnapThreshold, 1e-12);
    const double expected[] = {0.5, 0.75, 0.875, 0.9375};
    for (double value : expected) {
        lpf.Next();
        EXPECT_EQ(lpf.mCurrent, value);
    }
    // The step at call k is 2^-k: 2^-39 is still above 1e-12, 2^-40 is below and snaps.
    for (int call = 5; call <= 39; ++call)
        lpf.Next();
    EXPECT_EQ(lpf.mCurrent, 1.0 - std::ldexp(1.0, -39));
    lpf.Next();
    EXPECT_EQ(lpf.mCurrent, 1.0) << "call 40 snaps";
}

TEST(SmootherLPF, CoefficientFollowsRateTimeAndStepCount)
{
    struct Case
    {
        const char* name;
        float time;
        double rate;
        std::uint32_t steps;
    };
    const Case cases[] = {
        {"10 ms per sample at 44.1 kHz", 0.01f, 44100.0, 1},
        {"10 ms per block at 44.1 kHz", 0.01f, 44100.0, 44},
        {"50 ms per sample at 192 kHz", 0.05f, 192000.0, 1},
    };
    for (const Case& c : cases) {
        SmootherLPF lpf(c.time);
        SetUpRate(lpf, c.rate, c.steps);
        // Five time constants fit into the smoothing time. At 10 ms and 44.1 kHz that is 441
        // samples, so one sample covers 1 - exp(-5 / 441), about 0.011 of the distance, and a
        // block of 44 covers about 0.39.
        const double expected = 1.0 - std::exp(-5.0 / (c.rate * double(c.time)) * c.steps);
        EXPECT_DOUBLE_EQ(lpf.mCoefficient, expected) << c.name;
    }
}

TEST(SmootherLPF, LeavesAboutSevenPerMilleAfterTheSmoothingTime)
{
    SmootherLPF lpf(0.01f);
    SetUpRate(lpf, 48000.0);
    lpf.SetTarget(1.0f);
    // 10 ms at 48 kHz is 480 calls. Each leaves exp(-5 / 480) of the distance, so together they
    // leave exp(-5), about 0.0067.
    for (int call = 0; call < 480; ++call)
        lpf.Next();
    EXPECT_NEAR(1.0 - lpf.mCurrent, std::exp(-5.0), 1e-4);
}

TEST(SmootherLPF, SameTargetKeepsTheSnapThreshold)
{
    SmootherLPF lpf(0.003f);
    lpf.SetTarget(1000.0f);
    EXPECT_DOUBLE_EQ(lpf.mSnapThreshold, 1e-9);
    lpf.mSnapThreshold = 0.25; // a marker: an unchanged target must not recompute it
    lpf.SetTarget(1000.0f);
    EXPECT_EQ(lpf.mSnapThreshold, 0.25);
    lpf.SetTarget(-2.0f);
    // The threshold is the size of the target times 1e-12, without its sign, so -2 gives a
    // positive 2e-12. A zero target would make it 0, hence the floor below.
    EXPECT_DOUBLE_EQ(lpf.mSnapThreshold, 2e-12);
    lpf.SetTarget(0.0f);
    EXPECT_EQ(lpf.mSnapThreshold, 1e-20) << "floor for a zero target";
}

TEST(SmootherLPF, FirstCallJumpsBeforeCoefficientsAreSet)
{
    SmootherLPF lpf(0.003f);
    lpf.SetTarget(0.7f);
    EXPECT_EQ(lpf.Next(), 0.7f);
}

TEST(Smoother, TimeAtOrBelowTheMinimumIsStoredAsTheMinimum)
{
    struct Case
    {
        const char* name;
        float time;
        double stored;
    };
    const Case cases[] = {
        {"zero", 0.0f, 1e-12},
        {"negative", -1.0f, 1e-12},
        {"NaN", std::nanf(""), 1e-12},
        {"3 ms", 0.003f, double(0.003f)},
    };
    for (const Case& c : cases) {
        SmootherSRL srl(c.time);
        SmootherLPF lpf(c.time);
        EXPECT_EQ(srl.mTime, c.stored) << c.name;
        EXPECT_EQ(lpf.mTime, c.stored) << c.name;
    }
}

TEST(Smoother, ZeroTimeReachesTheTargetOnTheNextCall)
{
    SmootherSRL srl(0.0f);
    SmootherLPF lpf(0.0f);
    // The time is stored as 1e-12 s rather than 0, so the formulas never divide by zero. The
    // ramp's step becomes about 2e7, far more than the distance, and the exponential coefficient
    // becomes 1, so both arrive at once.
    SetUpRate(srl, 44100.0);
    SetUpRate(lpf, 44100.0);
    srl.SetTarget(-3.5f);
    lpf.SetTarget(-3.5f);
    EXPECT_EQ(srl.Next(), -3.5f);
    EXPECT_EQ(lpf.Next(), -3.5f);
}

TEST(Smoother, UnusableSampleRateJumpsInsteadOfProducingNaN)
{
    // Used as they are, these rates would lead to a division by zero, a negative step or NaN. Both
    // smoothers must go straight to the target instead, including the ramp, which stays still only
    // while UpdateCoefficients has not been called.
    const double rates[] = {0.0, -44100.0, std::nan("")};
    for (double rate : rates) {
        SmootherSRL srl(0.003f);
        SmootherLPF lpf(0.003f);
        SetUpRate(srl, rate);
        SetUpRate(lpf, rate);
        srl.SetTarget(2.0f);
        lpf.SetTarget(2.0f);
        EXPECT_EQ(srl.Next(), 2.0f) << "rate " << rate;
        EXPECT_EQ(lpf.Next(), 2.0f) << "rate " << rate;
    }
}

} // namespace
