#pragma once

// A small HTTP/1.0 server on 127.0.0.1 (a free port) serving the files of one folder, for tests
// of the store's client: it can also stall, cut an answer short, send more bytes than it
// announces, or answer 404, per path. One thread accepts; each connection gets its own thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZephTest {

class LoopbackHttpServer
{
public:
    enum class Behaviour
    {
        Serve,
        Stall,       // headers, half the body, then nothing until the server stops or the client hangs up
        Truncate,    // announces the whole length, sends half and closes
        ExtraBytes,  // announces nothing and sends the file and 4 KiB more
        NotFound,
        Paced,       // headers and half the body, then the rest after a pause of kPacedPauseMs
        Held,        // headers and half the body, then the rest once HoldUntil's release says so
    };
    static constexpr int kPacedPauseMs = 6000;
    // A held answer ends after this long whatever the release says, so a test that never
    // releases fails on what it reads rather than hanging.
    static constexpr int kHeldLimitMs = 120000;

    explicit LoopbackHttpServer(std::filesystem::path root);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t Port() const { return mPort; }
    // "http://127.0.0.1:<port>/" + path
    std::string Url(const std::string& path) const;
    void SetBehaviour(const std::string& path, Behaviour behaviour);
    // Holds the answers for `path` (Held) until `release` returns true; it is asked every 10 ms on
    // the connection's thread. Meanwhile a byte of the rest goes each 500 ms while more than one
    // is left, so that a client's stall timer (a byte a second) sees a slow answer, not a dead one.
    void HoldUntil(const std::string& path, std::function<bool()> release);
    int RequestCount(const std::string& path) const;
    // Stalled answers whose client closed the connection.
    int HangUps() const;
    // The Authorization header of the last request ("" when none).
    std::string LastAuthorization() const;

private:
    void AcceptLoop();
    void Serve(int socket);

    std::filesystem::path mRoot;
    int mListener = -1;
    std::uint16_t mPort = 0;
    std::atomic<bool> mStopping{false};
    mutable std::mutex mLock;
    std::map<std::string, Behaviour> mBehaviours;
    std::map<std::string, std::function<bool()>> mReleases;
    std::map<std::string, int> mCounts;
    int mHangUps = 0;
    std::string mLastAuthorization;
    std::vector<std::thread> mConnections;
    std::thread mAcceptor;
};

} // namespace ZephTest
