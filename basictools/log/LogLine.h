#pragma once

// Pure text helpers of the log: level names, the line layout and the date suffix of the log
// file's name. No state, so they can be tested and benchmarked on their own.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace Kestova::LogText {

// "debug" ... "assert" for 0..6; any other value is written as its decimal number.
std::string LevelName(std::int32_t level);

// The level named by `name` (exact, case-sensitive), or nothing when it is not one of the seven.
std::optional<std::int32_t> ParseLevelName(std::string_view name);

// "[LOG] " elapsed | thread | category | level | message "\n". Fields are left-aligned and padded
// to 6, 5, 15 and 6 characters and never cut.
std::string FormatLine(std::int64_t elapsedMs, std::uint32_t threadId, std::string_view category,
                       std::int32_t level, std::string_view message);

// year_month_day_hh-mm-ss of a broken-down local time, e.g. "2019_Dec_05_14-02-33". Month names
// are the English abbreviations whatever the process locale.
std::string FileDateSuffix(const std::tm& localTime);

} // namespace Kestova::LogText
