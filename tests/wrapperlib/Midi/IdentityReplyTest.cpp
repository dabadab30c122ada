// A device's identity reply, checked before a byte of it is read: short, foreign, other model,
// our model, "all call" id; and a probe taking only the first reply, from another thread.

#include "tests/wrapperlib/Midi/MidiTestSupport.h"

#include "wrapperlib/src/Midi/IdentityReply.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using namespace MidiTest;

const IdentityExpectation kTessel{{0x7D, 0x5A, 0x50}, {0x12, 0x01}, {0x34, 0x00}};

Bytes IdentityReplyBytes(std::uint8_t id, std::uint8_t family0 = 0x12)
{
    return {0xF0, 0x7E, id, 0x06, 0x02, 0x7D, 0x5A, 0x50, family0, 0x01, 0x34, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF7};
}

TEST(IdentityReply, EveryReplyIsCheckedBeforeItsBytesAreRead)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        IdentityVerdict verdict;
        std::uint8_t id;
    };
    Bytes foreign = IdentityReplyBytes(0x10);
    foreign[5] = 0x41;
    Bytes noF7 = IdentityReplyBytes(0x10);
    noF7.back() = 0x00;
    Bytes request(kIdentityRequest.begin(), kIdentityRequest.end());
    const Bytes full = IdentityReplyBytes(0x10);
    Bytes shortest(full.begin(), full.begin() + 14);
    shortest.push_back(0xF7);
    // 14 bytes, closed by F7: one version byte short.
    Bytes fourteen(full.begin(), full.begin() + 13);
    fourteen.push_back(0xF7);
    Bytes notUniversal = IdentityReplyBytes(0x10);
    notUniversal[1] = 0x7D;
    Bytes notGeneralInfo = IdentityReplyBytes(0x10);
    notGeneralInfo[3] = 0x07;
    const Case cases[] = {
        {"our keyboard", IdentityReplyBytes(0x10), IdentityVerdict::kOurProduct, 0x10},
        {"the all-call id", IdentityReplyBytes(0x7F), IdentityVerdict::kOurProduct, 0x7F},
        {"the 15-byte minimum", shortest, IdentityVerdict::kOurProduct, 0x10},
        {"another maker", foreign, IdentityVerdict::kForeignProduct, 0xFF},
        {"another model", IdentityReplyBytes(0x10, 0x13), IdentityVerdict::kForeignProduct, 0xFF},
        {"a 5-byte reply", {0xF0, 0x7E, 0x10, 0x06, 0x02}, IdentityVerdict::kNotAReply, 0},
        {"14 bytes", fourteen, IdentityVerdict::kNotAReply, 0},
        {"not closed by F7", noF7, IdentityVerdict::kNotAReply, 0},
        {"the request itself", request, IdentityVerdict::kNotAReply, 0},
        {"not universal non-real-time", notUniversal, IdentityVerdict::kNotAReply, 0},
        {"not general information", notGeneralInfo, IdentityVerdict::kNotAReply, 0},
        {"nothing", {}, IdentityVerdict::kNotAReply, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly as long as the reply, so that a read past it is an error under AddressSanitizer.
        const auto copy = std::make_unique<std::uint8_t[]>(c.bytes.size() + (c.bytes.empty() ? 1 : 0));
        std::copy(c.bytes.begin(), c.bytes.end(), copy.get());
        const IdentityReply reply = CheckIdentityReply(copy.get(), c.bytes.size(), kTessel);
        EXPECT_EQ(reply.verdict, c.verdict);
        EXPECT_EQ(reply.deviceId, c.id);
    }
}

TEST(IdentityReply, AProbeAnsweredByAFakeDeviceTakesTheFirstReplyOnly)
{
    FakeMidiPorts ports;
    ports.outputs = {"Keys"};
    ports.inputs = {"Keys"};
    ports.responder = [](std::size_t, const Bytes& sent) -> std::vector<Bytes> {
        if (sent == Bytes(kIdentityRequest.begin(), kIdentityRequest.end()))
            return {{0xF0, 0x7E, 0x10, 0x06, 0x02}, IdentityReplyBytes(0x22), IdentityReplyBytes(0x7F)};
        return {};
    };
    IdentityProbe probe(kTessel);
    const auto input = ports.OpenInput(0, [&](const juce::MidiMessage& message) {
        probe.OnMessage(message.getRawData(), static_cast<std::size_t>(message.getRawDataSize()));
    });
    ASSERT_NE(input, nullptr);
    const auto output = ports.OpenOutput(0);
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(probe.HasResponded());
    std::thread device([&] { output->Send(kIdentityRequest.data(), kIdentityRequest.size()); });
    device.join();
    ASSERT_TRUE(probe.HasResponded()) << "the short reply was passed over";
    EXPECT_EQ(probe.GetReply().verdict, IdentityVerdict::kOurProduct);
    EXPECT_EQ(probe.GetReply().deviceId, 0x22) << "the first reply counts";
    EXPECT_EQ(ports.SentBytes(), (std::vector<Bytes>{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}}));
}

} // namespace
