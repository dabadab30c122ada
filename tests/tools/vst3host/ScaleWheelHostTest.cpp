// The user scale's wheel on the ARP page of the built bundle's editor (zeph-vst3-host editor, real
// XTEST pointer events, window pixels read back) with the arpeggiator on the user scale C E G and
// a note held: a press on the wheel's C band writes "Arp User Scale Weight 1" from the pointer's
// distance to the centre, a drag out past the rim sets it to 1, and its bar beside the wheel
// fills. Host automation of the E weight redraws the wheel at E's angle. The layout is
// tools/make-gui.py's at 100 %.

#include "HostRunner.h"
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

const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";
constexpr double kPi = 3.14159265358979323846;

// The ARP tab; the wheel: 208 x 208 at (1064, 550) (page at y 64, panel at (664, 368), wheel at
// (400, 118) in it); C's bar (16 x 342 at (683, 472)).
const std::string kArpTab = " --click 438,28";
constexpr double kWheelX = 1064.0, kWheelY = 550.0, kWheel = 208.0;
constexpr int kBarX = 691;

// The window point at `radius` pixels from the wheel's centre along band `band` of 12 (the wheel
// counts from straight down toward the right).
std::pair<int, int> OnBand(int band, double radius)
{
    const double a = (band + 0.5) * 2.0 * kPi / 12.0;
    return {static_cast<int>(std::lround(kWheelX + kWheel / 2 + radius * std::sin(a))),
            static_cast<int>(std::lround(kWheelY + kWheel / 2 + radius * std::cos(a)))};
}

std::string At(std::pair<int, int> p)
{
    return std::to_string(p.first) + "," + std::to_string(p.second);
}

std::filesystem::path Artifacts()
{
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    std::filesystem::path path = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT;
    std::filesystem::create_directories(path);
    return path;
}

int Distance(const std::string& a, const std::string& b)
{
    if (a.size() != 6 || b.size() != 6)
        return -1;
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
        const auto channel = [c](const std::string& hex) {
            return static_cast<int>(std::strtol(hex.substr(static_cast<std::size_t>(2 * c), 2).c_str(), nullptr, 16));
        };
        worst = std::max(worst, std::abs(channel(a) - channel(b)));
    }
    return worst;
}

double ParamAt(const HostRun& run, const std::string& stage, const std::string& title)
{
    for (const Record& record : run.All("param"))
        if (record.size() >= 4 && record[1] == stage && record[2] == title)
            return std::atof(record[3].c_str());
    return std::nan("");
}

TEST(HostedScaleWheel, DraggingABandWritesItsWeightAndAutomationRedrawsTheWheel)
{
    ZephTest::ScratchFolder work;
    const std::string shot = (Artifacts() / "scale-wheel-dragged.png").string();
    const std::string weight1 = "Arp User Scale Weight 1";
    // Mask C E G (145) as the middle of its item; the deviation +0.2 (normalised 0.6) over the
    // whole lane's amount, the free rate (no transport needed); one saw, so that the strongest partial is the note's.
    const std::string setup = kArpTab + " --automate 'Osc 2 Level=0' --automate 'Arpeggiator=1' --automate 'Arp Sync=0'"
                              + " --automate 'Arp Scale=1' --automate 'Arp User Scale=" + std::to_string(145.5 / 4096.0)
                              + "' --automate 'Arp Lane 1 Random=1' --automate 'Arp Pitch Deviation=0.6'";
    const auto press = OnBand(0, 50.0);
    const auto out = OnBand(0, 118.0);
    std::string probes;
    for (int r = 30; r <= 85; r += 5)
        probes += " --probe " + At(OnBand(4, r));
    probes += " --probe " + std::to_string(kBarX) + ",480 --probe " + std::to_string(kBarX) + ",640";
    const std::string steps = " --midi 0:903C64 --wait 2" + std::string(" --press ") + At(press) + " --move "
                              + At(OnBand(0, 80.0)) + " --move " + At(out) + " --lift " + At(out) + " --wait 2"
                              + " --midi 0:803C00 --wait 0.3 --shot " + Quote(shot)
                              + " --automate 'Arp User Scale Weight 5=1'";
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 --watch-param " + Quote(weight1) + probes + setup + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // The drag: the press at 50 px (value (50 - 7.28) / 88.4), then past the rim: 1.
    EXPECT_NEAR(ParamAt(run, "press1", weight1), (50.0 - 0.035 * kWheel) / (0.425 * kWheel), 0.03) << run.output;
    EXPECT_NEAR(ParamAt(run, "lift1", weight1), 1.0, 1e-4) << run.output;
    // C's bar beside the wheel fills to its top.
    const std::pair<int, int> barTop{kBarX, 480};
    EXPECT_GT(Distance(PixelAt(run, "click1", barTop), PixelAt(run, "lift1", barTop)), 20)
        << PixelAt(run, "click1", barTop) << " -> " << PixelAt(run, "lift1", barTop);

    // Automation of E's weight: the wheel swells at E's angle (from r0 out to the rim).
    int changed = 0;
    for (int r = 30; r <= 85; r += 5)
        changed += Distance(PixelAt(run, "wait3", OnBand(4, r)), PixelAt(run, "automated", OnBand(4, r))) > 8 ? 1 : 0;
    EXPECT_GE(changed, 8) << "of 12 probes along E's band\n" << run.output;
}

} // namespace
