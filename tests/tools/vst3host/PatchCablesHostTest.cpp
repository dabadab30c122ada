// The MOD page's patch view in the test host with the built bundle, driven by real X pointer and
// key events (XTEST): a drag from the "Function 2" jack to matrix row 3's jack sets row 3's source
// to Function 2 (read back from the host's parameters) and the render follows; the cable hangs
// between the two jacks (pixels along the rope); the row jack's menu removes the connection; one
// undo brings it back with the amounts the removal ended (the routed sound returns); loading a
// preset redraws the cables to its matrix; an idle patch view repaints nothing. Beside each row's
// jack the view names the row's destination and holds its amount: a new cable, which brings no
// amount, is given a destination and an amount there and the note follows; a press let go where it
// went down chooses nothing from the destination menu that lies over it.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

using ZephTest::HostChecks::kScreen;

// Window pixels at 100 %: the MOD tab, the PATCH switch, the centres of the "Function 2" jack
// and of row 3's jack, and the editor's UNDO button.
const Point kModTab = Header::kModTab;
const std::pair<int, int> kPatch{1269, 348};
const std::pair<int, int> kGrid{1204, 348};
const std::pair<int, int> kFunction2{223, 446};
const std::pair<int, int> kRow3{1097, 492};
const std::pair<int, int> kUndoAt{1158, 28};
// The toolbar's next-preset button; a point on the default row 1 cable (Velocity), which every
// factory preset keeps.
const Point kNextPreset = Header::kNext;
const std::pair<int, int> kRow1Cable{350, 561};
// Halfway along the rope: the chord's middle and, 63 pixels lower, where the settled rope hangs.
const std::pair<int, int> kChordMiddle{660, 469};
const std::pair<int, int> kSagMiddle{660, 532};

using ZephTest::HostChecks::At;

// A probe in the teal of the function cables: green high, red low (the performance cables are
// orange, the panel behind them grey-black).
bool Teal(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    const std::string pixel = PixelAt(run, stage, point);
    if (pixel.size() != 6)
        return false;
    const long red = std::strtol(pixel.substr(0, 2).c_str(), nullptr, 16);
    const long green = std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16);
    const long blue = std::strtol(pixel.substr(4, 2).c_str(), nullptr, 16);
    return green > 120 && blue > 120 && green > red + 30;
}

// A probe in the orange of the performance cables.
bool Orange(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    const std::string pixel = PixelAt(run, stage, point);
    if (pixel.size() != 6)
        return false;
    const long red = std::strtol(pixel.substr(0, 2).c_str(), nullptr, 16);
    const long green = std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16);
    const long blue = std::strtol(pixel.substr(4, 2).c_str(), nullptr, 16);
    return red > 170 && red > green + 30 && green > blue + 30;
}

using ZephTest::HostChecks::Field;

class HostedPatchCables : public ::testing::Test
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

// The matrix's source and amount parameters are the controller's own (the host lists none of
// them): the routing is read back from the render and from the cable the view draws for the
// parameter's value.
TEST_F(HostedPatchCables, ADragFromFunction2ToRow3RoutesItTheMenuRemovesItAndUndoBringsItBack)
{
    const std::string probes = " --probe " + At(kChordMiddle) + " --probe " + At(kSagMiddle) + " --probe " + At(kRow1Cable);
    // Function 2 on at full amount with its curve raised (its first and last points dragged to
    // the top), the second oscillator silenced so that levels compare notes, not the saws' phases.
    const std::string setup = " --automate 'Osc 2 Level=0' --automate 'Function 2=1' --automate 'Function 2 Amount=1'"
                              " --click " + At(kModTab) + " --click 636,108 --drag 916,228,0,-80"
                              " --drag 1271,228,0,-80";
    const std::string drag = " --drag " + At(kFunction2) + "," + std::to_string(kRow3.first - kFunction2.first) + ","
                             + std::to_string(kRow3.second - kFunction2.second);
    // Then row 3's amount into column 1 (Amp Env Level) on the grid, and back to the patch view.
    const std::string amount = " --click " + At(kGrid) + " --drag 214,509,-70,0 --click " + At(kPatch);
    const HostRun run = Editor(probes + setup + " --level 100 --click " + At(kPatch) + " --shot "
                               + Shot("patch-view.png") + drag + " --shot " + Shot("patch-cable.png") + amount
                               // (the cable's swing comes to rest before the idle count: a loaded machine can
                               // leave a gap between two of its frames longer than a step's quiet span)
                               + " --wait-still 20,1 --idle-step 2 --level 100 --right-click " + At(kRow3)
                               + " --wait-window 10 --screen-shot " + Shot("patch-cable-menu.png")
                               + " --key Up --key Return --shot " + Shot("patch-cable-removed.png")
                               + " --level 100 --click " + At(kUndoAt) + " --shot "
                               + Shot("patch-cable-undone.png") + " --level 100 --click " + At(kNextPreset)
                               + " --wait-load 10 --shot " + Shot("patch-preset-loaded.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    // The cable hangs: teal well below the chord's middle once it settled, none on the chord.
    EXPECT_FALSE(Teal(run, "shot1", kSagMiddle)) << "no cable before the drag: " << PixelAt(run, "shot1", kSagMiddle);
    EXPECT_TRUE(Teal(run, "shot2", kSagMiddle)) << PixelAt(run, "shot2", kSagMiddle);
    EXPECT_FALSE(Teal(run, "shot2", kChordMiddle)) << "a straight cable would cross here: " << PixelAt(run, "shot2", kChordMiddle);
    // Function 2 now moves column 1's destination: the note's level changes, comes back when the
    // menu removes the routing, and UNDO brings the source back with the amount the removal ended.
    const double unrouted = Field(run, "level", "level1", 3);
    const double routed = Field(run, "level", "level2", 3);
    const double removed = Field(run, "level", "level3", 3);
    const double undone = Field(run, "level", "level4", 3);
    ASSERT_TRUE(std::isfinite(unrouted) && std::isfinite(routed) && std::isfinite(undone)) << run.output;
    EXPECT_GT(std::abs(routed - unrouted), 0.5) << unrouted << " dB -> " << routed << " dB";
    EXPECT_NEAR(removed, unrouted, 0.2) << "removed: " << removed << " dB";
    EXPECT_NEAR(undone, routed, std::abs(routed - unrouted) / 4) << "routed " << routed << " dB, undone " << undone << " dB";
    // At rest the patch view repaints nothing (the pointer rests on row 3's jack).
    const std::vector<Record> idle = run.All("idle-step");
    ASSERT_EQ(idle.size(), 1u) << run.output;
    ASSERT_GE(idle[0].size(), 5u);
    EXPECT_EQ(idle[0][4], "0") << "damage reports while idle: " << run.output;
    // "Remove Connection", the menu's last item, takes the cable away; UNDO puts it back.
    EXPECT_FALSE(Teal(run, "shot3", kSagMiddle)) << PixelAt(run, "shot3", kSagMiddle);
    EXPECT_TRUE(Teal(run, "shot4", kSagMiddle)) << PixelAt(run, "shot4", kSagMiddle);
    // The next preset routes no row 3: its cable goes; row 1's stays where it was.
    EXPECT_TRUE(Orange(run, "shot1", kRow1Cable)) << PixelAt(run, "shot1", kRow1Cable);
    EXPECT_FALSE(Teal(run, "shot5", kSagMiddle)) << PixelAt(run, "shot5", kSagMiddle);
    EXPECT_TRUE(Orange(run, "shot5", kRow1Cable)) << PixelAt(run, "shot5", kRow1Cable);
}

// The default patch's row 1 names its destination beside its jack; a cable from Function 2 to
// row 3 routes nothing until row 3 has a destination and an amount, both set beside its jack:
// "Volume" from its menu (its second item), then the amount bar dragged to the right.
TEST_F(HostedPatchCables, ANewCableIsGivenItsDestinationAndAmountBesideItsJack)
{
    const std::pair<int, int> row3Destination{1173, 492};
    const std::pair<int, int> row3Amount{1267, 492};
    const std::string volumeItem = "1156,280";
    const std::string setup = " --automate 'Osc 2 Level=0' --automate 'Function 2=1' --automate 'Function 2 Amount=1'"
                              " --click " + At(kModTab) + " --click 636,108 --drag 916,228,0,-80"
                              " --drag 1271,228,0,-80 --click " + At(kPatch);
    const std::string drag = " --drag " + At(kFunction2) + "," + std::to_string(kRow3.first - kFunction2.first) + ","
                             + std::to_string(kRow3.second - kFunction2.second);
    const HostRun run = Editor(setup + " --level 100" + drag + " --level 100 --text 'Mod Patch In 1 Destination'"
                               " --text 'Mod Patch In 3 Destination' --text 'Mod Patch In 3 Amount Value' --click "
                               + At(row3Destination) + " --wait-window 10 --click " + volumeItem
                               + " --text 'Mod Patch In 3 Destination' --drag " + At(row3Amount)
                               + ",40,0 --text 'Mod Patch In 3 Amount Value' --level 100 --shot "
                               + Shot("patch-row-amount.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    const auto text = [&](const std::string& stage) {
        for (const Record& record : run.All("text"))
            if (record.size() >= 4 && record[1] == stage)
                return record[3];
        return std::string("missing");
    };
    EXPECT_EQ(text("text1"), "Amp Env Level") << run.output;
    EXPECT_EQ(text("text2"), "None") << run.output;
    EXPECT_EQ(text("text3"), "0.00") << "a new cable brings no amount: " << run.output;
    EXPECT_EQ(text("text4"), "Volume") << run.output;
    const double amount = std::atof(text("text5").c_str());
    EXPECT_GT(amount, 0.2) << run.output;
    // The cable alone changes nothing; with a destination and an amount Function 2 turns the
    // note down.
    const double before = Field(run, "level", "level1", 3);
    const double cabled = Field(run, "level", "level2", 3);
    const double routed = Field(run, "level", "level3", 3);
    ::testing::Test::RecordProperty("level_db", std::to_string(before) + " " + std::to_string(cabled) + " "
                                                    + std::to_string(routed));
    ASSERT_TRUE(std::isfinite(before) && std::isfinite(cabled) && std::isfinite(routed)) << run.output;
    EXPECT_NEAR(cabled, before, 0.2) << run.output;
    EXPECT_GT(std::abs(routed - cabled), 1.5) << cabled << " dB -> " << routed << " dB";
}

// A press on row 3's destination held past the menu's first quarter second, as a click that a busy
// loop reads late looks to the menu, and let go where it went down: the menu, which lies over the
// combobox, stays open instead of taking the row under the pointer ("Osc 2 Level"), and the next
// click chooses "Volume".
TEST_F(HostedPatchCables, APressLetGoWhereItWentDownLeavesTheDestinationMenuOpen)
{
    const std::pair<int, int> row3Destination{1173, 492};
    const std::string drag = " --drag " + At(kFunction2) + "," + std::to_string(kRow3.first - kFunction2.first) + ","
                             + std::to_string(kRow3.second - kFunction2.second);
    // (the press is held 0.6 s before its lift: a hold, the menu must outlast a long press)
    const HostRun run = Editor(" --click " + At(kModTab) + " --click " + At(kPatch) + drag + " --press "
                               + At(row3Destination) + " --wait 0.6 --lift " + At(row3Destination)
                               + " --wait-window 10 --screen-shot " + Shot("patch-row-menu-held.png")
                               + " --click 1156,280 --text 'Mod Patch In 3 Destination'");
    ASSERT_EQ(run.status, 0) << "the menu closed on the release: " << run.output;
    const std::vector<Record> texts = run.All("text");
    ASSERT_EQ(texts.size(), 1u) << run.output;
    ASSERT_GE(texts[0].size(), 4u);
    EXPECT_EQ(texts[0][3], "Volume") << run.output;
}

} // namespace
