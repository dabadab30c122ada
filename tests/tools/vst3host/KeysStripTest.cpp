// The playing strip in the hosted editor, with real X pointer events through the test host: KEYS
// grows the editor by the strip; a held press on the on-screen keyboard's C4 plays middle C in
// tune, a press at a key's top edge plays softer than one at its bottom, the pressed key lights;
// a note the host sends while the editor is open lights its key; a held key puts nothing in the
// message line; the ribbon bends a held note by
// the bend range and springs back; a joystick drag moves the mod wheel in one host gesture. The live output is recorded by
// the host and measured here. The layout is tools/make-gui.py's at 100 %.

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
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;

using ZephTest::HostChecks::kScreen;

constexpr double kMiddleC = 261.6255653005986;
using ZephTest::HostChecks::kRate;

// The keyboard: 1008 x 120 at (280, 872) once the strip shows, 36 white keys of 28 pixels from
// C1; C4 is white key 21 (x 868 .. 895), E4 white key 23 (924 .. 951). Black keys end 74 pixels
// down.
const std::pair<int, int> kC4Low{886, 972};
const std::pair<int, int> kC4Top{886, 873};
const std::pair<int, int> kC4Bottom{886, 991}; // y 119 of 120: velocity 125
const std::pair<int, int> kE4Low{942, 972};
const Point kKeysButton = Header::kKeys;
// Inside the header's message line (176, 41, 820 x 14, under the tabs), at its right end: the
// header's ground unless the line shows.
const std::pair<int, int> kMessageLine{990, 48};

std::filesystem::path KeysArtifacts()
{
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    std::filesystem::path path = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT;
    std::filesystem::create_directories(path);
    return path;
}

using ZephTest::HostChecks::At;

// Green above red by more than 30: the teal of a pressed key (an unpressed ivory key is grey).
bool Lit(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    const std::string pixel = PixelAt(run, stage, point);
    if (pixel.size() != 6)
        return false;
    const long red = std::strtol(pixel.substr(0, 2).c_str(), nullptr, 16);
    const long green = std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16);
    return green > red + 30;
}

using ZephTest::HostChecks::RecordedAt;

// The pitch of what sounds from `start` on (8192 frames, 170 ms), looked for within a fifth of `near`.
double PitchFrom(const StereoTake& take, std::size_t start, double near)
{
    if (start + 8192 > take.left.size())
        return 0.0;
    return EstimateFrequency(take.left, kRate, start, 8192, near / 1.5, near * 1.5);
}

// Where a note starts after `from`: the first 10 ms block 12 dB above the first block's level (and
// above -60 dBFS), so that the tail of a note before it does not count; the end of the take when
// none does.
std::size_t OnsetAfter(const StereoTake& take, std::size_t from)
{
    constexpr std::size_t kBlock = kRate / 100;
    if (from + kBlock > take.left.size())
        return take.left.size();
    const double base = Db(Rms(take.left, from, kBlock) + 1e-12);
    for (std::size_t at = from + kBlock; at + kBlock <= take.left.size(); at += kBlock)
        if (const double level = Db(Rms(take.left, at, kBlock) + 1e-12); level > base + 12.0 && level > -60.0)
            return at;
    return take.left.size();
}

// RMS of the first half second of a note, as the host's --level measures a struck C4.
double FirstHalfSecond(const StereoTake& take, std::size_t onset)
{
    const auto n = static_cast<std::size_t>(0.5 * kRate);
    return onset + n <= take.left.size() ? Db(Rms(take.left, onset, n)) : -200.0;
}

// The ribbon's track: 128 x 36 at (136, 914), its thumb 12 wide, so a press at its left edge and a
// move of 116 pixels or more to the right bends fully up. The joystick: 96 x 96 at (24, 888).
const std::pair<int, int> kRibbonLeft{136, 932};
const std::pair<int, int> kRibbonRight{261, 932};
const std::pair<int, int> kStickCentre{72, 936};

TEST(KeysStrip, TheOnScreenKeyboardRibbonAndJoystickPlay)
{
    ZephTest::ScratchFolder work;
    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    const std::string wav = (work.Path() / "keys.wav").string();
    const std::string shot = (KeysArtifacts() / "keys-strip-played.png").string();
    // Each press held 0.6 s, then 3 s for its release to die away before the next one (every pause
    // here is a hold: a note's length or its release's tail, the take measured between stages).
    const auto press = [](std::pair<int, int> at) {
        return " --press " + At(at) + " --wait 0.6 --lift " + At(at) + " --wait 3";
    };
    // The default patch's two saws run free, so a note's level depends on where their phases meet
    // (up to 8 dB between two strikes at one velocity); with the second one silent every strike
    // of a velocity has the same level.
    const std::string steps = " --automate 'Osc 2 Level=0' --click " + At(kKeysButton) + press(kC4Low) + press(kC4Top) + press(kC4Bottom)
                              + " --midi 0:904064 --wait 0.6 --midi 0:804000 --wait 1.6"      // the host's E4
                              + " --midi 0:903C64 --wait 0.6 --press " + At(kRibbonLeft) + " --move "
                              + At(kRibbonRight) + " --wait 0.6 --lift " + At(kRibbonRight)
                              + " --wait 0.8 --midi 0:803C00 --wait 1"                       // bend and back
                              + " --drag-param 'Mod Wheel' --drag " + At(kStickCentre) + ",250,0"
                              + " --shot " + Quote(shot)
                              + " --move 6,1008"; // the pointer off every widget: nothing is hovered
    const std::string probes = " --probe " + At(kC4Low) + " --probe " + At(kE4Low) + " --probe " + At(kMessageLine);
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 --record " + Quote(wav)
                                    + probes + steps + " --idle 3",
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // KEYS grew the editor by the strip.
    bool grown = false;
    for (const Record& record : run.All("size"))
        grown = grown || (record.size() == 4 && record[1] == "click1" && record[3] == "1012");
    EXPECT_TRUE(grown) << run.output;

    // The pressed key lights while it is held and is out after the release; the host's E4 lights E4.
    EXPECT_TRUE(Lit(run, "wait1", kC4Low)) << PixelAt(run, "wait1", kC4Low);
    // A held key under the pointer puts nothing in the message line: keys are notes, not values.
    EXPECT_EQ(PixelAt(run, "wait1", kMessageLine), PixelAt(run, "open", kMessageLine));
    EXPECT_FALSE(Lit(run, "wait2", kC4Low)) << PixelAt(run, "wait2", kC4Low);
    EXPECT_TRUE(Lit(run, "midi1", kE4Low)) << PixelAt(run, "midi1", kE4Low);
    EXPECT_FALSE(Lit(run, "wait8", kE4Low)) << PixelAt(run, "wait8", kE4Low);

    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << run.output;
    const auto after = [&](const std::string& stage, double seconds) {
        return RecordedAt(run, stage) + static_cast<std::size_t>(seconds * kRate);
    };
    // Middle C from the keyboard's C4, in tune.
    const double c4 = PitchFrom(take, after("press1", 0.1), kMiddleC);
    EXPECT_NEAR(Cents(c4, kMiddleC), 0.0, 1.0) << c4 << " Hz\n" << run.output;
    // Velocity 1 at the key's top edge, 125 near its bottom: the default patch's velocity routing
    // gives its C4 (one saw) about 6 dB more at 125 than at 1 over the first half second; the
    // keyboard's presses differ the same way.
    const double soft = FirstHalfSecond(take, OnsetAfter(take, RecordedAt(run, "wait2")));
    const double loud = FirstHalfSecond(take, OnsetAfter(take, RecordedAt(run, "wait4")));
    EXPECT_LT(soft, loud - 3.0) << soft << " dB vs " << loud << " dB\n" << run.output;
    // The ribbon pushed fully right bends the host's C4 up by the bend range, two semitones; its
    // release brings it back.
    // Each window is placed by the steps' own records: a busy machine renders the live blocks
    // late, so a wall-clock pause may hold fewer frames than its length. The bent window ends
    // where the pause after the move ended, before the release was sent.
    const double held = PitchFrom(take, after("midi3", 0.1), kMiddleC);
    const std::size_t bentEnd = RecordedAt(run, "wait10");
    const double bent = bentEnd >= RecordedAt(run, "move1") + 8192 ? PitchFrom(take, bentEnd - 8192, kMiddleC * 1.12) : 0.0;
    const double back = PitchFrom(take, after("lift4", 0.2), kMiddleC);
    ::testing::Test::RecordProperty("c4_cents", std::to_string(Cents(c4, kMiddleC)));
    ::testing::Test::RecordProperty("soft_loud_db", std::to_string(soft) + " " + std::to_string(loud));
    ::testing::Test::RecordProperty("bent_cents", std::to_string(Cents(bent, kMiddleC)));
    ::testing::Test::RecordProperty("back_cents", std::to_string(Cents(back, kMiddleC)));
    EXPECT_NEAR(Cents(held, kMiddleC), 0.0, 1.0) << held << " Hz\n" << run.output;
    EXPECT_NEAR(Cents(bent, kMiddleC), 200.0, 2.0) << bent << " Hz\n" << run.output;
    EXPECT_NEAR(Cents(back, kMiddleC), 0.0, 2.0) << back << " Hz\n" << run.output;

    // 250 pixels of joystick to the right: the mod wheel from 0 to 1 in one gesture at the host.
    const std::vector<Record> gestures = run.All("gesture");
    ASSERT_EQ(gestures.size(), 1u) << run.output;
    EXPECT_EQ(gestures[0][1], "1");
    EXPECT_EQ(gestures[0][3], "1");
    bool moved = false;
    for (const Record& record : run.All("value"))
        moved = moved || (record.size() == 3 && record[1] == "dragged" && std::atof(record[2].c_str()) > 0.999);
    EXPECT_TRUE(moved) << run.output;

    // At rest with the strip shown: what the editor costs beyond an empty host window of its size
    // (the host's own display timers).
    const std::vector<Record> idle = run.All("idle");
    const std::vector<Record> reference = run.All("idle-reference");
    ASSERT_FALSE(idle.empty() || reference.empty()) << run.output;
    // Recorded, not asserted: a CPU share over a wall-clock wait depends on the machine's load.
    const double editorCost = std::atof(idle[0][2].c_str()) - std::atof(reference[0][2].c_str());
    ::testing::Test::RecordProperty("idle_cpu_percent_over_reference", std::to_string(editorCost));
}

// With KEYS on, the zoom keys keep the strip: Ctrl+'-' gives 75 % of the editor with its strip
// (its keys still drawn at the bottom), Ctrl with the keypad plus 100 % with it, and KEYS off then
// gives the editor back its own size.
TEST(KeysStrip, AZoomKeepsTheStripAndKeysOffGivesTheEditorItsSize)
{
    ZephTest::ScratchFolder work;
    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    const std::string shot = (KeysArtifacts() / "keys-strip-zoomed.png").string();
    // C4's key at 75 %.
    const std::pair<int, int> c4Zoomed{kC4Low.first * 3 / 4, kC4Low.second * 3 / 4};
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --probe " + At(c4Zoomed) + " --probe " + At(kC4Low)
                                    + " --click " + At(kKeysButton) + " --key Control_L+minus --shot " + Quote(shot)
                                    + " --key Control_L+KP_Add --click " + At(kKeysButton),
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> expected = {{"size", "1320", "860"},
                                          {"size", "click1", "1320", "1012"},
                                          {"size", "key1", "990", "759"},
                                          {"size", "key2", "1320", "1012"},
                                          {"size", "click2", "1320", "860"}};
    EXPECT_EQ(run.All("size"), expected) << run.output;
    // The ivory key is drawn where the strip lies at each size (screenshot: keys-strip-zoomed.png).
    const auto ivory = [&](const std::string& stage, std::pair<int, int> at) {
        const std::string pixel = PixelAt(run, stage, at);
        return pixel.size() == 6 && std::strtol(pixel.substr(0, 2).c_str(), nullptr, 16) > 0x90;
    };
    EXPECT_TRUE(ivory("key1", c4Zoomed)) << PixelAt(run, "key1", c4Zoomed);
    EXPECT_TRUE(ivory("key2", kC4Low)) << PixelAt(run, "key2", kC4Low);
}

} // namespace
