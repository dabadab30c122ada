// The MIDI learn panel of the product's editor driven as a user drives it, in the test host's
// window with real X pointer and key events: MIDI (in the oscillators panel) opens the panel and
// learn with it; ASSIGN... offers every learnable parameter and "Filter Cutoff" chosen there waits
// for a controller in the list; CC 74 sent while the editor is open takes it ("1 | 74 | Filter
// Cutoff", with its range sliders); the toolbar's menu saves the working configuration under the
// name typed into its form; CC 74 then opens and closes the filter of a held note (measured in the recorded
// output's spectrum); a click on the row and Delete withdraw it, CLOSE ends learn, and CC 74 moves
// the sound no more. The layout is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;

using ZephTest::HostChecks::kScreen;
using ZephTest::HostChecks::kRate;

// Window coordinates: the MIDI button, the panel's first row (its Control cell), the Max slider of
// that row (left of its text), ASSIGN..., CLOSE and the toolbar's menu button. The parameter menu
// opens at ASSIGN... in columns; "Filter Cutoff" stands in its first one. The configuration menu
// opens under its button: a section title, then "Save Current Config As... ".
const std::pair<int, int> kRowControl{600, 160};
const std::pair<int, int> kRowMaxSlider{826, 163};
const std::pair<int, int> kPanelGround{600, 300};
const std::string kMidiButton = "688,78";
using ZephTest::HostChecks::kFilterTabSpot;

const std::string kAssign = "448,428";
const std::string kFilterCutoffItem = "510,530";
const std::string kClose = "900,428";
const std::string kConfigMenu = "920,108";
const std::string kSaveAsItem = "997,157";
const std::string kRow = "600,160";
const std::string kNameEditor = "660,431"; // the save form's name, in the middle of the editor

const std::string kSelected = "1F4A4A"; // a selected row's ground
const std::string kSliderFill = "246B67";

using ZephTest::HostChecks::RecordedAt;
using ZephTest::HostChecks::Between;
using ZephTest::HostChecks::Field;

// The range sliders of the cutoff's row (named by its parameter id).
const std::string kCutoffMin = "Param_29_Min_Slider";
const std::string kCutoffMax = "Param_29_Max_Slider";

// What the `text` record of `stage` read; "(none)" without one.
std::string TextOf(const HostRun& run, const std::string& stage)
{
    for (const Record& record : run.All("text"))
        if (record.size() >= 4 && record[1] == stage)
            return record[3];
    return "(none)";
}

std::string FindText(const std::filesystem::path& folder, const std::string& fileName)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.path().filename() == fileName) {
            std::stringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            return text.str();
        }
    return {};
}

TEST(MidiLearnPanel, AControllerLearnedFromTheListMovesTheSoundUntilItsRowIsDeleted)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path data = work.Path() / "data";
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.string().c_str());
    const std::string wav = (work.Path() / "learn.wav").string();
    const std::string steps =
        " --automate 'Osc 2 Level=0'"
        " --click " + kMidiButton + " --click " + kFilterTabSpot + " --click " + kAssign + " --wait-window 10"
        " --screen-shot " + Shot("midi-assign-menu.png") + " --click " + kFilterCutoffItem
        // CC 74 learned: the row's Max slider shows once the editor got to it.
        + " --midi 0.2:B04A40 --wait-pixel 826,163," + kSliderFill + ",0,10 --shot " + Shot("midi-learned.png")
        // The row's range sliders show their bounds in the cutoff's own units (0..100 %).
        + " --text " + kCutoffMin + " --text " + kCutoffMax
        // The toolbar: save the working configuration as "Stage".
        + " --click " + kConfigMenu + " --wait-window 10 --screen-shot " + Shot("midi-config-menu.png")
        + " --click " + kSaveAsItem + " --click " + kNameEditor + " --key Control_L+a --type Stage --key Return"
        // A held A2; CC 74 closes the filter, then opens it (each pause a hold: the take between
        // two stages is what each sounds like).
        " --midi 0.1:902D64 --midi 0.1:B04A00 --wait 0.8 --midi 0:B04A7F --wait 0.8"
        // The row: a first click ends learn's wait on it, a second selects it (the pause between
        // them a hold, so that the second is not read as a double click); Delete withdraws it.
        " --click " + kRow + " --wait 0.5 --click " + kRow + " --key Delete"
        " --shot " + Shot("midi-deleted.png") + " --click " + kClose
        // Learn is off with the panel closed: CC 74 belongs to nothing now (a hold again).
        + " --midi 0.1:B04A00 --wait 0.8 --midi 0:802D40";
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 --record " + Quote(wav)
                                    + Probe(kRowControl) + Probe(kRowMaxSlider) + Probe(kPanelGround) + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("midi").size(), 6u) << run.output;

    // click1 opens the panel: an empty list. click4 chose "Filter Cutoff": its row waits, selected,
    // without sliders; midi1 (CC 74) gives it the controller and its sliders (Max at the top).
    EXPECT_NE(PixelAt(run, "click1", kRowControl), kSelected) << run.output;
    EXPECT_EQ(PixelAt(run, "click4", kRowControl), kSelected) << "screenshot midi-assign-menu.png";
    EXPECT_EQ(PixelAt(run, "click4", kRowMaxSlider), kSelected);
    EXPECT_EQ(Field(run, "wait-pixel", "wait-pixel1", 3), 1.0) << "screenshot midi-learned.png: " << run.output;
    // The bounds 0 and 1 of the assignment are the cutoff's 0 and 100, not the normalised 0.00
    // and 1.00.
    EXPECT_EQ(TextOf(run, "text1"), "0.00 %") << run.output;
    EXPECT_EQ(TextOf(run, "text2"), "100 %") << run.output;

    // The configuration saved as "Stage" from the toolbar's form is in the file the plug-in keeps.
    const std::string file = FindText(data, "plugin.prefmidi.xml");
    EXPECT_NE(file.find("<midiconfig name=\"Stage\""), std::string::npos) << file;

    // CC 74 at 0 then 127 (wait1 and wait2 end the windows): the filter follows it.
    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << run.output;
    const Brightness closed = Between(take, run, "midi3", "wait1");
    const Brightness open = Between(take, run, "midi4", "wait2");
    // After Delete and CLOSE, CC 74 at 0 leaves the filter open.
    const Brightness after = Between(take, run, "midi5", "wait4");
    ::testing::Test::RecordProperty("brightness_db", std::to_string(closed.db) + " " + std::to_string(open.db) + " "
                                                         + std::to_string(after.db));
    ASSERT_GT(open.bandEnergy, 0.0) << run.output;
    EXPECT_GT(open.db, closed.db + 10.0) << closed.db << " dB closed, " << open.db << " dB open";
    EXPECT_NEAR(after.db, open.db, 3.0) << "CC 74 after the row was deleted: " << after.db << " dB";

    // Delete (key3) took the row away, sliders and all.
    EXPECT_EQ(PixelAt(run, "click9", kRowControl), kSelected) << "the second click selected the row";
    EXPECT_NE(PixelAt(run, "key3", kRowControl), kSelected) << "screenshot midi-deleted.png";
    EXPECT_NE(PixelAt(run, "key3", kRowMaxSlider), kSliderFill);
}

// In MIDI learn every learnable control is tinted as assignable (violet) and the one clicked becomes
// the learn target, framed in black under its tint: here the filter's Slope, a text slider, then
// KEY TRACK, a parameter-bound button (each checked at its left edge and its top, in the frame's
// two pixels). The frame follows the target: the slider's goes when the button is chosen.
TEST(MidiLearnPanel, TheTextSliderAndTheButtonChosenInLearnAreFramed)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    const Point slope{124, 417};
    const Point leftEdge{65, 418};
    const Point topEdge{124, 409};
    const Point inside{100, 420};
    const Point keyTrack{324, 418};
    const Point keyLeftEdge{265, 418};
    const Point keyTopEdge{324, 409};
    const Point keyInside{276, 423};
    const std::string steps = " --automate 'Osc 2 Level=0' --click " + kFilterTabSpot + " --shot "
                              + Shot("midi-learn-off.png") + " --click " + Spot(Header::kOscTab) + " --click " + kMidiButton + " --click " + kFilterTabSpot
                              + " --shot " + Shot("midi-learn-before.png") + " --click " + Spot(slope) + " --shot "
                              + Shot("midi-learn-frame.png") + " --click " + Spot(keyTrack) + " --shot "
                              + Shot("midi-learn-button-frame.png");
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1" + Probe(leftEdge)
                                    + Probe(topEdge) + Probe(inside) + Probe(keyLeftEdge) + Probe(keyTopEdge)
                                    + Probe(keyInside) + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    // Learn on: the button's ground takes the assignable tint, violet (blue well above green),
    // where it was a plain ground before.
    const Rgb off = Colour(run, "shot1", keyInside);
    const Rgb tinted = Colour(run, "shot2", keyInside);
    ASSERT_TRUE(off.ok() && tinted.ok()) << run.output;
    EXPECT_GT(tinted.b - tinted.g, off.b - off.g + 30)
        << PixelAt(run, "shot1", keyInside) << " -> " << PixelAt(run, "shot2", keyInside)
        << ": screenshot midi-learn-before.png";
    EXPECT_GT(tinted.r - tinted.g, off.r - off.g + 20) << PixelAt(run, "shot2", keyInside);
    // Before the click the slider is tinted as assignable; the click frames it: its two outer
    // pixels go dark under the same tint (the frame is drawn first, the tint over the whole slider).
    const auto framedIn = [&](const std::string& before, const std::string& after, const Point& edge) {
        const Rgb plain = Colour(run, before, edge);
        const Rgb framed = Colour(run, after, edge);
        ASSERT_TRUE(plain.ok() && framed.ok()) << run.output;
        EXPECT_LT(framed.Sum() * 100, plain.Sum() * 93)
            << Spot(edge) << ": " << PixelAt(run, before, edge) << " -> " << PixelAt(run, after, edge)
            << " (" << after << ")";
    };
    for (const Point& edge : {leftEdge, topEdge})
        framedIn("shot2", "shot3", edge);
    // Inside the frame the tint is as before.
    EXPECT_EQ(PixelAt(run, "shot3", inside), PixelAt(run, "shot2", inside));
    // KEY TRACK chosen: framed the same way, its ground tinted as before; the slider's frame is gone.
    for (const Point& edge : {keyLeftEdge, keyTopEdge})
        framedIn("shot2", "shot4", edge);
    EXPECT_EQ(PixelAt(run, "shot4", keyInside), PixelAt(run, "shot2", keyInside))
        << "screenshot midi-learn-button-frame.png";
    for (const Point& edge : {leftEdge, topEdge})
        EXPECT_EQ(PixelAt(run, "shot4", edge), PixelAt(run, "shot2", edge)) << Spot(edge);
}

} // namespace
