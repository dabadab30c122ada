// The layout action's arithmetic and the reading of its element.

#include "jucekestovalib/src/actions/layout/Layout.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberParse.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/actions/layout/TabbedGroup.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// The component pointers are borrowed, not owned. Every item must carry a non-null component,
// while the layout component may be null, in which case the sizing methods return early. Each
// subscription made here has to be undone before the layout goes, which StopListening or
// onSmartComponentDeleted does.
Layout::Layout(const std::string& name, LayoutAttribute attribute)
    : ISmartComponentListener(name), mHorizontal(attribute.mHorizontal), mFixedHeight(attribute.mFixedHeight),
      mFixedWidth(attribute.mFixedWidth), mListenComponents(attribute.mListenComponents),
      mFitToScreen(attribute.mFitToScreen), mComponent(attribute.mComponent), mItems(std::move(attribute.mItems)),
      mTabbedGroup(attribute.mTabbedGroup)
{
    for (LayoutItem& item : mItems) {
        // The parent's own relayout would undo the layout's placement.
        item.mComponent->SetLayoutMode(SmartComponent::kLayoutFixed);
        item.mComponent->AddListener(this);
    }
    if (mComponent != nullptr)
        mComponent->AddListener(this);
    RegisterSlot<void()>("resizelayout", [this] { ResizeLayout(mComponent); });
    // onGuiLoaded connects this slot to the tabbed group's signal, which passes an item index. An
    // index outside the item list is ignored, so a group with more pages than the layout has items
    // does no harm here.
    RegisterSlot<void(int)>("resize-end", [this](int index) {
        if (index >= 0 && index < static_cast<int>(mItems.size()))
            ResizeLayout(mItems[static_cast<std::size_t>(index)].mComponent);
    });
}

Layout::~Layout()
{
    // The slots capture this, so their connections end first, while the members they use still
    // exist.
    ExpireSlotConnections();
    StopListening();
}

// After onSmartComponentDeleted the list is empty and the pointer null, so the destructor's call
// then reaches no component that is already gone.
void Layout::StopListening()
{
    for (LayoutItem& item : mItems)
        item.mComponent->RemoveListener(this);
    if (mComponent != nullptr)
        mComponent->RemoveListener(this);
}

// The main axis is the width in a row and the height in a column; CrossLength gives the other one.
// The arithmetic below uses these two, so it serves both directions without branching.
float Layout::AxisLength(const SmartComponent* component) const
{
    return static_cast<float>(mHorizontal ? component->getWidth() : component->getHeight());
}

float Layout::CrossLength(const SmartComponent* component) const
{
    return static_cast<float>(mHorizontal ? component->getHeight() : component->getWidth());
}

// This is the unscaled length. Callers multiply it by Scale() to get pixels: a declared 120 at
// scale 1.5 gives 180.
float Layout::DeclaredLength(const LayoutItem& item) const
{
    return mHorizontal ? item.mDeclaredWidth : item.mDeclaredHeight;
}

float Layout::Scale() const
{
    return mComponent != nullptr ? mComponent->GetScale() : 1.0f;
}

// Returns -1 for a component that is not an item; callers must test for that before indexing.
std::int32_t Layout::ItemIndexOf(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i].mComponent == component)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void Layout::onGuiLoaded()
{
    mInitialising = true;
    if (mTabbedGroup != nullptr && !SignalConnector(mTabbedGroup, this).Connect("ChangeFinishedForComponent", "resize-end"))
        KESTOVA_THROW("[LAYOUT] " + GetListenerName() + " cannot follow the tabbed group " +
                      mTabbedGroup->GetListenerName());
    // The lengths are read again here because components may have changed size since the element
    // was read. They must be in place before the sum below and before DistributeItems, which
    // shares room in proportion to them.
    for (LayoutItem& item : mItems)
        item.mLength = AxisLength(item.mComponent);
    if (mComponent != nullptr) {
        const std::int32_t fixed = mHorizontal ? mFixedWidth : mFixedHeight;
        float sum = 0.0f;
        for (const LayoutItem& item : mItems) {
            if (item.mComponent->GetWantedVisibility())
                sum += item.mLength;
        }
        // A positive fixed length wins; otherwise the layout component is made as long as its
        // visible items together.
        const int main = fixed > 0 ? fixed : static_cast<int>(sum);
        if (mHorizontal)
            mComponent->SetSize(main, mComponent->getHeight());
        else
            mComponent->SetSize(mComponent->getWidth(), main);
        // ResizeLayout first stacks the items at their present lengths and settles the layout
        // component's size. DistributeItems then shares that size out, applying the limits and
        // stretching the items across.
        ResizeLayout(mComponent);
        DistributeItems(true);
    }
    mInitialising = false;
}

// Central reaction to a size change, also used for visibility changes. A change of the layout
// component redistributes its items; a change of one item either alters the total length or, on a
// fixed main axis, is paid for by the other items. The flags mLayingOut and mResizing keep the
// layout's own size changes from being taken for outside ones.
void Layout::onSmartComponentResized(SmartComponent* component)
{
    if (!mListenComponents || mComponent == nullptr)
        return;
    // Fixed items are brought up to date on every call, since the scale may have changed. With
    // mForceUpdate the component's current length is taken instead of the declared one.
    for (LayoutItem& item : mItems) {
        if (item.mFixed)
            item.mLength = item.mForceUpdate ? AxisLength(item.mComponent) : DeclaredLength(item) * Scale();
    }
    if (component == mComponent) {
        DistributeItems(true);
        if (MainAxisFixed()) {
            (mHorizontal ? mFixedWidth : mFixedHeight) = static_cast<std::int32_t>(AxisLength(mComponent));
            return;
        }
        // SetSize can lead straight back into this method for the same component. The flag lets
        // that inner call distribute the items but stops it from setting the size again, which
        // ends the recursion.
        if (!mResizing) {
            mResizing = true;
            float sum = 0.0f;
            for (const LayoutItem& item : mItems) {
                if (item.mComponent->GetWantedVisibility())
                    sum += item.mLength;
            }
            if (mHorizontal)
                mComponent->SetSize(static_cast<int>(sum), mComponent->getHeight());
            else
                mComponent->SetSize(mComponent->getWidth(), static_cast<int>(sum));
            mResizing = false;
        }
        return;
    }
    // The item was resized by DistributeItems or ResizeLayout itself, so its length is already
    // accounted for. Reacting here would start a new round for each item placed.
    if (mLayingOut || mResizing)
        return;
    const std::int32_t index = ItemIndexOf(component);
    if (index < 0)
        return;
    LayoutItem& item = mItems[static_cast<std::size_t>(index)];
    const float length = AxisLength(component);
    if (!MainAxisFixed()) {
        item.mLength = length;
    } else {
        float total = 0.0f;
        for (const LayoutItem& each : mItems)
            total += each.mLength;
        // The target stays one pixel short of the total, so the other items never lose all their
        // length and keep proportions to grow back from. With a total of 400, a request for 500
        // becomes 399.
        const float target = std::max(0.0f, std::min(length, total - 1.0f));
        const float old = item.mLength;
        const float delta = target - old;
        item.mLength += delta;
        const float others = total - old;
        // The others give up or gain the difference in proportion to their lengths. With 100, 200
        // and 100, growing the first to 160 makes delta 60 and others 300: the second loses 200 *
        // 60 / 300 = 40 and the third 20, giving 160, 160 and 80, still 400. The test for zero
        // avoids a division by zero.
        for (LayoutItem& each : mItems) {
            if (&each == &item || each.mFixed || others == 0.0f)
                continue;
            each.mLength -= each.mLength * delta / others;
        }
        DistributeItems(false);
    }
    ResizeLayout(component);
}

// Showing or hiding an item changes the room needed just as a resize does. With a tabbed group the
// change is left to the "resize-end" slot, which runs when the group reports a finished page
// change.
bool Layout::onSmartComponentVisibilityChange(SmartComponent* component, bool)
{
    if (mTabbedGroup == nullptr && mListenComponents)
        onSmartComponentResized(component);
    return true;
}

// Losing any one component retires the whole layout. The remaining components are unsubscribed,
// the one being deleted is left alone, and with no items and a null layout component later calls
// of the slots or sizing methods do nothing.
void Layout::onSmartComponentDeleted(SmartComponent* component)
{
    for (LayoutItem& item : mItems) {
        if (item.mComponent != component)
            item.mComponent->RemoveListener(this);
    }
    if (mComponent != nullptr && mComponent != component)
        mComponent->RemoveListener(this);
    mItems.clear();
    mComponent = nullptr;
}

// Works in three passes: settle the keep-ratio and fixed lengths while summing the visible
// flexible ones, scale the flexible lengths to the space left, then turn the lengths into whole
// pixels and place the items. With stretchCrossSize false each item keeps its own cross size.
void Layout::DistributeItems(bool stretchCrossSize)
{
    if (mComponent == nullptr)
        return;
    mLayingOut = true;
    const float scale = Scale();
    // Excess is the visible items' total minus the room available: positive when they must shrink,
    // negative when there is room to grow.
    float excess = -AxisLength(mComponent);
    for (const LayoutItem& item : mItems) {
        if (item.mComponent->GetWantedVisibility())
            excess += item.mLength;
    }
    const float cross = CrossLength(mComponent);
    float flexibleSum = 0.0f;
    for (LayoutItem& item : mItems) {
        const bool visible = item.mComponent->GetWantedVisibility();
        if (item.mKeepRatio) {
            const float c = CrossLength(item.mComponent);
            // The length follows the cross size: an item 60 long and 30 across in a layout 40
            // across becomes 60 * 40 / 30 = 80, which adds 20 to the excess. When the layout
            // collapses to zero across, the length holds the bare ratio instead (60 / 30 = 2), and
            // once there is room again 2 * 40 restores 80. Both being zero counts as equal, so
            // nothing is divided by zero.
            if (c != cross) {
                const float updated =
                    cross == 0.0f ? item.mLength / c : (c == 0.0f ? item.mLength * cross : item.mLength * cross / c);
                if (visible)
                    excess += updated - item.mLength;
                item.mLength = updated;
            }
        } else if (item.mFixed) {
            item.mLength = scale * DeclaredLength(item);
        } else if (visible) {
            flexibleSum += item.mLength;
        }
    }
    // With flexible items of 50 and 150 beside a fixed 100, widening the layout from 300 to 400
    // makes the excess -100 and the space 200 + 100 = 300. If the excess is larger than the
    // flexible sum, the space is 0, not negative.
    const float space = std::max(0.0f, flexibleSum - std::min(flexibleSum, excess));
    // In the example above 50 and 150 become 75 and 225. With less than one pixel to share, the
    // lengths shrink to fractions that add up to 1 (0.25 and 0.75), so the proportions survive and
    // a later space of 300 yields 75 and 225 again. Hidden flexible items are scaled by the same
    // factor and so return in proportion.
    for (LayoutItem& item : mItems) {
        if (item.mFixed || item.mKeepRatio)
            continue;
        if (flexibleSum >= 1.0f)
            item.mLength = space >= 1.0f ? space * item.mLength / flexibleSum : item.mLength / flexibleSum;
        else if (space >= 1.0f)
            item.mLength = space * item.mLength;
    }
    int position = 0;
    float placedTotal = 0.0f;
    float carry = 0.0f;
    for (LayoutItem& item : mItems) {
        int placed = 0;
        // The stored length is cut to the placed pixels, so a fixed item leaves no rounding
        // remainder for the next one. A keep-ratio item is also truncated but keeps its fraction,
        // which goes into the carry.
        if (item.mFixed) {
            placed = static_cast<int>(scale * DeclaredLength(item));
            item.mLength = static_cast<float>(placed);
        } else if (item.mKeepRatio) {
            placed = static_cast<int>(item.mLength);
        } else {
            // The carry hands the rounding error on, so it doesn't build up: three lengths of 10.4
            // are placed as 10, 11 and 10. It also passes on what a limit takes: 10 with a minimum
            // of 20, followed by 90, is placed as 20, the carry becomes -10 and the next item gets
            // 80. The limits are unscaled, hence the factor.
            const auto rounded = static_cast<int>(std::roundf(item.mLength + carry));
            const auto low = static_cast<float>(item.mMinLength) * scale;
            const auto high = static_cast<float>(item.mMaxLength) * scale;
            placed = static_cast<int>(std::min(std::max(static_cast<float>(rounded), low), high));
        }
        const int extent = stretchCrossSize ? static_cast<int>(cross) : static_cast<int>(CrossLength(item.mComponent));
        if (mHorizontal) {
            mComponent->SetChildRelativeBounds(item.mComponent, position, 0, placed, extent);
            SetItemBounds(item.mComponent, position, 0, placed, extent);
        } else {
            mComponent->SetChildRelativeBounds(item.mComponent, 0, position, extent, placed);
            SetItemBounds(item.mComponent, 0, position, extent, placed);
        }
        // A hidden item still gets bounds at the current position but doesn't move it, so the next
        // item starts at the same place. The position advances by the length the component really
        // has after SetItemBounds.
        if (item.mComponent->GetWantedVisibility()) {
            placedTotal += item.mLength;
            position += static_cast<int>(AxisLength(item.mComponent));
            carry = placedTotal - static_cast<float>(position);
        }
    }
    mLayingOut = false;
}

// Stacks the items at their current lengths, without sharing out room, and fits the layout
// component around them. In this class the argument is just tested for null; which component it is
// makes no difference.
void Layout::ResizeLayout(SmartComponent* component)
{
    if (mComponent == nullptr || component == nullptr)
        return;
    // The earlier value is restored at the end rather than false, so a caller that had already set
    // the guard keeps it.
    const bool wasResizing = mResizing;
    mResizing = true;
    if (mHorizontal) {
        const int w = GetPreferredWidth();
        int h = 0;
        for (const LayoutItem& item : mItems) {
            if (item.mComponent->isVisible())
                h = std::max(h, item.mComponent->getHeight());
        }
        // The parent size is set before the loop because the items take their cross size from the
        // layout component's height.
        mComponent->SetParentSize(w, h);
        int x = 0;
        for (const LayoutItem& item : mItems) {
            SmartComponent* c = item.mComponent;
            const int width = c->getWidth();
            mComponent->SetChildRelativeBounds(c, x, 0, width, mComponent->getHeight());
            SetItemBounds(c, x, 0, width, mComponent->getHeight());
            if (c->GetWantedVisibility()) {
                x += width;
                CLog::LogMessage("gui", LOG_INFO, "update width of layout ", x, " by adding component ",
                                 c->getName().toStdString());
            }
        }
        SetLayoutSize(w, h);
    } else {
        const int h = GetPreferredHeight();
        int w = 0;
        for (const LayoutItem& item : mItems) {
            if (item.mComponent->isVisible())
                w = std::max(w, item.mComponent->getWidth());
        }
        mComponent->SetParentSize(w, h);
        int y = 0;
        for (const LayoutItem& item : mItems) {
            SmartComponent* c = item.mComponent;
            const int height = c->getHeight();
            mComponent->SetChildRelativeBounds(c, 0, y, mComponent->getWidth(), height);
            SetItemBounds(c, 0, y, mComponent->getWidth(), height);
            if (c->GetWantedVisibility()) {
                y += height;
                CLog::LogMessage("gui", LOG_INFO, "update height of layout ", y, " by adding component ",
                                 c->getName().toStdString());
            }
        }
        SetLayoutSize(w, h);
    }
    mResizing = wasResizing;
}

// DistributeItems reads the component's length back right after this call to find the next
// position, so an override also decides where the following items land.
void Layout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    component->setBounds(x, y, width, height);
}

// A column with a positive fixed height keeps its whole size, width included. A row needs no such
// test for its length, since GetPreferredWidth has already returned a fixed width if there is one.
void Layout::SetLayoutSize(int width, int height)
{
    if (mComponent == nullptr || (!mHorizontal && mFixedHeight > 0))
        return;
    mComponent->SetSize(width, height);
}

// Any fixed height from 0 up is returned as it is; -1 means none. A column adds up the items
// wanted visible and reports at least 1, even with none; a row takes the tallest item, hidden ones
// included.
int Layout::GetPreferredHeight()
{
    if (mFixedHeight >= 0)
        return mFixedHeight;
    int result = 0;
    for (const LayoutItem& item : mItems) {
        if (mHorizontal)
            result = std::max(result, item.mComponent->getHeight());
        else if (item.mComponent->GetWantedVisibility())
            result += item.mComponent->getHeight();
    }
    return mHorizontal ? result : std::max(result, 1);
}

int Layout::GetPreferredWidth()
{
    if (mFixedWidth >= 0)
        return mFixedWidth;
    int result = 0;
    for (const LayoutItem& item : mItems) {
        if (!mHorizontal)
            result = std::max(result, item.mComponent->getWidth());
        else if (item.mComponent->GetWantedVisibility())
            result += item.mComponent->getWidth();
    }
    return mHorizontal ? std::max(result, 1) : result;
}

// ---- Reading the element --------------------------------------------------------------------------

LayoutAttribute Layout::GetLayoutAttribute(XmlNode* node, UIBuilder& builder)
{
    BuilderContext& context = builder.GetContext();
    LayoutAttribute record;
    // An empty result means the attribute is absent, which differs from a written "false": the
    // fixed-length chain below depends on this. The last argument tells whether the value may use
    // the builder's constants.
    const auto boolean = [&](const XmlNode* element, const char* name, bool constants) -> std::optional<bool> {
        const XmlAttribute* attribute = element->first_attribute(name);
        if (attribute == nullptr)
            return std::nullopt;
        return constants ? xml_tools::GetBoolAttribute(attribute, xml_tools::NodeName(element), context.mConstants)
                         : xml_tools::GetBoolAttribute(attribute, xml_tools::NodeName(element));
    };
    // The default record has no component and no items, so the layout built from it does nothing.
    if (builder.IsHosted() && boolean(node, "ignore-if-hosted", true).value_or(false))
        return record;
    record.mComponent = builder.GetRootComponent();
    if (const XmlAttribute* a = node->first_attribute("component")) {
        const std::string name = ReplaceAliases(xml_tools::AttributeText(a), context.mStringConstants);
        record.mComponent = builder.FindComponent(name);
        if (record.mComponent == nullptr)
            KESTOVA_THROW("The layout component " + name + " has not been found.");
    }
    if (const XmlAttribute* a = node->first_attribute("tabbed-group")) {
        const std::string name = ReplaceAliases(xml_tools::AttributeText(a), context.mStringConstants);
        record.mTabbedGroup = dynamic_cast<TabbedGroup*>(builder.FindAction(name));
        if (record.mTabbedGroup == nullptr)
            KESTOVA_THROW("The layout component " + name + " has not been found.");
    }
    record.mHorizontal = boolean(node, "horizontal", true).value_or(false);
    record.mListenComponents = boolean(node, "listen-comps", false).value_or(true);
    // The attribute is a yes or no; the length kept is the component's height at this moment.
    // Otherwise the field stays at -1, meaning not fixed.
    if (boolean(node, "fixed-height", true).value_or(false) && record.mComponent != nullptr)
        record.mFixedHeight = record.mComponent->getHeight();
    if (boolean(node, "fixed-width", true).value_or(false) && record.mComponent != nullptr)
        record.mFixedWidth = record.mComponent->getWidth();
    record.mFitToScreen = boolean(node, "fit-to-screen", true).value_or(false);
    SmartComponent* parent = record.mComponent;
    const bool horizontal = record.mHorizontal;

    ForEachChildNodeWithConstants(
        node, context,
        [&](XmlNode* child) {
            if (child->type() != rapidxml::node_element)
                return;
            // rapidxml names carry their own size and need not end in a zero, so the size is
            // passed along.
            const std::string element(child->name(), child->name_size());
            if (element == "group" || element == "replace")
                return;
            if (element != "smartcomponent")
                KESTOVA_THROW("[LAYOUT] Unknown node " + element);
            const XmlAttribute* titleAttribute = child->first_attribute("title");
            if (titleAttribute == nullptr)
                KESTOVA_THROW("Attribute (title) required not defined");
            const std::string title = ReplaceAliases(xml_tools::AttributeText(titleAttribute), context.mStringConstants);
            SmartComponent* component = parent != nullptr ? parent->GetChild(title, false) : nullptr;
            if (component == nullptr)
                KESTOVA_THROW("The layout child component " + title +
                              " has not been found. Must be a DIRECT child of layout component " +
                              (parent != nullptr ? parent->getName().toStdString() : std::string()));
            LayoutItem item;
            item.mComponent = component;
            // The first attribute present decides, even when its value is false, and force-update
            // is read only beside fixed-length. The width and height spellings are accepted only
            // where they name the main axis.
            if (auto fixed = boolean(child, "fixed-length", true)) {
                item.mFixed = *fixed;
                item.mForceUpdate = boolean(child, "force-update", true).value_or(false);
            } else if (auto fixedWidth = boolean(child, "fixed-width", true)) {
                if (!horizontal)
                    KESTOVA_THROW("Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length "
                                  "instead of fixed-width or fixed-height.");
                item.mFixed = *fixedWidth;
            } else if (auto fixedHeight = boolean(child, "fixed-height", true)) {
                if (horizontal)
                    KESTOVA_THROW("Can't have items with fixed-height in an horizontal layout. Prefer to use "
                                  "fixed-length instead of fixed-width or fixed-height.");
                item.mFixed = *fixedHeight;
            }
            const auto expression = [&](const XmlAttribute* a) {
                return static_cast<std::int32_t>(ArithmeticExpression::evaluate(xml_tools::AttributeText(a), context.mConstants));
            };
            if (const XmlAttribute* a = child->first_attribute("min-length")) {
                item.mMinLength = expression(a);
            } else if (const XmlAttribute* minWidth = child->first_attribute("min-width")) {
                if (!horizontal)
                    KESTOVA_THROW("Can't have items with min-width in a vertical layout. Prefer to use min-length "
                                  "instead of min-width or min-height.");
                ArithmeticExpression::evaluate(xml_tools::AttributeText(minWidth), context.mConstants);
                item.mMinLength = StoiLike(xml_tools::AttributeText(minWidth));
            } else if (const XmlAttribute* minHeight = child->first_attribute("min-height")) {
                if (horizontal)
                    KESTOVA_THROW("Can't have items with min-height in an horizontal layout. Prefer to use min-length "
                                  "instead of min-width or min-height.");
                item.mMinLength = expression(minHeight);
            }
            if (const XmlAttribute* a = child->first_attribute("max-length"))
                item.mMaxLength = expression(a);
            item.mKeepRatio = boolean(child, "keep-ratio", true).value_or(false);
            // A keep-ratio length comes from the cross size alone, so it can't also be fixed or
            // have a minimum. A maximum is not rejected, but DistributeItems applies limits to
            // flexible items only.
            if (item.mKeepRatio && (item.mFixed || item.mMinLength > 0))
                KESTOVA_THROW("Layout item  " + title +
                              ": can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")");
            item.mLength = static_cast<float>(horizontal ? component->getWidth() : component->getHeight());
            // A component was found, so parent can't be null here. Entries 2 and 3 are the
            // unscaled width and height that DeclaredLength later picks from.
            for (const SmartComponent::ChildEntry& entry : parent->GetChildEntries()) {
                if (entry.mChild.get() == component) {
                    item.mDeclaredWidth = static_cast<float>(entry.mUnscaled[2]);
                    item.mDeclaredHeight = static_cast<float>(entry.mUnscaled[3]);
                }
            }
            record.mItems.push_back(item);
        },
        0);
    return record;
}

} // namespace Kestova::JuceKestovaLib
