#pragma once

#include <array>
#include <cstdint>

namespace Kestova::Processor {

// The synthesizer's list of sounding voices, in the order they started. Written by the voice
// allocation, read once per block by the modulation section; both on the engine thread.
struct VoiceList
{
    static constexpr std::uint32_t kCapacity = 16;

    // A voice already listed or beyond the capacity is ignored.
    void Add(std::uint32_t v)
    {
        if (v >= kCapacity || Contains(v))
            return;
        voices[count++] = static_cast<std::uint8_t>(v);
    }
    void Remove(std::uint32_t v)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (voices[i] != v)
                continue;
            for (std::uint32_t j = i + 1; j < count; ++j)
                voices[j - 1] = voices[j];
            --count;
            return;
        }
    }
    bool Contains(std::uint32_t v) const
    {
        for (std::uint32_t i = 0; i < count; ++i)
            if (voices[i] == v)
                return true;
        return false;
    }
    void Clear() { count = 0; }
    const std::uint8_t* begin() const { return voices.data(); }
    const std::uint8_t* end() const { return voices.data() + count; }

    std::array<std::uint8_t, kCapacity> voices{};
    std::uint32_t count = 0;
};

} // namespace Kestova::Processor
