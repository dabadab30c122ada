#pragma once

// Attribute forms the actions XML readers share: texts read with the string constants,
// expressions over the numeric constants, required attributes located at their reader.

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/strings/StringUtils.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"

#include <string>

namespace Kestova::WrapperLib::ActionForms {

using ConstantTables = JuceKestovaLib::DeclarativeUI::ConstantTables;

using xml_tools::NodeName;

inline const XmlAttribute* Attr(const XmlNode* node, const char* name)
{
    return xml_tools::FindAttribute(node, name);
}

inline std::string Text(const XmlAttribute* attribute)
{
    return xml_tools::AttributeText(attribute);
}

// "Attribute (name) required not defined", located at `location`.
inline std::string Required(const XmlNode* node, const char* name, const char* location, int line)
{
    const XmlAttribute* attribute = Attr(node, name);
    xml_tools::CheckRequiredAttribute(attribute, location, line, name, "");
    return Text(attribute);
}

// A text attribute read with the string constants.
inline std::string WithConstants(const std::string& text, const ConstantTables& tables)
{
    return SubstituteVariables(text, tables.mStringConstants);
}

inline double Expression(const std::string& text, const ConstantTables& tables)
{
    return ArithmeticExpression::evaluate(text, tables.mConstants);
}

// Element children, in document order, without templating.
template <typename Call>
void ForEachElement(const XmlNode* node, const Call& call)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element)
            call(child);
    }
}

// Index of the item a normalised value selects among `count` items: (count - 1) x value
// truncated, kept inside the list (stored values may lie outside 0..1).
inline std::size_t ItemIndex(float value, std::size_t count)
{
    if (count == 0)
        return 0;
    const float scaled = static_cast<float>(count - 1) * value;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<std::size_t>(scaled);
}

} // namespace Kestova::WrapperLib::ActionForms
