#pragma once

// The console's message server as its users see it, whatever carries the frames: sessions (one
// per connected client) that may reply to the message they brought, notifications sent later to a
// session, and messages posted locally. The transport on this system is SeqPacketServer.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kestova::IPC {

class IMessageServer
{
public:
    class Session
    {
    public:
        virtual ~Session() = default;
        // Answers the session's last message when it asked for a reply (once); false otherwise.
        virtual bool Reply(const std::string& text) = 0;
        virtual bool IsValid() const = 0;
        virtual std::string GetSource() const = 0;
        virtual std::int64_t GetId() const = 0;
    };

    // The peer of a locally posted message: it cannot be answered.
    class DummySession : public Session
    {
    public:
        explicit DummySession(std::string source) : mSource(std::move(source)) {}
        bool Reply(const std::string&) override { return false; }
        bool IsValid() const override { return false; }
        std::string GetSource() const override { return mSource; }
        std::int64_t GetId() const override { return -1; }

    private:
        std::string mSource;
    };

    // (session, payload, reply wanted); called on the server's loop thread, one at a time.
    using Handler = std::function<void(std::shared_ptr<Session>, const std::string&, bool)>;

    explicit IMessageServer(std::string name) : mName(std::move(name)) {}
    virtual ~IMessageServer() = default;
    const std::string& GetName() const { return mName; }

    // Starts serving; false (logged) when the server cannot listen (another server of the name
    // runs, the folder is unsafe). Nothing happens when it runs already.
    virtual bool Start(Handler handler) = 0;
    virtual bool IsRunning() const = 0;
    // Returns once the loop has closed every session (the running handler call finishes first).
    virtual void Stop() = 0;
    // A notification for a session, sent once the session has had a reply and waits for none.
    virtual void Send(std::weak_ptr<Session> session, const std::string& text) = 0;
    virtual bool HasPendingSends() const = 0;
    virtual bool IsListening() const = 0;
    // A message handed to the handler from the loop thread, with a DummySession (ignored while
    // the server is stopped).
    virtual void Post(const std::string& source, const std::string& text) = 0;

private:
    std::string mName;
};

} // namespace Kestova::IPC
