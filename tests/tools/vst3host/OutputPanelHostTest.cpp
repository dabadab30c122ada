// The OUTPUT panel in the hosted editor (the built bundle in JUCE's VST 3 hosting, real MIDI on the
// host's audio thread), read back from screenshots: a click on the header's meters opens it; while
// A4 is held (the default patch, its second oscillator silenced) the spectrum's highest column is
// the one of 440 Hz, the oscilloscope's picture stands still (two shots 200 ms of the note apart
// agree on its trace) and spans one period, and the tracer scrolls; once the note has died away nothing in
// the window is drawn again and the tracer stands still. Painted in software, then through OpenGL,
// each check asserted in both.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

using ZephTest::HostChecks::kScreen;

// The panel (tools/makegui/output.py): at 12,60, 640 x 420. The scope at 24,88 and the spectrum
// at 336,88, 304 x 200 each; the tracer at 24,296, 616 x 144 (its top part).
const juce::Rectangle<int> kScope{24, 88, 304, 200};
const juce::Rectangle<int> kSpectrum{336, 88, 304, 200};
const juce::Rectangle<int> kTracer{24, 296, 616, 144};
// The rate the test host sets the plug-in up with.
constexpr double kHostRate = 48000.0;
// The meters' bars, the panel's opener.
const char* const kMeters = "155,30";
// The scope's flat line of silence (its middle row, the glow's core), a quarter across; at most
// 20 s waited for it.
const char* const kScopeSilent = "100,188,40E5B3,40,20";

bool Near(juce::Colour pixel, juce::Colour expected, int tolerance)
{
    return std::abs(pixel.getRed() - expected.getRed()) <= tolerance
           && std::abs(pixel.getGreen() - expected.getGreen()) <= tolerance
           && std::abs(pixel.getBlue() - expected.getBlue()) <= tolerance;
}

juce::Image Load(const std::filesystem::path& path)
{
    return juce::ImageFileFormat::loadFrom(juce::File(path.string()));
}

// The column (from the spectrum's left) whose curve reaches highest, the middle of a flat top.
int HighestColumn(const juce::Image& shot, const juce::Rectangle<int>& area, int& topRow)
{
    const juce::Colour curve(0xFF3FD0C8u);
    topRow = area.getBottom();
    std::vector<int> tops;
    // Below the frequency labels' row.
    for (int x = area.getX() + 1; x < area.getRight() - 1; ++x) {
        int top = area.getBottom();
        for (int y = area.getY() + 14; y < area.getBottom(); ++y)
            if (Near(shot.getPixelAt(x, y), curve, 50)) {
                top = y;
                break;
            }
        tops.push_back(top);
        topRow = std::min(topRow, top);
    }
    int first = -1, last = -1;
    for (std::size_t i = 0; i < tops.size(); ++i)
        if (tops[i] == topRow) {
            if (first < 0)
                first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
    return first < 0 ? -1 : 1 + (first + last) / 2;
}

// The column of frequency f on the spectrum's logarithmic axis over n columns at rate r.
double ColumnOf(double f, double rate, int n)
{
    const double e = std::log10(20.0 / rate) / (1.0 - n);
    const double k = std::pow(10.0, -e * n);
    return std::ceil(std::log10(f / (k * rate / 2.0)) / e) - 1.0;
}

// The row of the scope's trace in each column: the brightest pixel's row (-1 for none lit).
std::vector<int> TraceRows(const juce::Image& shot, const juce::Rectangle<int>& area)
{
    std::vector<int> rows;
    for (int x = area.getX(); x < area.getRight(); ++x) {
        int best = -1;
        float brightest = 0.35f;
        for (int y = area.getY(); y < area.getBottom(); ++y) {
            const float b = shot.getPixelAt(x, y).getPerceivedBrightness();
            if (b > brightest) {
                brightest = b;
                best = y;
            }
        }
        rows.push_back(best);
    }
    return rows;
}

// Two shots' traces compared: the columns lit in the first, those where the second is lit within
// 3 rows of it, and the first trace's highest and lowest rows.
struct TraceAgreement
{
    int lit = 0;
    int agree = 0;
    int highest = 0;
    int lowest = 0;
};
TraceAgreement CompareTraces(const std::vector<int>& rowsA, const std::vector<int>& rowsB, const juce::Rectangle<int>& area)
{
    TraceAgreement t{0, 0, area.getBottom(), area.getY()};
    for (std::size_t i = 0; i < rowsA.size(); ++i) {
        if (rowsA[i] < 0)
            continue;
        ++t.lit;
        t.agree += rowsB[i] >= 0 && std::abs(rowsA[i] - rowsB[i]) <= 3 ? 1 : 0;
        t.highest = std::min(t.highest, rowsA[i]);
        t.lowest = std::max(t.lowest, rowsA[i]);
    }
    return t;
}

int DifferingPixels(const juce::Image& a, const juce::Image& b, const juce::Rectangle<int>& area)
{
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += Near(a.getPixelAt(x, y), b.getPixelAt(x, y), 12) ? 0 : 1;
    return differing;
}

// What the tracer has drawn of the note: lit (its fill's colour) at a point above its middle line
// `seconds` before its newest end (the tracer shows 4 s over its width; its fill is drawn
// brighter toward the newest end).
std::string TracerLitAt(double seconds)
{
    const int x = kTracer.getRight() - static_cast<int>(std::lround(seconds / 4.0 * kTracer.getWidth()));
    return std::to_string(x) + ",350,33A09B,40";
}

// The tracer's area and, for a --wait-newer step, how many of its pixels must change.
std::string TracerArea(int pixels)
{
    return std::to_string(kTracer.getX()) + "," + std::to_string(kTracer.getY()) + "," + std::to_string(kTracer.getWidth())
           + "," + std::to_string(kTracer.getHeight()) + "," + std::to_string(pixels) + ",20";
}

TEST(HostedOutputPanel, AHeldA4PeaksAt440HzStandsInTheScopeAndScrollsTheTracerUntilItEnds)
{
    for (const bool openGL : {false, true}) {
        SCOPED_TRACE(openGL ? "through OpenGL" : "painted in software");
        ZephTest::ScratchFolder work;
        const std::string tag = openGL ? "opengl" : "software";
        const auto shot = [&](const std::string& name) { return ArtifactFolder() / ("output-" + tag + "-" + name + ".png"); };
        // Stages: the click opens the panel, the window then still for 2 s (still1: the panel's
        // open drawn and any readout refresh it asked for); idle while silent (idle-step1); A4 (midi1) held; the
        // first window that shows the tracer 1.2 s into the note (wait-pixel1, shot "a") and the
        // first that shows 1.4 s (wait-pixel2, "b"); its release (midi2); the scope's flat line of
        // silence a quarter across (wait-pixel3: its self-scaled trace is never there while any
        // sound is left) and the window then still for 2 s (still2; longer than the level
        // readout's 1.5 s refresh, the slowest change the note's end brings): what the tail asked
        // for is drawn. A shot (shot1, "c"), a second of idling (idle-step2), a shot
        // (shot2, "d").
        // Between them the tracer must have moved on from shot a (newer1: a stall's first frame
        // can already show 1.4 s, and would then be shot twice).
        // The shots wait for what the window shows, not for wall-clock time: through OpenGL on a
        // loaded machine a frame can reach the window a second or more after what it draws was
        // played (the software rasteriser's threads meet at each draw call, and the frame's
        // painting holds the message thread; the views' rings overflow meanwhile), so a shot taken
        // at 1.2 s could show the note's first moments, its filter still opening. The tracer's
        // scrolled length is the picture's own clock: 1.2 s drawn means the picture is at least
        // that far into the note, and 200 ms more drawn between the shots means a newer picture.
        const HostRun run = RunHost(
            work.Path(),
            "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.05 --automate 'Osc 2 Level=0' --click "
                + kMeters + " --wait-still 20,2 --idle-step 0.5 --midi 0:904564 --wait-pixel " + TracerLitAt(1.2) + ",20,"
                + Quote(shot("a").string()) + " --wait-newer " + TracerArea(250) + " --wait-pixel " + TracerLitAt(1.4) + ",20," + Quote(shot("b").string())
                + " --midi 0:804500 --wait-pixel " + kScopeSilent + " --wait-still 20,2 --shot "
                + Quote(shot("c").string()) + " --idle-step 1 --shot "
                + Quote(shot("d").string()),
            kScreen, XServer::kPrivate, openGL ? "env ZEPH_UNAVAILABLE_LIBRARIES= " : "");
        ASSERT_EQ(run.status, 0) << run.output;
        if (openGL) {
            const std::vector<Record> drawing = run.All("drawing");
            ASSERT_FALSE(drawing.empty()) << run.output;
            if (drawing[0].size() < 2 || drawing[0][1] != "1")
                GTEST_SKIP() << "no OpenGL on this display: " << run.output;
        }
        const std::vector<Record> waits = run.All("wait-pixel");
        ASSERT_EQ(waits.size(), 3u) << run.output;
        for (std::size_t k = 0; k < waits.size(); ++k) {
            const Record& wait = waits[k];
            ASSERT_GE(wait.size(), 5u) << run.output;
            EXPECT_EQ(wait[3], "1") << (k < 2 ? "the tracer drew the note" : "the scope showed silence")
                                    << " within 20 s: " << wait[1] << " " << wait[4];
            RecordProperty((openGL ? "opengl_" : "software_") + wait[1] + "_ms", wait[2]);
        }
        const std::vector<Record> newer = run.All("newer");
        ASSERT_EQ(newer.size(), 1u) << run.output;
        ASSERT_GE(newer[0].size(), 5u) << run.output;
        EXPECT_EQ(newer[0][3], "1") << "the tracer moved on from shot a within 20 s: " << newer[0][4] << " pixels";
        // still1: the panel opened and drawn before the first idle step; still2: the silence.
        const std::vector<Record> still = run.All("still");
        ASSERT_EQ(still.size(), 2u) << run.output;
        for (const Record& record : still) {
            ASSERT_GE(record.size(), 5u) << run.output;
            if (record[4] != "-1") {
                EXPECT_EQ(record[3], "1") << record[1] << ": the window stopped drawing within 20 s: " << run.output;
            }
        }
        RecordProperty(openGL ? "opengl_still_ms" : "software_still_ms", still[1][2]);
        const juce::Image a = Load(shot("a"));
        const juce::Image b = Load(shot("b"));
        const juce::Image c = Load(shot("c"));
        const juce::Image d = Load(shot("d"));
        ASSERT_TRUE(a.isValid() && b.isValid() && c.isValid() && d.isValid()) << run.output;

        // The spectrum: its highest column is 440 Hz's, within a column.
        int top = 0;
        const int column = HighestColumn(a, kSpectrum, top);
        // The test host runs the plug-in at 48 kHz: the axis is the one of that rate.
        const double expected = ColumnOf(440.0, kHostRate, kSpectrum.getWidth());
        // The curve's 4-pixel stroke flattens the peak's tip over a few columns: its middle is read.
        RecordProperty(openGL ? "spectrum_peak_column_opengl" : "spectrum_peak_column_software", column);
        EXPECT_NEAR(column, expected, 1.0) << "top row " << top << "; screenshot: " << shot("a");
        EXPECT_LT(top, kSpectrum.getY() + 150) << "the fundamental well above -100 dB";

        // The tracer scrolls between the shots: the second is a newer picture.
        RecordProperty(openGL ? "tracer_scrolled_pixels_opengl" : "tracer_scrolled_pixels_software",
                       DifferingPixels(a, b, kTracer));
        EXPECT_GT(DifferingPixels(a, b, kTracer), 200) << "scrolling; screenshots: " << shot("a") << " " << shot("b");

        // The scope: the two shots agree on the trace, which moves up and down across the width
        // and ends where it began (one period).
        const std::vector<int> rowsA = TraceRows(a, kScope);
        const std::vector<int> rowsB = TraceRows(b, kScope);
        const auto [lit, agree, highest, lowest] = CompareTraces(rowsA, rowsB, kScope);
        EXPECT_GT(lit, kScope.getWidth() * 9 / 10) << "screenshot: " << shot("a");
        RecordProperty(openGL ? "scope_agreeing_columns_opengl" : "scope_agreeing_columns_software", agree);
        EXPECT_GT(agree, lit * 9 / 10) << "a standing picture; screenshots: " << shot("a") << " " << shot("b");
        EXPECT_GT(lowest - highest, 30) << "the wave's swing";
        // One period of the saw: from its top just after the trigger down to its bottom at the
        // right edge (the trigger is its upward crossing of zero).
        ASSERT_GE(rowsA.size(), 8u);
        const auto at = [&](int row) {
            return static_cast<int>(std::find(rowsA.begin(), rowsA.end(), row) - rowsA.begin());
        };
        RecordProperty(openGL ? "scope_top_column_opengl" : "scope_top_column_software", at(highest));
        EXPECT_LT(at(highest), kScope.getWidth() / 6) << "the top near the left; screenshot: " << shot("a");
        EXPECT_GT(at(lowest), kScope.getWidth() * 5 / 6) << "the bottom near the right; screenshot: " << shot("a");

        // The tracer stands still once the note has died away.
        EXPECT_EQ(DifferingPixels(c, d, kTracer), 0) << "standing; screenshots: " << shot("c") << " " << shot("d");
        EXPECT_EQ(DifferingPixels(c, d, kScope), 0);

        // Nothing is drawn while the panel is open and the sound silent, before and after.
        const std::vector<Record> idle = run.All("idle-step");
        ASSERT_EQ(idle.size(), 2u) << run.output;
        for (const Record& record : idle) {
            ASSERT_GE(record.size(), 5u) << run.output;
            if (record[4] != "-1") {
                EXPECT_EQ(record[4], "0") << "damage reports while idle, stage " << record[1];
            }
        }
    }
}

// The grip at the panel's bottom right, dragged through XTEST to twice the panel's width (and as
// tall as the editor lets it, 736 of 420 pixels): the views grow with the panel and draw at their
// new size; with A4 held the scope spans its new width over one period, standing (two shots
// 200 ms apart), and the spectrum's highest column is 440 Hz's on the new axis. Painted in
// software.
TEST(HostedOutputPanel, TheCornerGrowsThePanelAndItsViewsDrawAtTheirNewSize)
{
    ZephTest::ScratchFolder work;
    const auto shot = [&](const std::string& name) { return ArtifactFolder() / ("output-grown-" + name + ".png"); };
    // The grip's middle: the panel at 12,60, 640 x 420, the grip its last 16 x 16 pixels.
    const HostRun run = RunHost(work.Path(),
                                // Silent until the note, the panel's click and the grip's drag
                                // settle; the pauses are holds: the note sounds 1.2 s before the
                                // first shot and the second comes 0.2 s later.
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --automate 'Osc 2 Level=0' "
                                    "--click " + std::string(kMeters) + " --drag 644,472,640,316 "
                                    "--midi 0:904564 --wait 1.2 --shot " + Quote(shot("a").string()) + " --wait 0.2 --shot "
                                    + Quote(shot("b").string()) + " --midi 0:804500",
                                kScreen, XServer::kPrivate, "");
    ASSERT_EQ(run.status, 0) << run.output;
    const juce::Image a = Load(shot("a"));
    const juce::Image b = Load(shot("b"));
    ASSERT_TRUE(a.isValid() && b.isValid()) << run.output;
    // 1280 x 736: the views' places and sizes in proportion (the scope at 12,28 of 640 x 420,
    // 304 x 200; the spectrum at 324,28).
    const auto scaled = [](int x, int y, int w, int h) {
        const auto sx = [](double v) { return static_cast<int>(v * 1280.0 / 640.0 + 0.5); };
        const auto sy = [](double v) { return static_cast<int>(v * 736.0 / 420.0 + 0.5); };
        return juce::Rectangle<int>(12 + sx(x), 60 + sy(y), sx(w), sy(h));
    };
    const juce::Rectangle<int> scope = scaled(12, 28, 304, 200);
    const juce::Rectangle<int> spectrum = scaled(324, 28, 304, 200);
    const std::vector<int> rowsA = TraceRows(a, scope);
    const std::vector<int> rowsB = TraceRows(b, scope);
    const auto [lit, agree, highest, lowest] = CompareTraces(rowsA, rowsB, scope);
    EXPECT_GT(lit, scope.getWidth() * 9 / 10) << "the scope across its new width; screenshot: " << shot("a");
    EXPECT_GT(agree, lit * 9 / 10) << "standing; screenshots: " << shot("a") << " " << shot("b");
    EXPECT_GT(lowest - highest, 60) << "the wave's swing over the new height";
    const auto at = [&](int row) { return static_cast<int>(std::find(rowsA.begin(), rowsA.end(), row) - rowsA.begin()); };
    EXPECT_LT(at(highest), scope.getWidth() / 6) << "one period: the top near the left";
    EXPECT_GT(at(lowest), scope.getWidth() * 5 / 6) << "one period: the bottom near the right";
    int top = 0;
    const int column = HighestColumn(a, spectrum, top);
    EXPECT_NEAR(column, ColumnOf(440.0, kHostRate, spectrum.getWidth()), 1.0) << "screenshot: " << shot("a");
}

// The MOD page's trace under function 1's curve (at 916,268, 356 x 40; tools/makegui/sections.py)
// while function 1 plays a known shape (level 1 for its first half, 0 after, amount 100 %) under a
// held A4: the traced line stands at both of the output's levels (0 on the middle line, 1 at the
// top) and scrolls. Painted in software.
TEST(HostedOutputPanel, TheModPagesTraceFollowsFunctionOnesOutput)
{
    ZephTest::ScratchFolder work;
    const auto shot = [&](const std::string& name) { return ArtifactFolder() / ("function-trace-" + name + ".png"); };
    const HostRun run = RunHost(work.Path(),
                                // The pauses are holds: the note sounds 2.5 s before the first
                                // shot, the second 0.5 s later.
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.05 "
                                    "--automate 'Function 1 Point 2 Time=0.5' --automate 'Function 1 Point 2 Level=1' "
                                    "--automate 'Function 1 Amount=1' --automate 'Function 1=1' --click " + Spot(Header::kModTab) + " "
                                    "--midi 0:904564 --wait 2.5 --shot " + Quote(shot("a").string()) + " --wait 0.5 --shot "
                                    + Quote(shot("b").string()) + " --midi 0:804500",
                                kScreen, XServer::kPrivate, "");
    ASSERT_EQ(run.status, 0) << run.output;
    const juce::Image a = Load(shot("a"));
    const juce::Image b = Load(shot("b"));
    ASSERT_TRUE(a.isValid() && b.isValid()) << run.output;
    const juce::Rectangle<int> trace{916, 268, 356, 40};
    // The line's right half (its gradient is faint at the oldest end): the topmost amber pixel
    // of each column. With a line 2 pixels thick over 36 usable ones, output 1 lies at row 2 of
    // the trace and output 0 at row 20.
    int high = 0, low = 0;
    for (int x = trace.getCentreX(); x < trace.getRight() - 8; ++x) {
        for (int y = trace.getY(); y < trace.getBottom(); ++y) {
            const juce::Colour c = a.getPixelAt(x, y);
            if (c.getRed() > 150 && c.getBlue() < 120 && c.getRed() > c.getGreen()) {
                const int row = y - trace.getY();
                high += row <= 6 ? 1 : 0;
                low += row >= 15 && row <= 25 ? 1 : 0;
                break;
            }
        }
    }
    EXPECT_GT(high, 15) << "at output 1; screenshot: " << shot("a");
    EXPECT_GT(low, 15) << "at output 0; screenshot: " << shot("a");
    EXPECT_GT(DifferingPixels(a, b, trace), 100) << "scrolling; screenshots: " << shot("a") << " " << shot("b");
}

// The same trace moved by the function tabs (FUNCTION 2 at 636,109, FUNCTION 1 at 544,109): each
// tab's trace shows its function's last seconds as soon as the tab shows, not a line that fills
// from the right for 3 s. Function 1 plays the known shape under a held A4 for 3.5 s; FUNCTION 2
// (its function off, a steady output) shows one flat line across the whole trace; FUNCTION 1 again
// shows both of its levels over the trace's older half too (its oldest quarter is drawn faint).
// FUNCTION 2's shot is the first window whose flat line reaches a third of the way from the
// trace's oldest end, within a second of the click (refilling from empty, it would take 2 s);
// FUNCTION 1's is taken 0.3 s after its click (refilling, a tenth of the trace). Painted in
// software.
TEST(HostedOutputPanel, AFunctionTabShowsItsFunctionsRecentTraceAtOnce)
{
    ZephTest::ScratchFolder work;
    const auto shot = [&](const std::string& name) { return ArtifactFolder() / ("function-tabs-" + name + ".png"); };
    // Stages: click1 MOD; midi1 A4; wait1 3.5 s on (shot1); click2 FUNCTION 2, wait-pixel1 its
    // line (shot "2"); click3 FUNCTION 1, wait2 (shot2, "1-again"); the release. The pauses are
    // holds: the note's 3.5 s of history, and the 0.3 s after FUNCTION 1 in which a trace that
    // refilled would show a tenth of its width.
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.05 "
                                    "--automate 'Function 1 Point 2 Time=0.5' --automate 'Function 1 Point 2 Level=1' "
                                    "--automate 'Function 1 Amount=1' --automate 'Function 1=1' --click " + Spot(Header::kModTab) + " "
                                    "--midi 0:904564 --wait 3.5 --shot " + Quote(shot("1").string())
                                    + " --click 636,109 --wait-pixel 1041,287,E8923E,40,1," + Quote(shot("2").string())
                                    + " --click 544,109 --wait 0.3 --shot " + Quote(shot("1-again").string())
                                    + " --midi 0:804500",
                                kScreen, XServer::kPrivate, "");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> line = run.All("wait-pixel");
    ASSERT_EQ(line.size(), 1u) << run.output;
    ASSERT_GE(line[0].size(), 5u) << run.output;
    EXPECT_EQ(line[0][3], "1") << "function 2's line within a second of its tab: " << line[0][4];
    RecordProperty("function_2_line_ms", line[0][2]);
    const juce::Image first = Load(shot("1"));
    const juce::Image second = Load(shot("2"));
    const juce::Image again = Load(shot("1-again"));
    ASSERT_TRUE(first.isValid() && second.isValid() && again.isValid()) << run.output;
    const juce::Rectangle<int> trace{916, 268, 356, 40};
    // The topmost amber row of each column in [from, to) (a fraction of the width), relative to
    // the trace's top; -1 where the column holds none.
    const auto rows = [&](const juce::Image& image, double from, double to) {
        std::vector<int> found;
        for (int x = trace.getX() + static_cast<int>(from * trace.getWidth());
             x < trace.getX() + static_cast<int>(to * trace.getWidth()); ++x) {
            int row = -1;
            for (int y = trace.getY(); y < trace.getBottom() && row < 0; ++y) {
                const juce::Colour c = image.getPixelAt(x, y);
                if (c.getRed() > 150 && c.getBlue() < 120 && c.getRed() > c.getGreen())
                    row = y - trace.getY();
            }
            found.push_back(row);
        }
        return found;
    };
    // Output 1 lies at row 2 of the trace, output 0 at row 20 (see the test above).
    const auto levels = [](const std::vector<int>& found, int& high, int& low, int& none) {
        high = low = none = 0;
        for (const int row : found) {
            high += row >= 0 && row <= 6 ? 1 : 0;
            low += row >= 15 && row <= 25 ? 1 : 0;
            none += row < 0 ? 1 : 0;
        }
    };
    int high = 0, low = 0, none = 0;
    // The older half (from a quarter of the width, where the line is bright enough to find).
    levels(rows(first, 0.3, 0.5), high, low, none);
    EXPECT_GT(high, 10) << "function 1's trace, its older half; screenshot: " << shot("1");
    EXPECT_GT(low, 10) << "function 1's trace, its older half; screenshot: " << shot("1");
    // Function 2: one flat line from a quarter of the width to the newest end.
    const std::vector<int> flat = rows(second, 0.3, 0.97);
    ASSERT_FALSE(flat.empty());
    EXPECT_EQ(std::count(flat.begin(), flat.end(), -1), 0) << "a full line at once; screenshot: " << shot("2");
    EXPECT_EQ(std::count(flat.begin(), flat.end(), flat.back()), static_cast<std::ptrdiff_t>(flat.size()))
        << "flat; screenshot: " << shot("2");
    // Function 1 again: its history at once, both levels in the older half too.
    levels(rows(again, 0.3, 0.5), high, low, none);
    EXPECT_GT(high, 10) << "function 1's history at once; screenshot: " << shot("1-again");
    EXPECT_GT(low, 10) << "function 1's history at once; screenshot: " << shot("1-again");
    EXPECT_EQ(none, 0) << "screenshot: " << shot("1-again");
}

} // namespace
