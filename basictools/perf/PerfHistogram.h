#pragma once

// Text drawing of one entry's histogram, written by the performance logger's worker.

#include "basictools/perf/PerfLoggerConf.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kestova {

// Slots 0..19 are bars, kPerfSlotAbove counts values at or above the maximum and
// kPerfSlotBelow values below the minimum.
inline constexpr int kPerfSlotAbove = 20;
inline constexpr int kPerfSlotBelow = 21;
inline constexpr int kPerfSlotCount = 22;

using PerfHistogramCounts = std::array<std::int32_t, kPerfSlotCount>;

// Empty when every count is 0. `ratio` selects percent labels from the ratio bounds, else
// microsecond labels from the duration bounds.
std::string DrawPerfHistogram(const PerfHistogramCounts& counts, const std::string& name,
                              const PerfHistogramSettings& settings, bool ratio);

} // namespace Kestova
