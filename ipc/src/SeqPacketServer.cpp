#include "ipc/src/SeqPacketServer.h"

#include "basictools/log/Log.h"
#include "ipc/src/Frame.h"
#include "ipc/src/SocketFolder.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <linux/sockios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

namespace Kestova::IPC {

namespace {

constexpr const char* kLogCategory = "ipc";

sockaddr_un Address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

uid_t PeerCredentialUid(int fd)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer))
        return static_cast<uid_t>(-1);
    return peer.uid;
}

} // namespace

class SeqPacketSession : public IMessageServer::Session
{
public:
    SeqPacketSession(std::uint64_t id, std::string serverName, int fd) : mId(id), mServerName(std::move(serverName)), mFd(fd) {}
    ~SeqPacketSession() override { Close(); }

    bool Reply(const std::string& text) override
    {
        if (!mReplyWanted || mFd < 0)
            return false;
        mReplyWanted = false;
        mOutput = ReplyFrame(mServerName, text);
        mHasOutput = true;
        return true;
    }
    bool IsValid() const override { return true; }
    std::string GetSource() const override { return mLastSource; }
    std::int64_t GetId() const override { return static_cast<std::int64_t>(mId); }

    int Fd() const { return mFd; }
    // Whether the peer has closed its end.
    bool HungUp() const
    {
        pollfd state{mFd, 0, 0};
        return mFd >= 0 && poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR)) != 0;
    }
    // Whether the peer has sent something not read yet.
    bool HasInput() const
    {
        int amount = 0;
        return mFd >= 0 && ioctl(mFd, FIONREAD, &amount) == 0 && amount > 0;
    }
    // How much of what was written to the peer it has not read yet (socket memory, bytes).
    long long Unread() const
    {
        int amount = 0;
        return mFd >= 0 && ioctl(mFd, SIOCOUTQ, &amount) == 0 ? amount : 0;
    }
    bool Closed() const { return mFd < 0; }
    // Idle: it has written a reply and waits for none now (notifications may go).
    bool Idle() const { return mFd >= 0 && mReplied && !mReplyWanted && !mHasOutput; }
    void Close()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }
    // Writes a frame at once (a peer that does not take it is closed); false when closed.
    bool Write(const std::string& frame)
    {
        if (mFd < 0)
            return false;
        if (send(mFd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(frame.size())) {
            CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] session ", mId, ": a frame could not be written (",
                             std::strerror(errno), "): closed");
            Close();
            return false;
        }
        // Socket memory is counted per buffer: at most twice the bytes and a page.
        mSinceReplyBound += 2 * frame.size() + 4096;
        return true;
    }
    void FlushReply()
    {
        if (!mHasOutput)
            return;
        mHasOutput = false;
        if (Write(mOutput)) {
            mReplied = true;
            mSinceReplyBound = 0;
        }
        mOutput.clear();
    }
    // Whether the last reply is still unread: the peer reads in order, so once it has read the
    // reply only what was sent after it can be left (never more than mSinceReplyBound).
    bool ReplyUnread() const { return mReplied && Unread() > static_cast<long long>(mSinceReplyBound); }

    std::uint64_t mId;
    std::string mServerName;
    int mFd;
    std::string mLastSource;
    bool mReplyWanted = false;
    bool mReplied = false;
    bool mHasOutput = false;
    std::string mOutput;
    // An upper bound of the socket memory of the frames written since the last reply.
    std::size_t mSinceReplyBound = 0;
    // When the peer last sent a frame (or connected).
    std::chrono::steady_clock::time_point mLastFrame = std::chrono::steady_clock::now();
    // Since when its next frame has waited for its turn (none while nothing waits).
    std::optional<std::chrono::steady_clock::time_point> mWaitingSince;
    int mTurnsWaited = 0; // the turns of others it has waited for
};

SeqPacketServer::SeqPacketServer(std::string name, std::string folder)
    : IMessageServer(std::move(name)), mFolder(folder.empty() ? DefaultSocketFolder() : std::move(folder))
{
    mSessions.reserve(kMaxSessions);
    mPeerUid = PeerCredentialUid;
}

SeqPacketServer::~SeqPacketServer()
{
    Stop();
    if (mWake >= 0)
        ::close(mWake);
}

bool SeqPacketServer::Start(Handler handler)
{
    if (IsRunning())
        return true;
    if (mLoop.joinable())
        mLoop.join();
    const std::string refusal = PrepareSocketFolder(mFolder);
    if (!refusal.empty()) {
        CLog::LogMessage(kLogCategory, LOG_ERROR, "[IPC] server ", GetName(), " does not listen: ", refusal);
        return false;
    }
    std::string error;
    mPath = SocketPath(mFolder, GetName(), error);
    if (mPath.empty()) {
        CLog::LogMessage(kLogCategory, LOG_ERROR, "[IPC] server does not listen: ", error);
        return false;
    }
    const sockaddr_un address = Address(mPath);
    mListen = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (mListen < 0) {
        CLog::LogMessage(kLogCategory, LOG_ERROR, "[IPC] server ", GetName(), ": socket: ", std::strerror(errno));
        return false;
    }
    int bound = bind(mListen, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (bound != 0 && errno == EADDRINUSE) {
        // Someone listening there is another server of this name; a socket nobody listens on is a
        // stale one, left by a server that ended without removing it.
        struct stat info{};
        const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const bool refused = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 && errno == ECONNREFUSED;
        ::close(probe);
        if (!refused || lstat(mPath.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) {
            CLog::LogMessage(kLogCategory, LOG_ERROR, "[IPC] server ", GetName(),
                             ": another server of this name runs (", mPath, "): no second one opens");
            ::close(mListen);
            mListen = -1;
            return false;
        }
        CLog::LogMessage(kLogCategory, LOG_NOTICE, "[IPC] server ", GetName(), ": replaces the stale socket ", mPath);
        unlink(mPath.c_str());
        bound = bind(mListen, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    }
    if (bound != 0) {
        CLog::LogMessage(kLogCategory, LOG_ERROR, "[IPC] server ", GetName(), ": bind ", mPath, ": ", std::strerror(errno));
        ::close(mListen);
        mListen = -1;
        return false;
    }
    // The folder admits only this user; the socket is this user's alone as well (chmod rather
    // than the umask, which is the whole process's: the plug-in shares its host's).
    if (chmod(mPath.c_str(), 0600) != 0 || listen(mListen, 16) != 0) {
        CLog::LogMessage(kLogCategory, LOG_ERROR, "[IPC] server ", GetName(), ": listen ", mPath, ": ", std::strerror(errno));
        ::close(mListen);
        mListen = -1;
        unlink(mPath.c_str());
        return false;
    }
    if (mWake < 0)
        mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    mHandler = std::move(handler);
    mSessionCounter = 0;
    mLastServed[0] = mLastServed[1] = 0;
    mRequestTurns = 0;
    mSessions.clear();
    mBuffer.assign(kMaxFrame + 1, 0);
    mStop = false;
    mRunning = true;
    mLoop = std::thread([this] { Run(); });
    return true;
}

bool SeqPacketServer::IsRunning() const
{
    return mRunning.load();
}

void SeqPacketServer::Stop()
{
    mStop = true;
    Wake();
    if (mLoop.joinable())
        mLoop.join();
}

void SeqPacketServer::Wake()
{
    if (mWake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(mWake, &one, sizeof(one));
    }
}

void SeqPacketServer::Send(std::weak_ptr<Session> session, const std::string& text)
{
    if (!IsRunning() || session.expired())
        return;
    {
        std::lock_guard lock(mSendMutex);
        mSendQueue.emplace_back(std::move(session), text);
    }
    Wake();
}

bool SeqPacketServer::HasPendingSends() const
{
    std::lock_guard lock(mSendMutex);
    return !mSendQueue.empty();
}

bool SeqPacketServer::IsListening() const
{
    return IsRunning() && mSessionCount.load() < kMaxSessions;
}

void SeqPacketServer::Post(const std::string& source, const std::string& text)
{
    if (!IsRunning())
        return;
    {
        std::lock_guard lock(mPostMutex);
        mPostQueue.emplace_back(source, text);
    }
    Wake();
}

void SeqPacketServer::Run()
{
    std::vector<pollfd> waits;
    while (!mStop) {
        DeliverSends();
        DeliverPosts();
        waits.clear();
        waits.push_back({mWake, POLLIN, 0});
        // Watched with a full house too: a waiting client takes an idle session's place or is told
        // the console is busy, never left in the queue.
        waits.push_back({mListen, POLLIN, 0});
        for (const auto& session : mSessions)
            waits.push_back({session->Fd(), POLLIN, 0});
        if (poll(waits.data(), waits.size(), kLoopWaitMs) <= 0) {
            DrainRefused();
            continue;
        }
        if (waits[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(mWake, &count, sizeof(count));
        }
        if (waits[1].revents & POLLIN)
            Accept();
        DrainRefused();
        // One command per turn: each command may cost the handler's wait, and a session that sends
        // without pause gets no more turns than any other. Requests (their clients wait for the
        // replies, within time-outs of their own) go before messages nobody waits for; a waiting
        // message still has every (kRequestTurnsPerMessage + 1)th turn. Frames that run no command
        // (an end, a bad frame) take no turn.
        const std::size_t ready = waits.size() - 2;
        mIsMessage.assign(ready, false);
        std::size_t readyCount = 0;
        for (std::size_t k = 0; k < ready; ++k)
            readyCount += (waits[k + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? 1 : 0;
        bool anyMessage = false;
        bool anyRequest = false;
        const auto now = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < ready; ++k)
            if ((waits[k + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !mSessions[k]->Closed()) {
                if (!mSessions[k]->mWaitingSince)
                    mSessions[k]->mWaitingSince = now;
                // Which kind waits matters only when more than one session does.
                mIsMessage[k] = readyCount > 1 && NextFrameIsMessage(*mSessions[k]);
                anyMessage = anyMessage || mIsMessage[k];
                anyRequest = anyRequest || !mIsMessage[k];
            }
        const bool messageFirst = anyMessage && (!anyRequest || mRequestTurns >= kRequestTurnsPerMessage);
        bool served = false;
        for (const bool messages : {messageFirst, !messageFirst})
            if (!mStop && ServeTurn(waits, messages)) {
                mRequestTurns = messages ? 0 : mRequestTurns + (anyMessage ? 1 : 0);
                served = true;
                break;
            }
        // A request that has waited kRequestWaitMs and several turns of others for its own (more
        // clients wait than the console serves within their time-outs) is told the console is
        // busy, without running; one that waited behind a single slow command still has its turn.
        const auto after = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < ready && served && !mStop; ++k) {
            SeqPacketSession& session = *mSessions[k];
            if (session.Closed() || !session.mWaitingSince)
                continue;
            ++session.mTurnsWaited;
            if (!mIsMessage[k] && session.mTurnsWaited >= kRequestWaitTurns
                && after - *session.mWaitingSince >= std::chrono::milliseconds(kRequestWaitMs))
                Serve(mSessions[k], true);
        }
        std::erase_if(mSessions, [](const auto& session) { return session->Closed(); });
        mSessionCount = mSessions.size();
    }
    DeliverSends();
    CloseAll();
}

bool SeqPacketServer::ServeTurn(const std::vector<pollfd>& waits, bool messages)
{
    // In the order the sessions came, the one after the last served of this kind first.
    std::uint64_t& last = mLastServed[messages ? 1 : 0];
    const std::size_t ready = waits.size() - 2;
    std::size_t start = 0;
    while (start < ready && mSessions[start]->mId <= last)
        ++start;
    for (std::size_t n = 0; n < ready && !mStop; ++n) {
        const std::size_t k = (start + n) % ready;
        if ((waits[k + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && mIsMessage[k] == messages && !mSessions[k]->Closed()
            && Serve(mSessions[k])) {
            last = mSessions[k]->mId;
            return true;
        }
    }
    return false;
}

bool SeqPacketServer::NextFrameIsMessage(const SeqPacketSession& session)
{
    // Peeked, not taken: Serve reads it in its turn.
    const ssize_t got = recv(session.Fd(), mBuffer.data(), mBuffer.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got <= 0)
        return false;
    std::istringstream in(std::string(mBuffer.data(), std::min(static_cast<std::size_t>(got), mBuffer.size())));
    std::string source;
    bool replyWanted = false;
    bool notification = false;
    return ParseFrameHeader(in, source, replyWanted, notification) && !replyWanted;
}

void SeqPacketServer::Accept()
{
    // The whole queue (bounded: the listen queue holds no more than its backlog and a few).
    for (int taken = 0; taken < 64; ++taken) {
        const int fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const uid_t uid = mPeerUid ? mPeerUid(fd) : PeerCredentialUid(fd);
        if (uid != geteuid()) {
            CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] server ", GetName(), ": refused a client of uid ",
                             static_cast<long long>(static_cast<int>(uid)), " (peer credentials; this server admits uid ", geteuid(),
                             " only)");
            ::close(fd);
            continue;
        }
        if (OpenSessionCount() >= kMaxSessions)
            CloseGoneSessions();
        if (OpenSessionCount() >= kMaxSessions && !CloseIdlestSession() && !CloseGoneSessionWithInput()) {
            // Said at once (the client reads it as its request's reply); the connection stays a
            // little, its input read and dropped: a socket closed with unread input resets the
            // peer, whose pending reply would be lost with it.
            const std::string busy = ReplyFrame(GetName(), kServerBusyReply);
            [[maybe_unused]] const ssize_t sent = send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (mRefused.size() < kMaxRefused)
                mRefused.push_back({fd, std::chrono::steady_clock::now()});
            else
                ::close(fd);
            if (mBusyRefusals++ % 100 == 0)
                CLog::LogMessage(kLogCategory, LOG_NOTICE, "[IPC] server ", GetName(), ": ", kMaxSessions,
                                 " sessions, none idle: a client was told the console is busy (", mBusyRefusals, " so far)");
            continue;
        }
        mSessions.push_back(std::make_shared<SeqPacketSession>(++mSessionCounter, GetName(), fd));
        mSessionCount = mSessions.size();
    }
}

void SeqPacketServer::DrainRefused()
{
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(mRefused, [&](const Refused& refused) {
        ssize_t got = 0;
        do
            got = recv(refused.fd, mBuffer.data(), mBuffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        while (got > 0);
        const bool done = got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR) ||
                          now - refused.since >= std::chrono::milliseconds(kRefusedHoldMs);
        if (done)
            ::close(refused.fd);
        return done;
    });
}

std::size_t SeqPacketServer::OpenSessionCount() const
{
    return static_cast<std::size_t>(
        std::count_if(mSessions.begin(), mSessions.end(), [](const auto& session) { return !session->Closed(); }));
}

void SeqPacketServer::CloseGoneSessions()
{
    // Their ends may have come in the same turn as the new client: the places are free. A session
    // whose peer left a message behind keeps its place until the message is served.
    for (const auto& session : mSessions)
        if (!session->Closed() && session->HungUp() && !session->HasInput())
            session->Close();
}

bool SeqPacketServer::CloseGoneSessionWithInput()
{
    // Its peer will read no reply, and a program that sent without pause and then ended would
    // otherwise hold its place for as long as its messages take, one per turn.
    for (const auto& session : mSessions)
        if (!session->Closed() && session->HungUp()) {
            CLog::LogMessage(kLogCategory, LOG_NOTICE, "[IPC] session ", session->mId,
                             ": its peer has gone; what it left unread is dropped to give its place to a new client");
            session->Close();
            return true;
        }
    return false;
}

bool SeqPacketServer::CloseIdlestSession()
{
    const auto now = std::chrono::steady_clock::now();
    SeqPacketSession* idlest = nullptr;
    for (const auto& session : mSessions)
        if (!session->Closed() && !session->mReplyWanted && now - session->mLastFrame >= mIdleBound && !session->HasInput() &&
            (idlest == nullptr || session->mLastFrame < idlest->mLastFrame))
            idlest = session.get();
    if (idlest == nullptr)
        return false;
    CLog::LogMessage(kLogCategory, LOG_NOTICE, "[IPC] session ", idlest->mId, ": idle for ",
                     std::chrono::duration_cast<std::chrono::milliseconds>(now - idlest->mLastFrame).count(),
                     " ms while a client waits for a place: closed");
    // Left in the list until the loop's turn ends (the loop's poll entries follow its order).
    idlest->Close();
    return true;
}

bool SeqPacketServer::Serve(const std::shared_ptr<SeqPacketSession>& session, bool tooLate)
{
    const ssize_t got = recv(session->Fd(), mBuffer.data(), mBuffer.size(), MSG_TRUNC | MSG_DONTWAIT);
    const auto waited = session->mWaitingSince;
    session->mWaitingSince.reset();
    session->mTurnsWaited = 0;
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    if (got <= 0) {
        session->Close();
        return false;
    }
    session->mLastFrame = std::chrono::steady_clock::now();
    if (static_cast<std::size_t>(got) > kMaxFrame) {
        CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] session ", session->mId, ": a frame of ", got, " bytes (at most ", kMaxFrame,
                         "): closed");
        session->Close();
        return false;
    }
    // A peer that sends again while it leaves the reply to its last request unread has the
    // console work for nobody (and takes others' turns): its session goes, nobody else's.
    if (session->ReplyUnread()) {
        CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] session ", session->mId,
                         ": sends again while the reply to its last request is unread: closed");
        session->Close();
        return false;
    }
    std::istringstream in(std::string(mBuffer.data(), static_cast<std::size_t>(got)));
    std::string source;
    bool replyWanted = false;
    bool notification = false;
    if (!ParseFrameHeader(in, source, replyWanted, notification)) {
        CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] session ", session->mId, ": a frame with a malformed header: closed");
        session->Close();
        return false;
    }
    // A client waits for the reply to its request before it sends again: one that has sent more
    // behind a request does not read its replies either.
    if (replyWanted && session->HasInput()) {
        CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] session ", session->mId,
                         ": sends again before the reply to its request: closed");
        session->Close();
        return false;
    }
    session->mLastSource = source;
    session->mReplyWanted = replyWanted;
    if (tooLate && replyWanted) {
        const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - waited.value_or(std::chrono::steady_clock::now()));
        if (mLateRefusals++ % 100 == 0)
            CLog::LogMessage(kLogCategory, LOG_NOTICE, "[IPC] session ", session->mId, ": its request waited ", waitedMs.count(),
                             " ms for its turn: told the console is busy (", mLateRefusals, " so far)");
        session->Reply(kServerBusyReply);
        session->FlushReply();
        return false;
    }
    if (mHandler)
        mHandler(session, ReadPayload(in), replyWanted);
    session->FlushReply();
    return true;
}

void SeqPacketServer::DeliverSends()
{
    std::lock_guard lock(mSendMutex);
    for (auto it = mSendQueue.begin(); it != mSendQueue.end();) {
        const std::shared_ptr<Session> target = it->first.lock();
        auto* session = dynamic_cast<SeqPacketSession*>(target.get());
        const bool ours = session != nullptr
                          && std::any_of(mSessions.begin(), mSessions.end(), [&](const auto& s) { return s.get() == session; });
        if (!ours || session->Closed()) {
            it = mSendQueue.erase(it);
        } else if (session->Idle()) {
            session->Write(NotificationFrame(GetName(), it->second));
            it = mSendQueue.erase(it);
        } else {
            ++it;
        }
    }
}

void SeqPacketServer::DeliverPosts()
{
    std::deque<std::pair<std::string, std::string>> posts;
    {
        std::lock_guard lock(mPostMutex);
        posts.swap(mPostQueue);
    }
    for (const auto& [source, text] : posts)
        if (mHandler)
            mHandler(std::make_shared<DummySession>(source), text, false);
}

void SeqPacketServer::CloseAll()
{
    for (const auto& session : mSessions)
        session->Close();
    mSessions.clear();
    mSessionCount = 0;
    for (const Refused& refused : mRefused)
        ::close(refused.fd);
    mRefused.clear();
    if (mListen >= 0) {
        ::close(mListen);
        mListen = -1;
        unlink(mPath.c_str());
    }
    mRunning = false;
}

} // namespace Kestova::IPC
