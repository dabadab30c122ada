#pragma once

#include <array>
#include <cstdint>

namespace Kestova::dsp {

// One key or note of the arpeggiator. In the playing list `arrival` holds the note number of
// the held key the note was derived from and `gate` the remaining length in steps; elsewhere
// `arrival` is the key's arrival number and `gate` is 0.
struct ArpNote
{
    std::uint8_t note = 0; // may exceed 127 in the expanded list (octave copies)
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0; // low 4 bits of the status byte
    std::int32_t arrival = 0;
    float gate = 0.0f;
};

// A fixed list of at most 128 notes in insertion order. Never allocates; a full list ignores
// further additions. Removed and emptied places are cleared, so stale entries never show.
class ArpNoteList
{
public:
    static constexpr std::uint32_t kCapacity = 128;

    std::uint32_t Count() const { return mCount; }
    bool Empty() const { return mCount == 0; }
    bool Full() const { return mCount >= kCapacity; }
    ArpNote& operator[](std::uint32_t position) { return mEntries[position]; }
    const ArpNote& operator[](std::uint32_t position) const { return mEntries[position]; }

    // Answers false, and drops the note, when the list is full.
    bool Add(const ArpNote& entry)
    {
        if (Full())
            return false;
        mEntries[mCount++] = entry;
        return true;
    }

    // Moves the later entries down one place; a position at or beyond the count removes nothing.
    void RemoveAt(std::uint32_t position)
    {
        if (position >= mCount)
            return;
        for (std::uint32_t i = position; i + 1 < mCount; ++i)
            mEntries[i] = mEntries[i + 1];
        mEntries[mCount - 1] = ArpNote{};
        --mCount;
    }

    void Clear()
    {
        for (std::uint32_t i = 0; i < mCount; ++i)
            mEntries[i] = ArpNote{};
        mCount = 0;
    }

    // Position of the first entry with this note and channel, or Count() when there is none.
    std::uint32_t Find(std::uint8_t note, std::uint8_t channel) const
    {
        std::uint32_t i = 0;
        while (i < mCount && !(mEntries[i].note == note && mEntries[i].channel == channel))
            ++i;
        return i;
    }

    // Same, also matching the arrival number.
    std::uint32_t Find(std::uint8_t note, std::uint8_t channel, std::int32_t arrival) const
    {
        std::uint32_t i = 0;
        while (i < mCount && !(mEntries[i].note == note && mEntries[i].channel == channel &&
                               mEntries[i].arrival == arrival))
            ++i;
        return i;
    }

private:
    std::array<ArpNote, kCapacity> mEntries{};
    std::uint32_t mCount = 0;
};

} // namespace Kestova::dsp
