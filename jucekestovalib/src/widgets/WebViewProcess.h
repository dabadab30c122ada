#pragma once

// The page-view program as the editor runs it: started with posix_spawn (an explicit argument
// list, no shell, the host's other descriptors closed in the child, default signal handling),
// spoken to over one stream socket (the program's descriptor 3, see webview/WebViewProtocol.h),
// and ended and reaped when the view goes. The host's process is never forked into running
// anything of ours. Message thread only; nothing here blocks except Stop's bounded wait.

#include "jucekestovalib/src/widgets/webview/WebViewProtocol.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Kestova::JuceKestovaLib {

class WebViewProcess
{
public:
    WebViewProcess() = default;
    ~WebViewProcess() { Stop(); }
    WebViewProcess(const WebViewProcess&) = delete;
    WebViewProcess& operator=(const WebViewProcess&) = delete;

    // Starts `program` (an absolute path); false with `error` set when it cannot be started. A
    // program already running is stopped first.
    bool Start(const std::string& program, std::string& error);
    bool IsRunning() const { return mPid > 0; }
    pid_t Pid() const { return mPid; }
    // The editor's end of the socket (non-blocking), -1 when not running: watch it for reading.
    int Socket() const { return mSocket; }

    // Sends one message (`word` and `argument`, see the protocol); false when the argument cannot
    // travel on one line or the program no longer takes messages.
    bool Send(std::string_view word, std::string_view argument = {});

    // Reads what has arrived and hands out each whole line; false at the end of the stream (the
    // program ended or closed its end): the caller then stops it.
    bool Read(const std::function<void(std::string_view line)>& onLine);
    // Lines dropped for being over-long.
    std::size_t DroppedLines() const { return mReader.Dropped(); }

    // Asks the program to end, closes the socket and reaps it: "quit" first, then SIGTERM after a
    // short wait, then SIGKILL. Nothing happens when it is not running.
    void Stop();

private:
    pid_t mPid = -1;
    int mSocket = -1;
    WebView::LineReader mReader;
};

} // namespace Kestova::JuceKestovaLib
