/*
 * Checks which conversions an attribute value allows, how it refuses the others, and when two
 * values count as equal. The conversion test is driven by a table: each row holds a value, a
 * target and the expected text, and one helper turns the chosen conversion into text so that
 * results of different types can share a column. Refusals leave that helper as exceptions, and the
 * test loop tells them apart by class and compares their messages. The remaining tests check that
 * text is handed out in place rather than copied, and that equality depends on the kind of value
 * as well as its content.
 */
#include "jucekestovalib/src/DeclarativeUI/AttributeValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using Kestova::JuceKestovaLib::AttributeValue;

// Lives at namespace scope so that it outlasts the values that refer to it through std::cref. The
// in-place test also compares its address, so that test needs this one object and not an equal
// string.
const std::string kReferenced = "abc";

// Each conversion of one held value: its result as text, or the exception class and text.
enum class Target
{
    Bool,
    Int64,
    Int,
    UInt64,
    Unsigned,
    Double,
    Float,
    String,
    // Has no case of its own in TargetName or Convert, where it is the default branch. A new
    // target added without its own case in both would be converted and labelled as a colour.
    Colour,
};

const char* TargetName(Target target)
{
    switch (target) {
    case Target::Bool: return "bool";
    case Target::Int64: return "int64";
    case Target::Int: return "int";
    case Target::UInt64: return "uint64";
    case Target::Unsigned: return "unsigned";
    case Target::Double: return "double";
    case Target::Float: return "float";
    case Target::String: return "string";
    default: return "colour";
    }
}

// Lets exceptions from the conversion pass through, because the caller judges their class and
// message. Numbers go through std::to_string, so floating-point results carry six decimals: an
// unsigned 1 read as a float gives "1.000000", while the same value read as an int gives "1".
std::string Convert(const AttributeValue& value, Target target)
{
    switch (target) {
    case Target::Bool: return static_cast<bool>(value) ? "true" : "false";
    // The signed 64-bit and double conversions are called by name, while the other targets are
    // reached through a cast.
    case Target::Int64: return std::to_string(value.ToInt64());
    case Target::Int: return std::to_string(static_cast<int>(value));
    case Target::UInt64: return std::to_string(static_cast<std::uint64_t>(value));
    case Target::Unsigned: return std::to_string(static_cast<unsigned>(value));
    case Target::Double: return std::to_string(value.ToDouble());
    case Target::Float: return std::to_string(static_cast<float>(value));
    // The cast yields a reference to the held or referenced text, and returning by value copies
    // it, so the result doesn't depend on the lifetime of the attribute value.
    case Target::String: return static_cast<const std::string&>(value);
    // Passing true includes the alpha, which gives eight digits such as "FF00FF00". Without it,
    // colours that differ only in alpha would give the same text.
    default: return static_cast<juce::Colour>(value).toDisplayString(true).toStdString();
    }
}

struct ValueCase
{
    const char* name;
    AttributeValue value;
    Target target;
    // A std::string rather than a literal pointer, because some rows build their text at run time
    // from std::to_string.
    std::string expected; // the result, or the exception text
    // Comes last and defaults to Ok, so rows that succeed can leave it out of their braces. A
    // field added after it would force those rows to spell it out.
    enum { Ok, Invalid, OutOfRange } outcome = Ok;
};

TEST(AttributeValue, ConversionsAndRefusals)
{
    // Converts to false, although a plain C++ cast of NaN to bool gives true. The int, uint64 and
    // float rows refuse it as out of range instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The C++ type of each initialiser picks the kind that is held, so the explicit std::int64_t
    // and std::uint64_t matter: -1 is quoted as '-1' when signed but as '-1.000000' when double.
    // Narrow targets are checked against the 64-bit range first, so uint64 2^63 to int complains
    // about int64, while 2^31 passes that step and complains about int. The limits are tested at
    // the edge: -2^31 still fits an int and 2^31 doesn't. As a double, 2^63 is already one past
    // the largest int64, while -2^63 is exactly the smallest and passes.
    const ValueCase cases[] = {
        // bool
        {"bool to int", true, Target::Int, "1"},
        {"bool to double", false, Target::Double, "0.000000"},
        {"bool to string", true, Target::String, "Number attribute '1' can't implicitly convert to string. Use ToString().", ValueCase::Invalid},
        {"bool to colour", true, Target::Colour, "Number attribute '1' can't convert to juce::Colour.", ValueCase::Invalid},
        // signed
        {"int64 0 to bool", std::int64_t{0}, Target::Bool, "false"},
        {"int64 -5 to int", std::int64_t{-5}, Target::Int, "-5"},
        {"int64 -1 to uint64", std::int64_t{-1}, Target::UInt64, "Attribute value '-1' doesn't fit in an uint64.", ValueCase::OutOfRange},
        {"int64 -1 to unsigned is M6 not M8", std::int64_t{-1}, Target::Unsigned, "Attribute value '-1' doesn't fit in an uint64.", ValueCase::OutOfRange},
        {"int64 2^31 to int", std::int64_t{2147483648LL}, Target::Int, "Attribute value '2147483648' doesn't fit in an int.", ValueCase::OutOfRange},
        {"int64 -2^31 to int", std::int64_t{-2147483648LL}, Target::Int, "-2147483648"},
        {"int64 to string", std::int64_t{-7}, Target::String, "Number attribute '-7' can't implicitly convert to string. Use ToString().", ValueCase::Invalid},
        // unsigned
        {"uint64 1 to bool", std::uint64_t{1}, Target::Bool, "true"},
        {"uint64 1 to int", std::uint64_t{1}, Target::Int, "1"},
        {"uint64 1 to float", std::uint64_t{1}, Target::Float, "1.000000"},
        {"uint64 1 to string", std::uint64_t{1}, Target::String, "Number attribute '1' can't implicitly convert to string. Use ToString().", ValueCase::Invalid},
        {"uint64 2^63 to int is M4", std::uint64_t{1} << 63, Target::Int, "Attribute value '9223372036854775808' doesn't fit in an int64.", ValueCase::OutOfRange},
        {"uint64 2^32 to unsigned", std::uint64_t{1} << 32, Target::Unsigned, "Attribute value '4294967296' doesn't fit in an unsigned.", ValueCase::OutOfRange},
        {"uint64 max to double", std::numeric_limits<std::uint64_t>::max(), Target::Double, "18446744073709551616.000000"},
        // double
        {"double 2.9 to int truncates", 2.9, Target::Int, "2"},
        {"double -2.9 to int truncates", -2.9, Target::Int, "-2"},
        {"double 2^31 to int64", 2147483648.0, Target::Int64, "2147483648"},
        {"double 2^31 to int", 2147483648.0, Target::Int, "Attribute value '2147483648' doesn't fit in an int.", ValueCase::OutOfRange},
        {"double 2^63 to int64", 9223372036854775808.0, Target::Int64, "Attribute value '9223372036854775808.000000' doesn't fit in an int64.", ValueCase::OutOfRange},
        {"double -2^63 to int64", -9223372036854775808.0, Target::Int64, "-9223372036854775808"},
        {"double 2^64 to uint64", 18446744073709551616.0, Target::UInt64, "Attribute value '18446744073709551616.000000' doesn't fit in an uint64.", ValueCase::OutOfRange},
        {"double -1 to unsigned", -1.0, Target::Unsigned, "Attribute value '-1.000000' doesn't fit in an uint64.", ValueCase::OutOfRange},
        {"double NaN to bool", nan, Target::Bool, "false"},
        {"double -0 to bool", -0.0, Target::Bool, "false"},
        {"double NaN to int", nan, Target::Int, "Attribute value 'nan' doesn't fit in an int64.", ValueCase::OutOfRange},
        {"double NaN to uint64", nan, Target::UInt64, "Attribute value 'nan' doesn't fit in an uint64.", ValueCase::OutOfRange},
        {"double NaN to float", nan, Target::Float, "Attribute value 'nan' doesn't fit in a float.", ValueCase::OutOfRange},
        {"double largest float", 3.4028234663852886e38, Target::Float, std::to_string(std::numeric_limits<float>::max())},
        {"double 3.5e38 to float", 3.5e38, Target::Float, "Attribute value '" + std::to_string(3.5e38) + "' doesn't fit in a float.", ValueCase::OutOfRange},
        {"double to string", 1.5, Target::String, "Number attribute '1.500000' can't implicitly convert to string. Use ToString().", ValueCase::Invalid},
        {"double to colour", 1.5, Target::Colour, "Number attribute '1.500000' can't convert to juce::Colour.", ValueCase::Invalid},
        // text
        {"text to string", std::string("hello"), Target::String, "hello"},
        {"text reference to string", std::cref(kReferenced), Target::String, "abc"},
        {"text true to bool", std::string("true"), Target::Bool, "std::string attribute 'true' can't convert to bool.", ValueCase::Invalid},
        {"text to int", std::string("12"), Target::Int, "std::string attribute '12' can't implicitly convert to int. Use ToInt()", ValueCase::Invalid},
        {"text to unsigned", std::string("12"), Target::Unsigned, "std::string attribute '12' can't implicitly convert to unsigned. Use ToUnsigned()", ValueCase::Invalid},
        {"text to float", std::string("1.5"), Target::Float, "std::string attribute '1.5' can't implicitly convert to double. Use ToDouble()", ValueCase::Invalid},
        {"text reference to colour", std::cref(kReferenced), Target::Colour, "std::string attribute 'abc' can't implicitly convert to Colour. Use ToColour()", ValueCase::Invalid},
        // colour
        {"colour to colour", juce::Colour(0xFF00FF00u), Target::Colour, "FF00FF00"},
        {"colour to bool", juce::Colour(0xFF00FF00u), Target::Bool, "Colour attribute 'FF00FF00' can't convert to bool", ValueCase::Invalid},
        {"colour to int", juce::Colour(0x80123456u), Target::Int, "Colour attribute '80123456' can't convert to int", ValueCase::Invalid},
        {"colour to unsigned says int", juce::Colour(0x80123456u), Target::Unsigned, "Colour attribute '80123456' can't convert to int", ValueCase::Invalid},
        {"colour to uint64 says int", juce::Colour(0x0000000Au), Target::UInt64, "Colour attribute '0000000A' can't convert to int", ValueCase::Invalid},
        {"colour to float", juce::Colour(0xFFFFFFFFu), Target::Float, "Colour attribute 'FFFFFFFF' can't convert to double", ValueCase::Invalid},
        {"colour to string", juce::Colour(0xFFFFFFFFu), Target::String, "Colour attribute 'FFFFFFFF' can't implicitly convert to string. Use ToString().", ValueCase::Invalid},
    };
    for (const ValueCase& c : cases) {
        // The rows share the same assertions, so a failure could not be traced to its row without
        // the name and target added here.
        SCOPED_TRACE(std::string(c.name) + " (" + TargetName(c.target) + ")");
        // Each refusal branch catches just its own exception class. std::invalid_argument and
        // std::out_of_range are siblings under std::logic_error, so a refusal of the wrong class
        // isn't caught here and ends the test as a failure, leaving the later rows unchecked.
        switch (c.outcome) {
        case ValueCase::Ok:
            EXPECT_EQ(Convert(c.value, c.target), c.expected);
            break;
        case ValueCase::Invalid:
            try {
                // Kept in a variable so that a conversion which unexpectedly succeeds is reported
                // together with what it produced.
                const std::string result = Convert(c.value, c.target);
                ADD_FAILURE() << "converted to " << result;
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), c.expected);
            }
            break;
        case ValueCase::OutOfRange:
            try {
                // Reached for values of a convertible kind whose number lies outside the target's
                // range, whereas the branch above covers kinds that the target doesn't accept.
                const std::string result = Convert(c.value, c.target);
                ADD_FAILURE() << "converted to " << result;
            } catch (const std::out_of_range& e) {
                EXPECT_EQ(std::string(e.what()), c.expected);
            }
            break;
        }
    }
}

TEST(AttributeValue, TextConversionsYieldTheTextInPlace)
{
    const AttributeValue reference(std::cref(kReferenced));
    // Compares addresses, not text: an equal copy held inside the value would fail here.
    EXPECT_EQ(&static_cast<const std::string&>(reference), &kReferenced);
    const AttributeValue copy = reference;
    // Copying must keep the reference kind and not turn it into owned text. The referenced string
    // therefore has to outlive the copies as well as the first value.
    EXPECT_EQ(copy.GetIndex(), AttributeValue::kStringRef);
    EXPECT_EQ(&static_cast<const std::string&>(copy), &kReferenced) << "a copied reference still refers";
    const AttributeValue owned(std::string("xyz"));
    // The view points into the string held by the value, so it stays valid only while that value
    // lives and keeps its text. This is why the value is a named object here and not a temporary.
    const std::string_view view = owned;
    EXPECT_EQ(view.data(), static_cast<const std::string&>(owned).data());
}

TEST(AttributeValue, Equality)
{
    // A separate object with the same letters, so the first row can only pass if the text is
    // compared and not the address or the way it is held.
    const std::string otherAbc = "abc";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct EqualityCase
    {
        const char* name;
        AttributeValue a;
        AttributeValue b;
        bool equal;
    };
    // Owned and referenced text count as one kind and compare by content, but the numeric kinds
    // don't mix: signed 1 differs from unsigned 1 and from true, and a colour differs from the
    // unsigned number with the same bits. The NaN rows expect equality with 3.0, where the C++
    // operator == would give false, so IsEqual can't be replaced by a plain comparison of doubles.
    const EqualityCase cases[] = {
        {"text and reference to equal text", std::string("abc"), std::cref(otherAbc), true},
        {"text and longer text", std::string("abc"), std::string("abcd"), false},
        {"signed 1 and unsigned 1 are different kinds", std::int64_t{1}, std::uint64_t{1}, false},
        {"bool true and signed 1", true, std::int64_t{1}, false},
        {"equal doubles", 0.5, 0.5, true},
        {"different doubles", 0.5, 0.25, false},
        {"NaN and a number", nan, 3.0, true},
        {"a number and NaN", 3.0, nan, true},
        {"equal colours", juce::Colour(0x12345678u), juce::Colour(0x12345678u), true},
        {"colours differing in alpha", juce::Colour(0x12345678u), juce::Colour(0x13345678u), false},
        {"colour and its ARGB as unsigned", juce::Colour(0x12345678u), std::uint64_t{0x12345678u}, false},
        {"equal signed", std::int64_t{-4}, std::int64_t{-4}, true},
        {"unequal unsigned", std::uint64_t{4}, std::uint64_t{5}, false},
    };
    for (const EqualityCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.IsEqual(c.b), c.equal);
        // Each row is also run with its sides swapped, so the result must not depend on which
        // value is asked.
        EXPECT_EQ(c.b.IsEqual(c.a), c.equal);
    }
}

} // namespace
