#include "basictools/strings/NumberFormat.h"

#include "ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <limits>
#include <string>

using namespace Kestova;

namespace {

struct FloatCase
{
    const char* name;
    float value;
    int decimals;
    const char* expected;
};

const FloatCase kFloatCases[] = {
    {"below 1 gives 3 decimals", 0.5f, -1, "0.500"},
    {"below 10 gives 2 decimals", 5.0f, -1, "5.00"},
    {"below 100 gives 1 decimal", 12.34f, -1, "12.3"},
    {"100 and above gives 0 decimals, half away from zero", 123.5f, -1, "124"},
    {"tiny negative prints no minus", -0.0004f, -1, "0.00"},
    {"tiny negative -0.0001", -0.0001f, -1, "0.00"},
    {"0.0007 rounds up to 0.001", 0.0007f, -1, "0.001"},
    {"explicit 0 decimals, half away from zero", 2.5f, 0, "3"},
    {"negative half away from zero", -2.5f, 0, "-3"},
    {"negative value keeps sign", -12.34f, -1, "-12.3"},
    {"zero", 0.0f, -1, "0.00"},
    {"negative zero", -0.0f, 2, "0.00"},
    {"NaN prints 0", std::numeric_limits<float>::quiet_NaN(), -1, "0.00"},
    {"explicit 4 decimals", 1.0f, 4, "1.0000"},
    {"large with 0 decimals", 1234567.0f, -1, "1234567"},
    {"infinity", std::numeric_limits<float>::infinity(), 1, "inf"},
    // The decimal count changes exactly at 1, 10 and 100 (and at the float nearest 0.0005).
    {"exactly 1 gives 2 decimals", 1.0f, -1, "1.00"},
    {"exactly -1 gives 2 decimals", -1.0f, -1, "-1.00"},
    {"just below 1 gives 3 decimals", 0.99999994f, -1, "1.000"},
    {"exactly 10 gives 1 decimal", 10.0f, -1, "10.0"},
    {"just below 10 gives 2 decimals", 9.999999f, -1, "10.00"},
    {"exactly 100 gives 0 decimals", 100.0f, -1, "100"},
    {"exactly -100 gives 0 decimals", -100.0f, -1, "-100"},
    {"just below 100 gives 1 decimal", 99.99999f, -1, "100.0"},
    {"the float nearest 0.0005 gives 3 decimals", 0.0005f, -1, "0.001"},
    {"just below it gives 2", 0.00049999997f, -1, "0.00"},
};

} // namespace

TEST(FloatToString, Table)
{
    for (const FloatCase& c : kFloatCases)
        EXPECT_EQ(FloatToString(c.value, c.decimals), c.expected) << c.name << " (value " << c.value << ")";
}

TEST(FloatToString, OutputIsBoundedAt255Characters)
{
    const std::string text = FloatToString(1.0f, 1000);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 4), "1.00");
    EXPECT_EQ(FloatToString(3.0e38f, 0).size(), 39u);
}

TEST(FloatToString, CommaDecimalLocaleDoesNotChangeOutput)
{
    const ZephTest::ScopedCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    char probe[16];
    std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "locale " << locale.Name() << " not in effect";
    for (const FloatCase& c : kFloatCases)
        EXPECT_EQ(FloatToString(c.value, c.decimals), c.expected) << c.name << " under " << locale.Name();
}

TEST(DiscreteIndexToNormalized, Table)
{
    EXPECT_FLOAT_EQ(DiscreteIndexToNormalized(2, 5), 0.5f);
    EXPECT_FLOAT_EQ(DiscreteIndexToNormalized(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(DiscreteIndexToNormalized(4, 5), 1.0f);
    EXPECT_FLOAT_EQ(DiscreteIndexToNormalized(1, 3), 0.5f);
}

TEST(ExpInterpolate, Table)
{
    const float e = std::exp(1.0f);
    struct Case
    {
        const char* name;
        float x0, y0, x1, y1, x, curve, expected;
    };
    const Case cases[] = {
        {"straight line", 0, 0, 1, 10, 0.5f, 0, 5.0f},
        {"straight line outside range", 0, 0, 1, 10, 2.0f, 0, 20.0f},
        {"NaN curve is straight", 0, 0, 1, 10, 0.25f, std::numeric_limits<float>::quiet_NaN(), 2.5f},
        {"positive curve slow start", 0, 0, 1, 10, 0.5f, 1, 10.0f * (std::sqrt(e) - 1.0f) / (e - 1.0f)},
        {"negative curve fast start", 0, 0, 1, 10, 0.5f, -1, 10.0f * std::expm1(-0.5f) / std::expm1(-1.0f)},
        {"equal ends give the midpoint", 2, 0, 2, 10, 7.0f, 1, 5.0f},
        {"equal ends on the straight path give the midpoint", 2, 0, 2, 10, 7.0f, 0, 5.0f},
        {"curve end point", 0, 0, 1, 10, 1.0f, 3, 10.0f},
        {"overflowing curve falls back to y0", 0, 1, 1, 10, 0.5f, 1000.0f, 1.0f},
        {"overflowing negative curve falls back to y1", 0, 1, 1, 10, 0.5f, -1000.0f, 10.0f},
    };
    for (const Case& c : cases) {
        const float y = ExpInterpolate(c.x0, c.y0, c.x1, c.y1, c.x, c.curve);
        EXPECT_NEAR(y, c.expected, 1e-4f) << c.name;
    }
    EXPECT_NEAR(ExpInterpolate(0, 0, 1, 10, 0.5f, 1), 3.775f, 5e-4f);
}
