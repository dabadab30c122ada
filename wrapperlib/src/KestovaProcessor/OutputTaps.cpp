/*
 * Each audio block is mixed to mono and turned, in one pass per chunk, into the sum itself, a
 * signed decibel trace and a decibel envelope, which then go to their feedback streams.
 * SetSampleRate has to run first: it passes the rate to the streams and derives the envelope's
 * fall, and Write returns at once while the level stream has no buffer. The envelope carries over
 * from block to block, while the chunk arrays are refilled for each chunk.
 */
#include "wrapperlib/src/KestovaProcessor/OutputTaps.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Kestova::WrapperLib {

float OutputTaps::DbScale(float magnitude) noexcept
{
    constexpr float kFloor = 0.001f; // -60 dBFS
    // Negated so that NaN also ends here as 0.
    if (!(magnitude > kFloor))
        return 0.0f;
    if (magnitude >= 1.0f)
        return 1.0f;
    // log2 from the float's exponent and a quadratic of its mantissa in [1, 2) (error under
    // 0.008 in log2, 0.05 dB): no library call per sample on the audio thread.
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    // For 0.5 the exponent is -1 and the mantissa 1, so t is 0, db is about -6.02 and the result
    // (60 - 6.02) / 60, about 0.9.
    const auto exponent = static_cast<float>(static_cast<std::int32_t>((bits >> 23) & 0xFFu) - 127);
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    const float t = m - 1.0f;
    // The quadratic is 0 at t = 0 and 1 at t = 1, so the curve has no jump where the exponent
    // steps.
    const float log2 = exponent + t * (1.3466f - 0.3466f * t);
    const float db = 6.0205999f * log2;
    return std::clamp((db - kFloorDb) / -kFloorDb, 0.0f, 1.0f);
}

void OutputTaps::SetSampleRate(float rate)
{
    for (FeedbackStream& stream : mStreams)
        stream.SetSampleRate(rate);
    const float known = mStreams[0].GetSampleRate();
    // At 48000 Hz the factor is exp(-1/7200), so the envelope falls to about 37% in 7200 samples.
    // Without a rate it is 0.
    mFall = known > 0.0f ? std::exp(-1.0f / (kReleaseSeconds * known)) : 0.0f;
    mEnvelope = 0.0f;
}

void OutputTaps::Write(const float* const* channels, std::int32_t channelCount, std::int32_t frames) noexcept
{
    if (frames <= 0)
        return;
    FeedbackStreamBuffer* level = mStreams[kLevelStream].GetBuffer();
    if (level == nullptr)
        return; // no rate yet: no stream has a buffer
    const float* left = channels != nullptr && channelCount > 0 ? channels[0] : nullptr;
    const float* right = channels != nullptr && channelCount > 1 ? channels[1] : nullptr;
    const float weight = right != nullptr ? 0.5f : 1.0f;
    for (std::int32_t start = 0; start < frames; start += static_cast<std::int32_t>(kChunkFrames)) {
        const auto n = static_cast<std::uint32_t>(std::min<std::int32_t>(frames - start, kChunkFrames));
        for (std::uint32_t i = 0; i < n; ++i) {
            float x = 0.0f;
            if (left != nullptr)
                x += left[start + static_cast<std::int32_t>(i)];
            if (right != nullptr)
                x += right[start + static_cast<std::int32_t>(i)];
            x *= weight;
            // A NaN or an infinite sample reaches neither view.
            if (!std::isfinite(x))
                x = 0.0f;
            mMono[i] = x;
            // Only the trace and the envelope are limited to 1; the mono sum keeps its overshoot.
            const float magnitude = std::min(std::abs(x), 1.0f);
            const float scaled = DbScale(magnitude);
            mTrace[i] = x < 0.0f ? -scaled : scaled;
            mEnvelope = magnitude > mEnvelope ? magnitude : mEnvelope * mFall;
            // Ends the decay at zero before it reaches denormal floats, which are slow on many
            // processors.
            if (mEnvelope < 1e-9f)
                mEnvelope = 0.0f;
            mLevel[i] = DbScale(mEnvelope);
        }
        for (std::uint32_t k = 0; k < kSumStreams; ++k)
            if (FeedbackStreamBuffer* sum = mStreams[k].GetBuffer())
                sum->Write(mMono.data(), n);
        if (FeedbackStreamBuffer* trace = mStreams[kTraceStream].GetBuffer())
            trace->Write(mTrace.data(), n);
        level->Write(mLevel.data(), n);
    }
}

std::array<float, OutputTaps::kFrequencyCount> OutputTaps::HeldFrequencies(std::span<const bool> held)
{
    std::array<float, kFrequencyCount> frequencies{};
    std::uint32_t count = 0;
    // Ascending keys make the first eight found the lowest. Key 57 gives 440 * 2^(-12/12) = 220
    // Hz.
    for (std::size_t key = 0; key < held.size() && count < kFrequencyCount; ++key) {
        if (held[key])
            frequencies[count++] =
                440.0f * std::pow(2.0f, (static_cast<float>(key) - 69.0f) / 12.0f);
    }
    return frequencies;
}

} // namespace Kestova::WrapperLib
