#pragma once

// zeph-console as a user runs it, against the console of a program whose runtime folder
// (XDG_RUNTIME_DIR) is a test's own.

#include "HostRunner.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#ifndef ZEPH_CONSOLE
#error "ZEPH_CONSOLE must name the built zeph-console"
#endif

namespace ZephTest::Host {

// zeph-console run with `arguments` (quoted already), `input` on its standard input; its output
// (standard error too) and exit status, 124 when it still ran after 120 s. `firstLine` (when
// given) is set once its first output line has been read.
inline int RunConsole(const std::filesystem::path& run, const std::string& arguments, std::string& output,
                      const std::string& input = "", std::atomic<bool>* firstLine = nullptr)
{
    const std::string feed = input.empty() ? "" : "printf '%s' " + Quote(input) + " | ";
    const std::string command =
        feed + "XDG_RUNTIME_DIR=" + Quote(run.string()) + " timeout 120 " + Quote(ZEPH_CONSOLE) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    output.clear();
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        output += buffer;
        if (firstLine != nullptr)
            *firstLine = true;
    }
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace ZephTest::Host
