// The editor as a desktop host shows it: JUCE's VST 3 hosting (zeph-vst3-host editor) opens the
// built bundle's editor in a top-level window, embeds the plug-in's X11 window and lends it its
// run loop; the host reads the window's pixels back from the X server and drags with real
// pointer events (XTEST). The screen today is the product's placeholder: a header with the
// product name and the filter cutoff knob, whose ring the probes read.

#include "HostRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";

// The placeholder screen's geometry (zeph/src/controller/ZephPlaceholderScreen.h) at 100 %.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr double kKnobX = 320.0;
constexpr double kKnobY = 190.0;
constexpr double kRing = 48.0;
const std::string kHeader = "1E2329";
const std::string kBackground = "15181C";
const std::string kTrack = "2E343C";
const std::string kAccent = "FF8A3D";

// The middle of the knob's ring where a value of `value` (0..1) sits, at `scale`.
std::pair<int, int> RingPoint(double value, double scale)
{
    const double angle = -0.75 * M_PI + value * 1.5 * M_PI;
    return {static_cast<int>(std::lround((kKnobX + kRing * std::sin(angle)) * scale)),
            static_cast<int>(std::lround((kKnobY - kRing * std::cos(angle)) * scale))};
}

std::string Probe(std::pair<int, int> point)
{
    return " --probe " + std::to_string(point.first) + "," + std::to_string(point.second);
}

std::filesystem::path ArtifactFolder()
{
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    std::filesystem::path path = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT;
    std::filesystem::create_directories(path);
    return path;
}

// The probe record of `stage` at `point`: its colour, or "missing".
std::string PixelAt(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    for (const Record& record : run.All("pixel"))
        if (record.size() == 5 && record[1] == stage && record[2] == std::to_string(point.first)
            && record[3] == std::to_string(point.second))
            return record[4];
    return "missing";
}

double Number(const HostRun& run, const std::string& key, const std::string& stage)
{
    for (const Record& record : run.All(key))
        if (record.size() >= 3 && record[1] == stage)
            return std::atof(record[2].c_str());
    return std::nan("");
}

class HostedEditor : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    HostRun Editor(const std::string& options)
    {
        // A run that blocks is killed (and fails) instead of hanging the suite.
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " " + options, kScreen, XServer::kPrivate);
    }
};

struct ScaleCase
{
    const char* name;
    double scale;
};

class HostedEditorAtScale : public HostedEditor, public ::testing::WithParamInterface<ScaleCase>
{
};

// The host opens the editor from the bundle: the first frame shows the header, the background
// and the cutoff knob at its default (60 %: lit near the start of the sweep, dark near its end),
// at the editor's size times the scale, which the host window took through resizeView.
TEST_P(HostedEditorAtScale, ShowsThePlaceholderScreenAtTheHostsScale)
{
    const double scale = GetParam().scale;
    const auto at = [scale](int x, int y) {
        return std::pair<int, int>{static_cast<int>(x * scale), static_cast<int>(y * scale)};
    };
    const auto header = at(8, 8);
    const auto background = at(600, 340);
    const auto lowOnRing = RingPoint(0.05, scale);
    const auto highOnRing = RingPoint(0.95, scale);
    const std::filesystem::path shot = ArtifactFolder() / (std::string("editor-") + GetParam().name + ".png");
    const HostRun run = Editor("--screenshot " + Quote(shot.string()) + " --scale " + std::to_string(scale)
                               + Probe(header) + Probe(background) + Probe(lowOnRing) + Probe(highOnRing));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("size").size(), 1u) << run.output;
    EXPECT_EQ(run.All("size")[0], (Record{"size", std::to_string(static_cast<int>(kWidth * scale)),
                                          std::to_string(static_cast<int>(kHeight * scale))}));
    EXPECT_EQ(PixelAt(run, "open", header), kHeader) << "screenshot: " << shot;
    EXPECT_EQ(PixelAt(run, "open", background), kBackground) << "screenshot: " << shot;
    EXPECT_EQ(PixelAt(run, "open", lowOnRing), kAccent) << "screenshot: " << shot;
    EXPECT_EQ(PixelAt(run, "open", highOnRing), kTrack) << "screenshot: " << shot;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

INSTANTIATE_TEST_SUITE_P(Scales, HostedEditorAtScale,
                         ::testing::Values(ScaleCase{"100", 1.0}, ScaleCase{"200", 2.0}),
                         [](const auto& info) { return std::string("Percent") + info.param.name; });

// Host automation of the cutoff reaches the knob (its ring lights up to the end); a real mouse
// drag down the knob reaches the host as one gesture (begin, performs, end), lowers the cutoff
// the host holds, and the held note the host renders afterwards is darker.
TEST_F(HostedEditor, AutomationMovesTheKnobAndADragMovesTheHostAndTheSound)
{
    const auto highOnRing = RingPoint(0.95, 1.0);
    const auto middleOnRing = RingPoint(0.5, 1.0);
    const HostRun run = Editor("--automate 'Filter Cutoff=1.0' --drag 320,190,150 --drag-param 'Filter Cutoff'"
                               + Probe(highOnRing) + Probe(middleOnRing) + " --final-shot "
                               + Quote((ArtifactFolder() / "editor-dragged.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_EQ(PixelAt(run, "open", highOnRing), kTrack) << run.output;
    EXPECT_NEAR(Number(run, "value", "automated"), 1.0, 1e-3) << run.output;
    EXPECT_EQ(PixelAt(run, "automated", highOnRing), kAccent) << run.output;

    ASSERT_EQ(run.All("gesture").size(), 1u) << run.output;
    const Record gesture = run.All("gesture")[0];
    EXPECT_EQ(gesture[1], "1") << "one beginEdit";
    EXPECT_GE(std::atoi(gesture[2].c_str()), 1) << "performEdit at each step";
    EXPECT_EQ(gesture[3], "1") << "one endEdit";
    // 150 pixels of a 200-pixel range down from the top.
    EXPECT_NEAR(Number(run, "value", "dragged"), 0.25, 0.02) << run.output;
    EXPECT_EQ(PixelAt(run, "dragged", highOnRing), kTrack) << run.output;
    EXPECT_EQ(PixelAt(run, "dragged", middleOnRing), kTrack) << run.output;

    const double before = Number(run, "centroid", "before-drag");
    const double after = Number(run, "centroid", "dragged");
    EXPECT_GT(before, 0.0) << run.output;
    EXPECT_LT(after, 0.5 * before) << "the spectrum's centroid falls with the cutoff: " << before << " Hz -> "
                                   << after << " Hz";
}

// Hosts close and reopen editors often: twenty rounds each show a frame again, nothing blocks
// (the run ends), and the process keeps its memory.
TEST_F(HostedEditor, ClosingAndReopeningTwentyTimesShowsTheEditorEachTimeWithoutGrowing)
{
    const HostRun run = Editor("--reopen 20");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.All("reopen").size(), 20u) << run.output;
    ASSERT_EQ(run.All("rss_kb").size(), 1u) << run.output;
    const Record rss = run.All("rss_kb")[0];
#if !defined(__SANITIZE_ADDRESS__)
    const long growth = std::atol(rss[2].c_str()) - std::atol(rss[1].c_str());
    // (AddressSanitizer holds freed memory back in its quarantine: the process grows by design.)
    EXPECT_LT(growth, 16 * 1024) << "resident memory grew by " << growth << " kB over 20 rounds";
#endif
    EXPECT_EQ(run.All("closed").size(), 1u) << run.output;
}

} // namespace
