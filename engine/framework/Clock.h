#pragma once

#include <cstdint>

namespace Kestova::dsp {

// The system clock in microseconds, truncated to 32 bits: a cheap, ever-changing random seed.
// Not a time measurement (it wraps about every 71 minutes).
std::int32_t GetClockMicroseconds();

// The seed of a module's random sequence: fixed, from the module's name, so that the same
// notes and parameter changes render the same samples in every instance and every run (a host
// bouncing a song twice gets the same file). The clock above is not used for sound.
constexpr std::uint32_t SoundSeed(const char* name)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (; name != nullptr && *name != '\0'; ++name)
        hash = (hash ^ static_cast<std::uint8_t>(*name)) * 16777619u;
    return hash != 0 ? hash : 0x12345678u;
}

} // namespace Kestova::dsp
