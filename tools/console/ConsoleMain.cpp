// zeph-console: the command line of the plug-in running in the stand-alone host (zeph-standalone).
//
//   zeph-console 'get "Filter Cutoff"'      one command; its output
//   zeph-console < commands.txt             one command per line
//   zeph-console --complete N 'se'          the candidates for word N of the line, one per line
//
// It talks to the console's socket ("Zeph V.control" in $XDG_RUNTIME_DIR/Kestova, else
// /tmp/kestova-<uid>). Exit status: 0, 1 when a command answered an error, 2 when the console
// cannot be reached.

#include "ipc/src/SeqPacketClient.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr const char* kServerName = "Zeph V.control";

int Usage()
{
    std::fprintf(stderr, "usage: zeph-console [--complete N] [COMMAND]\n"
                         "  COMMAND         one console command (without it: one per line from standard input)\n"
                         "  --complete N    the candidates for word N (0: the command) of COMMAND\n"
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
    std::string command;
    bool haveCommand = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--complete" && i + 1 < argc)
            complete = argv[++i];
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
    Kestova::IPC::SeqPacketClient client("zeph-console", kServerName);
    if (const Kestova::IPC::IPCErrorCode connected = client.Connect(); !connected.Ok()) {
        std::fprintf(stderr, "zeph-console: no console to talk to (%s); is zeph-standalone running?\n", connected.mMessage.c_str());
        return 2;
    }
    if (haveCommand)
        return Run(client, complete.empty() ? command : command + " --complete " + complete);
    int status = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        const int result = Run(client, line);
        if (result == 2)
            return 2;
        status = std::max(status, result);
    }
    return status;
}
