// The editor in a host of Xlib alone that keeps Xlib's default error handler (zeph-xembed-host),
// on an X server of its own without a window manager: any X error of the plug-in's requests that
// reached the host would end it with "X Error of failed request". The editor opens, shows and
// closes twenty times in all, over fresh processes and in rounds of one process; each closed view
// leaves the host's handler in place, and every run ends with the plug-in's registrations gone
// from the host's loop.

#include "HostRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif
#ifndef ZEPH_XEMBED_HOST
#error "ZEPH_XEMBED_HOST must name the built zeph-xembed-host"
#endif

namespace {

using namespace ZephTest::Host;

// Runs the Xlib host under a virtual X server of its own (xvfb-run starts no window manager).
HostRun RunXEmbedHost(const std::filesystem::path& folder, int rounds, const std::string& options = "")
{
    const std::string command = "cd " + Quote(folder.string()) + " && xvfb-run -a -n " +
                                std::to_string(100 + ::getpid() % 4000) +
                                " -s '-screen 0 1920x1200x24 +extension GLX' " + Quote(ZEPH_XEMBED_HOST) + " " +
                                Quote(ZEPH_VST3_BUNDLE) + " " + std::to_string(rounds) + " 300 " + options + " 2>&1";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string text(line);
        run.output += text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        Record record;
        std::stringstream fields(text);
        std::string field;
        while (std::getline(fields, field, '\t'))
            record.push_back(field);
        run.records.push_back(record);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(XEmbedHost, NoXErrorOfTheEditorReachesAHostWithXlibsDefaultHandler)
{
    ZephTest::ScratchFolder work;
    int shown = 0;
    // Five fresh processes (each opens JUCE's display anew) of four rounds each.
    for (int run = 0; run < 5; ++run) {
        const HostRun host = RunXEmbedHost(work.Path(), 4);
        EXPECT_EQ(host.output.find("X Error"), std::string::npos) << host.output;
        ASSERT_EQ(host.status, 0) << host.output;
        for (const Record& round : host.All("round")) {
            ASSERT_EQ(round.size(), 6u) << host.output;
            EXPECT_EQ(round[2], "1320") << host.output;
            EXPECT_EQ(round[3], "860") << host.output;
            EXPECT_GT(std::atoi(round[4].c_str()), 0) << "the editor runs on the host's loop: " << host.output;
            ++shown;
        }
        // Each view gone, Xlib's default handler is the one it calls again.
        ASSERT_EQ(host.All("closed").size(), host.All("round").size()) << host.output;
        for (const Record& closed : host.All("closed"))
            EXPECT_EQ(closed.back(), "default") << "round " << closed[1] << ": " << host.output;
        ASSERT_EQ(host.All("left").size(), 1u) << host.output;
        EXPECT_EQ(host.All("left")[0][1], "0") << "fd handlers left in the host's loop: " << host.output;
        EXPECT_EQ(host.All("left")[0][2], "0") << "timers left in the host's loop: " << host.output;
        EXPECT_EQ(host.All("done").size(), 1u) << host.output;
    }
    EXPECT_EQ(shown, 20);
}

// Once each round's view is gone the handler Xlib calls is the host's again: Xlib's default one,
// or one the host installed after the editor opened. After the instance is released and the module
// unloaded (unmapped, so a handler left in it would point into nothing), the host's next X error
// reaches that handler: the default one ends the host with its message and status 1, never a
// crash in unmapped code; the host's own gets it and the host goes on.
TEST(XEmbedHost, AnXErrorAfterTheModuleIsUnloadedReachesTheHostsHandler)
{
    struct Case
    {
        const char* options;
        const char* handler;  // which handler Xlib calls after the unload
        int status;           // the host's exit status
        bool hostHandlerCalled;
    };
    const Case cases[] = {
        {"--fail-after-unload", "default", 1, false},
        {"--fail-after-unload --own-handler", "own", 0, true},
    };
    ZephTest::ScratchFolder work;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const HostRun host = RunXEmbedHost(work.Path(), 2, c.options);
        ASSERT_EQ(host.All("round").size(), 2u) << host.output;
        ASSERT_EQ(host.All("closed").size(), 2u) << host.output;
        for (const Record& closed : host.All("closed")) {
            ASSERT_EQ(closed.size(), 3u) << host.output;
            EXPECT_EQ(closed[2], c.handler) << "round " << closed[1] << ": " << host.output;
        }
        ASSERT_EQ(host.All("unloaded").size(), 1u) << host.output;
        EXPECT_EQ(host.All("unloaded")[0][1], "1") << "the module is still mapped: " << host.output;
        ASSERT_EQ(host.All("handler").size(), 1u) << host.output;
        EXPECT_EQ(host.All("handler")[0][1], c.handler) << host.output;
        ASSERT_EQ(host.All("failing").size(), 1u) << host.output;
        EXPECT_EQ(host.status, c.status) << host.output;
        const std::size_t failing = host.output.find("failing");
        if (c.hostHandlerCalled) {
            // BadWindow (3) of X_MapWindow (8), the host's own request, and the host goes on.
            const std::size_t handled = host.output.find("host-handler\t3\t8", failing);
            EXPECT_NE(handled, std::string::npos) << host.output;
            EXPECT_EQ(host.All("done").size(), 1u) << host.output;
        } else {
            EXPECT_NE(host.output.find("X Error of failed request", failing), std::string::npos) << host.output;
            EXPECT_NE(host.output.find("BadWindow", failing), std::string::npos) << host.output;
            EXPECT_TRUE(host.All("done").empty()) << host.output;
        }
    }
}

} // namespace
