#pragma once

// Evaluates the arithmetic expressions that XML files may use for numbers: + - * / and
// % (fmod), M (max), m (min), \ (floored division), unary minus, parentheses, unsigned decimal
// numbers and named constants. Blanks (spaces only) may separate tokens. Errors throw
// CException naming the whole expression.

#include <cstddef>
#include <map>
#include <string>

namespace Kestova {

class ArithmeticExpression
{
public:
    using Constants = std::map<std::string, double>;

    static double evaluate(const std::string& text, const Constants& constants);

    // Parentheses nested deeper than this are rejected instead of exhausting the stack.
    static constexpr int kMaxNesting = 256;

private:
    ArithmeticExpression(const std::string& text, const Constants& constants);

    double expression();
    double term();
    double factor();
    double number();
    double constant();

    char look() const { return mPosition < mText.size() ? mText[mPosition] : kEnd; }
    bool atEnd() const { return mPosition >= mText.size(); }
    void take() { ++mPosition; }

    static constexpr char kEnd = '$';

    const std::string& mText;
    const Constants& mConstants;
    std::size_t mPosition = 0;
    int mNesting = 0;
};

} // namespace Kestova
