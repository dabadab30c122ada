#pragma once

#include "basictools/memory/ResidentMemory.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kestova::dsp {

// The delay rings of one effect of a slot, in the effect's line order: made off the audio thread
// for a newly selected effect, or given up by the effect a slot no longer runs. Moving a set
// moves pointers only; destroying one that still holds rings releases them (never on the audio
// thread).
struct EffectRings
{
    // The most lines an effect has (the plate reverb's: two early-reflection lines, the tank's
    // pre-delay, eight allpasses and four delays).
    static constexpr std::size_t kMaxRings = 16;

    std::uint32_t mType = 0; // the slot's member position of the effect
    std::uint32_t mCount = 0; // rings in use, from the first
    std::array<ResidentFloats, kMaxRings> mRings;
    std::array<std::uint32_t, kMaxRings> mCapacities{}; // samples of each ring

    std::size_t Bytes() const
    {
        std::size_t bytes = 0;
        for (std::uint32_t i = 0; i < mCount; ++i)
            bytes += mRings[i] ? std::size_t{mCapacities[i]} * sizeof(float) : 0;
        return bytes;
    }
};

} // namespace Kestova::dsp
