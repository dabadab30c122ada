#pragma once

// What the editor's stream views read: a ring of float samples that the plug-in fills on its audio
// thread, read on the message thread under the stream's lock (the writer never takes it; it
// guards the ring's replacement). A stream parameter's data value holds the address of one in its
// first 8 bytes.

#include <cstdint>

namespace Kestova::JuceKestovaLib {

class ISampleStream
{
public:
    // Test-and-set; a waiting reader sleeps 1 ms per try.
    virtual void Lock() noexcept = 0;
    virtual void Unlock() noexcept = 0;
    // With the lock held: moves at most `max` samples out, oldest first (0 without a ring).
    virtual std::uint64_t ReadSamples(float* destination, std::uint64_t max) noexcept = 0;
    // With the lock held: the samples waiting (0 without a ring).
    virtual std::uint64_t AvailableSamples() const noexcept = 0;
    // With the lock held: samples read since the ring was made, and the place in that count of
    // the first sample written after the newest overrun (the writer found the ring full and
    // dropped samples, so it does not follow the sample before it); 0 while none has happened.
    // A stream that never overruns keeps both at 0.
    virtual std::uint64_t GetReadPosition() const noexcept { return 0; }
    virtual std::uint64_t GetGapPosition() const noexcept { return 0; }
    // Any thread: samples dropped by overruns since the ring was made.
    virtual std::uint64_t GetDroppedSamples() const noexcept { return 0; }
    // Samples per second, 0 until known.
    virtual float GetSampleRate() const noexcept = 0;

protected:
    ~ISampleStream() = default;
};

} // namespace Kestova::JuceKestovaLib
