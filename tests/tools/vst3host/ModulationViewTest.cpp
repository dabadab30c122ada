// What the MOD page's grid shows and how the source a musician picks for it behaves, and the one
// save form, driven through the test host's window with real X pointer and key events (XTEST)
// and the window's pixels read back: a routing made on the cutoff knob's ring shows in the grid
// (a new column of its destination, its amount in the cell) and a drag on that cell moves the ring;
// a column's destination is chosen from the combobox's menu and the chosen destination's knob
// shows the routing; a source chosen on the MOD page is let go once another page shows, so a drag
// on the FILTER page's Attack bar moves the attack. Saving a new preset takes one form with name,
// author and type at once, names the empty ones together and stays open; the next session's form
// comes with the author and type that save used. A tap (press and release read at once) on a
// destination opens its menu and leaves the choice to the next click. The layout is
// tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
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

using ZephTest::HostChecks::kScreen;
using ZephTest::HostChecks::kFilterTabClick;

const std::string kModTabClick = ClickAt(Header::kModTab);
const std::string kVelocity = " --click 592,826";
// The cutoff knob's ring (the knob's centre is 224,176, its value at 30 % points up left): a point
// of the ring clockwise of the value and one counter-clockwise, where an arc of Velocity's amount
// runs when it is positive or negative.
const Point kCutoffRingLeft{170, 185};
const Point kCutoffRingRight{268, 140};
// The grid's cells of row 1 (Velocity), columns 2 and 3: left and right of their middles, under
// their numbers.
const Point kCell2Left{335, 430};
const Point kCell2Right{385, 430};
const Point kCell3Right{530, 430};
const std::string kCellFill = "B38CFF";
// The resonance knob's ring at its top (its centre is 124,314), and the attack bar's band.
const Point kResonanceRingTop{120, 284};
const Point kAttackBand{1028, 250};
// In the destination menu (screen pixels: the window stands at (20, 20)), its ground, and its
// "Filter Resonance" row (window pixels).
const Point kMenuProbe{600, 500};
const std::string kMenuGround = "2C343E";
const std::string kResonanceItem = "498,442";
// The third column's destination once the menu's choice has been applied (after the menu closed).
const std::string kResonanceChosen = " --wait-text '10:ModMatrix_Destination3=Filter Resonance'";

using ZephTest::HostChecks::Channel;

// The ring's modulation arc is amber (red high, blue low); the grid's cells fill violet (blue high).
bool Amber(const std::string& pixel)
{
    return Channel(pixel, 0) > 0xC0 && Channel(pixel, 2) < 0x80;
}

bool Violet(const std::string& pixel)
{
    return Channel(pixel, 2) > 0xB0 && Channel(pixel, 1) < 0x90;
}

using ZephTest::HostChecks::Field;

// Until the ring's pixel at `point` shows the arc's amber (at most 10 s), the window kept in
// `shot`: a source chosen repaints every ring it routes only once the editor got to it, which on
// a loaded machine comes well after the click's own change settled.
std::string WaitForArc(Point point, const std::string& shot)
{
    return " --wait-pixel " + Spot(point) + ",FF9F43,60,10," + Shot(shot);
}

class ModulationView : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    HostRun Editor(const std::string& options)
    {
        const std::string data = (work.Path() / "data").string();
        ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " " + options, kScreen,
                       XServer::kPrivate);
    }
};

} // namespace

// VELOCITY chosen on the FILTER page and a drag up the cutoff ring: the ring's arc runs right of
// the value. The MOD page's grid then shows the routing in Velocity's row, in a column that took
// "Filter Cutoff" (its cell filled right of its middle). A drag left on that cell turns the amount
// negative; back on the FILTER page (which let go of the source) VELOCITY shows the arc left of
// the value.
TEST_F(ModulationView, ARoutingMadeOnARingShowsInTheGridAndTheGridMovesTheRing)
{
    const std::string probes = Probe(kCutoffRingLeft) + Probe(kCutoffRingRight) + Probe(kCell2Left)
                               + Probe(kCell2Right);
    const HostRun run = Editor(probes + " --automate 'Filter Cutoff=0.3'" + kFilterTabClick + kVelocity
                               + " --drag 224,122,-100 --shot " + Shot("modview-ring-routed.png") + kModTabClick
                               + " --wait-pixel " + Spot(kCell2Right) + "," + kCellFill + ",16,10,"
                               + Shot("modview-grid-shows-ring.png") + " --drag 358,423,-150,0 --shot "
                               + Shot("modview-grid-moved.png") + kFilterTabClick + kVelocity
                               + WaitForArc(kCutoffRingLeft, "modview-ring-follows.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // dragged: the arc from 30 % clockwise.
    EXPECT_TRUE(Amber(PixelAt(run, "dragged", kCutoffRingRight))) << "screenshot modview-ring-routed.png: " << run.output;
    EXPECT_FALSE(Amber(PixelAt(run, "dragged", kCutoffRingLeft))) << run.output;
    // wait-pixel1: the grid's cell of Velocity and Filter Cutoff, filled right of its middle.
    EXPECT_TRUE(Violet(PixelAt(run, "wait-pixel1", kCell2Right))) << "screenshot modview-grid-shows-ring.png: " << run.output;
    EXPECT_FALSE(Violet(PixelAt(run, "wait-pixel1", kCell2Left))) << run.output;
    // dragged2: the cell's amount negative.
    EXPECT_TRUE(Violet(PixelAt(run, "dragged2", kCell2Left))) << "screenshot modview-grid-moved.png: " << run.output;
    EXPECT_FALSE(Violet(PixelAt(run, "dragged2", kCell2Right))) << run.output;
    // click4: the FILTER page lets go of the source, no arc; wait-pixel2: VELOCITY again, the arc left.
    EXPECT_FALSE(Amber(PixelAt(run, "click4", kCutoffRingLeft))) << run.output;
    EXPECT_FALSE(Amber(PixelAt(run, "click4", kCutoffRingRight))) << run.output;
    EXPECT_TRUE(Amber(PixelAt(run, "wait-pixel2", kCutoffRingLeft))) << "screenshot modview-ring-follows.png: " << run.output;
    EXPECT_FALSE(Amber(PixelAt(run, "wait-pixel2", kCutoffRingRight))) << run.output;
}

// VELOCITY chosen on the MOD page; a click on the third column's destination opens the
// combobox's menu over the screen (its rows in the menu's ground) and a click on "Filter
// Resonance" there chooses it; a drag right on Velocity's cell of that column routes Velocity to
// the resonance. The FILTER page lets go of the source: a drag up the Attack bar moves "Amp Env
// Attack" itself, and with VELOCITY chosen again the resonance knob's ring shows the grid's
// routing while the attack bar shows none.
TEST_F(ModulationView, ADestinationComesFromAVisibleListAndAnotherPageLetsGoOfTheSource)
{
    const Point inMenu{kMenuProbe.first, kMenuProbe.second};
    const std::string probes = Probe(kCell3Right) + Probe(kResonanceRingTop) + Probe(kAttackBand) + Probe(inMenu);
    const HostRun run = Editor(probes + " --drag-param 'Amp Env Attack'" + kModTabClick + kVelocity
                               + " --click 502,380 --wait-window 10 --screen-shot " + Shot("modview-destination-menu.png")
                               + " --click " + kResonanceItem + kResonanceChosen + " --drag 502,423,60,0 --shot "
                               + Shot("modview-destination-chosen.png") + kFilterTabClick + " --drag 1028,330,-60" + kVelocity
                               + WaitForArc(kResonanceRingTop, "modview-attack-moved.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "screen1", inMenu), kMenuGround) << "screenshot modview-destination-menu.png: " << run.output;
    EXPECT_EQ(Field(run, "wait-text", "wait-text1", 3), 1.0) << "the menu's row was not chosen: " << run.output;
    EXPECT_TRUE(Violet(PixelAt(run, "dragged", kCell3Right))) << "screenshot modview-destination-chosen.png: " << run.output;
    const double before = Field(run, "value", "before-dragged2", 2);
    const double after = Field(run, "value", "dragged2", 2);
    ASSERT_FALSE(std::isnan(before)) << run.output;
    EXPECT_GT(after, before + 0.05) << "the drag moves the attack itself: " << run.output;
    EXPECT_TRUE(Amber(PixelAt(run, "wait-pixel1", kResonanceRingTop))) << "screenshot modview-attack-moved.png: "
                                                                        << run.output;
    EXPECT_FALSE(Amber(PixelAt(run, "wait-pixel1", kAttackBand))) << "no routing to the attack: " << run.output;
}

// A tap on the third column's destination (its press and release read at once, as a touchpad
// gives them, or as a loop that fell behind a click reads them) opens the menu and leaves it open
// while the pointer rests on the row it opened under: the choice is the next click's. "Filter
// Resonance" chosen then, a drag right on Velocity's cell routes Velocity to the resonance, whose
// ring shows the routing on the FILTER page.
TEST_F(ModulationView, ATappedDestinationStaysOpenUntilARowIsClicked)
{
    const Point inMenu{kMenuProbe.first, kMenuProbe.second};
    const std::string probes = Probe(kCell3Right) + Probe(kResonanceRingTop) + Probe(inMenu);
    // The menu is a window of its own, which the editor's settled frame does not cover: it is
    // waited for, and the pause after the move is a hold in which a menu that the tap closed
    // would be gone.
    const HostRun run = Editor(probes + kModTabClick + kVelocity + " --tap 502,380 --wait-window 10 --move 505,383"
                               + " --wait 0.5 --wait-window 10 --screen-shot " + Shot("modview-destination-tapped.png") + " --click "
                               + kResonanceItem + kResonanceChosen + " --drag 502,423,60,0 --shot "
                               + Shot("modview-tapped-chosen.png") + kFilterTabClick + kVelocity
                               + WaitForArc(kResonanceRingTop, "modview-tapped-ring.png"));
    ASSERT_EQ(run.status, 0) << "the menu closed after the tap: " << run.output;
    EXPECT_EQ(PixelAt(run, "screen1", inMenu), kMenuGround) << "screenshot modview-destination-tapped.png: " << run.output;
    EXPECT_EQ(Field(run, "wait-text", "wait-text1", 3), 1.0) << "the menu's row was not chosen: " << run.output;
    EXPECT_TRUE(Violet(PixelAt(run, "dragged", kCell3Right))) << "screenshot modview-tapped-chosen.png: " << run.output;
    EXPECT_TRUE(Amber(PixelAt(run, "wait-pixel1", kResonanceRingTop))) << "screenshot modview-tapped-ring.png: "
                                                                        << run.output;
}

class SaveForm : public ModulationView
{
protected:
    std::filesystem::path Saved(const std::string& name)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work.Path() / "data"))
            if (entry.path().filename() == name)
                return entry.path();
        return {};
    }
};

// The header menu's "Save Preset As..." on the initial sound: one form with NAME, AUTHOR and TYPE
// together; SAVE with only a name leaves it open under one message that names the missing author
// and type; once they are filled in, SAVE writes the preset with them. The next session's form
// comes with that author and type: a name and SAVE are enough.
TEST_F(SaveForm, ANewPresetTakesOneFormAndTheNextOneKeepsTheAuthorAndType)
{
    const Point nameField{852, 344};
    const Point authorField{852, 378};
    const Point message{600, 420};
    // The form's ground and the message's there; a point of the type menu's second column (the
    // types of the category under the pointer).
    const std::string kFormGround = "14171B";
    const std::string kMessageGround = "1A1E23";
    const Point typesShown{965, 550};
    const std::string open = " --click 985,28 --wait-window 10 --click 1040,68";
    // The saves go to the run's own preset folder (a copy of the bundle's shipped banks).
    namespace fs = std::filesystem;
    const fs::path presets = ZephTest::HostChecks::CopyShippedBanks(ZEPH_VST3_BUNDLE, work.Path() / "data");
    const HostRun first = Editor(Probe(nameField) + Probe(authorField) + Probe(message) + open + " --type Alpha --shot "
                                 + Shot("save-one-form.png") + " --click 818,531 --wait-pixel " + Spot(message) + ","
                                 + kMessageGround + ",4,10," + Shot("save-missing-named.png") + " --click 788,465 --wait-pixel "
                                 + Spot(message) + "," + kFormGround + ",4,10 --click 700,387 --type Meeple"
                                 + " --click 846,455 --wait-window 10 --click 588,477 --wait-pixel " + Spot(typesShown)
                                 + "," + kMenuGround + ",6,10 --click 903,531"
                                 + " --wait-text '10:Save Type Selector text=Sub Bass' --click 818,531");
    ASSERT_EQ(first.status, 0) << first.output;
    // wait-pixel1: the message over the form; wait-pixel2: gone with its Ok; wait-pixel3: the
    // types of the first category shown; wait-text1: the type chosen.
    for (const char* stage : {"wait-pixel1", "wait-pixel2", "wait-pixel3"})
        EXPECT_EQ(Field(first, "wait-pixel", stage, 3), 1.0) << stage << ": " << first.output;
    EXPECT_EQ(Field(first, "wait-text", "wait-text1", 3), 1.0) << first.output;
    const std::filesystem::path alpha = Saved("Alpha");
    ASSERT_FALSE(alpha.empty()) << "screenshots save-one-form.png, save-missing-named.png: " << first.output;
    const std::string text = ZephTest::ReadFile(alpha);
    EXPECT_NE(text.find("Meeple"), std::string::npos);
    EXPECT_NE(text.find("Sub Bass"), std::string::npos);
    EXPECT_NE(PixelAt(first, "wait-pixel1", message), PixelAt(first, "shot1", message)) << first.output;

    const HostRun second = Editor(open + " --type Beta --shot " + Shot("save-keeps-author.png") + " --click 818,531");
    ASSERT_EQ(second.status, 0) << second.output;
    const std::filesystem::path beta = Saved("Beta");
    ASSERT_FALSE(beta.empty()) << "screenshot save-keeps-author.png: " << second.output;
    const std::string again = ZephTest::ReadFile(beta);
    EXPECT_NE(again.find("Meeple"), std::string::npos) << "the author of the last save";
    EXPECT_NE(again.find("Sub Bass"), std::string::npos) << "its type";
}
