/*
 * Checks the expression evaluator's results, its error texts and its nesting limit. Rows of the
 * value and error tables are evaluated with kConstants, and ErrorText turns a thrown CException
 * into text for comparison. An error is identified by its message together with the function that
 * raised it, so the tables also fix which parsing step rejects an input.
 */
#include "basictools/expr/ArithmeticExpression.h"

#include "basictools/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Kestova::ArithmeticExpression;
using Kestova::CException;

namespace {

// W is a prefix of WIDTH, which lets the error table show that the shorter name wins. The empty
// name would match anywhere; an unknown name still being refused in constant shows that it is
// passed over.
const ArithmeticExpression::Constants kConstants{
    {"W", 100.0}, {"WIDTH", 200.0}, {"H", 50.0}, {"margin", 4.0}, {"", 99.0}};

// When nothing is thrown, the value goes into the text, so a failing row shows what the input
// evaluated to.
std::string ErrorText(const std::string& text, const ArithmeticExpression::Constants& constants = kConstants)
{
    try {
        const double value = ArithmeticExpression::evaluate(text, constants);
        return "no error, value " + std::to_string(value);
    } catch (const CException& e) {
        return e.what();
    }
}

} // namespace

TEST(ArithmeticExpression, Values)
{
    struct Case
    {
        const char* name;
        std::string text;
        double expected;
    };
    // The backslash floors the quotient, so -7\2 is -3.5 rounded down to -4. M is maximum and m
    // minimum, taken from left to right: 3M5 is 5, then 5m4 is 4. In -2M1 the sign belongs to the
    // 2, giving 1; applied last it would give -2. The 100001 minus signs are an odd number, hence
    // -1, and they do not count towards the nesting limit.
    const Case cases[] = {
        {"floored division", "7\\2", 3.0},
        {"floored division of a negative", "-7\\2", -4.0},
        {"remainder takes the dividend's sign", "7%-2", 1.0},
        {"negative dividend remainder", "-7%2", -1.0},
        {"max then min, left to right", "3M5m4", 4.0},
        {"precedence", "1+2*3", 7.0},
        {"parentheses", "(1+2)*3", 9.0},
        {"unary plus ignored", "++2", 2.0},
        {"unary minus and blank", "- 2", -2.0},
        {"leading point", ".5", 0.5},
        {"lone point is zero", ".", 0.0},
        {"unary minus binds tighter than max", "-2M1", 1.0},
        {"times negative", "2*-3", -6.0},
        {"minus negative", "2--3", 5.0},
        {"left associative subtraction", "10-3-2", 5.0},
        {"left associative division", "64/4/2", 8.0},
        {"blanks between tokens", " 1 +  2 * 3 ", 7.0},
        {"decimal fraction", "12.25", 12.25},
        {"constant", "W/2-10", 40.0},
        {"longer constant", "margin*2", 8.0},
        {"mixed constants", "(W-H)\\3", 16.0},
        {"min", "W m H", 50.0},
        {"nested parentheses", "((((1))))+((2))", 3.0},
        {"many unary minus signs", std::string(100001, '-') + "1", -1.0},
    };
    for (const Case& c : cases) {
        double value = std::numeric_limits<double>::quiet_NaN();
        try {
            value = ArithmeticExpression::evaluate(c.text, kConstants);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": threw " << e.what();
            // No value was produced, so comparing it would only report the same failure twice.
            continue;
        }
        // Cuts the text to 40 characters to keep the row of minus signs readable.
        EXPECT_DOUBLE_EQ(value, c.expected) << c.name << " (" << c.text.substr(0, 40) << ")";
    }
}

TEST(ArithmeticExpression, IeeeResultsPropagate)
{
    EXPECT_TRUE(std::isinf(ArithmeticExpression::evaluate("1/0", {})));
    EXPECT_TRUE(std::isnan(ArithmeticExpression::evaluate("0/0", {})));
    EXPECT_TRUE(std::isnan(ArithmeticExpression::evaluate("5%0", {})));
    // The infinity from 1/0 also has to pass through the floored division.
    EXPECT_TRUE(std::isinf(ArithmeticExpression::evaluate("1/0\\2", {})));
}

TEST(ArithmeticExpression, Errors)
{
    // Each location stops at the colon, which leaves the line number out of the comparison.
    const std::string evaluate = "(Kestova::ArithmeticExpression::evaluate:";
    const std::string factor = "(Kestova::ArithmeticExpression::factor:";
    const std::string constant = "(Kestova::ArithmeticExpression::constant:";
    struct Case
    {
        const char* name;
        std::string text;
        std::string message;
        std::string location;
    };
    // The location tells the cases apart: factor misses an operand or a closing parenthesis,
    // constant meets a character that cannot start an operand, and evaluate finds text left over
    // after a complete expression. WIDTH belongs to the last group, because W is matched first and
    // IDTH remains.
    const Case cases[] = {
        {"empty text", "", "Unexpected end of expression ", factor},
        {"dangling operator", "2+", "Unexpected end of expression 2+", factor},
        {"dangling product", "2*", "Unexpected end of expression 2*", factor},
        {"unclosed parenthesis", "(2", "Mismatching parenthesis in expression(2", factor},
        {"two numbers", "2 3", "Unknown character in expression 2 3", evaluate},
        {"exponent not supported", "1e3", "Unknown character in expression 1e3", evaluate},
        {"closing without opening", "2)", "Unknown character in expression 2)", evaluate},
        {"shortest constant shadows", "WIDTH", "Unknown character in expression WIDTH", evaluate},
        {"constant followed by digit", "W2", "Unknown character in expression W2", evaluate},
        {"unknown name", "x+1", "Unknown character in expression x+1", constant},
        {"tab inside", "1+\t2", "Unknown character in expression 1+\t2", constant},
        {"tab at the end", "1\t", "Unknown character in expression 1\t", evaluate},
        {"dollar sign is not the end", "2+$", "Unknown character in expression 2+$", constant},
    };
    for (const Case& c : cases) {
        const std::string text = ErrorText(c.text);
        EXPECT_EQ(text.substr(0, c.message.size()), c.message) << c.name << ": " << text;
        EXPECT_EQ(text.substr(c.message.size(), c.location.size()), c.location) << c.name << ": " << text;
    }
}

TEST(ArithmeticExpression, NulByteEndsTheTermAndIsRejected)
{
    // The length is passed because the NUL would otherwise end the string. The literal is split so
    // that the 3 is not read as part of the octal escape.
    EXPECT_THROW((void)ArithmeticExpression::evaluate(std::string("2\0" "3", 3), {}), CException);
}

TEST(ArithmeticExpression, DeepNestingIsAnErrorNotAStackOverflow)
{
    const std::string deep(10000, '(');
    const std::string text = ErrorText(deep + "1" + std::string(10000, ')'));
    EXPECT_EQ(text.rfind("Expression nested too deeply ", 0), 0u) << text.substr(0, 80);

    // Exactly kMaxNesting pairs must still evaluate, so the limit is inclusive.
    const int limit = ArithmeticExpression::kMaxNesting;
    const std::string atLimit = std::string(limit, '(') + "1" + std::string(limit, ')');
    EXPECT_DOUBLE_EQ(ArithmeticExpression::evaluate(atLimit, {}), 1.0);
}
