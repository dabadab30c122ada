#pragma once

// Renders compared bit for bit with renders recorded from an earlier version of the code, so
// that speed work can prove it left the sound unchanged. The file holds the renders' raw floats
// one after the other; its shapes come from the renders themselves.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace ZephTest {

// `relative` below the test data folder (ZEPH_TEST_DATA, set by CTest).
inline std::string TestDataPath(const std::string& relative)
{
    const char* root = std::getenv("ZEPH_TEST_DATA");
    return std::string(root != nullptr ? root : "tests/data") + "/" + relative;
}

// How two renders differ; +0 and -0 count as equal, and a length mismatch counts once.
struct RenderDifference
{
    std::size_t count = 0;
    std::size_t first = 0;
    double largest = 0.0;
};

inline RenderDifference CompareBits(std::span<const float> now, std::span<const float> then)
{
    RenderDifference d;
    for (std::size_t n = 0; n < std::min(now.size(), then.size()); ++n) {
        if (std::memcmp(&now[n], &then[n], sizeof(float)) == 0 || (now[n] == 0.0f && then[n] == 0.0f))
            continue;
        if (d.count++ == 0)
            d.first = n;
        d.largest = std::max(d.largest, std::fabs(static_cast<double>(now[n]) - then[n]));
    }
    if (now.size() != then.size())
        d.count += 1;
    return d;
}

struct Recording
{
    bool recorded = false;    // the switch was set: `renders` were written, nothing to compare
    std::string error;        // why the recording could not be read whole
    bool trailingData = false; // the file holds more than the renders
    std::vector<std::vector<float>> renders;
};

// Reads the recording of `renders` from `path`, or, when the environment variable `recordSwitch`
// is set, writes `renders` there (through a temporary file) instead.
inline Recording LoadOrRecord(const std::string& path, const char* recordSwitch,
                              const std::vector<std::vector<float>>& renders, const std::vector<std::string>& names)
{
    Recording result;
    if (std::getenv(recordSwitch) != nullptr) {
        const std::string temporary = path + ".part";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            for (const auto& render : renders)
                file.write(reinterpret_cast<const char*>(render.data()),
                           static_cast<std::streamsize>(render.size() * sizeof(float)));
            if (!file.good())
                result.error = "cannot write " + temporary;
        }
        if (result.error.empty() && std::rename(temporary.c_str(), path.c_str()) != 0)
            result.error = "cannot rename " + temporary;
        result.recorded = result.error.empty();
        return result;
    }

    std::ifstream file(path, std::ios::binary);
    if (!file.good()) {
        result.error = "missing " + path;
        return result;
    }
    for (std::size_t i = 0; i < renders.size(); ++i) {
        std::vector<float> recorded(renders[i].size());
        file.read(reinterpret_cast<char*>(recorded.data()), static_cast<std::streamsize>(recorded.size() * sizeof(float)));
        if (!file.good()) {
            result.error = "the file ends before case " + (i < names.size() ? names[i] : std::to_string(i));
            return result;
        }
        result.renders.push_back(std::move(recorded));
    }
    float extra;
    result.trailingData = static_cast<bool>(file.read(reinterpret_cast<char*>(&extra), sizeof(extra)));
    return result;
}

} // namespace ZephTest
