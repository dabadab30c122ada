#pragma once

#include <cstdint>

namespace Kestova::dsp {

// The system clock in microseconds, truncated to 32 bits: a cheap, ever-changing random seed.
// Not a time measurement (it wraps about every 71 minutes).
std::int32_t GetClockMicroseconds();

} // namespace Kestova::dsp
