#pragma once

// The common base of the playlist views: a vertical list of item buttons grouped under header
// items, laid out one under the other with a separator under each, a multiple selection with
// the usual click, Shift-click and Ctrl-click rules, the drag of the selected items (started
// after more than 6 pixels, with a translucent image of them; its release runs the end-of-drag
// function a drop target left) and the selection offered to drop targets as presets. It can show the items of one group alone ("FilterPlaylist").
// A header's arrow opens and closes its group; a closed group's items are hidden. What an item
// stands for and what a click on it does is the derived view's. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/widgets/Button.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class PlaylistViewBase : public DeclarativeUI::SmartComponent,
                         public juce::DragAndDropTarget,
                         public DeclarativeUI::ISmartComponentListener,
                         public IPresetDragSource
{
public:
    // Unscaled item height and the extra space above every header but the first.
    static constexpr int kDefaultItemHeight = 87;
    static constexpr int kDefaultHeaderGap = 92;

    explicit PlaylistViewBase(const std::string& name);
    ~PlaylistViewBase() override;

    virtual void ClearItems();
    virtual bool IsSelected(int index) const { return mSelection.count(index) != 0; }
    virtual std::string GetDragDescription() = 0;
    virtual void NotifySelectionChanged();
    virtual void OnItemActivated(int /*index*/) {}
    virtual void OnItemRightClicked(DeclarativeUI::SmartComponent* /*component*/) {}
    // Selected items, and those the derived view marks, take the hover colour as background.
    virtual bool IsItemHighlighted(int index) const { return IsSelected(index); }

    void AddItem(std::unique_ptr<Button> item, bool isHeader);
    void StyleItem(Button& item, bool isHeader);
    // The view's attributes, from its element or the style its "predefined-style" names.
    void ReadViewAttributes(XmlNode* element, DeclarativeUI::BuilderContext& context);
    void ApplyFilter();
    void UpdateItemColours();
    // A header with an arrow is open or closed; a closed header's items are hidden. The state is
    // kept by the header's text while the view lives, so a rebuild of the list keeps it. A header
    // without an arrow is always open.
    bool IsHeaderOpen(int index) const;
    void SetHeaderOpen(int index, bool open);
    // A header renamed from `from` to `to` keeps its open state through the rebuild that follows.
    void RenameHeaderState(const std::string& from, const std::string& to)
    {
        if (mOpenHeaders.erase(from) != 0)
            mOpenHeaders.insert(to);
    }

    // ---- What the derived view and tests read -------------------------------------------------
    int GetItemCount() const { return static_cast<int>(mItems.size()); }
    Button* GetItem(int index) const;
    int IndexOfItem(const juce::Component* component) const;
    bool IsHeader(int index) const;
    const std::vector<std::int64_t>& GetGroupSizes() const { return mGroupSizes; }
    const std::set<int>& GetSelection() const { return mSelection; }
    int GetAnchor() const { return mAnchor; }
    int GetFilterIndex() const { return mFilterIndex; }
    void SetFilterIndex(int index)
    {
        mFilterIndex = index;
        ApplyFilter();
    }
    void SetItemHeights(int itemHeight, int headerGap)
    {
        mItemHeight = itemHeight;
        mHeaderGap = headerGap;
    }
    void SetIndent(int indent) { mIndent = indent; }
    void SetItemHoverColour(juce::Colour colour) { mItemHoverColour = colour; }
    void SetMinimumHeightComponent(juce::Component* component) { mMinimumHeightComponent = component; }
    const std::string& GetMinimumHeightComponentName() const { return mMinimumHeightName; }
    juce::Colour GetActiveTextColour() const { return mActiveTextColour; }
    juce::Colour GetItemTextColour() const { return mItemTextColour; }
    bool IsItemHeld() const { return mHeldItem != nullptr; }

    // ---- Overrides ----------------------------------------------------------------------------
    void UpdateLayout() override;
    void paintOverChildren(juce::Graphics& g) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    int GetDraggedPresetCount() override;
    // Between the start of a drag of this view's items and the release that ends it.
    bool IsDragging() const { return mDragEnd.IsWatching(); }

protected:
    std::set<int> mSelection;
    int mAnchor = -1;
    bool mBusy = false;

private:
    void RemoveAllItems();
    // Shows or hides the items under the header at `index` by its open state (while no single
    // group is shown alone), then lays the list out again.
    void ShowGroupOf(int index);

    std::vector<std::unique_ptr<Button>> mItems;
    std::vector<bool> mHeaders;
    std::vector<std::int64_t> mGroupSizes;
    // The headers the user opened, by their text; any other header starts closed.
    std::set<std::string> mOpenHeaders;
    int mFilterIndex = -1;
    juce::Colour mItemHoverColour{0u};
    juce::Colour mActiveTextColour{0u};
    juce::Colour mSeparatorColour{0u};
    juce::Colour mItemTextColour{0xFFFFFFFFu};
    int mIndent = 0;
    int mItemHeight = kDefaultItemHeight;
    int mHeaderGap = kDefaultHeaderGap;
    Button::IconAttributes mItemSetup;
    bool mHasItemSetup = false;
    juce::Font mItemFont{15.0f};
    int mItemJustification = 33;
    std::string mMinimumHeightName;
    juce::Component* mMinimumHeightComponent = nullptr;
    // Hears the release on the item a drag started from (wherever the pointer is then, and
    // while the item is held through a rebuild); the release runs the end-of-drag function a
    // drop target left, posted so that it follows the drop.
    class DragEnd : public juce::MouseListener
    {
    public:
        explicit DragEnd(PlaylistViewBase& view) : mView(view) {}
        ~DragEnd() override { Stop(); }
        void Watch(juce::Component& item);
        void Stop();
        bool IsWatching() const { return mItem != nullptr; }
        void mouseUp(const juce::MouseEvent& e) override;

    private:
        PlaylistViewBase& mView;
        juce::Component::SafePointer<juce::Component> mItem;
    };

    std::unique_ptr<Button> mHeldItem;
    DragEnd mDragEnd{*this};
    DeclarativeUI::Signal<void(int)> mSelectionChanged;
};

} // namespace Kestova::JuceKestovaLib
