/*
 * One background thread runs the whole card: it accepts connections, answers their messages and
 * paces the playing one, while the test's thread queues messages and reads results. The two meet
 * in the outbox, the state and the kept samples, all under one mutex. A message passed to Send
 * waits until a PULL is due, goes out just ahead of it, and has its frame position noted, so a
 * test can find its effect in the samples from Left. Check Listening after construction: if the
 * socket could not be set up, no thread runs and no frames arrive.
 */
#pragma once

// A socket card played by the test: it listens in a folder of the test's own, answers what the
// stand-alone host asks (what it offers, opening at a rate and block), keeps the clock by asking
// for one block at a time at the pace of a real card, keeps every block it was sent, and sends
// MIDI (or anything at all) when the test asks it to.

#include "SocketCardWire.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ZephTest::Host {

class SocketCardPeer
{
public:
    // Listens at folder/name (the folder made 0700).
    SocketCardPeer(const std::filesystem::path& folder, const std::string& name, std::vector<std::uint32_t> rates,
                   std::vector<std::uint32_t> blocks)
        : mRates(std::move(rates)), mBlocks(std::move(blocks))
    {
        std::filesystem::create_directories(folder);
        // create_directories leaves the mode to the umask, and the host refuses a folder that
        // others may enter (mode 755, for example).
        chmod(folder.c_str(), 0700);
        const std::string path = (folder / name).string();
        // The destructor leaves the socket's file behind, and bind fails on a path that exists, so
        // a second card at the same path needs this.
        unlink(path.c_str());
        // SOCK_SEQPACKET keeps message boundaries, so one recv in Serve yields one message and its
        // size can be checked directly.
        mListen = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof(address.sun_path) - 1));
        if (bind(mListen, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(mListen, 8) != 0) {
            close(mListen);
            mListen = -1;
            return;
        }
        // Started in the body, not in the initializer list: Serve uses members declared after
        // mThread, which are constructed only by now.
        mThread = std::thread([this] { Serve(); });
    }
    ~SocketCardPeer()
    {
        // Stop and join come before the closes, because Serve uses the descriptors and
        // mConnections without a lock. The 2 ms poll timeout keeps the join short.
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        for (const Connection& c : mConnections)
            close(c.fd);
        if (mListen >= 0)
            close(mListen);
    }
    bool Listening() const { return mListen >= 0; }

    // Sent to the playing connection before its next PULL.
    void Send(std::vector<std::uint8_t> message)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOutbox.push_back(std::move(message));
    }
    void SendMidi(std::initializer_list<std::uint8_t> bytes)
    {
        std::vector<std::uint8_t> message = Zeph::Standalone::SocketCard::Message("MIDI");
        message.insert(message.end(), bytes.begin(), bytes.end());
        Send(std::move(message));
    }

    struct State
    {
        std::uint32_t rate = 0;  // of the last OPEN
        std::uint32_t block = 0;
        int opens = 0;
        int badData = 0;          // DATA of the wrong size
        std::size_t frames = 0;   // kept so far (of the last OPEN)
        // OPEN does not clear this list, though it sets frames back to 0: an entry counts from the
        // OPEN in force when its message left.
        std::vector<std::size_t> sentAt; // the frame at which each Send left
    };
    State Now()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mState;
    }
    std::vector<float> Left()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLeft;
    }
    // Waits until `frames` more frames arrived (false after `seconds`).
    bool WaitFrames(std::size_t frames, double seconds)
    {
        // The target is relative to the count at the call: with 1000 frames kept, asking for 500
        // waits for 1500. An OPEN during the wait restarts the count at 0, but the target stays.
        const std::size_t target = Now().frames + frames;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Now().frames >= target)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    struct Connection
    {
        int fd = -1;
        bool playing = false;
        bool waiting = false; // a PULL is out
    };

    void Serve()
    {
        using namespace Zeph::Standalone::SocketCard;
        using Clock = std::chrono::steady_clock;
        std::vector<std::uint8_t> buffer(kMaxMessage);
        auto nextPull = Clock::now();
        while (!mStop) {
            // Rebuilt on each pass: slot 0 is the listener, and connection k sits in slot k + 1
            // until one is erased.
            std::vector<pollfd> waits{{mListen, POLLIN, 0}};
            for (const Connection& c : mConnections)
                waits.push_back({c.fd, POLLIN, 0});
            // The timeout lets the loop notice mStop and a due PULL even when no message comes in.
            poll(waits.data(), waits.size(), 2);
            if (waits[0].revents & POLLIN) {
                // Close-on-exec keeps programs the test starts from inheriting the descriptor and
                // holding the connection open.
                const int fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    mConnections.push_back({fd});
            }
            // `w` walks the polled descriptors, `k` the connections (a closed one is erased, one
            // accepted above was not polled yet).
            for (std::size_t k = 0, w = 1; k < mConnections.size() && w < waits.size(); ++w) {
                Connection& c = mConnections[k];
                if (c.fd != waits[w].fd || (waits[w].revents & (POLLIN | POLLHUP)) == 0) {
                    if (c.fd == waits[w].fd)
                        ++k;
                    continue;
                }
                const ssize_t got = recv(c.fd, buffer.data(), buffer.size(), 0);
                // Zero means the host hung up, negative an error. After the erase the next
                // connection has moved to index k, so k stays while w advances.
                if (got <= 0) {
                    close(c.fd);
                    mConnections.erase(mConnections.begin() + static_cast<std::ptrdiff_t>(k));
                    continue;
                }
                const auto size = static_cast<std::size_t>(got);
                if (IsKind(buffer.data(), size, "INFO")) {
                    std::vector<std::uint8_t> caps = Message("CAPS");
                    PutWord(caps, static_cast<std::uint32_t>(mRates.size()));
                    for (const std::uint32_t r : mRates)
                        PutWord(caps, r);
                    PutWord(caps, static_cast<std::uint32_t>(mBlocks.size()));
                    for (const std::uint32_t b : mBlocks)
                        PutWord(caps, b);
                    // MSG_NOSIGNAL: writing to a host that has already quit would otherwise raise
                    // SIGPIPE and end the test program.
                    send(c.fd, caps.data(), caps.size(), MSG_NOSIGNAL);
                } else if (IsKind(buffer.data(), size, "OPEN") && size == 12) {
                    // At most one connection plays. The loop clears this one's flag too, so it is
                    // set afterwards.
                    for (Connection& other : mConnections)
                        other.playing = false;
                    c.playing = true;
                    c.waiting = false;
                    {
                        std::lock_guard<std::mutex> lock(mMutex);
                        mState.rate = GetWord(buffer.data() + 4);
                        mState.block = GetWord(buffer.data() + 8);
                        ++mState.opens;
                        // Reset together with mLeft, so that frames equals mLeft.size() and a
                        // frame number indexes the samples directly.
                        mState.frames = 0;
                        mLeft.clear();
                    }
                    const std::vector<std::uint8_t> okay = Message("OKAY");
                    send(c.fd, okay.data(), okay.size(), MSG_NOSIGNAL);
                    nextPull = Clock::now();
                } else if (IsKind(buffer.data(), size, "DATA") && size >= 8) {
                    // Cleared before the size check, so a bad block is counted but does not stop
                    // the clock.
                    c.waiting = false;
                    std::lock_guard<std::mutex> lock(mMutex);
                    const std::uint32_t frames = GetWord(buffer.data() + 4);
                    // After the kind and the frame count come 8 bytes per frame, two floats with
                    // the left one first: 256 frames make 8 + 2048 = 2056 bytes. Widening to
                    // size_t keeps a huge count from wrapping round to a matching size.
                    if (frames != mState.block || size != 8 + std::size_t{frames} * 8) {
                        ++mState.badData;
                    } else {
                        for (std::uint32_t f = 0; f < frames; ++f) {
                            float left = 0.0f;
                            std::memcpy(&left, buffer.data() + 8 + 8 * f, sizeof(float));
                            mLeft.push_back(left);
                        }
                        mState.frames += frames;
                    }
                }
                ++k;
            }
            // The playing connection: what the test asked to send, then one PULL per block's time.
            for (Connection& c : mConnections) {
                // With a PULL unanswered no other is sent, so requests do not pile up at a slow
                // host.
                if (!c.playing || c.waiting || Clock::now() < nextPull)
                    continue;
                std::vector<std::vector<std::uint8_t>> outbox;
                std::uint32_t block = 0;
                std::uint32_t rate = 0;
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    outbox.swap(mOutbox);
                    // Noted under the same lock that takes the messages: frames is the index of
                    // the first frame of the block about to be pulled, the earliest one they can
                    // affect. The sends follow outside the lock.
                    for (std::size_t m = 0; m < outbox.size(); ++m)
                        mState.sentAt.push_back(mState.frames);
                    block = mState.block;
                    rate = mState.rate;
                }
                for (const auto& message : outbox)
                    send(c.fd, message.data(), message.size(), MSG_NOSIGNAL);
                const std::vector<std::uint8_t> pull = Message("PULL");
                send(c.fd, pull.data(), pull.size(), MSG_NOSIGNAL);
                c.waiting = true;
                // Advanced from the due time, not from now, so a late wake-up does not slow the
                // average pace: 256 frames at 48000 Hz add about 5.33 ms.
                nextPull += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(block) / rate));
                // More than half a second behind, the schedule restarts from now instead of making
                // up the lost blocks in a burst.
                if (Clock::now() - nextPull > std::chrono::milliseconds(500))
                    nextPull = Clock::now();
            }
        }
    }

    std::vector<std::uint32_t> mRates;
    std::vector<std::uint32_t> mBlocks;
    int mListen = -1;
    // Touched by the serving thread alone, and by the destructor after the join, hence no lock.
    std::vector<Connection> mConnections;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    // Guards mOutbox, mState and mLeft.
    std::mutex mMutex;
    std::vector<std::vector<std::uint8_t>> mOutbox;
    State mState;
    std::vector<float> mLeft;
};

} // namespace ZephTest::Host
