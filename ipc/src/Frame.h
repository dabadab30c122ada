#pragma once

// The frames the console's server and its clients exchange, one per socket message (no length
// field, no terminator): a request "source:<name>\nreply:<0|1>\nmessage:<payload>", a reply
// "source:<name>\nmessage:<payload>" and a notification "source:<name>\nnotif:<payload>". The
// payload runs to the end of the frame and may hold line feeds. Also the result code every
// operation of the library returns.

#include <cstdint>
#include <istream>
#include <string>

namespace Kestova::IPC {

class IPCErrorCode
{
public:
    enum Code : std::int32_t
    {
        NoError = 0,
        GeneralError = 1,
        IOError = 2,
        Timeout = 3,
        Busy = 4,
        NoPendingRequest = 5,
        BadFrame = 6,
    };
    IPCErrorCode() = default;
    explicit IPCErrorCode(std::int32_t code) : mCode(code) {}
    virtual ~IPCErrorCode() = default;
    IPCErrorCode(const IPCErrorCode&) = default;
    IPCErrorCode& operator=(const IPCErrorCode&) = default;

    std::int32_t mCode = GeneralError;
    std::string mMessage;

    bool Ok() const { return mCode == NoError; }
    static const IPCErrorCode& Success();
};

inline constexpr const char* kSourceKey = "source";
inline constexpr const char* kReplyKey = "reply";
inline constexpr const char* kMessageKey = "message";
inline constexpr const char* kNotificationKey = "notif";

// The reply a server that serves as many sessions as it may gives a client it cannot take (the
// server closes the connection after it).
inline constexpr const char* kServerBusyReply =
    "Error: the console is busy: it serves as many clients as it may; try again later.";

std::string RequestFrame(const std::string& source, bool replyWanted, const std::string& payload);
std::string ReplyFrame(const std::string& source, const std::string& payload);
std::string NotificationFrame(const std::string& source, const std::string& payload);

// Reads a frame's header and leaves `in` at the payload's first byte; false when refused (the
// first line is not "source" + one character + the name; a reply value other than 0 or 1; a key
// other than reply, message or notif).
bool ParseFrameHeader(std::istream& in, std::string& name, bool& replyWanted, bool& isNotification);
// The payload: the rest's lines joined by LF (empty lines before the first non-empty one and one
// LF at the very end dropped).
std::string ReadPayload(std::istream& in);

} // namespace Kestova::IPC
