// The playing strip in the hosted editor, with real X pointer events through the test host: KEYS
// grows the editor by the strip; a held press on the on-screen keyboard's C4 plays middle C in
// tune, a press at a key's top edge plays softer than one at its bottom, the pressed key lights;
// a note the host sends while the editor is open lights its key. The live output is recorded by
// the host and measured here. The layout is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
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

const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";
constexpr double kMiddleC = 261.6255653005986;
constexpr int kRate = 48000;

// The keyboard: 1016 x 120 at (280, 872) once the strip shows, 36 white keys of 28.2 pixels from
// C1; C4 is white key 21 (x 872 .. 899), E4 white key 23 (929 .. 955). Black keys end 74 pixels
// down.
const std::pair<int, int> kC4Low{886, 972};
const std::pair<int, int> kC4Top{886, 873};
const std::pair<int, int> kC4Bottom{886, 991};
const std::pair<int, int> kE4Low{942, 972};
const std::pair<int, int> kKeysButton{822, 28};

std::filesystem::path KeysArtifacts()
{
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    std::filesystem::path path = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT;
    std::filesystem::create_directories(path);
    return path;
}

std::string At(std::pair<int, int> point)
{
    return std::to_string(point.first) + "," + std::to_string(point.second);
}

std::string PixelAt(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    for (const Record& record : run.All("pixel"))
        if (record.size() == 5 && record[1] == stage && record[2] == std::to_string(point.first)
            && record[3] == std::to_string(point.second))
            return record[4];
    return "missing";
}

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

// The starts of the notes in a take: 10 ms blocks whose level rises above -50 dBFS after at least
// 0.3 s below -70 dBFS.
std::vector<std::size_t> Onsets(const std::vector<float>& x)
{
    constexpr std::size_t kBlock = kRate / 100;
    std::vector<std::size_t> onsets;
    std::size_t quiet = 0;
    for (std::size_t at = 0; at + kBlock <= x.size(); at += kBlock) {
        const double level = Db(Rms(x, at, kBlock));
        if (level < -70.0)
            ++quiet;
        else if (level > -50.0) {
            if (quiet >= 30)
                onsets.push_back(at);
            quiet = 0;
        }
    }
    return onsets;
}

TEST(KeysStrip, TheOnScreenKeyboardPlaysAndShowsNotes)
{
    ZephTest::ScratchFolder work;
    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    const std::string wav = (work.Path() / "keys.wav").string();
    const std::string shot = (KeysArtifacts() / "keys-strip-played.png").string();
    const std::string hold = " --wait 0.6 ";
    const std::string rest = " --wait 1.6";
    const std::string steps = " --click " + At(kKeysButton) + " --press " + At(kC4Low) + hold + " --release "
                              + At(kC4Low) + rest + " --press " + At(kC4Top) + hold + " --release " + At(kC4Top) + rest
                              + " --press " + At(kC4Bottom) + hold + " --release " + At(kC4Bottom) + rest
                              + " --midi 0:904064 --midi 0.5:804000" + rest + " --shot " + Quote(shot);
    const std::string probes = " --probe " + At(kC4Low) + " --probe " + At(kE4Low);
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

    // The pressed key lights while it is held, and goes out on release; the host's E4 lights E4.
    EXPECT_TRUE(Lit(run, "press1", kC4Low)) << PixelAt(run, "press1", kC4Low);
    EXPECT_FALSE(Lit(run, "release1", kC4Low)) << PixelAt(run, "release1", kC4Low);
    EXPECT_TRUE(Lit(run, "midi1", kE4Low)) << PixelAt(run, "midi1", kE4Low) << "\n" << run.output;
    EXPECT_FALSE(Lit(run, "wait4", kE4Low)) << PixelAt(run, "wait4", kE4Low);

    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << run.output;
    const std::vector<std::size_t> onsets = Onsets(take.left);
    ASSERT_GE(onsets.size(), 3u) << "three presses, then the host's note: " << run.output;
    // 0.15 .. 0.40 s into the first press: middle C.
    const double hz = EstimateFrequency(take.left, kRate, onsets[0] + static_cast<std::size_t>(0.15 * kRate),
                                        PowerOfTwoAtMost(static_cast<std::size_t>(0.25 * kRate)), kMiddleC * 0.95,
                                        kMiddleC * 1.05);
    EXPECT_NEAR(Cents(hz, kMiddleC), 0.0, 1.0) << hz << " Hz";
    // Velocity 1 at the top edge, 124 near the bottom: the first is the softer one.
    const auto level = [&](std::size_t onset) {
        return Db(Rms(take.left, onset + static_cast<std::size_t>(0.05 * kRate), static_cast<std::size_t>(0.3 * kRate)));
    };
    EXPECT_LT(level(onsets[1]), level(onsets[2]) - 3.0) << level(onsets[1]) << " dB vs " << level(onsets[2]) << " dB";

    // At rest with the strip shown the editor costs next to nothing.
    const std::vector<Record> idle = run.All("idle");
    ASSERT_FALSE(idle.empty()) << run.output;
    EXPECT_LT(std::atof(idle[0][2].c_str()), 2.0) << run.output;
}

} // namespace
