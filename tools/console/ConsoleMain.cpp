// zeph-console: the command line of the plug-in running in the stand-alone host (zeph-standalone).
//
//   zeph-console 'get "Filter Cutoff"'      one command; its output
//   zeph-console < commands.txt             one command per line
//   zeph-console --complete N 'se'          the candidates for word N of the line, one per line
//   zeph-console --listen S 'load "X"'      then S seconds more of the console's notifications
//
// The console's notifications (a preset loaded, say) go to standard error as they arrive, led by
// "zeph-console: notification: ", with control characters shown as '?' and at most 4,096 bytes.
//
// It talks to the console's socket ("Zeph V.control" in $XDG_RUNTIME_DIR/Kestova, else
// /tmp/kestova-<uid>). Exit status: 0, 1 when a command answered an error, 2 when the console
// cannot be reached (it is not running, does not answer within 2 s, or is busy with as many
// clients as it serves).

#include "ipc/src/SeqPacketClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr const char* kServerName = "Zeph V.control";

constexpr std::size_t kNotificationShown = 4096;

// What a console sends is shown, never obeyed: no terminal control sequences, bounded.
void ShowNotification(const std::string& text)
{
    std::string shown = text.substr(0, kNotificationShown);
    for (char& c : shown)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            c = '?';
    std::fprintf(stderr, "zeph-console: notification: %s%s\n", shown.c_str(), text.size() > kNotificationShown ? " [...]" : "");
    std::fflush(stderr);
}

int Usage()
{
    std::fprintf(stderr, "usage: zeph-console [--complete N] [--listen S] [COMMAND]\n"
                         "  COMMAND         one console command (without it: one per line from standard input)\n"
                         "  --complete N    the candidates for word N (0: the command) of COMMAND\n"
                         "  --listen S      after the commands, S seconds (0.1 to 3600) of notifications\n"
                         "  'help' lists the commands.\n");
    return 2;
}

// 0 printed, 1 an error answer, 2 unreachable.
int Run(Kestova::IPC::SeqPacketClient& client, const std::string& line)
{
    Kestova::IPC::IPCErrorCode result = client.Request(line);
    std::string reply;
    if (result.Ok())
        result = client.GetReply(reply);
    if (!result.Ok()) {
        if (result.mMessage.rfind("the console is busy", 0) == 0)
            std::fprintf(stderr, "zeph-console: %s\n", result.mMessage.c_str());
        else
            std::fprintf(stderr, "zeph-console: the console does not answer (code %d%s%s)\n", result.mCode,
                         result.mMessage.empty() ? "" : ": ", result.mMessage.c_str());
        return 2;
    }
    std::fputs(reply.c_str(), stdout);
    if (!reply.empty() && reply.back() != '\n')
        std::fputc('\n', stdout);
    std::fflush(stdout);
    return reply.rfind("Error: ", 0) == 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string complete;
    double listen = 0.0;
    std::string command;
    bool haveCommand = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--complete" && i + 1 < argc)
            complete = argv[++i];
        else if (arg == "--listen" && i + 1 < argc) {
            char* end = nullptr;
            listen = std::strtod(argv[++i], &end);
            if (end == nullptr || *end != 0 || !(listen >= 0.1 && listen <= 3600.0))
                return Usage();
        }
        else if (arg == "--help" || arg == "-h")
            return Usage();
        else if (!haveCommand) {
            command = arg;
            haveCommand = true;
        } else {
            return Usage();
        }
    }
    if (!complete.empty() && complete.find_first_not_of("0123456789") != std::string::npos)
        return Usage();
    Kestova::IPC::SeqPacketClient client("zeph-console", kServerName, ShowNotification);
    if (const Kestova::IPC::IPCErrorCode connected = client.Connect(); !connected.Ok()) {
        if (connected.mCode == Kestova::IPC::IPCErrorCode::Timeout)
            std::fprintf(stderr, "zeph-console: %s\n", connected.mMessage.c_str());
        else
            std::fprintf(stderr, "zeph-console: no console to talk to (%s); is zeph-standalone running?\n",
                         connected.mMessage.c_str());
        return 2;
    }
    int status = 0;
    if (haveCommand) {
        // The marker goes first: a word left open at the end (an unclosed quote) would swallow it.
        status = Run(client, complete.empty() ? command : "--complete " + complete + " " + command);
    } else {
        std::string line;
        while (status != 2 && std::getline(std::cin, line)) {
            if (line.empty())
                continue;
            status = std::max(status, Run(client, line));
            client.Poll(0);
        }
    }
    // Notifications until the time is up or the console goes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(listen);
    while (status != 2 && listen > 0.0 && client.Connected()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        client.Poll(static_cast<int>(left));
    }
    return status;
}
