// The easing table. The back curves keep their historical quirks (the sine's argument of the
// ease-in, the division of the ease-out): animations already tuned against them look the same.

#include "jucekestovalib/src/actions/layout/Easing.h"

#include <array>
#include <cmath>

namespace Kestova::JuceKestovaLib {

namespace {

// A name's position in this table is the curve's number, and the case labels in ApplyEasing depend
// on it: "OutQuint" sits at index 11 and case 11 computes it. Moving or inserting a name shifts
// the numbers after it, so the table and the switch must change together.
constexpr std::array<std::string_view, 31> kEasingNames = {
    "Linear",           "InQuad",           "OutQuad",           "InOutQuad",          "InCubic",
    "OutCubic",         "InOutCubic",       "InQuart",           "OutQuart",           "InOutQuart",
    "InQuint",          "OutQuint",         "InOutQuint",        "SineEaseIn",         "SineEaseOut",
    "SineEaseInOut",    "CircularEaseIn",   "CircularEaseOut",   "CircularEaseInOut",  "ExponentialEaseIn",
    "ExponentialEaseOut", "ExponentialEaseInOut", "ElasticEaseIn", "ElasticEaseOut",   "ElasticEaseInOut",
    "BackEaseIn",       "BackEaseOut",      "BackEaseInOut",     "BounceEaseIn",       "BounceEaseOut",
    "BounceEaseInOut",
};

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kElastic = 20.420353f; // 13 pi / 2

// Four parabolas that meet where the value touches 1, like a ball landing. At x = 4/11 the first
// and second arcs both give 1, the second dips to 0.7 near x = 0.545 and is back at 1 for x =
// 8/11, and the last one ends at 1 for x = 1. Changed coefficients must keep these joins, or the
// curve jumps.
float BounceEaseOut(float x)
{
    const double d = x;
    if (d < 4.0 / 11.0)
        return 7.5625f * x * x;
    if (d < 8.0 / 11.0)
        return 9.075f * x * x - 9.9f * x + 3.4f;
    if (d < 0.9)
        return 12.066482f * x * x - 19.635458f * x + 8.898061f;
    return 10.8f * x * x - 20.52f * x + 10.72f;
}

} // namespace

std::int32_t GetEasingType(std::string_view name)
{
    for (std::size_t i = 0; i < kEasingNames.size(); ++i) {
        if (kEasingNames[i] == name)
            return static_cast<std::int32_t>(i);
    }
    return 0;
}

// x is not clamped here. The circular curves need it within 0..1: with x = 1.1, case 16 takes the
// root of a negative number and returns NaN. The result may itself leave 0..1 for the elastic and
// back curves.
float ApplyEasing(float x, std::int32_t easing)
{
    switch (easing) {
    case 1:
        return x * x;
    case 2:
        return (2.0f - x) * x;
    case 3:
        return x < 0.5f ? 2.0f * x * x : (4.0f - 2.0f * x) * x - 1.0f;
    case 4:
        return x * x * x;
    case 5: {
        const float f = x - 1.0f;
        return f * f * f + 1.0f;
    }
    case 6: {
        if (x < 0.5f)
            return 4.0f * x * x * x;
        // f runs from -1 to 0 over the second half, so at x = 0.5 this gives 0.5 * -1 + 1 = 0.5,
        // the value the first half ends on.
        const float f = 2.0f * x - 2.0f;
        return 0.5f * f * f * f + 1.0f;
    }
    case 7:
        return x * x * x * x;
    case 8: {
        // The fourth power is positive although f is negative, hence the subtraction where the
        // cubic and quintic curves add.
        const float f = x - 1.0f;
        return 1.0f - f * f * f * f;
    }
    case 9: {
        if (x < 0.5f)
            return 8.0f * x * x * x * x;
        const float f = x - 1.0f;
        return 1.0f - 8.0f * f * f * f * f;
    }
    case 10:
        return x * x * x * x * x;
    case 11: {
        const float f = x - 1.0f;
        return f * f * f * f * f + 1.0f;
    }
    case 12: {
        if (x < 0.5f)
            return 16.0f * x * x * x * x * x;
        const float f = 2.0f * x - 2.0f;
        return 0.5f * f * f * f * f * f + 1.0f;
    }
    case 13:
        return std::sin((x - 1.0f) * kHalfPi) + 1.0f;
    case 14:
        return std::sin(x * kHalfPi);
    case 15:
        return 0.5f * (1.0f - std::cos(x * kPi));
    case 16:
        return 1.0f - std::sqrt(1.0f - x * x);
    case 17:
        return std::sqrt((2.0f - x) * x);
    case 18:
        if (x < 0.5f)
            return 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * x * x));
        return 0.5f * (std::sqrt((2.0f * x - 3.0f) * (1.0f - 2.0f * x)) + 1.0f);
    case 19:
        // The power alone gives 2^-10, about 0.001, at x = 0; the exact test makes the curve start
        // at a true 0.
        return x == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (x - 1.0f));
    case 20:
        return x == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * x);
    case 21:
        if (x == 0.0f || x == 1.0f)
            return x;
        if (x < 0.5f)
            return 0.5f * std::pow(2.0f, 20.0f * x - 10.0f);
        return 1.0f - 0.5f * std::pow(2.0f, 10.0f - 20.0f * x);
    case 22:
        return std::sin(kElastic * x) * std::pow(2.0f, 10.0f * (x - 1.0f));
    // The sine is -1 at x = 0, which cancels the added 1, and practically 0 at x = 1, so the curve
    // runs from 0 to 1 while swinging around 1.
    case 23:
        return std::sin(-kElastic * (x + 1.0f)) * std::pow(2.0f, -10.0f * x) + 1.0f;
    case 24: {
        if (x < 0.5f)
            return 0.5f * std::sin(kElastic * 2.0f * x) * std::pow(2.0f, 10.0f * (2.0f * x - 1.0f));
        const float c = 2.0f * x - 1.0f;
        return 0.5f * std::sin(-kElastic * (c + 1.0f)) * std::pow(2.0f, -10.0f * c) + 1.0f;
    }
    case 25:
        return x * x * x - x * std::sin(x * kPi / 6.0f);
    case 26: {
        const float f = 1.0f - x;
        return 1.0f - (f * f * f - f * std::sin(f * kPi) / 6.0f);
    }
    case 27: {
        if (x < 0.5f) {
            const float f = 2.0f * x;
            // Undershoots on purpose of the shape: x = 0.25 gives f = 0.5 and 0.5 * (0.125 - 0.5)
            // = -0.1875. The second half mirrors it and peaks above 1.
            return 0.5f * (f * f * f - f * std::sin(f * kPi));
        }
        const float f = 1.0f - (2.0f * x - 1.0f);
        return 0.5f * (1.0f - (f * f * f - f * std::sin(f * kPi))) + 0.5f;
    }
    case 28:
        return 1.0f - BounceEaseOut(1.0f - x);
    case 29:
        return BounceEaseOut(x);
    case 30:
        // The first half plays the bounce backwards at half height: x = 0.25 gives 0.5 * (1 -
        // 0.71875), about 0.14.
        if (x < 0.5f)
            return 0.5f * (1.0f - BounceEaseOut(1.0f - 2.0f * x));
        return 0.5f * (BounceEaseOut(2.0f * x - 1.0f) + 1.0f);
    default:
        return x;
    }
}

} // namespace Kestova::JuceKestovaLib
