#include "basictools/log/LogLine.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace Kestova::LogText {

namespace {

constexpr std::array<std::string_view, 7> kLevelNames = {"debug",   "info",  "notice", "warning",
                                                         "error",   "except", "assert"};

void appendPadded(std::string& out, std::string_view text, std::size_t width)
{
    out.append(text);
    if (text.size() < width)
        out.append(width - text.size(), ' ');
}

template <typename Integer>
std::string_view toChars(std::array<char, 24>& buffer, Integer value)
{
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

} // namespace

std::string LevelName(std::int32_t level)
{
    if (level >= 0 && level < static_cast<std::int32_t>(kLevelNames.size()))
        return std::string(kLevelNames[static_cast<std::size_t>(level)]);
    return std::to_string(level);
}

std::optional<std::int32_t> ParseLevelName(std::string_view name)
{
    for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
        if (kLevelNames[i] == name)
            return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
}

std::string FormatLine(std::int64_t elapsedMs, std::uint32_t threadId, std::string_view category,
                       std::int32_t level, std::string_view message)
{
    static constexpr std::string_view kPrefix = "[LOG] ";
    static constexpr std::string_view kSeparator = " | ";
    std::array<char, 24> number{};
    const std::string levelName = LevelName(level);

    std::string line;
    line.reserve(kPrefix.size() + 6 + 5 + 15 + 7 + 4 * kSeparator.size() + category.size() +
                 message.size() + 1);
    line.append(kPrefix);
    appendPadded(line, toChars(number, elapsedMs), 6);
    line.append(kSeparator);
    appendPadded(line, toChars(number, threadId), 5);
    line.append(kSeparator);
    appendPadded(line, category, 15);
    line.append(kSeparator);
    appendPadded(line, levelName, 6);
    line.append(kSeparator);
    line.append(message);
    line.push_back('\n');
    return line;
}

std::string FileDateSuffix(const std::tm& localTime)
{
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = localTime.tm_mon >= 0 && localTime.tm_mon < 12 ? localTime.tm_mon : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%04d_%s_%02d_%02d-%02d-%02d", localTime.tm_year + 1900,
                  kMonths[static_cast<std::size_t>(month)], localTime.tm_mday, localTime.tm_hour,
                  localTime.tm_min, localTime.tm_sec);
    return text;
}

} // namespace Kestova::LogText
