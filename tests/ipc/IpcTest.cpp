// The console's message library: frames parsed as the server and the client read them, and a
// server and clients on a real socket in a folder of the test's own: request and reply (also from
// another process), notifications only after a first reply, a frame larger than a page reaching
// the handler once, the 64-session cap, a client of another user refused by the peer-credential
// check itself, frames over 64 KiB, a stale socket, a second server, Stop's return, the client's
// time-out against a server that never answers, and the Busy and NoPendingRequest results. A
// handler that waits for a stalled message thread delays its client but never the server's Stop.
// Other programs of the user (idle, not reading, streaming messages, a thousand connections)
// never leave a client waiting past its time-out.

#include "ipc/src/CancellableCall.h"
#include "ipc/src/Frame.h"
#include "ipc/src/SeqPacketClient.h"
#include "ipc/src/SeqPacketServer.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Kestova::IPC;

TEST(IpcFrames, HeadersAndPayloadsParseAsBothSidesReadThem)
{
    struct Case
    {
        std::string frame;
        bool accepted;
        std::string name;
        bool reply;
        bool notification;
        std::string payload;
    };
    const std::vector<Case> cases = {
        {"source:abc\nreply:1\nmessage:help", true, "abc", true, false, "help"},
        {"source:abc\nmessage:x", true, "abc", false, false, "x"},
        {"source?abc\nmessage:x", true, "abc", false, false, "x"},
        {"source\nmessage:x", false, "", false, false, ""},
        {"sourc:abc\nmessage:x", false, "", false, false, ""},
        {"source:abc\nreply:2\nmessage:x", false, "abc", false, false, ""},
        {"source:abc\nreply:1\nnotif:n", true, "abc", true, true, "n"},
        {"source:abc\nreply:0\nmessage:x", true, "abc", false, false, "x"},
        {"source:abc\nmessage:a\n\nb", true, "abc", false, false, "a\n\nb"},
        {"source:abc\nmessage:a\n", true, "abc", false, false, "a"},
        {"source:abc\nmessage:\nb", true, "abc", false, false, "b"},
        {"source:abc\nother:x", false, "abc", false, false, ""},
        {"source:srv\nnotif:hello", true, "srv", false, true, "hello"},
        {"", false, "", false, false, ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.frame);
        std::string name;
        bool reply = true;
        bool notification = true;
        const bool accepted = ParseFrameHeader(in, name, reply, notification);
        EXPECT_EQ(accepted, c.accepted) << c.frame;
        if (!c.accepted)
            continue;
        EXPECT_EQ(name, c.name) << c.frame;
        EXPECT_EQ(reply, c.reply) << c.frame;
        EXPECT_EQ(notification, c.notification) << c.frame;
        EXPECT_EQ(ReadPayload(in), c.payload) << c.frame;
    }
    // What the writers build reads back.
    std::istringstream request(RequestFrame("me", true, "set \"Filter Cutoff\" 0.5\nsecond"));
    std::string name;
    bool reply = false;
    bool notification = true;
    ASSERT_TRUE(ParseFrameHeader(request, name, reply, notification));
    EXPECT_EQ(name, "me");
    EXPECT_TRUE(reply);
    EXPECT_FALSE(notification);
    EXPECT_EQ(ReadPayload(request), "set \"Filter Cutoff\" 0.5\nsecond");
}

// A request and the reply to it.
IPCErrorCode Ask(SeqPacketClient& client, const std::string& line, std::string& reply)
{
    IPCErrorCode result = client.Request(line);
    if (result.Ok())
        result = client.GetReply(reply);
    return result;
}

// A server in a socket folder of the test's own that echoes what it gets ("echo: " + payload),
// keeping the sessions and payloads it saw.
class IpcServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = (work.Path() / "sockets").string();
        server = std::make_unique<SeqPacketServer>("Zeph V.control", folder);
    }
    // The loop ends before what its handler writes to goes.
    void TearDown() override { server.reset(); }
    bool StartEcho()
    {
        return server->Start([this](std::shared_ptr<IMessageServer::Session> session, const std::string& text, bool replyWanted) {
            {
                std::lock_guard lock(mutex);
                seen.push_back(text);
                sessions.push_back(session);
                replies.push_back(session->Reply("echo: " + text));
                wanted.push_back(replyWanted);
            }
            changed.notify_all();
        });
    }
    std::unique_ptr<SeqPacketClient> Client(const std::string& name = "test", SeqPacketClient::NotificationHandler handler = {},
                                            int timeoutMs = SeqPacketClient::kDefaultTimeoutMs)
    {
        return std::make_unique<SeqPacketClient>(name, "Zeph V.control", std::move(handler), timeoutMs, folder);
    }
    bool WaitSeen(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() >= count; });
    }

    ZephTest::ScratchFolder work;
    std::string folder;
    std::unique_ptr<SeqPacketServer> server;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> seen;
    std::vector<std::shared_ptr<IMessageServer::Session>> sessions;
    std::vector<bool> replies;
    std::vector<bool> wanted;
};

TEST_F(IpcServer, ARequestGetsItsReplyAlsoFromAnotherProcessAndTheSocketIsTheUsersAlone)
{
    ASSERT_TRUE(StartEcho());
    struct stat info{};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(server->SocketFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto client = Client();
    ASSERT_TRUE(client->Request("help").Ok());
    std::string reply;
    ASSERT_TRUE(client->GetReply(reply).Ok());
    EXPECT_EQ(reply, "echo: help");
    // A message without a reply wanted: the handler hears so, and its Reply sends nothing.
    ASSERT_TRUE(client->Send("quiet").Ok());
    ASSERT_TRUE(WaitSeen(2));
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(wanted[1]);
        EXPECT_FALSE(replies[1]) << "Reply to a message that wanted none";
        EXPECT_EQ(sessions[1]->GetSource(), "test");
        EXPECT_EQ(sessions[0]->GetId(), sessions[1]->GetId());
    }

    // Another process.
    const pid_t child = fork();
    if (child == 0) {
        SeqPacketClient other("child", "Zeph V.control", {}, 2000, folder);
        std::string answer;
        const bool ok = other.Request("from a child").Ok() && other.GetReply(answer).Ok() && answer == "echo: from a child";
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got no reply";
}

TEST_F(IpcServer, NotificationsGoOnlyAfterAFirstReplyAndALargeFrameArrivesOnce)
{
    ASSERT_TRUE(StartEcho());
    std::vector<std::string> notes;
    const auto client = Client("test", [&](const std::string& text) { notes.push_back(text); });
    ASSERT_TRUE(client->Send("hello").Ok());
    ASSERT_TRUE(WaitSeen(1));
    std::shared_ptr<IMessageServer::Session> session;
    {
        std::lock_guard lock(mutex);
        session = sessions[0];
    }
    // No reply written yet on this session: the notification waits.
    server->Send(session, "early");
    client->Poll(200);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(server->HasPendingSends());
    // A 3 KB request: one handler call with the whole payload, then the waiting notification.
    const std::string big(3000, 'x');
    ASSERT_TRUE(client->Request(big).Ok());
    std::string reply;
    ASSERT_TRUE(client->GetReply(reply).Ok());
    EXPECT_EQ(reply, "echo: " + big);
    client->Poll(500);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "early");
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), big), 1);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(IpcServer, SixtyFourSessionsAtMostAndTheNextIsServedWhenOneCloses)
{
    server->SetIdleSessionBound(std::chrono::minutes(10));
    ASSERT_TRUE(StartEcho());
    std::vector<std::unique_ptr<SeqPacketClient>> clients;
    for (int k = 0; k < 64; ++k) {
        clients.push_back(Client("c" + std::to_string(k)));
        std::string reply;
        ASSERT_TRUE(clients.back()->Request("n").Ok()) << k;
        ASSERT_TRUE(clients.back()->GetReply(reply).Ok()) << k;
    }
    EXPECT_EQ(server->SessionCount(), 64u);
    EXPECT_FALSE(server->IsListening());
    // None of the 64 is idle long enough to give its place: the 65th hears that the console is busy.
    const auto late = Client("late", {}, 300);
    std::string reply;
    IPCErrorCode result = Ask(*late, "waiting", reply);
    EXPECT_EQ(result.mCode, IPCErrorCode::IOError) << "a 65th session was served";
    EXPECT_EQ(result.mMessage.rfind("the console is busy", 0), 0u) << result.mMessage;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "waiting"), 0);
    clients.pop_back();
    const auto next = Client("next");
    ASSERT_TRUE(next->Request("served").Ok());
    EXPECT_TRUE(next->GetReply(reply).Ok());
    EXPECT_EQ(reply, "echo: served");
}

TEST_F(IpcServer, AClientOfAnotherUserIsRefusedByThePeerCredentialCheck)
{
    ZephTest::LogCapture log({"ipc"});
    // The socket reached as it is; the credentials read as another user's.
    server->SetPeerUidReader([](int) { return static_cast<uid_t>(65534); });
    ASSERT_TRUE(StartEcho());
    const auto client = Client("stranger", {}, 1000);
    // The server may close the connection before the request is even written (a busy machine
    // lets it check first): either way the stranger gets an I/O error and no reply.
    IPCErrorCode result = client->Request("set \"Filter Cutoff\" 1");
    std::string reply;
    if (result.Ok())
        result = client->GetReply(reply);
    EXPECT_EQ(result.mCode, IPCErrorCode::IOError) << result.mMessage;
    EXPECT_TRUE(reply.empty());
    EXPECT_TRUE(seen.empty());
    const std::vector<std::string> warnings = log.Messages("ipc", "warning");
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("refused a client of uid 65534"), std::string::npos) << warnings[0];
}

TEST_F(IpcServer, BadFramesCloseOnlyTheirOwnSession)
{
    ASSERT_TRUE(StartEcho());
    const auto good = Client("good");
    std::string reply;
    ASSERT_TRUE(good->Request("first").Ok());
    ASSERT_TRUE(good->GetReply(reply).Ok());
    struct Case
    {
        const char* name;
        std::string frame;
    };
    const std::vector<Case> cases = {
        {"longer than 64 KiB", RequestFrame("big", true, std::string(70 * 1024, 'y'))},
        {"a malformed header", "nonsense"},
        {"a bad reply flag", "source:x\nreply:yes\nmessage:m"},
    };
    for (const Case& c : cases) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, server->SocketFilePath().c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << c.name;
        ASSERT_EQ(send(fd, c.frame.data(), c.frame.size(), 0), static_cast<ssize_t>(c.frame.size())) << c.name;
        char byte = 0;
        timeval wait{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << c.name << ": the session stays open";
        close(fd);
    }
    ASSERT_TRUE(good->Request("still here").Ok());
    ASSERT_TRUE(good->GetReply(reply).Ok());
    EXPECT_EQ(reply, "echo: still here");
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.size(), 2u) << "a bad frame reached the handler";
}

TEST_F(IpcServer, AStaleSocketIsReplacedASecondServerRefusedAndStopReturnsAtOnce)
{
    // A socket left by a server that ended without removing it.
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), 0700);
    const std::string path = folder + "/Zeph V.control";
    const int stale = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    close(stale);
    ASSERT_TRUE(StartEcho()) << "the stale socket was not replaced";
    {
        ZephTest::LogCapture log({"ipc"});
        SeqPacketServer second("Zeph V.control", folder);
        EXPECT_FALSE(second.Start([](auto, const std::string&, bool) {}));
        EXPECT_NE(log.LevelOf("another server of this name runs"), "");
    }
    // The first still serves.
    const auto client = Client();
    std::string reply;
    ASSERT_TRUE(client->Request("ping").Ok());
    ASSERT_TRUE(client->GetReply(reply).Ok());
    const auto start = std::chrono::steady_clock::now();
    server->Stop();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 100) << "Stop took " << took << " ms";
    EXPECT_FALSE(server->IsRunning());
    EXPECT_FALSE(std::filesystem::exists(path)) << "the socket stays after Stop";
    server->Post("local", "after stop");
    EXPECT_EQ(seen.size(), 1u);
}

// A client whose server went away and came back (the plug-in's console restarted) reaches the new
// one with its next message: the dead connection is found before the message and opened anew.
TEST_F(IpcServer, AClientReconnectsToARestartedServer)
{
    ASSERT_TRUE(StartEcho());
    const auto client = Client();
    std::string reply;
    ASSERT_TRUE(client->Request("first").Ok());
    ASSERT_TRUE(client->GetReply(reply).Ok());
    server->Stop();
    server = std::make_unique<SeqPacketServer>("Zeph V.control", folder);
    ASSERT_TRUE(StartEcho());
    ASSERT_TRUE(client->Request("again").Ok());
    ASSERT_TRUE(client->GetReply(reply).Ok());
    EXPECT_EQ(reply, "echo: again");
}

TEST_F(IpcServer, AFolderOthersMayEnterIsRefused)
{
    ZephTest::LogCapture log({"ipc"});
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), 0755);
    EXPECT_FALSE(StartEcho());
    EXPECT_NE(log.LevelOf("may be entered by other users"), "");
    const std::string link = (work.Path() / "link").string();
    chmod(folder.c_str(), 0700);
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
    SeqPacketServer linked("Zeph V.control", link);
    EXPECT_FALSE(linked.Start([](auto, const std::string&, bool) {}));
    EXPECT_NE(log.LevelOf("is a symbolic link"), "");
}

// A socket `name` in a fresh socket folder that listens (with `backlog`) and never accepts; -1
// when it cannot be made.
struct ListeningSocket
{
    ListeningSocket(const std::string& name, int backlog)
    {
        folder = (work.Path() / "sockets").string();
        std::filesystem::create_directories(folder);
        chmod(folder.c_str(), 0700);
        fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (folder + "/" + name).c_str());
        if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, backlog) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~ListeningSocket()
    {
        if (fd >= 0)
            close(fd);
    }

    ZephTest::ScratchFolder work;
    std::string folder;
    sockaddr_un address{};
    int fd = -1;
};

TEST(IpcClient, ASilentServerTimesOutAfterTwoSecondsAndTheOrderOfCallsIsChecked)
{
    // Accepts (the kernel does, from the listen queue) and never answers.
    const ListeningSocket silent("Silent", 4);
    ASSERT_GE(silent.fd, 0);
    const std::string& folder = silent.folder;
    SeqPacketClient client("test", "Silent", {}, SeqPacketClient::kDefaultTimeoutMs, folder);
    std::string reply;
    EXPECT_EQ(client.GetReply(reply).mCode, IPCErrorCode::NoPendingRequest);
    ASSERT_TRUE(client.Request("anyone?").Ok());
    EXPECT_EQ(client.Request("again").mCode, IPCErrorCode::Busy);
    EXPECT_EQ(client.Send("again").mCode, IPCErrorCode::Busy);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.GetReply(reply).mCode, IPCErrorCode::Timeout);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 1900);
    EXPECT_LT(took, 3000);
    EXPECT_FALSE(client.Connected()) << "a timed-out connection stays open";
    EXPECT_EQ(client.GetReply(reply).mCode, IPCErrorCode::NoPendingRequest);
}

// The console's handler hands each line to the message thread and waits. Here that thread is
// stalled (its queue is not served): the client waits, and the owner's end (cancel, then Stop)
// returns at once; the client hears that the console closes; the queued work, served later,
// never runs.
TEST_F(IpcServer, AHandlerWaitingForAStalledMessageThreadDelaysButNeverBlocksStop)
{
    std::mutex queueMutex;
    std::vector<std::function<void()>> stalled;
    std::atomic<int> ran{0};
    CancellableCall call([&](std::function<void()> work) {
        std::lock_guard lock(queueMutex);
        stalled.push_back(std::move(work));
        return true;
    });
    std::atomic<bool> waiting{false};
    ASSERT_TRUE(server->Start([&](std::shared_ptr<IMessageServer::Session> session, const std::string& text, bool replyWanted) {
        waiting = true;
        const std::optional<std::string> answer = call.Run([&, text] {
            ++ran;
            return "ran " + text;
        });
        if (replyWanted)
            session->Reply(answer ? *answer : std::string("Error: the console is closing."));
    }));
    const auto client = Client("waiting", {}, 10000);
    ASSERT_TRUE(client->Request("get x").Ok());
    std::string reply;
    std::thread reader([&] { client->GetReply(reply); });
    // (Up to 10 s for the handler's thread to start on a loaded machine.)
    for (int k = 0; k < 5000 && !waiting; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(waiting);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(server->IsRunning()) << "the waiting handler ended the loop";
    const auto start = std::chrono::steady_clock::now();
    call.Cancel();
    server->Stop();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    reader.join();
    EXPECT_LT(took, 100) << "Stop waited " << took << " ms for the stalled handler";
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(reply, "Error: the console is closing.");
    // The message thread comes back: what it was handed does nothing, and nothing more is handed.
    std::vector<std::function<void()>> late;
    {
        std::lock_guard lock(queueMutex);
        late.swap(stalled);
    }
    ASSERT_EQ(late.size(), 1u);
    for (auto& work : late)
        work();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_FALSE(call.Run([] { return std::string("late"); }).has_value());
    EXPECT_TRUE(stalled.empty());
}

// Cancelled while the work runs on the other thread, the owner waits for it to finish (the work
// may use what the owner destroys next); from the work's own thread it returns at once; with a
// gap, works are handed over that long apart.
TEST(CancellableCallTest, CancelWaitsForWorkRunningElsewhereButNotForItself)
{
    std::mutex queueMutex;
    std::condition_variable queued;
    std::vector<std::function<void()>> queue;
    CancellableCall call([&](std::function<void()> work) {
        {
            std::lock_guard lock(queueMutex);
            queue.push_back(std::move(work));
        }
        queued.notify_all();
        return true;
    });
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::optional<std::string> answer;
    std::thread waiter([&] {
        answer = call.Run([&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            finished = true;
            return std::string("done");
        });
    });
    std::thread other([&] {
        std::unique_lock lock(queueMutex);
        queued.wait(lock, [&] { return !queue.empty(); });
        auto work = std::move(queue.front());
        lock.unlock();
        work();
    });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    call.Cancel();
    EXPECT_TRUE(finished) << "Cancel returned while the work still ran";
    other.join();
    waiter.join();

    // From within the work: Cancel does not wait for itself.
    CancellableCall direct([](std::function<void()> work) {
        work();
        return true;
    });
    std::optional<std::string> inner = direct.Run([&] {
        direct.Cancel();
        return std::string("inside");
    });
    EXPECT_TRUE(direct.Cancelled());
    EXPECT_EQ(inner.value_or(""), "inside");
    // With a gap, the next work is handed over only that long after the last one ended.
    std::vector<std::chrono::steady_clock::time_point> posted;
    CancellableCall spaced(
        [&](std::function<void()> work) {
            posted.push_back(std::chrono::steady_clock::now());
            work();
            return true;
        },
        60);
    std::chrono::steady_clock::time_point firstEnd;
    EXPECT_EQ(spaced.Run([&] { return std::string("one"); }).value_or(""), "one");
    firstEnd = std::chrono::steady_clock::now();
    EXPECT_EQ(spaced.Run([&] { return std::string("two"); }).value_or(""), "two");
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(posted[1] - firstEnd).count(), 55);
    // A poster that cannot post: no wait at all.
    CancellableCall gone([](std::function<void()>) { return false; });
    EXPECT_FALSE(gone.Run([] { return std::string("never"); }).has_value());
}

// A socket whose connection queue is full (it listens and never accepts): the client's connect
// gives up within its time-out, with a message that says why.
TEST(IpcClient, AServerThatNeverAcceptsGivesATimeoutAndAMessageWithinTheTimeOut)
{
    const ListeningSocket deaf("Deaf", 2);
    ASSERT_GE(deaf.fd, 0);
    const std::string& folder = deaf.folder;
    // The queue filled by connections nobody takes.
    std::vector<int> queued;
    for (int k = 0; k < 64; ++k) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&deaf.address), sizeof(deaf.address)) != 0) {
            EXPECT_EQ(errno, EAGAIN);
            close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 64u) << "the queue never filled";
    constexpr int kTimeoutMs = 400;
    SeqPacketClient client("test", "Deaf", {}, kTimeoutMs, folder);
    const auto start = std::chrono::steady_clock::now();
    const IPCErrorCode connected = client.Connect();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(connected.mCode, IPCErrorCode::Timeout);
    EXPECT_NE(connected.mMessage.find("the console is busy: it took no connection within 400 ms"), std::string::npos)
        << connected.mMessage;
    EXPECT_LT(took, 10 * kTimeoutMs) << "the connect was not bounded by the time-out";
    EXPECT_FALSE(client.Connected());
    // A request makes its own attempt, bounded the same way.
    EXPECT_EQ(client.Request("anyone?").mCode, IPCErrorCode::Timeout);
    for (const int fd : queued)
        close(fd);
}

// The console's handler: each line waits for the message thread (here a thread of the test's
// that serves a queue), with the console's gap between lines.
class ConsoleLikeServer
{
public:
    ConsoleLikeServer(const std::string& folder, std::chrono::milliseconds idleBound) : server("Zeph V.control", folder)
    {
        server.SetIdleSessionBound(idleBound);
        messageThread = std::thread([this] {
            std::unique_lock lock(queueMutex);
            while (!stopping) {
                queueChanged.wait(lock, [&] { return stopping || !queue.empty(); });
                while (!queue.empty()) {
                    auto work = std::move(queue.front());
                    queue.erase(queue.begin());
                    lock.unlock();
                    work();
                    lock.lock();
                }
            }
        });
        started = server.Start([this](std::shared_ptr<IMessageServer::Session> session, const std::string& text, bool replyWanted) {
            const std::optional<std::string> answer = call.Run([this, text] {
                ++ran;
                return "echo: " + text;
            });
            if (replyWanted)
                session->Reply(answer ? *answer : std::string("Error: the console is closing."));
        });
    }
    ~ConsoleLikeServer()
    {
        call.Cancel();
        server.Stop();
        {
            std::lock_guard lock(queueMutex);
            stopping = true;
        }
        queueChanged.notify_all();
        messageThread.join();
    }
    // A raw connection to the server (what a test peer does with it is the test's), made once the
    // server's queue has room.
    int Peer()
    {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, server.SocketFilePath().c_str());
        const timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }
    // `count` raw connections, once the server holds each as a session (none other open).
    std::vector<int> Peers(std::size_t count)
    {
        std::vector<int> peers;
        for (std::size_t k = 0; k < count; ++k)
            peers.push_back(Peer());
        EXPECT_EQ(std::count(peers.begin(), peers.end(), -1), 0);
        EXPECT_TRUE(WaitSessions(count));
        return peers;
    }
    bool WaitSessions(std::size_t count)
    {
        for (int k = 0; k < 2500 && server.SessionCount() != count; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        return server.SessionCount() == count;
    }

    // Commands run on the message thread so far.
    std::size_t Ran() const { return ran.load(); }

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::vector<std::function<void()>> queue;
    bool stopping = false;
    std::atomic<std::size_t> ran{0};
    std::thread messageThread;
    CancellableCall call{[this](std::function<void()> work) {
                             {
                                 std::lock_guard lock(queueMutex);
                                 queue.push_back(std::move(work));
                             }
                             queueChanged.notify_all();
                             return true;
                         },
                         50};
    SeqPacketServer server;
    bool started = false;
};

// A client that waits longer than any loaded machine delays the server, for tests that measure its
// wait in the console's turns; and how many turns (of its 50 ms gap) a real client's 2 s hold.
constexpr int kPatientClientMs = 30000;
constexpr std::size_t kTurnsInADefaultTimeOut = SeqPacketClient::kDefaultTimeoutMs / 50;

// With every one of the 64 places taken by peers that stay idle, or that send requests without
// pause and never read a reply, a client's `get` is answered or told that the console is busy,
// within the client's own time-out (2 s), never left waiting in the queue.
TEST_F(IpcServer, WithSixtyFourIdleOrNonReadingPeersAClientIsAnsweredOrToldBusy)
{
    struct Case
    {
        const char* name;
        bool sending; // the peers send requests (and never read)
        int idleBoundMs;
        bool answered; // the client must be answered (not told busy)
    };
    const Case cases[] = {
        {"idle peers, the default bound", false, SeqPacketServer::kIdleSessionMs, false},
        {"idle peers past the bound", false, 0, true},
        {"peers that send and never read", true, SeqPacketServer::kIdleSessionMs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        ConsoleLikeServer console(folder, std::chrono::milliseconds(c.idleBoundMs));
        ASSERT_TRUE(console.started);
        const std::vector<int> peers = console.Peers(64);
        ASSERT_EQ(console.server.SessionCount(), 64u);
        std::atomic<bool> stop{false};
        std::thread flood;
        if (c.sending)
            flood = std::thread([&] {
                const std::string frame = RequestFrame("peer", true, "get x");
                while (!stop)
                    for (const int fd : peers)
                        [[maybe_unused]] const ssize_t sent = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            });
        const auto client = Client("zeph-console");
        std::string reply;
        IPCErrorCode result = Ask(*client, "get \"Filter Cutoff\"", reply);
        const bool busy = result.mCode == IPCErrorCode::IOError && result.mMessage.rfind("the console is busy", 0) == 0;
        EXPECT_TRUE(result.Ok() || busy) << result.mCode << ": " << result.mMessage;
        if (result.Ok()) {
            EXPECT_EQ(reply, "echo: get \"Filter Cutoff\"");
        }
        if (c.answered) {
            EXPECT_TRUE(result.Ok()) << result.mCode << ": " << result.mMessage;
        }
        stop = true;
        if (flood.joinable())
            flood.join();
        for (const int fd : peers)
            close(fd);
    }
}

// Peers that send messages nobody waits for (no reply wanted) without pause, in every place but
// one: they take turns only when no request waits, so the client's `get` is answered within its
// time-out rather than after a turn of each of them (63 x 50 ms).
TEST_F(IpcServer, MessagesNobodyWaitsForGiveWayToARequest)
{
    server.reset();
    ConsoleLikeServer console(folder, std::chrono::milliseconds(SeqPacketServer::kIdleSessionMs));
    ASSERT_TRUE(console.started);
    const std::vector<int> peers = console.Peers(63);
    ASSERT_EQ(console.server.SessionCount(), 63u);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::string frame = RequestFrame("peer", false, "note on 0 C3 100");
        while (!stop) {
            for (const int fd : peers)
                [[maybe_unused]] const ssize_t sent = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Every peer's messages are being served before the client comes.
    for (int k = 0; k < 2500 && console.Ran() < 20; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    ASSERT_GE(console.Ran(), 20u);
    // (the time-out in the console's turns, as above: each request is served within a few of them)
    const auto client = Client("zeph-console", {}, kPatientClientMs);
    for (int k = 0; k < 3; ++k) {
        std::string reply;
        const std::string line = "get " + std::to_string(k);
        const std::size_t before = console.Ran();
        IPCErrorCode result = Ask(*client, line, reply);
        EXPECT_TRUE(result.Ok()) << k << ": " << result.mCode << ": " << result.mMessage;
        EXPECT_EQ(reply, "echo: " + line);
        EXPECT_LT(console.Ran() - before, 8u) << k << ": the request waited for turns of the messages";
    }
    // The messages still have their turns.
    const std::size_t before = console.Ran();
    for (int k = 0; k < 2500 && console.Ran() < before + 5; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    EXPECT_GE(console.Ran(), before + 5) << "the messages nobody waits for are no longer served";
    stop = true;
    flood.join();
    EXPECT_EQ(console.server.SessionCount(), 64u) << "a peer whose messages wanted no reply lost its session";
    for (const int fd : peers)
        close(fd);
}

// 63 clients that each send request after request and read every reply (the console's 50 ms gap
// makes a round of them last longer than a client's time-out): another client's `get` is answered
// or told that the console is busy, never left to run into its time-out.
TEST_F(IpcServer, ARequestThatWouldOutwaitItsClientIsToldTheConsoleIsBusy)
{
    ZephTest::LogCapture log({"ipc"});
    server.reset();
    ConsoleLikeServer console(folder, std::chrono::milliseconds(SeqPacketServer::kIdleSessionMs));
    ASSERT_TRUE(console.started);
    std::atomic<bool> stop{false};
    std::vector<std::thread> others;
    for (int k = 0; k < 63; ++k)
        others.emplace_back([&, k] {
            const auto other = Client("other" + std::to_string(k));
            std::string reply;
            while (!stop)
                if (!Ask(*other, "get x", reply).Ok())
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
    ASSERT_TRUE(console.WaitSessions(63));
    // A round of them under way.
    for (int k = 0; k < 2500 && console.Ran() < 63; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    // The client's own time-out is measured in the console's turns, not in seconds: on a loaded
    // machine the server's loop may be late by more than the 2 s a real client waits. The client
    // here waits long enough for any machine, and its answer must come within fewer turns of the
    // others than its default time-out holds (a request left in the queue waits a whole round).
    const auto client = Client("zeph-console", {}, kPatientClientMs);
    int answered = 0;
    int busy = 0;
    for (int k = 0; k < 3; ++k) {
        std::string reply;
        const std::size_t before = console.Ran();
        const IPCErrorCode result = Ask(*client, "get \"Filter Cutoff\"", reply);
        const std::size_t turns = console.Ran() - before;
        const bool toldBusy = result.mCode == IPCErrorCode::IOError && result.mMessage.rfind("the console is busy", 0) == 0;
        EXPECT_TRUE(result.Ok() || toldBusy) << k << ": " << result.mCode << ": " << result.mMessage;
        EXPECT_LT(turns, kTurnsInADefaultTimeOut) << k << ": the request waited as long as a real client would not";
        answered += result.Ok() ? 1 : 0;
        busy += toldBusy ? 1 : 0;
    }
    stop = true;
    for (auto& other : others)
        other.join();
    std::printf("answered %d, told busy %d of 3\n", answered, busy);
    EXPECT_NE(log.LevelOf("for its turn: told the console is busy"), "");
}

// Every place taken by peers that sent many messages and then ended: the messages left unread
// would hold the places for minutes (one per turn); a new client takes one of those places and is
// answered, and the others' messages are still served.
TEST_F(IpcServer, PeersThatHaveGoneGiveTheirPlacesEvenWithMessagesLeftUnread)
{
    ZephTest::LogCapture log({"ipc"});
    server.reset();
    ConsoleLikeServer console(folder, std::chrono::minutes(10));
    ASSERT_TRUE(console.started);
    const std::vector<int> peers = console.Peers(64);
    ASSERT_EQ(console.server.SessionCount(), 64u);
    const std::string frame = RequestFrame("peer", false, "note on 0 C3 100");
    for (const int fd : peers)
        for (int k = 0; k < 20; ++k)
            ASSERT_EQ(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
    for (const int fd : peers)
        close(fd);
    const auto client = Client("zeph-console");
    std::string reply;
    IPCErrorCode result = Ask(*client, "get \"Filter Cutoff\"", reply);
    EXPECT_TRUE(result.Ok()) << result.mCode << ": " << result.mMessage;
    EXPECT_EQ(reply, "echo: get \"Filter Cutoff\"");
    EXPECT_NE(log.LevelOf("what it left unread is dropped to give its place to a new client"), "");
    const std::size_t before = console.Ran();
    for (int k = 0; k < 2500 && console.Ran() < before + 3; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    EXPECT_GE(console.Ran(), before + 3) << "the messages of the peers that ended are no longer served";
}

// A thousand connections held by another program of the user: the console keeps 64 of them, tells
// the other 936 that it is busy and lets them go, and a real client is told so too (here no session
// is idle long enough to give its place), never left waiting in the queue; once they have gone the
// client is answered.
TEST_F(IpcServer, AThousandHeldConnectionsNeverLeaveAClientWaiting)
{
    server.reset();
    ConsoleLikeServer console(folder, std::chrono::minutes(10));
    ASSERT_TRUE(console.started);
    std::vector<int> held;
    for (int k = 0; k < 1000; ++k) {
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, console.server.SocketFilePath().c_str());
        // A full queue refuses at once (non-blocking): the next attempt comes when it has room.
        while (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 && errno == EAGAIN)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held.push_back(fd);
    }
    ASSERT_TRUE(console.WaitSessions(64));
    // The connections beyond the 64 each read the busy reply.
    std::vector<bool> told(held.size(), false);
    std::size_t toldCount = 0;
    for (int pass = 0; pass < 500 && toldCount < 936; ++pass) {
        std::vector<pollfd> waits;
        for (const int fd : held)
            waits.push_back({fd, POLLIN, 0});
        poll(waits.data(), waits.size(), 20);
        for (std::size_t k = 0; k < held.size(); ++k) {
            if (told[k] || (waits[k].revents & POLLIN) == 0)
                continue;
            std::string frame(256, '\0');
            const ssize_t got = recv(held[k], frame.data(), frame.size(), MSG_DONTWAIT);
            if (got > 0 && frame.find(kServerBusyReply) != std::string::npos) {
                told[k] = true;
                ++toldCount;
            }
        }
    }
    EXPECT_EQ(toldCount, 936u);
    const auto client = Client("zeph-console");
    std::string reply;
    IPCErrorCode result = Ask(*client, "get \"Filter Cutoff\"", reply);
    EXPECT_EQ(result.mCode, IPCErrorCode::IOError);
    EXPECT_EQ(result.mMessage.rfind("the console is busy", 0), 0u) << result.mCode << ": " << result.mMessage;
    for (const int fd : held)
        close(fd);
    ASSERT_TRUE(console.WaitSessions(0));
    const auto later = Client("zeph-console");
    result = Ask(*later, "get \"Filter Cutoff\"", reply);
    EXPECT_TRUE(result.Ok()) << result.mCode << ": " << result.mMessage;
    EXPECT_EQ(reply, "echo: get \"Filter Cutoff\"");
}

// A peer that does not read its replies loses its session, whether it sends request after
// request or waits for each reply to arrive (and leaves it unread) before it sends again; a client
// that reads what it is sent keeps its own and has every request answered meanwhile.
TEST_F(IpcServer, APeerThatDoesNotReadLosesItsSessionAndNobodyElse)
{
    struct Case
    {
        const char* name;
        bool waitsForEachReply;
        const char* logged;
    };
    const Case cases[] = {
        {"request after request", false, "sends again before the reply to its request: closed"},
        {"a request after each reply has come", true, "sends again while the reply to its last request is unread: closed"},
    };
    server.reset();
    ConsoleLikeServer console(folder, std::chrono::milliseconds(SeqPacketServer::kIdleSessionMs));
    ASSERT_TRUE(console.started);
    const auto client = Client("good");
    int answered = 0;
    const auto ask = [&] {
        std::string reply;
        const std::string line = "get " + std::to_string(answered);
        ASSERT_TRUE(client->Request(line).Ok()) << answered;
        const IPCErrorCode result = client->GetReply(reply);
        ASSERT_TRUE(result.Ok()) << answered << ": " << result.mCode << " " << result.mMessage;
        EXPECT_EQ(reply, "echo: " + line);
        ++answered;
    };
    ask();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZephTest::LogCapture log({"ipc"});
        const int deaf = console.Peer();
        ASSERT_GE(deaf, 0);
        ASSERT_TRUE(console.WaitSessions(2));
        std::atomic<bool> stop{false};
        std::thread peer([&] {
            const std::string frame = RequestFrame("deaf", true, "get x");
            while (!stop) {
                if (send(deaf, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
                    return;
                // The reply has come (and stays unread) before the next request.
                pollfd arrived{deaf, POLLIN, 0};
                if (c.waitsForEachReply)
                    while (!stop && poll(&arrived, 1, 20) == 0) {
                    }
            }
        });
        for (int k = 0; k < 5; ++k)
            ask();
        const bool closed = console.WaitSessions(1);
        stop = true;
        peer.join();
        EXPECT_TRUE(closed) << "the peer that does not read kept its session";
        EXPECT_TRUE(client->Connected());
        ask();
        bool logged = false;
        for (const std::string& warning : log.Messages("ipc", "warning"))
            logged = logged || warning.find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.logged;
        close(deaf);
    }
    EXPECT_EQ(answered, 13);
}

} // namespace
