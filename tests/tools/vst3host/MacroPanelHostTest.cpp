// The macros of the product's editor driven as a user drives them, in the test host's window with
// real X pointer events on the built bundle: MACROS opens the macro panel over the oscillators page;
// Macro 1's target selector lists the sound's controls under "Main", and the cutoff chosen there is
// Macro 1's first target (its row shows in the panel); a held note darkens as the cutoff goes down,
// and Macro 1's knob dragged up opens the filter again (the cutoff read back from the host, the
// brightness measured in the recorded output); the row's curve editor, its end point dragged down,
// takes the cutoff less far. The state the first run leaves is given to a second run: the row is
// there, Macro 1 and the cutoff are where they were, and Macro 1's knob still moves the cutoff. A
// second target joins through the panel's ASSIGN and a touch; a page tab closes the panel. The
// layout is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;

using ZephTest::HostChecks::kScreen;
using ZephTest::HostChecks::kRate;

// Window coordinates: MACROS (in the oscillators panel's caption row), the filter page's tab, the
// cutoff knob, Macro 1's knob and its target selector, and the end point of the first row's curve
// editor (the editor's top right corner, inside its handle inset).
const std::string kMacrosButton = "612,78";
using ZephTest::HostChecks::kFilterTabSpot;
const std::string kMacroOscTabSpot = Spot(Header::kOscTab);

const std::string kCutoffKnob = "224,175";
const std::string kMacro1Knob = "514,120";
const std::string kMacro1Selector = "514,175";
// The selector's menu: "Main" (its first item, the sub-menu opening to its right) and, in that
// sub-menu, "Filter Cutoff" (its 15th row of 18 pixels).
const std::string kMacroMainItem = "510,197";
const std::string kMacroCutoffItem = "600,449";
const std::string kCurveEnd = "958,243";
// The panel's ASSIGN, and the Osc 1 Level knob left of the panel.
const std::string kMacroPanelAssign = "505,402";
const std::string kMacroOsc1LevelKnob = "388,187";
// A point of the first row's ground (left of its range knobs' labels, under them), and the same
// point of the second row.
const std::pair<int, int> kRowGround{700, 335};
const std::pair<int, int> kMacroRow2Ground{1026, 335};
const std::string kRowShown = "252A31";
// Screen pixels of the open sub-menu: its left frame and its ground, beside the panel's ground.
const std::pair<int, int> kMacroMenuFrame{565, 480};
const std::pair<int, int> kMacroMenuGround{710, 480};
const std::string kMacroPanelGround = "1A1E23";

// The value a "param" record gives the parameter after `stage`; -1 when there is none.
double ParamAtOrMinusOne(const HostRun& run, const std::string& stage, const std::string& title)
{
    for (const Record& record : run.All("param"))
        if (record.size() >= 4 && record[1] == stage && record[2] == title)
            return std::atof(record[3].c_str());
    return -1.0;
}

using ZephTest::HostChecks::Field;
using ZephTest::HostChecks::RecordedAt;
using ZephTest::HostChecks::Between;

const std::string kWatch = " --watch 'Filter Cutoff' --watch 'Macro 1'";

TEST(MacroPanelHost, Macro1AssignedThroughItsSelectorMovesTheSoundAndTheStateKeepsIt)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    const std::string wav = (work.Path() / "macro.wav").string();
    const std::string state = (work.Path() / "macro.state").string();
    const std::string steps =
        " --automate 'Osc 2 Level=0'"
        // The cutoff turned down on the filter page; the macro panel over the oscillators page.
        " --click " + kFilterTabSpot + " --drag " + kCutoffKnob + ",0,80 --click " + kMacroOscTabSpot + " --click "
        + kMacrosButton
        // "Filter Cutoff" under "Main" in Macro 1's selector (the pause holds for the sub-menu, a
        // window of its own that the editor's settled frame does not cover).
        + " --click " + kMacro1Selector + " --wait-window 10 --click " + kMacroMainItem + " --wait 0.5 --screen-shot "
        + Shot("macro-selector-menu.png") + " --click " + kMacroCutoffItem + " --shot " + Shot("macro-assigned.png")
        // A held A2, dark; Macro 1 up opens the filter; the curve's end point down halves it (each
        // pause a hold: the take between two stages is what each sounds like).
        + " --midi 0.1:902D64 --wait 0.8 --drag " + kMacro1Knob + ",0,-100 --wait 0.8"
        " --drag " + kCurveEnd + ",0,30 --wait 0.8 --shot " + Shot("macro-curve.png");
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 --record " + Quote(wav)
                                    + " --save-state " + Quote(state) + kWatch + Probe(kRowGround) + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // The row shows once the cutoff is Macro 1's target.
    EXPECT_NE(PixelAt(run, "click3", kRowGround), kRowShown) << "no row before a mapping: " << run.output;
    EXPECT_EQ(PixelAt(run, "click6", kRowGround), kRowShown) << "screenshot macro-assigned.png";

    // The cutoff went down with its knob, up with Macro 1, down again with the curve.
    EXPECT_LT(ParamAtOrMinusOne(run, "dragged", "Filter Cutoff"), 0.3) << "the cutoff knob turned down: " << run.output;
    const double assigned = ParamAtOrMinusOne(run, "click6", "Filter Cutoff");
    const double opened = ParamAtOrMinusOne(run, "wait3", "Filter Cutoff");
    const double bent = ParamAtOrMinusOne(run, "wait4", "Filter Cutoff");
    ::testing::Test::RecordProperty("cutoff", std::to_string(assigned) + " " + std::to_string(opened) + " "
                                                  + std::to_string(bent));
    EXPECT_GT(ParamAtOrMinusOne(run, "dragged2", "Macro 1"), 0.3) << run.output;
    EXPECT_GT(opened, assigned + 0.2) << run.output;
    EXPECT_LT(bent, opened - 0.1) << run.output;

    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << run.output;
    const Brightness dark = Between(take, run, "midi1", "wait2");
    const Brightness open = Between(take, run, "dragged2", "wait3");
    const Brightness after = Between(take, run, "dragged3", "wait4");
    ::testing::Test::RecordProperty("brightness_db", std::to_string(dark.db) + " " + std::to_string(open.db) + " "
                                                         + std::to_string(after.db));
    ASSERT_GT(open.bandEnergy, 0.0) << run.output;
    EXPECT_GT(open.db, dark.db + 6.0) << dark.db << " dB before Macro 1, " << open.db << " dB after";
    EXPECT_LT(after.db, open.db - 2.0) << "the curve bent down: " << after.db << " dB";
    ASSERT_TRUE(std::filesystem::exists(state)) << run.output;

    // A second run on the state the first left: the mapping, the macro and the cutoff are back.
    const HostRun again = RunHost(work.Path(),
                                  "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 --load-state "
                                      + Quote(state) + kWatch + Probe(kRowGround) + " --click " + kMacrosButton
                                      + " --shot " + Shot("macro-restored.png") + " --drag " + kMacro1Knob + ",0,100",
                                  kScreen, XServer::kPrivate);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(PixelAt(again, "click1", kRowGround), kRowShown) << "screenshot macro-restored.png";
    EXPECT_NEAR(ParamAtOrMinusOne(again, "click1", "Macro 1"), ParamAtOrMinusOne(run, "wait4", "Macro 1"), 0.01) << again.output;
    EXPECT_NEAR(ParamAtOrMinusOne(again, "click1", "Filter Cutoff"), bent, 0.02) << again.output;
    EXPECT_LT(ParamAtOrMinusOne(again, "dragged", "Filter Cutoff"), bent - 0.1) << "Macro 1 down closes the filter: "
                                                                     << again.output;
}

// Two targets given from the panel by the pointer alone: "Filter Cutoff" from Macro 1's selector
// (its sub-menu a framed sheet of its own colour), then ASSIGN and a touch of the Osc 1 Level knob;
// both rows show, Macro 1's knob moves both parameters, and the struck note comes out louder and
// brighter. A click on the FILTER tab closes the panel.
TEST(MacroPanelHost, TwoTargetsGivenInThePanelMoveWithItsKnobAndAPageTabClosesIt)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    // Each probe reads its step's settled frame. The pause is a hold: the sub-menu is a window of
    // its own that the editor's settled frame does not cover. The targets' new values, which the
    // engine writes back, reach the controller from its timers after Macro 1's drag: the host
    // waits until the cutoff has left its 0.3.
    const std::string steps =
        " --automate 'Osc 2 Level=0' --automate 'Filter Cutoff=0.3' --click " + kMacrosButton + " --click "
        + kMacro1Selector + " --wait-window 10 --click " + kMacroMainItem + " --wait 0.5 --screen-shot "
        + Shot("macro-main-menu.png") + " --click " + kMacroCutoffItem + " --click " + kMacroPanelAssign
        + " --click " + kMacroOsc1LevelKnob + " --shot " + Shot("macro-two-targets.png")
        + " --level 100 --drag " + kMacro1Knob + ",0,-60 --wait-held 10:'Filter Cutoff!=0.3' --level 100 --click "
        + kFilterTabSpot
        + " --shot " + Shot("macro-tab-closed.png");
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1" + kWatch
                                    + " --watch 'Osc 1 Level'" + Probe(kRowGround) + Probe(kMacroRow2Ground)
                                    + Probe(kMacroMenuFrame) + Probe(kMacroMenuGround) + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // The sub-menu: a frame and a ground of its own, neither the panel's.
    EXPECT_EQ(PixelAt(run, "screen1", kMacroMenuFrame), "5C6876") << "screenshot macro-main-menu.png";
    EXPECT_EQ(PixelAt(run, "screen1", kMacroMenuGround), "2C343E") << "screenshot macro-main-menu.png";
    EXPECT_NE(PixelAt(run, "screen1", kMacroMenuGround), kMacroPanelGround);

    // One row per target, the second after the touch only.
    EXPECT_EQ(PixelAt(run, "click4", kRowGround), kRowShown) << "the cutoff chosen: " << run.output;
    EXPECT_NE(PixelAt(run, "click5", kMacroRow2Ground), kRowShown) << run.output;
    EXPECT_EQ(PixelAt(run, "shot1", kMacroRow2Ground), kRowShown) << "screenshot macro-two-targets.png";

    // Macro 1 up takes both targets up; the note is louder and brighter.
    const double cutoff = ParamAtOrMinusOne(run, "shot1", "Filter Cutoff");
    const double level = ParamAtOrMinusOne(run, "shot1", "Osc 1 Level");
    EXPECT_GT(ParamAtOrMinusOne(run, "held1", "Filter Cutoff"), cutoff + 0.1) << run.output;
    EXPECT_GT(ParamAtOrMinusOne(run, "held1", "Osc 1 Level"), level + 0.1) << run.output;
    const double dbBefore = Field(run, "level", "level1", 3), dbAfter = Field(run, "level", "level2", 3);
    const double centroidBefore = Field(run, "level", "level1", 4), centroidAfter = Field(run, "level", "level2", 4);
    ::testing::Test::RecordProperty("level_db", std::to_string(dbBefore) + " " + std::to_string(dbAfter));
    ::testing::Test::RecordProperty("centroid_hz", std::to_string(centroidBefore) + " " + std::to_string(centroidAfter));
    ASSERT_TRUE(std::isfinite(dbBefore) && std::isfinite(dbAfter)) << run.output;
    EXPECT_GT(dbAfter, dbBefore + 1.0) << run.output;
    EXPECT_GT(centroidAfter, centroidBefore * 1.2) << run.output;

    // The FILTER tab: the panel is gone with its rows.
    EXPECT_NE(PixelAt(run, "shot2", kRowGround), kRowShown) << "screenshot macro-tab-closed.png";
    EXPECT_NE(PixelAt(run, "shot2", kMacroRow2Ground), kRowShown) << "screenshot macro-tab-closed.png";
}

// The edited macro's name typed into its box, then a click on the panel's ground: the edit is
// over, so UNDO takes the whole name back in one step; typed again and left by a click on UNDO
// itself, UNDO takes that name back too. (The name is no host parameter; the OSC 1 Level knob
// dragged first shows what the host sees of an edit: one gesture, its begin, its values and its
// end.)
TEST(MacroPanelHost, TheMacroNameLeftByAClickElsewhereIsOneEditThatUndoTakesBack)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    const std::string nameBox = "554,285";
    const std::string panelGround = "452,600";
    const std::string undo = "1156,27";
    const std::string steps = " --drag " + kMacroOsc1LevelKnob + ",0,-40 --click " + kMacrosButton + " --click " + nameBox
                              + " --type Glow --text 'Macro Selector Name'"
                              + " --click " + panelGround + " --text 'Macro Selector Name' --click " + undo
                              + " --text 'Macro Selector Name' --click " + nameBox + " --type Dark --click " + undo
                              + " --text 'Macro Selector Name'";
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 --watch 'Osc 1 Level'" + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> texts;
    for (const Record& record : run.All("text"))
        texts.push_back(record.size() > 3 ? record[3] : "");
    EXPECT_EQ(texts, (std::vector<std::string>{"Glow", "Glow", "", ""})) << run.output;
    // The knob's drag: one begin and one end around its values; the typing and UNDO add none.
    const std::vector<Record> gestures = run.All("param-gesture");
    ASSERT_FALSE(gestures.empty()) << run.output;
    const Record& last = gestures.back();
    ASSERT_EQ(last.size(), 6u) << run.output;
    EXPECT_EQ(last[2], "Osc 1 Level");
    EXPECT_EQ(last[3], "1") << run.output;
    EXPECT_GT(std::atoi(last[4].c_str()), 0) << run.output;
    EXPECT_EQ(last[5], "1") << run.output;
}

} // namespace
