// zeph-console itself against sockets that never answer as a console does: one whose queue of
// connections is full (it listens and never accepts) ends the client within its time-out with
// the message that says so, and one that takes the connection and never answers ends it too.

#include "ConsoleRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ZephTest::Host::Quote;
using ZephTest::Host::RunConsole;

// The test plays the console's side itself: it binds a socket under the runtime folder it hands to
// RunConsole, listens and calls no accept. The kernel completes a connection into the listen queue
// by itself, so with room in the queue the client connects and waits for an answer, and with a
// full one it cannot connect.
TEST(ConsoleClient, ASocketThatNeverAcceptsOrNeverAnswersEndsTheClientWithinItsTimeOut)
{
    struct Case
    {
        const char* name;
        // True fills the listen queue before the client starts; false skips the filling loop, so
        // the client's own connection finds room.
        bool queueFull;
        const char* said;
    };
    const Case cases[] = {
        {"the queue of connections full", true, "the console is busy: it took no connection within 2000 ms"},
        {"taken and never answered", false, "the console does not answer (code 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZephTest::ScratchFolder work;
        const std::filesystem::path run = work.Path() / "run";
        const std::filesystem::path folder = run / "Kestova";
        std::filesystem::create_directories(folder);
        // create_directories leaves the mode to the umask; chmod makes both folders the owner's
        // alone whatever it is.
        chmod(run.c_str(), 0700);
        chmod(folder.c_str(), 0700);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The copy stops one byte short of the zeroed array, so the path stays null-terminated.
        std::strncpy(address.sun_path, (folder / "Zeph V.control").c_str(), sizeof(address.sun_path) - 1);
        const int listening = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
        ASSERT_EQ(listen(listening, 1), 0);
        std::vector<int> queued;
        while (c.queueFull && queued.size() < 64) {
            // Non-blocking, because a blocking connect would wait on the full queue and hang the
            // test; this one fails with EAGAIN, which ends the loop.
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
                EXPECT_EQ(errno, EAGAIN) << std::strerror(errno);
                close(fd);
                break;
            }
            queued.push_back(fd);
        }
        // 64 sockets means the loop ran to its bound without a refusal, so the case was not set
        // up.
        ASSERT_LT(queued.size(), 64u) << "the queue never filled";
        const auto start = std::chrono::steady_clock::now();
        std::string output;
        const int status = RunConsole(run, Quote("get \"Filter Cutoff\""), output);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: status %d after %lld ms: %s", c.name, status, static_cast<long long>(took), output.c_str());
        // RunConsole's timeout turns a hang into 124, so 2 shows that the client ended by itself.
        EXPECT_EQ(status, 2) << "124: still waiting after 120 s\n" << output;
        EXPECT_EQ(output.rfind("zeph-console: ", 0), 0u) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        for (const int fd : queued)
            close(fd);
        close(listening);
    }
}

} // namespace
