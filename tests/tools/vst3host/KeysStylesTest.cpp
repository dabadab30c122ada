// The playing strip's two picture keyboards in the hosted editor, with real X pointer events
// through the test host: the CLASSIC tab shows the keyboard drawn from a picture per key, the
// PHOTO tab the one drawn from a picture per key and neighbour state; in each a held press on C4
// plays middle C in tune and lights the key, its release puts it out, and a note the host sends
// lights its key. The live output is recorded by the host and measured here. The layout is
// tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace keys_styles_test {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;

const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";
constexpr double kMiddleC = 261.6255653005986;
constexpr int kRate = 48000;

// The keyboard: 1008 x 120 at (280, 872) once the strip shows, 36 white keys of 28 pixels from
// C1 in both looks; C4 is white key 21 (x 868 .. 895), E4 white key 23 (924 .. 951). The look's
// tabs lie under the ribbon: CLASSIC at (176, 964) 50 x 20, PHOTO at (228, 964) 44 x 20.
const std::pair<int, int> kC4Low{882, 972};
const std::pair<int, int> kE4Low{938, 972};
const Point kKeysButton = Header::kKeys;
const std::pair<int, int> kClassicTab{200, 974};
const std::pair<int, int> kPhotoTab{250, 974};

std::string At(std::pair<int, int> point)
{
    return std::to_string(point.first) + "," + std::to_string(point.second);
}

// Green above red by more than 30: the teal of a pressed key (a key at rest is ivory).
bool Lit(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    const std::string pixel = PixelAt(run, stage, point);
    if (pixel.size() != 6)
        return false;
    const long red = std::strtol(pixel.substr(0, 2).c_str(), nullptr, 16);
    const long green = std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16);
    return green > red + 30;
}

std::size_t RecordedAt(const HostRun& run, const std::string& stage)
{
    for (const Record& record : run.All("recorded"))
        if (record.size() == 3 && record[1] == stage)
            return static_cast<std::size_t>(std::atoll(record[2].c_str()));
    return 0;
}

TEST(KeysStyles, TheClassicAndPhotoKeyboardsPlayAndLight)
{
    ZephTest::ScratchFolder work;
    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    const std::string wav = (work.Path() / "styles.wav").string();
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    const std::filesystem::path artifacts = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT;
    std::filesystem::create_directories(artifacts);
    // Per look: C4 held 0.6 s and 3 s of release, then the host's E4 for 0.6 s and its release
    // (each pause a hold: a note's length or its tail).
    const auto look = [](std::pair<int, int> tab, const std::string& shot) {
        return " --click " + At(tab) + " --press " + At(kC4Low) + " --wait 0.6 --lift " + At(kC4Low)
               + " --wait 3 --midi 0:904064 --wait 0.6 --shot " + Quote(shot) + " --midi 0:804000 --wait 1.6";
    };
    const std::string steps = " --click " + At(kKeysButton)
                              + look(kClassicTab, (artifacts / "keys-classic.png").string())
                              + look(kPhotoTab, (artifacts / "keys-photo.png").string());
    const std::string probes = " --probe " + At(kC4Low) + " --probe " + At(kE4Low);
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 --record " + Quote(wav)
                                    + probes + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // Stages per look (k = 0 CLASSIC, 1 PHOTO): press k+1; wait 4k+1 holds C4, wait 4k+2 follows
    // its release, wait 4k+3 holds the host's E4.
    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << run.output;
    for (int k = 0; k < 2; ++k) {
        const char* name = k == 0 ? "classic" : "photo";
        const std::string held = "wait" + std::to_string(4 * k + 1);
        const std::string released = "wait" + std::to_string(4 * k + 2);
        const std::string host = "wait" + std::to_string(4 * k + 3);
        EXPECT_TRUE(Lit(run, held, kC4Low)) << name << ": " << PixelAt(run, held, kC4Low);
        EXPECT_FALSE(Lit(run, released, kC4Low)) << name << ": " << PixelAt(run, released, kC4Low);
        EXPECT_TRUE(Lit(run, host, kE4Low)) << name << ": " << PixelAt(run, host, kE4Low);
        const std::size_t start = RecordedAt(run, "press" + std::to_string(k + 1)) + kRate / 10;
        ASSERT_LT(start + 8192, take.left.size()) << name << "\n" << run.output;
        const double c4 = EstimateFrequency(take.left, kRate, start, 8192, kMiddleC / 1.5, kMiddleC * 1.5);
        ::testing::Test::RecordProperty(std::string(name) + "_c4_cents", std::to_string(Cents(c4, kMiddleC)));
        EXPECT_NEAR(Cents(c4, kMiddleC), 0.0, 1.0) << name << ": " << c4 << " Hz\n" << run.output;
    }
}

} // namespace keys_styles_test
