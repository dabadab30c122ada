#pragma once

// The values the controller hands the host for parameters the audio thread drives itself (a
// learned MIDI controller's): the host sends each back in a later block, when the controller may
// have driven the parameter on since, so the engine skips that one point instead of going back.
// Expect belongs to the message thread, BeginBlock and IsEcho to the audio thread.

#include "wrapperlib/src/KestovaProcessor/LockFreeRing.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kestova::WrapperLib {

class HostEchoFilter
{
public:
    static constexpr std::size_t kPendingCount = 64;
    // Blocks after which a value the host never sent back is forgotten.
    static constexpr std::uint32_t kMaxAgeBlocks = 2048;

    // False when the ring is full (the echo then plays, as without the filter).
    bool Expect(std::uint32_t paramId, float value) noexcept { return mIncoming.Push({paramId, value, 0}); }

    // Once per block, before its host points are read.
    void BeginBlock() noexcept
    {
        std::size_t kept = 0;
        for (std::size_t k = 0; k < mCount; ++k)
            if (++mPending[k].age < kMaxAgeBlocks)
                mPending[kept++] = mPending[k];
        mCount = kept;
        Echo echo{};
        while (mIncoming.Pop(echo)) {
            if (mCount == kPendingCount)
                Remove(0);
            mPending[mCount++] = echo;
        }
    }

    // Whether the host's point is the echo of a value handed to it: then it and the values of
    // the parameter handed before it (the host sends them in order) are forgotten.
    bool IsEcho(std::uint32_t paramId, float value) noexcept
    {
        for (std::size_t k = 0; k < mCount; ++k) {
            if (mPending[k].id != paramId || mPending[k].value != value)
                continue;
            for (std::size_t j = k + 1; j-- > 0;)
                if (mPending[j].id == paramId)
                    Remove(j);
            return true;
        }
        return false;
    }

private:
    struct Echo
    {
        std::uint32_t id;
        float value;
        std::uint32_t age;
    };
    void Remove(std::size_t index) noexcept
    {
        for (std::size_t k = index + 1; k < mCount; ++k)
            mPending[k - 1] = mPending[k];
        --mCount;
    }

    LockFreeRing<Echo, 256> mIncoming;
    std::array<Echo, kPendingCount> mPending{};
    std::size_t mCount = 0;
};

} // namespace Kestova::WrapperLib
