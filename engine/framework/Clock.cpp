#include "engine/framework/Clock.h"

#include <chrono>

namespace Kestova::dsp {

std::int32_t GetClockMicroseconds()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(micros)));
}

} // namespace Kestova::dsp
