// The output amplifier: its saturation curve region by region and the smoothed gain.
#include "BlockRig.h"

#include "engine/framework/BlockSize.h"
#include "engine/voice/vca/VCA.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kestova::dsp::SaturationCurve;
using Kestova::dsp::VCA;
using ZephTest::BlockRig;

// These are the values a VCA uses once it has been reset, as opposed to those it is constructed
// with, so the expected numbers below belong to this set.
SaturationCurve CurveInForce()
{
    SaturationCurve curve;
    curve.SetParameters(SaturationCurve::kResetParameters);
    return curve;
}

struct CurveCase
{
    const char* name;
    float v;
    double expected;
    double tolerance;
};

TEST(SaturationCurve, RegionsFollowTanhTheLineAndTheLimiter)
{
    // The slope of the line through (-0.09, -tanh(0.09)) and (1, 1): 1.089758 / 1.09 = 0.99978.
    // The line is s * v + 1 - s, so v = 1 maps to 1, and v = 0.09 to 0.09020.
    const double s = (std::tanh(0.09) + 1.0) / 1.09;
    // The rows follow the curve by region: tanh below 0.09, the unlimited line from there up, and
    // on the negative side tanh down to -0.84, then a join, then a limiter that levels out near
    // -0.7015. NaN must become exactly 0.
    const CurveCase cases[] = {
        {"zero", 0.0f, 0.0, 0.0},
        {"small positive", 0.01f, std::tanh(0.01), 1e-7},
        {"just below T", 0.0899f, std::tanh(0.0899), 1e-7},
        {"at T (the line)", 0.09f, 0.09020, 1e-5},
        {"line 0.5", 0.5f, 0.99978 * 0.5 + 0.00022, 1e-5},
        {"line 1", 1.0f, 1.0, 1e-6},
        {"line 3 (no limiting)", 3.0f, s * 3.0 + 1.0 - s, 1e-5},
        {"small negative", -0.01f, std::tanh(-0.01), 1e-7},
        {"negative tanh", -0.5f, std::tanh(-0.5), 1e-7},
        {"at lo", -0.84f, std::tanh(-0.84), 1e-6},
        {"below -0.90", -0.95f, -0.7015, 5e-4},
        {"-2", -2.0f, -0.7015, 2e-4},
        {"-1000", -1000.0f, -0.7015, 1e-4},
        {"NaN", std::nanf(""), 0.0, 0.0},
    };
    const SaturationCurve curve = CurveInForce();
    EXPECT_NEAR(curve.TopSlope(), 0.99978, 1e-5);
    for (const CurveCase& c : cases)
        EXPECT_NEAR(curve.Apply(c.v), c.expected, c.tolerance) << c.name << " (v = " << c.v << ")";
}

TEST(SaturationCurve, SmallStepAtTopAndSmoothJoinBetweenTanhAndLimiter)
{
    const SaturationCurve curve = CurveInForce();
    // nextafter gives the largest float below 0.09, so the two calls fall on either side of the
    // border. The line starts about 0.00044 above tanh, a small upward step that belongs to the
    // curve.
    EXPECT_NEAR(curve.Apply(0.09f) - curve.Apply(std::nextafter(0.09f, 0.0f)), 0.09020 - 0.08976, 2e-5);
    // The join meets the limiter at cc = -0.90 and tanh at lo = -0.84 in value and slope.
    const float h = 1e-3f;
    // The expected slope at cc is a central difference of the limiter. At lo it is the derivative
    // of tanh, 1 - tanh^2, about 0.53.
    const struct
    {
        const char* name;
        float x;
        double value;
        double slope;
    } ends[] = {{"cc", -0.90f, curve.Limiter(-0.90f), (curve.Limiter(-0.90f + h) - curve.Limiter(-0.90f - h)) / (2 * h)},
                {"lo", -0.84f, std::tanh(-0.84), 1.0 - std::tanh(-0.84) * std::tanh(-0.84)}};
    for (const auto& end : ends) {
        EXPECT_NEAR(curve.Apply(end.x + 1e-5f), end.value, 1e-4) << end.name;
        // The slope is taken between x + h and x + 2h, so both points lie to the right of the
        // border and the difference does not straddle it.
        const double slope = (curve.Apply(end.x + 2 * h) - curve.Apply(end.x + h)) / h;
        EXPECT_NEAR(slope, end.slope, 0.05) << end.name;
    }
    // The sweep crosses the regions with a step of 0.001. The curve may step up, as it does at
    // 0.09, but may not fall by more than rounding.
    float previous = curve.Apply(-3.0f);
    for (float v = -3.0f; v <= 3.0f; v += 1e-3f) {
        const float y = curve.Apply(v);
        ASSERT_GE(y, previous - 1e-6f) << "not monotonic at " << v;
        previous = y;
    }
    EXPECT_NEAR(curve.Limiter(-1e6f), -0.7015, 1e-4);
}

TEST(SaturationCurve, ConstructionValuesDifferUntilTheFirstReset)
{
    // No sample rate is set yet, so the curve still has its construction values. SetSampleRate
    // below brings in the reset values, which is why the order of these checks matters.
    VCA vca("VCA");
    EXPECT_FLOAT_EQ(vca.Curve().GetParameters().offset, 0.85f);
    EXPECT_FLOAT_EQ(vca.Curve().GetParameters().positiveCubic, 0.08f);
    // The small-signal cubic still meets tanh at its anchors.
    EXPECT_NEAR(vca.Curve().Apply(0.08f), std::tanh(0.08), 1e-6);
    EXPECT_NEAR(vca.Curve().Apply(-0.08f), std::tanh(-0.08), 1e-6);
    vca.SetSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(vca.Curve().GetParameters().offset, 0.87f);
    EXPECT_FLOAT_EQ(vca.Curve().GetParameters().positiveCubic, 0.0f);
    EXPECT_FLOAT_EQ(vca.Curve().GetParameters().negativeCubic, 0.0f);
}

// Runs one VCA with a constant input of 1 and collects its blocks end to end, so an index into
// output is a sample number counted from construction.
struct VcaRig
{
    explicit VcaRig(float rate) : rig(2, 1, Kestova::dsp::GetBlockSizeForSampleRate(rate))
    {
        vca.SetSampleRate(rate);
        rig.SetInput(0, 1.0f);
    }
    void Blocks(int count)
    {
        for (int b = 0; b < count; ++b) {
            vca.Process(rig.context);
            output.insert(output.end(), rig.Output(0).begin(), rig.Output(0).end());
        }
    }
    VCA vca{"VCA"};
    BlockRig rig;
    std::vector<float> output;
};

TEST(VCA, WithoutGainInputTheOutputIsTheCurveOfTheScaledInput)
{
    // Scaled by 0.05, these inputs reach different regions: 1 gives 0.05 on tanh, 4 gives 0.2 on
    // the line, and -30 gives -1.5 in the limiter.
    const float inputs[] = {1.0f, -1.0f, 4.0f, -30.0f, 0.0f};
    for (const float input : inputs) {
        VcaRig r(48000.0f);
        r.rig.SetInput(0, input);
        r.Blocks(3);
        EXPECT_FLOAT_EQ(r.output.back(), r.vca.Curve().Apply(0.05f * input)) << "input " << input;
        EXPECT_FLOAT_EQ(r.vca.GetGainTarget(), 1.0f);
    }
}

struct GainCase
{
    const char* name;
    float modulation;
    float depthNormalized;
    float bypassNormalized;
    float expectedTarget;
};

TEST(VCA, GainTargetFromDepthAndModulationClampedAtZero)
{
    const float depthAtOne = 1.0f; // the exponential knob reaches its maximum at 1
    // The target starts at 1, loses half the depth if the switch is on, and gains the modulation.
    // Depth 1 with the switch gives 0.5; a modulation of -2 gives -1, which is clamped to 0.
    const GainCase cases[] = {
        {"no modulation", 0.0f, 0.0f, 0.0f, 1.0f},
        {"plus 0.5", 0.5f, 0.0f, 0.0f, 1.5f},
        {"depth without the switch", 0.0f, 1.0f, 0.0f, 1.0f},
        {"depth with the switch", 0.0f, 1.0f, 0.5f, 1.0f - 0.5f * depthAtOne},
        {"below zero is clamped", -2.0f, 0.0f, 0.0f, 0.0f},
        {"infinite modulation ignored", INFINITY, 0.0f, 0.0f, 1.0f},
        {"runaway modulation bounded", 1e30f, 0.0f, 0.0f, VCA::kMaxGain},
    };
    for (const GainCase& c : cases) {
        VcaRig r(48000.0f);
        r.vca.SetParameter(VCA::kDepth, c.depthNormalized);
        r.vca.SetParameter(VCA::kLFOModBypass, c.bypassNormalized);
        r.rig.SetInput(1, c.modulation);
        r.Blocks(1);
        EXPECT_FLOAT_EQ(r.vca.GetGainTarget(), c.expectedTarget) << c.name;
    }
    VcaRig silent(48000.0f);
    silent.rig.SetInput(1, -5.0f);
    // A one-pole glide on its own just approaches 0. Exact silence needs the gain to land on its
    // target, hence the long run and the exact comparison.
    silent.Blocks(2000);
    EXPECT_EQ(silent.output.back(), 0.0f) << "a clamped target silences the output";
}

TEST(VCA, GainGlidesOverFiftyMillisecondsAndSnaps)
{
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    for (const float rate : rates) {
        VcaRig r(rate);
        // The input is 10 * 0.05 = 0.5 before the gain, and the gain ends at 0.5, so v stays at or
        // above 0.25. That keeps the output on the line, which can be inverted.
        r.rig.SetInput(0, 10.0f); // v = 0.5 gain: on the line while the gain stays above 0.18
        r.rig.SetInput(1, -0.5f);
        r.Blocks(static_cast<int>(0.2f * rate / r.rig.context.mFrames));
        const float s = r.vca.Curve().TopSlope();
        // Solves output = s * v + 1 - s for v and divides by 0.5 to recover the gain of a single
        // sample.
        const auto gainAt = [&](std::size_t i) { return ((r.output[i] - (1.0f - s)) / s) / 0.5f; };
        // A one-pole glide covers all but e^-5 of the jump in its time.
        const std::size_t glide = static_cast<std::size_t>(0.05f * rate);
        // Sample glide - 1 is the result of glide steps, hence the - 1. The expected gain is about
        // 0.5034 there and about 0.684 after a fifth of the time.
        EXPECT_NEAR(gainAt(glide - 1), 0.5 + 0.5 * std::exp(-5.0), 2e-4) << rate << " Hz after 0.05 s";
        EXPECT_NEAR(gainAt(glide / 5 - 1), 0.5 + 0.5 * std::exp(-1.0), 2e-4) << rate << " Hz after 0.01 s";
        EXPECT_GT(gainAt(0), 0.99) << rate << " Hz: no jump";
        r.Blocks(static_cast<int>(2.0f * rate / r.rig.context.mFrames));
        // The comparison is exact on purpose: after two more seconds the gain must equal the
        // target, not merely be near it.
        EXPECT_EQ(r.vca.GetGain(), 0.5f) << rate << " Hz: snapped onto the target";
    }
}

TEST(VCA, ResetRestoresFullGain)
{
    VcaRig r(48000.0f);
    r.rig.SetInput(1, -0.7f);
    r.Blocks(200);
    // Reset has to set the gain itself to 1 at once, with no glide up from about 0.3.
    r.vca.Reset(true);
    EXPECT_EQ(r.vca.GetGain(), 1.0f);
    // The input is disconnected so that the target is 1 as well; with -0.7 still applied the next
    // block would begin to glide down again.
    r.rig.Connect(1, false);
    r.Blocks(1);
    EXPECT_FLOAT_EQ(r.output.back(), r.vca.Curve().Apply(0.05f));
}

} // namespace
