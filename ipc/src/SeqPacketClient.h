#pragma once

// A client of a SeqPacketServer: it connects to the server's socket (checking that the server runs
// as this user), sends requests and waits for their replies, passing the notifications it meets
// meanwhile to its handler. One request at a time: a second one before its reply was taken is
// Busy, a reply asked without a request is NoPendingRequest. Every wait is bounded by the
// time-out (2000 ms by default): a server that does not answer gives Timeout and the connection
// is closed; one whose queue of connections stays full gives Timeout from Connect, with a message
// that says the console is busy, as is a server's own busy reply (kServerBusyReply, then IOError). The caller's thread does the socket work (there is no thread of the client's own:
// notifications arrive while a reply is awaited, or in Poll).

#include "ipc/src/Frame.h"

#include <functional>
#include <string>
#include <vector>

namespace Kestova::IPC {

class SeqPacketClient
{
public:
    static constexpr int kDefaultTimeoutMs = 2000;
    using NotificationHandler = std::function<void(const std::string&)>;

    // `folder` empty: the default socket folder.
    SeqPacketClient(std::string clientName, std::string serverName, NotificationHandler handler = {},
                    int timeoutMs = kDefaultTimeoutMs, std::string folder = {});
    ~SeqPacketClient();
    SeqPacketClient(const SeqPacketClient&) = delete;
    SeqPacketClient& operator=(const SeqPacketClient&) = delete;

    void SetName(const std::string& name) { mClientName = name; }
    // Connects when not connected; IOError (with the reason in mMessage) when it cannot.
    IPCErrorCode Connect();
    bool Connected() const { return mFd >= 0; }
    // A message without a reply wanted.
    IPCErrorCode Send(const std::string& text);
    // A message whose reply GetReply waits for.
    IPCErrorCode Request(const std::string& text);
    IPCErrorCode GetReply(std::string& reply);
    // Hands the notifications waiting now (up to `waitMs`) to the handler.
    void Poll(int waitMs);

private:
    IPCErrorCode Write(const std::string& text, bool replyWanted);
    // One frame within `timeoutMs`: kinds as ParseFrameHeader says.
    IPCErrorCode ReadFrame(int timeoutMs, std::string& payload, bool& notification);
    void Close();

    std::string mClientName;
    std::string mServerName;
    NotificationHandler mHandler;
    int mTimeoutMs;
    std::string mFolder;
    int mFd = -1;
    bool mPending = false;
    std::vector<char> mBuffer;
};

} // namespace Kestova::IPC
