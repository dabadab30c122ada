#include "basictools/expr/ArithmeticExpression.h"

#include "basictools/Exception.h"

#include <cmath>
#include <string_view>

namespace Kestova {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

ArithmeticExpression::ArithmeticExpression(const std::string& text, const Constants& constants)
    : mText(text), mConstants(constants)
{
}

double ArithmeticExpression::evaluate(const std::string& text, const Constants& constants)
{
    ArithmeticExpression parser(text, constants);
    const double value = parser.expression();
    if (!parser.atEnd())
        throw CException("Unknown character in expression " + text, "Kestova::ArithmeticExpression::evaluate", __LINE__);
    return value;
}

double ArithmeticExpression::expression()
{
    double value = term();
    for (;;) {
        const char c = look();
        if (c == ' ') {
            take();
        } else if (c == '+') {
            take();
            value += term();
        } else if (c == '-') {
            take();
            value -= term();
        } else {
            return value;
        }
    }
}

double ArithmeticExpression::term()
{
    double value = factor();
    for (;;) {
        if (atEnd())
            return value;
        const char c = look();
        switch (c) {
        case ' ':
            take();
            break;
        case '*':
            take();
            value *= factor();
            break;
        case '/':
            take();
            value /= factor();
            break;
        case '%':
            take();
            value = std::fmod(value, factor());
            break;
        case 'M': {
            take();
            const double other = factor();
            if (other > value)
                value = other;
            break;
        }
        case 'm': {
            take();
            const double other = factor();
            if (value > other)
                value = other;
            break;
        }
        case '\\':
            take();
            value = std::floor(value / factor());
            break;
        default: // also NUL, ')' and every other character
            return value;
        }
    }
}

double ArithmeticExpression::factor()
{
    // Unary signs are folded in a loop rather than by recursion, so a long run of them cannot
    // exhaust the stack: '+' is ignored, each '-' flips the sign of what follows.
    bool negate = false;
    for (;;) {
        while (!atEnd() && (look() == ' ' || look() == '+'))
            take();
        if (atEnd() || look() != '-')
            break;
        take();
        negate = !negate;
    }

    double value = 0.0;
    const char c = look();
    if (atEnd()) {
        throw CException("Unexpected end of expression " + mText, "Kestova::ArithmeticExpression::factor", __LINE__);
    } else if (IsDigit(c) || c == '.') {
        value = number();
    } else if (c == '(') {
        if (mNesting >= kMaxNesting)
            throw CException("Expression nested too deeply " + mText, "Kestova::ArithmeticExpression::factor", __LINE__);
        take();
        ++mNesting;
        value = expression();
        --mNesting;
        if (atEnd() || look() != ')')
            throw CException("Mismatching parenthesis in expression" + mText, "Kestova::ArithmeticExpression::factor",
                             __LINE__);
        take();
    } else {
        value = constant();
    }
    return negate ? -value : value;
}

double ArithmeticExpression::number()
{
    double value = 0.0;
    while (!atEnd() && IsDigit(look())) {
        value = value * 10.0 + (look() - '0');
        take();
    }
    if (!atEnd() && look() == '.') {
        take();
        double scale = 0.1;
        while (!atEnd() && IsDigit(look())) {
            value += (look() - '0') * scale;
            scale *= 0.1;
            take();
        }
    }
    return value;
}

double ArithmeticExpression::constant()
{
    // In name order the first name that prefixes the rest of the text is its shortest such
    // prefix, so try growing prefixes and stop when no name starts with the current one.
    const std::string_view rest = std::string_view(mText).substr(mPosition);
    std::string prefix;
    for (std::size_t length = 1; length <= rest.size(); ++length) {
        prefix.assign(rest.substr(0, length));
        const auto candidate = mConstants.lower_bound(prefix);
        if (candidate == mConstants.end() || !std::string_view(candidate->first).starts_with(prefix))
            break;
        if (candidate->first.size() == length) {
            mPosition += length;
            return candidate->second;
        }
    }
    throw CException("Unknown character in expression " + mText, "Kestova::ArithmeticExpression::constant", __LINE__);
}

} // namespace Kestova
