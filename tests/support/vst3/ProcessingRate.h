#pragma once

// The rate and block size at which the plug-in tests set the bundle up to process.

#include <pluginterfaces/base/ftypes.h>

namespace ZephTest {

inline constexpr double kRate = 48000.0;
inline constexpr Steinberg::int32 kBlock = 512;

} // namespace ZephTest
