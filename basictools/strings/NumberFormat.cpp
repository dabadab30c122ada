#include "basictools/strings/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Kestova {

namespace {

int AutomaticDecimals(float value)
{
    const float magnitude = std::fabs(value);
    if (std::isnan(magnitude) || magnitude < 0.0005f)
        return 2;
    if (magnitude < 1.0f)
        return 3;
    if (magnitude < 10.0f)
        return 2;
    if (magnitude < 100.0f)
        return 1;
    return 0;
}

constexpr std::size_t kMaxFormattedLength = 255;

} // namespace

std::string FloatToString(float value, int decimals)
{
    if (decimals == -1)
        decimals = AutomaticDecimals(value);
    // Other negative counts are caller errors; printing none is the safe reading.
    decimals = std::clamp(decimals, 0, static_cast<int>(kMaxFormattedLength));

    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(static_cast<double>(value) * scale) / scale;
    if (std::isnan(rounded) || std::fabs(rounded) < 2.220446049250313e-16)
        rounded = 0.0;

    // Widest fixed form: sign, 309 integer digits, point and 255 decimals.
    char buffer[600];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), rounded, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return "0";
    const std::size_t length = std::min(static_cast<std::size_t>(end - buffer), kMaxFormattedLength);
    return std::string(buffer, length);
}

float DiscreteIndexToNormalized(std::int32_t index, std::int32_t count)
{
    const std::int64_t steps = static_cast<std::int64_t>(count) - 1;
    if (steps == 0)
        return 0.0f;
    return static_cast<float>(index) / static_cast<float>(steps);
}

float ExpInterpolate(float x0, float y0, float x1, float y1, float x, float curve)
{
    // Equal ends would divide by zero on either path; their midpoint is the safe answer.
    if (x0 == x1 || std::isnan(x0) || std::isnan(x1))
        return (y0 + y1) / 2.0f;
    if (curve == 0.0f || std::isnan(curve)) {
        const float slope = (y1 - y0) / (x1 - x0);
        return y0 - slope * x0 + slope * x;
    }

    const float t = (x - x0) / (x1 - x0);
    const float y = y0 + (y1 - y0) * std::expm1(curve * t) / std::expm1(curve);
    if (std::isnan(y))
        return curve > 0.0f ? y0 : y1;
    return y;
}

} // namespace Kestova
