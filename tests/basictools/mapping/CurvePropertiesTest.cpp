// Properties every curve must have, checked over one table of curves (one of each kind).

#include "MappingTestCases.h"

#include "basictools/math/mapping/MappedRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace Kestova::MappingTools;
using ZephTest::CurveCase;
using ZephTest::Direction;

namespace {

class CurveProperties : public ::testing::TestWithParam<CurveCase>
{
protected:
    // Looked up anew for each test from its parameter; the fixture only refers to the curve and
    // does not own it.
    const IPotardMapping& curve = ZephTest::CurveOf(GetParam());
};

// Returns steps + 1 evenly spaced positions with both ends exact: Grid(4) gives 0, 0.25, 0.5,
// 0.75, 1. Each value is divided afresh, so rounding errors do not add up along the grid.
std::vector<float> Grid(int steps)
{
    std::vector<float> xs;
    for (int i = 0; i <= steps; ++i)
        xs.push_back(static_cast<float>(i) / static_cast<float>(steps));
    return xs;
}

bool CloseRelative(float measured, float expected, float relative, float absolute)
{
    return std::fabs(measured - expected) <= std::max(absolute, relative * std::fabs(expected));
}

} // namespace

TEST_P(CurveProperties, MapIsFiniteAndMonotoneOverTravel)
{
    const Direction direction = GetParam().mapDirection;
    // Starting from Map(0) makes the first grid point compare with itself, so the loop needs no
    // special case.
    float previous = curve.Map(0.0f);
    for (float x : Grid(512)) {
        const float y = curve.Map(x);
        ASSERT_TRUE(std::isfinite(y)) << "x=" << x << " gives " << y;
        // Flat stretches are allowed in both directions; a curve with Direction::None is only
        // checked for finite values.
        if (direction == Direction::Rising) {
            EXPECT_GE(y, previous) << "x=" << x;
        } else if (direction == Direction::Falling) {
            EXPECT_LE(y, previous) << "x=" << x;
        }
        previous = y;
    }
    // The loop alone would accept a constant curve, so the two ends must differ as well.
    if (direction != Direction::None) {
        EXPECT_NE(curve.Map(0.0f), curve.Map(1.0f));
    }
}

class RoundTripCurve : public CurveProperties
{
};

TEST_P(RoundTripCurve, UnmapUndoesMap)
{
    for (float x : Grid(64)) {
        const float y = curve.Map(x);
        const float back = curve.Unmap(y);
        // The tolerance is in travel, not in output units, so one bound serves curves whose values
        // have very different scales.
        EXPECT_NEAR(back, x, 2e-5f) << "x=" << x << " Map=" << y;
    }
}

TEST_P(CurveProperties, BlockOfEightEqualsScalarMap)
{
    // For the curve with a movable centre, one of the values is placed exactly on the centre,
    // where its two halves meet and a block version has to choose the same half as Map().
    const float c = GetParam().kind == kMappingBipolarVariableCenterInvPow ? GetParam().argument2 : 0.3f;
    alignas(16) float values[8] = {0.0f, 0.1f, c, 0.4f, 0.5f, 0.6f, 0.9f, 1.0f};
    float expected[8];
    // The scalar results are taken first because MapBlock() overwrites its input.
    for (int i = 0; i < 8; ++i)
        expected[i] = curve.Map(values[i]);
    curve.MapBlock(values, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CloseRelative(values[i], expected[i], 1e-5f, 1e-7f))
            << "value " << i << ": block " << values[i] << ", scalar " << expected[i];
}

TEST_P(CurveProperties, LongBlockEqualsScalarMapOverTravel)
{
    // 256 is a multiple of four, so no tail is left over and this test concerns full groups only.
    const std::vector<float> grid = Grid(255); // 256 values
    std::vector<float> block = grid;
    curve.MapBlock(block.data(), static_cast<std::uint32_t>(block.size()));
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const float expected = curve.Map(grid[i]);
        // Near a zero of the curve the difference of two rounded exponentials is absolute, not
        // relative: allow a few float steps of the curve's scale.
        EXPECT_TRUE(CloseRelative(block[i], expected, 1e-5f, 2e-6f))
            << "x=" << grid[i] << ": block " << block[i] << ", scalar " << expected;
    }
}

// Six values make one group of four and a tail of two. A curve whose case has blockConvertsTail
// false leaves the tail untouched, so a caller with such a curve would still find raw positions
// there: 0.8 stays 0.8.
TEST_P(CurveProperties, BlockOfSixConvertsTheTailOnlyWithoutFourWideForm)
{
    alignas(16) float values[6] = {0.2f, 0.3f, 0.6f, 0.7f, 0.8f, 0.9f};
    const float original[6] = {0.2f, 0.3f, 0.6f, 0.7f, 0.8f, 0.9f};
    curve.MapBlock(values, 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(CloseRelative(values[i], curve.Map(original[i]), 1e-5f, 1e-7f)) << "value " << i;
    for (int i = 4; i < 6; ++i) {
        const float expected = GetParam().blockConvertsTail ? curve.Map(original[i]) : original[i];
        EXPECT_FLOAT_EQ(values[i], expected) << "tail value " << i;
    }
}

TEST_P(CurveProperties, BlockReadsUnalignedBuffers)
{
    alignas(16) float buffer[9] = {-1.0f, 0.05f, 0.15f, 0.35f, 0.55f, 0.65f, 0.85f, 0.95f, 1.0f};
    // The array is 16-byte aligned, so starting one float later puts the data 4 bytes off the
    // boundary. The first element is a guard that must keep its -1.
    curve.MapBlock(buffer + 1, 8);
    const float original[9] = {-1.0f, 0.05f, 0.15f, 0.35f, 0.55f, 0.65f, 0.85f, 0.95f, 1.0f};
    EXPECT_EQ(buffer[0], -1.0f) << "value before the buffer was written";
    for (int i = 1; i < 9; ++i)
        EXPECT_TRUE(CloseRelative(buffer[i], curve.Map(original[i]), 1e-5f, 2e-6f)) << "value " << i;
}

// Out-of-range and non-finite positions must not reach an index; through a range the owner
// always gets a finite value in its range and a position in [0, 1].
TEST_P(CurveProperties, RangeKeepsNonFiniteInputsFiniteAndInRange)
{
    MappedRange range;
    range.minimum = -3.0f;
    range.maximum = 7.0f;
    range.mapping = &curve;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // An absolute curve yields its own values and not a share of minimum to maximum, so the range
    // bounds do not apply to it; the finiteness check still does.
    const float lo = range.mapping->IsAbsolute() ? -inf : -3.0f;
    const float hi = range.mapping->IsAbsolute() ? inf : 7.0f;
    for (bool reversed : {false, true}) {
        range.reversed = reversed;
        for (float input : {nan, inf, -inf, -0.5f, 1.5f, 1e30f, -1e30f}) {
            const float value = range.NormalizedToValue(input);
            EXPECT_TRUE(std::isfinite(value)) << "input " << input << " reversed " << reversed << " gives " << value;
            EXPECT_GE(value, lo - 1e-4f) << "input " << input;
            EXPECT_LE(value, hi + 1e-4f) << "input " << input;
            // The same inputs are reused as values here. A NaN position would fail both
            // comparisons, so these bounds also prove the result is a number.
            const float position = range.ValueToNormalized(input);
            EXPECT_GE(position, 0.0f) << "input " << input << " reversed " << reversed;
            EXPECT_LE(position, 1.0f) << "input " << input << " reversed " << reversed;
        }
    }
}

// The curves that index a table clamp their input themselves: any input, in a block or alone,
// gives a value on the curve (ASan checks that no read leaves the table).
class IndexingCurve : public CurveProperties
{
};

TEST_P(IndexingCurve, ClampsNonFiniteInputs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Taking the smaller and larger of the two end values keeps the bounds right for rising and
    // falling curves alike.
    const float low = std::min(curve.Map(0.0f), curve.Map(1.0f));
    const float high = std::max(curve.Map(0.0f), curve.Map(1.0f));
    // Bad values share each group of four with other kinds of bad values, so clamping has to work
    // per element. 1.0000001f is the next float above 1, the smallest possible step past the end.
    alignas(16) float values[8] = {nan, inf, -inf, 2.0f, -1.0f, nan, 1.0000001f, 1e30f};
    const float inputs[8] = {nan, inf, -inf, 2.0f, -1.0f, nan, 1.0000001f, 1e30f};
    curve.MapBlock(values, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_GE(values[i], low) << "block input " << inputs[i];
        EXPECT_LE(values[i], high) << "block input " << inputs[i];
        const float alone = curve.Map(inputs[i]);
        EXPECT_GE(alone, low) << "input " << inputs[i];
        EXPECT_LE(alone, high) << "input " << inputs[i];
        // Unmap gets the same inputs as values and must still answer with a position, even for
        // NaN.
        const float back = curve.Unmap(inputs[i]);
        EXPECT_GE(back, 0.0f) << "Unmap input " << inputs[i];
        EXPECT_LE(back, 1.0f) << "Unmap input " << inputs[i];
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, CurveProperties, ::testing::ValuesIn(ZephTest::AllCurveCases()),
                         [](const auto& info) { return ZephTest::CaseName(info.param); });

// The flag in the case table decides, so a curve added there joins this suite without a change
// here.
static std::vector<CurveCase> RoundTripCases()
{
    std::vector<CurveCase> cases;
    for (const CurveCase& c : ZephTest::AllCurveCases()) {
        if (c.roundTrips)
            cases.push_back(c);
    }
    return cases;
}

// Every curve but the meter, whose Map is only a marker.
INSTANTIATE_TEST_SUITE_P(EveryCurve, RoundTripCurve, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return ZephTest::CaseName(info.param); });

// Selected by kind, not by a flag: a new curve that reads a table has to be added to this
// condition to get the clamping test.
static std::vector<CurveCase> IndexingCases()
{
    std::vector<CurveCase> cases;
    for (const CurveCase& c : ZephTest::AllCurveCases()) {
        if (c.kind == kMappingEnveloppeTime || c.kind == kMappingMixerTime || c.kind == kMappingVuMeter || c.kind == -1)
            cases.push_back(c);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(TableAndMeterCurves, IndexingCurve, ::testing::ValuesIn(IndexingCases()),
                         [](const auto& info) { return ZephTest::CaseName(info.param); });

// Walks v from 0 to 1.5 in steps of 0.005, where v grows as the level falls.
TEST(VuMeterCurve, UnmapRisesAsTheLevelFalls)
{
    const IPotardMapping& meter = *GetPotardMapping(kMappingVuMeter, 1.0f);
    float previous = meter.Unmap(0.0f);
    for (int i = 1; i <= 300; ++i) {
        const float v = static_cast<float>(i) / 200.0f;
        const float position = meter.Unmap(v);
        ASSERT_TRUE(std::isfinite(position)) << "v=" << v;
        // The small slack absorbs rounding where two segments of the meter's scale meet.
        EXPECT_GE(position, previous - 1e-6f) << "v=" << v;
        previous = position;
    }
    // The last v, 1.5, lies well beyond the point where the scale runs out, so the position must
    // be held at exactly 1.
    EXPECT_EQ(previous, 1.0f);
}
