#include "basictools/strings/NumberParse.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace Kestova {

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, then one optional sign: where the digits start and whether the number is negative.
std::size_t SkipBlanksAndSign(std::string_view text, bool& negative)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    return i;
}

// The magnitude of the leading digits; nothing without digits, the error for an overflow.
std::optional<std::uint64_t> LeadingMagnitude(std::string_view text, std::size_t start, bool& overflow)
{
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), magnitude);
    overflow = error == std::errc::result_out_of_range;
    if (error == std::errc::invalid_argument)
        return std::nullopt;
    return magnitude;
}

} // namespace

std::int32_t StoiLike(std::string_view text)
{
    bool negative = false;
    bool overflow = false;
    const std::optional<std::uint64_t> magnitude = LeadingMagnitude(text, SkipBlanksAndSign(text, negative), overflow);
    if (!magnitude)
        throw std::invalid_argument("invalid stoi argument");
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (overflow || *magnitude > limit)
        throw std::out_of_range("stoi argument out of range");
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*magnitude))
                    : static_cast<std::int32_t>(*magnitude);
}

std::uint64_t StoulLike(std::string_view text)
{
    bool negative = false;
    bool overflow = false;
    const std::optional<std::uint64_t> magnitude = LeadingMagnitude(text, SkipBlanksAndSign(text, negative), overflow);
    if (!magnitude)
        throw std::invalid_argument("invalid stoul argument");
    if (overflow)
        throw std::out_of_range("stoul argument out of range");
    return negative ? 0 - *magnitude : *magnitude;
}

std::int32_t LenientInt(std::string_view text)
{
    const std::optional<std::int64_t> value = ScanInt64(text);
    if (!value) {
        // Digits too many for 64 bits still read as the nearest 32-bit value.
        bool negative = false;
        bool overflow = false;
        const std::size_t start = SkipBlanksAndSign(text, negative);
        if (!LeadingMagnitude(text, start, overflow) && !overflow)
            return 0;
        return negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }
    if (*value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (*value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(*value);
}

double LenientDouble(std::string_view text)
{
    const std::optional<ScannedNumber> scanned = ScanDouble(text);
    return scanned ? scanned->value : 0.0;
}

std::optional<ScannedNumber> ScanDouble(std::string_view text)
{
    bool negative = false;
    const std::size_t start = SkipBlanksAndSign(text, negative);
    if (start < text.size() && (text[start] == '+' || text[start] == '-'))
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // strtod answers infinity (or zero for an underflow); from_chars leaves the value: tell
        // them apart by the exponent's sign in the text.
        const std::string_view digits(text.data() + start, static_cast<std::size_t>(end - (text.data() + start)));
        const std::size_t exponent = digits.find_first_of("eE");
        const bool underflow = exponent != std::string_view::npos && exponent + 1 < digits.size()
                               && digits[exponent + 1] == '-';
        value = underflow ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return ScannedNumber{negative ? -value : value, static_cast<std::size_t>(end - text.data())};
}

std::optional<std::int64_t> ScanInt64(std::string_view text)
{
    bool negative = false;
    bool overflow = false;
    const std::optional<std::uint64_t> magnitude = LeadingMagnitude(text, SkipBlanksAndSign(text, negative), overflow);
    if (!magnitude || overflow)
        return std::nullopt;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (*magnitude > limit)
        return std::nullopt;
    return negative ? static_cast<std::int64_t>(0 - *magnitude) : static_cast<std::int64_t>(*magnitude);
}

} // namespace Kestova
