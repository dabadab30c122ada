// The point lists the OpenGL drawing routines build: arcs, rounded rectangles, Bézier flattening,
// thick polylines and flat vertex lists (no context needed).

#include "jucekestovalib/src/graphics/OpenGLHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

namespace GL = Kestova::JuceKestovaLib::OpenGLHelpers;
using GL::Point;
using GL::PointList;

// The OpenGL geometry builders are pure list builders, so plain calls with hand-computed
// expectations are enough and no window is created. AddArcVertices appends to the list it is
// given. The Bézier, curve and line builders replace whatever their output held, which is why
// those outputs start with leftover values. The drawing calls at the end are given inputs that
// make them return early.
constexpr float kPi = juce::MathConstants<float>::pi;

TEST(OpenGLHelpers, ArcsAppendSegmentsPlusOnePointsAndNothingForAnEmptySweep)
{
    // The point already in the list must survive, so the arc starts at index 1: 1 + (4 segments +
    // 1) = 6 points. Index 3 is therefore segment 2 of 4, angle pi/2, at y = 10 + 5.
    PointList points{{7, 7}};
    GL::AddArcVertices(points, {10, 10}, 5, 4, 0.0f, kPi);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_NEAR(points[1].x, 15.0f, 1e-4f);
    EXPECT_NEAR(points[3].y, 15.0f, 1e-4f) << "quarter way: straight down";
    EXPECT_NEAR(points[5].x, 5.0f, 1e-4f);
    PointList none;
    GL::AddArcVertices(none, {0, 0}, 5, 8, 1.0f, 1.0f);
    EXPECT_TRUE(none.empty());
    EXPECT_GE(none.capacity(), 9u) << "room is reserved all the same";
}

TEST(OpenGLHelpers, ARoundedRectangleIsSixtyFivePointsClosedOnItsFirst)
{
    for (const float radius : {0.0f, 6.0f}) {
        const PointList points = GL::BuildRoundedRectVertices(10, 20, 100, 50, radius);
        ASSERT_EQ(points.size(), 65u) << radius;
        EXPECT_NEAR(points.front().x, points.back().x, 1e-4f);
        EXPECT_NEAR(points.front().y, points.back().y, 1e-4f);
        for (const Point& p : points) {
            EXPECT_GE(p.x, 10.0f - 1e-3f);
            EXPECT_LE(p.x, 110.0f + 1e-3f);
            EXPECT_GE(p.y, 20.0f - 1e-3f);
            EXPECT_LE(p.y, 70.0f + 1e-3f);
        }
    }
    const PointList sharp = GL::BuildRoundedRectVertices(10, 20, 100, 50, 0.0f);
    // 65 points are 4 corners of 16 plus the closing one, so the second corner starts at index 16.
    // Radius 0 collapses it onto (10 + 100, 20).
    EXPECT_EQ(sharp[16], Point(110, 20)) << "second arc starts on the top right corner";
}

TEST(OpenGLHelpers, BezierSegmentsGiveTwentySamplesEachAndTheEndPoint)
{
    PointList out{{1, 1}};
    GL::BuildBezierVertices({}, out);
    EXPECT_TRUE(out.empty());
    const GL::BezierSegment line{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    GL::BuildBezierVertices({line, line}, out);
    // 2 segments x 20 samples + 1 end point = 41. Sample 10 is t = 10/20, where x = 30 x 0.5 = 15.
    ASSERT_EQ(out.size(), 41u);
    EXPECT_EQ(out.front(), Point(0, 0));
    EXPECT_EQ(out.back(), Point(30, 0));
    EXPECT_NEAR(out[10].x, 15.0f, 1e-3f) << "t = 0.5 of a straight segment is its middle";
}

TEST(OpenGLHelpers, ThickPolylinesBuildFourVerticesPerSegmentAndJointsOnSharpTurns)
{
    struct Case
    {
        const char* name;
        PointList points;
        std::size_t floats;
    };
    const Case cases[] = {
        {"one point", {{0, 0}}, 0},
        {"two points: one segment, square ends", {{0, 0}, {10, 0}}, 4 * 2},
        {"closed triangle: four segments", {{0, 0}, {10, 0}, {5, 8}, {0, 0}}, 4 * 4 * 2},
        {"turning back: three joint vertices", {{0, 0}, {10, 0}, {0, 1}}, (4 + 4 + 3) * 2},
    };
    for (const Case& c : cases) {
        // The leftover 99 must go even for a single point, where the expected size is 0.
        std::vector<float> out{99.0f};
        GL::BuildCurveVertices(c.points, out, 2.0f);
        EXPECT_EQ(out.size(), c.floats) << c.name;
    }
    std::vector<float> out;
    GL::BuildCurveVertices({{0, 0}, {10, 0}}, out, 2.0f);
    // Thickness 2 puts one vertex 1 above and one 1 below each end of the horizontal line.
    const std::vector<float> expected = {0, 1, 0, -1, 10, 1, 10, -1};
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;
}

TEST(OpenGLHelpers, LineVerticesAreTheFlatCoordinatesAndMismatchedRibbonsDrawNothing)
{
    std::vector<float> out(7, 3.0f);
    GL::BuildLineVertices({{1, 2}, {3, 4}}, out);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4}));
    // Returns before any OpenGL call: safe without a context.
    GL::DrawRibbon(PointList(5), juce::Colours::red, PointList(6), juce::Colours::blue);
    // The sizes match here, but one point spans no ribbon.
    GL::DrawRibbon(PointList(1), juce::Colours::red, PointList(1), juce::Colours::blue);
    EXPECT_EQ(GL::RenderToViewport(nullptr, juce::Colours::black, [] {}, {0, 100}), -1);
}

} // namespace
