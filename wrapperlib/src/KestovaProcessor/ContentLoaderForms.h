#pragma once

// The value forms of the description's attributes, shared by the loader's source files.

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/xml/XmlTools.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Kestova::WrapperLib::LoaderForms {

// Where the loader's exceptions say they come from.
inline constexpr const char* kSource = "wrapperlib/src/KestovaProcessor/ContentLoader";

[[noreturn]] inline void Fail(const std::string& message, int line)
{
    throw CException(message, kSource, line);
}
#define LOADER_FAIL(message) ::Kestova::WrapperLib::LoaderForms::Fail((message), __LINE__)

using xml_tools::NodeName;

// A "param" element is asked for some sixty attributes, most of which it does not have. While a
// scope is open on an element, a 64-bit summary of its attribute names answers most of those
// misses without a walk over its attributes. One scope per thread, for the element being read.
class AttributeSummaryScope
{
public:
    explicit AttributeSummaryScope(const XmlNode* element) : mOuter(Open())
    {
        Summary summary{element, 0};
        for (const XmlAttribute* a = element->first_attribute(); a != nullptr; a = a->next_attribute())
            summary.bits |= Bit(std::string_view(a->name(), a->name_size()));
        mSummary = summary;
        Open() = &mSummary;
    }
    ~AttributeSummaryScope() { Open() = mOuter; }
    AttributeSummaryScope(const AttributeSummaryScope&) = delete;
    AttributeSummaryScope& operator=(const AttributeSummaryScope&) = delete;

    // False when `node` surely has no attribute `name`.
    static bool MayHave(const XmlNode* node, std::string_view name)
    {
        const Summary* open = Open();
        return open == nullptr || open->element != node || (open->bits & Bit(name)) != 0;
    }

private:
    struct Summary
    {
        const XmlNode* element;
        std::uint64_t bits;
    };
    static std::uint64_t Bit(std::string_view name)
    {
        if (name.empty())
            return 1;
        const auto first = static_cast<unsigned char>(name.front());
        const auto last = static_cast<unsigned char>(name.back());
        return std::uint64_t(1) << ((name.size() * 31u + first * 7u + last) & 63u);
    }
    static const Summary*& Open()
    {
        // Initial-exec, like the modules' other thread-locals: no lookup call per access.
        [[gnu::tls_model("initial-exec")]] thread_local const Summary* open = nullptr;
        return open;
    }

    Summary mSummary{};
    const Summary* mOuter;
};

// Names are string views so that a literal's length is known where it is written: the loader
// makes thousands of lookups per description.
inline const XmlAttribute* Attr(const XmlNode* node, std::string_view name)
{
    if (!AttributeSummaryScope::MayHave(node, name))
        return nullptr;
    return xml_tools::FindAttribute(node, name);
}

inline std::string Text(const XmlAttribute* attribute)
{
    return xml_tools::AttributeText(attribute);
}

// The attribute's text; "Attribute (name) required not defined", after "context: " when given.
inline std::string Required(const XmlNode* node, std::string_view name, std::string_view context = {})
{
    const XmlAttribute* attribute = Attr(node, name);
    xml_tools::CheckRequiredAttribute(attribute, kSource, __LINE__, name, context);
    return Text(attribute);
}

inline std::string TextOr(const XmlNode* node, std::string_view name, std::string_view fallback)
{
    const XmlAttribute* attribute = Attr(node, name);
    return attribute != nullptr ? Text(attribute) : std::string(fallback);
}

inline bool Flag(const XmlAttribute* attribute, const XmlNode* node)
{
    return xml_tools::GetBoolAttribute(attribute, NodeName(node));
}

inline bool FlagOrConstant(const XmlAttribute* attribute, const XmlNode* node,
                           const std::map<std::string, double>& constants)
{
    return xml_tools::GetBoolAttribute(attribute, NodeName(node), constants);
}

inline double Expression(const std::string& text, const std::map<std::string, double>& constants)
{
    return ArithmeticExpression::evaluate(text, constants);
}

// An expression's value truncated toward zero to 32 bits; out-of-range and NaN values fail
// rather than reach an undefined conversion.
inline std::int32_t TruncatedExpression(const std::string& text, const std::map<std::string, double>& constants,
                                        const std::string& what)
{
    const double value = Expression(text, constants);
    if (!(value > -2147483649.0 && value < 2147483648.0))
        LOADER_FAIL(what + ": value out of range: " + text);
    return static_cast<std::int32_t>(value);
}

// Prefix, separator and text joined; the prefix alone when the text is empty.
inline std::string Joined(const std::string& prefix, const std::string& separator, const std::string& text)
{
    if (prefix.empty())
        return text;
    return text.empty() ? prefix : prefix + separator + text;
}

inline const XmlNode* FirstChild(const XmlNode* node, const char* name)
{
    return node->first_node(name, std::strlen(name));
}

inline const XmlNode* NextSibling(const XmlNode* node, const char* name)
{
    return node->next_sibling(name, std::strlen(name));
}

// "Node (name) required not defined " (the blank belongs to the message).
inline const XmlNode* RequiredChild(const XmlNode* node, const char* name)
{
    const XmlNode* child = FirstChild(node, name);
    if (child == nullptr)
        LOADER_FAIL(std::string("Node (") + name + ") required not defined ");
    return child;
}

} // namespace Kestova::WrapperLib::LoaderForms
