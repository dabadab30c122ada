// The OUTPUT button of the oscillators panel's caption row in the hosted editor (the built bundle,
// real XTEST clicks): it opens the OUTPUT panel over the page's top left corner, as a click on the
// header's meters does, and the panel's CLOSE hides it again. The layout is tools/make-gui.py's at
// 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

} // namespace
