// Small faults of the hosted editor's screen (the built bundle, real XTEST clicks, window pixels),
// each probed where it showed: the OUTPUT button of the oscillators panel's caption row opens the
// OUTPUT panel over the page's top left corner, as a click on the header's meters does, and the
// panel's CLOSE hides it again; in state B the A/B switch reads "SOUND B", its value bubble clear
// of it. The layout is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

// OUTPUT, left of MACROS; the panel's CLOSE beside its caption; a point of the scope's ground
// (over the first oscillator group when the panel is closed).
constexpr Point kOutputButton{532, 78};
constexpr Point kOutputClose{132, 71};
constexpr Point kScopeGround{300, 300};
const std::string kScopeBackground = "101418";

TEST(HostedOutputPanel, TheOutputButtonOpensThePanelAndCloseHidesIt)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1" + Probe(kScopeGround)
                                    + " --click " + Spot(kOutputButton) + " --wait 0.5 --shot "
                                    + Shot("output-button.png") + " --click " + Spot(kOutputClose) + " --wait 0.5",
                                ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(PixelAt(run, "open", kScopeGround), kScopeBackground) << run.output;
    EXPECT_EQ(PixelAt(run, "shot1", kScopeGround), kScopeBackground) << "screenshot output-button.png";
    EXPECT_NE(PixelAt(run, "wait2", kScopeGround), kScopeBackground) << run.output;
}

// A teal text pixel (the lit button's text); the bubble is white text on the lit button's ground.
bool TealText(const std::string& pixel)
{
    if (pixel.size() != 6)
        return false;
    const auto channel = [&](int c) { return std::strtol(pixel.substr(static_cast<std::size_t>(2 * c), 2).c_str(), nullptr, 16); };
    return channel(1) > 150 && channel(2) > 140 && channel(0) < 140;
}

TEST(HostedScreenFaults, InStateBTheAbSwitchReadsSoundBWithItsBubbleClearOfIt)
{
    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str());
    // The left half of the switch, where "SOUND" stands, along its text's middle row and the rows
    // round it.
    std::string probes;
    std::vector<Point> points;
    for (int x = Header::kAbSwitchX + 4; x < Header::kAbSwitchX + Header::kAbW / 2; ++x)
        for (int y = Header::kMidY - 3; y <= Header::kMidY + 3; y += 3) {
            points.emplace_back(x, y);
            probes += Probe(points.back());
        }
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1" + probes + " --click "
                                    + Spot(Header::kAbSwitch) + " --wait 0.5 --shot " + Shot("ab-state-b.png")
                                    + " --text 'AB Switch'",
                                ZephTest::HostChecks::kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    int teal = 0;
    for (const Point& p : points)
        teal += TealText(PixelAt(run, "shot1", p)) ? 1 : 0;
    EXPECT_GE(teal, 10) << "no \"SOUND\" on the switch: screenshot ab-state-b.png";
    const std::vector<Record> texts = run.All("text");
    ASSERT_EQ(texts.size(), 1u) << run.output;
    ASSERT_GE(texts[0].size(), 4u);
    EXPECT_EQ(texts[0][3], "SOUND B");
}

} // namespace
