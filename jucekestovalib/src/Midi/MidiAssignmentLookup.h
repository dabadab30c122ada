#pragma once

// What each of the 2080 controller keys drives, as one 64-bit word per key, so the audio thread
// reads an assignment whole with one atomic load while the message thread rewrites the table:
// no lock, no allocation, no hash table that may be rehashing under the reader.

#include "jucekestovalib/src/Midi/MidiAssignmentConfig.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace Kestova::JuceKestovaLib {

struct MidiAssignmentLookupEntry
{
    std::int32_t paramId = -1;
    std::uint8_t min = 0;   // controller steps
    std::uint8_t max = 127; // controller steps
    bool relative = false;
    std::uint8_t takeoverMode = 0; // 0..5

    bool operator==(const MidiAssignmentLookupEntry&) const = default;
};

class MidiAssignmentLookup
{
public:
    static constexpr std::int32_t kSize = MidiAssignmentConfig::kNbAssignableControllers;
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

    MidiAssignmentLookup();

    // Message thread. Answers whether the word changed.
    bool Store(std::int32_t key, const MidiAssignmentLookupEntry& entry) noexcept;
    // Any thread; `key` in 0..kSize-1.
    MidiAssignmentLookupEntry Load(std::int32_t key) const noexcept;

private:
    static std::uint64_t Pack(const MidiAssignmentLookupEntry& entry) noexcept;
    static MidiAssignmentLookupEntry Unpack(std::uint64_t word) noexcept;

    std::array<std::atomic<std::uint64_t>, kSize> mWords;
};

} // namespace Kestova::JuceKestovaLib
