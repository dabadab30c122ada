// A step of the test host that needs its message thread while the plug-in shows a combobox's menu
// (JUCE's modal loop, which does not serve the host's queue): it waits no longer than the host's
// message time-out, then a "timeout" record names the step and the host ends with status 4, its
// records up to there kept (its output is line-buffered into the pipe).

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using ZephTest::HostChecks::kScreen;

// The MOD page's third destination combobox: a click opens its menu and leaves it open.
const std::string kDestinationClick = " --click 502,380";

TEST(HostedMessageTimeout, AWatchUnderAnOpenMenuEndsTheRunWithARecordNamingTheStep)
{
    ZephTest::ScratchFolder work;
    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --message-timeout 3 --watch 'Filter Cutoff'"
                                    + ClickAt(Header::kModTab) + kDestinationClick + " --wait-window 10",
                                kScreen, XServer::kPrivate);
    EXPECT_EQ(run.status, 4) << run.output;
    const std::vector<Record> timeouts = run.All("timeout");
    ASSERT_EQ(timeouts.size(), 1u) << run.output;
    ASSERT_GE(timeouts[0].size(), 5u) << run.output;
    EXPECT_EQ(timeouts[0][1], "click2") << "the click that opened the menu: " << run.output;
    EXPECT_EQ(timeouts[0][2], "step2");
    EXPECT_EQ(timeouts[0][3], "watch");
    // The steps before it kept their records, the menu's click its settled frame.
    bool watchedFirstClick = false;
    for (const Record& record : run.All("param"))
        watchedFirstClick = watchedFirstClick || (record.size() >= 3 && record[1] == "click1");
    EXPECT_TRUE(watchedFirstClick) << run.output;
    EXPECT_TRUE(run.All("window").empty()) << "no step after the one that timed out: " << run.output;
}

} // namespace
