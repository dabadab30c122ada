// The page-view program's start, messages and end.

#include "jucekestovalib/src/widgets/WebViewProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace Kestova::JuceKestovaLib {

namespace {

std::string WebViewSystemError(const char* what, int code) { return std::string(what) + ": " + std::strerror(code); }

// The socket's child end, moved above the descriptor the program reads so that the spawn's dup2
// always makes a fresh descriptor (a dup2 onto itself would keep close-on-exec set).
int ChildEndAboveChannel(int fd)
{
    if (fd > WebView::kChannelFd)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, WebView::kChannelFd + 1);
    close(fd);
    return moved;
}

// Reaps `pid` if it has ended; true once it is gone (also when someone else reaped it).
bool WebViewReaped(pid_t pid)
{
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        return r < 0; // ECHILD: not ours to wait for any more
    }
}

bool WebViewReapedWithin(pid_t pid, int milliseconds)
{
    const timespec step{0, 2'000'000};
    for (int waited = 0; waited < milliseconds; waited += 2) {
        if (WebViewReaped(pid))
            return true;
        nanosleep(&step, nullptr);
    }
    return WebViewReaped(pid);
}

} // namespace

bool WebViewProcess::Start(const std::string& program, std::string& error)
{
    Stop();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = WebViewSystemError("socketpair", errno);
        return false;
    }
    const int ours = ends[0];
    const int theirs = ChildEndAboveChannel(ends[1]);
    if (theirs < 0) {
        error = WebViewSystemError("fcntl", errno);
        close(ours);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, theirs, WebView::kChannelFd);
    // Whatever else the host has open, close-on-exec or not, stays out of the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, WebView::kChannelFd + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int number : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, number);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string argument0 = program;
    char* argv[] = {argument0.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(theirs);
    if (spawned != 0) {
        error = WebViewSystemError(program.c_str(), spawned);
        close(ours);
        return false;
    }
    fcntl(ours, F_SETFL, fcntl(ours, F_GETFL) | O_NONBLOCK);
    mPid = pid;
    mSocket = ours;
    mReader = WebView::LineReader();
    return true;
}

bool WebViewProcess::Send(std::string_view word, std::string_view argument)
{
    if (mSocket < 0 || !WebView::FitsOnALine(argument))
        return false;
    std::string line(word);
    if (!argument.empty()) {
        line += ' ';
        line += argument;
    }
    line += '\n';
    // A few short lines: the socket's buffer takes them whole or the program is stuck.
    for (;;) {
        const ssize_t n = send(mSocket, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        return n == static_cast<ssize_t>(line.size());
    }
}

bool WebViewProcess::Read(const std::function<void(std::string_view line)>& onLine)
{
    if (mSocket < 0)
        return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(mSocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            mReader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), onLine);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

void WebViewProcess::Stop()
{
    if (mSocket >= 0) {
        Send("quit");
        close(mSocket);
        mSocket = -1;
    }
    if (mPid <= 0)
        return;
    const pid_t pid = mPid;
    mPid = -1;
    if (WebViewReapedWithin(pid, 300))
        return;
    kill(pid, SIGTERM);
    if (WebViewReapedWithin(pid, 300))
        return;
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace Kestova::JuceKestovaLib
