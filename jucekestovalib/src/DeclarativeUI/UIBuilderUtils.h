#pragma once

// How every GUI XML value is read: the attribute is found on the element, else on the element's
// predefined style; text values get the string constants substituted; numeric values are
// arithmetic expressions over the numeric constants (never alias-substituted), converted to the
// wanted type and checked against a maximum. Failures throw CException with fixed texts. No JUCE.

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// ---- Lookup and substitution ---------------------------------------------------------------

// The node's attribute of that name, else the style node's (which may be null); styles do not
// chain. A null node throws "Node null when accessing to attribute <name>".
XmlAttribute* FindAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode);

// The style that the node's "predefined-style" attribute names (raw, then alias-substituted);
// null without the attribute; "Style <raw> not existing" when neither names a style.
XmlNode* GetStyleNode(const XmlAttribute* styleAttribute, const StyleTable& styles, const StringConstants& strings);

// A text that is exactly a constant's name becomes its value; otherwise one pass replaces every
// constant name in ascending order, and a result that is exactly a name becomes that value.
std::string ReplaceAliases(const std::string& text, const StringConstants& strings);

// Writes each alias (ascending names) into the string constants, substituted with the constants
// as changed so far; every name must already be a string constant.
void CheckConstantsDefined(const AliasMap& aliases, StringConstants& strings);

// "String constant is missing : <name>" when absent.
const std::string& GetConstStringAlias(const ConstantTables& tables, const std::string& name);

// ---- Raw readers ---------------------------------------------------------------------------
// For the older widgets whose attributes are read as written, without the constants: the text,
// its C integer conversion (leading decimal digits; what has none reads 0) and a flag that only
// "1" sets; `fallback` without the attribute.

inline std::string RawAttributeText(const XmlAttribute& attribute)
{
    return std::string(attribute.value(), attribute.value_size());
}

inline int RawLeadingInt(const XmlAttribute* attribute, int fallback)
{
    return attribute != nullptr ? std::atoi(RawAttributeText(*attribute).c_str()) : fallback;
}

inline bool RawFlag(const XmlAttribute* attribute, bool fallback)
{
    return attribute != nullptr ? RawLeadingInt(attribute, 0) == 1 : fallback;
}

// ---- Typed readers -------------------------------------------------------------------------

std::string GetRequiredStringAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                                       const StringConstants& strings, std::string_view owner);

// The raw text evaluated over the numeric constants; absent attribute: no value.
std::optional<double> GetOptionalNumberAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                                                 const NumericConstants& constants);

double GetDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode, double defaultValue,
                          const NumericConstants& constants, double maximum);
double GetRequiredDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                                  const NumericConstants& constants, std::string_view owner, double maximum);

// Conversion of an evaluated number to the reader's target type. Integers truncate toward zero;
// an 8-bit value keeps the low byte of the 32-bit integer; a negative 64-bit unsigned value wraps
// through the signed conversion. A value outside what the conversion can represent (or NaN) is
// refused with "attribute <name> out of range: <value>" rather than converted undefined.
template <typename T>
T ConvertAttributeNumber(double value, std::string_view name);

// Optional: a missing attribute gives the default, unchecked; above the maximum:
// "attribute <name> too big: <value> (max <maximum>)".
template <typename T>
T GetNumberAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode, T defaultValue,
                     const NumericConstants& constants, T maximum);
// Required: missing gives "<owner>: Attribute (<name>) required not defined" (no prefix for an
// empty owner); above the maximum "<owner>: attribute <name> too big: <value> (max <maximum>)".
template <typename T>
T GetRequiredNumberAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                             const NumericConstants& constants, std::string_view owner, T maximum);

inline float GetFloatAttribute(std::string_view name, const XmlNode* node, const XmlNode* style, float defaultValue,
                               const NumericConstants& constants,
                               float maximum = std::numeric_limits<float>::max())
{
    return GetNumberAttribute<float>(name, node, style, defaultValue, constants, maximum);
}
inline std::int32_t GetIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                    std::int32_t defaultValue, const NumericConstants& constants,
                                    std::int32_t maximum = std::numeric_limits<std::int32_t>::max())
{
    return GetNumberAttribute<std::int32_t>(name, node, style, defaultValue, constants, maximum);
}
inline std::uint64_t GetSizeAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                      std::uint64_t defaultValue, const NumericConstants& constants,
                                      std::uint64_t maximum = std::numeric_limits<std::uint64_t>::max())
{
    return GetNumberAttribute<std::uint64_t>(name, node, style, defaultValue, constants, maximum);
}
inline std::uint8_t GetByteAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                     std::uint8_t defaultValue, const NumericConstants& constants,
                                     std::uint8_t maximum = 255)
{
    return GetNumberAttribute<std::uint8_t>(name, node, style, defaultValue, constants, maximum);
}
inline std::int32_t GetRequiredIntAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                            const NumericConstants& constants, std::string_view owner,
                                            std::int32_t maximum = std::numeric_limits<std::int32_t>::max())
{
    return GetRequiredNumberAttribute<std::int32_t>(name, node, style, constants, owner, maximum);
}
inline std::uint8_t GetRequiredByteAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                             const NumericConstants& constants, std::string_view owner,
                                             std::uint8_t maximum = 255)
{
    return GetRequiredNumberAttribute<std::uint8_t>(name, node, style, constants, owner, maximum);
}
// Reads the node alone (no style).
inline std::uint64_t GetRequiredSizeAttribute(std::string_view name, const XmlNode* node,
                                              const NumericConstants& constants, std::string_view owner,
                                              std::uint64_t maximum = std::numeric_limits<std::uint64_t>::max())
{
    return GetRequiredNumberAttribute<std::uint64_t>(name, node, nullptr, constants, owner, maximum);
}

namespace UIBuilderUtils {
inline float GetFloatAttributeWithMax(std::string_view name, const XmlNode* node, const XmlNode* style,
                                      const NumericConstants& constants, std::string_view owner, float maximum)
{
    return GetRequiredNumberAttribute<float>(name, node, style, constants, owner, maximum);
}
} // namespace UIBuilderUtils

// ---- Shared pieces of the readers ----------------------------------------------------------

// "Attribute (<name>) required not defined", prefixed by "<owner>: " when the owner is set.
[[noreturn]] void ThrowRequiredAttribute(std::string_view name, std::string_view owner);
// How a converted value or a maximum appears in a message: floating values as "%f", integers
// in decimal.
std::string AttributeNumberText(double value);
std::string AttributeNumberText(std::int64_t value);
std::string AttributeNumberText(std::uint64_t value);
[[noreturn]] void ThrowTooBig(std::string_view name, std::string_view owner, bool withOwner, const std::string& value,
                              const std::string& maximum);
[[noreturn]] void ThrowOutOfRange(std::string_view name, double value);

template <typename T>
std::string NumberTextOf(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return AttributeNumberText(static_cast<double>(value));
    else if constexpr (std::is_signed_v<T>)
        return AttributeNumberText(static_cast<std::int64_t>(value));
    else
        return AttributeNumberText(static_cast<std::uint64_t>(value));
}

template <typename T>
T ConvertAttributeNumber(double value, std::string_view name)
{
    constexpr double kTwoPow31 = 2147483648.0;
    constexpr double kTwoPow63 = 9223372036854775808.0;
    constexpr double kTwoPow64 = 18446744073709551616.0;
    if constexpr (std::is_same_v<T, double>) {
        return value;
    } else if constexpr (std::is_same_v<T, float>) {
        constexpr double largest = static_cast<double>(std::numeric_limits<float>::max());
        if (std::isnan(value))
            ThrowOutOfRange(name, value);
        // Beyond the float range the value reads as the infinity it rounds to, which exceeds any maximum.
        if (value > largest)
            return std::numeric_limits<float>::infinity();
        if (value < -largest)
            return -std::numeric_limits<float>::infinity();
        return static_cast<float>(value);
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint8_t>) {
        if (!(value > -kTwoPow31 - 1.0 && value < kTwoPow31))
            ThrowOutOfRange(name, value);
        return static_cast<T>(static_cast<std::int32_t>(value));
    } else {
        static_assert(std::is_same_v<T, std::uint64_t>);
        if (!(value > -kTwoPow63 - 1.0 && value < kTwoPow64))
            ThrowOutOfRange(name, value);
        if (value < 0.0)
            return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        return static_cast<std::uint64_t>(value);
    }
}

template <typename T>
T GetNumberAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode, T defaultValue,
                     const NumericConstants& constants, T maximum)
{
    const std::optional<double> number = GetOptionalNumberAttribute(name, node, styleNode, constants);
    if (!number)
        return defaultValue;
    const T value = ConvertAttributeNumber<T>(*number, name);
    if (value > maximum)
        ThrowTooBig(name, {}, false, NumberTextOf(value), NumberTextOf(maximum));
    return value;
}

template <typename T>
T GetRequiredNumberAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                             const NumericConstants& constants, std::string_view owner, T maximum)
{
    const std::optional<double> number = GetOptionalNumberAttribute(name, node, styleNode, constants);
    if (!number)
        ThrowRequiredAttribute(name, owner);
    const T value = ConvertAttributeNumber<T>(*number, name);
    if (value > maximum)
        ThrowTooBig(name, owner, true, NumberTextOf(value), NumberTextOf(maximum));
    return value;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
