// The positioner, the relative positioner and the multi-component listener.

#include "jucekestovalib/src/actions/layout/Positionner.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/actions/ActionSupport.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Lets a child walk pass over nodes such as text and comments, which have no element name to
// check.
bool IsElement(const XmlNode* node)
{
    return node->type() == rapidxml::node_element;
}

} // namespace

// ---- Positionner ------------------------------------------------------------------------------

Positionner::Positionner(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId,
                         std::vector<LayoutEntry> layouts, std::vector<std::string> itemNames, SmartComponent* parent)
    : ISmartComponentListener(name), IViewControlled(generator, paramId, nullptr), mLayouts(std::move(layouts)),
      mItemNames(std::move(itemNames)), mParent(parent)
{
    // A parameter without a positive number of values cannot index the item list and is refused.
    // Each value needs its own item, so 3 values need exactly 3 names. All checks come before
    // AddListener: the destructor does not run when a constructor throws, so registering earlier
    // would leave the parent holding a dead listener.
    const std::int32_t n = GetParameterController(-1).GetNbValues();
    if (n <= 0)
        KESTOVA_THROW("[Positionner] " + name + " : associated parameter should be discrete");
    if (n != static_cast<std::int32_t>(mItemNames.size()))
        KESTOVA_THROW("[Positionner] " + name + " : expected " + std::to_string(n) + " layouts children");
    // Guarantees that every valid parameter value leads to a layout. Two items may name the same
    // layout, and a layout that no item names is accepted but never applied.
    for (const std::string& item : mItemNames) {
        const bool found = std::any_of(mLayouts.begin(), mLayouts.end(),
                                       [&](const LayoutEntry& layout) { return layout.mName == item; });
        if (!found)
            KESTOVA_THROW("[Positionner] " + name + " - layout " + item + " not found");
    }
    if (mParent != nullptr)
        mParent->AddListener(this);
}

Positionner::~Positionner()
{
    // The pointer is null when there was no parent or when the parent was deleted first, and then
    // there is nothing to unregister from.
    if (mParent != nullptr)
        mParent->RemoveListener(this);
}

// Reads the layouts, then the table that maps parameter values to them. Any missing component,
// missing attribute or duplicate name throws, so no partly filled object is returned.
std::unique_ptr<Positionner> Positionner::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    BuilderContext& context = builder.GetContext();
    const std::string parentName = Actions::RequiredRawAttribute(node, "parent");
    SmartComponent* parent = builder.FindComponent(parentName);
    if (parent == nullptr)
        KESTOVA_THROW(name + ": Component " + parentName + " not found.");
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");

    std::vector<LayoutEntry> layouts;
    for (XmlNode* child = node->first_node("layout"); child != nullptr; child = child->next_sibling("layout")) {
        LayoutEntry layout;
        layout.mName = Actions::RequiredRawAttribute(child, "name");
        // ApplyCurrentLayout stops at the first layout with the wanted name, so a second one of
        // the same name could never be reached.
        for (const LayoutEntry& earlier : layouts) {
            if (earlier.mName == layout.mName)
                KESTOVA_THROW("[Positionner] " + name + " - layout " + layout.mName + " already found");
        }
        for (XmlNode* item = child->first_node("component"); item != nullptr; item = item->next_sibling("component")) {
            ComponentPlacement placement;
            placement.mName = Actions::RequiredRawAttribute(item, "name");
            for (const ComponentPlacement& earlier : layout.mPlacements) {
                if (earlier.mName == placement.mName)
                    KESTOVA_THROW("[Positionner] " + name + " - layout " + layout.mName + " - component " +
                                  placement.mName + " already found");
            }
            placement.mComponent = builder.FindComponent(placement.mName);
            if (placement.mComponent == nullptr)
                KESTOVA_THROW("Component " + placement.mName + " not found for Positionner " + name);
            // Both coordinates are arithmetic expressions that may use the builder's constants.
            // They are pixels within the component's own parent, at the size that parent has now.
            const double x = ArithmeticExpression::evaluate(Actions::RequiredRawAttribute(item, "x"), context.mConstants);
            const double y = ArithmeticExpression::evaluate(Actions::RequiredRawAttribute(item, "y"), context.mConstants);
            // The attribute says hide while the field says visible, hence the negation. Without
            // the attribute the field keeps its default.
            if (const XmlAttribute* hide = item->first_attribute("hide"))
                placement.mVisible = !xml_tools::GetBoolAttribute(hide, "component");
            // A parent without area gives no ratio: refused rather than piling widgets at a corner.
            const juce::Component* holder = placement.mComponent->getParentComponent();
            const float w = holder != nullptr ? static_cast<float>(holder->getWidth()) : 0.0f;
            const float h = holder != nullptr ? static_cast<float>(holder->getHeight()) : 0.0f;
            if (w <= 0.0f || h <= 0.0f)
                KESTOVA_THROW("[Positionner] " + name + " - component " + placement.mName + " has a parent without size");
            // Storing a share of the parent's size lets the position follow later resizes. An x of
            // 50 in a parent 200 wide is kept as 0.25, and when that parent is 300 wide the
            // component is placed at 75.
            placement.mXRatio = static_cast<float>(x) / w;
            placement.mYRatio = static_cast<float>(y) / h;
            layout.mPlacements.push_back(std::move(placement));
        }
        layouts.push_back(std::move(layout));
    }
    // This is a separate element from the "layout" children read above. The order of its items is
    // the order of the parameter's values: the first item belongs to value 0.
    XmlNode* table = node->first_node("layouts");
    if (table == nullptr)
        KESTOVA_THROW("Node (layouts) required not defined ");
    std::vector<std::string> items;
    for (XmlNode* item = table->first_node("item"); item != nullptr; item = item->next_sibling("item"))
        items.push_back(Actions::RequiredRawAttribute(item, "name"));
    return std::make_unique<Positionner>(name, context.mGenerator, parameters.mId, std::move(layouts), std::move(items),
                                         parent);
}

// Looks up the item name for the current value, then the layout of that name, and places its
// components. A value outside the item list changes nothing. Components that the layout does not
// mention keep their position and visibility, so a layout must list whatever it needs to show or
// hide.
void Positionner::ApplyCurrentLayout()
{
    const std::int32_t index = GetParameterController(-1).GetDiscreteValue();
    if (index < 0 || index >= static_cast<std::int32_t>(mItemNames.size()))
        return;
    const std::string& wanted = mItemNames[static_cast<std::size_t>(index)];
    for (const LayoutEntry& layout : mLayouts) {
        if (layout.mName != wanted)
            continue;
        for (const ComponentPlacement& placement : layout.mPlacements) {
            SmartComponent* component = placement.mComponent;
            // Visibility is set before the parent check, so it takes effect even for a component
            // that has no parent at the moment.
            component->setVisible(placement.mVisible);
            const juce::Component* holder = component->getParentComponent();
            if (holder == nullptr)
                continue;
            // The cast drops the fraction, so 33.9 becomes 33. Only the position is recomputed;
            // width and height are passed back unchanged.
            const auto x = static_cast<int>(static_cast<float>(holder->getWidth()) * placement.mXRatio);
            const auto y = static_cast<int>(static_cast<float>(holder->getHeight()) * placement.mYRatio);
            component->setBounds(x, y, component->getWidth(), component->getHeight());
        }
        return;
    }
}

void Positionner::UpdateViewFromModel(std::int32_t)
{
    ApplyCurrentLayout();
}

void Positionner::onSmartComponentResized(SmartComponent* component)
{
    // Ratios give new pixel positions once the parent has a new size, so the layout is applied
    // again. Resizes of any other component are ignored.
    if (component == mParent)
        ApplyCurrentLayout();
}

void Positionner::onSmartComponentDeleted(SmartComponent* component)
{
    // Forgetting the parent keeps the destructor from calling RemoveListener on an object that no
    // longer exists.
    if (component == mParent)
        mParent = nullptr;
}

// ---- RelativePositionner ----------------------------------------------------------------------

RelativePositionner::RelativePositionner(const std::string& name, SmartComponent* component,
                                         std::vector<RepositionInfo> entries)
    : ISmartComponentListener(name), mComponent(component), mEntries(std::move(entries))
{
    // The slot is how other actions trigger a placement. The listening set up below is there to
    // learn when a component used by an entry is deleted.
    RegisterSlot<void()>("reposition", [this] { Reposition(); });
    for (const RepositionInfo& entry : mEntries) {
        for (SmartComponent* listened : {entry.mReference, entry.mCondition}) {
            // One component may serve as reference and condition in several entries. Recording it
            // once keeps exactly one RemoveListener for each AddListener.
            if (listened != nullptr && std::find(mListened.begin(), mListened.end(), listened) == mListened.end()) {
                listened->AddListener(this);
                mListened.push_back(listened);
            }
        }
    }
}

RelativePositionner::~RelativePositionner()
{
    // The slot's lambda captures this object, so its connections are ended before the listeners
    // are released.
    ExpireSlotConnections();
    Unlisten();
}

void RelativePositionner::Unlisten()
{
    for (SmartComponent* listened : mListened)
        listened->RemoveListener(this);
    // Emptying the list makes a second call harmless, which happens when the destructor runs after
    // a deletion has already released everything.
    mListened.clear();
}

// Turns the attributes of one node into an entry. It serves both a "condition" child and the
// action's own node, so the two accept the same attributes.
RelativePositionner::RepositionInfo RelativePositionner::GetInfo(const XmlNode* node, const std::string& name,
                                                                 UIBuilder& builder)
{
    const BuilderContext& context = builder.GetContext();
    RepositionInfo info;
    // An absent attribute gives a null component, which ApplyInfo treats as no condition or no
    // reference. A name that is given but not found throws. Aliases are replaced before the
    // search.
    const auto lookUp = [&](const XmlAttribute* attribute) -> SmartComponent* {
        if (attribute == nullptr)
            return nullptr;
        const std::string target = ReplaceAliases(Actions::AttributeText(attribute), context.mStringConstants);
        SmartComponent* component = builder.FindComponent(target);
        if (component == nullptr)
            KESTOVA_THROW("Component " + target + " not found for Positionner " + name);
        return component;
    };
    const XmlAttribute* reference = node->first_attribute("reference_comp");
    const XmlAttribute* direction = node->first_attribute("direction");
    const XmlAttribute* offset = node->first_attribute("offset");
    const XmlAttribute* adaptSize = node->first_attribute("adapt_size");
    const XmlAttribute* adaptVisibility = node->first_attribute("adapt_visibility");
    if (reference == nullptr) {
        // Without a reference an entry only tests its condition: there is nothing to read or
        // follow, so it may not ask for placement.
        if (direction != nullptr || offset != nullptr || adaptSize != nullptr || adaptVisibility != nullptr)
            KESTOVA_THROW("reference_comp is mandatory for repositionner " + name);
        // There is no reference whose visibility could be copied, so the flag is cleared whatever
        // its default.
        info.mAdaptVisibility = false;
    }
    info.mReference = lookUp(reference);
    info.mCondition = lookUp(node->first_attribute("if_comp"));
    if (direction != nullptr) {
        // The text must match exactly, including case. Leaving the attribute out keeps the default
        // direction, while an unknown word throws.
        const std::string text = Actions::AttributeText(direction);
        if (text == "top")
            info.mDirection = kTop;
        else if (text == "bottom")
            info.mDirection = kBottom;
        else if (text == "left")
            info.mDirection = kLeft;
        else if (text == "right")
            info.mDirection = kRight;
        else
            KESTOVA_THROW("Direction " + text + " unknown for Positionner " + name);
    }
    // The offset is a fraction of the moved component's own height or width, not a number of
    // pixels.
    if (offset != nullptr)
        info.mOffset = static_cast<float>(LenientDouble(Actions::AttributeText(offset)));
    if (adaptSize != nullptr)
        info.mAdaptSize = xml_tools::GetBoolAttribute(adaptSize, xml_tools::NodeName(node));
    if (adaptVisibility != nullptr)
        info.mAdaptVisibility = xml_tools::GetBoolAttribute(adaptVisibility, xml_tools::NodeName(node));
    return info;
}

std::unique_ptr<RelativePositionner> RelativePositionner::Create(XmlNode* node, const std::string& name,
                                                                 UIBuilder& builder)
{
    const XmlAttribute* comp = node->first_attribute("comp");
    if (comp == nullptr)
        KESTOVA_THROW("Attribute (comp) required not defined");
    const std::string target = ReplaceAliases(Actions::AttributeText(comp), builder.GetContext().mStringConstants);
    SmartComponent* component = builder.FindComponent(target);
    if (component == nullptr)
        KESTOVA_THROW("Component " + target + " not found for Positionner " + name);
    std::vector<RepositionInfo> entries;
    // The order of the children is their priority, because Reposition stops at the first that
    // applies. When there are none, the node itself supplies the single entry; when there are
    // some, the node's own placement attributes are not read.
    for (XmlNode* child = node->first_node("condition"); child != nullptr; child = child->next_sibling("condition"))
        entries.push_back(GetInfo(child, name, builder));
    if (entries.empty())
        entries.push_back(GetInfo(node, name, builder));
    return std::make_unique<RelativePositionner>(name, component, std::move(entries));
}

void RelativePositionner::Reposition()
{
    for (const RepositionInfo& entry : mEntries) {
        if (ApplyInfo(entry))
            return;
    }
}

// True means that this entry settles the matter and the search ends, not that the component moved.
// False lets Reposition try the next entry.
bool RelativePositionner::ApplyInfo(const RepositionInfo& entry)
{
    if (mDisabled || mComponent == nullptr)
        return false;
    if (entry.mCondition != nullptr && !entry.mCondition->GetWantedVisibility())
        return false;
    // A condition that holds without a reference ends the search and leaves the component as it
    // is, which lets an entry block the ones after it.
    if (entry.mReference == nullptr)
        return true;
    if (entry.mAdaptVisibility)
        mComponent->setVisible(entry.mReference->GetWantedVisibility());
    // A component not wanted visible is not placed, but the entry still counts as applied and
    // later ones are not tried.
    if (mComponent->GetWantedVisibility()) {
        // Rounds to the nearest whole pixel with halves going up, for negative values as well: 2.5
        // gives 3 and -2.5 gives -2.
        const auto round = [](float v) { return static_cast<int>(std::floor(v + 0.5f)); };
        juce::Rectangle<int> b = mComponent->getBounds();
        // Both rectangles are relative to the respective parent, so the result lines up on screen
        // when the two components share one.
        const juce::Rectangle<int> r = entry.mReference->getBounds();
        int x = b.getX();
        int y = b.getY();
        int w = b.getWidth();
        int h = b.getHeight();
        switch (entry.mDirection) {
        case kTop:
        case kBottom:
            if (entry.mAdaptSize) {
                x = r.getX();
                w = r.getWidth();
            }
            // Take a reference at y 100 with height 40 and a component of height 20. With offset
            // 0, top gives 100 - 20 = 80 and bottom gives 140, so the edges touch. With offset
            // 0.5, top gives 90, overlapping by half, and bottom gives 150, leaving a gap of 10. A
            // positive offset moves the component down in both cases.
            y = entry.mDirection == kTop ? r.getY() + round(static_cast<float>(h) * entry.mOffset) - h
                                         : r.getBottom() + round(static_cast<float>(h) * entry.mOffset);
            break;
        default:
            // Beside the reference it is the vertical extent that is matched. The width stays the
            // component's own, so the offset below is still scaled by it.
            if (entry.mAdaptSize) {
                y = r.getY();
                h = r.getHeight();
            }
            // For a reference at x 100 with width 60 and a component 30 wide, offset 0 gives x 70
            // on the left and 160 on the right.
            x = entry.mDirection == kLeft ? r.getX() + round(static_cast<float>(w) * entry.mOffset) - w
                                          : r.getRight() + round(static_cast<float>(w) * entry.mOffset);
            break;
        }
        mComponent->setBounds(x, y, w, h);
    }
    return true;
}

void RelativePositionner::onSmartComponentDeleted(SmartComponent* component)
{
    // The order matters. The deleted component leaves the list first so that Unlisten does not
    // call it, then the others are released, and the entries go because they may still point to
    // it. Losing one listened component therefore switches off the whole action for good, not just
    // the entries that used it.
    mListened.erase(std::remove(mListened.begin(), mListened.end(), component), mListened.end());
    Unlisten();
    mEntries.clear();
    mDisabled = true;
}

// ---- MultiComponentListener -------------------------------------------------------------------

MultiComponentListener::MultiComponentListener(const std::string& name) : ISmartComponentListener(name)
{
    RegisterSignal<void(int)>("sendfirstvisible", &mSendFirstVisible);
}

MultiComponentListener::~MultiComponentListener()
{
    // Connections end first, and only then does the object leave the components it still watches.
    ExpireSlotConnections();
    for (SmartComponent* component : mWatched)
        component->RemoveListener(this);
}

void MultiComponentListener::AddWatched(SmartComponent* component)
{
    // The position in this list is the number sent by the signal, so the order of the XML children
    // is part of the result. The component must not be null.
    mWatched.push_back(component);
    component->AddListener(this);
}

std::unique_ptr<MultiComponentListener> MultiComponentListener::Create(XmlNode* node, const std::string& name,
                                                                       UIBuilder& builder)
{
    auto action = std::make_unique<MultiComponentListener>(name);
    BuilderContext& context = builder.GetContext();
    ForEachChildNode(
        node, context, "",
        [&](XmlNode* child) {
            if (!IsElement(child))
                return;
            // The name is built with its explicit length because a rapidxml name need not end in a
            // zero character.
            const std::string element(child->name(), child->name_size());
            if (element != "smartcomponent")
                KESTOVA_THROW("[MultiComponentListener] Unknown node " + element);
            const std::string title = ReplaceAliases(Actions::RequiredRawAttribute(child, "title"), context.mStringConstants);
            SmartComponent* component = builder.FindComponent(title);
            if (component == nullptr)
                KESTOVA_THROW("The component " + title + " has not been found.");
            // Registration happens while the children are still being read. If a later child
            // throws, the unique_ptr destroys the action and its destructor removes the listeners
            // added so far.
            action->AddWatched(component);
        },
        0);
    return action;
}

// Which component changed does not matter: the whole list is scanned again and the lowest visible
// index is sent. With the first hidden and the second and third visible, it sends 1. When none is
// visible nothing is sent, so receivers keep the last number.
void MultiComponentListener::onSmartComponentShowingChanged(SmartComponent*, bool)
{
    for (std::size_t i = 0; i < mWatched.size(); ++i) {
        if (mWatched[i]->isVisible()) {
            mSendFirstVisible(static_cast<int>(i));
            return;
        }
    }
}

void MultiComponentListener::onSmartComponentDeleted(SmartComponent* component)
{
    // One deletion ends the watching of all components. Dropping just the deleted one would shift
    // the later indexes and change what the sent numbers mean. The deleted component itself is
    // skipped, and the cleared list leaves the destructor nothing to unregister.
    for (SmartComponent* watched : mWatched) {
        if (watched != component)
            watched->RemoveListener(this);
    }
    mWatched.clear();
}

} // namespace Kestova::JuceKestovaLib
