#include "engine/fx/DelayLine.h"

#include "engine/dsp/PositiveZero.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace Kestova::dsp {

void DelayLine::Resize(std::int32_t n)
{
    const auto length = static_cast<std::uint32_t>(n > 0 ? n : 0);
    mWanted = length;
    if (mOnDemand && !(length > 0 && length <= mCapacity && mStorage)) {
        mStorage.reset();
        mData = nullptr;
        mLength = mCapacity = 0;
    } else if (length > 0 && length <= mCapacity && mStorage) {
        // Everything ever written lies in [0, written): past it the ring is zero already.
        const std::size_t written = mWrapped ? mLength : static_cast<std::size_t>(mWritePosition);
        std::fill(mData, mData + written, 0.0f);
        mLength = length;
    } else {
        mStorage.reset();
        mData = nullptr;
        mLength = mCapacity = 0;
        if (length > 0) {
            // Zeroed and resident here, at set-up: untouched zero pages would fault in on the audio
            // thread at the line's first writes.
            mStorage = MakeResidentFloats(length);
            mData = mStorage.get();
            mLength = mCapacity = length;
        }
    }
    mWritePosition = 0;
    mWrapped = false;
    mAllpassState = 0.0f;
    mQuietRun = mZeroRun = mLength;
}

void DelayLine::Adopt(ResidentFloats ring, std::uint32_t capacity)
{
    if (mStorage || !ring || capacity < mWanted)
        return; // the ring goes with `ring`: callers hand over only what fits a line without one
    mStorage = std::move(ring);
    mData = mStorage.get();
    mCapacity = capacity;
    mLength = mWanted;
    mWritePosition = 0;
    mWrapped = false;
    mAllpassState = 0.0f;
    mQuietRun = mZeroRun = mLength;
}

ResidentFloats DelayLine::GiveUpRing(std::uint32_t& capacity)
{
    capacity = mCapacity;
    mData = nullptr;
    mLength = mCapacity = 0;
    mWritePosition = 0;
    mWrapped = false;
    mAllpassState = 0.0f;
    mQuietRun = mZeroRun = 0;
    return std::move(mStorage);
}

DelayLine::DelayLine(const DelayLine& other)
{
    *this = other;
}

DelayLine& DelayLine::operator=(const DelayLine& other)
{
    if (this == &other)
        return *this;
    mOnDemand = false; // the copy's ring is taken here, as a copy's always is
    Resize(static_cast<std::int32_t>(other.mLength));
    std::copy(other.mData, other.mData + other.mLength, mData);
    mOnDemand = other.mOnDemand;
    mWanted = other.mWanted;
    mWritePosition = other.mWritePosition;
    mWrapped = other.mWrapped;
    mAllpassState = other.mAllpassState;
    mQuietRun = other.mQuietRun;
    mZeroRun = other.mZeroRun;
    return *this;
}

void DelayLine::Clear()
{
    const std::size_t written = mWrapped ? mLength : static_cast<std::size_t>(mWritePosition);
    std::fill(mData, mData + written, 0.0f);
    mWritePosition = 0;
    mWrapped = false;
    mAllpassState = 0.0f;
    mQuietRun = mZeroRun = mLength;
}

bool DelayLine::IsInaudible() const
{
    return mQuietRun >= mLength && dsp::IsInaudible(static_cast<double>(mAllpassState));
}

void DelayLine::Silence()
{
    if (mZeroRun < mLength) {
        // Everything ever written lies in [0, mWritePosition) until the first wrap.
        const std::size_t written = mWrapped ? mLength : static_cast<std::size_t>(mWritePosition);
        std::fill(mData, mData + written, 0.0f);
    }
    mAllpassState = 0.0f;
    mQuietRun = mZeroRun = mLength;
}

void DelayLine::NoteWrites(std::uint32_t n)
{
    if (mLength == 0)
        return;
    const std::uint32_t count = std::min(n, mLength);
    const auto end = static_cast<std::uint32_t>(mWritePosition);
    // The newest samples sit just below the write position, possibly wrapped to the end.
    const std::uint32_t tail = std::min(count, end);
    const float* newest = mData + (end - tail);
    const float* wrapped = mData + (mLength - (count - tail));
    if (!dsp::IsInaudible(newest, tail) || !dsp::IsInaudible(wrapped, count - tail)) {
        mQuietRun = mZeroRun = 0;
        return;
    }
    mQuietRun = std::min(mLength, mQuietRun + count);
    const bool zero = IsPositiveZero(newest, tail) && IsPositiveZero(wrapped, count - tail);
    mZeroRun = zero ? std::min(mLength, mZeroRun + count) : 0;
}

float DelayLine::ReadPolynomial(std::int64_t delay, float fraction, float b) const
{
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

} // namespace Kestova::dsp
