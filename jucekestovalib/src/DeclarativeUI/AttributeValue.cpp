/*
 * Converts a variant-held attribute value to the type a caller asks for, and throws when the kind
 * does not match or the number does not fit. The 64-bit and double conversions read the variant
 * directly; the narrower ones call them and then check their own range. Wrong kinds give
 * std::invalid_argument and numbers out of range std::out_of_range, both quoting the value.
 * Equality and the parsing of hexadecimal colour text stand apart from these conversions.
 */
#include "jucekestovalib/src/DeclarativeUI/AttributeValue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

namespace {

// Both powers are exact as doubles. The largest int64, 2^63 - 1, is not: it would round up to
// 2^63, so the range checks compare with < against these limits instead.
constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

// "%f": fixed notation with six decimals.
std::string FixedText(double value)
{
    // The first call only measures: 1.5 needs 8 characters for "1.500000". The second call gets
    // one byte more, as snprintf ends with a NUL, which lands on the string's own terminator.
    const int size = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return text;
}

// Alpha, red, green, blue as eight upper-case hexadecimal digits.
std::string ColourText(juce::Colour colour)
{
    char buffer[9];
    std::snprintf(buffer, sizeof(buffer), "%08X", static_cast<unsigned>(colour.getARGB()));
    return buffer;
}

// How a number appears in a message: a flag as 0 or 1, integers in decimal, doubles as "%f".
std::string NumberText(const AttributeValue::Storage& value)
{
    // The default branch takes the value for a double, so callers must rule out strings and
    // colours first, as ToStringRef and ToColour do; otherwise std::get throws
    // std::bad_variant_access.
    switch (value.index()) {
    case AttributeValue::kBool:
        return std::get<bool>(value) ? "1" : "0";
    case AttributeValue::kInt64:
        return std::to_string(std::get<std::int64_t>(value));
    case AttributeValue::kUInt64:
        return std::to_string(std::get<std::uint64_t>(value));
    default:
        return FixedText(std::get<double>(value));
    }
}

// Returns a reference without copying: it lasts as long as the value for an owned string, and as
// long as the referred-to string for a reference. Any other kind makes std::get throw.
const std::string& HeldText(const AttributeValue::Storage& value)
{
    if (value.index() == AttributeValue::kString)
        return std::get<std::string>(value);
    return std::get<AttributeValue::StringRef>(value).get();
}

// Being noreturn, this helper and the next one can end a switch case without a break or a return
// after them.
[[noreturn]] void ThrowStringConversion(const AttributeValue::Storage& value, const char* target, const char* advice)
{
    throw std::invalid_argument("std::string attribute '" + HeldText(value) + "' can't implicitly convert to " + target +
                                ". Use " + advice + "()");
}

// The tail has to bring the closing quote itself, since the message opens one before the colour's
// digits.
[[noreturn]] void ThrowColourConversion(const AttributeValue::Storage& value, const char* tail)
{
    throw std::invalid_argument("Colour attribute '" + ColourText(std::get<juce::Colour>(value)) + tail);
}

} // namespace

bool AttributeValue::ToBool() const
{
    switch (mValue.index()) {
    case kBool:
        return std::get<bool>(mValue);
    case kInt64:
        return std::get<std::int64_t>(mValue) != 0;
    case kUInt64:
        return std::get<std::uint64_t>(mValue) != 0;
    case kDouble: {
        const double value = std::get<double>(mValue);
        // NaN counts as false, like 0.0 and -0.0; any other number, 0.25 for instance, is true.
        return !(value == 0.0 || std::isnan(value));
    }
    case kString:
    case kStringRef:
        throw std::invalid_argument("std::string attribute '" + HeldText(mValue) + "' can't convert to bool.");
    default:
        ThrowColourConversion(mValue, "' can't convert to bool");
    }
}

std::int64_t AttributeValue::ToInt64() const
{
    switch (mValue.index()) {
    case kBool:
        return std::get<bool>(mValue) ? 1 : 0;
    case kInt64:
        return std::get<std::int64_t>(mValue);
    case kUInt64: {
        const std::uint64_t value = std::get<std::uint64_t>(mValue);
        // The limit is cast to unsigned so that both sides compare as uint64: 2^63 - 1 passes and
        // 2^63 throws.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw std::out_of_range("Attribute value '" + std::to_string(value) + "' doesn't fit in an int64.");
        return static_cast<std::int64_t>(value);
    }
    case kDouble: {
        const double value = std::get<double>(mValue);
        // Written as a negated "in range" test so that NaN, which fails every comparison, throws
        // too. -2^63 is allowed and 2^63 is not; casting a double outside the range would be
        // undefined behaviour.
        if (!(value >= -kTwoPow63 && value < kTwoPow63))
            throw std::out_of_range("Attribute value '" + FixedText(value) + "' doesn't fit in an int64.");
        // The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        return static_cast<std::int64_t>(value);
    }
    case kString:
    case kStringRef:
        ThrowStringConversion(mValue, "int", "ToInt");
    default:
        ThrowColourConversion(mValue, "' can't convert to int");
    }
}

std::uint64_t AttributeValue::ToUInt64() const
{
    switch (mValue.index()) {
    case kBool:
        return std::get<bool>(mValue) ? 1 : 0;
    case kInt64: {
        const std::int64_t value = std::get<std::int64_t>(mValue);
        if (value < 0)
            throw std::out_of_range("Attribute value '" + std::to_string(value) + "' doesn't fit in an uint64.");
        return static_cast<std::uint64_t>(value);
    }
    case kUInt64:
        return std::get<std::uint64_t>(mValue);
    case kDouble: {
        const double value = std::get<double>(mValue);
        // The test comes before the fraction is cut, so -0.5 throws although it would truncate to
        // 0, while -0.0 passes. NaN throws as well.
        if (!(value >= 0.0 && value < kTwoPow64))
            throw std::out_of_range("Attribute value '" + FixedText(value) + "' doesn't fit in an uint64.");
        return static_cast<std::uint64_t>(value);
    }
    case kString:
    case kStringRef:
        ThrowStringConversion(mValue, "unsigned", "ToUnsigned");
    default:
        ThrowColourConversion(mValue, "' can't convert to int");
    }
}

// No range check is needed, but integers beyond 2^53 may be rounded: 9007199254740993 becomes
// 9007199254740992.
double AttributeValue::ToDouble() const
{
    switch (mValue.index()) {
    case kBool:
        return std::get<bool>(mValue) ? 1.0 : 0.0;
    case kInt64:
        return static_cast<double>(std::get<std::int64_t>(mValue));
    case kUInt64:
        return static_cast<double>(std::get<std::uint64_t>(mValue));
    case kDouble:
        return std::get<double>(mValue);
    case kString:
    case kStringRef:
        ThrowStringConversion(mValue, "double", "ToDouble");
    default:
        ThrowColourConversion(mValue, "' can't convert to double");
    }
}

// Strings, colours and numbers beyond int64 already throw inside ToInt64 with its wording.
// 3000000000 passes there and is caught by the check here.
int AttributeValue::ToInt32() const
{
    const std::int64_t value = ToInt64();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::out_of_range("Attribute value '" + std::to_string(value) + "' doesn't fit in an int.");
    return static_cast<int>(value);
}

// A negative integer is refused by ToUInt64, so its message speaks of an uint64. 4294967295 fits
// here; 4294967296 does not.
unsigned AttributeValue::ToUInt32() const
{
    const std::uint64_t value = ToUInt64();
    if (value > std::numeric_limits<unsigned>::max())
        throw std::out_of_range("Attribute value '" + std::to_string(value) + "' doesn't fit in an unsigned.");
    return static_cast<unsigned>(value);
}

float AttributeValue::ToFloat() const
{
    const double value = ToDouble();
    constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
    // Infinities and NaN are refused along with finite numbers that are too large. A value within
    // range may still lose precision in the cast.
    if (!(value >= -largest && value <= largest))
        throw std::out_of_range("Attribute value '" + FixedText(value) + "' doesn't fit in a float.");
    return static_cast<float>(value);
}

// Numbers and colours throw instead of being formatted, because the result is a reference and the
// value holds no text it could refer to.
const std::string& AttributeValue::ToStringRef() const
{
    switch (mValue.index()) {
    case kString:
    case kStringRef:
        return HeldText(mValue);
    case kColour:
        ThrowColourConversion(mValue, "' can't implicitly convert to string. Use ToString().");
    default:
        throw std::invalid_argument("Number attribute '" + NumberText(mValue) +
                                    "' can't implicitly convert to string. Use ToString().");
    }
}

juce::Colour AttributeValue::ToColour() const
{
    switch (mValue.index()) {
    case kColour:
        return std::get<juce::Colour>(mValue);
    case kString:
    case kStringRef:
        throw std::invalid_argument("std::string attribute '" + HeldText(mValue) +
                                    "' can't implicitly convert to Colour. Use ToColour()");
    default:
        throw std::invalid_argument("Number attribute '" + NumberText(mValue) + "' can't convert to juce::Colour.");
    }
}

bool AttributeValue::IsEqual(const AttributeValue& other) const
{
    // Folds a referenced string into the owned kind, so the two compare by content. Other kinds
    // are not converted: a bool true and an int64 1 are unequal.
    const auto kindOf = [](std::size_t index) { return index == kStringRef ? std::size_t{kString} : index; };
    if (kindOf(mValue.index()) != kindOf(other.mValue.index()))
        return false;
    switch (mValue.index()) {
    case kBool:
        return std::get<bool>(mValue) == std::get<bool>(other.mValue);
    case kInt64:
        return std::get<std::int64_t>(mValue) == std::get<std::int64_t>(other.mValue);
    case kUInt64:
        return std::get<std::uint64_t>(mValue) == std::get<std::uint64_t>(other.mValue);
    case kDouble: {
        const double a = std::get<double>(mValue);
        const double b = std::get<double>(other.mValue);
        // Equal here means neither less nor greater, so NaN compares equal to every double and
        // CopyAttributesFrom then leaves the destination as it is.
        return !(a < b) && !(a > b);
    }
    case kString:
    case kStringRef:
        return HeldText(mValue) == HeldText(other.mValue);
    default:
        return std::get<juce::Colour>(mValue).getARGB() == std::get<juce::Colour>(other.mValue).getARGB();
    }
}

// Reads leading hexadecimal digits as an ARGB number and stops at the first other character, so
// "FF8000;" gives 0x00FF8000, with alpha 0. Text without digits, or with a number above 32 bits,
// gives the unset colour and never throws.
juce::Colour AttributeValue::ParseUnsigned(const std::string& text)
{
    const juce::Colour unset(0x00FFFFFFu);
    std::size_t position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
        ++position;
    // The prefix is skipped only when a hexadecimal digit follows it. In "0xZZ" the "0" is
    // therefore read as the number itself, and the result is 0x00000000 rather than the unset
    // colour.
    if (position + 1 < text.size() && text[position] == '0' && (text[position + 1] == 'x' || text[position + 1] == 'X') &&
        position + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[position + 2])))
        position += 2;
    std::uint64_t number = 0;
    bool anyDigit = false;
    for (; position < text.size() && std::isxdigit(static_cast<unsigned char>(text[position])); ++position) {
        const char c = text[position];
        // The loop condition has admitted hexadecimal digits only, so anything above '9' is a
        // letter: 'B' gives 1 + 10 = 11.
        const unsigned digit = c <= '9' ? unsigned(c - '0') : unsigned(std::tolower(c) - 'a' + 10);
        number = number * 16 + digit;
        // Checking after each digit keeps the 64-bit number from ever overflowing. It limits the
        // value, not the length, so leading zeros are free: "00000000FF" is still 255.
        if (number > 0xFFFFFFFFull)
            return unset;
        anyDigit = true;
    }
    // The flag tells a parsed "0" from text that held no digit at all, as number is 0 in both
    // cases.
    return anyDigit ? juce::Colour(static_cast<std::uint32_t>(number)) : unset;
}

} // namespace Kestova::JuceKestovaLib
