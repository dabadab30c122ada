#include "basictools/xml/XmlTools.h"

#include "basictools/Exception.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/strings/StringUtils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Kestova::xml_tools {

namespace {

std::string_view ValueOf(const XmlAttribute* attribute)
{
    return {attribute->value(), attribute->value_size()};
}

// The constant rounded half away from zero, as decimal text (never "-0").
std::string RoundedConstantText(double value)
{
    const double rounded = std::round(value) + 0.0;
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), rounded, std::chars_format::fixed, 0);
    return error == std::errc() ? std::string(buffer, end) : std::string("nan");
}

const XmlAttribute* RequireAttribute(const XmlAttribute* attribute, std::string_view nodeName)
{
    if (attribute == nullptr)
        KESTOVA_THROW("Attribute empty for node " + std::string(nodeName));
    return attribute;
}

} // namespace

bool ParseBool(std::string_view value, std::string_view attributeName, std::string_view nodeName)
{
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    KESTOVA_THROW("Invalid argument for attribute " + std::string(attributeName) + " in node " + std::string(nodeName) +
                  ": required 0 or 1 instead of : " + std::string(value));
}

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName)
{
    RequireAttribute(attribute, nodeName);
    return ParseBool(ValueOf(attribute), {attribute->name(), attribute->name_size()}, nodeName);
}

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const Constants& constants)
{
    RequireAttribute(attribute, nodeName);
    const std::string_view name(attribute->name(), attribute->name_size());
    const std::string value(ValueOf(attribute));
    if (const auto constant = constants.find(value); constant != constants.end())
        return ParseBool(RoundedConstantText(constant->second), name, nodeName);
    return ParseBool(value, name, nodeName);
}

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const Constants& constants,
                      const Substitutions& substitutions)
{
    RequireAttribute(attribute, nodeName);
    const std::string_view name(attribute->name(), attribute->name_size());
    const std::string_view value = ValueOf(attribute);
    if (value == "0")
        return false;
    if (value == "1")
        return true;
    const std::string substituted = SubstituteVariables(std::string(value), substitutions);
    if (const auto constant = constants.find(substituted); constant != constants.end())
        return ParseBool(RoundedConstantText(constant->second), name, nodeName);
    return ParseBool(value, name, nodeName);
}

std::string GetRequiredAttribute(const XmlNode* node, std::string_view attributeName)
{
    const XmlAttribute* attribute = nullptr;
    if (node != nullptr) {
        for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
            if (std::string_view(a->name(), a->name_size()) == attributeName) {
                attribute = a;
                break;
            }
        }
    }
    if (attribute == nullptr)
        KESTOVA_THROW("Attribute (" + std::string(attributeName) + ") required not defined");
    return std::string(ValueOf(attribute));
}

void CheckRequiredAttribute(const XmlAttribute* attribute, const std::string& sourceFile, std::int32_t sourceLine,
                            std::string_view attributeName, std::string_view context)
{
    if (attribute != nullptr)
        return;
    std::string message;
    if (!context.empty())
        message.append(context).append(": ");
    message.append("Attribute (").append(attributeName).append(") required not defined");
    throw CException(message, sourceFile, sourceLine);
}

std::string GetAttributeNameForId(std::int32_t id)
{
    switch (id) {
    case 0:
        return "item";
    case 1:
        return "path";
    case 2:
        return "id";
    case 3:
        return "name";
    default:
        KESTOVA_THROW("Attribute name not defined for id " + std::to_string(id));
    }
}

void ReadVersionAttribute(const XmlNode* node, std::int32_t& major, std::int32_t& minor, std::int32_t& patch)
{
    const std::string version = GetRequiredAttribute(node, "version");
    const std::size_t firstDot = version.find('.');
    if (firstDot == std::string::npos)
        KESTOVA_THROW("Version without . : " + version);
    const std::size_t secondDot = version.find('.', firstDot + 1);
    if (secondDot == std::string::npos)
        KESTOVA_THROW("Version without 2 . : " + version);
    const std::string_view text(version);
    major = StoiLike(text.substr(0, firstDot));
    minor = StoiLike(text.substr(firstDot + 1));
    patch = StoiLike(text.substr(secondDot + 1));
}

} // namespace Kestova::xml_tools
