#pragma once

// Settings of the performance logger: the "PERF_" keys, looked up in the environment first and
// then in log.conf. Reading and applying them never throws; mistakes are reported as
// "PerfLogger error: ..." lines and replaced by safe values.

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>

namespace Kestova {

enum PerfHistogramCharset : std::int32_t
{
    kPerfCharsetFillBlock = 0,
    kPerfCharsetShaded = 1,
    kPerfCharsetAscii = 2,
};

// The part of the settings every measure keeps a copy of.
struct PerfHistogramSettings
{
    static constexpr std::int32_t kMaxBars = 20; // the count arrays have room for 20 bars

    std::int32_t barCount = 10;      // 1..kMaxBars
    std::int32_t height = 4;         // rows, at least 1
    std::int64_t minDuration = 0;    // ns
    std::int64_t maxDuration = 1000000;
    float minRatio = 0.0f;           // 1 = 100 % of the budget
    float maxRatio = 100.0f;
    std::int32_t charset = kPerfCharsetFillBlock;
};

struct PerfLoggerConf
{
    bool enabled = false;
    bool colour = true;
    std::string histogramEntryName;
    PerfHistogramSettings histogram;
};

// Value of a "PERF_" key; empty when it is set nowhere.
using PerfConfigLookup = std::function<std::string(const std::string& key)>;

// The "PERF_" lines of a log.conf text. Other lines, comments and words shorter than five
// characters are skipped; a later line for a key replaces an earlier one.
std::map<std::string, std::string> ParsePerfConfText(std::istream& text);

// Environment first (a set variable wins, even when empty), then `fileValues`.
PerfConfigLookup MakePerfConfigLookup(std::map<std::string, std::string> fileValues);

// Fills `conf` from the lookup; answers the error lines written (each ends with '\n').
std::string ApplyPerfConfig(PerfLoggerConf& conf, const PerfConfigLookup& lookup);

} // namespace Kestova
