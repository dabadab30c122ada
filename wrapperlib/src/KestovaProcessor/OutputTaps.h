#pragma once

// What the plug-in puts out, fed back to the editor's output views: streams 0 and 1 carry the mono
// sum of the output's first two channels for the oscilloscope and the spectrum (a ring has one
// reader: each view drains its own), stream 2 the same sum on a decibel scale for the tracer
// (each sample's sign times its level from -60 dBFS at 0 to 0 dBFS at 1, so that quiet and loud
// passages both read), stream 3 its level envelope (a peak follower with a 150 ms fall) on that
// scale.
// The audio thread writes both at the end of each block, after the slots are mixed; the editor's
// widgets read them under each stream's lock (FeedbackStream). The held notes' frequencies for the
// oscilloscope's period are worked out on the message thread from the keyboard's note values.

#include "wrapperlib/src/KestovaProcessor/FeedbackStream.h"

#include <array>
#include <cstdint>
#include <span>

namespace Kestova::WrapperLib {

class OutputTaps
{
public:
    static constexpr std::uint32_t kStreamCount = 4;
    static constexpr std::uint32_t kSumStreams = 2; // streams 0 and 1
    static constexpr std::uint32_t kTraceStream = 2;
    static constexpr std::uint32_t kLevelStream = 3;
    static constexpr float kFloorDb = -60.0f;
    // Frames taken from one block: longer blocks are tapped in pieces of this many.
    static constexpr std::uint32_t kChunkFrames = 512;
    static constexpr std::uint32_t kFrequencyCount = 8;
    static constexpr float kReleaseSeconds = 0.15f;

    OutputTaps() = default;
    OutputTaps(const OutputTaps&) = delete;
    OutputTaps& operator=(const OutputTaps&) = delete;

    // Processing stopped: both streams get buffers for the rate (FeedbackStream::SetSampleRate).
    void SetSampleRate(float rate);

    // Audio thread: taps `frames` frames of up to two channels (null channels read as silence);
    // neither locks nor allocates. Samples that do not fit a full stream are dropped.
    void Write(const float* const* channels, std::int32_t channelCount, std::int32_t frames) noexcept;

    FeedbackStream& GetStream(std::uint32_t index) { return mStreams[index]; }

    // |x| on the decibel scale: 0 at or below -60 dBFS, 1 at 0 dBFS and above (within 0.05 dB).
    static float DbScale(float magnitude) noexcept;

    // The frequencies (Hz) of the lowest held keys, at most kFrequencyCount, the rest 0; `held`
    // holds one flag per MIDI key (equal temperament, A4 = key 69 = 440 Hz).
    static std::array<float, kFrequencyCount> HeldFrequencies(std::span<const bool> held);

private:
    std::array<FeedbackStream, kStreamCount> mStreams;
    std::array<float, kChunkFrames> mMono{};
    std::array<float, kChunkFrames> mLevel{};
    std::array<float, kChunkFrames> mTrace{};
    float mEnvelope = 0.0f;
    float mFall = 0.0f; // per-sample factor of the envelope's fall
};

} // namespace Kestova::WrapperLib
