// The user scale's wheel on the ARP page of the built bundle's editor (zeph-vst3-host editor, real
// XTEST pointer events, window pixels read back) with the arpeggiator on the user scale C E G and
// a note held: a press on the wheel's C band writes "Arp User Scale Weight 1" from the pointer's
// distance to the centre, a drag out past the rim sets it to 1, and its bar beside the wheel
// fills. Host automation of the E weight redraws the wheel at E's angle. The layout is
// tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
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

constexpr double kPi = 3.14159265358979323846;

// The ARP tab; the wheel: 208 x 208 at (1064, 550) (page at y 64, panel at (664, 368), wheel at
// (400, 118) in it); C's bar (16 x 342 at (683, 472)).
const std::string kArpTab = ClickAt(Header::kArpTab);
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

using ZephTest::HostChecks::At;
using ZephTest::HostChecks::Field;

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

double ParamAtOrNan(const HostRun& run, const std::string& stage, const std::string& title)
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
    // The wheel at rest after the note (no playing mark left on it) is what the automation is
    // measured against.
    const std::string steps = " --midi 0:903C64" + std::string(" --press ") + At(press) + " --move "
                              + At(OnBand(0, 80.0)) + " --move " + At(out) + " --lift " + At(out)
                              + " --midi 0:803C00 --wait-still 10 --shot " + Quote(shot)
                              + " --automate 'Arp User Scale Weight 5=1'";
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 --watch-param " + Quote(weight1) + probes + setup + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // The drag: the press at 50 px (value (50 - 7.28) / 88.4), then past the rim: 1.
    EXPECT_NEAR(ParamAtOrNan(run, "press1", weight1), (50.0 - 0.035 * kWheel) / (0.425 * kWheel), 0.03) << run.output;
    EXPECT_NEAR(ParamAtOrNan(run, "lift1", weight1), 1.0, 1e-4) << run.output;
    // C's bar beside the wheel fills to its top.
    const std::pair<int, int> barTop{kBarX, 480};
    EXPECT_GT(Distance(PixelAt(run, "click1", barTop), PixelAt(run, "lift1", barTop)), 20)
        << PixelAt(run, "click1", barTop) << " -> " << PixelAt(run, "lift1", barTop);

    // Automation of E's weight: the wheel swells at E's angle (from r0 out to the rim).
    int changed = 0;
    for (int r = 30; r <= 85; r += 5)
        changed += Distance(PixelAt(run, "shot1", OnBand(4, r)), PixelAt(run, "automated", OnBand(4, r))) > 8 ? 1 : 0;
    EXPECT_GE(changed, 8) << "of 12 probes along E's band\n" << run.output;
}

// What the arpeggiator writes back shows on the ARP page of the built bundle's editor: with the
// arpeggiator on and a note held, a pitch of 1 that the Major scale moves to 0 reads 0 in the Pitch
// box (the same pixels as a pitch of 0 the host set) and in the value the plug-in's controller
// holds; RANDOMIZE with every lane's random amount at 1 turns every deviation knob to the value
// the engine drew. The host's own record of a parameter (JUCE's) keeps what it last sent.
constexpr std::array<int, 6> kDeviationKnobX{226, 474, 722, 970, 846, 1094}; // lanes 1..6
constexpr int kDeviationKnobY = 345;
const std::array<std::string, 6> kDeviations{"Arp Pitch Deviation", "Arp Octave Deviation", "Arp Velocity Deviation",
                                             "Arp Trigger Deviation", "Arp Gate Deviation", "Arp Slide Deviation"};

double HeldAt(const HostRun& run, const std::string& stage, const std::string& title)
{
    for (const Record& record : run.All("param"))
        if (record.size() >= 6 && record[1] == stage && record[2] == title)
            return std::atof(record[5].c_str());
    return std::nan("");
}

TEST(HostedScaleWheel, TheArpeggiatorsWrittenValuesShowInTheEditor)
{
    ZephTest::ScratchFolder work;
    const std::string shot = (Artifacts() / "arp-written-values.png").string();
    std::vector<std::pair<int, int>> box;
    std::string probes;
    for (int x = 94; x <= 108; x += 2)
        for (int y = 347; y <= 361; y += 2) {
            box.emplace_back(x, y);
            probes += " --probe " + At({x, y});
        }
    std::vector<std::pair<int, int>> rings;
    // Per knob two rings: through its pointer (radius 10) and through its value arc (radius 19).
    constexpr int kRingPoints = 72;
    for (const int cx : kDeviationKnobX)
        for (int k = 0; k < kRingPoints; ++k) {
            const double a = (k % 36) * 2.0 * kPi / 36.0;
            const double r = k < 36 ? 10.0 : 19.0;
            rings.emplace_back(static_cast<int>(std::lround(cx + r * std::sin(a))),
                               static_cast<int>(std::lround(kDeviationKnobY + r * std::cos(a))));
            probes += " --probe " + At(rings.back());
        }
    std::string watch = " --watch 'Arp Pitch'";
    std::string amounts;
    for (int lane = 1; lane <= 6; ++lane) {
        watch += " --watch " + Quote(kDeviations[static_cast<std::size_t>(lane - 1)]);
        amounts += " --automate 'Arp Lane " + std::to_string(lane) + " Random=1'";
    }
    // Major is item 1 of the 15 scales; a pitch of 1 is item 1 of 12. Each stage waits until the
    // controller holds the value it is about (the engine's written-back values come from its timers).
    const std::string pitchOne = std::to_string(1.5 / 12.0);
    std::string drawn;
    for (const std::string& deviation : kDeviations)
        drawn += " --wait-held " + Quote("10:" + deviation + "!=0");
    const std::string steps = kArpTab + " --automate 'Arpeggiator=1' --automate 'Arp Sync=0' --midi 0:903C64"
                              + " --automate 'Arp Pitch=0' --wait-held '10:Arp Pitch=0' --automate 'Arp Pitch=" + pitchOne
                              + "' --wait-held '10:Arp Pitch=" + pitchOne + "' --automate 'Arp Scale=" + std::to_string(1.5 / 15.0)
                              + "' --wait-held '10:Arp Pitch=0'" + amounts + " --wait-held '10:Arp Lane 6 Random=1'"
                              + " --click 84,483" + drawn + " --shot " + Quote(shot) + " --midi 0:803C00";
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1" + watch + probes + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 4000);

    // held1: the host's 0; held2: the host's 1; held3: the engine's 0 after Major.
    for (const std::string stage : {"held1", "held2", "held3", "held4", "held10"})
        EXPECT_EQ(Field(run, "held", stage, 3), 1.0) << stage << ": " << run.output.substr(0, 4000);
    EXPECT_NEAR(HeldAt(run, "held2", "Arp Pitch"), 1.5 / 12.0, 1e-3) << run.output.substr(0, 4000);
    EXPECT_NEAR(HeldAt(run, "held3", "Arp Pitch"), 0.0, 1e-3) << "the controller holds the engine's 0";
    int shownOne = 0;
    int backToZero = 0;
    for (const auto& point : box) {
        shownOne += Distance(PixelAt(run, "held1", point), PixelAt(run, "held2", point)) > 40 ? 1 : 0;
        backToZero += Distance(PixelAt(run, "held1", point), PixelAt(run, "held3", point)) <= 8 ? 1 : 0;
    }
    EXPECT_GE(shownOne, 4) << "the box showed 1";
    EXPECT_EQ(backToZero, static_cast<int>(box.size())) << "the box shows 0 again, as for the host's 0";

    // held4: the amounts set, before RANDOMIZE; held10: every drawn deviation held after it.
    for (std::size_t lane = 0; lane < 6; ++lane) {
        const double before = HeldAt(run, "held4", kDeviations[lane]);
        const double after = HeldAt(run, "held10", kDeviations[lane]);
        EXPECT_NEAR(before, 0.0, 1e-6) << kDeviations[lane] << " starts at -1";
        EXPECT_GT(std::abs(after - before), 1e-3) << kDeviations[lane] << ": the drawn value reached the controller";
        int moved = 0;
        for (std::size_t k = 0; k < kRingPoints; ++k) {
            const auto& point = rings[lane * kRingPoints + k];
            moved += Distance(PixelAt(run, "held4", point), PixelAt(run, "held10", point)) > 30 ? 1 : 0;
        }
        EXPECT_GE(moved, 3) << kDeviations[lane] << "'s knob turned (" << after << ")";
    }
}

// The user scale's weights as the arpeggiator draws them, through the built bundle: on the scale
// C E G with the pitch at C, its pitch lane randomised on every step (lane 1's random amount 1,
// randomise rate "1"). Each draw is triangular on [0, 1] with its mode at C's position (the middle
// of C's band of the weights), and the note drawn is the one whose band holds it. The engine
// reports each drawn deviation; the host traces the value the plug-in's controller holds, block by
// block. C's weight bar below its top (weight 1) for the first half, at its top (weight 2) for the
// second: C is drawn about 7/15 and then 2/3 of the time.
struct Draws
{
    std::array<int, 3> counts{};
    int total = 0;
};

// The bands of C, E and G for C's weight `c` (E and G weigh 1): their upper ends.
std::array<double, 3> Bands(double c)
{
    const double sum = c + 2.0;
    return {c / sum, (c + 1.0) / sum, 1.0};
}

// The chance of each note for a triangular draw on [0, 1] with its mode at C's position.
std::array<double, 3> Expected(double c)
{
    const std::array<double, 3> bands = Bands(c);
    const double m = bands[0] / 2.0;
    const auto cdf = [m](double y) { return y <= m ? y * y / m : 1.0 - (1.0 - y) * (1.0 - y) / (1.0 - m); };
    return {cdf(bands[0]), cdf(bands[1]) - cdf(bands[0]), 1.0 - cdf(bands[1])};
}

TEST(HostedScaleWheel, TheUserScaleNoteAtTheTopOfItsBarIsDrawnMoreOften)
{
    ZephTest::ScratchFolder work;
    const std::string wav = (work.Path() / "draws.wav").string();
    constexpr double kRate = 48000.0, kHalf = 14.0, kMargin = 1.0;
    const std::string deviation = "Arp Pitch Deviation";
    const std::string half = std::to_string(kHalf);
    const std::string arguments =
        "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav) + " 48000 512 " + std::to_string(2 * kHalf)
        + " --note 60:100:0:" + std::to_string(2 * kHalf) + " --param-norm 'Arpeggiator=1'"
        + " --param-norm 'Arp Sync=0' --param-norm 'Arp Free Rate=1' --param-norm 'Arp Scale=1'"
        + " --param-norm 'Arp User Scale=" + std::to_string(145.5 / 4096.0) + "'"
        + " --param-norm 'Arp Lane 1 Random=1' --param-norm 'Arp Randomize Rate=" + std::to_string(5.5 / 9.0) + "'"
        + " --param-norm 'Arp User Scale Weight 1=0.5' --param-norm 'Arp User Scale Weight 1=1@" + half + "'"
        + " --trace " + Quote(deviation);
    const HostRun run = RunHost(work.Path(), arguments);
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 4000);

    // A new value is a new draw reaching the controller (the draws are continuous, so two in a
    // row are never equal); which draws the controller's timer happens to deliver has nothing to
    // do with their values. The weight's change and its first draws are left out.
    std::array<Draws, 2> draws;
    double last = std::nan("");
    for (const Record& record : run.All("trace")) {
        if (record.size() < 4 || record[2] != deviation)
            continue;
        const double seconds = std::atof(record[1].c_str()) / kRate;
        const double held = std::atof(record[3].c_str());
        if (held == last)
            continue;
        last = held;
        const int which = seconds < kHalf ? 0 : 1;
        if (seconds < kMargin || (seconds >= kHalf && seconds < kHalf + kMargin))
            continue;
        const std::array<double, 3> bands = Bands(which == 0 ? 1.0 : 2.0);
        const double y = (2.0 * held - 1.0) + bands[0] / 2.0; // the deviation from C's position
        int note = 0;
        while (note < 2 && y > bands[static_cast<std::size_t>(note)])
            ++note;
        ++draws[static_cast<std::size_t>(which)].counts[static_cast<std::size_t>(note)];
        ++draws[static_cast<std::size_t>(which)].total;
    }
    const char* const names[3] = {"C", "E", "G"};
    std::array<double, 2> shareOfC{};
    for (std::size_t w = 0; w < 2; ++w) {
        const Draws& d = draws[w];
        ASSERT_GE(d.total, 150) << (w == 0 ? "below the top" : "at the top") << ": too few draws reached the controller";
        const std::array<double, 3> expected = Expected(w == 0 ? 1.0 : 2.0);
        for (std::size_t n = 0; n < 3; ++n) {
            const double share = static_cast<double>(d.counts[n]) / d.total;
            // Four binomial standard deviations: a chance of about 6e-5 for a right draw to fail.
            const double spread = std::sqrt(expected[n] * (1.0 - expected[n]) / d.total);
            EXPECT_NEAR(share, expected[n], 4.0 * spread)
                << names[n] << (w == 0 ? " with C's bar below the top" : " with C's bar at the top") << ", "
                << d.counts[n] << " of " << d.total;
        }
        shareOfC[w] = static_cast<double>(d.counts[0]) / d.total;
    }
    EXPECT_GT(shareOfC[1], shareOfC[0] + 0.08) << "C at the top of its bar is drawn more often";
}

// The value bubble and the message line follow the band under the pointer: E's weight set to
// 0.974 by the host reads 0.974 in the bubble while the pointer rests on E, the line naming E's
// weight, and C's weight once it moves to C.
TEST(HostedScaleWheel, TheValueBubbleNamesTheBandUnderThePointer)
{
    ZephTest::ScratchFolder work;
    const std::string steps = kArpTab + " --automate 'Arp User Scale Weight 5=0.974' --automate 'Arp User Scale Weight 1=0.25'"
                              " --move " + At(OnBand(4, 60.0)) + " --wait-text '10:Message Manager_Popup=0.974'"
                              " --text 'Message Manager_Popup' --text 'Message Manager_Notif' --move " + At(OnBand(0, 60.0))
                              + " --wait-text '10:Message Manager_Popup=0.250' --text 'Message Manager_Popup'"
                              " --text 'Message Manager_Notif'";
    const HostRun run = RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1" + steps, kScreen,
                                XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> shown;
    for (const Record& record : run.All("text"))
        shown.push_back(record.size() >= 4 ? record[3] : std::string());
    // The header's line is in description mode: it names the band; its value is the bubble's.
    EXPECT_EQ(shown, (std::vector<std::string>{"0.974", "Arp User Scale Weight 5", "0.250", "Arp User Scale Weight 1"}))
        << run.output;
}

} // namespace
