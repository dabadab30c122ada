#include "ipc/src/SeqPacketServer.h"

#include "basictools/log/Log.h"
#include "ipc/src/Frame.h"
#include "ipc/src/SocketFolder.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
        return true;
    }
    void FlushReply()
    {
        if (!mHasOutput)
            return;
        mHasOutput = false;
        if (Write(mOutput))
            mReplied = true;
        mOutput.clear();
    }

    std::uint64_t mId;
    std::string mServerName;
    int mFd;
    std::string mLastSource;
    bool mReplyWanted = false;
    bool mReplied = false;
    bool mHasOutput = false;
    std::string mOutput;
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
        // A full house leaves new clients waiting in the listen queue until a session closes.
        waits.push_back({mSessions.size() < kMaxSessions ? mListen : -1, POLLIN, 0});
        for (const auto& session : mSessions)
            waits.push_back({session->Fd(), POLLIN, 0});
        if (poll(waits.data(), waits.size(), kLoopWaitMs) <= 0)
            continue;
        if (waits[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(mWake, &count, sizeof(count));
        }
        if (waits[1].revents & POLLIN)
            Accept();
        for (std::size_t k = 0; k + 2 < waits.size() && !mStop; ++k)
            if (waits[k + 2].revents & (POLLIN | POLLHUP | POLLERR))
                Serve(mSessions[k]);
        std::erase_if(mSessions, [](const auto& session) { return session->Closed(); });
        mSessionCount = mSessions.size();
    }
    DeliverSends();
    CloseAll();
}

void SeqPacketServer::Accept()
{
    const int fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const uid_t uid = mPeerUid ? mPeerUid(fd) : PeerCredentialUid(fd);
    if (uid != geteuid()) {
        CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] server ", GetName(), ": refused a client of uid ",
                         static_cast<long long>(static_cast<int>(uid)), " (peer credentials; this server admits uid ", geteuid(), " only)");
        ::close(fd);
        return;
    }
    mSessions.push_back(std::make_shared<SeqPacketSession>(++mSessionCounter, GetName(), fd));
    mSessionCount = mSessions.size();
}

void SeqPacketServer::Serve(const std::shared_ptr<SeqPacketSession>& session)
{
    const ssize_t got = recv(session->Fd(), mBuffer.data(), mBuffer.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (got <= 0) {
        session->Close();
        return;
    }
    if (static_cast<std::size_t>(got) > kMaxFrame) {
        CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] session ", session->mId, ": a frame of ", got, " bytes (at most ", kMaxFrame,
                         "): closed");
        session->Close();
        return;
    }
    std::istringstream in(std::string(mBuffer.data(), static_cast<std::size_t>(got)));
    std::string source;
    bool replyWanted = false;
    bool notification = false;
    if (!ParseFrameHeader(in, source, replyWanted, notification)) {
        CLog::LogMessage(kLogCategory, LOG_WARNING, "[IPC] session ", session->mId, ": a frame with a malformed header: closed");
        session->Close();
        return;
    }
    session->mLastSource = source;
    session->mReplyWanted = replyWanted;
    if (mHandler)
        mHandler(session, ReadPayload(in), replyWanted);
    session->FlushReply();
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
    if (mListen >= 0) {
        ::close(mListen);
        mListen = -1;
        unlink(mPath.c_str());
    }
    mRunning = false;
}

} // namespace Kestova::IPC
