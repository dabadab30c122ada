#include "basictools/strings/NumberParse.h"

#include "ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

using namespace Kestova;

namespace {

struct IntCase
{
    const char* text;
    std::int32_t value; // when no error
    const char* error;  // what() of the exception, or null
};

template <typename Call>
void CheckInts(const std::vector<IntCase>& cases, const Call& call, const char* what)
{
    for (const IntCase& c : cases) {
        if (c.error == nullptr) {
            EXPECT_EQ(call(c.text), c.value) << what << " \"" << c.text << "\"";
            continue;
        }
        try {
            call(c.text);
            ADD_FAILURE() << what << " \"" << c.text << "\" should throw " << c.error;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.error) << what << " \"" << c.text << "\"";
        }
    }
}

} // namespace

TEST(NumberParse, StoiLikeReadsTheLeadingIntegerOrThrowsTheStandardTexts)
{
    CheckInts({{"42", 42, nullptr},
               {"  -17abc", -17, nullptr},
               {"+8", 8, nullptr},
               {"2147483647", 2147483647, nullptr},
               {"-2147483648", std::numeric_limits<std::int32_t>::min(), nullptr},
               {"2147483648", 0, "stoi argument out of range"},
               {"99999999999999999999999", 0, "stoi argument out of range"},
               {"", 0, "invalid stoi argument"},
               {"x1", 0, "invalid stoi argument"},
               {"--1", 0, "invalid stoi argument"}},
              [](const char* t) { return StoiLike(t); }, "stoi");
}

TEST(NumberParse, StoulLikeWrapsANegativeValueAsTheLibraryDoes)
{
    EXPECT_EQ(StoulLike(" 12x"), 12u);
    EXPECT_EQ(StoulLike("-1"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_THROW(StoulLike("abc"), std::invalid_argument);
    EXPECT_THROW(StoulLike("99999999999999999999999"), std::out_of_range);
}

TEST(NumberParse, LenientReadersAnswerZeroWithoutANumberAndClampHugeOnes)
{
    struct Case
    {
        const char* text;
        std::int32_t integer;
        double real;
    };
    const Case cases[] = {
        {"3", 3, 3.0},           {" 2.5 dB", 2, 2.5},   {"-0.75", 0, -0.75}, {"abc", 0, 0.0},
        {"", 0, 0.0},            {"1e3", 1, 1000.0},    {".5", 0, 0.5},      {"+7", 7, 7.0},
        {"99999999999", std::numeric_limits<std::int32_t>::max(), 99999999999.0},
        {"-99999999999999999999999", std::numeric_limits<std::int32_t>::min(), -99999999999999999999999.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LenientInt(c.text), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(LenientDouble(c.text), c.real) << c.text;
    }
    EXPECT_TRUE(std::isinf(LenientDouble("1e999")));
    EXPECT_EQ(LenientDouble("1e-999"), 0.0);
}

TEST(NumberParse, ScanDoubleTellsHowMuchItTook)
{
    const auto scanned = ScanDouble("  0.25f,0.5");
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->value, 0.25);
    EXPECT_EQ(scanned->length, 6u);
    EXPECT_FALSE(ScanDouble("x"));
    EXPECT_FALSE(ScanDouble("-"));
    EXPECT_FALSE(ScanInt64("99999999999999999999999"));
    EXPECT_EQ(ScanInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
}

TEST(NumberParse, TheProcessLocaleDoesNotChangeAnyResult)
{
    const ZephTest::ScopedCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    EXPECT_EQ(LenientDouble("2.5"), 2.5) << locale.Name();
    EXPECT_EQ(LenientDouble("2,5"), 2.0) << locale.Name();
    EXPECT_EQ(ScanDouble("1.5e1")->value, 15.0) << locale.Name();
}
