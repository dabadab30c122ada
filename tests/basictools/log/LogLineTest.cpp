/*
 * Checks the pure text functions of the log: the layout of a line, the level names in both
 * directions and the date suffix of file names. They take all input as arguments, so no log
 * instance is set up.
 */
#include "basictools/log/Log.h"
#include "basictools/log/LogLine.h"

#include <gtest/gtest.h>

#include <climits>

using Kestova::CLog;
namespace LogText = Kestova::LogText;

TEST(LogLine, ExactLayout)
{
    struct Case
    {
        const char* name;
        std::int64_t elapsed;
        std::uint32_t thread;
        std::string category;
        std::int32_t level;
        std::string message;
        std::string expected;
    };
    // Elapsed time, thread, category and level are padded on the right to 6, 5, 15 and 6
    // characters. Longer values push the rest along instead of being cut: "warning" has seven
    // letters, and the largest thread id takes ten digits.
    const Case cases[] = {
        {"reference line", 1234, 5000, "audio_engine", 1, "msg",
         "[LOG] 1234   | 5000  | audio_engine    | info   | msg\n"},
        {"warning takes seven", 0, 1, "gui", 3, "m", "[LOG] 0      | 1     | gui             | warning | m\n"},
        {"every level name", 5, 7, "x", 6, "", "[LOG] 5      | 7     | x               | assert | \n"},
        {"fields never cut", 12345678, 1234567, "a_category_longer_than_15", 0, "long",
         "[LOG] 12345678 | 1234567 | a_category_longer_than_15 | debug  | long\n"},
        {"exact widths", 123456, 12345, "fifteen_chars__", 5, "w",
         "[LOG] 123456 | 12345 | fifteen_chars__ | except | w\n"},
        {"unknown level as a number", 1, 1, "c", 9, "m", "[LOG] 1      | 1     | c               | 9      | m\n"},
        {"multi-line message kept", 1, 1, "c", 2, "a\nb", "[LOG] 1      | 1     | c               | notice | a\nb\n"},
        {"largest thread id", 1, UINT_MAX, "c", 4, "m",
         "[LOG] 1      | 4294967295 | c               | error  | m\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLog::FormatLine(c.elapsed, c.thread, c.category, c.level, c.message), c.expected)
            << "case: " << c.name;
}

TEST(LogLine, LevelNamesRoundTrip)
{
    const char* names[] = {"debug", "info", "notice", "warning", "error", "except", "assert"};
    for (int level = 0; level < 7; ++level) {
        EXPECT_EQ(LogText::LevelName(level), names[level]);
        EXPECT_EQ(LogText::ParseLevelName(names[level]), level);
    }
    // Matching is exact: other case, a trailing space or a shortened name gives nullopt, which
    // leaves the choice of a fallback level to the caller.
    for (const char* bad : {"Debug", "verbose", "", "info ", "warn"})
        EXPECT_EQ(LogText::ParseLevelName(bad), std::nullopt) << "'" << bad << "'";
}

TEST(LogLine, FileDateSuffix)
{
    struct Case
    {
        // month counts from 0 as in std::tm, so 11 is December, while year is the full number.
        int year, month, day, hour, minute, second;
        const char* expected;
    };
    const Case cases[] = {
        {2019, 11, 5, 14, 2, 33, "2019_Dec_05_14-02-33"},
        {2000, 0, 1, 0, 0, 0, "2000_Jan_01_00-00-00"},
        {2024, 1, 29, 23, 59, 59, "2024_Feb_29_23-59-59"},
    };
    for (const Case& c : cases) {
        std::tm time{};
        // tm_year counts from 1900: 2019 is stored as 119 and must come out as 2019 again.
        time.tm_year = c.year - 1900;
        time.tm_mon = c.month;
        time.tm_mday = c.day;
        time.tm_hour = c.hour;
        time.tm_min = c.minute;
        time.tm_sec = c.second;
        EXPECT_EQ(LogText::FileDateSuffix(time), c.expected);
    }
}
