// The editor's drawing preferences on the built bundle's editor in the test host, drawn through
// OpenGL: "Anti-aliasing" switches the OpenGL context's multisampling and "FrameLimiter" sets its
// swap interval (frames between buffer swaps; "Off" and "1" both one), each at once on the open
// editor. The preferences are set through the plug-in's command console, as a user of the
// stand-alone host sets them (the editor's screen has no place for them); the context's state is
// read back from the frames the editor draws afterwards. An editor closed and opened again keeps
// them.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using ZephTest::HostChecks::kScreen;

struct Expected
{
    const char* command; // the console line before the reading; empty: none
    bool multisampled;
    int swapInterval;
};

TEST(HostedEditorDrawing, AntiAliasingAndFrameLimiterChangeTheOpenGLContextAtOnce)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an instrumented build draws in software";
#endif
    const Expected steps[] = {
        {"", true, 1}, // the defaults: anti-aliasing on, no frame limit
        {"set \"Anti-aliasing\" 0", false, 1},
        {"set \"FrameLimiter\" 3", false, 3},
        {"set \"FrameLimiter\" 0", false, 1}, // "Off"
        {"set \"FrameLimiter\" 4", false, 4},
        {"set \"FrameLimiter\" 1", false, 1},
        {"set \"FrameLimiter\" 2", false, 2},
        {"set \"Anti-aliasing\" 1", true, 2},
        {"set \"Anti-aliasing\" 0", false, 2},
    };
    std::string arguments;
    for (const Expected& step : steps)
        arguments += (*step.command != 0 ? " --console " + Quote(step.command) : std::string()) + " --opengl-state";
    // Closed and opened again: the new window's context takes the same settings.
    arguments += " --reopen-editor 30 --opengl-state";

    ZephTest::ScratchFolder work;
    const ZephTest::ScopedEnv libraries("ZEPH_UNAVAILABLE_LIBRARIES", "");
    const HostRun run = RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + arguments, kScreen);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> states = run.All("opengl");
    ASSERT_EQ(states.size(), std::size(steps) + 1) << run.output;
    for (std::size_t k = 0; k <= std::size(steps); ++k) {
        const Expected& expected = steps[k < std::size(steps) ? k : std::size(steps) - 1];
        const Record& state = states[k];
        SCOPED_TRACE(k < std::size(steps) ? std::string("after '") + expected.command + "'" : std::string("reopened"));
        ASSERT_EQ(state.size(), 4u) << "the editor draws in software:\n" << run.output;
        const int samples = std::atoi(state[2].c_str());
        if (expected.multisampled)
            EXPECT_GT(samples, 1) << "multisampling on";
        else
            EXPECT_EQ(samples, 0) << "multisampling off";
        EXPECT_EQ(std::atoi(state[3].c_str()), expected.swapInterval);
    }
}

} // namespace
