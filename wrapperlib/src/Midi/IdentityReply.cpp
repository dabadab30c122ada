/*
 * Validates a MIDI identity reply byte by byte and keeps the first one that arrives, so that one
 * thread can deliver messages while another polls for the verdict.
 */
#include "wrapperlib/src/Midi/IdentityReply.h"

#include "basictools/log/LogForms.h"

namespace Kestova::WrapperLib {

IdentityReply CheckIdentityReply(const std::uint8_t* bytes, std::size_t count, const IdentityExpectation& expected)
{
    IdentityReply reply;
    // The null and length tests come first because || stops at the first hit; with at least 15
    // bytes, the fixed offsets up to 11 read below are in range. Byte 2, the device id, may have
    // any value here.
    if (bytes == nullptr || count < kMinIdentityReplyBytes || bytes[0] != 0xF0 || bytes[1] != 0x7E || bytes[3] != 0x06
        || bytes[4] != 0x02 || bytes[count - 1] != 0xF7)
        return reply;
    KLOG_WHEN_ENABLED("midi", LOG_NOTICE, "Device info : ", int{bytes[8]}, " ", int{bytes[9]}, " ", int{bytes[10]}, " ",
                      int{bytes[11]});
    const bool ours = bytes[5] == expected.manufacturer[0] && bytes[6] == expected.manufacturer[1]
                      && bytes[7] == expected.manufacturer[2] && bytes[8] == expected.family[0]
                      && bytes[9] == expected.family[1] && bytes[10] == expected.model[0] && bytes[11] == expected.model[1];
    reply.verdict = ours ? IdentityVerdict::kOurProduct : IdentityVerdict::kForeignProduct;
    // Masked to seven bits, an accepted id is at most 0x7F and cannot be mistaken for the 0xFF
    // given to a foreign product.
    reply.deviceId = ours ? static_cast<std::uint8_t>(bytes[2] & 0x7F) : 0xFF;
    return reply;
}

void IdentityProbe::OnMessage(const std::uint8_t* bytes, std::size_t count)
{
    if (HasResponded())
        return;
    const IdentityReply reply = CheckIdentityReply(bytes, count, mExpected);
    if (reply.verdict == IdentityVerdict::kNotAReply)
        return;
    mVerdict.store(static_cast<std::uint8_t>(reply.verdict), std::memory_order_relaxed);
    mDeviceId.store(reply.deviceId, std::memory_order_relaxed);
    mResponded.store(true, std::memory_order_release);
}

IdentityReply IdentityProbe::GetReply() const
{
    return {static_cast<IdentityVerdict>(mVerdict.load(std::memory_order_relaxed)),
            mDeviceId.load(std::memory_order_relaxed)};
}

} // namespace Kestova::WrapperLib
