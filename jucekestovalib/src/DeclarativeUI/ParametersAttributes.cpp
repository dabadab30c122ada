/*
 * Turns the parameter names written on a widget element into ids and passes them to the widget's
 * binding. GetParametersAttributes gathers a list from the index pattern and then the child
 * entries, resolving each name through GetParamIdFromNode, and returns it in a move-only record.
 * ApplyParametersAttributes puts that record on a binding, and RegisterParamComponent uses its
 * tooltip fields. The functions share the builder context, whose constants are written while a
 * pattern expands, so the order of the reads matters.
 */
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"

#include "basictools/Exception.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/EditorNames.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

const XmlAttribute* OwnAttribute(const XmlNode* node, std::string_view name)
{
    // The length is passed along because a string_view need not end in a null character. The style
    // is not consulted here.
    return node->first_attribute(name.data(), name.size());
}

} // namespace

std::int32_t ParametersAttributes::HasValue(const std::string& title) const
{
    // With duplicate titles the first position wins. Untitled entries are stored as empty strings,
    // so an empty title finds the first of those.
    const auto found = std::find(mTitles.begin(), mTitles.end(), title);
    return found == mTitles.end() ? -1 : static_cast<std::int32_t>(found - mTitles.begin());
}

ParametersAttributes GetParamIdFromNode(const XmlNode* element, const std::string& owner,
                                        const XmlAttribute* attribute, BuilderContext& context)
{
    if (attribute == nullptr)
        KESTOVA_THROW("No parameter attribute for node " + owner);
    ParametersAttributes record;
    // Aliases are replaced before the lookup, which lets one pattern text give a different name
    // for each index.
    record.mName = ReplaceAliases(xml_tools::AttributeText(attribute), context.mStringConstants);
    if (const XmlAttribute* internal = OwnAttribute(element, Names::kInternal))
        record.mInternal = LenientInt(xml_tools::AttributeText(internal)) > 0;
    // The internal flag is an argument of the lookup, so it has to be read first. Without a lookup
    // function every name counts as unknown.
    record.mId = context.mParamIdLookup ? context.mParamIdLookup(owner, record.mName, record.mInternal) : kNoParamId;
    if (record.mId == kNoParamId) {
        if (context.mStrictParamLookup)
            KESTOVA_THROW("Param id not found " + record.mName);
        // Under lenient lookup a name that scans as a number is its own id, so "12" gives 12; the
        // cast keeps the low 32 bits. Any other unknown name returns a record still holding
        // kNoParamId.
        if (const std::optional<std::int64_t> number = ScanInt64(record.mName))
            record.mId = static_cast<std::uint32_t>(*number);
    }
    return record;
}

ParametersAttributes GetParametersAttributes(XmlNode* element, const std::string& owner, BuilderContext& context,
                                             std::string_view mainAttribute)
{
    ParametersAttributes record;
    std::vector<std::uint32_t> ids;
    std::vector<std::string> titles;

    if (const XmlAttribute* pattern = OwnAttribute(element, Names::kMultiParam)) {
        const XmlAttribute* minimum = OwnAttribute(element, Names::kParamIdxMin);
        if (minimum == nullptr)
            ThrowRequiredAttribute(Names::kParamIdxMin, {});
        const XmlAttribute* maximum = OwnAttribute(element, Names::kParamIdxMax);
        if (maximum == nullptr)
            ThrowRequiredAttribute(Names::kParamIdxMax, {});
        // The limit check below subtracts in 64 bits, so extreme bounds cannot overflow. The
        // difference is one less than the count: 0 to 65535 is 65536 parameters and passes, while
        // 0 to 65536 throws.
        const std::int32_t first = LenientInt(xml_tools::AttributeText(minimum));
        const std::int32_t last = LenientInt(xml_tools::AttributeText(maximum));
        context.mConstants[std::string(Names::kParamMinConstant)] = first;
        context.mConstants[std::string(Names::kParamMaxConstant)] = last;
        const std::string indexName(Names::kParamIdxConstant);
        if (context.mStringConstants.find(indexName) == context.mStringConstants.end())
            KESTOVA_THROW(indexName + " need to be defined as string when using multi-param");
        // A typo in a bound must not bind millions of parameters.
        if (first <= last && static_cast<std::int64_t>(last) - first >= static_cast<std::int64_t>(kMaxBoundParameters))
            KESTOVA_THROW(owner + ": multi-param binds more than " + std::to_string(kMaxBoundParameters) +
                          " parameters");
        // The 64-bit counter can step past the largest 32-bit bound, so the loop ends even there.
        // A first bound above the last gives no entries.
        for (std::int64_t i = first; i <= last; ++i) {
            CheckConstantsDefined({{indexName, std::to_string(i)}}, context.mStringConstants);
            ParametersAttributes generated = GetParamIdFromNode(element, owner, pattern, context);
            // Ids and titles grow together, so one position serves both lists. The resolved name
            // acts as the title and must be copied before the record is moved from.
            ids.push_back(generated.mId);
            titles.push_back(generated.mName);
            record = std::move(generated);
        }
    }

    // Held in a std::function so that it can pass itself on for nested "params" groups. Children
    // with other names add nothing.
    const std::function<void(XmlNode*)> readEntry = [&](XmlNode* child) {
        const std::string_view name(child->name(), child->name_size());
        if (name == "multiple_params") {
            const XmlAttribute* param = OwnAttribute(child, Names::kParam);
            if (param == nullptr)
                ThrowRequiredAttribute(Names::kParam, {});
            ids.push_back(GetParamIdFromNode(child, owner, param, context).mId);
            // An entry without a title keeps its place, so that a title's position is its entry's.
            const XmlAttribute* title = OwnAttribute(child, Names::kTitle);
            titles.push_back(title != nullptr ? ReplaceAliases(xml_tools::AttributeText(title), context.mStringConstants)
                                              : std::string());
        } else if (name == "params") {
            ForEachChildNodeWithConstants(child, context, readEntry, kTemplatingNone);
        }
        // Checked after each child and counting the pattern's ids too, so a full pattern of 65536
        // plus one child entry throws.
        if (ids.size() > kMaxBoundParameters)
            KESTOVA_THROW(owner + ": binds more than " + std::to_string(kMaxBoundParameters) + " parameters");
    };
    // Runs after the pattern, so pattern ids come before the ids of child entries.
    ForEachChildNodeWithConstants(element, context, readEntry, kTemplatingNone);

    // The main parameter is not added to the list. An element with only this attribute therefore
    // keeps mIds empty, and ApplyParametersAttributes will not rebind for it.
    if (const XmlAttribute* main = OwnAttribute(element, mainAttribute)) {
        ParametersAttributes resolved = GetParamIdFromNode(element, owner, main, context);
        record.mName = std::move(resolved.mName);
        record.mId = resolved.mId;
        record.mInternal = resolved.mInternal;
    } else if (!ids.empty()) {
        record.mId = ids.front();
    }

    const XmlNode* style = GetStyleNode(OwnAttribute(element, "predefined-style"), context.mStyles,
                                        context.mStringConstants);
    // When neither this nor the popup attribute is given, the defaults stay: tooltip shown, and
    // popup 2.
    if (const XmlAttribute* tooltip = FindAttribute(Names::kParamTooltip, element, style))
        record.mShowTooltip = LenientInt(ReplaceAliases(xml_tools::AttributeText(tooltip), context.mStringConstants)) > 0;
    if (const XmlAttribute* popup = FindAttribute(Names::kParamTooltipPopup, element, style))
        record.mTooltipPopup =
            xml_tools::GetBoolAttribute(popup, owner, context.mConstants, context.mStringConstants) ? 1 : 0;

    // Moved only now, because the first id is still read above.
    record.mIds = std::move(ids);
    record.mTitles = std::move(titles);
    return record;
}

void ApplyParametersAttributes(const XmlNode* element, const std::string& owner, BuilderContext& context,
                               const ParametersAttributes& record, IViewControlled& binding, bool rebind)
{
    if (rebind && !record.mIds.empty()) {
        // Read before ClearEntries, which would lose it. The parameter that was first is selected
        // again wherever it lands: if 5 led the old list and the new one is 9, 5, position 1 is
        // selected. If it is gone, or there were no entries, position 0 is.
        const std::uint32_t previous = binding.GetEntries().empty() ? 0u : binding.GetEntries().front().mParamId;
        const bool hadEntries = !binding.GetEntries().empty();
        binding.ClearEntries();
        binding.InitControllers(record.mIds);
        std::int32_t position = 0;
        if (hadEntries) {
            const std::int32_t found = binding.GetParamIdxFromId(static_cast<std::int32_t>(previous));
            position = found < 0 ? 0 : found;
        }
        binding.SelectParam(position);
    }
    const XmlNode* style = GetStyleNode(OwnAttribute(element, "predefined-style"), context.mStyles,
                                        context.mStringConstants);
    // The macro id is taken from the element alone, and its text goes to the lookup without alias
    // replacement. Without a generator the binding's macro controller is left as it was.
    if (const XmlAttribute* macro = OwnAttribute(element, Names::kMacroParamId)) {
        bool internal = false;
        const std::uint32_t id =
            context.mParamIdLookup ? context.mParamIdLookup(owner, xml_tools::AttributeText(macro), internal) : kNoParamId;
        if (context.mGenerator != nullptr)
            binding.SetMacroController(context.mGenerator->CreateParameterController(id, binding.GetComponent(), &binding));
    }
    if (const XmlAttribute* title = FindAttribute(Names::kParamTooltipName, element, style))
        binding.SetParamTitle(ReplaceAliases(xml_tools::AttributeText(title), context.mStringConstants));
}

void ApplyTooltipPopupAttribute(const XmlNode* element, const std::string& owner, BuilderContext& context,
                                IViewControlled& binding)
{
    // Writes straight to the binding with no record in between; when the attribute is absent the
    // flag keeps its value.
    const XmlNode* style = GetStyleNode(OwnAttribute(element, "predefined-style"), context.mStyles,
                                        context.mStringConstants);
    if (const XmlAttribute* popup = FindAttribute(Names::kParamTooltipPopup, element, style))
        binding.SetTooltipPopup(xml_tools::GetBoolAttribute(popup, owner, context.mConstants, context.mStringConstants));
}

void RegisterParamComponent(SmartComponent& component, IViewControlled& binding,
                            TooltipManager<IViewControlled>* manager, const ParametersAttributes& record)
{
    // Leaving here also skips the popup flag, so a widget that is not watched keeps the one it
    // has.
    if (manager == nullptr || !record.mShowTooltip)
        return;
    // The value 2 passes neither test, which preserves a flag set earlier, for instance by
    // ApplyTooltipPopupAttribute.
    if (record.mTooltipPopup == 0 || record.mTooltipPopup == 1)
        binding.SetTooltipPopup(record.mTooltipPopup == 1);
    manager->Watch(&component, &binding);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
