#include "basictools/perf/PerfHistogram.h"

#include <gtest/gtest.h>

using namespace Kestova;

namespace {
PerfHistogramCounts countsOf(std::initializer_list<std::pair<int, int>> slots)
{
    PerfHistogramCounts counts{};
    for (const auto& [slot, count] : slots)
        counts[static_cast<std::size_t>(slot)] = count;
    return counts;
}
} // namespace

TEST(PerfHistogram, AsciiDurationsHeightFourLargestCountTwoHasTwoRows)
{
    PerfHistogramSettings s;
    s.barCount = 4;
    s.height = 4;
    s.minDuration = 0;
    s.maxDuration = 1000000;
    s.charset = kPerfCharsetAscii;
    const std::string expected = "process:\n"
                                 "  2|     ||||" "                    " "|\n"
                                 "   |     |||| ||||           |||||\n"
                                 "us |     0   250  500  750 1000  |\n";
    EXPECT_EQ(DrawPerfHistogram(countsOf({{0, 2}, {1, 1}, {kPerfSlotAbove, 1}}), "process", s, false), expected);
}

TEST(PerfHistogram, BlockGlyphsForPartialRowsAndPercentLabels)
{
    PerfHistogramSettings s;
    s.barCount = 2;
    s.height = 2;
    s.minRatio = 0.0f;
    s.maxRatio = 1.0f;
    s.charset = kPerfCharsetFillBlock;
    const std::string full = "\u2588\u2588\u2588";
    const std::string sixEighths = "\u2586\u2586\u2586";
    const std::string expected = " 8|    " + full + "        |\n" +
                                 "  |    " + full + " " + sixEighths + "    |\n" +
                                 "% |   0   50 100  |\n";
    EXPECT_EQ(DrawPerfHistogram(countsOf({{0, 8}, {1, 3}}), "", s, true), expected);
}

TEST(PerfHistogram, EdgeCases)
{
    PerfHistogramSettings ascii;
    ascii.barCount = 1;
    ascii.height = 2;
    ascii.charset = kPerfCharsetAscii;
    // 20 counts in 2 rows: 10 per row; 1 count on the bottom row still shows the smallest glyph.
    const std::string low = DrawPerfHistogram(countsOf({{0, 20}, {kPerfSlotBelow, 1}}), "e", ascii, false);
    EXPECT_NE(low.find("\n   |____ ||||"), std::string::npos) << low;

    EXPECT_EQ(DrawPerfHistogram(PerfHistogramCounts{}, "e", ascii, false), "") << "all zero draws nothing";

    PerfHistogramSettings unsafe = ascii;
    unsafe.barCount = 50;
    unsafe.height = 0;
    const std::string clamped = DrawPerfHistogram(countsOf({{19, 3}}), "", unsafe, false);
    EXPECT_EQ(std::count(clamped.begin(), clamped.end(), '\n'), 2) << "height 0 draws one row plus the axis\n" << clamped;
}
