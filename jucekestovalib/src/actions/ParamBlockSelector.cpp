/*
 * Moves a group of views from one parameter block to another when the selection parameter changes.
 * Create reads the ranges and registers the targets; AddTarget records which range each bound
 * entry belongs to, and so how far it moves per block. A change then passes through
 * UpdateViewFromModel, which turns the selection value into a block index and filters it, to
 * SelectBlock, which shifts the identifiers and signals the start and end of the switch. Shifts
 * are relative to mCurrentBlock, which starts at 0, so targets must be added while still bound to
 * the block their ranges describe.
 */
#include "jucekestovalib/src/actions/ParamBlockSelector.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/editors/BasicMultiPointEnvelopEditor.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

ParamBlockSelector::ParamBlockSelector(const std::string& name, IParameterControllerGenerator* generator,
                                       std::uint32_t selectionParamId, std::vector<BlockRange> ranges,
                                       bool firstItemMeansNone)
    : ISmartComponentListener(name)
    , ActionBinding(generator, {selectionParamId})
    , mName(name)
    , mSelectionParamId(selectionParamId)
    , mRanges(std::move(ranges))
    , mFirstItemMeansNone(firstItemMeansNone)
    , mGenerator(generator)
{
    // Every block of every range must have an identifier: item count x size must fit 31 bits.
    const IParameterController* selection = EntryController(0);
    // A missing selection controller counts as zero items, which lets every range pass. The
    // product is formed in 64 bits: 128 items of size 16777216 give 2147483648 and are refused.
    const std::int64_t items = selection != nullptr ? selection->GetNbValues() : 0;
    for (const BlockRange& range : mRanges) {
        if (items * static_cast<std::int64_t>(range.mSize) > 2147483647)
            KESTOVA_THROW(mName + ": Block size is way too big, there must be a problem in the parameters you gave.");
    }
    RegisterSignal<void(int)>("BlockUpdating", &mBlockUpdating);
    RegisterSignal<void()>("BlockUpdated", &mBlockUpdated);
}

std::string ParamBlockSelector::RangeDescription(const BlockRange& range)
{
    // A controller is created only to read the parameter's name and is destroyed when the lambda
    // returns. With no generator or no controller the name stays empty, so the error message can
    // still be built.
    const auto nameOf = [&](std::uint32_t id) {
        std::unique_ptr<IParameterController> controller =
            mGenerator != nullptr ? mGenerator->CreateParameterController(id, nullptr, this) : nullptr;
        return controller != nullptr ? controller->GetName() : std::string();
    };
    const std::uint32_t end = range.mFirst + range.mSize;
    return "between " + nameOf(range.mFirst) + " (id " + std::to_string(range.mFirst) + ") and " + nameOf(end) +
           " (id " + std::to_string(end) + ").\n";
}

// Every entry of the target must lie in exactly one range, otherwise the build stops; an entry
// outside them all would have no block size to move by. The target is stored only after all checks
// and the editor's connection have succeeded.
void ParamBlockSelector::AddTarget(const std::string& targetName, IViewControlled& target)
{
    Target record{&target, {}};
    for (const ViewControlledEntry& entry : target.GetEntries()) {
        const std::uint32_t id = entry.mParamId;
        std::size_t found = mRanges.size();
        std::size_t matches = 0;
        // The search does not stop at the first hit, because a second one reveals overlapping
        // ranges.
        for (std::size_t r = 0; r < mRanges.size(); ++r) {
            if (mRanges[r].Holds(id)) {
                found = r;
                ++matches;
            }
        }
        if (matches > 1)
            KESTOVA_THROW(mName + ": blocks managed by the same param_block_selector can't overlap !");
        if (matches == 0) {
            std::string paramName = entry.mController != nullptr ? entry.mController->GetName() : std::string();
            std::string ranges;
            for (std::size_t r = 0; r < mRanges.size(); ++r)
                ranges += (r == 0 ? "" : "  or ") + RangeDescription(mRanges[r]);
            KESTOVA_THROW("ParamBlockSelector '" + mName + "': Bad parameter in target \"" + targetName + "\":\n" +
                          "  Got param " + paramName + " (id " + std::to_string(id) + ").\n" +
                          "  But expected a param " + ranges + "  You might want to add \"" + targetName +
                          "\" to the exclude list, or check the block-start-param attributes.\n");
        }
        // One element is pushed per entry, in entry order, because SelectBlock looks the range up
        // by entry position.
        record.mRangeOfEntry.push_back(found);
    }
    // A curve editor must not echo the edited point's values while its points change block by
    // block: it hears when a switch starts and ends.
    if (auto* editor = dynamic_cast<BasicMultiPointEnvelopEditor*>(&target))
        if (!SignalConnector(this, editor).Connect("BlockUpdating", "UpdatingParamBlock"))
            KESTOVA_THROW("Cannot connect signal BlockUpdating from ParamBlockSelector to slot UpdatingParamBlock from "
                          "BasicMultiPointEnvelopEditor");
    mTargets.push_back(std::move(record));
}

void ParamBlockSelector::AddChildTargets(SmartComponent& component, const std::vector<std::string>& excluded)
{
    for (const SmartComponent::ChildEntry& entry : component.GetChildEntries()) {
        SmartComponent* child = entry.mChild.get();
        if (child == nullptr)
            continue;
        const std::string name = child->getName().toStdString();
        // An excluded name drops the whole subtree, since the recursion below is skipped as well.
        if (std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        if (auto* view = dynamic_cast<IViewControlled*>(child))
            AddTarget(name, *view);
        // The descent also goes through children that are not views themselves, so views nested in
        // plain containers are found.
        AddChildTargets(*child, excluded);
    }
}

void ParamBlockSelector::UpdateViewFromModel(std::int32_t paramId)
{
    if (static_cast<std::uint32_t>(paramId) != mSelectionParamId)
        return;
    const IParameterController* selection = EntryController(0);
    if (selection == nullptr)
        return;
    // With mFirstItemMeansNone, item 0 selects nothing and the views stay on their last block; the
    // other items shift down by one, so item 3 selects block 2.
    std::int32_t index = DiscreteIndexOf(*selection);
    if (mFirstItemMeansNone) {
        if (index == 0)
            return;
        --index;
    }
    // Staying on the same block returns early, so no switch signals are sent for it.
    if (index == mCurrentBlock)
        return;
    // A negative mMaxBlockIndex means no limit. An index above the limit is ignored, and the views
    // keep their current block.
    if (mMaxBlockIndex >= 0 && index > mMaxBlockIndex)
        return;
    SelectBlock(index);
}

void ParamBlockSelector::SelectBlock(std::int32_t index)
{
    // Sent before any identifier moves, so that connected editors know a switch is in progress; at
    // this point GetCurrentBlockIndex still gives the old block.
    mBlockUpdating(1);
    // The distance is signed. Going from block 1 to block 3 with size 10 shifts an entry by +20,
    // and going back shifts it by -20.
    const std::int64_t steps = static_cast<std::int64_t>(index) - mCurrentBlock;
    for (Target& target : mTargets) {
        const std::vector<std::size_t>& rangeOf = target.mRangeOfEntry;
        target.mView->OffsetParamIds([&](std::int32_t entry) {
            const auto e = static_cast<std::size_t>(entry);
            // Entries can move by different amounts in one target, each by the size of its own
            // range. An entry position that was not recorded in AddTarget gets a shift of 0.
            const std::int64_t size = e < rangeOf.size() ? mRanges[rangeOf[e]].mSize : 0;
            return static_cast<std::int32_t>(steps * size);
        });
    }
    // Updated after the shifts, which are measured from the old block, and before the closing
    // signals, so that their listeners read the new index. The next switch starts from this value.
    mCurrentBlock = index;
    mBlockUpdating(0);
    mBlockUpdated();
}

std::unique_ptr<ParamBlockSelector> ParamBlockSelector::Create(XmlNode* node, const std::string& name,
                                                               BuilderContext& context)
{
    const std::int32_t startValue = GetIntAttribute("start-value", node, nullptr, 1, context.mConstants);
    std::vector<BlockRange> ranges = ReadBlockRanges(node, name, startValue, context);
    // Only the first listed parameter is used as the selection.
    const std::vector<std::uint32_t> ids = ParameterList(node, name, context);
    if (ids.empty())
        ThrowRequiredAttribute("param", {});
    bool firstItemNone = false;
    if (const XmlAttribute* flag = node->first_attribute("param-first-item-none"))
        firstItemNone = xml_tools::GetBoolAttribute(flag, name, context.mConstants);
    auto selector = std::make_unique<ParamBlockSelector>(name, context.mGenerator, ids.front(), std::move(ranges),
                                                         firstItemNone);
    // The attribute is a count while the limit is an index: 8 blocks give a highest index of 7.
    // Zero or less leaves the selector without a limit.
    const std::int32_t maxBlock = GetIntAttribute("max-block", node, nullptr, 0, context.mConstants);
    if (maxBlock > 0)
        selector->SetMaxBlockIndex(maxBlock - 1);

    // Targets are looked up by title among components and actions already in the context, so they
    // must be built before the selector. Elements with other names are passed over in this loop.
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string element(child->name(), child->name_size());
        if (element == "smartcomponent") {
            const std::string title = RequiredConstAttribute(child, "title", context);
            const auto found = context.mComponents.find(title);
            if (found == context.mComponents.end() || found->second == nullptr)
                KESTOVA_THROW(name + ": smartcomponent " + title + " not found.");
            SmartComponent* component = found->second;
            bool includeChildren = false;
            if (const XmlAttribute* flag = child->first_attribute("include-children"))
                includeChildren = xml_tools::GetBoolAttribute(flag, name, context.mConstants);
            std::vector<std::string> excluded;
            // The attribute may be repeated on one element, each occurrence adding one name.
            for (const XmlAttribute* a = child->first_attribute("exclude"); a != nullptr;
                 a = a->next_attribute("exclude"))
                excluded.push_back(ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants));
            auto* view = dynamic_cast<IViewControlled*>(component);
            // With children included, a component that is not a view is accepted as a mere
            // container. The exclude names apply to its descendants, not to the component itself.
            if (includeChildren) {
                if (view != nullptr)
                    selector->AddTarget(title, *view);
                selector->AddChildTargets(*component, excluded);
            } else {
                if (view == nullptr)
                    KESTOVA_THROW(name + ": if include-children is false, smartcomponent \"" + title +
                                  "\" must be a IViewControlled.");
                if (!excluded.empty())
                    KESTOVA_THROW(name + ": exclude is accepted only if include-children is true");
                selector->AddTarget(title, *view);
            }
        } else if (element == "action") {
            const std::string title = RequiredConstAttribute(child, "title", context);
            const auto found = context.mActions.find(title);
            if (found == context.mActions.end() || found->second == nullptr)
                KESTOVA_THROW(name + ": action " + title + " not found.");
            auto* view = dynamic_cast<IViewControlled*>(found->second);
            if (view == nullptr)
                KESTOVA_THROW(name + ": action \"" + title + "\" is not a IViewControlled.");
            // The mere presence of the attribute is refused, even when its value is false.
            if (child->first_attribute("include-children") != nullptr)
                KESTOVA_THROW(name + ": include-children is not accepted on actions.");
            selector->AddTarget(title, *view);
        }
    }
    return selector;
}

} // namespace Kestova::JuceKestovaLib::Actions
