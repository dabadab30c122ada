#pragma once

#include "basictools/memory/ResidentMemory.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Kestova::dsp {

// Ring buffer of float samples under every delay-based effect. y(k) below is the sample written
// k writes ago: y(1) the newest, y(0) the sample at the write position (the oldest, about to be
// overwritten). Only Resize allocates; reads and writes are audio-thread safe and never allocate
// (a large ring's zero pages become resident as the writes first reach them).
class DelayLine
{
public:
    enum ReadType : std::int32_t {
        kReadNone = 0, // y(D); also every type outside 0..3
        kReadLinear = 1,
        kReadPolynomial = 2, // fifth-order polynomial through y(D-1) .. y(D+2)
        kReadAllpass = 3, // stateful first-order allpass: one reader, once per sample
    };

    DelayLine() = default;
    virtual ~DelayLine() = default;
    // Copies take a ring of their own (allocating: never on the audio thread).
    DelayLine(const DelayLine& other);
    DelayLine& operator=(const DelayLine& other);
    DelayLine(DelayLine&&) noexcept = default;
    DelayLine& operator=(DelayLine&&) noexcept = default;

    // n samples, all zero, write position and allpass state 0. A negative n (or 0) gives an empty
    // line and releases the ring. A length the ring already holds keeps it and clears what was
    // written, so a second set-up at the same or a lower rate touches no new memory; a longer one
    // releases the old ring before the new one is taken (the peak is the larger, not the sum).
    void Resize(std::int32_t n);
    // A line on demand takes no ring in Resize: it notes the length it wants and keeps a ring it
    // already holds only when that is long enough (else releases it). Until a ring is adopted it
    // is an empty line: it reads 0 and drops its writes. Its owner provides the ring off the audio
    // thread and hands it over (see EffectSlotMemory).
    void SetOnDemand(bool onDemand) { mOnDemand = onDemand; }
    bool IsOnDemand() const { return mOnDemand; }
    // The length the last Resize asked for, whether or not the line holds a ring for it.
    std::uint32_t GetWantedLength() const { return mWanted; }
    bool IsBacked() const { return mLength == mWanted; }
    // Takes `ring` (all zero, `capacity` samples, at least the wanted length) as a line without a
    // ring: the line is then as Resize leaves it. Audio-thread safe: nothing is allocated or cleared.
    void Adopt(ResidentFloats ring, std::uint32_t capacity);
    // Gives up the ring (its samples as they are) and becomes an empty line that still wants its
    // length; `capacity` receives the ring's size. Audio-thread safe: the ring is released by
    // whoever receives it.
    ResidentFloats GiveUpRing(std::uint32_t& capacity);
    // Samples of the ring the line holds (0 without one).
    std::uint32_t GetCapacity() const { return mCapacity; }
    // Zeroes the samples, the write position and the allpass state; the length stays. Only the
    // samples written since the last clear are zeroed (the rest are zero still).
    void Clear();

    void Write(float x)
    {
        if (mLength == 0)
            return;
        mData[mWritePosition] = x;
        if (++mWritePosition >= static_cast<std::int32_t>(mLength)) {
            mWritePosition = 0;
            mWrapped = true;
        }
    }

    // Runs of n writes for a caller that does its own indexing. WritesFit: the n writes from the
    // write position on reach the ring's end at most with the last one; the i-th then goes to
    // WritePointer()[i], and Advance(n) moves past them as n Writes do. ReadsFit: the reads of
    // y(k) before each of them, k from `nearest` to `farthest`, all lie on one side of the ring's
    // end; y(k) before the i-th write is then WritePointer()[i - k + shift].
    bool WritesFit(std::uint32_t n) const
    {
        return mLength > 0 && static_cast<std::int64_t>(mWritePosition) + n <= static_cast<std::int64_t>(mLength);
    }
    bool ReadsFit(std::int64_t nearest, std::int64_t farthest, std::uint32_t n, std::int64_t& shift) const
    {
        const auto length = static_cast<std::int64_t>(mLength);
        const std::int64_t lowest = mWritePosition - farthest;
        const std::int64_t highest = mWritePosition + static_cast<std::int64_t>(n) - 1 - nearest;
        shift = lowest >= 0 ? 0 : length;
        return n > 0 && lowest + shift >= 0 && highest + shift < length;
    }
    float* WritePointer() { return mData + mWritePosition; }
    void Advance(std::uint32_t n)
    {
        mWritePosition += static_cast<std::int32_t>(n);
        if (mWritePosition >= static_cast<std::int32_t>(mLength)) {
            mWritePosition = 0;
            mWrapped = true;
        }
    }

    // The sample D + x writes back (x the fraction, 0 <= x < 1); any integer D is wrapped into
    // the ring. An empty line reads 0.
    float Read(std::int32_t delayInt, float fraction, std::int32_t type)
    {
        if (mLength == 0)
            return 0.0f;
        const std::int64_t delay = delayInt; // neighbours of INT32_MAX must not overflow
        const float b = At(delay);
        switch (type) {
        case kReadLinear:
            return b + (At(delay + 1) - b) * fraction;
        case kReadPolynomial:
            return ReadPolynomial(delay, fraction, b);
        case kReadAllpass: {
            const float e = (1.0f - fraction) / (1.0f + fraction);
            mAllpassState = e * b + At(delay + 1) - e * mAllpassState;
            return mAllpassState;
        }
        default:
            return b;
        }
    }

    // y(D), no interpolation.
    float At(std::int64_t delay) const
    {
        return mLength == 0 ? 0.0f : mData[Wrap(mWritePosition - delay)];
    }

    // Rest tracking: a line whose newest GetLength() writes all lie under the inaudible level
    // (see PositiveZero.h) holds only an inaudible tail. The owner reports each block's writes
    // with NoteWrites, which scans the n newest samples.
    void NoteWrites(std::uint32_t n);
    bool IsInaudible() const;
    // Makes an inaudible line exactly silent: its samples and allpass state become +0 (nothing
    // to do when the newest GetLength() writes were +0 already); the write position stays.
    void Silence();

    std::uint32_t GetLength() const { return mLength; }
    std::int32_t GetWritePosition() const { return mWritePosition; }
    // The ring itself, for readers that take a whole block of samples in one pass.
    const float* GetData() const { return mData; }
    float GetAllpassState() const { return mAllpassState; }

private:
    float ReadPolynomial(std::int64_t delay, float fraction, float b) const;

    // Wraps by one subtraction or addition for the delays in use (below 2N, cheaper than a
    // modulo); anything farther out falls back to a modulo in 64 bits, so no delay overflows.
    std::int32_t Wrap(std::int64_t index) const
    {
        const auto n = static_cast<std::int64_t>(mLength);
        if (index >= n)
            index = index - n < n ? index - n : index % n;
        else if (index < 0)
            index = index + n >= 0 ? index + n : (index % n + n) % n;
        return static_cast<std::int32_t>(index);
    }

    ResidentFloats mStorage;
    float* mData = nullptr;
    std::uint32_t mLength = 0;
    std::uint32_t mCapacity = 0; // samples in mStorage, at least mLength; all zero past the written part
    std::uint32_t mWanted = 0; // the length of the last Resize
    bool mOnDemand = false;
    std::int32_t mWritePosition = 0;
    // Writes start at 0 after a clear, so [0, mWritePosition) holds everything written since,
    // or the whole ring once the position has wrapped.
    bool mWrapped = false;
    float mAllpassState = 0.0f;
    std::uint32_t mQuietRun = 0; // newest writes known to be inaudible, at most the length
    std::uint32_t mZeroRun = 0; // newest writes known to be +0, at most mQuietRun
};

} // namespace Kestova::dsp
