/*
 * Carries engine audio from the audio thread to the editor through a ring of floats that needs no
 * lock between its two ends. Write copies samples in and then publishes the write index; Read
 * copies them out and then publishes the read index, so neither end touches slots the other still
 * uses. Equal indices mean empty, which is why one slot stays free. SetSampleRate sizes a new ring
 * and swaps it in under the lock that readers hold; the writer takes no lock, so processing must
 * be stopped then.
 */
#include "wrapperlib/src/KestovaProcessor/FeedbackStream.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace Kestova::WrapperLib {

FeedbackStreamBuffer::FeedbackStreamBuffer(std::uint64_t capacity)
    : mCapacity(std::max<std::uint64_t>(capacity, 1)), mSamples(std::make_unique<float[]>(mCapacity))
{
}

FeedbackStreamBuffer::~FeedbackStreamBuffer()
{
    // Whatever is still queued goes with the storage.
    mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release);
}

std::uint64_t FeedbackStreamBuffer::Available() const noexcept
{
    const std::uint64_t write = mWrite.load(std::memory_order_acquire);
    const std::uint64_t read = mRead.load(std::memory_order_acquire);
    return write >= read ? write - read : write + mCapacity - read;
}

std::uint64_t FeedbackStreamBuffer::Write(const float* source, std::uint64_t count) noexcept
{
    // Each end loads its own index relaxed, since no other thread moves it while processing, and
    // the other end's with acquire.
    const std::uint64_t write = mWrite.load(std::memory_order_relaxed);
    const std::uint64_t read = mRead.load(std::memory_order_acquire);
    const std::uint64_t held = write >= read ? write - read : write + mCapacity - read;
    // With capacity 10, write 8 and read 3, 5 are held and 4 fit: of 6 samples, 2 go to slots 8
    // and 9, 2 to slots 0 and 1, write becomes 2 and 2 count as dropped.
    const std::uint64_t n = std::min(count, mCapacity - 1 - held);
    if (n > 0 && mDropping) {
        mGapAt.store(mStored, std::memory_order_relaxed);
        mDropping = false;
    }
    const std::uint64_t first = std::min(n, mCapacity - write);
    std::memcpy(mSamples.get() + write, source, first * sizeof(float));
    std::memcpy(mSamples.get(), source + first, (n - first) * sizeof(float));
    mStored += n;
    if (n < count) {
        mDropping = true;
        mDropped.fetch_add(count - n, std::memory_order_relaxed);
    }
    // Must stay last: the release store makes the copied samples and the gap position visible to a
    // reader that acquires mWrite.
    mWrite.store(Advance(write, n), std::memory_order_release);
    return n;
}

std::uint64_t FeedbackStreamBuffer::Read(float* destination, std::uint64_t max) noexcept
{
    const std::uint64_t read = mRead.load(std::memory_order_relaxed);
    const std::uint64_t write = mWrite.load(std::memory_order_acquire);
    const std::uint64_t available = write >= read ? write - read : write + mCapacity - read;
    const std::uint64_t n = std::min(available, max);
    const std::uint64_t first = std::min(n, mCapacity - read);
    std::memcpy(destination, mSamples.get() + read, first * sizeof(float));
    std::memcpy(destination + first, mSamples.get(), (n - first) * sizeof(float));
    mRead.store(Advance(read, n), std::memory_order_release);
    mReadTotal += n;
    return n;
}

void FeedbackStream::Lock() noexcept
{
    // Not re-entrant: a thread that already holds the lock would wait here forever.
    while (mLock.exchange(1) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FeedbackStream::Unlock() noexcept
{
    mLock.store(0);
}

void FeedbackStream::SetSampleRate(float rate)
{
    if (rate == GetSampleRate() || std::isnan(rate))
        return;
    // The negated comparison also refuses infinity.
    if (rate < 0.0f || !(rate <= kMaxSampleRate)) {
        KLOG_AT("process", LOG_ERROR, "feedback stream: invalid sample rate ", rate, " ignored");
        return;
    }
    // The extra slot is the one kept free: 48000 Hz gives 9601 slots, which hold 9600 samples.
    const auto capacity = static_cast<std::uint64_t>(std::floor(static_cast<double>(rate) * kBufferSeconds)) + 1;
    auto buffer = std::make_unique<FeedbackStreamBuffer>(capacity);
    Lock();
    // Only the swap happens under the lock; the new ring is allocated before it and the old one
    // freed on return.
    mBuffer.swap(buffer);
    mSampleRate.store(rate, std::memory_order_release);
    Unlock();
}

} // namespace Kestova::WrapperLib
