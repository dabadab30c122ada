/*
 * Serves the files under one folder over HTTP on the loopback address and can spoil or delay the
 * answer path by path, so that a client's handling of bad downloads can be tested. One thread
 * accepts connections and gives each its own thread, which reads one request, answers it and
 * closes the socket. The behaviours, counters and last authorization are shared between those
 * threads and the caller under one mutex. A behaviour is looked up once the request has been read,
 * so it must be set before the client asks.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ZephTest {

namespace {

void SendAll(int socket, const std::string& bytes)
{
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that hung
    // up into an error return; without it SIGPIPE would end the whole process.
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(std::filesystem::path root) : mRoot(std::move(root))
{
    mListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(mListener, 16) != 0 || ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the loopback HTTP server cannot listen");
    mPort = ntohs(address.sin_port);
    // Started last, because the loop uses the listening socket at once.
    mAcceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Every waiting loop polls this flag, so the joins below end. The acceptor goes first: it
    // alone adds to mConnections, which can then be walked without the lock.
    mStopping.store(true);
    if (mAcceptor.joinable())
        mAcceptor.join();
    for (std::thread& connection : mConnections)
        connection.join();
    ::close(mListener);
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + "/" + path;
}

void LoopbackHttpServer::SetBehaviour(const std::string& path, Behaviour behaviour)
{
    const std::lock_guard<std::mutex> lock(mLock);
    mBehaviours[path] = behaviour;
}

void LoopbackHttpServer::HoldUntil(const std::string& path, std::function<bool()> release)
{
    // One lock covers both maps, so a request never sees Held without its release.
    const std::lock_guard<std::mutex> lock(mLock);
    mBehaviours[path] = Behaviour::Held;
    mReleases[path] = std::move(release);
}

int LoopbackHttpServer::HangUps() const
{
    const std::lock_guard<std::mutex> lock(mLock);
    return mHangUps;
}

int LoopbackHttpServer::RequestCount(const std::string& path) const
{
    const std::lock_guard<std::mutex> lock(mLock);
    const auto found = mCounts.find(path);
    return found == mCounts.end() ? 0 : found->second;
}

std::string LoopbackHttpServer::LastAuthorization() const
{
    const std::lock_guard<std::mutex> lock(mLock);
    return mLastAuthorization;
}

void LoopbackHttpServer::AcceptLoop()
{
    while (!mStopping.load()) {
        // The 20 ms limit lets the loop notice a stop even when no client connects.
        pollfd waiting{mListener, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int socket = ::accept(mListener, nullptr, nullptr);
        if (socket < 0)
            continue;
        const std::lock_guard<std::mutex> lock(mLock);
        mConnections.emplace_back([this, socket] {
            Serve(socket);
            ::close(socket);
        });
    }
}

void LoopbackHttpServer::Serve(int socket)
{
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers, or until 64 KiB have arrived; a request
    // body is not waited for.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd waiting{socket, POLLIN, 0};
        if (mStopping.load() || ::poll(&waiting, 1, 20) < 0)
            return;
        if ((waiting.revents & POLLIN) == 0)
            continue;
        const ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream lines(request);
    std::string method, target;
    lines >> method >> target;
    // Drops the leading slash and any query: "/a.zip?x=1" has its '?' at 6, so 5 characters from 1
    // give "a.zip". Without a '?' the huge length is cut at the string's end.
    const std::string path = target.size() > 1 ? target.substr(1, target.find('?') - 1) : std::string();
    Behaviour behaviour = Behaviour::Serve;
    std::function<bool()> release;
    {
        // Counted before the file is looked up, so requests answered with 404 count too. The
        // release is copied out and later called without the lock, so it may itself call
        // RequestCount or HangUps.
        const std::lock_guard<std::mutex> lock(mLock);
        ++mCounts[path];
        const std::size_t header = request.find("\r\nAuthorization: ");
        // 17 is the length of the searched text, line break included. A request without the header
        // resets the value to empty.
        mLastAuthorization = header == std::string::npos
                                 ? std::string()
                                 : request.substr(header + 17, request.find("\r\n", header + 2) - header - 17);
        if (const auto found = mBehaviours.find(path); found != mBehaviours.end())
            behaviour = found->second;
        if (const auto found = mReleases.find(path); found != mReleases.end())
            release = found->second;
    }
    std::ifstream file(mRoot / path, std::ios::binary);
    if (behaviour == Behaviour::NotFound || path.find("..") != std::string::npos || !file) {
        SendAll(socket, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    switch (behaviour) {
    case Behaviour::Serve:
        SendAll(socket, "HTTP/1.0 200 OK\r\n" + length + "\r\n" + body);
        break;
    case Behaviour::Stall:
        SendAll(socket, "HTTP/1.0 200 OK\r\n" + length + "\r\n" + body.substr(0, body.size() / 2));
        while (!mStopping.load()) {
            // The client may give up: its end of the connection closes.
            pollfd waiting{socket, POLLIN, 0};
            char byte = 0;
            // A recv of 0 means the client closed its end; stray bytes are read and dropped.
            if (::poll(&waiting, 1, 10) > 0 && ::recv(socket, &byte, 1, MSG_DONTWAIT) == 0) {
                const std::lock_guard<std::mutex> lock(mLock);
                ++mHangUps;
                break;
            }
        }
        break;
    case Behaviour::Truncate:
        // Promises the full length but closes after half: a 7-byte file sends 3 bytes.
        SendAll(socket, "HTTP/1.0 200 OK\r\n" + length + "\r\n" + body.substr(0, body.size() / 2));
        break;
    case Behaviour::ExtraBytes:
        // No Content-Length here, so only the closing of the connection marks the end of the body.
        SendAll(socket, "HTTP/1.0 200 OK\r\n\r\n" + body + std::string(4096, 'x'));
        break;
    case Behaviour::NotFound:
        break;
    case Behaviour::Paced:
        SendAll(socket, "HTTP/1.0 200 OK\r\n" + length + "\r\n" + body.substr(0, body.size() / 2));
        for (int waited = 0; waited < kPacedPauseMs && !mStopping.load(); waited += 10)
            ::poll(nullptr, 0, 10);
        SendAll(socket, body.substr(body.size() / 2));
        break;
    case Behaviour::Held: {
        std::size_t sent = body.size() / 2;
        SendAll(socket, "HTTP/1.0 200 OK\r\n" + length + "\r\n" + body.substr(0, sent));
        const auto start = std::chrono::steady_clock::now();
        auto nextByte = start + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kHeldLimitMs) &&
               !mStopping.load() && !(release && release())) {
            // Trickles a byte every 500 ms but keeps the last one back, so the download cannot
            // complete before the release, the time limit or a stop. A 10-byte file sends 5 bytes,
            // then 4 single ones, and holds the tenth.
            if (std::chrono::steady_clock::now() >= nextByte && sent + 1 < body.size()) {
                SendAll(socket, body.substr(sent++, 1));
                nextByte += std::chrono::milliseconds(500);
            }
            ::poll(nullptr, 0, 10);
        }
        SendAll(socket, body.substr(sent));
        break;
    }
    }
}

} // namespace ZephTest
