// The playlist views' list of items, selection and drag start.

#include "jucekestovalib/src/PresetBrowserViews/PlaylistViewBase.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The icon font's carets: down (U+F0D7) while a header is open, right (U+F0DA) while closed.
constexpr const char* kExpandOpenGlyph = "\xEF\x83\x97";
constexpr const char* kExpandClosedGlyph = "\xEF\x83\x9A";
constexpr float kExpandRatio = 0.24f;

} // namespace

// Only names are registered here. The items arrive later through AddItem, and the two slots let
// the GUI's signals drive the group filter and the selection.
PlaylistViewBase::PlaylistViewBase(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener")
{
    RegisterSignal("SelectionChanged", &mSelectionChanged);
    RegisterSlot<void(int)>("FilterPlaylist", [this](int index) { SetFilterIndex(index); });
    RegisterSlot<void()>("ResetSelection", [this] {
        // While NotifySelectionChanged is telling its listeners, mBusy is set. A reset that comes
        // back from one of them is ignored, so the selection being announced survives.
        if (mBusy)
            return;
        mSelection.clear();
        mAnchor = -1;
        UpdateItemColours();
    });
}

// The items are members and are destroyed after this body, so each must stop calling the view
// first. mDragEnd is declared after mItems and mHeldItem, so it goes before them and detaches
// while its item still exists.
PlaylistViewBase::~PlaylistViewBase()
{
    for (auto& item : mItems) {
        if (auto* header = dynamic_cast<EditableButton*>(item.get()); header != nullptr && header->GetExpandControl())
            header->GetExpandControl()->RemoveListener(this);
        item->RemoveListener(this);
    }
    if (mHeldItem != nullptr)
        mHeldItem->RemoveListener(this);
}

Button* PlaylistViewBase::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? mItems[static_cast<std::size_t>(index)].get() : nullptr;
}

// Searches by address. A component that is not itself a list entry gives -1, such as a header's
// arrow or an item moved to mHeldItem.
int PlaylistViewBase::IndexOfItem(const juce::Component* component) const
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].get() == component)
            return static_cast<int>(i);
    return -1;
}

// The range check lets loops probe past either end: an index outside the list simply is no header.
bool PlaylistViewBase::IsHeader(int index) const
{
    return index >= 0 && index < GetItemCount() && mHeaders[static_cast<std::size_t>(index)];
}

// An attribute that is found nowhere leaves the member's default. The items' look is copied from
// the view here, so this must run before AddItem for the items to take it.
void PlaylistViewBase::ReadViewAttributes(XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    auto colour = [&](const char* name, juce::Colour& target) {
        if (const XmlAttribute* a = FindAttribute(name, element, style))
            target = KColour::GetColourFromAttribute(a, context);
    };
    colour("item-hover-color", mItemHoverColour);
    colour("text-color-active", mActiveTextColour);
    colour("separator-color", mSeparatorColour);
    auto number = [&](const char* name, int& target, long long limit) {
        if (const XmlAttribute* a = FindAttribute(name, element, style)) {
            // The length is passed explicitly, so the value need not end in a null character.
            const std::string text = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
            try {
                const long long value = std::stoll(text);
                // Clamped as long long before the narrowing, so nothing wraps: an "item-h" of "-5"
                // gives 0 and "20000" gives 10000. std::stoll stops at the first non-digit, so
                // "12px" gives 12, and a number too large for long long throws and keeps the
                // default.
                target = static_cast<int>(std::clamp<long long>(value, 0, limit));
            } catch (const std::exception&) {
                // Not a number: the default stays.
            }
        }
    };
    number("children-offset-x", mIndent, std::numeric_limits<int>::max());
    number("item-h", mItemHeight, 10000);
    number("header-gap", mHeaderGap, 10000);
    if (const XmlAttribute* a = FindAttribute("minimum-height-component", element, style))
        mMinimumHeightName = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    mItemSetup = Button::GetIconAttribute(element, context);
    mHasItemSetup = true;
    mItemTextColour = GetTextColour();
    mItemFont = GetFont();
    mItemJustification = GetJustification();
}

// Takes ownership of the item, which must not be null. It does not lay out, recolour or filter the
// list, so the caller does that once its items are in.
void PlaylistViewBase::AddItem(std::unique_ptr<Button> item, bool isHeader)
{
    // The reference stays valid after the pointer is moved into mItems below.
    Button& button = *item;
    addAndMakeVisible(button);
    button.AddListener(this);
    StyleItem(button, isHeader);
    mItems.push_back(std::move(item));
    mHeaders.push_back(isHeader);
    // An item under a closed header starts hidden.
    if (!isHeader) {
        // Starts at the entry before the new one and stops at the nearest header, since only that
        // header decides whether the item shows.
        for (int h = GetItemCount() - 2; h >= 0; --h) {
            if (mHeaders[static_cast<std::size_t>(h)]) {
                button.setVisible(IsHeaderOpen(h));
                break;
            }
        }
    }
    // A header opens a group of size 0 and each item adds to the last group: header, item, item,
    // header, item gives {2, 1}. An item with no group yet opens one of size 1.
    if (isHeader || mGroupSizes.empty())
        mGroupSizes.push_back(isHeader ? 0 : 1);
    else
        ++mGroupSizes.back();
}

// Makes the item visible whatever its header says. AddItem hides it again afterwards, and any
// other caller restyling an item in a closed group has to do the same.
void PlaylistViewBase::StyleItem(Button& item, bool isHeader)
{
    if (mHasItemSetup)
        Button::SetTextAttributes(item, mItemSetup);
    item.SetJustification(mItemJustification);
    item.SetStateTextColours(mItemTextColour, mItemTextColour);
    item.SetLatching(false);
    item.setVisible(true);
    auto* header = isHeader ? dynamic_cast<EditableButton*>(&item) : nullptr;
    // The check for an existing arrow lets a header be styled again without getting a second one.
    if (header != nullptr && header->GetExpandControl() == nullptr) {
        // A playlist's header carries the open/closed arrow at its left edge; it starts closed
        // unless the user opened a header of that text before a rebuild. The arrow drives no
        // parameter, so it is a plain latching button (a parameter-controlled one needs a
        // parameter to bind). Its clicks come here (onSmartComponentClicked).
        auto expand = std::make_unique<Button>(item.getName().toStdString() + " expand", true);
        header->SetExpandControl(std::move(expand), kExpandOpenGlyph, kExpandClosedGlyph, kExpandRatio);
        // Looked up by the header's text, so the text must be set before the item is added.
        // Headers with equal texts share one remembered state.
        header->GetExpandControl()->SetToggleState(mOpenHeaders.count(item.GetText()) != 0);
        header->GetExpandControl()->AddListener(this);
        header->UpdateLayout();
    }
}

// Anything without an arrow counts as open, including an index that is no header or lies outside
// the list.
bool PlaylistViewBase::IsHeaderOpen(int index) const
{
    const auto* header = IsHeader(index) ? dynamic_cast<const EditableButton*>(GetItem(index)) : nullptr;
    return header == nullptr || header->GetExpandControl() == nullptr || header->GetExpandControl()->GetToggleState();
}

void PlaylistViewBase::SetHeaderOpen(int index, bool open)
{
    auto* header = IsHeader(index) ? dynamic_cast<EditableButton*>(GetItem(index)) : nullptr;
    if (header == nullptr || header->GetExpandControl() == nullptr)
        return;
    // Set before ShowGroupOf, which reads the state back from the arrow.
    header->GetExpandControl()->SetToggleState(open);
    ShowGroupOf(index);
}

void PlaylistViewBase::ShowGroupOf(int index)
{
    const auto* header = dynamic_cast<const EditableButton*>(GetItem(index));
    if (header == nullptr)
        return;
    const bool open = IsHeaderOpen(index);
    if (open)
        mOpenHeaders.insert(header->GetText());
    else
        mOpenHeaders.erase(header->GetText());
    // While one group is shown alone its headers are hidden and its items shown whatever the arrows say.
    if (mFilterIndex < 0 || static_cast<std::size_t>(mFilterIndex) >= mGroupSizes.size())
        for (int i = index + 1; i < GetItemCount() && !IsHeader(i); ++i)
            mItems[static_cast<std::size_t>(i)]->setVisible(open);
    UpdateLayout();
}

// Detaches and destroys the items and clears the three parallel lists together. mOpenHeaders
// stays, so that headers added again find their state, and the selection is left to the caller.
void PlaylistViewBase::RemoveAllItems()
{
    for (auto& item : mItems) {
        if (auto* header = dynamic_cast<EditableButton*>(item.get()); header != nullptr && header->GetExpandControl())
            header->GetExpandControl()->RemoveListener(this);
        item->RemoveListener(this);
        removeChildComponent(item.get());
    }
    mItems.clear();
    mHeaders.clear();
    mGroupSizes.clear();
}

void PlaylistViewBase::ClearItems()
{
    // The pointer's own button state: a drag in progress is the main mouse source's.
    const bool buttonDown = juce::Desktop::getInstance().getMainMouseSource().isDragging();
    // With no drag under way, an item held since an earlier rebuild is no longer needed and is
    // destroyed here.
    if (!buttonDown) {
        if (mHeldItem != nullptr) {
            mHeldItem->RemoveListener(this);
            removeChildComponent(mHeldItem.get());
            mHeldItem.reset();
        }
    } else if (mHeldItem == nullptr) {
        // A drag that started on an item keeps its source alive through the rebuild.
        juce::Component* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        for (auto it = mItems.begin(); it != mItems.end(); ++it) {
            // The pointer may be over a child of the item, such as a header's arrow, so the
            // parents are checked too.
            if (it->get() == under || (*it)->isParentOf(under)) {
                // Moved out of mItems before RemoveAllItems would destroy it. It stays a hidden
                // child of the view, so the release still reaches the listener that mDragEnd put
                // on it.
                mHeldItem = std::move(*it);
                mHeldItem->setVisible(false);
                // mHeaders still has this item's entry, so the two lists are out of step until
                // RemoveAllItems clears both.
                mItems.erase(it);
                break;
            }
        }
    }
    RemoveAllItems();
    // The selection holds indexes into the old list, which would point at other items after a
    // rebuild. Listeners are told once both list and selection are empty.
    mSelection.clear();
    mAnchor = -1;
    NotifySelectionChanged();
    repaint();
}

void PlaylistViewBase::NotifySelectionChanged()
{
    mBusy = true;
    mSelectionChanged(static_cast<int>(mSelection.size()));
    mBusy = false;
}

// Needed after every change of the selection, since NotifySelectionChanged does not recolour.
void PlaylistViewBase::UpdateItemColours()
{
    const juce::Colour background = GetBackgroundColour();
    for (int i = 0; i < GetItemCount(); ++i) {
        Button& item = *mItems[static_cast<std::size_t>(i)];
        item.SetBackgroundColour(IsItemHighlighted(i) ? mItemHoverColour : background);
        item.SetHoverColour(mItemHoverColour);
        item.repaint();
    }
}

void PlaylistViewBase::ApplyFilter()
{
    if (mFilterIndex >= 0 && static_cast<std::size_t>(mFilterIndex) < mGroupSizes.size()) {
        int group = -1;
        for (int i = 0; i < GetItemCount(); ++i) {
            if (mHeaders[static_cast<std::size_t>(i)]) {
                // Headers count the groups as the loop passes them. With header, item, header,
                // item, item and filter 1, only the last two items show, even if their header is
                // closed.
                ++group;
                mItems[static_cast<std::size_t>(i)]->setVisible(false);
            } else {
                mItems[static_cast<std::size_t>(i)]->setVisible(group == mFilterIndex);
            }
        }
    }
    UpdateLayout();
}

// Stacks the visible items from the top; hidden ones take no room. At scale 1 with the default
// sizes, a header and two items sit at 0, 87 and 174, and the next header at 261 + 92 = 353.
void PlaylistViewBase::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    const float s = GetScale();
    const int indent = static_cast<int>(s * static_cast<float>(mIndent));
    const int itemHeight = static_cast<int>(s * static_cast<float>(mItemHeight));
    int y = 0;
    bool first = true;
    for (int i = 0; i < GetItemCount(); ++i) {
        Button& item = *mItems[static_cast<std::size_t>(i)];
        if (!item.isVisible())
            continue;
        const bool header = mHeaders[static_cast<std::size_t>(i)];
        // The flag is about visible items, so a header that comes first on screen gets no gap even
        // when hidden entries precede it.
        if (header && i != 0 && !first)
            y += static_cast<int>(s * static_cast<float>(mHeaderGap));
        first = false;
        juce::Font font = mItemFont;
        // Computed from the unscaled mItemFont each time, so repeated layouts do not compound the
        // scale.
        font.setHeight(mItemFont.getHeight() * s * (header ? 1.3f : 1.0f));
        item.SetFont(font);
        item.setBounds(indent, y, std::max(0, getWidth() - indent), itemHeight);
        item.repaint();
        y += itemHeight;
    }
    const int minimum = mMinimumHeightComponent != nullptr ? mMinimumHeightComponent->getHeight() : 10;
    const int height = std::max(y, minimum);
    // Resized only on a real change, so a layout that keeps the height causes no further resize.
    if (height != getHeight())
        setSize(getWidth(), height);
    repaint();
}

void PlaylistViewBase::paintOverChildren(juce::Graphics& g)
{
    SmartComponent::paintOverChildren(g);
    const float s = GetScale();
    // At least one pixel, so the separators do not vanish at scales below 1.
    const int thickness = std::max(1, static_cast<int>(s));
    const int indent = static_cast<int>(s * static_cast<float>(mIndent));
    g.setColour(mSeparatorColour);
    for (const auto& item : mItems)
        if (item->isVisible())
            g.fillRect(indent, item->getBottom() - thickness, std::max(0, getWidth() - indent), thickness);
}

void PlaylistViewBase::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // A header's arrow opens or closes its header (the click has toggled it already).
    for (int h = 0; h < GetItemCount(); ++h) {
        const auto* header = IsHeader(h) ? dynamic_cast<const EditableButton*>(GetItem(h)) : nullptr;
        if (header != nullptr && component != nullptr && header->GetExpandControl() == component) {
            ShowGroupOf(h);
            return;
        }
    }
    const int a = IndexOfItem(component);
    const bool shift = e.mods.isShiftDown(), ctrl = e.mods.isCommandDown() || e.mods.isCtrlDown();
    // On macOS a Ctrl-click is also a popup-menu click, so it sets both ctrl and right.
    const bool right = e.mods.isRightButtonDown() || e.mods.isPopupMenu();
    bool modifiedSelection = false;
    if (a >= 0) {
        // The anchor moves to the clicked item: with anchor 2, Shift-click on 5 selects 2 to 5,
        // and then Shift-click on 3 selects 3 to 5. Ctrl held as well keeps what was selected
        // before. Without an anchor, Shift has no effect of its own.
        if (shift && mAnchor >= 0) {
            if (!ctrl)
                mSelection.clear();
            for (int i = std::min(mAnchor, a); i <= std::max(mAnchor, a); ++i)
                mSelection.insert(i);
            mAnchor = a;
            modifiedSelection = true;
        } else if (ctrl) {
            // A right click never deselects, so the menu it opens still covers the clicked item.
            if (!IsSelected(a) || right) {
                mSelection.insert(a);
                mAnchor = a;
            } else {
                mSelection.erase(a);
                mAnchor = -1;
            }
            modifiedSelection = true;
        } else if (right && IsSelected(a)) {
            // A plain right click inside a multiple selection keeps all of it, so that the menu
            // can act on every selected item.
            mAnchor = a;
        } else {
            mSelection = {a};
            mAnchor = a;
        }
        NotifySelectionChanged();
        UpdateItemColours();
    }
    // Runs after the selection is updated and announced, so the derived view's handler sees the
    // new one.
    if (right) {
        if (dynamic_cast<Button*>(component) != nullptr)
            OnItemRightClicked(component);
    } else if (!IsHeader(a) && !modifiedSelection && !e.mouseWasDraggedSinceMouseDown()) {
        OnItemActivated(a);
    }
}

void PlaylistViewBase::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() <= 6)
        return;
    juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    const int b = IndexOfItem(component);
    if (container == nullptr || container->isDragAndDropActive() || b < 0)
        return;
    // Dragging an unselected item selects it first, alone or, with Ctrl or Command, along with the
    // rest. Dragging a selected one takes the whole selection.
    if (!IsSelected(b)) {
        if (!(e.mods.isCommandDown() || e.mods.isCtrlDown()))
            mSelection.clear();
        mSelection.insert(b);
        mAnchor = b;
        NotifySelectionChanged();
        UpdateItemColours();
    }
    mPreparedPresets.clear();
    mPrepared = false;
    // The image: the selected items one under the other, as translucent as the result list's.
    Button& dragged = *mItems[static_cast<std::size_t>(b)];
    int height = 0, above = 0;
    for (const int i : mSelection) {
        if (i < 0 || i >= GetItemCount())
            continue;
        // Sums the heights of the selected items that are drawn above the dragged one, for the
        // offset below.
        if (i < b)
            above += mItems[static_cast<std::size_t>(i)]->getHeight();
        height += mItems[static_cast<std::size_t>(i)]->getHeight();
    }
    juce::Image image(juce::Image::ARGB, std::max(1, dragged.getWidth()), std::max(1, height), true);
    {
        juce::Graphics g(image);
        int y = 0;
        for (const int i : mSelection) {
            if (i < 0 || i >= GetItemCount())
                continue;
            Button& item = *mItems[static_cast<std::size_t>(i)];
            g.saveState();
            g.setOrigin(0, y);
            item.paintEntireComponent(g, false);
            g.restoreState();
            y += item.getHeight();
        }
    }
    image.multiplyAllAlphas(0.7f);
    // Keeps the grabbed point under the pointer. With items 1 and 3 selected, each 87 high, and
    // item 3 grabbed 10 pixels down, y is -87 - 10 = -97, which is 10 pixels into the image's
    // second row.
    juce::Point<int> offset(-e.getMouseDownX(), -above - e.getMouseDownY());
    container->startDragging(juce::var(juce::String(GetDragDescription())), this, juce::ScaledImage(image), false,
                             &offset);
    // The release is watched only if the drag really started; otherwise IsDragging would report a
    // drag that does not exist.
    if (container->isDragAndDropActive())
        mDragEnd.Watch(*component);
}

void PlaylistViewBase::DragEnd::Watch(juce::Component& item)
{
    // Lets go of an item still watched, so at most one is listened to at a time.
    Stop();
    mItem = &item;
    item.addMouseListener(this, false);
}

void PlaylistViewBase::DragEnd::Stop()
{
    // The safe pointer turns null when the item is deleted, and then there is nothing to detach
    // from.
    if (mItem != nullptr)
        mItem->removeMouseListener(this);
    mItem = nullptr;
}

void PlaylistViewBase::DragEnd::mouseUp(const juce::MouseEvent&)
{
    // Stopped first, so IsDragging is already false when the posted function runs.
    Stop();
    if (mView.mPendingDropAction)
        PostEndOfDrag(&mView);
}

// Headers can be selected and dragged but stand for no preset: a selection of header 0 and items 1
// and 2 counts 2.
int PlaylistViewBase::GetDraggedPresetCount()
{
    int count = 0;
    for (const int i : mSelection)
        if (i >= 0 && i < GetItemCount() && !IsHeader(i))
            ++count;
    return count;
}

} // namespace Kestova::JuceKestovaLib
