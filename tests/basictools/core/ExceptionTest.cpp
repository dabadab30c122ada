/*
 * Pins the text that CException gives, message(location:line), when it is built directly, caught
 * as std::exception, copied or thrown by KESTOVA_THROW.
 */
#include "basictools/Exception.h"

#include <gtest/gtest.h>

#include <string>

using Kestova::CException;

TEST(CException, TextIsMessageLocationAndLine)
{
    const CException e("abc", "x/y", 7);
    EXPECT_STREQ(e.what(), "abc(x/y:7)");
}

TEST(CException, CaughtAsStdExceptionKeepsText)
{
    try {
        throw CException("Max value must be bigger than min value", "basictools/math/mapping/InversePotardMapping", 31);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "Max value must be bigger than min value(basictools/math/mapping/InversePotardMapping:31)");
    }
}

TEST(CException, CopyKeepsText)
{
    // A negative line number is printed as it is.
    const CException original("m", "f", -3);
    const CException copy = original; // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_STREQ(copy.what(), "m(f:-3)");
}

TEST(CException, ThrowMacroNamesThisFileAndLine)
{
    try {
        KESTOVA_THROW("boom");
    } catch (const CException& e) {
        const std::string text = e.what();
        // Searching backwards from position 0 matches only at the very start. The line number is
        // not compared, because it moves with edits above the throw.
        EXPECT_EQ(text.rfind("boom(", 0), 0u) << text;
        EXPECT_NE(text.find("ExceptionTest.cpp:"), std::string::npos) << text;
    }
}
