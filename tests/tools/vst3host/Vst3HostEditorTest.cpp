// The editor as a desktop host shows it: JUCE's VST 3 hosting (zeph-vst3-host editor) opens the
// built bundle's editor in a top-level window, embeds the plug-in's X11 window and lends it its
// run loop; the host reads the window's pixels back from the X server and drags with real
// pointer events (XTEST). The screen is the product's, built from resources/zeph_vst3_gui.xml
// (written by tools/make-gui.py): the probes read places of its layout at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

// Room for the editor at 200 % (2640 x 1720) beside the window's offset.
const char* const kScreen2800x1800 = "-screen 0 2800x1800x24 +extension GLX";

// The layout of tools/make-gui.py at 100 %.
constexpr int kWidth = 1320;
constexpr int kHeight = 860;
// The filter cutoff knob (on the filter page): 120 pixels wide, its ring the outer 16 % of its radius.
constexpr double kKnobX = 224.0;
constexpr double kKnobY = 176.0;
constexpr double kRing = 55.0;
constexpr double kSweep = 2.6703539; // either side of twelve o'clock, radians
const std::string kHeader = "181B20";
using ZephTest::HostChecks::kTrack;
using ZephTest::HostChecks::kTeal;

const std::string kViolet = "B38CFF";
const std::string kAmber = "FF9F43";
const std::string kLitTab = "1F4A4A";

// Each panel's caption carries a short rule in its section's accent, 20 pixels in and 26 down.
struct Section
{
    const char* name;
    int x;
    int y;
    const std::string& accent;
};
// The section tabs of the header, in page order, and the sections each page shows. Pages place
// panels in the same spots: a probe shows its accent exactly when the shown page has a section
// there in that accent (a section of another page must not show).
struct Page
{
    const char* name;
    int tabX; // the tab's middle; its top left inside corner lights while the page is shown
    std::vector<Section> sections;
};
const std::vector<Page> kPages = {
    {"oscillators", Header::TabMidX(0),
     {{"oscillators", 32, 90, kTeal}, {"stereo spread", 840, 90, kViolet}, {"voices", 32, 506, kTeal}}},
    {"filter", Header::TabMidX(1), {{"filter", 32, 90, kTeal}, {"envelopes", 464, 90, kTeal}}},
    {"modulation", Header::TabMidX(2),
     {{"lfo and vibrato", 32, 90, kTeal}, {"functions", 516, 90, kViolet}, {"modulation matrix", 32, 360, kViolet}}},
    {"arpeggiator", Header::TabMidX(3),
     {{"arpeggiator", 32, 90, kTeal}, {"random", 32, 458, kViolet}, {"user scale", 684, 458, kViolet}}},
    {"effects", Header::TabMidX(4), {{"effect slots", 32, 134, kAmber}}},
};
constexpr int kTabY = Header::kMidY;
// From a tab's middle to a point 4 pixels inside its top left corner.
constexpr int kTabCorner = Header::kTabW / 2 - 4;
constexpr int kFilterTabX = Header::TabMidX(1);

// The middle of the cutoff knob's ring where a value of `value` (0..1) sits, at `scale`.
std::pair<int, int> RingPoint(double value, double scale)
{
    const double angle = (2.0 * value - 1.0) * kSweep;
    return {static_cast<int>(std::lround((kKnobX + kRing * std::sin(angle)) * scale)),
            static_cast<int>(std::lround((kKnobY - kRing * std::cos(angle)) * scale))};
}

std::pair<int, int> ScaledPoint(int x, int y, double scale)
{
    return {static_cast<int>(x * scale), static_cast<int>(y * scale)};
}

// The click that shows the filter page (where the cutoff knob is).
std::string FilterTab()
{
    return " --click " + std::to_string(kFilterTabX) + "," + std::to_string(kTabY);
}

// Each page shown by its tab and measured at rest, the preset browser last, once its search bar's
// caret has stopped blinking (it rests after ten seconds).
std::string EveryPageIdles()
{
    constexpr int kPresetsTabX = Header::kPresets.first;
    std::string steps;
    for (const Page& page : kPages)
        steps += " --click " + std::to_string(page.tabX) + "," + std::to_string(kTabY) + " --idle-step 1";
    // (a hold: the browser's progress line hides itself after its ten seconds, then the page is idle)
    return steps + " --click " + std::to_string(kPresetsTabX) + "," + std::to_string(kTabY) + " --wait 10.5 --idle-step 1";
}

using ZephTest::HostChecks::Number;

class HostedEditor : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    HostRun Editor(const std::string& options)
    {
        // A run that blocks is killed (and fails) instead of hanging the suite.
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " " + options, kScreen2800x1800, XServer::kPrivate);
    }
};

// The editor's runs that neither move the pointer nor type (opening, closing, waiting, playing):
// a suite apart from the ones that do, so that it also runs in an instrumented build.
class HostedEditorLife : public HostedEditor
{
};

struct ScaleCase
{
    const char* name;
    double scale;
};

// Failure lines name the case rather than dumping its bytes.
void PrintTo(const ScaleCase& c, std::ostream* out)
{
    *out << c.name << " %";
}

class HostedEditorAtScale : public HostedEditor, public ::testing::WithParamInterface<ScaleCase>
{
};

// The host opens the editor from the bundle at the editor's size times the scale (the host window
// took it through resizeView): the first frame shows the oscillators page with its tab lit. A real
// click on each section tab then shows that page alone (each panel's accent rule, every other
// page's hidden) and lights its tab; the filter page shows the cutoff knob at its default (60 %: lit
// near the start of the sweep, dark near its end); the last click comes back to the first page.
TEST_P(HostedEditorAtScale, EachSectionTabShowsItsPageAloneAtTheHostsScale)
{
    const double scale = GetParam().scale;
    std::string probes;
    for (const Page& page : kPages) {
        probes += Probe(ScaledPoint(page.tabX - kTabCorner, 20, scale));
        for (const Section& section : page.sections)
            probes += Probe(ScaledPoint(section.x, section.y, scale));
    }
    const auto header = ScaledPoint(400, 8, scale);
    const auto lowOnRing = RingPoint(0.05, scale);
    const auto highOnRing = RingPoint(0.95, scale);
    const std::filesystem::path shot = ArtifactFolder() / (std::string("editor-") + GetParam().name + ".png");
    // Stage k clicks the tab of page k (1..4), then the first page's again; it is read 0.3 s after
    // the click, with its screenshot.
    std::vector<std::string> stages = {"open"};
    std::vector<std::filesystem::path> shots = {shot};
    std::vector<std::size_t> shown = {0};
    std::string clicks;
    for (std::size_t k = 1; k <= kPages.size(); ++k) {
        const std::size_t page = k % kPages.size();
        const auto tab = ScaledPoint(kPages[page].tabX, kTabY, scale);
        shots.push_back(ArtifactFolder() / (std::string("editor-") + kPages[page].name + "-" + GetParam().name + ".png"));
        clicks += " --click " + std::to_string(tab.first) + "," + std::to_string(tab.second) + " --shot "
                  + Quote(shots.back().string());
        stages.push_back("shot" + std::to_string(k));
        shown.push_back(page);
    }
    const HostRun run = Editor("--screenshot " + Quote(shot.string()) + " --scale " + std::to_string(scale) + probes
                               + Probe(header) + Probe(lowOnRing) + Probe(highOnRing) + clicks);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("size").size(), 1u) << run.output;
    EXPECT_EQ(run.All("size")[0], (Record{"size", std::to_string(static_cast<int>(kWidth * scale)),
                                          std::to_string(static_cast<int>(kHeight * scale))}));
    for (std::size_t stage = 0; stage < stages.size(); ++stage) {
        for (std::size_t page = 0; page < kPages.size(); ++page) {
            const bool expected = page == shown[stage];
            const std::string tab = PixelAt(run, stages[stage], ScaledPoint(kPages[page].tabX - kTabCorner, 20, scale));
            EXPECT_EQ(tab == kLitTab, expected)
                << kPages[page].name << " tab at " << stages[stage] << ": " << tab << ", screenshot: " << shots[stage];
            for (const Section& section : kPages[page].sections) {
                const auto& own = kPages[shown[stage]].sections;
                const bool lit = std::any_of(own.begin(), own.end(), [&](const Section& other) {
                    return other.x == section.x && other.y == section.y && other.accent == section.accent;
                });
                const std::string pixel = PixelAt(run, stages[stage], ScaledPoint(section.x, section.y, scale));
                EXPECT_EQ(pixel == section.accent, lit)
                    << section.name << " at " << stages[stage] << ": " << pixel << ", screenshot: " << shots[stage];
            }
        }
        EXPECT_TRUE(std::filesystem::exists(shots[stage])) << shots[stage];
    }
    EXPECT_EQ(PixelAt(run, "open", header), kHeader) << "screenshot: " << shot;
    EXPECT_EQ(PixelAt(run, "shot1", lowOnRing), kTeal) << "screenshot: " << shots[1];
    EXPECT_EQ(PixelAt(run, "shot1", highOnRing), kTrack) << "screenshot: " << shots[1];
}

// The header's A/B pair and KEYS (tools/makegui: their x and width; each at y 16, 24 high).
struct HeaderButton
{
    const char* label;
    int x;
    int w;
};
constexpr int kHeaderButtonY = Header::kY;
constexpr int kHeaderButtonH = Header::kH;
constexpr HeaderButton kAbSwitch{"SOUND A", Header::kAbSwitchX, Header::kAbW};
constexpr HeaderButton kAbCopy{"COPY A/B", Header::kAbCopyX, Header::kAbW};
constexpr HeaderButton kKeys{"KEYS", Header::kKeysX, Header::kKeysW};
constexpr HeaderButton kTipsButton{"TIPS", Header::kTipsX, Header::kTipsW};
constexpr HeaderButton kFilterTabButton{"FILTER", Header::TabX(1), Header::kTabW};
constexpr HeaderButton kEffectsTabButton{"EFFECTS", Header::TabX(4), Header::kTabW};
constexpr HeaderButton kPresetsButton{"PRESETS", Header::kPresetsX, Header::kPresetsW};
constexpr HeaderButton kUndo{"UNDO", 1132, 50};
constexpr HeaderButton kRedo{"REDO", 1186, 50};
constexpr HeaderButton kHistory{"HISTORY", 1240, 68};

// The first and last columns of `shot`, inside `button`'s border at `scale`, where a pixel of the
// label's rows leaves the button's fill (sampled in its top left corner); -1, -1 when none does.
std::pair<int, int> InkColumns(const juce::Image& shot, const HeaderButton& button, double scale)
{
    const auto at = [scale](double v) { return static_cast<int>(std::lround(v * scale)); };
    const juce::Colour fill = shot.getPixelAt(at(button.x + 3), at(kHeaderButtonY + 3));
    std::pair<int, int> ink{-1, -1};
    for (int x = at(button.x + 1); x < at(button.x + button.w - 1); ++x)
        for (int y = at(kHeaderButtonY + 6); y < at(kHeaderButtonY + kHeaderButtonH - 6); ++y) {
            const juce::Colour pixel = shot.getPixelAt(x, y);
            if (std::abs(pixel.getRed() - fill.getRed()) + std::abs(pixel.getGreen() - fill.getGreen())
                    + std::abs(pixel.getBlue() - fill.getBlue())
                > 60) {
                ink = {ink.first < 0 ? x : ink.first, x};
                break;
            }
        }
    return ink;
}

// The header's button labels are drawn clear of their borders at the host's scale: "SOUND A",
// "SOUND B" (after a real click on it), "COPY A/B", "KEYS", "TIPS", "UNDO", "REDO" and "HISTORY" (the
// last three with nothing to undo or redo), the FILTER and EFFECTS tabs (not shown) and PRESETS
// leave at least 3 pixels (at 100 %)
// between the inside of the border and their outermost glyphs, each side about the same.
TEST_P(HostedEditorAtScale, TheHeadersButtonLabelsKeepClearOfTheirBorders)
{
    const double scale = GetParam().scale;
    const std::filesystem::path a = ArtifactFolder() / (std::string("header-a-") + GetParam().name + ".png");
    const std::filesystem::path b = ArtifactFolder() / (std::string("header-b-") + GetParam().name + ".png");
    const auto onSwitch = ScaledPoint(kAbSwitch.x + kAbSwitch.w / 2, kHeaderButtonY + kHeaderButtonH / 2, scale);
    const HostRun run = Editor("--screenshot " + Quote(a.string()) + " --scale " + std::to_string(scale) + " --click "
                               + std::to_string(onSwitch.first) + "," + std::to_string(onSwitch.second) + ","
                               + Quote(b.string()));
    ASSERT_EQ(run.status, 0) << run.output;
    const juce::Image shotA = juce::ImageFileFormat::loadFrom(juce::File(a.string()));
    const juce::Image shotB = juce::ImageFileFormat::loadFrom(juce::File(b.string()));
    ASSERT_TRUE(shotA.isValid() && shotB.isValid()) << run.output;
    const struct
    {
        const juce::Image& shot;
        const std::filesystem::path& path;
        HeaderButton button;
    } cases[] = {{shotA, a, kAbSwitch}, {shotB, b, {"SOUND B", kAbSwitch.x, kAbSwitch.w}}, {shotA, a, kAbCopy},
                 {shotA, a, kKeys},  {shotA, a, kTipsButton}, {shotA, a, kUndo}, {shotA, a, kRedo}, {shotA, a, kHistory},
                 {shotA, a, kFilterTabButton}, {shotA, a, kEffectsTabButton}, {shotA, a, kPresetsButton}};
    for (const auto& c : cases) {
        const auto [first, last] = InkColumns(c.shot, c.button, scale);
        ASSERT_GE(first, 0) << c.button.label << ": no label drawn, screenshot: " << c.path;
        const double left = first - (c.button.x + 1) * scale;
        const double right = (c.button.x + c.button.w - 1) * scale - 1 - last;
        EXPECT_GE(std::min(left, right), 3.0 * scale)
            << c.button.label << ": " << left << " and " << right << " pixels clear, screenshot: " << c.path;
        EXPECT_LE(std::abs(left - right), 2.0 * scale) << c.button.label << " is off centre, screenshot: " << c.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, HostedEditorAtScale,
                         ::testing::Values(ScaleCase{"100", 1.0}, ScaleCase{"200", 2.0}),
                         [](const auto& info) { return std::string("Percent") + info.param.name; });

// Host automation of the cutoff reaches the knob (its ring lights up to the end); a real mouse
// drag down the knob reaches the host as one gesture (begin, performs, end), lowers the cutoff
// the host holds, and the held note the host renders afterwards is darker.
// Where the display offers GLX the editor draws through an OpenGL context: libGL comes into the
// process with the editor and the context adds a window of its own under the editor's. The module
// opens libGL, libjpeg and zlib only with their first calls; where it cannot (here the variable
// makes them count as not installed) each of their calls answers as a failed one, and the editor
// draws in software. Both ways it shows the same pixels at the probes, takes clicks the same, and
// an idle editor draws nothing at all for seconds on end on any page (the server reports no
// damage to its window) at a small cost in CPU.
TEST_F(HostedEditor, ThroughOpenGLOrWithoutLibGLTheEditorDrawsTheSameAndIdlesWithoutDrawing)
{
#if defined(__SANITIZE_ADDRESS__)
    // An instrumented plug-in draws through OpenGL only when asked to: Mesa's one-time allocations
    // fail no leak check here, since the host's runs keep none.
    const ZephTest::ScopedEnv instrumentedOpenGL("ZEPH_INSTRUMENTED_OPENGL", "1");
#endif
    const Page& first = kPages[0];
    const Page& filter = kPages[1];
    const auto firstTab = ScaledPoint(first.tabX - kTabCorner, 20, 1.0);
    const auto filterTab = ScaledPoint(filter.tabX - kTabCorner, 20, 1.0);
    const auto filterSection = ScaledPoint(filter.sections[0].x, filter.sections[0].y, 1.0);
    const auto knobFace = ScaledPoint(static_cast<int>(kKnobX), static_cast<int>(kKnobY), 1.0);
    const auto lowOnRing = RingPoint(0.05, 1.0);
    const std::vector<std::pair<int, int>> probes{firstTab, filterTab, filterSection, knobFace, lowOnRing, {660, 430}};
    std::string probeOptions;
    for (const auto& point : probes)
        probeOptions += Probe(point);
    struct Way
    {
        const char* name;
        const char* unavailable; // libraries that count as not installed
    };
    const Way ways[] = {{"opengl", ""}, {"software", "libGL.so.1 libjpeg.so.62 libz.so.1"}};
    std::vector<HostRun> runs;
    for (const Way& way : ways) {
        setenv("ZEPH_UNAVAILABLE_LIBRARIES", way.unavailable, 1);
        const std::filesystem::path shot = ArtifactFolder() / (std::string("editor-") + way.name + ".png");
        runs.push_back(Editor("--screenshot " + Quote(shot.string()) + probeOptions + FilterTab() + EveryPageIdles()
                              + FilterTab() + " --idle 3"));
        unsetenv("ZEPH_UNAVAILABLE_LIBRARIES");
        const HostRun& run = runs.back();
        SCOPED_TRACE(way.name);
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(run.All("size").size(), 1u) << run.output;
        ASSERT_EQ(run.All("drawing").size(), 1u) << run.output;
        EXPECT_EQ(PixelAt(run, "open", firstTab), kLitTab) << "screenshot: " << shot;
        EXPECT_NE(PixelAt(run, "open", filterTab), kLitTab) << "screenshot: " << shot;
        EXPECT_EQ(PixelAt(run, "click1", filterTab), kLitTab) << run.output;
        EXPECT_EQ(PixelAt(run, "click1", filterSection), filter.sections[0].accent) << run.output;
        // The idle editor: no drawing reaches its window; its CPU over the host window's own.
        ASSERT_EQ(run.All("idle-paints").size(), 1u) << run.output;
        EXPECT_EQ(run.All("idle-paints")[0][1], "0") << "drawings while idle: " << run.output;
        RecordProperty(std::string(way.name) + "_idle_cpu_percent", run.All("idle")[0][2]);
        RecordProperty(std::string(way.name) + "_reference_cpu_percent", run.All("idle-reference")[0][2]);
        // Every page at rest draws nothing either; its CPU is recorded, not asserted (a CPU share
        // over a wall-clock wait depends on the machine's load).
        const std::vector<Record> pages = run.All("idle-step");
        ASSERT_EQ(pages.size(), kPages.size() + 1) << run.output;
        for (std::size_t page = 0; page < pages.size(); ++page) {
            const std::string name = page < kPages.size() ? kPages[page].name : "presets";
            ASSERT_EQ(pages[page].size(), 5u) << run.output;
            EXPECT_EQ(pages[page][4], "0") << "drawings on the idle " << name << " page";
            RecordProperty(std::string(way.name) + "_" + name + "_idle_cpu_percent", pages[page][3]);
        }
    }
    const HostRun& gl = runs[0];
    const HostRun& software = runs[1];
    EXPECT_EQ(gl.All("drawing")[0][1], "1") << "libGL loaded with the editor";
    EXPECT_EQ(software.All("drawing")[0][1], "0") << "libGL counts as not installed";
    EXPECT_EQ(std::atoi(gl.All("drawing")[0][2].c_str()), std::atoi(software.All("drawing")[0][2].c_str()) + 1)
        << "the context's window under the editor's: " << gl.output;
    for (const char* stage : {"open", "click1"})
        for (const auto& point : probes)
            EXPECT_EQ(PixelAt(gl, stage, point), PixelAt(software, stage, point))
                << stage << " at " << point.first << "," << point.second;
}

// A bundle whose GUI XML cannot be read still opens an editor: the one error screen, dark, at its
// fixed size, a box with a white outline saying that loading the GUI failed, and why (the
// parser's words), under a dark veil; nothing else is drawn.
TEST_F(HostedEditorLife, AnUnreadableGuiXmlOpensTheErrorScreenSayingWhy)
{
    namespace fs = std::filesystem;
    // The built bundle's files, linked, but for a GUI XML cut off in its first element. (The
    // bundle's name names its module: the same name, in a folder of its own. The modules are hard
    // links or copies: a module finds its resources beside its own file.)
    const fs::path bundle = work.Path() / "broken" / "zeph_vst3.vst3";
    const fs::path built = fs::path(ZEPH_VST3_BUNDLE);
    fs::create_directories(bundle / "Contents" / "resources");
    fs::create_directories(bundle / "Contents" / "x86_64-linux");
    for (const auto& entry : fs::directory_iterator(built / "Contents"))
        if (entry.path().filename() != "resources" && entry.path().filename() != "x86_64-linux")
            fs::create_directory_symlink(entry.path(), bundle / "Contents" / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(built / "Contents" / "x86_64-linux")) {
        const fs::path module = bundle / "Contents" / "x86_64-linux" / entry.path().filename();
        std::error_code linked;
        fs::create_hard_link(entry.path(), module, linked);
        if (linked)
            fs::copy_file(entry.path(), module);
    }
    for (const auto& entry : fs::directory_iterator(built / "Contents" / "resources"))
        if (entry.path().filename() != "zeph_vst3_gui.xml")
            fs::create_symlink(entry.path(), bundle / "Contents" / "resources" / entry.path().filename());
    ZephTest::WriteFile((bundle / "Contents" / "resources" / "zeph_vst3_gui.xml").string(), "<gui><window w=\"13");
    // The error screen of an 800 x 600 editor: its box (200, 150, 400, 300), the title in its top
    // eighth, the message under it from x = 250.
    const std::pair<int, int> outlineLeft{200, 300};
    const std::pair<int, int> outlineTop{400, 150};
    const std::pair<int, int> boxInside{420, 430};
    const std::pair<int, int> dimmed{60, 60};
    std::string probes = Probe(outlineLeft) + Probe(outlineTop) + Probe(boxInside) + Probe(dimmed);
    std::vector<std::pair<int, int>> title;
    std::vector<std::pair<int, int>> message;
    for (int x = 300; x < 500; x += 3)
        title.push_back({x, 187});
    for (int x = 250; x < 400; x += 3)
        message.push_back({x, 231});
    for (const auto& point : title)
        probes += Probe(point);
    for (const auto& point : message)
        probes += Probe(point);
    const fs::path shot = ArtifactFolder() / "editor-error-screen.png";
    const HostRun run = RunHost(work.Path(), "editor " + Quote(bundle.string()) + " --screenshot " + Quote(shot.string()) + probes,
                                kScreen2800x1800, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("size").size(), 1u) << run.output;
    EXPECT_EQ(run.All("size")[0][1], "800") << run.output;
    EXPECT_EQ(run.All("size")[0][2], "600") << run.output;
    EXPECT_EQ(PixelAt(run, "open", outlineLeft), "FFFFFF") << "screenshot: " << shot;
    EXPECT_EQ(PixelAt(run, "open", outlineTop), "FFFFFF") << "screenshot: " << shot;
    EXPECT_EQ(PixelAt(run, "open", boxInside), "000000") << "screenshot: " << shot;
    // Around the box the half-black veil: dark.
    const std::string veil = PixelAt(run, "open", dimmed);
    ASSERT_EQ(veil.size(), 6u) << run.output;
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_LT(std::strtol(veil.substr(2 * static_cast<std::size_t>(channel), 2).c_str(), nullptr, 16), 0x30) << veil;
    const auto bright = [&run](const std::vector<std::pair<int, int>>& points) {
        int count = 0;
        for (const auto& point : points) {
            const std::string pixel = PixelAt(run, "open", point);
            count += pixel.size() == 6 && std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16) > 0x80 ? 1 : 0;
        }
        return count;
    };
    EXPECT_GE(bright(title), 10) << "the title's letters: screenshot " << shot;
    EXPECT_GE(bright(message), 10) << "the message's letters: screenshot " << shot;
}

TEST_F(HostedEditor, AutomationMovesTheKnobAndADragMovesTheHostAndTheSound)
{
    const auto highOnRing = RingPoint(0.95, 1.0);
    const auto middleOnRing = RingPoint(0.5, 1.0);
    const HostRun run = Editor(FilterTab() + " --automate 'Filter Cutoff=1.0' --drag 224,176,150 --drag-param 'Filter Cutoff'"
                               + Probe(highOnRing) + Probe(middleOnRing) + " --final-shot "
                               + Quote((ArtifactFolder() / "editor-dragged.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_EQ(PixelAt(run, "click1", highOnRing), kTrack) << run.output;
    EXPECT_NEAR(Number(run, "value", "automated"), 1.0, 1e-3) << run.output;
    EXPECT_EQ(PixelAt(run, "automated", highOnRing), kTeal) << run.output;

    ASSERT_EQ(run.All("gesture").size(), 1u) << run.output;
    const Record gesture = run.All("gesture")[0];
    EXPECT_EQ(gesture[1], "1") << "one beginEdit";
    EXPECT_GE(std::atoi(gesture[2].c_str()), 1) << "performEdit at each step";
    EXPECT_EQ(gesture[3], "1") << "one endEdit";
    // 150 pixels of the knob's 250-pixel range down from the top.
    EXPECT_NEAR(Number(run, "value", "dragged"), 0.4, 0.03) << run.output;
    EXPECT_EQ(PixelAt(run, "dragged", highOnRing), kTrack) << run.output;
    EXPECT_EQ(PixelAt(run, "dragged", middleOnRing), kTrack) << run.output;

    const double before = Number(run, "centroid", "before-drag");
    const double after = Number(run, "centroid", "dragged");
    EXPECT_GT(before, 0.0) << run.output;
    EXPECT_LT(after, 0.5 * before) << "the spectrum's centroid falls with the cutoff: " << before << " Hz -> "
                                   << after << " Hz";
}

// Velocity chosen on the filter page's source strip, a real drag up the cutoff knob's ring draws
// velocity's amount as an amber arc from the value clockwise and leaves the cutoff itself alone
// (no gesture on it), while the note the host plays opens up (the routing reaches the engine).
TEST_F(HostedEditor, WithVelocityChosenADragOnTheRingSetsTheRoutingNotTheCutoff)
{
    const std::pair<int, int> velocityButton{592, 826};
    const auto arcPoint = RingPoint(0.85, 1.0);
    const HostRun run = Editor(FilterTab() + " --click " + std::to_string(velocityButton.first) + "," +
                               std::to_string(velocityButton.second) +
                               " --automate 'Filter Cutoff=0.5' --drag 224,122,-100 --drag-param 'Filter Cutoff'" +
                               Probe(arcPoint) + " --final-shot " +
                               Quote((ArtifactFolder() / "editor-velocity-arc.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "automated", arcPoint), kTrack) << "no arc before the drag: " << run.output;
    EXPECT_EQ(PixelAt(run, "dragged", arcPoint), "FF9F43") << run.output;
    EXPECT_NEAR(Number(run, "value", "dragged"), 0.5, 1e-3) << run.output;
    ASSERT_EQ(run.All("gesture").size(), 1u) << run.output;
    EXPECT_EQ(run.All("gesture")[0][1], "0") << "the ring does not edit the cutoff";
    const double before = Number(run, "centroid", "before-drag");
    const double after = Number(run, "centroid", "dragged");
    EXPECT_GT(after, 1.5 * before) << "velocity opens the filter: " << before << " Hz -> " << after << " Hz";
}

// Eight sources routed to the cutoff on its ring (velocity already holds the grid's first row,
// seven more by the source strip and a drag each) fill the grid's eight rows without a word; the
// ninth, vibrato, still plays but finds no row, and the header's message line says so: its strip
// shows, with a text long enough to name the pair and say it has no cell.
TEST_F(HostedEditor, ARingRoutingTheFullGridCannotShowIsToldInTheMessageLine)
{
    // The source strip's buttons (FUNC 1 first), 127 pixels apart, and the message line's strip.
    const auto sourceButton = [](int k) { return " --click " + std::to_string(84 + 127 * k) + ",826"; };
    const std::pair<int, int> lineGround{990, 48};
    std::vector<std::pair<int, int>> words; // where "plays but has no cell" falls
    std::string probes = Probe(lineGround);
    for (int x = 380; x < 500; ++x) {
        words.push_back({x, 48});
        probes += Probe(words.back());
    }
    std::string steps = FilterTab();
    for (int k : {0, 1, 2, 3, 5, 6, 7, 8}) // the functions, key, aftertouch, mod wheel, vibrato
        steps += sourceButton(k) + " --drag 224,122,-60" + probes;
    const std::filesystem::path shot = ArtifactFolder() / "editor-grid-full.png";
    const HostRun run = Editor(steps + " --final-shot " + Quote(shot.string()));
    ASSERT_EQ(run.status, 0) << run.output;
    const auto letters = [&](const std::string& stage) {
        int count = 0;
        for (const auto& point : words) {
            const std::string pixel = PixelAt(run, stage, point);
            count += pixel.size() == 6 && std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16) > 0x90 ? 1 : 0;
        }
        return count;
    };
    for (int k = 1; k <= 7; ++k) {
        const std::string stage = k == 1 ? "dragged" : "dragged" + std::to_string(k);
        EXPECT_EQ(PixelAt(run, stage, lineGround), kHeader) << "routing " << k << " has a cell: no notice";
        EXPECT_EQ(letters(stage), 0) << stage;
    }
    EXPECT_EQ(PixelAt(run, "dragged8", lineGround), kLitTab) << "the message line shows: screenshot " << shot;
    EXPECT_GE(letters("dragged8"), 8) << "its text names the pair and the missing cell: screenshot " << shot;
}

// A second click on the lit source chooses none: the same drag on the ring moves the cutoff
// itself again, and no arc is drawn.
TEST_F(HostedEditor, ASecondClickOnTheSourceShowsThePlainKnobAgain)
{
    const std::string velocity = " --click 592,826";
    const auto arcPoint = RingPoint(0.85, 1.0);
    const HostRun run = Editor(FilterTab() + velocity + velocity +
                               " --automate 'Filter Cutoff=0.5' --drag 224,122,-100 --drag-param 'Filter Cutoff'" +
                               Probe(arcPoint));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("gesture").size(), 1u) << run.output;
    EXPECT_EQ(run.All("gesture")[0][1], "1") << "the drag edits the cutoff";
    EXPECT_GT(Number(run, "value", "dragged"), 0.7) << run.output;
    EXPECT_NE(PixelAt(run, "dragged", arcPoint), "FF9F43") << run.output;
}

// A wait for a pixel reads that pixel alone while it waits and ends on a whole window that shows
// it: the window kept (its probes) has the colour the wait saw there. A colour the window never
// shows runs the wait's time out and reports what the pixel showed; so does a pixel outside the
// window.
TEST_F(HostedEditorLife, AWaitForAPixelEndsOnAWindowThatShowsItOrWhenItsTimeIsUp)
{
    const Point corner{1073, 5}; // the header's ground beside the master volume knob
    const HostRun run = Editor(Probe(corner) + " --wait-pixel 1073,5,181B20,2,10 --wait-pixel 1073,5,E7E4DF,0,0.4"
                               + " --wait-pixel 200,5000,181B20,255,0.3");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> waits = run.All("wait-pixel");
    ASSERT_EQ(waits.size(), 3u) << run.output;
    for (const Record& wait : waits)
        ASSERT_EQ(wait.size(), 5u) << run.output;
    EXPECT_EQ(waits[0][3], "1") << run.output;
    EXPECT_LT(std::atof(waits[0][2].c_str()), 10000.0) << run.output;
    const auto within2 = [](const std::string& hex, std::uint32_t wanted) {
        const auto seen = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((seen >> shift) & 0xFFu) - static_cast<int>((wanted >> shift) & 0xFFu)) > 2)
                return false;
        return true;
    };
    EXPECT_TRUE(within2(waits[0][4], 0x181B20u)) << run.output;
    EXPECT_EQ(PixelAt(run, "wait-pixel1", corner), waits[0][4]) << "the window kept shows what the wait saw";
    EXPECT_EQ(waits[1][3], "0") << run.output;
    EXPECT_GE(std::atof(waits[1][2].c_str()), 400.0) << run.output;
    EXPECT_EQ(PixelAt(run, "wait-pixel2", corner), waits[1][4]) << run.output;
    EXPECT_EQ(waits[2][3], "0") << "a pixel outside the window never meets\n" << run.output;
    EXPECT_GE(std::atof(waits[2][2].c_str()), 300.0) << run.output;
}

// A knob under the mouse, also after a drag that ends on it, shows its value and unit (for the
// cutoff, the engine's frequency in Hz) in a bubble beside it
// (right of the cutoff knob, level with its middle: its fill just right of its arrow), and its name
// in the header's message line under the tabs; the tabs stay as they are (an unlit tab keeps the
// header's ground): the line no longer lies over them.
TEST_F(HostedEditor, TheValueShowsBesideTheDraggedKnobAndTheMessageLineLeavesTheTabsClear)
{
    const std::pair<int, int> bubble{293, 176};
    // The engine's text for the cutoff there, "251.9 Hz" (its "z" ends at x = 351), and the
    // bubble's padding reach past x = 354: a bubble cut after the number ends well before.
    const std::pair<int, int> bubbleUnit{354, 176};
    const std::pair<int, int> lineEnd{990, 48};
    const std::pair<int, int> unlitTab{kPages[2].tabX - kTabCorner, 20};
    // The bubble comes a moment after the pointer stops (the pause a hold for its delay).
    const HostRun run = Editor(FilterTab() + " --drag 224,176,10 --drag-param 'Filter Cutoff' --wait 0.6" + Probe(bubble)
                               + Probe(bubbleUnit) + Probe(lineEnd) + Probe(unlitTab) + " --final-shot "
                               + Quote((ArtifactFolder() / "editor-message-line.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "click1", lineEnd), kHeader) << "no line before the mouse comes";
    EXPECT_EQ(PixelAt(run, "click1", bubble), "1A1E23") << "no bubble before the mouse comes";
    EXPECT_EQ(PixelAt(run, "wait1", lineEnd), kLitTab) << run.output;
    EXPECT_EQ(PixelAt(run, "wait1", bubble), kLitTab) << run.output;
    EXPECT_EQ(PixelAt(run, "wait1", bubbleUnit), kLitTab) << "the bubble holds the value and its unit: " << run.output;
    EXPECT_EQ(PixelAt(run, "wait1", unlitTab), kHeader) << run.output;
    EXPECT_EQ(PixelAt(run, "dragged", unlitTab), kHeader) << run.output;
}

// The pulse width shapes the pulse of either oscillator: in the default sound (two saws, no pulse)
// its knob is veiled in its group's ground and a drag on it moves nothing; Osc 2's PULSE clicked
// on, the knob shows plain and a drag up raises the width; clicked off, the veil is back.
TEST_F(HostedEditor, PulseWidthIsDimmedAndTakesNoMouseWhileNeitherOscillatorPlaysAPulse)
{
    const std::pair<int, int> knobBody{549, 190};
    const std::string drag = " --drag 549,190,0,-40";
    const std::string osc2Pulse = " --click 80,376";
    const HostRun run = Editor(Probe(knobBody) + drag + " --drag-param 'Pulse Width'" + osc2Pulse + drag + osc2Pulse
                               + " --final-shot " + Quote((ArtifactFolder() / "editor-pulse-width.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    // COL_KNOB under the veil: A6 of the group's 20252B over 262B32.
    const std::string veiled = "22272D";
    const std::string plain = "262B32";
    EXPECT_EQ(PixelAt(run, "open", knobBody), veiled) << run.output;
    EXPECT_NEAR(Number(run, "value", "dragged"), 0.0, 1e-4) << "the veil takes the drag: " << run.output;
    EXPECT_EQ(PixelAt(run, "click1", knobBody), plain) << run.output;
    EXPECT_GT(Number(run, "value", "dragged2"), 0.1) << "a pulse plays: the drag moves the width: " << run.output;
    EXPECT_EQ(PixelAt(run, "click2", knobBody), veiled) << run.output;
    ASSERT_EQ(run.All("gesture").size(), 2u) << run.output;
    EXPECT_EQ(run.All("gesture")[0][1], "0") << "no beginEdit through the veil";
    EXPECT_EQ(run.All("gesture")[1][1], "1");
}

// Opening the editor changes nothing the plug-in plays: the default chord (C major, velocity 100,
// held 1 s of 2) renders to the same samples with the editor open in its window all along as
// without one, in the same host and on the same X server.
TEST_F(HostedEditorLife, TheDefaultChordPlaysTheSameWithAndWithoutTheEditorOpen)
{
    std::string plain;
    std::string plainRms;
    for (const char* editor : {"", " --editor"}) {
        const std::string wav = (work.Path() / "chord.wav").string();
        const HostRun run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav) + " 48000 512 2" + editor,
                                    kScreen2800x1800, XServer::kPrivate);
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(run.All("rms").size(), 1u) << run.output;
        const std::string rms = run.All("rms")[0][1];
        EXPECT_GT(std::atof(rms.c_str()), 0.01) << "the chord sounds" << editor;
        const std::string bytes = ZephTest::ReadFile(wav);
        if (*editor == 0) {
            plain = bytes;
            plainRms = rms;
            continue;
        }
        EXPECT_EQ(run.All("editor").size(), 1u) << run.output;
        EXPECT_EQ(rms, plainRms) << "RMS with the editor open against without";
        EXPECT_TRUE(bytes == plain) << "the render with the editor open differs from the one without";
    }
}

// Hosts close and reopen editors often: twenty rounds each show a frame again, nothing blocks
// (the run ends), and the process keeps its memory, drawn through OpenGL (a context made and
// freed each round) and in software. The host measures after one round (what a second opening
// sets up once for the process), counts the pages the allocator keeps free as given back, and
// compares the last ten rounds with the first ten (and the reading before them): a leak raises
// their lowest, middle and highest reading, while one opening may hold a driver's block that the
// next does not, which moves one or two of them. Half the rounds may grow by half of 16 MB, or more
// when the growth then stops (a step, not a leak).
TEST_F(HostedEditorLife, ClosingAndReopeningTwentyTimesShowsTheEditorEachTimeWithoutGrowing)
{
#if defined(__SANITIZE_ADDRESS__)
    // An instrumented build draws in software only.
    for (const char* unavailable : {"libGL.so.1"}) {
#else
    for (const char* unavailable : {"", "libGL.so.1"}) {
#endif
        const std::string way = *unavailable == 0 ? "opengl" : "software";
        SCOPED_TRACE(way);
        const ZephTest::ScopedEnv libraries("ZEPH_UNAVAILABLE_LIBRARIES", unavailable);
        const HostRun run = Editor("--reopen 20");
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(run.All("drawing").size(), 1u) << run.output;
        EXPECT_EQ(run.All("drawing")[0][1], *unavailable == 0 ? "1" : "0") << "libGL loaded";
        EXPECT_EQ(run.All("reopen").size(), 20u) << run.output;
        ASSERT_EQ(run.All("rss_kb").size(), 1u) << run.output;
        const Record rss = run.All("rss_kb")[0];
#if !defined(__SANITIZE_ADDRESS__)
        ASSERT_EQ(rss.size(), 7u) << run.output;
        const auto rise = [&rss](std::size_t first) {
            return std::atol(rss[first + 1].c_str()) - std::atol(rss[first].c_str());
        };
        const long growth = std::min({rise(1), rise(3), rise(5)});
        RecordProperty(way + "_growth_kb", std::to_string(growth));
        // (AddressSanitizer holds freed memory back in its quarantine: the process grows by design.)
        std::string rounds;
        std::vector<long> perRound;
        for (const Record& round : run.All("reopen")) {
            rounds += " " + (round.size() > 4 ? round[3] + "/" + round[4] : std::string("?"));
            perRound.push_back(round.size() > 4 ? std::atol(round[3].c_str()) : 0);
        }
        // A leak grows with every round, so it also grows between the last two quarters; a block the
        // driver takes once (a loaded machine's software renderer grows its pools in one step) stops.
        const auto median = [&perRound](std::size_t first) {
            std::vector<long> five(perRound.begin() + static_cast<std::ptrdiff_t>(first),
                                   perRound.begin() + static_cast<std::ptrdiff_t>(first + 5));
            std::nth_element(five.begin(), five.begin() + 2, five.end());
            return five[2];
        };
        ASSERT_EQ(perRound.size(), 20u);
        const long stillGrowing = median(15) - median(10);
        RecordProperty(way + "_last_quarter_growth_kb", std::to_string(stillGrowing));
        EXPECT_TRUE(growth < 8 * 1024 || stillGrowing < 2 * 1024)
            << "resident memory grew by " << growth << " kB over 10 rounds and by " << stillGrowing
            << " kB over the last 5; kB/threads after each:" << rounds;
#endif
        EXPECT_EQ(run.All("closed").size(), 1u) << run.output;
    }
}

// Some hosts release the plug-in with its editor still open. After twenty closings and
// reopenings, the last instance goes while its window stays: the host's loop keeps serving its
// own events for a while, and none of the plug-in's fds is left registered in it (the
// sanitizer build also sees no use of freed memory on the way).
TEST_F(HostedEditorLife, ReleasedWithItsEditorOpenThePlugInLeavesNothingInTheHostsLoop)
{
    const HostRun run = Editor("--reopen 20 --release open");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.All("reopen").size(), 20u) << run.output;
    ASSERT_EQ(run.All("runloop").size(), 1u) << run.output;
    const Record loop = run.All("runloop")[0];
    ASSERT_EQ(loop.size(), 4u) << run.output;
    EXPECT_EQ(loop[3], "0") << "the plug-in's fds left in the host's loop: " << run.output;
    EXPECT_EQ(loop[1], loop[2]) << run.output;
    EXPECT_EQ(run.All("closed").size(), 1u) << run.output;
}

} // namespace

// The MOD page's function curve: a three-point curve set by host automation, then a real mouse
// drag of its middle point down by 25 pixels reaches the host as one gesture on the point's level,
// and the level the host holds is the one the editor's mapping gives for the new place.
TEST_F(HostedEditor, DraggingAFunctionPointMovesItsLevelInTheHost)
{
    // The MOD tab, then the curve: points (0, 0.2), (0.5, 0.5), (1, 0.8), straight segments.
    const std::string curve = ClickAt(Header::kModTab) + " --automate 'Function 1 Points=0.133333'"
                              " --automate 'Function 1 Point 1 Level=0.2' --automate 'Function 1 Point 2 Time=0.5'"
                              " --automate 'Function 1 Point 3 Time=1' --automate 'Function 1 Point 3 Level=0.8'"
                              " --automate 'Function 1 Segment 1 Tension=0.5' --automate 'Function 1 Segment 2 Tension=0.5'"
                              " --automate 'Function 1 Point 2 Level=0.5'";
    // The editor's box starts at window pixel (900, 136) and is 388 x 108 (its time ruler, then
    // the function's trace, under it) with 32-pixel points and a time axis 16 pixels in from
    // either edge: point 2 stands at (900 + 16 + 178, 136 + 16 + 38).
    // On the first segment after the drag, between point 1 (x 916, y 213) and the dragged point
    // (x 1094, y 215), clear of point 1's handle.
    const std::pair<int, int> onCurve{940, 213};
    const HostRun run = Editor(curve + " --drag 1094,190,25 --drag-param 'Function 1 Point 2 Level'" + Probe(onCurve)
                               + Probe({940, 170}) + " --final-shot "
                               + Quote((ArtifactFolder() / "editor-function-curve.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NEAR(Number(run, "value", "before-drag"), 0.5, 1e-3) << run.output;
    ASSERT_EQ(run.All("gesture").size(), 1u) << run.output;
    const Record gesture = run.All("gesture")[0];
    EXPECT_EQ(gesture[1], "1") << "one beginEdit";
    EXPECT_GE(std::atoi(gesture[2].c_str()), 1) << "performEdit at each step";
    EXPECT_EQ(gesture[3], "1") << "one endEdit";
    // 1 - (38 + 25) / (108 - 32): the level of a point centred 63 pixels below the top of its range.
    EXPECT_NEAR(Number(run, "value", "dragged"), 1.0 - 63.0 / 76.0, 0.01) << run.output;
    // The curve is drawn where the new level puts it (violet: blue well above red and green),
    // and above it the editor's dark ground.
    const std::string line = PixelAt(run, "dragged", onCurve);
    ASSERT_EQ(line.size(), 6u) << run.output;
    const long rgb = std::strtol(line.c_str(), nullptr, 16);
    EXPECT_GT(rgb & 0xFF, 0xC0) << line;
    EXPECT_GT(rgb & 0xFF, (rgb >> 8) & 0xFF) << line;
    EXPECT_EQ(PixelAt(run, "dragged", {940, 170}), "14171B") << run.output;
}

// ---- The effect page -----------------------------------------------------------------------------
// The shown slot's type page stands at (32, 250); its cells are 120 pixels wide from x = 36: a
// knob's centre at (96 + 120 k, 322) (56 pixels wide), a value box from x = 44 + 120 k, y 320 to
// 340 (the upper and lower of two stacked boxes at y 302 to 322 and 342 to 362).
int CellX(int k)
{
    return 96 + 120 * k;
}
constexpr int kFxKnobY = 322;
constexpr int kFxValueY = 330;
const std::string kFxPanel = "1A1E23";
const std::string kValueBox = "14171B";
constexpr int kEffectsTabX = Header::TabMidX(4);

// The normalized value of item `item` of the ten effect types (Off first).
std::string TypeValue(int item)
{
    return std::to_string(item / 9.0);
}

// Each type chosen by host automation shows its own page alone: a knob where it has a knob (its
// ring's top, where the page's ground would be without one), a value box where it has a list, the
// page's ground in the cells it has not; "Off" shows a page without cells.
TEST_F(HostedEditor, TheEffectSlotShowsThePageOfItsTypeAlone)
{
    // By type item: each cell 'K' knob, 'V' value box, '-' none.
    const std::vector<std::pair<const char*, std::string>> types = {
        {"off", "--------"},    {"reverb", "KKKKKKKK"}, {"delay", "KKKKK---"},  {"chorus", "KKKKKV--"},
        {"flanger", "KKKKK---"}, {"phaser", "KKKKKVV-"}, {"drive", "KKKK----"}, {"compressor", "KKKKKKKK"},
        {"crusher", "KKK-----"}, {"filter", "VKKVKK--"},
    };
    std::string probes;
    for (int k = 0; k < 8; ++k)
        probes += Probe({CellX(k), kFxKnobY - 26}) + Probe({CellX(k) - 46, kFxValueY});
    std::string steps = " --click " + std::to_string(kEffectsTabX) + "," + std::to_string(kTabY);
    // Every type in turn, then back to Off.
    for (std::size_t item = 1; item <= types.size(); ++item) {
        // An automation in the middle of the steps is not waited for: the host waits until the
        // plug-in's edit controller holds the type, then for a settled frame of its page.
        const std::string type = TypeValue(static_cast<int>(item % types.size()));
        steps += " --automate 'FX 1 Type=" + type + "' --wait-held 10:'FX 1 Type=" + type + "'";
    }
    const std::filesystem::path shot = ArtifactFolder() / "editor-effect-type.png";
    const HostRun run = Editor("--screenshot " + Quote(shot.string()) + probes + steps);
    ASSERT_EQ(run.status, 0) << run.output;
    for (std::size_t item = 1; item <= types.size(); ++item) {
        const auto& [name, cells] = types[item % types.size()];
        const std::string stage = "held" + std::to_string(item);
        const std::string& ground = kFxPanel;
        for (int k = 0; k < 8; ++k) {
            const std::string ring = PixelAt(run, stage, {CellX(k), kFxKnobY - 26});
            const std::string box = PixelAt(run, stage, {CellX(k) - 46, kFxValueY});
            const char kind = cells[static_cast<std::size_t>(k)];
            EXPECT_EQ(ring != ground, kind == 'K') << name << " cell " << k << " ring: " << ring << "\n" << run.output;
            EXPECT_EQ(box, kind == 'V' ? kValueBox : ground) << name << " cell " << k << " box\n" << run.output;
        }
    }
}

// The settings of the effects that had no control: each dragged with the pointer on its type's page
// moves its parameter in the host, and a render with the value the drag left differs from one
// without it (offline renders are the same sample for sample every time, so any difference is the
// setting's).
TEST_F(HostedEditor, EveryEffectSettingMovesByADragAndChangesTheSound)
{
    struct Setting
    {
        const char* title;
        int type;          // the effect type's item
        const char* sync;  // the sync switch turned on first, or null
        int x;
        int y;
        int dy;
    };
    // A list moves by its items over the value box's drag travel: 120 pixels take one of few items on.
    const Setting settings[] = {
        {"FX 1 Reverb Gain", 1, nullptr, CellX(7), kFxKnobY, -60},
        {"FX 1 Delay Synced Time", 2, "FX 1 Delay Sync", CellX(0), kFxValueY, -120},
        {"FX 1 Chorus Voices", 3, nullptr, CellX(5), kFxValueY, -120},
        {"FX 1 Phaser Synced Rate", 5, "FX 1 Phaser Sync", CellX(3), 312, -120},
        {"FX 1 Phaser Sync Type", 5, "FX 1 Phaser Sync", CellX(3), 352, -120},
        {"FX 1 Phaser Stages", 5, nullptr, CellX(5), kFxValueY, -120},
        {"FX 1 Phaser Shape", 5, nullptr, CellX(6), kFxValueY, -120},
        {"FX 1 Comp Input", 7, nullptr, CellX(0), kFxKnobY, -60},
        {"FX 1 Comp Output", 7, nullptr, CellX(6), kFxKnobY, -60},
        {"FX 1 Filter Mode", 9, nullptr, CellX(0), kFxValueY, -120},
        {"FX 1 Filter Slope", 9, nullptr, CellX(3), kFxValueY, -120},
    };
    std::string steps = " --click " + std::to_string(kEffectsTabX) + "," + std::to_string(kTabY);
    for (const Setting& s : settings) {
        steps += " --automate 'FX 1 Type=" + TypeValue(s.type) + "'";
        if (s.sync != nullptr)
            steps += std::string(" --automate '") + s.sync + "=1'";
        steps += " --wait 0.6"; // (a hold for the automation's redraw, as above)
        steps += std::string(" --report '") + s.title + "' --drag " + std::to_string(s.x) + "," + std::to_string(s.y)
                 + "," + std::to_string(s.dy) + " --report '" + s.title + "'";
    }
    const HostRun run = Editor("--screenshot " + Quote((ArtifactFolder() / "editor-effect-settings.png").string()) + steps);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> reports = run.All("report");
    ASSERT_EQ(reports.size(), 2 * std::size(settings)) << run.output;

    // Offline, as a host bounces: an effect chosen at the start has its delay memory made before
    // the first block (while playing it arrives from another thread, later on a busy machine).
    const auto render = [&](const std::string& name, const std::string& params) {
        const std::string wav = (work.Path() / (name + ".wav")).string();
        const HostRun r = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav)
                                                   + " 48000 512 1.0 --offline --note 57:100:0:0.8" + params);
        EXPECT_EQ(r.status, 0) << r.output;
        return ReadWav(wav);
    };
    // Settings of one type (and sync) share the render without their value: it is made once.
    std::map<std::string, StereoTake> plainTakes;
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        const Setting& s = settings[i];
        const Record& before = reports[2 * i];
        const Record& after = reports[2 * i + 1];
        // "report", its number, the title, the normalized value, its text.
        ASSERT_EQ(before.size(), 5u) << run.output;
        ASSERT_EQ(after.size(), 5u) << run.output;
        EXPECT_EQ(after[2], s.title);
        const double moved = std::atof(after[3].c_str()) - std::atof(before[3].c_str());
        EXPECT_GT(std::fabs(moved), 1e-3) << s.title << " stayed at " << before[4] << "\n" << run.output;

        std::string base = " --param-norm 'FX 1 Type=" + TypeValue(s.type) + "'";
        if (s.sync != nullptr)
            base += std::string(" --param-norm '") + s.sync + "=1'";
        auto known = plainTakes.find(base);
        if (known == plainTakes.end())
            known = plainTakes.emplace(base, render("plain" + std::to_string(i), base)).first;
        const StereoTake& plain = known->second;
        const StereoTake set = render("set" + std::to_string(i), base + " --param-norm '" + s.title + "=" + after[3] + "'");
        ASSERT_TRUE(plain.ok && set.ok) << s.title;
        ASSERT_EQ(plain.left.size(), set.left.size());
        double difference = 0.0;
        for (std::size_t n = 0; n < plain.left.size(); ++n)
            difference = std::max(difference, static_cast<double>(std::fabs(plain.left[n] - set.left[n])));
        EXPECT_GT(difference, 1e-4) << s.title << " at " << after[4] << " plays as at " << before[4];
    }
}
