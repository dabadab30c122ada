#include "basictools/perf/PerfLoggerConf.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace Kestova;

namespace {
PerfConfigLookup lookupOf(std::map<std::string, std::string> values)
{
    return [values = std::move(values)](const std::string& key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
}
} // namespace

TEST(PerfLoggerConf, PerfLinesOfLogConf)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"key and value", "PERF_LOGGER 1\n", {{"PERF_LOGGER", "1"}}},
        {"tabs before value and comment after", "PERF_HISTO\t\t process # the mixer\n", {{"PERF_HISTO", "process"}}},
        {"quoted value keeps spaces", "PERF_HISTO \"audio wait\" tail\n", {{"PERF_HISTO", "audio wait"}}},
        {"unterminated quote runs to the end", "PERF_HISTO \"slot1 wait\n", {{"PERF_HISTO", "slot1 wait"}}},
        {"value stops at slash", "PERF_HISTO_MAX 2ms//comment\n", {{"PERF_HISTO_MAX", "2ms"}}},
        {"commented key", "#PERF_LOGGER 1\n// PERF_LOGGER 1\n", {}},
        {"log categories ignored", "gui info\nOutputFile log.txt\nPERF 1\n", {}},
        {"later line wins", "PERF_LOGGER 1\nPERF_LOGGER 0\n", {{"PERF_LOGGER", "0"}}},
        {"indented key, CRLF", "   PERF_LOGGER_COLOR 0\r\n", {{"PERF_LOGGER_COLOR", "0"}}},
        {"key without value", "PERF_HISTO\n", {{"PERF_HISTO", ""}}},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_EQ(ParsePerfConfText(in), c.expected) << c.name;
    }
}

TEST(PerfLoggerConf, EnvironmentWinsOverTheFile)
{
    const auto lookup = MakePerfConfigLookup({{"PERF_LOGGER", "0"}, {"PERF_HISTO", "process"}});
    {
        ZephTest::ScopedEnv env("PERF_LOGGER", "1");
        EXPECT_EQ(lookup("PERF_LOGGER"), "1");
    }
    ZephTest::ScopedEnv env("PERF_LOGGER", nullptr);
    EXPECT_EQ(lookup("PERF_LOGGER"), "0");
    EXPECT_EQ(lookup("PERF_HISTO"), "process");
    EXPECT_EQ(lookup("PERF_HISTO_MIN"), "");
}

TEST(PerfLoggerConf, SwitchesAcceptOnlyTheirExactValue)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> values;
        bool enabled;
        bool colour;
    };
    const Case cases[] = {
        {"nothing set", {}, false, true},
        {"logger 1", {{"PERF_LOGGER", "1"}}, true, true},
        {"logger 2", {{"PERF_LOGGER", "2"}}, false, true},
        {"logger true", {{"PERF_LOGGER", "true"}}, false, true},
        {"colour 0", {{"PERF_LOGGER_COLOR", "0"}}, false, false},
        {"colour no", {{"PERF_LOGGER_COLOR", "no"}}, false, true},
    };
    for (const auto& c : cases) {
        PerfLoggerConf conf;
        EXPECT_EQ(ApplyPerfConfig(conf, lookupOf(c.values)), "") << c.name;
        EXPECT_EQ(conf.enabled, c.enabled) << c.name;
        EXPECT_EQ(conf.colour, c.colour) << c.name;
    }
}

TEST(PerfLoggerConf, HistogramSettingsAndTheirErrors)
{
    const std::string e = "PerfLogger error: ";
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> values;
        std::string errors;
        PerfHistogramSettings expected;
    };
    auto with = [](std::map<std::string, std::string> extra) {
        std::map<std::string, std::string> v{{"PERF_HISTO", "process"}};
        v.insert(extra.begin(), extra.end());
        return v;
    };
    const Case cases[] = {
        {"durations", with({{"PERF_HISTO_MIN", "100us"}, {"PERF_HISTO_MAX", "2ms"}}), "",
         {10, 4, 100000, 2000000, 0.0f, 100.0f, 0}},
        {"fraction truncated before scaling", with({{"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "1.5ms"}}), "",
         {10, 4, 0, 1000000, 0.0f, 100.0f, 0}},
        {"seconds", with({{"PERF_HISTO_MIN", "1s"}, {"PERF_HISTO_MAX", "3s"}}), "",
         {10, 4, 1000000000, 3000000000, 0.0f, 100.0f, 0}},
        {"percent", with({{"PERF_HISTO_MIN", "10%"}, {"PERF_HISTO_MAX", "150%"}}), "",
         {10, 4, 0, 1000000, 0.1f, 1.5f, 0}},
        {"percent with a duration maximum", with({{"PERF_HISTO_MIN", "10%"}, {"PERF_HISTO_MAX", "2ms"}}),
         e + "PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n", {10, 4, 0, 1000000, 0.1f, 1.0f, 0}},
        {"missing bound", with({{"PERF_HISTO_MIN", "10us"}}),
         e + "PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n",
         {10, 4, 0, 1000000, 0.0f, 1.0f, 0}},
        {"unknown unit", with({{"PERF_HISTO_MIN", "10min"}, {"PERF_HISTO_MAX", "2ms"}}),
         e + "PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.\n",
         {10, 4, 0, 2000000, 0.0f, 100.0f, 0}},
        {"too big", with({{"PERF_HISTO_MIN", "1us"}, {"PERF_HISTO_MAX", "10000000000s"}}),
         e + "10000000000s is too big for a measure duration.\n", {10, 4, 1000, 1000000, 0.0f, 100.0f, 0}},
        {"above 2^63", with({{"PERF_HISTO_MIN", "1e19ns"}, {"PERF_HISTO_MAX", "1ms"}}),
         e + "1e19ns is too big for a measure duration.\n", {10, 4, 0, 1000000, 0.0f, 100.0f, 0}},
        {"charsets", with({{"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "1ms"}, {"PERF_HISTO_CHARSET", "Ascii"}}), "",
         {10, 4, 0, 1000000, 0.0f, 100.0f, 2}},
        {"shaded", with({{"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "1ms"}, {"PERF_HISTO_CHARSET", "Shaded"}}), "",
         {10, 4, 0, 1000000, 0.0f, 100.0f, 1}},
        {"unknown charset", with({{"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "1ms"}, {"PERF_HISTO_CHARSET", "x"}}),
         e + "unknown PERF_HISTO_CHARSET : x\n", {10, 4, 0, 1000000, 0.0f, 100.0f, 0}},
        {"bars and height read with atoi",
         with({{"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "1ms"}, {"PERF_HISTO_NB_BARS", "5x"}, {"PERF_HISTO_HEIGHT", "8"}}),
         "", {5, 8, 0, 1000000, 0.0f, 100.0f, 0}},
        {"too many bars clamped to 20",
         with({{"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "1ms"}, {"PERF_HISTO_NB_BARS", "50"}}), "",
         {20, 4, 0, 1000000, 0.0f, 100.0f, 0}},
        {"negative bars and zero height clamped to 1",
         with({{"PERF_HISTO_MIN", "0ns"}, {"PERF_HISTO_MAX", "1ms"}, {"PERF_HISTO_NB_BARS", "-3"}, {"PERF_HISTO_HEIGHT", "0"}}),
         "", {1, 1, 0, 1000000, 0.0f, 100.0f, 0}},
    };
    for (const auto& c : cases) {
        PerfLoggerConf conf;
        EXPECT_EQ(ApplyPerfConfig(conf, lookupOf(c.values)), c.errors) << c.name;
        const auto& h = conf.histogram;
        EXPECT_EQ(conf.histogramEntryName, "process") << c.name;
        EXPECT_EQ(h.barCount, c.expected.barCount) << c.name;
        EXPECT_EQ(h.height, c.expected.height) << c.name;
        EXPECT_EQ(h.minDuration, c.expected.minDuration) << c.name;
        EXPECT_EQ(h.maxDuration, c.expected.maxDuration) << c.name;
        EXPECT_FLOAT_EQ(h.minRatio, c.expected.minRatio) << c.name;
        EXPECT_FLOAT_EQ(h.maxRatio, c.expected.maxRatio) << c.name;
        EXPECT_EQ(h.charset, c.expected.charset) << c.name;
    }
}
