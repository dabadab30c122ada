#pragma once

// The message server on a Unix-domain SOCK_SEQPACKET socket (message boundaries kept: one frame
// per message). The socket lives in the user's socket folder (SocketFolder.h) under the server's
// name, mode 0600. Every client is checked when it connects: its peer credentials must carry this
// process's effective uid, or it is logged and closed. At most 64 sessions; a frame is at most
// 64 KiB (a longer one closes its session). Sessions take turns, one command each, requests (a
// client waits for their replies) before messages that want none; a session whose peer does not
// read its replies (sends again before one, or while one is unread) is closed; a request that
// waits too long for its turn is told the console is busy; with every session taken, a new client
// takes the place of a session whose peer has gone or is idle, or is told the console is busy. A
// stale socket (nobody listening) is replaced; when another server of the name runs, Start logs
// and refuses.
//
// Threads: one loop thread does all socket work and calls the handler; it waits in poll for at
// most 50 ms, woken at once by an eventfd when Send, Post or Stop is called (from any thread).

#include "ipc/src/MessageServer.h"

#include <poll.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Kestova::IPC {

class SeqPacketSession;

class SeqPacketServer : public IMessageServer
{
public:
    static constexpr std::size_t kMaxSessions = 64;
    static constexpr std::size_t kMaxFrame = 64 * 1024;
    static constexpr int kLoopWaitMs = 50;
    // With every session taken, a client that connects takes the place of the session that has
    // sent nothing for the longest, at least this long; with none such it is told the console is
    // busy (kServerBusyReply) and closed.
    static constexpr int kIdleSessionMs = 1000;
    // A request that has waited this long and this many turns of others for its own is told the
    // console is busy (its client gives up after 2 s).
    static constexpr int kRequestWaitMs = 1000;
    static constexpr int kRequestWaitTurns = 4;

    // `folder` empty: the default socket folder.
    explicit SeqPacketServer(std::string name, std::string folder = {});
    ~SeqPacketServer() override;

    bool Start(Handler handler) override;
    bool IsRunning() const override;
    void Stop() override;
    void Send(std::weak_ptr<Session> session, const std::string& text) override;
    bool HasPendingSends() const override;
    bool IsListening() const override;
    void Post(const std::string& source, const std::string& text) override;

    const std::string& SocketFilePath() const { return mPath; }
    std::size_t SessionCount() const { return mSessionCount.load(); }
    // The uid a connected client's socket reports (tests stand in another user); default: its
    // SO_PEERCRED uid, (uid_t)-1 when unreadable.
    void SetPeerUidReader(std::function<uid_t(int fd)> reader) { mPeerUid = std::move(reader); }
    // How long a session must have been idle to give its place to a new client (default
    // kIdleSessionMs; before Start).
    void SetIdleSessionBound(std::chrono::milliseconds bound) { mIdleBound = bound; }

private:
    void Run();
    void Accept();
    // Reads one frame of the session; true when it ran a command (the session's turn). A request
    // that comes `tooLate` is told the console is busy instead.
    bool Serve(const std::shared_ptr<SeqPacketSession>& session, bool tooLate = false);
    // Serves the next ready session whose frame is of the kind asked (a message that wants no
    // reply, or a request); true when a command ran.
    bool ServeTurn(const std::vector<pollfd>& waits, bool messages);
    // Whether the session's next frame wants no reply (peeked; an unreadable one counts as a request).
    bool NextFrameIsMessage(const SeqPacketSession& session);
    // Reads and drops what refused clients send; closes them once gone or held kRefusedHoldMs.
    void DrainRefused();
    std::size_t OpenSessionCount() const;
    // Closes the sessions whose peers have gone (with nothing left to serve).
    void CloseGoneSessions();
    // Closes the session idle for the longest, when one is idle for kIdleSessionMs.
    bool CloseIdlestSession();
    // Closes a session whose peer has gone although it left frames unread (the last resort
    // before a new client is told the console is busy).
    bool CloseGoneSessionWithInput();
    void DeliverSends();
    void DeliverPosts();
    void Wake();
    void CloseAll();

    std::string mFolder;
    std::string mPath;
    Handler mHandler;
    int mListen = -1;
    int mWake = -1;
    std::vector<std::shared_ptr<SeqPacketSession>> mSessions;
    std::atomic<std::size_t> mSessionCount{0};
    std::list<std::pair<std::weak_ptr<Session>, std::string>> mSendQueue;
    mutable std::mutex mSendMutex;
    std::deque<std::pair<std::string, std::string>> mPostQueue;
    std::mutex mPostMutex;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRunning{false};
    std::thread mLoop;
    std::uint64_t mSessionCounter = 0;
    // The ids of the sessions whose request and whose message ran last.
    std::uint64_t mLastServed[2] = {0, 0};
    // Requests served in a row while a message waited.
    static constexpr int kRequestTurnsPerMessage = 3;
    int mRequestTurns = 0;
    std::vector<bool> mIsMessage; // per session of this pass: its waiting frame wants no reply
    std::uint64_t mBusyRefusals = 0;
    std::uint64_t mLateRefusals = 0;
    // Clients told the console is busy, held until they have read it.
    static constexpr std::size_t kMaxRefused = 16;
    static constexpr int kRefusedHoldMs = 2000;
    struct Refused
    {
        int fd;
        std::chrono::steady_clock::time_point since;
    };
    std::vector<Refused> mRefused;
    std::chrono::milliseconds mIdleBound{kIdleSessionMs};
    std::vector<char> mBuffer;
    std::function<uid_t(int)> mPeerUid;
};

} // namespace Kestova::IPC
