#pragma once

// The value that every attribute table of the editor exchanges: one of seven alternatives with
// strict conversions. A conversion that would lose information or mix kinds throws
// (std::invalid_argument for the wrong kind, std::out_of_range for a number that does not fit);
// text is never parsed and nothing is clamped.

#include <juce_graphics/juce_graphics.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace Kestova::JuceKestovaLib {

class AttributeValue
{
public:
    // A text owned elsewhere; it must outlive every value that refers to it.
    using StringRef = std::reference_wrapper<const std::string>;
    // Alternative indices 0..6, in this order.
    using Storage = std::variant<bool, std::int64_t, std::uint64_t, double, std::string, StringRef, juce::Colour>;

    enum Index : std::size_t
    {
        kBool = 0,
        kInt64 = 1,
        kUInt64 = 2,
        kDouble = 3,
        kString = 4,
        kStringRef = 5,
        kColour = 6,
    };

    AttributeValue(bool value) : mValue(value) {}
    // Signed integers are held as signed 64-bit, unsigned ones as unsigned 64-bit.
    template <std::signed_integral T>
    AttributeValue(T value) : mValue(static_cast<std::int64_t>(value))
    {
    }
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    AttributeValue(T value) : mValue(static_cast<std::uint64_t>(value))
    {
    }
    AttributeValue(double value) : mValue(value) {}
    AttributeValue(float value) : mValue(static_cast<double>(value)) {}
    // An owned copy.
    AttributeValue(std::string text) : mValue(std::move(text)) {}
    AttributeValue(const char* text) : mValue(std::string(text)) {}
    // A reference to a text that lives elsewhere (std::cref(member)).
    AttributeValue(StringRef text) : mValue(text) {}
    AttributeValue(juce::Colour colour) : mValue(colour) {}

    std::size_t GetIndex() const { return mValue.index(); }
    const Storage& GetStorage() const { return mValue; }
    bool IsText() const { return mValue.index() == kString || mValue.index() == kStringRef; }

    // First stages of the int, unsigned and float conversions.
    std::int64_t ToInt64() const;
    std::uint64_t ToUInt64() const;
    double ToDouble() const;

    bool ToBool() const;
    int ToInt32() const;
    unsigned ToUInt32() const;
    float ToFloat() const;
    const std::string& ToStringRef() const; // the held or referenced text, no copy
    juce::Colour ToColour() const;

    operator bool() const { return ToBool(); }
    operator int() const { return ToInt32(); }
    operator unsigned() const { return ToUInt32(); }
    operator std::uint64_t() const { return ToUInt64(); }
    operator float() const { return ToFloat(); }
    operator const std::string&() const { return ToStringRef(); }
    operator std::string_view() const { return ToStringRef(); }
    operator juce::Colour() const { return ToColour(); }

    // A colour slot's text argument: a hexadecimal number from the start of the text (leading
    // blanks and 0x allowed) taken as ARGB. No digit, or more than 32 bits: transparent white.
    static juce::Colour ParseUnsigned(const std::string& text);

    // Same kind (a text and a text reference are one kind) and equal value; doubles compare
    // equal unless one is strictly less or greater, so NaN equals every double.
    bool IsEqual(const AttributeValue& other) const;

private:
    Storage mValue;
};

} // namespace Kestova::JuceKestovaLib
