#include "wrapperlib/src/KestovaProcessor/OutputTaps.h"

#include <algorithm>
#include <cmath>

namespace Kestova::WrapperLib {

void OutputTaps::SetSampleRate(float rate)
{
    for (FeedbackStream& stream : mStreams)
        stream.SetSampleRate(rate);
    const float known = mStreams[0].GetSampleRate();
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
            const float magnitude = std::min(std::abs(x), 1.0f);
            mEnvelope = magnitude > mEnvelope ? magnitude : mEnvelope * mFall;
            if (mEnvelope < 1e-9f)
                mEnvelope = 0.0f;
            mLevel[i] = mEnvelope;
        }
        for (std::uint32_t k = 0; k < kSumStreams; ++k)
            if (FeedbackStreamBuffer* sum = mStreams[k].GetBuffer())
                sum->Write(mMono.data(), n);
        level->Write(mLevel.data(), n);
    }
}

std::array<float, OutputTaps::kFrequencyCount> OutputTaps::HeldFrequencies(std::span<const bool> held)
{
    std::array<float, kFrequencyCount> frequencies{};
    std::uint32_t count = 0;
    for (std::size_t key = 0; key < held.size() && count < kFrequencyCount; ++key) {
        if (held[key])
            frequencies[count++] =
                440.0f * std::pow(2.0f, (static_cast<float>(key) - 69.0f) / 12.0f);
    }
    return frequencies;
}

} // namespace Kestova::WrapperLib
