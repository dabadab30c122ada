/*
 * Treats the nodes' parameters as the only record of who is in which group. A click only writes a
 * parameter; the notification that follows enters UpdateViewFromModel, which paints the node,
 * reports its group and recounts all groups. The current group and edit mode arrive through slots
 * and decide what a click writes and how components look and react. Node i and parameter entry i
 * belong together throughout, so the node list keeps its size and order after construction.
 */
#include "jucekestovalib/src/actions/GroupDispatcher.h"

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

namespace Kestova::JuceKestovaLib::Actions {

using namespace DeclarativeUI;

namespace {

// Keeps the order of the nodes, because the same index is later used for mNodes and for
// EntryController.
std::vector<std::uint32_t> NodeIds(const std::vector<GroupDispatcher::Node>& nodes)
{
    std::vector<std::uint32_t> ids;
    for (const GroupDispatcher::Node& node : nodes)
        ids.push_back(node.mParamId);
    return ids;
}

} // namespace

// NodeIds can still read the nodes here: base classes are initialised before members, so the move
// into mNodes happens afterwards. The component pointers must not be null at this point, which
// Create ensures.
GroupDispatcher::GroupDispatcher(const std::string& name, IParameterControllerGenerator* generator,
                                 std::vector<Node> nodes)
    : ISmartComponentListener(name), ActionBinding(generator, NodeIds(nodes)), mNodes(std::move(nodes))
{
    for (const Node& node : mNodes)
        for (SmartComponent* c : node.mComponents)
            c->AddListener(this);
    RegisterSignal<void(int, int)>("GroupChanged", &mGroupChanged);
    RegisterSignal<void(int)>("SelectGroup", &mSelectGroup);
    RegisterSignal<void(int)>("GroupIsNonEmpty", &mGroupIsNonEmpty);
    RegisterSignal<void(int)>("GroupIsEmpty", &mGroupIsEmpty);
    RegisterSlot<void(int)>("CurrentGroupNumberChanged", [this](int g) { SetCurrentGroup(g); });
    // The current group is read when the slot fires, not when it is registered.
    RegisterSlot<void()>("ClearGroup", [this] { ClearGroup(mCurrentGroup); });
    RegisterSlot<void(int)>("ClearGroupInt", [this](int g) { ClearGroup(g); });
    RegisterSlot<void(int)>("EditModeChanged", [this](int v) { SetEditMode(v); });
    RegisterSlot<void(int)>("RefreshGroup", [this](int i) { RefreshGroup(i); });
    RegisterSlot<void()>("RefreshEmptyness", [this] { RefreshEmptyness(); });
}

GroupDispatcher::~GroupDispatcher()
{
    for (const Node& node : mNodes)
        for (SmartComponent* c : node.mComponents)
            if (c != nullptr)
                c->RemoveListener(this);
}

std::int32_t GroupDispatcher::GroupOf(std::size_t node) const
{
    const std::int32_t item = EntryController(node)->GetDiscreteValue();
    // Callers use the result as an index into five-element arrays, so 4 is the last item let
    // through; item 5 answers -1.
    return item >= 0 && item <= kGroups ? item : -1;
}

// The group must be 0 to 4, as it indexes the colour table; UpdateViewFromModel drops -1 before
// calling.
void GroupDispatcher::Paint(std::size_t node, std::int32_t group)
{
    for (SmartComponent* c : mNodes[node].mComponents) {
        if (c == nullptr)
            continue;
        if (group != 0) {
            c->SetBorderColour(juce::Colour(kGroupColours[static_cast<std::size_t>(group)]));
            c->SetDashLength(mGroupedDash);
        } else {
            c->SetBorderColour(mEditMode ? juce::Colours::white : juce::Colour(kGroupColours[0]));
            c->SetDashLength(mUngroupedDash);
        }
        c->repaint();
    }
}

void GroupDispatcher::UpdateViewFromModel(std::int32_t paramId)
{
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
        if (mNodes[i].mParamId != static_cast<std::uint32_t>(paramId))
            continue;
        const std::int32_t group = GroupOf(i);
        // A value without a group leaves the border as it was and sends no signal, not even a
        // recount.
        if (group < 0)
            return;
        Paint(i, group);
        mGroupChanged(static_cast<int>(i), group);
        RefreshEmptyness();
        return;
    }
}

// Sends exactly one of the two signals for each group from 1 to 4, in ascending order, whether or
// not its state changed. Nodes in groups 1, 1, 0 and 3 give non-empty for 1 and 3 and empty for 2
// and 4. A node whose group is -1 is not counted.
void GroupDispatcher::RefreshEmptyness()
{
    for (std::int32_t g = 1; g <= kGroups; ++g)
        mCounts[static_cast<std::size_t>(g)] = 0;
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
        const std::int32_t group = GroupOf(i);
        if (group >= 0)
            ++mCounts[static_cast<std::size_t>(group)];
    }
    for (std::int32_t g = 1; g <= kGroups; ++g) {
        if (mCounts[static_cast<std::size_t>(g)] != 0)
            mGroupIsNonEmpty(g);
        else
            mGroupIsEmpty(g);
    }
}

void GroupDispatcher::RefreshAppearance()
{
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
        for (SmartComponent* c : mNodes[i].mComponents) {
            if (c == nullptr)
                continue;
            c->setEnabled(mEditMode);
            // In edit mode the component takes the clicks itself and its children get none, so a
            // click assigns a group instead of operating the widget; outside edit mode it is the
            // reverse.
            c->setInterceptsMouseClicks(mEditMode, !mEditMode);
            c->SetDashLength(mGroupedDash);
            // Only ungrouped nodes get a colour here; a grouped node keeps the border that Paint
            // last gave it.
            if (GroupOf(i) == 0) {
                c->SetBorderColour(mEditMode ? juce::Colours::white : juce::Colour(kGroupColours[0]));
                c->SetDashLength(mUngroupedDash);
            }
            c->repaint();
        }
    }
}

void GroupDispatcher::SetCurrentGroup(std::int32_t group)
{
    mCurrentGroup = group;
    RefreshAppearance();
}

void GroupDispatcher::SetEditMode(std::int32_t v)
{
    mEditMode = v != 0;
    // Turning edit mode on only stores the flag. The components change at the next
    // RefreshAppearance, for example the one SetCurrentGroup runs.
    if (v == 0)
        RefreshAppearance();
}

void GroupDispatcher::ClearGroup(std::int32_t group)
{
    // The group is used as an index into mCounts below.
    if (group < 0 || group > kGroups)
        return;
    for (std::size_t i = 0; i < mNodes.size(); ++i)
        if (GroupOf(i) == group)
            EntryController(i)->SetValue(0.0f, true);
    mCounts[static_cast<std::size_t>(group)] = 0;
    mGroupIsEmpty(group);
    // Listeners are told to select group 0, but mCurrentGroup is not changed here.
    mSelectGroup(0);
}

void GroupDispatcher::RefreshGroup(std::int32_t index)
{
    // An index outside the node list is ignored. The item index is sent as it is, without the
    // range check of GroupOf.
    if (index >= 0 && static_cast<std::size_t>(index) < mNodes.size())
        mGroupChanged(index, EntryController(static_cast<std::size_t>(index))->GetDiscreteValue());
}

// Edit mode is not tested here; RefreshAppearance controls which components receive clicks. With
// current group 2, a node in group 2 goes back to 0, while a node in 0 or 3 moves to 2.
void GroupDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    const juce::String name = component->getName();
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
        for (SmartComponent* c : mNodes[i].mComponents) {
            // Components are matched by name, not by pointer, and the first match ends the search,
            // so a name shared by two nodes always changes the earlier one.
            if (c == nullptr || c->getName() != name)
                continue;
            IParameterController* p = EntryController(i);
            const std::int32_t v = p->GetDiscreteValue();
            // The write's notification recounts the groups: no count is adjusted here.
            p->SetValue(v == mCurrentGroup ? 0.0f : NormalisedItem(mCurrentGroup, p->GetNbValues()), true);
            return;
        }
    }
}

void GroupDispatcher::onSmartComponentDeleted(SmartComponent* component)
{
    for (Node& node : mNodes)
        for (SmartComponent*& c : node.mComponents)
            if (c == component)
                c = nullptr;
}

std::unique_ptr<GroupDispatcher> GroupDispatcher::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context)
{
    // All nodes are collected and checked before the dispatcher exists, so an error in the XML
    // leaves no listener registered on a component.
    std::vector<Node> nodes;
    for (XmlNode* child = element->first_node("node"); child != nullptr; child = child->next_sibling("node")) {
        const std::string nodeName = ConstAttribute(child, "name", context).value_or("");
        const ParametersAttributes record = GetParametersAttributes(child, name, context, "param");
        if (record.mId == kNoParamId)
            KESTOVA_THROW("[Group Dispatcher] " + name + " : The node " + nodeName + " does not have a parameter ");
        Node node{record.mId, {}};
        for (XmlNode* c = child->first_node("component"); c != nullptr; c = c->next_sibling("component")) {
            const std::string componentName = ConstAttribute(c, "name", context).value_or("");
            const auto found = context.mComponents.find(componentName);
            if (found == context.mComponents.end() || found->second == nullptr)
                KESTOVA_THROW("[Group Dispatcher] " + name + " : Child component " + componentName + " of node " +
                              nodeName + " does not exist.");
            node.mComponents.push_back(found->second);
        }
        nodes.push_back(std::move(node));
    }
    if (nodes.empty())
        KESTOVA_THROW("[Group Dispatcher] " + name + " : no node");
    return std::make_unique<GroupDispatcher>(name, context.mGenerator, std::move(nodes));
}

} // namespace Kestova::JuceKestovaLib::Actions
