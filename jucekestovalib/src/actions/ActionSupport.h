#pragma once

// Small pieces every action reader shares: attribute texts with the builder's constants applied,
// the parameter list a binding reads, and the one-entry-per-id binding of an action that owns no
// component. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/xml/XmlTools.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova::JuceKestovaLib::Actions {

using DeclarativeUI::BuilderContext;

// The attribute's raw text, or nothing when the element has none.
std::optional<std::string> RawAttribute(const XmlNode* node, std::string_view name);
// The text of an attribute the reader holds.
std::string AttributeText(const XmlAttribute* attribute);
// As RawAttribute; absent: "Attribute (<name>) required not defined".
std::string RequiredRawAttribute(const XmlNode* node, std::string_view name);
// The text with the string constants applied, or nothing.
std::optional<std::string> ConstAttribute(const XmlNode* node, std::string_view name, const BuilderContext& context);
// As ConstAttribute; absent: "Attribute (<name>) required not defined".
std::string RequiredConstAttribute(const XmlNode* node, std::string_view name, const BuilderContext& context);
// Decimal integer at the start of the text (blanks and a sign first); 0 when there is none.
std::int32_t LeadingInt(const std::string& text);
// The main parameter first (when the element names one), then the listed ones, without the
// "none" identifier.
std::vector<std::uint32_t> ParameterList(XmlNode* node, const std::string& owner, BuilderContext& context,
                                         std::string_view mainAttribute = "param");

// A parameter binding that belongs to an action: one entry per identifier, in order, none
// selected but the first; no component.
class ActionBinding : public DeclarativeUI::IViewControlled
{
public:
    ActionBinding(DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids)
        : IViewControlled(generator, nullptr, ids)
    {
    }

    // The controller of entry `index` (no fallback to another entry); null outside the list.
    DeclarativeUI::IParameterController* EntryController(std::size_t index) const;
    // The controller of the first entry bound to `paramId`; null when none is.
    DeclarativeUI::IParameterController* ControllerOf(std::uint32_t paramId) const;
    std::size_t EntryCount() const { return GetEntries().size(); }
};

// Item index of a stepped parameter: floor(n x value) clamped to 0 .. n - 1; 0 without items.
std::int32_t DiscreteIndexOf(const DeclarativeUI::IParameterController& controller);
// Writes item `index` of `count` as index / (count - 1) (0 for one item).
float NormalisedItem(std::int32_t index, std::int32_t count);

} // namespace Kestova::JuceKestovaLib::Actions
