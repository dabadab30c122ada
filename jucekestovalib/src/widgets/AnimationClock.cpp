#include "jucekestovalib/src/widgets/AnimationClock.h"

#include <chrono>

namespace Kestova::JuceKestovaLib {

namespace {
std::function<std::int64_t()>& Clock()
{
    static std::function<std::int64_t()> clock;
    return clock;
}
} // namespace

std::int64_t AnimationNowNs()
{
    if (Clock())
        return Clock()();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetAnimationClock(std::function<std::int64_t()> clock)
{
    Clock() = std::move(clock);
}

} // namespace Kestova::JuceKestovaLib
