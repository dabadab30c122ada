// Breakpoint curves measured on rendered output: one function looping at 1 Hz produces one
// control value per millisecond, so block b shows the curve at position b / 1000.
#include "FuncRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using ZephTest::FuncRig;
using ZephTest::Generator;

constexpr std::uint32_t kCycleBlocks = 1000;

// The rendered curve over one cycle (block b = position b / 1000) of function 0.
std::vector<float> RenderCycle(FuncRig& rig, std::uint32_t blocks = kCycleBlocks)
{
    rig.SetRunning(0, 1.0f, true, false);
    return rig.Render(blocks)[0].unscaled;
}

float At(const std::vector<float>& cycle, double x)
{
    return cycle[static_cast<std::size_t>(std::lround(x * kCycleBlocks))];
}

TEST(FunctionCurve, NoActiveSegmentGivesTheFirstLevelAsAConstant)
{
    struct Case
    {
        const char* name;
        float pointY1;
        float bipolar;
        float expected;
    };
    const Case cases[] = {
        {"unipolar 0.7", 0.7f, 0.0f, 0.7f},
        {"bipolar 0.7 -> 0.4", 0.7f, 1.0f, 0.4f},
        {"bipolar 0 -> -1", 0.0f, 1.0f, -1.0f},
        {"unipolar 1", 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        FuncRig rig;
        // Other points are set and must not matter.
        rig.SetCurve(0, {{0.0f, c.pointY1}, {0.3f, 0.1f}, {0.6f, 0.9f}});
        rig.SetPlain(0, Generator::kLastActivePointIndex, 0.0f);
        rig.SetPlain(0, Generator::kBipolar, c.bipolar);
        const auto cycle = RenderCycle(rig, 2500);
        const auto [low, high] = std::minmax_element(cycle.begin(), cycle.end());
        EXPECT_FLOAT_EQ(*low, c.expected) << c.name;
        EXPECT_FLOAT_EQ(*high, c.expected) << c.name;
    }
}

TEST(FunctionCurve, StraightSegmentsInterpolateBetweenPoints)
{
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.2f}});
    const auto cycle = RenderCycle(rig);
    struct Case
    {
        double x;
        float expected;
    };
    const Case cases[] = {{0.0, 0.0f}, {0.25, 0.5f}, {0.5, 1.0f}, {0.75, 0.6f}, {0.999, 0.2016f}};
    for (const Case& c : cases)
        EXPECT_NEAR(At(cycle, c.x), c.expected, 1e-4) << "at x = " << c.x;
}

TEST(FunctionCurve, BipolarMapsLevelsTo2yMinus1)
{
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.2f}});
    rig.SetPlain(0, Generator::kBipolar, 1.0f);
    const auto cycle = RenderCycle(rig);
    EXPECT_NEAR(At(cycle, 0.0), -1.0f, 1e-4);
    EXPECT_NEAR(At(cycle, 0.25), 0.0f, 1e-4);
    EXPECT_NEAR(At(cycle, 0.5), 1.0f, 1e-4);
    EXPECT_NEAR(At(cycle, 0.75), 0.2f, 1e-4);
}

// Three points, "PointX3" at 0.5: the last point still sits at 1, and the straight last segment
// climbs with the slope of the parameters (0.6 over 0.5 - 0.25), reaching the last level at 0.5
// and holding it there instead of overshooting to 2 at the end of the cycle.
TEST(FunctionCurve, LastPointSitsAtTheEndAndItsSegmentKeepsTheParameterSlope)
{
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.0f}, {0.25f, 0.2f}, {0.5f, 0.8f}});
    const auto trace = [&] {
        rig.SetRunning(0, 1.0f, true, false);
        return rig.Render(kCycleBlocks)[0];
    }();
    const auto& cycle = trace.unscaled;
    EXPECT_NEAR(At(cycle, 0.3), 0.2f + 0.05f * 2.4f, 1e-4) << "parameter slope 2.4, not 0.8";
    EXPECT_NEAR(At(cycle, 0.45), 0.2f + 0.2f * 2.4f, 1e-4);
    EXPECT_NEAR(At(cycle, 0.7), 0.8f, 1e-6) << "held at the segment's end level";
    EXPECT_NEAR(At(cycle, 0.999), 0.8f, 1e-6);
    EXPECT_LE(*std::max_element(cycle.begin(), cycle.end()), 0.8f) << "no overshoot beyond the last level";
    // Still in the last segment until the end of the cycle: its end is position 1, not 0.5.
    EXPECT_EQ(trace.nextPoint[700], 2.0f);
    EXPECT_NEAR(trace.position[700], (0.7f - 0.25f) / 0.75f, 1e-4);
}

// A parameter pair running backwards (PointX3 below PointX2) would make the parameter slope
// point away from the end level and, near-vertical, throw the value far out of range.
TEST(FunctionCurve, BackwardLastSegmentStaysWithinItsLevels)
{
    struct Case
    {
        const char* name;
        float x2;
        float x3;
    };
    const Case cases[] = {{"x3 just below x2", 0.5f, 0.4999f}, {"x3 at 0", 0.5f, 0.0f}, {"x3 equal x2", 0.5f, 0.5f}};
    for (const Case& c : cases) {
        FuncRig rig;
        rig.SetCurve(0, {{0.0f, 0.0f}, {c.x2, 0.3f}, {c.x3, 0.6f}});
        const auto cycle = RenderCycle(rig);
        for (std::size_t b = 500; b < cycle.size(); ++b) {
            ASSERT_GE(cycle[b], 0.3f) << c.name << " block " << b;
            ASSERT_LE(cycle[b], 0.6f) << c.name << " block " << b;
        }
    }
}

TEST(FunctionCurve, PositionsNeverDecrease)
{
    // PointX3 (0.3) lies before PointX2 (0.6): it is raised to 0.6, so the segment from point 2
    // to point 3 has no length and the curve jumps from point 2's level to point 3's at 0.6.
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.0f}, {0.6f, 0.6f}, {0.3f, 0.9f}, {1.0f, 0.3f}});
    rig.SetRunning(0, 1.0f, true, false);
    const auto trace = rig.Render(kCycleBlocks)[0];
    EXPECT_NEAR(At(trace.unscaled, 0.3), 0.3f, 1e-4) << "first segment spans 0..0.6";
    EXPECT_NEAR(At(trace.unscaled, 0.599), 0.599f, 1e-4);
    EXPECT_NEAR(At(trace.unscaled, 0.601), 0.9f - 0.001f * 0.6f / 0.7f, 1e-4) << "jump to point 3 at the raised position";
    EXPECT_NEAR(At(trace.unscaled, 0.8), 0.9f - 0.2f * 0.6f / 0.7f, 1e-4);
    for (std::size_t b = 0; b < trace.nextPoint.size(); ++b)
        ASSERT_NE(trace.nextPoint[b], 2.0f) << "the empty segment is never selected, block " << b;
}

double TensionCurve(double t, double u)
{
    return std::expm1(t * u) / std::expm1(t);
}

TEST(FunctionCurve, TensionBendsTheSegment)
{
    struct Case
    {
        const char* name;
        float tension;
        float fromY;
        float toY;
        double x;
        double expected;
    };
    const Case cases[] = {
        {"+5 rising, late", 5.0f, 0.0f, 1.0f, 0.5, TensionCurve(5.0, 0.5)},
        {"-5 rising, early", -5.0f, 0.0f, 1.0f, 0.5, TensionCurve(-5.0, 0.5)},
        {"+5 falling", 5.0f, 1.0f, 0.0f, 0.25, 1.0 - TensionCurve(5.0, 0.25)},
        {"+1000 holds the start", 1000.0f, 0.0f, 1.0f, 0.95, 0.0},
        {"+1000 holds the start at 0.999", 1000.0f, 0.2f, 0.9f, 0.999, 0.2},
        {"-1000 is at the end at once", -1000.0f, 0.0f, 1.0f, 0.01, 1.0},
        {"-1000 falling", -1000.0f, 0.9f, 0.2f, 0.02, 0.2},
        {"tiny tension is straight", 5e-5f, 0.0f, 1.0f, 0.3, 0.3},
        // expm1(200) and expm1(120) overflow single precision: the fallback is the start level.
        {"overflow fallback, +200", 200.0f, 0.1f, 0.7f, 0.6, 0.1},
        {"overflow fallback, +100", 100.0f, 0.9f, 0.3f, 0.95, 0.9},
    };
    for (const Case& c : cases) {
        FuncRig rig;
        rig.SetCurve(0, {{0.0f, c.fromY}, {1.0f, c.toY}}, c.tension);
        const auto cycle = RenderCycle(rig);
        EXPECT_NEAR(At(cycle, c.x), c.expected, 2e-4) << c.name;
        for (float v : cycle)
            ASSERT_TRUE(std::isfinite(v)) << c.name;
    }
}

// One generator, its tension rewritten between cycles: each cycle bends as its own tension says
// (the curve's denominator follows every new tension, a sign flip and a return included).
TEST(FunctionCurve, RewrittenTensionBendsTheNextCycle)
{
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.0f}, {1.0f, 1.0f}}, 5.0f);
    for (const float tension : {5.0f, -5.0f, 2.0f, 0.0f, -0.0f, 5.0f, -1000.0f, 3.0f}) {
        rig.SetPlain(0, Generator::kTension, tension);
        const auto cycle = RenderCycle(rig);
        const double expected = std::fabs(tension) < 1e-4f ? 0.5 : (tension < -100.0f ? 1.0 : TensionCurve(tension, 0.5));
        EXPECT_NEAR(At(cycle, 0.5), expected, 2e-4) << "tension " << tension;
    }
}

TEST(FunctionCurve, FeedbackFollowsThePosition)
{
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, 0.5f}, {1.0f, 0.0f}});
    rig.SetRunning(0, 1.0f, true, false);
    const auto trace = rig.Render(kCycleBlocks)[0];
    struct Case
    {
        std::size_t block;
        float next;
        float position;
    };
    const Case cases[] = {{100, 1, 0.4f}, {250, 2, 0.0f}, {500, 2, 0.5f}, {900, 3, 0.6f}};
    for (const Case& c : cases) {
        EXPECT_EQ(trace.nextPoint[c.block], c.next) << "block " << c.block;
        EXPECT_NEAR(trace.position[c.block], c.position, 1e-4) << "block " << c.block;
        EXPECT_FLOAT_EQ(trace.outputValue[c.block], trace.unscaled[c.block]) << "block " << c.block;
    }
}

} // namespace
