// Where the spread picture puts its dots: both on the centre at half spread, a third of the width
// either side at the ends of the range (the two ends give the same picture, the dots swapped), and
// integer truncation for odd widths.

#include "zeph/src/controller/SpreadVisualizer.h"

#include <gtest/gtest.h>

namespace {

using Kestova::Zeph::SpreadVisualizer;

TEST(SpreadVisualizerDots, SitOnTheCentreAtHalfAndAThirdOutAtTheEnds)
{
    const struct
    {
        float value;
        int width;
        int right;
        int left;
    } cases[] = {
        {0.5f, 300, 150, 150}, // no spread: one point
        {1.0f, 300, 250, 50},  // a third of the width either side
        {0.0f, 300, 50, 250},  // the same picture, the dots crossed over
        {0.75f, 300, 200, 100},
        {0.5f, 301, 150, 150}, // odd width: the centre truncates
        {1.0f, 301, 250, 49},
    };
    for (const auto& c : cases) {
        const auto [right, left] = SpreadVisualizer::DotPositions(c.value, c.width);
        EXPECT_EQ(right, c.right) << c.value << " on " << c.width;
        EXPECT_EQ(left, c.left) << c.value << " on " << c.width;
    }
}

} // namespace
