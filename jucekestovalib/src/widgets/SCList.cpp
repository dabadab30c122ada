/*
 * Keeps a vertical stack of widgets together with the selection over it. Items enter through
 * UpdateAfterChildrenLoading or InsertItem and are referred to by their zero-based place in
 * mItems. Clicks, navigation keys and the slot change the selection, mostly through ClearActive
 * followed by SetLastActive, which paint the backgrounds, keep mActive and mCurrent in step and
 * send the signal. The list listens to its items and to their "_Clean" children, so item events
 * lead back here to restack the items, count the rows or drop the pointers.
 */
#include "jucekestovalib/src/widgets/SCList.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <cmath>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

SCList::SCList(const std::string& name, bool wantsKeyboardFocus)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener")
{
    RegisterSignal("SCList_LastActive", &mLastActiveSignal);
    RegisterSignal("SCList_CleanItem", &mCleanItemSignal);
    // Replaces the whole selection by one index: clearing first gives the old items their
    // background back before the new one is painted. The lambda holds `this`, so the destructor
    // has to end the slot connections before anything else goes.
    RegisterSlot<void(int)>("SCList_UpdateLastActive", [this](int index) {
        ClearActive();
        SetLastActive(index, true);
    });
    setWantsKeyboardFocus(wantsKeyboardFocus);
}

SCList::~SCList()
{
    ExpireSlotConnections();
    // The items outlive this part of the list (the base owns the declared ones): they must not
    // call back into it.
    RemoveAllItems();
}

std::unique_ptr<SCList> SCList::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    auto list = std::make_unique<SCList>(name, true);
    const std::string nodeName = xml_tools::NodeName(element);
    const auto flag = [&](const char* attribute, bool& field) {
        if (const XmlAttribute* a = element->first_attribute(attribute))
            field = xml_tools::GetBoolAttribute(a, nodeName);
    };
    flag("fit-on-child-resize", list->mFitToChildren);
    flag("allow-empty-selection", list->mAllowEmptySelection);
    flag("allow-multiple-selection", list->mAllowMultipleSelection);
    // The attribute is turned round: true gives mode 0, where Ctrl-clicked items join without
    // becoming current, while false or no attribute gives mode 1.
    if (const XmlAttribute* a = element->first_attribute("multi-select-order"))
        list->mOrderMode = xml_tools::GetBoolAttribute(a, nodeName) ? 0 : 1;
    if (const XmlAttribute* a = element->first_attribute("active-color"))
        list->SetActiveColour(KColour::GetColourFromAttribute(a, context));
    return list;
}

// A colour of ARGB 0 switches highlighting off: SetCurrentIndex and Restore then return early,
// while mActive and mCurrent are still kept and signalled.
void SCList::SetActiveColour(juce::Colour colour)
{
    mActiveColour = colour;
    mSelectable = colour.getARGB() != 0;
}

SmartComponent* SCList::GetItem(int index) const
{
    return Names(index) ? mItems[static_cast<std::size_t>(index)].component : nullptr;
}

// The "_Clean" child is looked up once, here, so it must exist by the time its item joins the
// list. RemoveAllItems and onSmartComponentDeleted undo these same two registrations; a further
// one added here needs its counterpart in both.
void SCList::Listen(SmartComponent& item)
{
    item.AddListener(this);
    if (SmartComponent* clean = item.GetChild(item.getName().toStdString() + "_Clean", false))
        clean->AddListener(this);
}

void SCList::EmitLastActive()
{
    mLastActiveSignal(getName().toStdString(), mCurrent);
}

// ---- Items ------------------------------------------------------------------------------------

void SCList::UpdateAfterChildrenLoading()
{
    // Names count from 1 but indices from 0, so "_Item_1" gets index 0. With children 1, 2 and 4
    // the list takes two items, since the search ends at the missing 3.
    const std::string prefix = getName().toStdString() + "_Item_";
    for (int n = 1;; ++n) {
        SmartComponent* child = GetChild(prefix + std::to_string(n), false);
        if (child == nullptr)
            break;
        mItems.push_back(Item{true, child, false});
        ++mNavigationCount;
        Listen(*child);
    }
}

void SCList::InsertItem(std::unique_ptr<SmartComponent> component)
{
    if (component == nullptr) {
        CLog::LogMessage("gui", LOG_WARNING, "Attemp to insert a nullptr in SCList " + GetListenerName());
        return;
    }
    // The new item starts where the last one ends and takes the list's width but its own height.
    // After an item with its bottom at 50, one of height 20 lies from 50 to 70, and a fitting list
    // 60 high grows to 70. A list that is already higher is not shrunk here.
    const int y = mItems.empty() || mItems.back().component == nullptr ? 0 : mItems.back().component->getBottom();
    component->setBounds(0, y, getWidth(), component->getHeight());
    addAndMakeVisible(component.get());
    mItems.push_back(Item{true, component.get(), true});
    Listen(*component);
    // Read before the move below, after which `component` is null.
    const int bottom = component->getBottom();
    mOwned.push_back(std::move(component));
    if (mFitToChildren && bottom > getHeight())
        setSize(getWidth(), bottom);
}

// Listeners and parent links are undone while the components still exist. The raw pointers in
// mItems go next, and only then does clearing mOwned destroy the inserted items; declared children
// are merely detached.
void SCList::RemoveAllItems()
{
    for (const Item& item : mItems) {
        if (item.component == nullptr)
            continue;
        item.component->RemoveListener(this);
        if (SmartComponent* clean = item.component->GetChild(item.component->getName().toStdString() + "_Clean", false))
            clean->RemoveListener(this);
        removeChildComponent(item.component);
    }
    mItems.clear();
    mOwned.clear();
    mActive.clear();
}

// Items before `start` keep their place and must already be stacked, because the bottom of item
// `start` - 1 is where stacking begins. Hidden items take no room: with heights 20, 30 and 40 and
// the second hidden, a call from 0 puts the third at 20 and makes the list 60 high.
void SCList::ReorganizeToFit(int start)
{
    if (mReorganizing || start < 0)
        return;
    mReorganizing = true;
    mNavigationCount = 0;
    int y = 0;
    if (start > 0) {
        if (!Names(start - 1) || mItems[static_cast<std::size_t>(start - 1)].component == nullptr) {
            KLOG_AT("gui", LOG_ERROR, "SCList: ReorganizeToFit called with invalid index ", start,
                    " (size = ", mItems.size(), ")");
            // The flag must fall on this way out too, or later calls would return at the top for
            // good.
            mReorganizing = false;
            return;
        }
        y = mItems[static_cast<std::size_t>(start - 1)].component->getBottom();
    }
    for (std::size_t i = static_cast<std::size_t>(start); i < mItems.size(); ++i) {
        SmartComponent* component = mItems[i].component;
        if (component == nullptr || !mItems[i].inLayout || !component->isVisible())
            continue;
        ++mNavigationCount;
        if (component->getY() != y)
            component->setTopLeftPosition(component->getX(), y);
        y = component->getBottom();
    }
    // mReorganizing is still set here, so resize events from items during this call do not start
    // another stacking.
    setSize(getWidth(), y);
    mReorganizing = false;
}

void SCList::UpdateLayout()
{
    if (!mFitToChildren) {
        SmartComponent::UpdateLayout();
        return;
    }
    // The stacking is the list's own: items keep their place and height and take its width.
    for (const Item& item : mItems)
        if (item.component != nullptr)
            item.component->setSize(getWidth(), item.component->getHeight());
    UpdateDrawablesBounds();
    EmitSizeChanged();
    repaint();
}

// ---- Selection ----------------------------------------------------------------------------------

void SCList::SetCurrentIndex(int index)
{
    if (!mSelectable || !Names(index))
        return;
    SmartComponent* item = mItems[static_cast<std::size_t>(index)].component;
    if (item == nullptr)
        return;
    // The background has to be read before the active colour covers it. Once a colour is saved it
    // is kept, so highlighting an item that is already active does not store the active colour in
    // its place.
    if (mSavedColour.getARGB() == 0)
        mSavedColour = item->GetBackgroundColour();
    item->SetBackgroundColour(mActiveColour);
    item->repaint();
}

void SCList::Restore(int index)
{
    if (!mSelectable || !Names(index))
        return;
    if (SmartComponent* item = mItems[static_cast<std::size_t>(index)].component) {
        item->SetBackgroundColour(mSavedColour);
        item->repaint();
    }
}

void SCList::SetLastActive(int index, bool notify)
{
    // An index that names no item is ignored by the painting, so -1 can be passed to leave nothing
    // highlighted.
    SetCurrentIndex(index);
    mCurrent = std::clamp(index, -1, GetItemCount());
    mActive.push_back(mCurrent);
    if (notify)
        EmitLastActive();
}

// Sends no signal itself. It also sets mCurrent to -1, so a caller that still needs the old
// current index must copy it first, as the Shift click and the keys do.
void SCList::ClearActive()
{
    for (const int index : mActive)
        Restore(index);
    mActive.clear();
    mCurrent = -1;
}

void SCList::ToggleActive(int index)
{
    const auto found = std::find(mActive.begin(), mActive.end(), index);
    if (found == mActive.end()) {
        if (mOrderMode == 1) {
            SetLastActive(index, true);
        } else {
            mActive.push_back(index);
            EmitLastActive();
        }
        return;
    }
    // The last active item stays when an empty selection is not allowed, and no signal is sent
    // since nothing changed.
    if (mActive.size() == 1 && !mAllowEmptySelection)
        return;
    if (index >= 0)
        Restore(index);
    // Removes all entries of this index, as SetLastActive appends without looking for an earlier
    // one.
    mActive.erase(std::remove(mActive.begin(), mActive.end(), index), mActive.end());
    if (mActive.empty()) {
        ClearActive();
        return;
    }
    // In mode 1 the current item is the latest one still active: with 1, 3 and 5 activated in that
    // order, toggling 5 off makes 3 current. In mode 0 the current item changes only when it is
    // the one that left.
    if (index == mCurrent || mOrderMode == 1)
        mCurrent = mActive.back();
    EmitLastActive();
}

void SCList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        SmartComponent* item = mItems[static_cast<std::size_t>(i)].component;
        if (item == nullptr)
            continue;
        // Tested before the item itself: a click on the "_Clean" child is signalled and leaves the
        // selection alone. The walk ends right after the signal, so a slot may change the items.
        if (component == item->GetChild(item->getName().toStdString() + "_Clean", false)) {
            mCleanItemSignal(getName().toStdString(), i);
            return;
        }
        if (component != item)
            continue;
        if (event.mods.isCtrlDown() && mAllowMultipleSelection) {
            ToggleActive(i);
        } else if (event.mods.isShiftDown() && mAllowMultipleSelection && mCurrent >= 0) {
            // The anchor stays current: the range is marked silently, then the anchor once.
            const int anchor = mCurrent;
            // With the anchor at 2 and a click on 5, mActive becomes 3, 4, 5, 2 and one signal
            // reports 2. Putting the anchor last is what makes it current again.
            ClearActive();
            for (int j = std::min(i, anchor); j <= std::max(i, anchor); ++j)
                if (j != anchor)
                    SetLastActive(j, false);
            SetLastActive(anchor, true);
        } else {
            ClearActive();
            SetLastActive(i, true);
        }
        return;
    }
}

// ---- Keys ---------------------------------------------------------------------------------------

bool SCList::keyStateChanged(bool)
{
    // Asks for the keys' state instead of using the argument. When several are held, the first in
    // this order wins; with none of them down the change is left unhandled.
    for (const int key : {juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey,
                          juce::KeyPress::pageDownKey})
        if (juce::KeyPress::isKeyCurrentlyDown(key))
            return HandleNavigationKey(key);
    return false;
}

bool SCList::HandleNavigationKey(int keyCode)
{
    // The count of navigable rows is capped by the number of items, so it cannot point past them
    // once the list has been emptied.
    const int n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(mItems.size()), mNavigationCount));
    // A page is a tenth of the rows, rounded up so that short lists still move: 25 rows give 3, so
    // Page Down from 10 goes to 13 and from 23 stops at 24.
    const int page = static_cast<int>(std::ceil(0.1 * n));
    const int c = mCurrent;
    int target = 0;
    const char* what = nullptr;
    if (keyCode == juce::KeyPress::upKey) {
        target = std::max(c - 1, 0);
        what = "Upkey";
    } else if (keyCode == juce::KeyPress::downKey) {
        target = std::min(c + 1, n - 1);
        what = "Downkey";
    } else if (keyCode == juce::KeyPress::pageUpKey) {
        target = std::max(c - page, 0);
        what = "pageUpKey";
    } else if (keyCode == juce::KeyPress::pageDownKey) {
        target = std::min(c + page, n - 1);
        what = "pageDownKey";
    } else {
        return false;
    }
    ClearActive();
    SetLastActive(target, true);
    CLog::LogMessage("gui", LOG_NOTICE,
                     std::string(what) + " pressed on SCList " + getName().toStdString() + ", current idx = "
                         + std::to_string(mCurrent));
    return true;
}

// ---- Item events --------------------------------------------------------------------------------

void SCList::onSmartComponentResized(SmartComponent* component)
{
    if (!mFitToChildren || mReorganizing)
        return;
    for (int i = 0; i < GetItemCount(); ++i)
        if (mItems[static_cast<std::size_t>(i)].component == component) {
            ReorganizeToFit(i);
            return;
        }
}

bool SCList::onSmartComponentVisibilityChange(SmartComponent* component, bool wantedVisible)
{
    // Only the items count for the keys: the list also hears its items' "Clean" children, and a
    // cross shown or hidden is no row more or less to navigate.
    const bool item = std::any_of(mItems.begin(), mItems.end(), [&](const Item& i) { return i.component == component; });
    // Runs while the component still has its old state, so a request for the state it already has
    // counts nothing. The count is unsigned, hence the test for 0 before taking one off.
    if (item && component != nullptr && component->isVisible() != wantedVisible) {
        if (wantedVisible)
            ++mNavigationCount;
        else if (mNavigationCount > 0)
            --mNavigationCount;
    }
    return true;
}

void SCList::onSmartComponentDeleted(SmartComponent* component)
{
    // The list forgets its items (and stops listening to those that stay).
    for (const Item& item : mItems) {
        // The component being deleted is left untouched, and so is a "_Clean" child when that is
        // the one going. The lists are emptied afterwards so that no pointer to it stays behind.
        if (item.component == nullptr || item.component == component)
            continue;
        item.component->RemoveListener(this);
        if (SmartComponent* clean = item.component->GetChild(item.component->getName().toStdString() + "_Clean", false);
            clean != nullptr && clean != component)
            clean->RemoveListener(this);
    }
    mItems.clear();
    mActive.clear();
}

} // namespace Kestova::JuceKestovaLib
