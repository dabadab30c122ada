// The product's editor driven as a musician drives it, in the test host's window with real X
// pointer and key events (XTEST) and the window's or the screen's pixels read back: the velocity
// curve box takes clicks and drags and the sound follows, its CURVES menu loads a factory curve;
// HISTORY lists the undo steps and goes back to one; the keyboard's undo keys work only where the
// host names itself the maker's stand-alone host, the zoom keys resize the host's window; the
// editor opens at the size that fits a small screen; menus draw at the screen's text size; a right
// click on a knob learns it from a MIDI controller sent while the editor is open, and forgets it;
// the save form takes a name, an author and a type and the saved preset is found by its name; a
// genre's list, the explore panel and a bank of the user's own under MY BANKS filter the presets;
// FEATURED switched on shows the list from its top; a row's star marks its preset.
// The layout is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

using ZephTest::HostChecks::kScreen;

const std::string kLitFill = "1F4A4A"; // a lit button's fill, a history row's current mark
const std::string kUnlit = "252A31";
// The preset browser's list: the separator under a row, and its ground where no row is.
const std::string kRowSeparator = "2A2E34";
const std::string kListGround = "1A1E23";
// The middle of the result list's star square, and a filled star's colour there.
constexpr int kStarX = 1000;
const std::string kStarLit = "B9C2CC";

// A step that lasts until the window pixel at `point` shows `colour` (at most 20 s): the list's
// rows as a search, a filter or a load leaves them, which comes after the step that asked for it.
std::string WaitForPixel(std::pair<int, int> point, const std::string& colour)
{
    return " --wait-pixel " + std::to_string(point.first) + "," + std::to_string(point.second) + "," + colour + ",0,20";
}

// A lit OSC 1 PULSE, OSC 2 PULSE and OSC 2 SYNC button's top left inside corner.
const std::pair<int, int> kPulse1{50, 185};
const std::pair<int, int> kPulse2{50, 369};
const std::pair<int, int> kSync2{50, 399};
const std::string kClickPulse1 = " --click 80,192";
const std::string kClickPulse2 = " --click 80,376";
const std::string kClickSync2 = " --click 80,406";

// The green channel of a probe (the curve and its glow are teal: green high), -1 when missing.
int Green(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    const std::string pixel = PixelAt(run, stage, point);
    return pixel.size() == 6 ? static_cast<int>(std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16)) : -1;
}

using ZephTest::HostChecks::Field;

class EditorInput : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    HostRun Editor(const std::string& options, const char* screen = kScreen)
    {
        // The plug-in's user data (preferences, curves, presets) stays in the run's own folder.
        const std::string data = (work.Path() / "data").string();
        ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 " + options, screen,
                       XServer::kPrivate);
    }

    // A first start of the editor over the run's own data folder: it makes the per-user preset
    // root and indexes the presets into its database, so that the next start lists every row as it
    // opens (a busy machine may take seconds over a first index: the browser's list is waited for
    // until its eighth row shows).
    void IndexPresets()
    {
        const HostRun first = Editor(" --click " + Spot(Header::kPresets) + WaitForPixel({700, 383}, kRowSeparator));
        ASSERT_EQ(first.status, 0) << first.output;
        ASSERT_EQ(Field(first, "wait-pixel", "wait-pixel1", 3), 1.0) << "the presets were never listed: " << first.output;
        ASSERT_TRUE(std::filesystem::exists(work.Path() / "data" / "Kestova" / "Presets" / "db.db3")) << first.output;
    }
};

const std::string kMenuGround = "2C343E"; // a menu's ground

// Velocity routed to the filter cutoff (the filter page's VELOCITY source, then a drag up the
// cutoff ring), the notes struck at velocity 64 are brighter once a click on the curve box adds a
// point above the line there, and darker once a drag pulls that point far down: the curve the box
// shows is the one the engine plays. CURVES opens its menu (rows of 52 pixels at the editor's size, inside
// the screen) and its "Hard" entry loads that curve into the box.
TEST_F(EditorInput, TheVelocityCurveTakesClicksAndDragsAndItsMenuLoadsACurve)
{
    // Where the line from (0, 0) to (127, 127) passes velocity 64, and where "Hard" passes it.
    const std::pair<int, int> onLinear{1004, 634};
    const std::pair<int, int> onHard{1004, 662};
    // Inside the CURVES menu, right of the editor (screen pixels: the window stands at (20, 20)),
    // and below the menu's end, under the editor window: the bare screen.
    const std::pair<int, int> inMenu{1400, 600};
    const std::pair<int, int> belowMenu{1400, 900};
    const std::string route = " --click " + Spot(Header::kFilterTab) + " --click 592,826 --automate 'Filter Cutoff=0.3' --drag 224,122,-100"
                              " --click " + Spot(Header::kOscTab);
    const HostRun run = Editor(Probe(onLinear) + Probe(onHard) + Probe(inMenu) + Probe(belowMenu) + route
                               + " --level 64 --click 1004,575," + Shot("velocity-point-added.png")
                               + " --level 64 --drag 1004,575,0,110 --level 64 --click 1240,532"
                               + " --screen-shot " + Shot("velocity-curves-menu.png") + " --click 1260,703,"
                               + Shot("velocity-hard-loaded.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    const double plain = Field(run, "level", "level1", 4);
    const double raised = Field(run, "level", "level2", 4);
    const double lowered = Field(run, "level", "level3", 4);
    ASSERT_GT(plain, 0.0) << run.output;
    EXPECT_GT(raised, 1.3 * plain) << "the added point raises velocity 64's level: " << plain << " Hz -> " << raised;
    EXPECT_LT(lowered, 0.8 * plain) << "the dragged point lowers it: " << plain << " Hz -> " << lowered;
    // The box follows: before the drag the line passes the linear place, after it neither place.
    EXPECT_GT(Green(run, "click3", onLinear), 0xA0) << run.output;
    EXPECT_LT(Green(run, "dragged2", onHard), 0x60) << run.output;
    EXPECT_EQ(PixelAt(run, "screen1", inMenu), "2C343E") << "the menu's ground";
    EXPECT_EQ(PixelAt(run, "screen1", belowMenu), "000000") << "the menu ends above, the bare screen";
    EXPECT_GT(Green(run, "click6", onHard), 0xA0) << "the hard curve drawn: " << run.output;
    EXPECT_LT(Green(run, "click6", onLinear), 0x60) << run.output;
}

// A user curve in the CURVES menu has a delete mark at its row's right end: a press there deletes
// its file and the menu shows again at once without the row (factory rows keep theirs: they have
// no mark). Rows are 52 pixels high at the editor's size.
TEST_F(EditorInput, AUserCurveDeletedByItsMarkLeavesTheMenuShownWithoutIt)
{
    const std::filesystem::path user = work.Path() / "data" / "Kestova" / "zeph_vst3" / "resources" / "vel_profiles" / "User";
    std::filesystem::create_directories(user);
    ZephTest::WriteFile(user / "Mine.vel", R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><velocity-curve-point x="0.000000" y="0.000000"/><velocity-curve-point x="1.000000" y="1.000000"/></rootnode>)");
    // Screen pixels (the window stands at (20, 20)): the menu opens under CURVES, rows of 52
    // pixels: Fixed, Linear, Hard, Soft, then the user's Mine (its middle at 826), a separator and
    // Save As (at 871). Mine's delete mark stands at its right end: window pixel (1406, 806).
    const std::pair<int, int> userRow{1300, 826};
    const std::pair<int, int> saveAsBelow{1300, 871};
    const std::pair<int, int> firstRow{1400, 610}; // right of "Fixed"
    const HostRun run = Editor(Probe(userRow) + Probe(saveAsBelow) + Probe(firstRow) + " --click 1240,532 --screen-shot "
                               + Shot("velocity-menu-user-curve.png") + " --click 1406,806 --screen-shot "
                               + Shot("velocity-menu-after-delete.png") + " --key Escape");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(user / "Mine.vel")) << "the mark deleted the file: " << run.output;
    EXPECT_EQ(PixelAt(run, "screen1", userRow), kMenuGround) << "the user row: screenshot velocity-menu-user-curve.png";
    EXPECT_EQ(PixelAt(run, "screen1", saveAsBelow), kMenuGround);
    // The menu shown again (its first row where it was), one row shorter: where "Save As" stood
    // the menu has ended. (The row now under the pointer, Save As, is lit.)
    EXPECT_EQ(PixelAt(run, "screen2", firstRow), kMenuGround) << "screenshot velocity-menu-after-delete.png";
    EXPECT_NE(PixelAt(run, "screen2", saveAsBelow), kMenuGround) << "screenshot velocity-menu-after-delete.png";
}

struct HostCase
{
    const char* name;
    const char* hostName;
    bool undoKeys; // the editor takes Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z
};

class EditorKeys : public EditorInput, public ::testing::WithParamInterface<HostCase>
{
};

// Three edits (OSC 1 PULSE, OSC 2 PULSE, OSC 2 SYNC) are three rows of HISTORY after its initial
// state, the current one marked; a click on the first edit's row goes back to just after it. In the
// maker's stand-alone host Ctrl+Y then redoes the second edit, Ctrl+Z undoes it, Ctrl+Shift+Z
// redoes it again; under any other host name the keys are the host's and nothing changes. The zoom
// keys resize the host's window in every host: Ctrl+'-' to 75 %, Ctrl with the keypad plus back to
// 100 %, Ctrl+keypad minus and Ctrl+Shift+'=' the same; Ctrl+'=' is no zoom key.
TEST_P(EditorKeys, HistoryGoesBackAndTheUndoKeysWorkOnlyInTheStandaloneHost)
{
    const HostCase& c = GetParam();
    const std::pair<int, int> rowMark[4] = {{1285, 77}, {1285, 97}, {1285, 117}, {1285, 137}};
    std::string probes = Probe(kPulse1) + Probe(kPulse2) + Probe(kSync2);
    for (const auto& mark : rowMark)
        probes += Probe(mark);
    const std::string shot = std::string("history-") + c.name + ".png";
    const HostRun run = Editor(probes + " --host-name " + Quote(c.hostName) + kClickPulse1 + kClickPulse2 + kClickSync2
                               + " --click 1275,27," + Shot(shot) + " --click 1100,97 --key Control_L+y"
                               + " --key Control_L+z --key Control_L+Shift_L+z --key Control_L+minus"
                               + " --key Control_L+KP_Add --key Control_L+KP_Subtract --key Control_L+Shift_L+equal"
                               + " --key Control_L+equal");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("host-name").size(), 1u) << run.output;
    EXPECT_EQ(run.All("host-name")[0][1], c.hostName);
    // HISTORY (click4): the last of the three edits is the current row.
    EXPECT_EQ(PixelAt(run, "click4", rowMark[3]), kLitFill) << "screenshot: " << shot;
    for (int row = 0; row < 3; ++row)
        EXPECT_NE(PixelAt(run, "click4", rowMark[row]), kLitFill) << "row " << row;
    // Its first edit's row (click5): OSC 1 PULSE still lit, the later edits undone.
    EXPECT_EQ(PixelAt(run, "click5", rowMark[1]), kLitFill);
    EXPECT_EQ(PixelAt(run, "click5", kPulse1), kLitFill);
    EXPECT_EQ(PixelAt(run, "click5", kPulse2), kUnlit);
    EXPECT_EQ(PixelAt(run, "click5", kSync2), kUnlit);
    // key1 Ctrl+Y, key2 Ctrl+Z, key3 Ctrl+Shift+Z.
    const std::string expected[3] = {c.undoKeys ? kLitFill : kUnlit, kUnlit, c.undoKeys ? kLitFill : kUnlit};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(PixelAt(run, "key" + std::to_string(k + 1), kPulse2), expected[k]) << "key" << k + 1;
    EXPECT_EQ(PixelAt(run, "key3", kSync2), kUnlit) << "one step redone";
    // The zoom keys (key4 to key8): a size record for each change, none for Ctrl+'='.
    const std::vector<Record> sizes = run.All("size");
    const std::vector<Record> expectedSizes = {{"size", "1320", "860"},         {"size", "key4", "990", "645"},
                                               {"size", "key5", "1320", "860"}, {"size", "key6", "990", "645"},
                                               {"size", "key7", "1320", "860"}};
    EXPECT_EQ(sizes, expectedSizes) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Hosts, EditorKeys,
                         ::testing::Values(HostCase{"StandaloneKestova", "Standalone Kestova", true},
                                           HostCase{"OtherHost", "Some DAW 1.2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sixteen edits are more states than HISTORY's 13 rows hold: the list scrolls in its viewport so
// that the current state (the last) shows as the panel's bottom row, over CLOSE and never under it.
TEST_F(EditorInput, TheHistoryKeepsTheCurrentStateInViewPastAPanelOfRows)
{
    // The list's rows are 20 pixels from y 68; 17 rows in a 276-pixel view scroll by 64.
    const std::pair<int, int> currentRow{1285, 68 + 16 * 20 - 64 + 9};
    const std::pair<int, int> rowAbove{1285, currentRow.second - 20};
    const std::pair<int, int> underTheView{1285, 68 + 276 + 2};
    std::string clicks;
    for (int i = 0; i < 16; ++i)
        clicks += kClickPulse1;
    const HostRun run = Editor(Probe(currentRow) + Probe(rowAbove) + Probe(underTheView) + clicks
                               + " --click 1275,27," + Shot("history-scrolled.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "click17", currentRow), kLitFill) << "screenshot history-scrolled.png";
    EXPECT_NE(PixelAt(run, "click17", rowAbove), kLitFill);
    EXPECT_NE(PixelAt(run, "click17", underTheView), kLitFill) << "a row drawn below the list's view";
}

// PRESETS opens the browser with the search bar taking the keys: the name typed into it with real
// key events filters the rows once typing pauses (the factory bank's "Growl Bass" alone: the
// separator under the first row stays, the one under the second goes).
TEST_F(EditorInput, TextTypedIntoTheSearchBarFiltersThePresets)
{
    const std::pair<int, int> underFirstRow{700, 215};
    const std::pair<int, int> underSecondRow{700, 239};
    const std::string separator = "2A2E34";
    const HostRun run = Editor(Probe(underFirstRow) + Probe(underSecondRow) + " --click " + Spot(Header::kPresets) + " --type Growl"
                               + WaitForPixel(underSecondRow, kListGround) + " --shot " + Shot("search-typed.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "click1", underSecondRow), separator) << "the whole list first";
    EXPECT_EQ(PixelAt(run, "wait-pixel1", underFirstRow), separator) << run.output;
    EXPECT_NE(PixelAt(run, "wait-pixel1", underSecondRow), separator) << "only the typed name's row";
}

// CLEAR after a typed search gives the keys to the result list: a letter typed next stays out of
// the emptied bar, and every row is back.
TEST_F(EditorInput, TheClearButtonEndsTheSearchAndTheKeysGoToTheList)
{
    const std::pair<int, int> underSixthRow{700, 335};
    const HostRun run = Editor(Probe(underSixthRow) + " --click " + Spot(Header::kPresets) + " --type pad"
                               + WaitForPixel(underSixthRow, kListGround) + " --click 380,107 --type x --text searchbar"
                               + WaitForPixel(underSixthRow, kRowSeparator));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.All("text").empty()) << run.output;
    const Record shown = run.All("text")[0];
    EXPECT_EQ(shown.size() > 3 ? shown[3] : std::string(), "") << "the letter did not land in the bar\n" << run.output;
    EXPECT_EQ(PixelAt(run, "wait-pixel2", underSixthRow), kRowSeparator) << "every row back: " << run.output;
}

// The list is walked far down with the keys (the loaded preset's row stays in sight); FEATURED
// switched off keeps that row in sight, and switched on again shows the list from its top: the
// first row reads as it did when the list opened.
TEST_F(EditorInput, SwitchingTheFeaturedOrderOnShowsTheListFromItsTop)
{
    const Point featured{971, 171};
    // Points on the first row's name ("Acid Line" when the list opens at its top).
    const std::vector<Point> firstRow{{392, 204}, {398, 202}, {404, 205}, {411, 204}, {418, 203}, {425, 205}, {431, 204}};
    std::string probes, downs;
    for (const Point& point : firstRow)
        probes += Probe(point);
    for (int i = 0; i < 30; ++i)
        downs += " --key Down";
    const HostRun run = Editor(probes + " --click " + Spot(Header::kPresets) + WaitForPixel({700, 383}, kRowSeparator)
                               + " --wait-still 1" + " --click 700,203" + downs + " --wait-load 5 --move 1100,700 --wait-still 1"
                               + " --click " + Spot(featured) + " --wait-still 1 --click " + Spot(featured)
                               + " --wait-still 1 --shot " + Shot("featured-on-top.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    bool scrolled = false;
    for (const Point& point : firstRow) {
        ASSERT_NE(PixelAt(run, "still1", point), "missing") << run.output;
        scrolled = scrolled || PixelAt(run, "still3", point) != PixelAt(run, "still1", point);
        EXPECT_EQ(PixelAt(run, "still4", point), PixelAt(run, "still1", point))
            << "the first row again at " << Spot(point) << ": " << run.output;
    }
    EXPECT_TRUE(scrolled) << "with FEATURED off the list still shows the loaded preset far down: " << run.output;
}

// With a result row clicked (the list takes the keys), Ctrl+F gives the search bar the keyboard:
// "pad" typed then lands in it and filters the rows (the factory bank's five pads: the separator
// under the sixth row goes).
TEST_F(EditorInput, CtrlFGivesTheSearchBarTheKeysBackFromTheResultList)
{
    const std::pair<int, int> underSixthRow{700, 335};
    const std::string separator = "2A2E34";
    const HostRun run = Editor(Probe(underSixthRow) + " --click " + Spot(Header::kPresets) + WaitForPixel(underSixthRow, separator)
                               + " --click 700,203 --key Control_L+f --type pad" + WaitForPixel(underSixthRow, kListGround) + " --text searchbar --shot " + Shot("search-ctrl-f.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.All("text").empty()) << run.output;
    EXPECT_EQ(run.All("text")[0].back(), "pad") << run.output;
    EXPECT_EQ(PixelAt(run, "click2", underSixthRow), separator) << "the whole list first";
    EXPECT_NE(PixelAt(run, "wait-pixel2", underSixthRow), separator) << "the rows filtered: " << run.output;
}

// In the browser's filter column each characteristic kind has its list (STYLES, GENRES,
// CHARACTERISTICS): a click on the genre "Synthwave" leaves its six presets (the row separators
// end under the sixth row), a second click brings every row back. EXPLORE opens its panel over
// the rows with the types again: "Pad" there closes the panel over the seven pads.
TEST_F(EditorInput, AGenresClickAndATypeChosenInTheExplorePanelFilterThePresets)
{
    const std::pair<int, int> underSixthRow{700, 335};
    const std::pair<int, int> underSeventhRow{700, 359};
    const std::pair<int, int> underEighthRow{700, 383};
    const std::pair<int, int> emptyList{700, 600};
    const std::string synthwave = " --click 73,682";
    IndexPresets();
    const HostRun run = Editor(Probe(underSixthRow) + Probe(underSeventhRow) + Probe(underEighthRow) + Probe(emptyList)
                               + " --click " + Spot(Header::kPresets) + synthwave + WaitForPixel(underSeventhRow, kListGround)
                               + " --shot " + Shot("genre-chosen.png") + synthwave + WaitForPixel(underEighthRow, kRowSeparator)
                               + " --click 1040,107 --click 606,212" + WaitForPixel(underEighthRow, kListGround) + " --shot "
                               + Shot("explore-pad.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    const auto row = [&](const std::string& stage, std::pair<int, int> point) {
        return PixelAt(run, stage, point) != PixelAt(run, stage, emptyList);
    };
    // click1 the browser opened, wait-pixel1 Synthwave chosen, wait-pixel2 taken back, click4
    // EXPLORE, wait-pixel3 Pad.
    EXPECT_TRUE(row("click1", underEighthRow)) << "every preset at first: " << run.output;
    EXPECT_TRUE(row("wait-pixel1", underSixthRow)) << "screenshot genre-chosen.png";
    EXPECT_FALSE(row("wait-pixel1", underSeventhRow)) << "Synthwave's six presets alone: screenshot genre-chosen.png";
    EXPECT_TRUE(row("wait-pixel2", underEighthRow)) << "every preset again";
    EXPECT_NE(PixelAt(run, "click4", emptyList), PixelAt(run, "click1", emptyList)) << "the explore panel over the rows";
    EXPECT_EQ(PixelAt(run, "wait-pixel3", emptyList), PixelAt(run, "click1", emptyList)) << "closed by the choice";
    EXPECT_TRUE(row("wait-pixel3", underSeventhRow)) << "screenshot explore-pad.png";
    EXPECT_FALSE(row("wait-pixel3", underEighthRow)) << "the seven pads alone: screenshot explore-pad.png";
}

// A bank of the user's own ("Mine", one preset in the per-user preset root beside the bundle's
// factory bank) has the list MY BANKS under BANKS: its click lists the bank's one preset and shows
// the bank chosen in BANKS too (its chip lit).
TEST_F(EditorInput, ABankOfTheUsersOwnIsListedUnderMyBanksAndItsClickChoosesIt)
{
    namespace fs = std::filesystem;
    const fs::path bank = work.Path() / "data" / "Kestova" / "Presets" / "Zeph V" / "User" / "Mine";
    fs::create_directories(bank);
    // A factory preset made the user's: its name and bank texts (length-prefixed) and its
    // factory mark (the 1 before the favourite mark and the comment) changed.
    std::string bytes = ZephTest::ReadFile(fs::path(ZEPH_VST3_BUNDLE) / "Contents/preset/Zeph V/Factory/Essentials/Acid Line");
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {" 9 Acid Line 10 Essentials ", " 9 Acid Mine 4 Mine "}, {" 1 0 58 A squelchy", " 0 0 58 A squelchy"}}) {
        const std::size_t at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
    }
    ZephTest::WriteFile(bank / "Acid Mine", bytes);
    IndexPresets();
    const std::pair<int, int> underFirstRow{700, 215};
    const std::pair<int, int> underSecondRow{700, 239};
    const std::pair<int, int> emptyList{700, 600};
    const std::pair<int, int> mineInBanks{122, 160};
    const HostRun run = Editor(Probe(underFirstRow) + Probe(underSecondRow) + Probe(emptyList) + Probe(mineInBanks)
                               + " --click " + Spot(Header::kPresets) + WaitForPixel(underSecondRow, kRowSeparator) + " --click 55,230"
                               + WaitForPixel(underSecondRow, kListGround) + " --shot " + Shot("my-banks.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // wait-pixel1 the browser open, wait-pixel2 after the click on MY BANKS' "Mine".
    EXPECT_NE(PixelAt(run, "wait-pixel1", underSecondRow), PixelAt(run, "wait-pixel1", emptyList)) << "every preset at first";
    EXPECT_NE(PixelAt(run, "wait-pixel1", mineInBanks), kLitFill);
    EXPECT_NE(PixelAt(run, "wait-pixel2", underFirstRow), PixelAt(run, "wait-pixel2", emptyList)) << "screenshot my-banks.png";
    EXPECT_EQ(PixelAt(run, "wait-pixel2", underSecondRow), PixelAt(run, "wait-pixel2", emptyList))
        << "the bank's one preset alone: screenshot my-banks.png";
    EXPECT_EQ(PixelAt(run, "wait-pixel2", mineInBanks), kLitFill) << "chosen in BANKS too: " << run.output;
}

// The header menu's "Save Preset As...", clicked as soon as the menu shows, opens the save form
// with NAME taking the keys at once (NAME looks lit for typing, AUTHOR as idle as COMMENT); a
// click on AUTHOR right after typing a few letters moves the keys there (the name field's late
// focus must not take them back) and the typing look with them (NAME as idle as COMMENT again), a
// click at NAME's end takes the rest of the name, TYPE's chooser gives "Sub Bass" from its Bass
// menu, and SAVE writes the preset into the user's bank under the typed name with the typed author
// and type. Typed right after the PRESETS tab shows the browser (no click on its search bar), its
// name then lists it alone: the current preset's lit row on top, nothing under it, where the
// unfiltered list first shows a factory preset.
TEST_F(EditorInput, APresetSavedThroughTheFormIsFoundByItsName)
{
    const std::pair<int, int> firstRow{700, 204};
    const std::pair<int, int> secondRow{700, 228};
    const std::pair<int, int> emptyList{700, 500};
    // The top right inside corners of the form's NAME, AUTHOR and COMMENT fields (no text there).
    const std::pair<int, int> nameField{852, 344};
    const std::pair<int, int> authorField{852, 378};
    const std::pair<int, int> commentField{852, 480};
    // The fields' top edges: the field that takes the keys draws its border in the focused colour.
    const std::pair<int, int> nameEdge{852, 341};
    const std::pair<int, int> authorEdge{852, 375};
    const std::pair<int, int> commentEdge{852, 477};
    const std::string form = " --click 985,28 --wait-window 10 --click 1040,68 --type Zorb --click 700,387 --type Meeple"
                             " --click 850,353 --type lax --click 846,455 --wait-window 10 --click 588,477 --wait-pixel 965,550,2C343E,6,10"
                             " --click 903,531 --wait-text '10:Save Type Selector text=Sub Bass' --shot "
                             + Shot("save-form-filled.png") + " --click 818,531";
    const std::string search = " --click " + Spot(Header::kPresets) + " --type Zorblax" + WaitForPixel(firstRow, kLitFill)
                               + " --shot " + Shot("save-found.png");
    // The saved preset goes to the run's own preset folder (a copy of the bundle's shipped banks,
    // without its database), never into the bundle.
    namespace fs = std::filesystem;
    const fs::path presets = ZephTest::HostChecks::CopyShippedBanks(ZEPH_VST3_BUNDLE, work.Path() / "data");
    const HostRun run = Editor(Probe(firstRow) + Probe(secondRow) + Probe(emptyList) + Probe(nameField) +
                               Probe(authorField) + Probe(commentField) + Probe(nameEdge) + Probe(authorEdge) +
                               Probe(commentEdge) + form + search);
    ASSERT_EQ(run.status, 0) << run.output;
    fs::path saved;
    for (const auto& entry : fs::recursive_directory_iterator(presets))
        if (entry.path().filename() == "Zorblax")
            saved = entry.path();
    EXPECT_EQ(Field(run, "wait-text", "wait-text1", 3), 1.0) << "the type was not chosen: " << run.output;
    ASSERT_FALSE(saved.empty()) << "no preset file named after the typed name: screenshot save-form-filled.png";
    EXPECT_EQ(saved.parent_path().filename(), "User");
    const std::string text = ZephTest::ReadFile(saved);
    EXPECT_NE(text.find("Meeple"), std::string::npos) << "the author typed after the click on AUTHOR";
    EXPECT_NE(text.find("Sub Bass"), std::string::npos) << "the chosen type";
    // type1 the first letters in NAME, type2 the author after the click on AUTHOR.
    const std::string idleField = PixelAt(run, "type1", commentEdge);
    EXPECT_NE(PixelAt(run, "type1", nameEdge), idleField) << "NAME looks as if it takes the keys: " << run.output;
    EXPECT_EQ(PixelAt(run, "type1", authorEdge), idleField) << run.output;
    EXPECT_EQ(PixelAt(run, "type2", nameEdge), PixelAt(run, "type2", commentEdge))
        << "NAME keeps no typing look once AUTHOR has the keys: " << run.output;
    EXPECT_NE(PixelAt(run, "type2", authorEdge), PixelAt(run, "type2", commentEdge)) << run.output;
    EXPECT_EQ(PixelAt(run, "type1", nameField), PixelAt(run, "type1", commentField)) << "the ground stays";
    // click9 the browser unfiltered, wait-pixel2 after the name typed into its search bar.
    EXPECT_NE(PixelAt(run, "click9", firstRow), kLitFill) << run.output;
    EXPECT_EQ(PixelAt(run, "wait-pixel2", firstRow), kLitFill) << "screenshot: save-found.png";
    EXPECT_EQ(PixelAt(run, "wait-pixel2", secondRow), PixelAt(run, "wait-pixel2", emptyList)) << "the saved preset alone";
}

using ZephTest::HostChecks::Channel;
using ZephTest::HostChecks::At;

// The learn overlay over a knob's face: blue-violet where the parameter has no controller, red
// where it has one; none outside MIDI learn.
enum class Mark
{
    kNone,
    kLearnable,
    kAssigned
};

Mark MarkOf(const std::string& pixel)
{
    const int r = Channel(pixel, 0);
    const int b = Channel(pixel, 2);
    if (r > 0x70 && b < 0x40)
        return Mark::kAssigned;
    if (b > 0x70 && b > r + 0x20)
        return Mark::kLearnable;
    return Mark::kNone;
}

// The filter page's cutoff knob (centre 224,176; its learn menu opens under it, rows of 18
// pixels) and the resonance knob beside it. A right click on the cutoff knob offers MIDI learn;
// choosing it shows the overlay (blue-violet: learnable, no controller) on every learnable control,
// the resonance knob too; CC 20 sent while the editor is open then belongs to the cutoff: its face
// turns red, the resonance stays blue-violet. With learn stopped the knob follows CC 20 (down to 0,
// up to 127: its ring lit near the end of the sweep); once forgotten CC 20 moves it no more, and
// learn shows it learnable again, not assigned. A move of the learned controller shows the
// cutoff's name and value in the header's message line ("Filter Cutoff 100 %").
TEST_F(EditorInput, ARightClickLearnsAKnobFromAControllerAndForgetsIt)
{
    const std::pair<int, int> messageLine{990, 48}; // the header's ground, the message line's when shown
    const std::pair<int, int> cutoffFace{224, 176};
    const std::pair<int, int> resonanceFace{124, 313};
    const std::pair<int, int> ringHigh{261, 217}; // the ring where 0.95 sits
    const std::pair<int, int> ringLow{169, 178};  // and where 0.2 sits
    const std::string learnMenu = " --right-click 224,176";
    const std::string firstRow = " --click 214,247";  // MIDI Learn
    const std::string secondRow = " --click 226,265"; // Forget MIDI CC n
    const std::string thirdRow = " --click 226,283";  // Stop MIDI Learn (while learning)
    const HostRun run = Editor(Probe(cutoffFace) + Probe(resonanceFace) + Probe(ringHigh) + Probe(ringLow)
                               + Probe(messageLine)
                               + " --click " + Spot(Header::kFilterTab) + learnMenu + " --screen-shot " + Shot("learn-menu.png") + firstRow
                               + " --midi 0.3:B0147F --shot " + Shot("learn-assigned.png") + learnMenu + thirdRow
                               + " --midi 0.3:B01400 --midi 0.3:B0147F" + WaitForPixel(messageLine, "1F4A4A") + " --shot " + Shot("learn-cc-message.png")
                               + learnMenu + secondRow
                               + " --midi 0.3:B01400" + learnMenu + firstRow + " --shot " + Shot("learn-forgotten.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("midi").size(), 4u) << run.output;
    // click1 the filter page, right-click1 its menu (two rows under the knob: screen1).
    EXPECT_EQ(MarkOf(PixelAt(run, "click1", cutoffFace)), Mark::kNone) << run.output;
    EXPECT_EQ(MarkOf(PixelAt(run, "right-click1", cutoffFace)), Mark::kNone) << "the press alone learns nothing";
    // click2 MIDI Learn: the overlay over every learnable control.
    EXPECT_EQ(MarkOf(PixelAt(run, "click2", cutoffFace)), Mark::kLearnable) << PixelAt(run, "click2", cutoffFace);
    EXPECT_EQ(MarkOf(PixelAt(run, "click2", resonanceFace)), Mark::kLearnable);
    // midi1 learns CC 20 for the cutoff alone.
    EXPECT_EQ(MarkOf(PixelAt(run, "midi1", cutoffFace)), Mark::kAssigned) << PixelAt(run, "midi1", cutoffFace);
    EXPECT_EQ(MarkOf(PixelAt(run, "midi1", resonanceFace)), Mark::kLearnable);
    // click3 Stop MIDI Learn: no overlay; the knob follows the controller (midi2 down, midi3 up).
    EXPECT_EQ(MarkOf(PixelAt(run, "click3", cutoffFace)), Mark::kNone);
    EXPECT_EQ(MarkOf(PixelAt(run, "click3", resonanceFace)), Mark::kNone);
    EXPECT_EQ(PixelAt(run, "midi2", ringLow), "2E343C") << "the ring unlit at 0.2";
    EXPECT_EQ(PixelAt(run, "midi3", ringHigh), "3FD0C8") << "the ring lit at 0.95";
    // The message line: not there before any controller moved, there once the learned one did.
    EXPECT_EQ(PixelAt(run, "click2", messageLine), "181B20");
    EXPECT_EQ(PixelAt(run, "wait-pixel1", messageLine), "1F4A4A") << "screenshot: learn-cc-message.png";
    // click4 Forget: CC 20 moves nothing (midi4); learn (click5) shows the knob learnable again.
    EXPECT_EQ(PixelAt(run, "midi4", ringHigh), "3FD0C8") << "screenshot: learn-forgotten.png";
    EXPECT_EQ(MarkOf(PixelAt(run, "click5", cutoffFace)), Mark::kLearnable) << PixelAt(run, "click5", cutoffFace);
}

// In MIDI learn the knobs take the learn overlay; the keys strip's joystick is bound to the mod
// wheel and aftertouch, which MIDI learn does not take (they are controllers themselves), so its
// picture stays as it was (the tint of a learnable stick is shown on a fixture:
// PlayingWidgets.InMidiLearnTheJoystickIsTintedBesideAFader).
TEST_F(EditorInput, InMidiLearnTheKnobsAreTintedAndTheJoystickOfControllersIsNot)
{
    const std::pair<int, int> resonanceFace{124, 313};
    // Across the joystick's 96 x 96 square at (24, 888).
    const std::vector<std::pair<int, int>> stick = {{72, 936}, {48, 936}, {96, 936}, {72, 912}, {72, 960}, {40, 968}};
    std::string probes = Probe(resonanceFace);
    for (const auto& point : stick)
        probes += Probe(point);
    const HostRun run = Editor(probes + " --click " + Spot(Header::kKeys) + " --click " + Spot(Header::kFilterTab)
                               + " --shot " + Shot("joystick-before-learn.png") + " --right-click 224,176"
                               + " --click 214,247 --shot " + Shot("joystick-in-learn.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // click2 the filter page with the strip shown; click3 MIDI Learn.
    EXPECT_EQ(MarkOf(PixelAt(run, "click2", resonanceFace)), Mark::kNone) << run.output;
    EXPECT_EQ(MarkOf(PixelAt(run, "click3", resonanceFace)), Mark::kLearnable) << PixelAt(run, "click3", resonanceFace);
    for (const auto& point : stick)
        EXPECT_EQ(PixelAt(run, "click3", point), PixelAt(run, "click2", point))
            << At(point) << ": screenshot joystick-in-learn.png";
}

// In the macros' assignment mode (KEYS, MACROS, the panel's ASSIGN) the keys strip's joystick takes
// the violet of an assignable control as the knobs do, because a touch makes its mod wheel the
// macro's target; the touch assigns it, which ends the mode, and the stick's face comes back. In
// the mode again the stick the macro now drives shows the assigned tint inside the black frame.
TEST_F(EditorInput, InTheMacroAssignModeTheJoystickIsTintedAsTheKnobsAre)
{
    const std::pair<int, int> coarseFace{180, 176};
    const std::vector<std::pair<int, int>> stick = {{72, 936}, {48, 936}, {96, 936}, {72, 912}, {72, 960}};
    std::string probes = Probe(coarseFace);
    for (const auto& point : stick)
        probes += Probe(point);
    // The frame of a control a macro drives: two black pixels inside each edge of the stick's
    // 96 x 96 square at (24, 888), and the ground just inside them.
    const std::vector<std::pair<int, int>> frame = {{24, 900}, {25, 900}, {119, 900}, {118, 900},
                                                    {40, 888}, {40, 889}, {40, 983}, {40, 982}};
    const std::vector<std::pair<int, int>> inside = {{27, 900}, {116, 900}, {40, 891}, {40, 980}};
    for (const auto& point : frame)
        probes += Probe(point);
    for (const auto& point : inside)
        probes += Probe(point);
    const HostRun run = Editor(probes + " --click " + Spot(Header::kKeys) + " --click 612,78 --click 505,402 --shot "
                               + Shot("joystick-in-macro-assign.png") + " --click 72,936 --shot "
                               + Shot("joystick-assigned-to-macro.png") + " --click 505,402 --shot " + Shot("joystick-framed.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // click2 the macros panel; click3 ASSIGN; click4 the touch on the stick.
    EXPECT_EQ(MarkOf(PixelAt(run, "click2", coarseFace)), Mark::kNone) << run.output;
    EXPECT_EQ(MarkOf(PixelAt(run, "click3", coarseFace)), Mark::kLearnable) << PixelAt(run, "click3", coarseFace);
    int tinted = 0;
    for (const auto& point : stick) {
        EXPECT_EQ(MarkOf(PixelAt(run, "click2", point)), Mark::kNone) << At(point);
        tinted += MarkOf(PixelAt(run, "click3", point)) == Mark::kLearnable ? 1 : 0;
    }
    EXPECT_EQ(tinted, static_cast<int>(stick.size())) << "screenshot joystick-in-macro-assign.png";
    for (const auto& point : stick)
        EXPECT_EQ(PixelAt(run, "click4", point), PixelAt(run, "click2", point))
            << At(point) << ": the mode ends with the assignment (screenshot joystick-assigned-to-macro.png)";
    EXPECT_EQ(MarkOf(PixelAt(run, "click4", coarseFace)), Mark::kNone);
    // click5 ASSIGN again: the stick, now driven by the macro, shows the assigned tint and the
    // black frame of a macro's target; before the assignment it had no frame.
    EXPECT_EQ(MarkOf(PixelAt(run, "click5", stick[0])), Mark::kAssigned)
        << PixelAt(run, "click5", stick[0]) << ": screenshot joystick-framed.png";
    for (const auto& point : frame) {
        EXPECT_EQ(PixelAt(run, "click5", point), "000000") << At(point) << ": screenshot joystick-framed.png";
        EXPECT_NE(PixelAt(run, "click3", point), "000000") << At(point) << ": screenshot joystick-in-macro-assign.png";
    }
    for (const auto& point : inside)
        EXPECT_NE(PixelAt(run, "click5", point), "000000") << At(point) << ": the frame is two pixels wide";
}

// A preset of the user's own in the function panel's preset menu (MOD page, PRESETS) carries the
// delete mark, the icon font's cross at three quarters of the row's height in the row's right part:
// its arms reach the corners of a 7-pixel square about the mark's centre, where a cross of thin
// lines at 0.3 of the height would not. The factory rows have no mark.
TEST_F(EditorInput, AUserFunctionPresetShowsTheIconCrossAsItsDeleteMark)
{
    const std::filesystem::path user = work.Path() / "data" / "Kestova" / "Presets" / "Local" / "Zeph V" / "Function Shapes" / "User";
    std::filesystem::create_directories(user);
    std::ofstream(user / "My Shape.xml") << R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><protection flag="User"/><size nb-params="0"/></rootnode>)";
    // Screen pixels (the window stands at (20, 20)): the mark's centre and its arms' ends, a row
    // above it (the factory "Swell") at the same x, and the menu's ground left of the mark.
    const std::vector<std::pair<int, int>> mark = {{1198, 304}, {1196, 302}, {1202, 302}, {1196, 308}, {1202, 308}};
    const std::pair<int, int> factoryRow{1199, 281};
    const std::pair<int, int> beside{1186, 305};
    std::string probes = Probe(factoryRow) + Probe(beside);
    for (const auto& point : mark)
        probes += Probe(point);
    const HostRun run = Editor(probes + " --click " + Spot(Header::kModTab) + " --click 1066,108 --wait-window 10"
                               + " --screen-shot " + Shot("function-preset-menu.png") + " --key Escape");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "screen1", beside), kMenuGround) << "the menu is open: screenshot function-preset-menu.png";
    EXPECT_EQ(PixelAt(run, "screen1", factoryRow), kMenuGround) << "no mark on a factory row";
    for (const auto& point : mark)
        EXPECT_GT(Channel(PixelAt(run, "screen1", point), 1), 0x80)
            << At(point) << ": the cross's ink (screenshot function-preset-menu.png)";
}

// The effect panel's preset menu (a header, the 20 factory effect presets, Save and Save As) opens
// under its combobox with rows at the screen's text size: the whole menu lies on the screen and
// ends above the bottom of the slot's page. Its lowest preset, "Plate Small Room", and one in the
// middle, "Delay Slapback", load through the screen: the empty slot shows the page of the preset's
// type, the reverb's, then the delay's, with its first knob (the reverb's decay, the delay's time)
// below where the default slot has it (the knob's ring dark at twelve o'clock).
TEST_F(EditorInput, TheEffectPresetMenuLiesOnTheScreenAndItsEntriesLoad)
{
    const std::pair<int, int> byLowestPreset{1190, 505}; // screen pixels: the window stands at (20, 20)
    const std::pair<int, int> belowMenu{1190, 565};
    // The page's first cell: its knob's ring at twelve o'clock, and left of the knob the page's
    // ground (a value box there would be the type's first cell).
    const std::pair<int, int> firstRing{96, 296};
    const std::pair<int, int> lastRing{936, 296};
    const std::string track = "2E343C";
    const std::string ground = "1A1E23";
    const std::string openMenu = " --click 1080,152 --wait-window 10";
    // The effects page fills its slot's page after the tab's own repaint, which on a slow
    // (instrumented, two-core) run comes after the click's step has settled; a preset's page
    // after its menu has closed: each is waited for on its first or last knob.
    const HostRun run = Editor(Probe(byLowestPreset) + Probe(belowMenu) + Probe(firstRing) + Probe(lastRing)
                               + " --click " + Spot(Header::kEffectsTab) + WaitForPixel(firstRing, ground) + openMenu
                               + " --screen-shot " + Shot("effect-preset-menu.png") + " --click 1067,485"
                               + WaitForPixel(firstRing, track) + openMenu + " --click 1067,340" + WaitForPixel(lastRing, ground));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "screen1", byLowestPreset), "2C343E") << "the menu's ground";
    EXPECT_NE(PixelAt(run, "screen1", belowMenu), "2C343E") << "the menu ends above: screenshot effect-preset-menu.png";
    EXPECT_EQ(PixelAt(run, "wait-pixel1", firstRing), ground) << "the empty slot has no knobs: " << run.output;
    // The reverb's page has eight knobs, the delay's five.
    EXPECT_EQ(PixelAt(run, "wait-pixel2", firstRing), track) << "Plate Small Room loaded";
    EXPECT_NE(PixelAt(run, "wait-pixel2", lastRing), ground) << "the reverb's page";
    EXPECT_EQ(PixelAt(run, "wait-pixel3", firstRing), track) << "Delay Slapback loaded";
    EXPECT_EQ(PixelAt(run, "wait-pixel3", lastRing), ground) << "the delay's page";
}

// A note played into the plug-in while the editor is open (the host's audio thread carries it)
// shows as a mark at its velocity on the velocity curve box; before it the box shows its fill there.
TEST_F(EditorInput, ANotePlayedWhileTheEditorIsOpenShowsOnTheVelocityCurve)
{
    // Velocity 100 on the curve box's axis, under the curve (the mark stands in its fill).
    const std::pair<int, int> atVelocity100{1152, 650};
    const HostRun run = Editor(Probe(atVelocity100) + " --midi 0.2:903C64 --midi 0.3:803C00");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("midi").size(), 2u) << run.output;
    EXPECT_EQ(run.All("midi")[0][2], "903C64");
    const std::string before = PixelAt(run, "open", atVelocity100);
    const std::string during = PixelAt(run, "midi1", atVelocity100);
    ASSERT_EQ(during.size(), 6u) << run.output;
    EXPECT_LT(std::strtol(before.substr(2, 2).c_str(), nullptr, 16), 0x60) << "the fill alone before: " << before;
    EXPECT_GT(std::strtol(during.substr(2, 2).c_str(), nullptr, 16), 0x80) << "the struck key's mark: " << during;
}

// On a 1366 x 768 screen the editor opens at 75 % (990 x 645), the largest size whose window fits
// with a frame's border and title bar, every section tab and the last row of source buttons on the
// screen; a click on a tab still shows its page. KEYS then grows the window by its strip, past
// the screen's bottom at 75 %: the editor fits the screen again, as when it opened, at 50 % with
// the strip (660 x 506 at y 20), the keyboard's lower edge on the screen.
TEST_F(EditorInput, OnASmallScreenTheEditorOpensAtTheLargestSizeThatFits)
{
    const std::filesystem::path shot = ArtifactFolder() / "editor-1366x768.png";
    const std::filesystem::path keys = ArtifactFolder() / "editor-1366x768-keys.png";
    // The filter tab's top left inside corner at 75 %, and the lowest source button's fill.
    const std::pair<int, int> filterTab{192, 15};
    const std::pair<int, int> lastButton{880, 624};
    const Point keysButton{Header::kKeys.first * 3 / 4, Header::kKeys.second * 3 / 4};
    const HostRun run = Editor("--screenshot " + Quote(shot.string()) + Probe(filterTab) + Probe(lastButton)
                                   + " --click 214,21 --click " + Spot(keysButton) + " --wait-still 10"
                                   + " --screen-shot " + Quote(keys.string()),
                               "-screen 0 1366x768x24 +extension GLX");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.All("size").empty()) << run.output;
    EXPECT_EQ(run.All("size")[0], (Record{"size", "990", "645"})) << "screenshot: " << shot;
    EXPECT_NE(PixelAt(run, "open", filterTab), kLitFill) << "screenshot: " << shot;
    EXPECT_EQ(PixelAt(run, "click1", filterTab), kLitFill) << run.output;
    EXPECT_EQ(PixelAt(run, "open", lastButton), kUnlit) << "screenshot: " << shot;
    // The last size the window took: the strip's editor at 50 %, inside the screen.
    const Record last = run.All("size").back();
    ASSERT_EQ(last.size(), 4u) << run.output;
    EXPECT_EQ(last[2], "660") << "screenshot: " << keys << "\n" << run.output;
    EXPECT_EQ(last[3], "506") << "screenshot: " << keys;
    EXPECT_LE(20 + std::atoi(last[3].c_str()), 768) << "screenshot: " << keys;
}

// At 200 % on a 1920 x 1200 screen the window (2640 x 1720) is larger than the screen: the host
// still shows a first frame and writes its screenshot (the part off the screen black).
TEST_F(EditorInput, AWindowLargerThanTheScreenStillGivesAScreenshot)
{
    const std::filesystem::path shot = ArtifactFolder() / "editor-200-on-1920x1200.png";
    const HostRun run = Editor("--scale 2 --screenshot " + Quote(shot.string()) + " --probe 800,16 --probe 2600,1700");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.All("size").empty()) << run.output;
    EXPECT_EQ(run.All("size")[0], (Record{"size", "2640", "1720"}));
    EXPECT_TRUE(std::filesystem::exists(shot));
    EXPECT_EQ(PixelAt(run, "open", {800, 16}), "181B20") << "the header, on the screen";
    EXPECT_EQ(PixelAt(run, "open", {2600, 1700}), "000000") << "off the screen";
}

// A factory preset made a user preset of the bank `bank` under the name `name` (its identity
// changed, the sound kept), with `legacy` as its characteristics of an older version (no
// categories yet).
void MakeUserPreset(const std::filesystem::path& data, const std::string& from, const std::string& bank,
                    const std::string& name, const std::vector<std::string>& legacy = {})
{
    namespace fs = std::filesystem;
    Kestova::JuceKestovaLib::PresetData preset;
    ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::ReadPresetFile(
        fs::path(ZEPH_VST3_BUNDLE) / "Contents/preset/Zeph V/Factory/Essentials" / from, preset, false, false));
    preset.mId.mName = name;
    preset.mId.mPackName = bank;
    preset.mId.mIsFactory = false;
    if (!legacy.empty()) {
        preset.mId.mCharacteristics.clear();
        preset.mId.mLegacyCharacteristics = legacy;
    }
    const fs::path file = data / "Kestova" / "Presets" / "Zeph V" / "User" / bank / name;
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::WritePresetFile(file, preset));
}

// "Export Bank" of the bank that holds the loaded preset, after a drag of the filter's cutoff
// ring: the archive holds that preset with the edit (its cutoff differs from its file's) and the
// bank's other preset as its file has it. The menu is walked with the keys: Save Preset, Save
// Preset As..., Import..., Export (this data folder has no default preset: no New Preset...), then
// its Export Bank and the one user bank.
TEST_F(EditorInput, ExportBankOfTheEditedPresetsBankWritesItsEdits)
{
    namespace fs = std::filesystem;
    const fs::path data = work.Path() / "data";
    MakeUserPreset(data, "Acid Line", "Mine", "Zed One");
    MakeUserPreset(data, "Bell Tone", "Mine", "Zed Two");
    ASSERT_FALSE(HasFatalFailure());
    IndexPresets();
    const fs::path out = work.Path() / "out";
    fs::create_directories(out);
    const std::pair<int, int> underSecondRow{700, 239};
    const std::pair<int, int> fileBox{964, 768};
    const std::string load = " --click " + Spot(Header::kPresets) + " --type " + Quote("Zed One")
                             + WaitForPixel(underSecondRow, kListGround) + " --click 700,203 --wait-load 5";
    // The browser closed (CLOSE), the first oscillator's level knob dragged up.
    const std::string edit = " --click 1264,107 --drag 387,186,0,-60 --shot " + Shot("export-edited.png");
    const std::string exportBank = " --click " + Spot(Header::kMenu) + " --wait-window 10 --key Down --key Down --key Down"
                                   " --key Down --key Right --key Down --key Right --screen-shot "
                                   + Shot("export-bank-menu.png") + " --key Return --wait-window 10 --click "
                                   + Spot(fileBox) + " --type " + Quote((out / "bank").string())
                                   + " --key Return --key Return --wait 1";
    const HostRun run = Editor(load + " --text Toolbar_Preset_Preset" + edit + exportBank);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(run.All("text").empty()) << run.output;
    EXPECT_EQ(run.All("text")[0].back(), "Zed One") << run.output;
    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(out))
        archives.push_back(entry.path());
    ASSERT_EQ(archives.size(), 1u) << "the chosen file received the bank\n" << run.output;
    std::vector<Kestova::JuceKestovaLib::PresetData> presets;
    ASSERT_TRUE(Kestova::JuceKestovaLib::Import(archives[0], presets,
                                                [](Kestova::JuceKestovaLib::PresetData&,
                                                   std::vector<Kestova::JuceKestovaLib::FileToImport>&) {}));
    ASSERT_EQ(presets.size(), 2u);
    const auto stored = [&](const std::string& name) {
        Kestova::JuceKestovaLib::PresetData file;
        EXPECT_TRUE(Kestova::JuceKestovaLib::PresetData::ReadPresetFile(
            data / "Kestova" / "Presets" / "Zeph V" / "User" / "Mine" / name, file, false, true));
        return file;
    };
    // The values the preset's file holds that the archive gives otherwise.
    for (const auto& preset : presets) {
        const auto file = stored(preset.mId.mName);
        std::vector<std::string> changed;
        for (const auto& [key, value] : file.mValues)
            if (preset.mValues.count(key) == 1 && std::abs(preset.mValues.at(key) - value) > 0.01f)
                changed.push_back(key);
        if (preset.mId.mName == "Zed One")
            EXPECT_FALSE(changed.empty()) << "the edited preset goes out with its edit\n" << run.output;
        else
            EXPECT_TRUE(changed.empty()) << preset.mId.mName << " as its file has it: " << changed.front();
        for (const std::string& key : changed)
            std::printf("[export bank] %s: %s %.3f in its file, %.3f in the archive\n", preset.mId.mName.c_str(),
                        key.c_str(), file.mValues.at(key), preset.mValues.at(key));
    }
}

// A user preset of an older version whose one characteristic is "80s" is filed under GENRES: the
// genres list's third value (digits first: 60s, 70s, 80s) is "80s", and its click lists the
// factory bank's eight eighties presets and, last by name, the legacy preset.
TEST_F(EditorInput, ALegacyEightiesPresetIsFiledUnderGenres)
{
    const std::filesystem::path data = work.Path() / "data";
    MakeUserPreset(data, "Acid Line", "Mine", "Zed Eighties", {"80s"});
    ASSERT_FALSE(HasFatalFailure());
    IndexPresets();
    const std::pair<int, int> underNinthRow{700, 407};
    const std::pair<int, int> underTenthRow{700, 431};
    // "80s" in the GENRES list (under MY BANKS' "Mine").
    const std::pair<int, int> kEighties{152, 616};
    const HostRun run = Editor(Probe(underNinthRow) + Probe(underTenthRow) + " --click " + Spot(Header::kPresets)
                               + WaitForPixel(underTenthRow, kRowSeparator) + " --shot " + Shot("legacy-genres.png")
                               + " --click " + Spot(kEighties) + WaitForPixel(underTenthRow, kListGround)
                               + " --shot " + Shot("legacy-genre-chosen.png") + " --click 700,395 --wait-load 5"
                               + " --text Toolbar_Preset_Preset");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "wait-pixel2", underNinthRow), kRowSeparator) << "nine rows: screenshot legacy-genre-chosen.png";
    EXPECT_EQ(PixelAt(run, "wait-pixel2", underTenthRow), kListGround) << "nine rows alone";
    ASSERT_FALSE(run.All("text").empty()) << run.output;
    EXPECT_EQ(run.All("text")[0].back(), "Zed Eighties") << "the genre's last row is the legacy preset\n" << run.output;
}

// The star at a row's right end marks its preset: the file and the database keep the mark. A
// preset whose file cannot be read (here damaged after it was listed, its time kept so the list
// keeps its row) takes no mark: its star stays unlit and its row keeps no mark either.
TEST_F(EditorInput, TheStarMarksARowsPresetAndAPresetThatCannotBeReadKeepsNoMark)
{
    namespace fs = std::filesystem;
    const fs::path data = work.Path() / "data";
    MakeUserPreset(data, "Acid Line", "Mine", "Zed Broken");
    MakeUserPreset(data, "Bell Tone", "Mine", "Zed Star");
    ASSERT_FALSE(HasFatalFailure());
    IndexPresets();
    const fs::path bank = data / "Kestova" / "Presets" / "Zeph V" / "User" / "Mine";
    const auto kept = fs::last_write_time(bank / "Zed Broken");
    ZephTest::WriteFile(bank / "Zed Broken", "not a preset");
    fs::last_write_time(bank / "Zed Broken", kept);

    const std::pair<int, int> underSecondRow{700, 239};
    const std::pair<int, int> brokenStar{kStarX, 203};
    const std::pair<int, int> star{kStarX, 227};
    const HostRun run = Editor(Probe(brokenStar) + Probe(star) + " --click " + Spot(Header::kPresets)
                               + WaitForPixel(underSecondRow, kRowSeparator) + " --click 55,230"
                               + WaitForPixel({700, 263}, kListGround) + " --shot " + Shot("star-before.png")
                               + " --click " + Spot(star) + " --click " + Spot(brokenStar) + " --wait 1 --shot "
                               + Shot("star-after.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // shot1 the bank's two rows, click3 Zed Star's star, click4 Zed Broken's, shot2 a second on.
    EXPECT_EQ(PixelAt(run, "shot1", star), kListGround) << "no star before the click";
    EXPECT_EQ(PixelAt(run, "shot2", star), kStarLit) << "the filled star: screenshot star-after.png";
    EXPECT_NE(PixelAt(run, "shot2", brokenStar), kStarLit) << "no mark on the preset that cannot be read";
    Kestova::JuceKestovaLib::PresetData read;
    ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::ReadPresetFile(bank / "Zed Star", read, false, false));
    EXPECT_TRUE(read.mId.mIsFavorite) << "the file keeps the mark";
    const fs::path database = data / "Kestova" / "Presets" / "db.db3";
    const std::string star_ = "Zed Star";
    const std::string broken = "Zed Broken";
    EXPECT_EQ(DatabaseTest::Query(database, "SELECT favorite FROM Preset_Id WHERE name = ?", &star_), "1");
    EXPECT_EQ(DatabaseTest::Query(database, "SELECT favorite FROM Preset_Id WHERE name = ?", &broken), "0")
        << "the row of the preset that cannot be read keeps no mark";
}

} // namespace
