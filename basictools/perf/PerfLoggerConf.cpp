#include "basictools/perf/PerfLoggerConf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace Kestova {

namespace {
constexpr const char* kErrorPrefix = "PerfLogger error: ";

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string valueOfLine(const std::string& rest)
{
    const auto first = rest.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    if (rest[first] == '"') {
        const auto close = rest.find('"', first + 1);
        return rest.substr(first + 1, close == std::string::npos ? std::string::npos : close - first - 1);
    }
    const auto end = rest.find_first_of(" \t#/", first);
    return rest.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

struct NumberWithUnit
{
    double number = 0;
    std::string unit;
};

NumberWithUnit splitNumber(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    NumberWithUnit result;
    result.number = std::strtod(begin, &end);
    result.unit = std::string(end);
    return result;
}

// Nanoseconds of "<number><unit>", or nothing after writing why to `errors`.
std::optional<std::int64_t> parseDuration(const std::string& text, std::string& errors)
{
    const NumberWithUnit value = splitNumber(text);
    double scale = 0;
    if (value.unit == "ns")
        scale = 1;
    else if (value.unit == "us")
        scale = 1e3;
    else if (value.unit == "ms")
        scale = 1e6;
    else if (value.unit == "s")
        scale = 1e9;
    else {
        errors += std::string(kErrorPrefix) +
                  "PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.\n";
        return std::nullopt;
    }
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    const double whole = std::trunc(value.number);
    if (!std::isfinite(whole) || std::fabs(whole) >= kLimit || std::fabs(whole * scale) >= kLimit) {
        errors += std::string(kErrorPrefix) + text + " is too big for a measure duration.\n";
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole) * static_cast<std::int64_t>(scale);
}

float ratioOf(double percent)
{
    return std::isfinite(percent) ? static_cast<float>(percent * 0.01) : 0.0f;
}
} // namespace

std::map<std::string, std::string> ParsePerfConfText(std::istream& text)
{
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word.size() < 5 || !startsWith(word, "PERF_"))
            continue; // comments ('#', '/') and other settings alike
        const auto keyEnd = line.find(word) + word.size();
        values[word] = valueOfLine(line.substr(keyEnd));
    }
    return values;
}

PerfConfigLookup MakePerfConfigLookup(std::map<std::string, std::string> fileValues)
{
    return [fileValues = std::move(fileValues)](const std::string& key) -> std::string {
        if (const char* fromEnvironment = std::getenv(key.c_str()))
            return fromEnvironment;
        const auto found = fileValues.find(key);
        return found == fileValues.end() ? std::string() : found->second;
    };
}

std::string ApplyPerfConfig(PerfLoggerConf& conf, const PerfConfigLookup& lookup)
{
    std::string errors;
    conf.enabled = lookup("PERF_LOGGER") == "1";
    conf.colour = lookup("PERF_LOGGER_COLOR") != "0";
    conf.histogramEntryName = lookup("PERF_HISTO");
    if (conf.histogramEntryName.empty())
        return errors;

    PerfHistogramSettings& h = conf.histogram;
    const std::string height = lookup("PERF_HISTO_HEIGHT");
    const std::string bars = lookup("PERF_HISTO_NB_BARS");
    h.height = height.empty() ? 4 : std::atoi(height.c_str());
    h.barCount = bars.empty() ? 10 : std::atoi(bars.c_str());
    // The count arrays hold 20 bars, and rows divide the largest count.
    h.barCount = std::clamp(h.barCount, 1, PerfHistogramSettings::kMaxBars);
    h.height = std::max(h.height, 1);

    const std::string charset = lookup("PERF_HISTO_CHARSET");
    if (charset.empty() || charset == "FillBlock")
        h.charset = kPerfCharsetFillBlock;
    else if (charset == "Shaded")
        h.charset = kPerfCharsetShaded;
    else if (charset == "Ascii")
        h.charset = kPerfCharsetAscii;
    else {
        errors += std::string(kErrorPrefix) + "unknown PERF_HISTO_CHARSET : " + charset + "\n";
        h.charset = kPerfCharsetFillBlock;
    }

    const std::string minText = lookup("PERF_HISTO_MIN");
    const std::string maxText = lookup("PERF_HISTO_MAX");
    if (minText.empty() || maxText.empty()) {
        errors += std::string(kErrorPrefix) + "PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n";
        h.minRatio = 0.0f;
        h.maxRatio = 1.0f;
        h.minDuration = 0;
        h.maxDuration = 1000000;
        return errors;
    }

    const NumberWithUnit minValue = splitNumber(minText);
    if (minValue.unit == "%") {
        const NumberWithUnit maxValue = splitNumber(maxText);
        double maxPercent = maxValue.number;
        if (maxValue.unit != "%") {
            errors += std::string(kErrorPrefix) + "PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n";
            maxPercent = 100;
        }
        h.minRatio = ratioOf(minValue.number);
        h.maxRatio = ratioOf(maxPercent);
        return errors;
    }
    h.minDuration = parseDuration(minText, errors).value_or(0);
    h.maxDuration = parseDuration(maxText, errors).value_or(1000000);
    return errors;
}

} // namespace Kestova
