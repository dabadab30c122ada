#pragma once

// "sclist": a vertical list whose items are whole widgets. The items are the list's children
// named <list>_Item_1, _Item_2, ... (up to the first missing number) and those inserted at run
// time, which the list stacks under each other. One item is current; Ctrl and Shift clicks make
// several active. Active items are shown by giving them the list's active colour as background.
// Signals "SCList_LastActive" (list name, current index) and "SCList_CleanItem" (list name, index
// of the item whose "<item>_Clean" child was clicked); slot "SCList_UpdateLastActive" (index).
// Up, Down, Page Up and Page Down move the current item. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/Signals.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class SCList : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    SCList(const std::string& name, bool wantsKeyboardFocus);
    ~SCList() override;

    // Widget factory entry of "sclist".
    static std::unique_ptr<SCList> Create(XmlNode* element, const std::string& name,
                                          DeclarativeUI::BuilderContext& context);

    // Highlights `index`, makes it current (limited to -1 .. item count) and active; with
    // `notify`, emits "SCList_LastActive".
    virtual void SetLastActive(int index, bool notify);
    // Every active item gets its own colour back; nothing is active or current afterwards.
    virtual void ClearActive();
    // Gives the item at `index` the active colour (when the list is selectable).
    void SetCurrentIndex(int index);
    // Ctrl-click: an active item leaves the selection, another one joins it.
    void ToggleActive(int index);
    // Appends `component` below the last item; the list owns it. Null is logged and ignored.
    void InsertItem(std::unique_ptr<DeclarativeUI::SmartComponent> component);
    void RemoveAllItems();
    // Stacks the shown items from `start` on under each other and fits the list's height to them.
    void ReorganizeToFit(int start);
    // The navigation key `keyCode` (Up, Down, Page Up, Page Down): true when handled.
    bool HandleNavigationKey(int keyCode);

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    bool keyStateChanged(bool isKeyDown) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityChange(DeclarativeUI::SmartComponent* component, bool wantedVisible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    int GetCurrentIndex() const { return mCurrent; }
    const std::vector<int>& GetActiveIndices() const { return mActive; }
    int GetItemCount() const { return static_cast<int>(mItems.size()); }
    DeclarativeUI::SmartComponent* GetItem(int index) const;
    std::uint64_t GetNavigationCount() const { return mNavigationCount; }

    void SetActiveColour(juce::Colour colour);

    bool mFitToChildren = false;
    bool mAllowEmptySelection = true;
    bool mAllowMultipleSelection = true;
    // 1: the item most recently activated becomes current; 0: Ctrl-clicked items join the
    // selection without becoming current.
    int mOrderMode = 1;

private:
    struct Item
    {
        bool inLayout = true;
        DeclarativeUI::SmartComponent* component = nullptr;
        bool owned = false;
    };

    bool Names(int index) const { return index >= 0 && index < GetItemCount(); }
    void Listen(DeclarativeUI::SmartComponent& item);
    void Restore(int index);
    void EmitLastActive();

    int mCurrent = -1;
    std::vector<int> mActive;
    bool mReorganizing = false;
    juce::Colour mActiveColour{0u};
    juce::Colour mSavedColour{0u};
    std::uint64_t mNavigationCount = 0;
    bool mSelectable = false;
    std::vector<Item> mItems;
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mOwned;
    DeclarativeUI::Signal<void(const std::string&, int)> mLastActiveSignal;
    DeclarativeUI::Signal<void(const std::string&, int)> mCleanItemSignal;
};

} // namespace Kestova::JuceKestovaLib
