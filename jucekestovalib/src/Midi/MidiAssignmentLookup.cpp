/*
 * Packs a controller assignment into one 64-bit word and keeps such a word for each key in an
 * array of atomics; Store packs and publishes with release order, Load reads with acquire order
 * and unpacks, so a reader gets the fields of one entry together and not a mix of two.
 */
#include "jucekestovalib/src/Midi/MidiAssignmentLookup.h"

namespace Kestova::JuceKestovaLib {

// Bits 0-31 parameter, 32-39 minimum, 40-47 maximum, 48 relative, 49-51 takeover mode.
std::uint64_t MidiAssignmentLookup::Pack(const MidiAssignmentLookupEntry& entry) noexcept
{
    // The step through uint32_t keeps a paramId of -1 at 0xFFFFFFFF; widened directly it would
    // sign-extend and set the bits above 31 that hold the other fields.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(entry.paramId)) |
           (static_cast<std::uint64_t>(entry.min) << 32) | (static_cast<std::uint64_t>(entry.max) << 40) |
           (static_cast<std::uint64_t>(entry.relative ? 1 : 0) << 48) |
           (static_cast<std::uint64_t>(entry.takeoverMode & 7u) << 49);
}

MidiAssignmentLookupEntry MidiAssignmentLookup::Unpack(std::uint64_t word) noexcept
{
    MidiAssignmentLookupEntry entry;
    entry.paramId = static_cast<std::int32_t>(static_cast<std::uint32_t>(word & 0xFFFFFFFFu));
    entry.min = static_cast<std::uint8_t>((word >> 32) & 0xFFu);
    entry.max = static_cast<std::uint8_t>((word >> 40) & 0xFFu);
    entry.relative = ((word >> 48) & 1u) != 0;
    entry.takeoverMode = static_cast<std::uint8_t>((word >> 49) & 7u);
    return entry;
}

MidiAssignmentLookup::MidiAssignmentLookup()
{
    const std::uint64_t unassigned = Pack(MidiAssignmentLookupEntry{});
    for (std::atomic<std::uint64_t>& word : mWords)
        word.store(unassigned, std::memory_order_relaxed);
}

bool MidiAssignmentLookup::Store(std::int32_t key, const MidiAssignmentLookupEntry& entry) noexcept
{
    if (key < 0 || key >= kSize)
        return false;
    const std::uint64_t word = Pack(entry);
    std::atomic<std::uint64_t>& slot = mWords[static_cast<std::size_t>(key)];
    // Relaxed order is enough for this comparison, which uses nothing but the word itself.
    if (slot.load(std::memory_order_relaxed) == word)
        return false;
    slot.store(word, std::memory_order_release);
    return true;
}

MidiAssignmentLookupEntry MidiAssignmentLookup::Load(std::int32_t key) const noexcept
{
    return Unpack(mWords[static_cast<std::size_t>(key)].load(std::memory_order_acquire));
}

} // namespace Kestova::JuceKestovaLib
