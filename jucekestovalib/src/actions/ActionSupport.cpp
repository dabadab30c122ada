/*
 * Reads attribute texts and parameter lists from XML elements and looks up controllers in a
 * binding's entries. The required readers build on the optional ones, which report absence as
 * nullopt, so an attribute that is present but empty still counts as given.
 */
#include "jucekestovalib/src/actions/ActionSupport.h"

#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <cmath>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

// Name and value go with explicit lengths, so neither has to end in a null character. `node` must
// not be null.
std::optional<std::string> RawAttribute(const XmlNode* node, std::string_view name)
{
    const XmlAttribute* attribute = node->first_attribute(name.data(), name.size());
    if (attribute == nullptr)
        return std::nullopt;
    return std::string(attribute->value(), attribute->value_size());
}

std::optional<std::string> ConstAttribute(const XmlNode* node, std::string_view name, const BuilderContext& context)
{
    std::optional<std::string> raw = RawAttribute(node, name);
    if (!raw)
        return raw;
    return ReplaceAliases(*raw, context.mStringConstants);
}

std::string AttributeText(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

std::string RequiredRawAttribute(const XmlNode* node, std::string_view name)
{
    std::optional<std::string> text = RawAttribute(node, name);
    // `text` is dereferenced right after, so ThrowRequiredAttribute must not return.
    if (!text)
        ThrowRequiredAttribute(name, {});
    return *text;
}

std::string RequiredConstAttribute(const XmlNode* node, std::string_view name, const BuilderContext& context)
{
    std::optional<std::string> text = ConstAttribute(node, name, context);
    if (!text)
        ThrowRequiredAttribute(name, {});
    return *text;
}

std::int32_t LeadingInt(const std::string& text)
{
    return LenientInt(text);
}

std::vector<std::uint32_t> ParameterList(XmlNode* node, const std::string& owner, BuilderContext& context,
                                         std::string_view mainAttribute)
{
    const ParametersAttributes record = GetParametersAttributes(node, owner, context, mainAttribute);
    std::vector<std::uint32_t> ids;
    // The main id counts only if the element itself carries the attribute. Dropped ids leave no
    // gap: main 10 with the list none, 11 gives 10, 11, so callers that read by position see 11 at
    // position 1.
    const bool mainNamed = node->first_attribute(mainAttribute.data(), mainAttribute.size()) != nullptr;
    if (mainNamed && record.mId != kNoParamId)
        ids.push_back(record.mId);
    for (const std::uint32_t id : record.mIds) {
        if (id != kNoParamId)
            ids.push_back(id);
    }
    return ids;
}

IParameterController* ActionBinding::EntryController(std::size_t index) const
{
    const auto& entries = GetEntries();
    // Null past the end lets a caller walk the entries until they run out, as
    // CopySelector::SelectIndex does.
    return index < entries.size() ? entries[index].mController.get() : nullptr;
}

IParameterController* ActionBinding::ControllerOf(std::uint32_t paramId) const
{
    for (const ViewControlledEntry& entry : GetEntries()) {
        if (entry.mParamId == paramId)
            return entry.mController.get();
    }
    return nullptr;
}

std::int32_t DiscreteIndexOf(const IParameterController& controller)
{
    return controller.GetDiscreteValue();
}

float NormalisedItem(std::int32_t index, std::int32_t count)
{
    // Avoids dividing by zero. Otherwise item 2 of 5 gives 2 / 4 = 0.5; the index is not clamped,
    // so the caller keeps it within 0 .. count - 1.
    if (count <= 1)
        return 0.0f;
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

} // namespace Kestova::JuceKestovaLib::Actions
