#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/strings/StringUtils.h"

#include <cstdio>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

XmlAttribute* FindAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode)
{
    if (node == nullptr)
        KESTOVA_THROW("Node null when accessing to attribute " + std::string(name));
    if (XmlAttribute* attribute = node->first_attribute(name.data(), name.size()))
        return attribute;
    if (styleNode != nullptr)
        return styleNode->first_attribute(name.data(), name.size());
    return nullptr;
}

XmlNode* GetStyleNode(const XmlAttribute* styleAttribute, const StyleTable& styles, const StringConstants& strings)
{
    if (styleAttribute == nullptr)
        return nullptr;
    const std::string raw(styleAttribute->value(), styleAttribute->value_size());
    if (const auto found = styles.find(raw); found != styles.end())
        return found->second;
    if (const auto found = styles.find(ReplaceAliases(raw, strings)); found != styles.end())
        return found->second;
    KESTOVA_THROW("Style " + raw + " not existing");
}

std::string ReplaceAliases(const std::string& text, const StringConstants& strings)
{
    return SubstituteVariables(text, strings);
}

void CheckConstantsDefined(const AliasMap& aliases, StringConstants& strings)
{
    for (const auto& [name, value] : aliases) {
        const auto constant = strings.find(name);
        if (constant == strings.end())
            KESTOVA_THROW("Constants " + name + " has not be defined in constants");
        constant->second = ReplaceAliases(value, strings);
    }
}

const std::string& GetConstStringAlias(const ConstantTables& tables, const std::string& name)
{
    const auto found = tables.mStringConstants.find(name);
    if (found == tables.mStringConstants.end())
        KESTOVA_THROW("String constant is missing : " + name);
    return found->second;
}

std::string GetRequiredStringAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                                       const StringConstants& strings, std::string_view owner)
{
    const XmlAttribute* attribute = FindAttribute(name, node, styleNode);
    if (attribute == nullptr)
        ThrowRequiredAttribute(name, owner);
    return ReplaceAliases(std::string(attribute->value(), attribute->value_size()), strings);
}

std::optional<double> GetOptionalNumberAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                                                 const NumericConstants& constants)
{
    const XmlAttribute* attribute = FindAttribute(name, node, styleNode);
    if (attribute == nullptr)
        return std::nullopt;
    return ArithmeticExpression::evaluate(std::string(attribute->value(), attribute->value_size()), constants);
}

double GetDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode, double defaultValue,
                          const NumericConstants& constants, double maximum)
{
    return GetNumberAttribute<double>(name, node, styleNode, defaultValue, constants, maximum);
}

double GetRequiredDoubleAttribute(std::string_view name, const XmlNode* node, const XmlNode* styleNode,
                                  const NumericConstants& constants, std::string_view owner, double maximum)
{
    return GetRequiredNumberAttribute<double>(name, node, styleNode, constants, owner, maximum);
}

void ThrowRequiredAttribute(std::string_view name, std::string_view owner)
{
    std::string message;
    if (!owner.empty())
        message.append(owner).append(": ");
    message.append("Attribute (").append(name).append(") required not defined");
    KESTOVA_THROW(message);
}

std::string AttributeNumberText(double value)
{
    const int size = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<std::size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return text;
}

std::string AttributeNumberText(std::int64_t value)
{
    return std::to_string(value);
}

std::string AttributeNumberText(std::uint64_t value)
{
    return std::to_string(value);
}

void ThrowTooBig(std::string_view name, std::string_view owner, bool withOwner, const std::string& value,
                 const std::string& maximum)
{
    std::string message;
    if (withOwner)
        message.append(owner).append(": ");
    message.append("attribute ").append(name).append(" too big: ").append(value);
    message.append(" (max ").append(maximum).append(")");
    KESTOVA_THROW(message);
}

void ThrowOutOfRange(std::string_view name, double value)
{
    KESTOVA_THROW("attribute " + std::string(name) + " out of range: " + AttributeNumberText(value));
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
