#pragma once

// The MIDI standard's identity request and the check of a device's reply, by which a known
// keyboard is told apart from the other devices on its ports. The reply comes from outside: its
// length and framing are checked before any byte is read.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Kestova::WrapperLib {

// Universal non-real-time, "all call" device id.
inline constexpr std::array<std::uint8_t, 6> kIdentityRequest{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
// F0 7E id 06 02, the manufacturer id (3), family (2) and model (2) codes, at least two
// version bytes, F7.
inline constexpr std::size_t kMinIdentityReplyBytes = 15;
inline constexpr std::uint8_t kAllCallDeviceId = 0x7F;

struct IdentityExpectation
{
    std::array<std::uint8_t, 3> manufacturer{};
    std::array<std::uint8_t, 2> family{}; // least significant byte first
    std::array<std::uint8_t, 2> model{};
};

enum class IdentityVerdict
{
    kNotAReply,      // anything else (too short, not an identity reply, not closed by F7)
    kForeignProduct, // another maker's or another model's reply
    kOurProduct,     // deviceId holds the answering device id
};

struct IdentityReply
{
    IdentityVerdict verdict = IdentityVerdict::kNotAReply;
    std::uint8_t deviceId = 0;
};

IdentityReply CheckIdentityReply(const std::uint8_t* bytes, std::size_t count, const IdentityExpectation& expected);

// What one probe of one device waits for: the first reply, written on the MIDI input thread
// and polled on the detecting thread (the result is published before the flag).
class IdentityProbe
{
public:
    explicit IdentityProbe(const IdentityExpectation& expected) : mExpected(expected) {}

    void Reset() { mResponded.store(false, std::memory_order_release); }
    // Input thread. Messages that are not identity replies are ignored; so is anything after
    // the first reply.
    void OnMessage(const std::uint8_t* bytes, std::size_t count);
    bool HasResponded() const { return mResponded.load(std::memory_order_acquire); }
    // Valid once HasResponded().
    IdentityReply GetReply() const;

private:
    IdentityExpectation mExpected;
    std::atomic<bool> mResponded{false};
    std::atomic<std::uint8_t> mVerdict{0};
    std::atomic<std::uint8_t> mDeviceId{0};
};

} // namespace Kestova::WrapperLib
