#include "engine/fx/DelayLine.h"

#include "engine/dsp/PositiveZero.h"

#include <algorithm>

namespace Kestova::dsp {

void DelayLine::Resize(std::int32_t n)
{
    const auto length = static_cast<std::uint32_t>(n > 0 ? n : 0);
    if (length == mLength && mStorage.size() == length) {
        Clear();
        return;
    }
    std::vector<float>().swap(mStorage);
    mStorage.assign(length, 0.0f);
    mData = mStorage.data();
    mLength = length;
    mWritePosition = 0;
    mWrapped = false;
    mAllpassState = 0.0f;
    mQuietRun = mLength;
}

void DelayLine::Clear()
{
    const std::size_t written = mWrapped ? mStorage.size() : static_cast<std::size_t>(mWritePosition);
    std::fill(mStorage.begin(), mStorage.begin() + static_cast<std::ptrdiff_t>(written), 0.0f);
    mWritePosition = 0;
    mWrapped = false;
    mAllpassState = 0.0f;
    mQuietRun = mLength;
}

void DelayLine::NoteQuietWrites(std::uint32_t n)
{
    if (mLength == 0)
        return;
    const std::uint32_t count = std::min(n, mLength);
    const auto end = static_cast<std::uint32_t>(mWritePosition);
    // The newest samples sit just below the write position, possibly wrapped to the end.
    const std::uint32_t tail = std::min(count, end);
    const bool quiet = IsPositiveZero(mData + (end - tail), tail) &&
                       IsPositiveZero(mData + (mLength - (count - tail)), count - tail);
    mQuietRun = quiet ? std::min(mLength, mQuietRun + count) : 0;
}

float DelayLine::Read(std::int32_t delayInt, float fraction, std::int32_t type)
{
    if (mLength == 0)
        return 0.0f;
    const std::int64_t delay = delayInt; // neighbours of INT32_MAX must not overflow
    const float b = At(delay);
    switch (type) {
    case kReadLinear:
        return b + (At(delay + 1) - b) * fraction;
    case kReadPolynomial: {
        const float a = At(delay - 1);
        const float c = At(delay + 1);
        const float d = At(delay + 2);
        const float c1 = (c - a) * 0.5f;
        const float c2 = (c + a) * 0.5f - b;
        const float c3 = 4.5f * (c - b) - 1.5f * (d - a);
        const float c4 = 2.5f * (d - a) - 7.5f * (c - b);
        const float c5 = 3.0f * (c - b) + a - d;
        return ((((c5 * fraction + c4) * fraction + c3) * fraction + c2) * fraction + c1) * fraction + b;
    }
    case kReadAllpass: {
        const float e = (1.0f - fraction) / (1.0f + fraction);
        mAllpassState = e * b + At(delay + 1) - e * mAllpassState;
        return mAllpassState;
    }
    default:
        return b;
    }
}

} // namespace Kestova::dsp
