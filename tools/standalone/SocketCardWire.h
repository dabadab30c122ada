#pragma once

// The wire of a socket card: a sound card that another program of the same user plays the part
// of, reached over a Unix-domain SOCK_SEQPACKET socket (message boundaries kept). The card is the
// server and keeps the clock: it asks for each block of sound and may send MIDI from its input
// port. Every message starts with a four-letter kind; numbers are 32-bit little-endian.
//
//   host -> card  "INFO"                               what the card offers
//   card -> host  "CAPS" n rate*n m block*m           rates (8000-384000 Hz), blocks (16-4096)
//   host -> card  "OPEN" rate block                    play at this rate and block
//   card -> host  "OKAY" | "FAIL" text                 text: the reason, up to kMaxText bytes
//   card -> host  "PULL"                               the next block, please
//   host -> card  "DATA" frames left/right*frames      32-bit floats, interleaved
//   card -> host  "MIDI" bytes                         one channel message (2 or 3 bytes)
//
// Anything else, or a message of the wrong size, is malformed: the host closes the card. Header
// only and free of JUCE, so that a test can be the card.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Zeph::Standalone::SocketCard {

inline constexpr std::size_t kMaxMessage = 64 * 1024;
inline constexpr std::size_t kMaxChoices = 32;
inline constexpr std::size_t kMaxText = 200;
inline constexpr std::uint32_t kMinRate = 8000;
inline constexpr std::uint32_t kMaxRate = 384000;
inline constexpr std::uint32_t kMinBlock = 16;
inline constexpr std::uint32_t kMaxBlock = 4096;
inline constexpr int kChannels = 2;

inline void PutWord(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline std::uint32_t GetWord(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 | static_cast<std::uint32_t>(at[2]) << 16
           | static_cast<std::uint32_t>(at[3]) << 24;
}

inline std::vector<std::uint8_t> Message(std::string_view kind)
{
    return std::vector<std::uint8_t>(kind.begin(), kind.begin() + 4);
}

inline bool IsKind(const std::uint8_t* data, std::size_t size, std::string_view kind)
{
    return size >= 4 && std::memcmp(data, kind.data(), 4) == 0;
}

// The CAPS answer: false when malformed (sizes, counts, values out of range).
inline bool ReadCaps(const std::uint8_t* data, std::size_t size, std::vector<std::uint32_t>& rates,
                     std::vector<std::uint32_t>& blocks)
{
    rates.clear();
    blocks.clear();
    if (!IsKind(data, size, "CAPS") || size < 12)
        return false;
    std::size_t at = 4;
    const auto list = [&](std::vector<std::uint32_t>& into, std::uint32_t low, std::uint32_t high) {
        if (at + 4 > size)
            return false;
        const std::uint32_t count = GetWord(data + at);
        at += 4;
        if (count < 1 || count > kMaxChoices || at + 4 * std::size_t{count} > size)
            return false;
        for (std::uint32_t k = 0; k < count; ++k, at += 4) {
            const std::uint32_t value = GetWord(data + at);
            if (value < low || value > high)
                return false;
            into.push_back(value);
        }
        return true;
    };
    return list(rates, kMinRate, kMaxRate) && list(blocks, kMinBlock, kMaxBlock) && at == size;
}

// A MIDI message's byte count from its status (0 for what a socket card may not send: system
// messages, data bytes as status).
inline int ChannelMessageSize(std::uint8_t status)
{
    if (status < 0x80 || status >= 0xF0)
        return 0;
    const int kind = status >> 4;
    return kind == 0xC || kind == 0xD ? 2 : 3;
}

} // namespace Zeph::Standalone::SocketCard
