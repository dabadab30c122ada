/*
 * Carries requests, replies and notifications over one Unix socket. Write connects on demand,
 * sends a single frame and, for Request, sets mPending; GetReply then reads frames until one is
 * not a notification and clears the flag. Poll reads only while no reply is due. A failed read or
 * send ends in Close, except when Poll merely finds nothing, and the next Write opens a new
 * connection.
 */
#include "ipc/src/SeqPacketClient.h"

#include "ipc/src/SeqPacketServer.h"
#include "ipc/src/SocketFolder.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

namespace Kestova::IPC {

namespace {

IPCErrorCode Failure(std::int32_t code, std::string message)
{
    IPCErrorCode error(code);
    error.mMessage = std::move(message);
    return error;
}

} // namespace

SeqPacketClient::SeqPacketClient(std::string clientName, std::string serverName, NotificationHandler handler, int timeoutMs,
                                 std::string folder)
    : mClientName(std::move(clientName)), mServerName(std::move(serverName)), mHandler(std::move(handler)),
      mTimeoutMs(timeoutMs), mFolder(folder.empty() ? DefaultSocketFolder() : std::move(folder)),
      mBuffer(SeqPacketServer::kMaxFrame + 1)
{
}

SeqPacketClient::~SeqPacketClient()
{
    Close();
}

// Drops the unanswered request with its connection: were mPending left set, each later Write would
// return Busy.
void SeqPacketClient::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mPending = false;
}

IPCErrorCode SeqPacketClient::Connect()
{
    if (mFd >= 0) {
        // An open connection is checked first: a server that went away (the plug-in's console
        // restarted) has closed its end, and the next message goes through a new connection.
        char byte = 0;
        // The peek leaves a waiting frame in place for ReadFrame. Data or EAGAIN means the
        // connection is open; 0 (end of stream) or another error falls through to a new one.
        const ssize_t got = recv(mFd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            return IPCErrorCode::Success();
        Close();
    }
    std::string error;
    const std::string path = SocketPath(mFolder, mServerName, error);
    if (path.empty())
        return Failure(IPCErrorCode::IOError, error);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Failure(IPCErrorCode::IOError, std::string("socket: ") + std::strerror(errno));
    // A Unix socket's connect waits while the server's queue of connections is full (a server
    // that does not accept): the send time-out bounds that wait, and the kernel wakes it as soon
    // as the queue has room.
    const timeval limit{static_cast<time_t>(mTimeoutMs / 1000), static_cast<suseconds_t>((mTimeoutMs % 1000) * 1000)};
    // 2500 ms becomes 2 s and 500000 us, as tv_usec must stay below a million. The limit stays on
    // the socket, so it bounds the send in Write as well.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // Saved first, because building the strings and closing the descriptor may change errno.
        const int error = errno;
        const std::string reason =
            error == EAGAIN || error == EINPROGRESS
                ? path + ": the console is busy: it took no connection within " + std::to_string(mTimeoutMs) + " ms"
                : path + ": " + std::strerror(error);
        ::close(fd);
        return Failure(error == EAGAIN || error == EINPROGRESS ? IPCErrorCode::Timeout : IPCErrorCode::IOError, reason);
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    // Checked before mFd is set, so no frame goes to a server of another user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
        ::close(fd);
        return Failure(IPCErrorCode::IOError, path + ": the server runs as another user");
    }
    mFd = fd;
    return IPCErrorCode::Success();
}

IPCErrorCode SeqPacketClient::Write(const std::string& text, bool replyWanted)
{
    // Tested before Connect, which may close a dead connection and with it forget the pending
    // request.
    if (mPending)
        return IPCErrorCode(IPCErrorCode::Busy);
    if (IPCErrorCode connected = Connect(); !connected.Ok())
        return connected;
    const std::string frame = RequestFrame(mClientName, replyWanted, text);
    // The limit applies to the whole frame, so a longer client name leaves less room for the text.
    if (frame.size() > SeqPacketServer::kMaxFrame)
        return Failure(IPCErrorCode::GeneralError, "the message is longer than a frame may be");
    pollfd wait{mFd, POLLOUT, 0};
    if (poll(&wait, 1, mTimeoutMs) != 1) {
        Close();
        return IPCErrorCode(IPCErrorCode::Timeout);
    }
    // A SOCK_SEQPACKET send takes the frame whole or fails. MSG_NOSIGNAL makes a closed peer an
    // EPIPE error here instead of a SIGPIPE that could end the process.
    if (send(mFd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
        std::string reason = std::strerror(errno);
        // A server that could not take this client says so before it closes the connection.
        std::string payload;
        bool notification = false;
        // The wait of 0 takes only what has already arrived, so a failed send is reported without
        // further delay.
        if (ReadFrame(0, payload, notification).Ok() && !notification && payload == kServerBusyReply)
            reason = payload.substr(std::strlen("Error: "));
        Close();
        return Failure(IPCErrorCode::IOError, reason);
    }
    // Set only once the frame is sent, so GetReply never waits for a request that did not leave.
    mPending = replyWanted;
    return IPCErrorCode::Success();
}

IPCErrorCode SeqPacketClient::Send(const std::string& text)
{
    return Write(text, false);
}

IPCErrorCode SeqPacketClient::Request(const std::string& text)
{
    return Write(text, true);
}

// Leaves the connection open on failure; the callers decide whether to close it.
IPCErrorCode SeqPacketClient::ReadFrame(int timeoutMs, std::string& payload, bool& notification)
{
    pollfd wait{mFd, POLLIN, 0};
    const int ready = poll(&wait, 1, timeoutMs);
    if (ready == 0)
        return IPCErrorCode(IPCErrorCode::Timeout);
    if (ready < 0)
        return Failure(IPCErrorCode::IOError, std::string("poll: ") + std::strerror(errno));
    // With MSG_TRUNC the result is the frame's real length even when the buffer is shorter, so the
    // size check below must come before got is used to read mBuffer.
    ssize_t got = recv(mFd, mBuffer.data(), mBuffer.size(), MSG_TRUNC);
    if (got < 0 && errno == ECONNRESET) {
        // A server that closed while a frame of ours lay unread resets the connection: the reset
        // is reported first, once; what it wrote before (its busy reply) is still there to read.
        got = recv(mFd, mBuffer.data(), mBuffer.size(), MSG_TRUNC | MSG_DONTWAIT);
        if (got <= 0)
            return Failure(IPCErrorCode::IOError, std::strerror(ECONNRESET));
    }
    if (got <= 0)
        return Failure(IPCErrorCode::IOError, got == 0 ? "the server closed the connection" : std::strerror(errno));
    if (static_cast<std::size_t>(got) > SeqPacketServer::kMaxFrame)
        return Failure(IPCErrorCode::GeneralError, "a frame longer than a frame may be");
    std::istringstream in(std::string(mBuffer.data(), static_cast<std::size_t>(got)));
    std::string source;
    bool replyWanted = false;
    if (!ParseFrameHeader(in, source, replyWanted, notification))
        return IPCErrorCode(IPCErrorCode::BadFrame);
    payload = ReadPayload(in);
    return IPCErrorCode::Success();
}

IPCErrorCode SeqPacketClient::GetReply(std::string& reply)
{
    reply.clear();
    if (!mPending)
        return IPCErrorCode(IPCErrorCode::NoPendingRequest);
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole call, so notifications do not prolong it: with 2000 ms and a
    // notification after 1500, the next read waits at most 500. The clamp to 0 below matters
    // because poll takes a negative time-out as no limit.
    const auto end = Clock::now() + std::chrono::milliseconds(mTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        std::string payload;
        bool notification = false;
        IPCErrorCode result = ReadFrame(static_cast<int>(std::max<long long>(0, left)), payload, notification);
        if (!result.Ok()) {
            // Frames carry no request number: on a connection kept after a time-out, the late
            // reply would be taken for the answer to the next request.
            Close();
            return result;
        }
        if (notification) {
            // mPending is still set here, so a handler that calls Send or Request on this client
            // gets Busy.
            if (mHandler)
                mHandler(payload);
            continue;
        }
        if (payload == kServerBusyReply) {
            Close();
            return Failure(IPCErrorCode::IOError, payload.substr(std::strlen("Error: ")));
        }
        mPending = false;
        reply = std::move(payload);
        return IPCErrorCode::Success();
    }
}

void SeqPacketClient::Poll(int waitMs)
{
    // While a reply is due, a read here could take it and hand it to the handler as a
    // notification.
    if (mFd < 0 || mPending)
        return;
    // Only the first read waits. With waitMs 100 and two frames queued, both are handed over at
    // once and the third read, with a wait of 0, returns Timeout and ends the loop.
    for (int wait = waitMs;; wait = 0) {
        std::string payload;
        bool notification = false;
        const IPCErrorCode result = ReadFrame(wait, payload, notification);
        if (result.mCode == IPCErrorCode::Timeout)
            return;
        if (!result.Ok()) {
            Close();
            return;
        }
        if (mHandler)
            mHandler(payload);
    }
}

} // namespace Kestova::IPC
