#pragma once

// The slot-transfer targets of one slot-0 parameter: the parameters of slots 1 and 2 that follow
// it. Filled on the audio thread too, so it has room for every target and never allocates.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kestova::WrapperLib {

class TransferTargets
{
public:
    static constexpr std::size_t kCapacity = 64;

    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    void clear() { mCount = 0; }
    // False (and nothing added) when full.
    bool push_back(std::uint32_t id)
    {
        if (mCount == kCapacity)
            return false;
        mIds[mCount++] = id;
        return true;
    }
    std::uint32_t operator[](std::size_t i) const { return mIds[i]; }
    const std::uint32_t* begin() const { return mIds.data(); }
    const std::uint32_t* end() const { return mIds.data() + mCount; }

private:
    std::array<std::uint32_t, kCapacity> mIds{};
    std::size_t mCount = 0;
};

} // namespace Kestova::WrapperLib
