#pragma once

// The steady clock the editor's animations read, in nanoseconds. Tests put a clock of their own in
// its place and call the animations' timer callbacks by hand, so that no test waits for real time.
// Message thread only.

#include <cstdint>
#include <functional>

namespace Kestova::JuceKestovaLib {

// std::chrono::steady_clock unless a test clock is set.
std::int64_t AnimationNowNs();

// Replaces the clock (an empty function restores the steady clock).
void SetAnimationClock(std::function<std::int64_t()> clock);

} // namespace Kestova::JuceKestovaLib
