#pragma once

#include <cstdint>

namespace Kestova::dsp {

// Highest sample rate any engine module accepts, in Hz.
inline constexpr float kMaxSampleRate = 192000.0f;
// Lowest sample rate any engine module accepts, in Hz: below it per-sample increments (phase,
// counters) grow without bound and the modules' loops stop making progress.
inline constexpr float kMinSampleRate = 8000.0f;

// The engine's processing block size in frames for a sample rate: 4 x round(rate x 11 / 44100),
// computed in single precision (22050 Hz gives 24, not 20), at least 4. A rate of 0, above
// kMaxSampleRate or not a number is taken as 44100 Hz (44 frames). Every engine module and the
// processor adapter size their blocks with this one function.
std::uint32_t GetBlockSizeForSampleRate(float sampleRate);

} // namespace Kestova::dsp
