/*
 * Draws one histogram as text, a line per row and an axis line below. The largest count sets the
 * scale, and a cell picks its glyph from the part of its count that falls in its row, so a bar
 * climbs in full glyphs and ends in a partial one. Values below the minimum stand left of the
 * bars, values from the maximum up stand right of them.
 */
#include "basictools/perf/PerfHistogram.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Kestova {

namespace {
// Ordered from blank to full: the drawing uses the index as the fill level.
const std::vector<std::string>& glyphsOf(std::int32_t charset)
{
    static const std::vector<std::string> fillBlock = {" ", "\u2581", "\u2582", "\u2583", "\u2584",
                                                       "\u2585", "\u2586", "\u2587", "\u2588"};
    static const std::vector<std::string> shaded = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};
    static const std::vector<std::string> ascii = {" ", "_", ".", ":", "!", "|"};
    switch (charset) {
    case kPerfCharsetShaded:
        return shaded;
    case kPerfCharsetAscii:
        return ascii;
    default:
        return fillBlock;
    }
}

std::string rightAligned(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Extra space goes to the left.
std::string centred(const std::string& text, std::size_t width)
{
    if (text.size() >= width)
        return text;
    const std::size_t pad = width - text.size();
    const std::size_t right = pad / 2;
    return std::string(pad - right, ' ') + text + std::string(right, ' ');
}

std::string repeated(const std::string& glyph, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += glyph;
    return out;
}

// Label of the lower bound of bar `bar` out of `bars` (bar == bars gives the maximum).
std::string boundLabel(const PerfHistogramSettings& s, bool ratio, int bar, int bars)
{
    if (ratio) {
        const double value = s.minRatio + (static_cast<double>(s.maxRatio) - s.minRatio) * bar / bars;
        return std::to_string(std::llround(value * 100.0));
    }
    // 128 bits keep span * bar from overflowing. With bounds of 0 and 1000000 ns and 20 bars, bar
    // 3 is labelled 150.
    const __int128 span = static_cast<__int128>(s.maxDuration) - s.minDuration;
    const __int128 value = s.minDuration + span * bar / bars;
    return std::to_string(static_cast<long long>(value / 1000));
}
} // namespace

std::string DrawPerfHistogram(const PerfHistogramCounts& counts, const std::string& name,
                              const PerfHistogramSettings& settings, bool ratio)
{
    const std::int32_t largest = *std::max_element(counts.begin(), counts.end());
    if (largest <= 0)
        return {};
    const int bars = std::clamp(settings.barCount, 1, PerfHistogramSettings::kMaxBars);
    const std::int32_t rows = std::min(largest, std::max(settings.height, 1));
    // At least 1, as rows never exceeds the largest count, so cell can divide by it. It rounds
    // down: 10 on 4 rows gives 2 per row, and counts of 8 and 10 both fill the top row.
    const std::int32_t perRow = largest / rows;
    const auto& glyphs = glyphsOf(settings.charset);
    const auto glyphCount = static_cast<std::int32_t>(glyphs.size());

    const std::string unit = ratio ? "%" : "us";
    const std::string minLabel = boundLabel(settings, ratio, 0, bars);
    const std::string maxLabel = boundLabel(settings, ratio, bars, bars);
    const std::size_t labelWidth = std::max(minLabel.size(), maxLabel.size());
    const std::string largestText = std::to_string(largest);
    const std::size_t margin = std::max(largestText.size() + 1, unit.size() + 2);

    auto cell = [&](std::int32_t count, std::int32_t row) {
        // With 9 glyphs and 8 counts per row, a count of 12 fills row 0 and leaves 4 for row 1:
        // glyph 36 / 8 = 4. In row 0 a small count is lifted to glyph 1, so it differs from zero.
        const std::int32_t x = count - row * perRow;
        std::int32_t glyph = 0;
        if (x >= perRow)
            glyph = glyphCount - 1;
        else if (x > 0)
            glyph = std::max(glyphCount * x / perRow, row == 0 ? 1 : 0);
        return repeated(glyphs[static_cast<std::size_t>(glyph)], labelWidth);
    };

    std::string out;
    if (!name.empty())
        out += name + ":\n";
    for (std::int32_t row = rows - 1; row >= 0; --row) {
        out += rightAligned(row == rows - 1 ? largestText + "|" : std::string("|"), margin);
        out += cell(counts[kPerfSlotBelow], row);
        for (int bar = 0; bar < bars; ++bar)
            out += " " + cell(counts[static_cast<std::size_t>(bar)], row);
        out += " " + cell(counts[kPerfSlotAbove], row);
        out += "|\n";
    }
    out += rightAligned(unit + " |", margin);
    // Half a cell of indent puts each bound under the gap between two cells; the other half
    // follows the last label, so the closing bar lines up with the rows.
    out += std::string(labelWidth / 2 + 1, ' ');
    for (int bar = 0; bar < bars; ++bar)
        out += centred(boundLabel(settings, ratio, bar, bars), labelWidth) + " ";
    out += centred(maxLabel, labelWidth);
    out += std::string((labelWidth + 1) / 2, ' ') + "|\n";
    return out;
}

} // namespace Kestova
