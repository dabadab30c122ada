// Small faults of the hosted editor's screen (the built bundle, real XTEST clicks, window pixels),
// each probed where it showed: the OUTPUT button of the oscillators panel's caption row opens the
// OUTPUT panel over the page's top left corner, as a click on the header's meters does, and the
// panel's CLOSE hides it again; in state B the A/B switch reads "SOUND B", its value bubble clear
// of it; the preset toolbar's name box shows a name of up to 22 characters and its "*" whole, also
// after a host restored a modified state. The layout is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

// OUTPUT, left of MACROS; the panel's CLOSE beside its caption; a point of the scope's ground
// (over the first oscillator group when the panel is closed).
constexpr Point kOutputButton{532, 78};
constexpr Point kOutputClose{132, 71};
constexpr Point kScopeGround{300, 300};
const std::string kScopeBackground = "101418";

TEST(HostedOutputPanel, TheOutputButtonOpensThePanelAndCloseHidesIt)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + Probe(kScopeGround) + " --click " + Spot(kOutputButton)
                                    + " --shot " + Shot("output-button.png") + " --click " + Spot(kOutputClose),
                                ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(PixelAt(run, "open", kScopeGround), kScopeBackground) << run.output;
    EXPECT_EQ(PixelAt(run, "shot1", kScopeGround), kScopeBackground) << "screenshot output-button.png";
    EXPECT_NE(PixelAt(run, "click2", kScopeGround), kScopeBackground) << run.output;
}

// A teal text pixel (the lit button's text); the bubble is white text on the lit button's ground.
bool TealText(const std::string& pixel)
{
    if (pixel.size() != 6)
        return false;
    const auto channel = [&](int c) { return std::strtol(pixel.substr(static_cast<std::size_t>(2 * c), 2).c_str(), nullptr, 16); };
    return channel(1) > 150 && channel(2) > 140 && channel(0) < 140;
}

TEST(HostedScreenFaults, InStateBTheAbSwitchReadsSoundBWithItsBubbleClearOfIt)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    // The left half of the switch, where "SOUND" stands, along its text's middle row and the rows
    // round it.
    std::string probes;
    std::vector<Point> points;
    for (int x = Header::kAbSwitchX + 4; x < Header::kAbSwitchX + Header::kAbW / 2; ++x)
        for (int y = Header::kMidY - 3; y <= Header::kMidY + 3; y += 3) {
            points.emplace_back(x, y);
            probes += Probe(points.back());
        }
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + probes + " --click " + Spot(Header::kAbSwitch)
                                    + " --shot " + Shot("ab-state-b.png")
                                    + " --text 'AB Switch'",
                                ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    int teal = 0;
    for (const Point& p : points)
        teal += TealText(PixelAt(run, "shot1", p)) ? 1 : 0;
    EXPECT_GE(teal, 10) << "no \"SOUND\" on the switch: screenshot ab-state-b.png";
    const std::vector<Record> texts = run.All("text");
    ASSERT_EQ(texts.size(), 1u) << run.output;
    ASSERT_GE(texts[0].size(), 4u);
    EXPECT_EQ(texts[0][3], "SOUND B");
}

// The ink of the toolbar's name box in a shot: its text's rows (bands of rows with a text pixel)
// and, for the last band, whether the last glyph reaches the band's upper half: "d" and "*" do, the
// dots of a cut name sit on the baseline.
struct NameInk
{
    std::vector<std::pair<int, int>> bands; // first and last row of each band
    bool lastGlyphHigh = false;
};

NameInk ReadNameInk(const std::filesystem::path& shot)
{
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(shot.string()));
    NameInk ink;
    if (!image.isValid())
        return ink;
    // Inside the box's border; the text is the light COL_TEXT on the value box's dark ground.
    const int left = Header::kNameX + 2, right = Header::kNameX + Header::kNameW - 3;
    const int top = Header::kY + 1, bottom = Header::kY + Header::kH - 2;
    const auto isInk = [&](int x, int y) {
        const juce::Colour c = image.getPixelAt(x, y);
        return c.getRed() + c.getGreen() + c.getBlue() > 330;
    };
    for (int y = top; y <= bottom; ++y) {
        bool any = false;
        for (int x = left; x <= right && !any; ++x)
            any = isInk(x, y);
        if (!any)
            continue;
        if (!ink.bands.empty() && ink.bands.back().second == y - 1)
            ink.bands.back().second = y;
        else
            ink.bands.emplace_back(y, y);
    }
    if (ink.bands.empty())
        return ink;
    const auto [bandTop, bandBottom] = ink.bands.back();
    int lastColumn = -1;
    for (int x = left; x <= right; ++x)
        for (int y = bandTop; y <= bandBottom; ++y)
            if (isInk(x, y))
                lastColumn = x;
    for (int x = lastColumn - 2; x <= lastColumn; ++x)
        for (int y = bandTop; y <= (bandTop + bandBottom) / 2; ++y)
            ink.lastGlyphHigh = ink.lastGlyphHigh || isInk(x, y);
    return ink;
}

// "Classic Poly Pad" (16 characters) and a name of 22 with its "*" once the sound is changed, each
// loaded from the browser's list, show whole in the toolbar's 76-pixel box: at most two lines of
// text, the last one ending on its last letter or the star, never on the dots of a cut name.
TEST(HostedScreenFaults, TheToolbarShowsANameOf22CharactersAndItsStarWhole)
{
    namespace fs = std::filesystem;
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    // The shipped banks (without their database, so the library reads the folders) and beside
    // "Classic Poly Pad" a copy of it named with 22 characters.
    const fs::path presets = ZephTest::HostChecks::CopyShippedBanks(ZEPH_VST3_BUNDLE, work.Path() / "data");
    const fs::path bank = presets / "Zeph V" / "Factory" / "Essentials";
    const std::string longName = "Classic Poly Pad Ultra";
    ASSERT_EQ(longName.size(), 22u);
    {
        std::ifstream in(bank / "Classic Poly Pad", std::ios::binary);
        std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string field = " 16 Classic Poly Pad ";
        const std::size_t at = archive.find(field);
        ASSERT_NE(at, std::string::npos) << "the factory preset's name field";
        archive.replace(at, field.size(), " 22 " + longName + " ");
        std::ofstream out(bank / longName, std::ios::binary);
        out << archive;
    }
    const fs::path shortShot = ArtifactFolder() / "toolbar-name-16.png";
    const fs::path longShot = ArtifactFolder() / "toolbar-name-22-modified.png";
    const std::string firstRow = " --click 700,204 --wait-load 5";
    // The second row loaded, the browser closed (CLOSE) and OSC 1's level knob dragged: the sound
    // is changed from the screen, so the name takes its "*".
    const std::string secondRow = " --click 700,228 --wait-load 5 --click 1263,107 --drag 388,187,0,-40";
    // (the pause after typing holds for the search bar's 400 ms delay and its query, which draw
    // nothing until the list changes)
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --click " + Spot(Header::kPresets) + " --type "
                                    + Quote("Classic Poly") + " --wait 1.5"
                                    + firstRow + " --text Toolbar_Preset_Preset --shot " + Quote(shortShot.string())
                                    + secondRow + " --text Toolbar_Preset_Preset --shot " + Quote(longShot.string()),
                                ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> texts = run.All("text");
    ASSERT_EQ(texts.size(), 2u) << run.output;
    ASSERT_GE(texts[0].size(), 4u);
    ASSERT_GE(texts[1].size(), 4u);
    // The list's order puts either name first: each shot is judged by the name it shows.
    const std::vector<std::pair<std::string, fs::path>> shown = {{texts[0][3], shortShot}, {texts[1][3], longShot}};
    std::vector<std::string> names;
    for (const auto& [name, shot] : shown) {
        names.push_back(name);
        const NameInk ink = ReadNameInk(shot);
        ASSERT_FALSE(ink.bands.empty()) << name << ": no text in the name box, " << shot;
        EXPECT_LE(ink.bands.size(), 2u) << name << ": " << shot;
        EXPECT_TRUE(ink.lastGlyphHigh) << name << " ends on dots (cut): " << shot;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Classic Poly Pad", longName + "*"})) << run.output;
}

// On a machine without the SQLite library the editor still opens whole (not the error screen of a
// failed build), and the toolbar's message popup tells the user to reinstall; the keys still play.
TEST(HostedScreenFaults, WithoutTheSqliteLibraryTheEditorOpensAndTheToolbarSaysToReinstall)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    ZephTest::ScopedEnv missing("ZEPH_UNAVAILABLE_LIBRARIES", "libsqlite3.so.0");
    const std::filesystem::path wav = work.Path() / "note.wav";
    // The pause is a hold: the note's length in the recording.
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --record " + Quote(wav.string())
                                    + " --text 'MessagePopup Title' --text 'MessagePopup Message' --shot "
                                    + Shot("sqlite-missing.png") + " --midi 0:904564 --wait 0.5 --midi 0:804500",
                                ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> sizes = run.All("size");
    ASSERT_FALSE(sizes.empty()) << run.output;
    EXPECT_EQ(sizes.front(), (Record{"size", "1320", "860"})) << "the product's editor, not an error screen";
    const std::vector<Record> texts = run.All("text");
    ASSERT_EQ(texts.size(), 2u) << run.output;
    ASSERT_GE(texts[0].size(), 4u);
    ASSERT_GE(texts[1].size(), 4u);
    EXPECT_EQ(texts[0][3], "Error");
    EXPECT_EQ(texts[1][3], "Some critical files are corrupted. Please reinstall your plugin.");
    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << run.output;
    EXPECT_GT(PeakDb(take, 0.0, 60.0), -40.0) << "the note sounds without the library";
}

// A host that restores a state saved while the preset was modified (a project reopened with the
// editor open) shows the preset's name with its "*" at once, as the editor that saved it did
// (there OSC 1's level knob was dragged).
TEST(HostedScreenFaults, ARestoredModifiedStateShowsItsMarkInTheOpenEditor)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    const std::string state = Quote((work.Path() / "modified").string());
    const std::string name = " --text Toolbar_Preset_Preset";
    const HostRun saving = RunHost(work.Path(),
                                   "editor " + Quote(ZEPH_VST3_BUNDLE) + name + " --drag 388,187,0,-40"
                                       + " --wait-text-change 10:Toolbar_Preset_Preset --save-state " + state,
                                   ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(saving.status, 0) << saving.output;
    const std::vector<Record> before = saving.All("text");
    const std::vector<Record> marked = saving.All("wait-text");
    ASSERT_EQ(before.size(), 1u) << saving.output;
    ASSERT_EQ(marked.size(), 1u) << saving.output;
    ASSERT_GE(before[0].size(), 4u);
    ASSERT_GE(marked[0].size(), 5u);
    const std::string preset = before[0][3];
    ASSERT_FALSE(preset.empty());
    ASSERT_NE(preset.back(), '*') << saving.output;
    ASSERT_EQ(marked[0][4], preset + "*") << "an edit marks the preset modified\n" << saving.output;

    const HostRun restoring = RunHost(work.Path(),
                                      "editor " + Quote(ZEPH_VST3_BUNDLE) + name + " --set-state " + state
                                          + " --wait-text-change 10:Toolbar_Preset_Preset",
                                      ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(restoring.status, 0) << restoring.output;
    const std::vector<Record> opened = restoring.All("text");
    const std::vector<Record> restored = restoring.All("wait-text");
    ASSERT_EQ(opened.size(), 1u) << restoring.output;
    ASSERT_EQ(restored.size(), 1u) << restoring.output;
    ASSERT_GE(opened[0].size(), 4u);
    ASSERT_GE(restored[0].size(), 5u);
    EXPECT_EQ(opened[0][3], preset) << "a fresh instance opens unmodified";
    // (A state of a sound from no pack is named "STATE".)
    EXPECT_EQ(restored[0][3], "1") << restoring.output;
    const std::string shown = restored[0][4];
    ASSERT_GE(shown.size(), 2u) << restoring.output;
    EXPECT_EQ(shown.back(), '*') << "the restored state is modified: " << restoring.output;
}

} // namespace
