/*
 * Mirrors what a set of parameters currently selects into the disabled flags of combobox items.
 * Create reads the element, builds the action and adds its targets; from then on each parameter
 * notification reaches UpdateViewFromModel, which frees the item that parameter held before and
 * blocks the one it holds now. mHeld carries the last item per parameter between calls. The
 * targets are not owned: a deleted one becomes null in the list, and the destructor unregisters
 * from the rest.
 */
#include "jucekestovalib/src/actions/ExclusiveComboboxValue.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/Combobox.h"

#include <cmath>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

// ---- ExclusiveComboboxValue ------------------------------------------------------------------

ExclusiveComboboxValue::ExclusiveComboboxValue(const std::string& name, IParameterControllerGenerator* generator,
                                               const std::vector<std::uint32_t>& ids)
    : ActionBinding(generator, ids), ISmartComponentListener(name)
{
    const std::int32_t count = EntryController(0)->GetNbValues();
    for (std::size_t i = 0; i < EntryCount(); ++i) {
        // Equal counts are required because UpdateViewFromModel scales every parameter's value by
        // the first one's count.
        if (EntryController(i)->GetNbValues() != count)
            KESTOVA_THROW("[ExclusiveComboboxValue] Not all the parameters have the same number of items");
        // -1 means nothing held yet, so the first update has no item to free.
        mHeld[GetEntries()[i].mParamId] = -1;
    }
}

ExclusiveComboboxValue::~ExclusiveComboboxValue()
{
    for (Combobox* target : mTargets)
        if (target != nullptr)
            target->RemoveListener(this);
}

void ExclusiveComboboxValue::AddTarget(Combobox* combobox)
{
    combobox->AddListener(this);
    mTargets.push_back(combobox);
}

void ExclusiveComboboxValue::onSmartComponentDeleted(SmartComponent* component)
{
    for (Combobox*& target : mTargets)
        if (target == component)
            target = nullptr;
}

void ExclusiveComboboxValue::UpdateViewFromModel(std::int32_t paramId)
{
    const auto held = mHeld.find(static_cast<std::uint32_t>(paramId));
    const IParameterController* p = ControllerOf(static_cast<std::uint32_t>(paramId));
    if (held == mHeld.end() || p == nullptr)
        return;
    const std::int32_t n = EntryController(0)->GetNbValues();
    std::int32_t d = 0;
    if (n >= 1) {
        // With 5 items, 0.5 gives floor(2.5) = 2; 1.0 gives 5, which the min brings back to the
        // last item, 4. Negative values and NaN fail the comparison and give 0.
        const float scaled = std::floor(static_cast<float>(n) * p->GetValue());
        d = scaled >= 0.0f ? std::min(static_cast<std::int32_t>(scaled), n - 1) : 0;
    }
    for (Combobox* target : mTargets) {
        if (target == nullptr)
            continue;
        // A combobox may have fewer flags than the parameter has items, so both indexes are
        // checked against its own count.
        const auto m = static_cast<std::int32_t>(target->GetDisabledItemCount());
        if (held->second >= 0 && held->second < m)
            target->SetItemDisabled(static_cast<std::size_t>(held->second), false);
        // An item listed as non-exclusive is written as enabled even while held.
        if (d >= 0 && d < m)
            target->SetItemDisabled(static_cast<std::size_t>(d), mNonExclusive.count(static_cast<std::uint32_t>(d)) == 0);
    }
    // Stored only after the loop, since every target needs the old index to free it.
    held->second = d;
}

std::unique_ptr<ExclusiveComboboxValue> ExclusiveComboboxValue::Create(XmlNode* node, const std::string& name,
                                                                       BuilderContext& context)
{
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    if (ids.empty())
        ThrowRequiredAttribute("param", {});
    // If a later child throws, destroying the action unregisters it from the comboboxes already
    // added.
    auto action = std::make_unique<ExclusiveComboboxValue>(name, context.mGenerator, ids);
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        if (element == "multiple_params")
            continue;
        if (element != "combobox")
            KESTOVA_THROW("[ExclusiveComboboxValue] Unknown node " + element);
        const std::string title = RequiredConstAttribute(child, "title", context);
        const auto found = context.mComponents.find(title);
        if (found == context.mComponents.end() || found->second == nullptr)
            KESTOVA_THROW("The ExclusiveComboboxValue target component " + title + " has not been found.");
        // A component that exists but is not a combobox is skipped without an error.
        if (auto* combobox = dynamic_cast<Combobox*>(found->second))
            action->AddTarget(combobox);
    }
    if (const std::optional<std::string> text = RawAttribute(node, "non-excl-values")) {
        std::set<std::uint32_t> values;
        std::size_t start = 0;
        // "0,3" yields 0, then 3, and stops at the missing comma. After a trailing comma start
        // equals the size, so no empty piece is parsed.
        while (start < text->size()) {
            const std::size_t comma = text->find(',', start);
            const std::string piece = text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            values.insert(static_cast<std::uint32_t>(LeadingInt(piece)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        action->SetNonExclusive(std::move(values));
    }
    return action;
}

} // namespace Kestova::JuceKestovaLib::Actions
