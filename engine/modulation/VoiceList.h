#pragma once

#include <array>
#include <cstdint>

namespace Kestova::Processor {

// A fixed list of voice numbers, each at most once, in the order they were added; a full list
// drops new voices. Engine thread only.
template <std::uint32_t Capacity>
struct BoundedVoiceList
{
    static constexpr std::uint32_t kCapacity = Capacity;

    void Add(std::uint32_t v)
    {
        if (count >= kCapacity || v > 0xFF || Contains(v))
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

// The synthesizer's list of sounding voices, in the order they started. Written by the voice
// allocation, read once per block by the modulation section. Voice numbers beyond the 16 voices
// are ignored.
struct VoiceList : BoundedVoiceList<16>
{
    void Add(std::uint32_t v)
    {
        if (v < kCapacity)
            BoundedVoiceList::Add(v);
    }
};

} // namespace Kestova::Processor
