#pragma once

#include "engine/modulation/VoiceList.h"
#include "engine/framework/EventQueue.h"

#include <array>
#include <cstdint>

namespace Kestova::Processor {

// A key as the note path carries it.
struct NoteEntry
{
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
};

// An ordered list of at most N keys, one entry per note number. A full list drops new keys.
template <std::uint32_t N>
struct NoteEntryList
{
    std::array<NoteEntry, N> entries{};
    std::uint32_t count = 0;

    std::int32_t Find(std::uint8_t note) const
    {
        for (std::uint32_t i = 0; i < count; ++i)
            if (entries[i].note == note)
                return static_cast<std::int32_t>(i);
        return -1;
    }
    bool Contains(std::uint8_t note) const { return Find(note) >= 0; }
    // Appends unless the note is already listed or the list is full.
    void Add(const NoteEntry& entry)
    {
        if (count >= N || Contains(entry.note))
            return;
        entries[count++] = entry;
    }
    void Remove(std::uint8_t note)
    {
        const std::int32_t at = Find(note);
        if (at < 0)
            return;
        for (std::uint32_t i = static_cast<std::uint32_t>(at) + 1; i < count; ++i)
            entries[i - 1] = entries[i];
        --count;
    }
    void Clear() { count = 0; }
    const NoteEntry* begin() const { return entries.data(); }
    const NoteEntry* end() const { return entries.data() + count; }
};

// Semitone intervals 1..12, each held at most once: the list can never hold more than 12, so an
// interval asked for twice in one block (chord switched off together with one of its keys) is
// kept once and the list cannot overflow.
struct IntervalList
{
    static constexpr std::uint32_t kCapacity = 12;

    std::array<std::uint8_t, kCapacity> intervals{};
    std::uint32_t count = 0;

    bool Contains(std::uint8_t interval) const
    {
        for (std::uint32_t i = 0; i < count; ++i)
            if (intervals[i] == interval)
                return true;
        return false;
    }
    // Ignores intervals outside 1..12 and intervals already held.
    void Add(std::uint8_t interval)
    {
        if (interval < 1 || interval > kCapacity || Contains(interval) || count >= kCapacity)
            return;
        intervals[count++] = interval;
    }
    void Remove(std::uint8_t interval)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (intervals[i] != interval)
                continue;
            for (std::uint32_t j = i + 1; j < count; ++j)
                intervals[j - 1] = intervals[j];
            --count;
            return;
        }
    }
    void Clear() { count = 0; }
    const std::uint8_t* begin() const { return intervals.data(); }
    const std::uint8_t* end() const { return intervals.data() + count; }
};

// The voices that play notes of one MIDI channel, for per-channel (MPE) bends. Holds each voice
// at most once and at most 32 entries; a full list drops new voices.
using ChannelVoiceList = BoundedVoiceList<32>;

// One voice's note state.
struct VoiceRecord
{
    enum State : std::uint8_t { kFree = 0, kPlaying = 1, kBeingStolen = 2 };

    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    // A note waits for this voice's fade: its own flag, so that note 0 can wait too, and its
    // own channel, so that it restarts on the channel it was played on.
    bool hasPending = false;
    std::uint8_t pendingNote = 0;
    std::uint8_t pendingVelocity = 0;
    std::uint8_t pendingChannel = 0;
    std::uint8_t state = kFree;
    std::uint64_t startStamp = 1;
};

// The note side of a synthesizer of V voices: held keys, chord memory and voice records. The
// two virtual operations are the note entry points the voice allocation implements. Engine
// thread only; nothing allocates.
template <std::uint32_t V>
class INoteUtils
{
public:
    static constexpr std::uint32_t kVoiceCount = V;
    static constexpr std::uint32_t kMaxHeldNotes = 120;

    virtual ~INoteUtils() = default;

    virtual void NoteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t channel) = 0;
    // force: no hand-over to a held key; repeat: release every matching voice, not the first.
    virtual void NoteOff(std::uint8_t note, bool force, bool repeat) = 0;

    // Expands the block's note events by the chord intervals (while chord memory is on) and
    // releases the notes of intervals switched off since the last block. Only the events the
    // block brought are expanded: the notes it appends are never expanded again.
    void ApplyChordMemory(dsp::EventQueue& queue)
    {
        if (mChordOn) {
            const std::uint32_t incoming = queue.Size();
            for (std::uint32_t k = 0; k < incoming; ++k) {
                const dsp::QueuedEvent event = queue[k];
                const std::uint8_t kind = event.mStatus & 0xF0;
                if (kind != 0x80 && kind != 0x90)
                    continue;
                const NoteEntry key{event.mData1, static_cast<std::uint8_t>(event.mData2 & 0x7F),
                                    static_cast<std::uint8_t>(event.mStatus & 0x0F)};
                const bool on = kind == 0x90 && event.mData2 != 0;
                if (on)
                    mChordSources.Add(key);
                else
                    mChordSources.Remove(key.note);
                for (const std::uint8_t interval : mChordIntervals)
                    AppendNote(queue, on, key, interval);
            }
        }
        for (const NoteEntry& source : mChordSources)
            for (const std::uint8_t interval : mRemovedIntervals)
                AppendNote(queue, false, source, interval);
        mRemovedIntervals.Clear();
    }

    const NoteEntryList<kMaxHeldNotes>& HeldNotes() const { return mHeld; }
    const NoteEntryList<kMaxHeldNotes>& ChordSources() const { return mChordSources; }
    const IntervalList& ChordIntervals() const { return mChordIntervals; }
    const IntervalList& RemovedIntervals() const { return mRemovedIntervals; }
    const VoiceRecord& Voice(std::uint32_t v) const { return mVoices[v]; }
    const ChannelVoiceList& ChannelVoices(std::uint32_t channel) const { return mChannelVoices[channel & 0x0F]; }
    std::uint64_t BlockCounter() const { return mBlockCounter; }
    bool IsChordOn() const { return mChordOn; }

protected:
    static void AppendNote(dsp::EventQueue& queue, bool on, const NoteEntry& source, std::uint8_t interval)
    {
        const std::uint32_t note = source.note + interval;
        if (note > 127 || queue.IsFull())
            return;
        queue.PushMidi(static_cast<std::uint8_t>((on ? 0x90 : 0x80) | (source.channel & 0x0F)),
                       static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(source.velocity & 0x7F));
    }

    NoteEntryList<kMaxHeldNotes> mHeld;
    NoteEntryList<kMaxHeldNotes> mChordSources;
    std::array<VoiceRecord, V> mVoices{};
    std::array<ChannelVoiceList, 16> mChannelVoices{};
    std::uint64_t mBlockCounter = 1;
    bool mChordOn = false;
    IntervalList mChordIntervals;
    IntervalList mRemovedIntervals;
};

} // namespace Kestova::Processor
