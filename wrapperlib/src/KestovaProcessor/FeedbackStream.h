#pragma once

// The engine's feedback audio streams (what the editor's scopes and spectrum views draw), one
// per stream the engine reports for a slot. The audio thread writes a stream's buffer at the end
// of each block; editor widgets on the message thread read it under the stream's lock. Buffers
// are replaced only while processing is stopped, so the audio thread never takes the lock.

#include "jucekestovalib/src/widgets/instrument/ISampleStream.h"
#include "wrapperlib/src/KestovaProcessor/LockFreeRing.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace Kestova::WrapperLib {

// Single-producer single-consumer ring of samples; holds at most capacity - 1 of them.
class FeedbackStreamBuffer
{
public:
    explicit FeedbackStreamBuffer(std::uint64_t capacity);
    ~FeedbackStreamBuffer();
    FeedbackStreamBuffer(const FeedbackStreamBuffer&) = delete;
    FeedbackStreamBuffer& operator=(const FeedbackStreamBuffer&) = delete;

    // Producer (audio thread): appends as many of `count` samples as there is room for and
    // answers how many; never allocates or waits. The rest are dropped (an overrun): the next
    // sample stored starts a new stretch, its place published as GapPosition().
    std::uint64_t Write(const float* source, std::uint64_t count) noexcept;
    // Consumer (with the stream's lock held): moves at most `max` samples out, oldest first.
    std::uint64_t Read(float* destination, std::uint64_t max) noexcept;
    // Consumer: samples read since the ring was made.
    std::uint64_t ReadPosition() const noexcept { return mReadTotal; }
    // Consumer: the place (counted as ReadPosition counts) of the first sample stored after the
    // newest overrun, which does not follow the one before it; 0 while none has happened.
    std::uint64_t GapPosition() const noexcept { return mGapAt.load(std::memory_order_acquire); }
    // Any thread: samples dropped by overruns since the ring was made.
    std::uint64_t Dropped() const noexcept { return mDropped.load(std::memory_order_relaxed); }

    std::uint64_t GetCapacity() const noexcept { return mCapacity; }
    // Samples held, exact only while neither end is moving.
    std::uint64_t Available() const noexcept;

private:
    std::uint64_t Advance(std::uint64_t index, std::uint64_t count) const noexcept
    {
        index += count;
        return index >= mCapacity ? index - mCapacity : index;
    }

    alignas(kCacheLineBytes) std::atomic<std::uint64_t> mWrite{0};
    // The producer's: samples stored, and whether samples were dropped since the last store.
    std::uint64_t mStored = 0;
    bool mDropping = false;
    // Stored before mWrite publishes the sample it names.
    std::atomic<std::uint64_t> mGapAt{0};
    std::atomic<std::uint64_t> mDropped{0};
    alignas(kCacheLineBytes) std::atomic<std::uint64_t> mRead{0};
    std::uint64_t mReadTotal = 0; // the consumer's
    std::uint64_t mCapacity;
    std::unique_ptr<float[]> mSamples;
};

class FeedbackStream final : public JuceKestovaLib::ISampleStream
{
public:
    // Buffer length in seconds of audio (plus one free slot).
    static constexpr double kBufferSeconds = 0.2;
    // Above this a rate is taken for garbage rather than allocated for (Hz).
    static constexpr float kMaxSampleRate = 10.0e6f;

    FeedbackStream() = default;
    ~FeedbackStream() = default;
    FeedbackStream(const FeedbackStream&) = delete;
    FeedbackStream& operator=(const FeedbackStream&) = delete;

    // Processing stopped (or the controller's thread before it starts): a new empty buffer of
    // floor(rate x 0.2) + 1 samples replaces the old one. The same rate, or NaN, changes
    // nothing; a negative rate or one above kMaxSampleRate is refused with a log line. The rate
    // changes together with the ring, under the lock: a reader holding it sees a rate that fits
    // the ring it reads.
    void SetSampleRate(float rate);
    // Any thread (the views read it on each tick, without the lock).
    float GetSampleRate() const noexcept override { return mSampleRate.load(std::memory_order_acquire); }

    // Test-and-set spin lock that sleeps 1 ms between tries: readers and SetSampleRate.
    void Lock() noexcept override;
    void Unlock() noexcept override;
    // The editor's side, with the lock held.
    std::uint64_t ReadSamples(float* destination, std::uint64_t max) noexcept override
    {
        return mBuffer != nullptr ? mBuffer->Read(destination, max) : 0;
    }
    std::uint64_t AvailableSamples() const noexcept override { return mBuffer != nullptr ? mBuffer->Available() : 0; }
    std::uint64_t GetReadPosition() const noexcept override { return mBuffer != nullptr ? mBuffer->ReadPosition() : 0; }
    std::uint64_t GetGapPosition() const noexcept override { return mBuffer != nullptr ? mBuffer->GapPosition() : 0; }
    std::uint64_t GetDroppedSamples() const noexcept override { return mBuffer != nullptr ? mBuffer->Dropped() : 0; }

    // The audio thread's writer and the locked readers use this; null until a rate is known.
    FeedbackStreamBuffer* GetBuffer() noexcept { return mBuffer.get(); }

private:
    std::atomic<std::int32_t> mLock{0};
    std::unique_ptr<FeedbackStreamBuffer> mBuffer;
    std::atomic<float> mSampleRate{0.0f};
};

} // namespace Kestova::WrapperLib
