#include "engine/voice/arp/ArpScale.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

namespace {

constexpr std::int32_t kNoNote = 13;
constexpr std::uint32_t kFullMask = 4095;

constexpr std::array<std::uint32_t, 14> kScaleMasks{4095, 2741, 1453, 2477, 2733, 2773, 1717,
                                                    1709, 1451, 1387, 661,  1193, 1257, 129};

std::int32_t Wrap12(std::int32_t k)
{
    return ((k % 12) + 12) % 12;
}

// Pitches far outside any MIDI range are clamped before the integer conversion.
constexpr float kPitchLimit = 1.0e6f;

} // namespace

std::uint32_t ArpScale::MaskOf(std::int32_t scale, std::uint32_t userMask)
{
    if (scale >= 0 && scale < static_cast<std::int32_t>(kScaleMasks.size()))
        return kScaleMasks[static_cast<std::size_t>(scale)];
    return userMask;
}

void ArpScale::Build(std::uint32_t mask)
{
    if (mask < 1 || mask > kFullMask)
        mask = 1;
    mMap[0] = 0;
    for (std::int32_t k = 1; k < kNoteCount; ++k)
        mMap[k] = (mask >> k) & 1u ? k : kNoNote;

    // Replaced entries no longer map to themselves, so later searches skip them: the nearest
    // original scale note wins, a tie goes down.
    for (std::int32_t k = 0; k < kNoteCount; ++k) {
        if (mMap[k] == k)
            continue;
        std::int32_t up = 1;
        while (up < kNoteCount && mMap[Wrap12(k + up)] != Wrap12(k + up))
            ++up;
        std::int32_t down = 1;
        while (down < kNoteCount && mMap[Wrap12(k - down)] != Wrap12(k - down))
            ++down;
        mMap[k] = up < down ? mMap[Wrap12(k + up)] : mMap[Wrap12(k - down)];
    }
    for (std::int32_t k = 1; k < kNoteCount; ++k)
        if (mMap[k] < mMap[k - 1])
            mMap[k] += 12;

    mLowest = static_cast<float>(mMap[0]);
    mHighest = mLowest;
    mList.fill(0);
    mList[0] = mMap[0];
    mCount = 1;
    for (std::int32_t k = 1; k < kNoteCount; ++k) {
        if (mMap[k] >= 12)
            continue;
        mHighest = static_cast<float>(mMap[k]);
        if (mMap[k] != mList[mCount - 1])
            mList[mCount++] = mMap[k];
    }
    std::array<std::int32_t, kNoteCount> uniform;
    uniform.fill(1);
    SetWeights(uniform);
}

void ArpScale::SetWeights(const std::array<std::int32_t, kNoteCount>& perDegree)
{
    mCumulative.fill(0.0f);
    float total = 0.0f;
    for (std::int32_t j = 0; j < mCount; ++j)
        total += static_cast<float>(perDegree[j]);
    float sum = 0.0f;
    for (std::int32_t j = 0; j < mCount; ++j) {
        sum += static_cast<float>(perDegree[j]);
        mCumulative[j] = total > 0.0f ? sum / total : 1.0f;
    }
}

void ArpScale::ApplyBuiltInWeights()
{
    std::array<std::int32_t, kNoteCount> weights;
    weights.fill(1);
    switch (mCount) {
    case 2: weights = {1, 1}; break;
    case 5: weights = {3, 2, 2, 2, 1}; break;
    case 6: weights = {2, 2, 1, 1, 2, 1}; break;
    case 7: weights = {3, 1, 2, 1, 2, 1, 1}; break;
    default: break;
    }
    SetWeights(weights);
}

void ArpScale::ApplyUserWeights(const std::array<std::int32_t, kNoteCount>& weights)
{
    std::array<std::int32_t, kNoteCount> perDegree;
    perDegree.fill(1);
    for (std::int32_t j = 0; j < mCount; ++j) {
        const std::int32_t w = weights[static_cast<std::size_t>(Wrap12(mList[j]))];
        perDegree[j] = w > 0 ? w : 1;
    }
    SetWeights(perDegree);
}

std::int32_t ArpScale::Quantise(float x) const
{
    if (!std::isfinite(x))
        x = 0.0f;
    x = std::clamp(x, -kPitchLimit, kPitchLimit);
    const std::int32_t a = static_cast<std::int32_t>(std::fabs(x));
    if (x >= 0.0f || a == 0)
        return 12 * (a / 12) + mMap[a % 12];
    return mMap[(12 - a % 12) % 12] - 12 * ((a - 1) / 12 + 1);
}

std::int32_t ArpScale::QuantiseClamped(float x) const
{
    const std::int32_t q = Quantise(x);
    return std::clamp(q, static_cast<std::int32_t>(mLowest), static_cast<std::int32_t>(mHighest));
}

float ArpScale::PositionOf(std::int32_t p) const
{
    for (std::int32_t j = 0; j < mCount; ++j)
        if (mList[j] == p)
            return (mCumulative[j] + (j > 0 ? mCumulative[j - 1] : 0.0f)) * 0.5f;
    return 0.0f;
}

std::int32_t ArpScale::PitchClassAt(float y) const
{
    if (mCount == 0)
        return 0;
    for (std::int32_t j = 0; j + 1 < mCount; ++j)
        if (y <= mCumulative[j]) // NaN fails every test: the last note
            return mList[j];
    return mList[mCount - 1];
}

} // namespace Kestova::dsp
