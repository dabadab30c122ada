/*
 * Builds the three kinds of frame and takes them apart again in two steps on one stream:
 * ParseFrameHeader consumes the header up to the colon before the payload, and ReadPayload takes
 * whatever follows. ReadPayload must therefore come second, and only after the header was
 * accepted.
 */
#include "ipc/src/Frame.h"

namespace Kestova::IPC {

const IPCErrorCode& IPCErrorCode::Success()
{
    static const IPCErrorCode success(NoError);
    return success;
}

std::string RequestFrame(const std::string& source, bool replyWanted, const std::string& payload)
{
    return std::string(kSourceKey) + ":" + source + "\n" + kReplyKey + ":" + (replyWanted ? "1" : "0") + "\n" + kMessageKey
           + ":" + payload;
}

std::string ReplyFrame(const std::string& source, const std::string& payload)
{
    return std::string(kSourceKey) + ":" + source + "\n" + kMessageKey + ":" + payload;
}

std::string NotificationFrame(const std::string& source, const std::string& payload)
{
    return std::string(kSourceKey) + ":" + source + "\n" + kNotificationKey + ":" + payload;
}

bool ParseFrameHeader(std::istream& in, std::string& name, bool& replyWanted, bool& isNotification)
{
    name.clear();
    replyWanted = false;
    isNotification = false;
    std::string line;
    std::getline(in, line);
    // The bound of 7 covers the key and its separator: "source:" gives an empty name, while a bare
    // "source" would make substr(7) throw.
    if (line.size() < 7 || line.compare(0, 6, kSourceKey) != 0)
        return false;
    name = line.substr(7);
    std::string key;
    if (!std::getline(in, key, ':'))
        return false;
    if (key == kReplyKey) {
        std::string value;
        std::getline(in, value);
        if (value == "1")
            replyWanted = true;
        else if (value != "0")
            return false;
        if (!std::getline(in, key, ':'))
            return false;
    }
    if (key == kNotificationKey) {
        isNotification = true;
        return true;
    }
    return key == kMessageKey;
}

std::string ReadPayload(std::istream& in)
{
    std::string payload;
    std::string line;
    while (std::getline(in, line)) {
        // The lines "", "a", "", "b" give "a\n\nb": the leading empty one adds nothing.
        if (!payload.empty())
            payload += '\n';
        payload += line;
    }
    return payload;
}

} // namespace Kestova::IPC
