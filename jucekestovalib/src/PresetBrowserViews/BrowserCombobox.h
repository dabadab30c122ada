#pragma once

// A text box with a menu button, for choosing a bank or a type and subtype of a preset (the
// info viewer and the save popup). The menu is read from the preset database on every click: a
// flat list of banks, or one submenu per type listing its subtypes and ending with " + New",
// which lets the user type a new subtype of that type. A bank can also be typed. The text box
// shows the bank or the subtype; the type of a subtype is GetCurrentType(). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
class PluginBrowserController;
} // namespace Kestova::WrapperLib

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class Button;
class TextBox;

class BrowserCombobox : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    enum ItemType : std::int32_t
    {
        kTypes = 0,
        kPacks = 1,
        kNoItems = 2,
    };
    static constexpr const char* kNewSubtypeText = " + New";

    // Shows a built menu and answers the chosen id (0 when dismissed); tests set their own.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, BrowserCombobox& owner)>;
    static void SetMenuRunner(MenuRunner runner);

    // "fixed-button-w" (boolean, false) and "item-type" (required: "Types", "Packs" or anything
    // else for an empty menu).
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    BrowserCombobox(const std::string& name, WrapperLib::IPresetManager& presetManager, bool fixedButtonWidth);
    ~BrowserCombobox() override;

    void SetItemType(std::int32_t itemType) { mItemType = itemType; }
    std::int32_t GetItemType() const { return mItemType; }
    JuceKestovaLib::TextBox* GetTextBox() const { return mTextBox; }
    Button* GetButton() const { return mButton; }
    const TextList& GetItems() const { return mItems; }
    const TextList& GetAllSubtypes() const { return mAllSubtypes; }
    int GetSelectedIndex() const { return mSelectedIndex; }
    const std::string& GetCurrentType() const { return mCurrentType; }
    // The type of the shown subtype, and the one a " + New" left empty goes back to.
    void SetParentType(const std::string& type);
    bool IsTextNarrowed() const { return mTextNarrowed; }

    // The text box's value (what was typed or chosen) and the editor's pending text taken in.
    std::string GetEditorText() const;
    void CommitTypedText();
    // Reads the banks or types the menu offers again.
    void ReloadItems();

    void SetText(const std::string& text) override;
    void SetTextEditable(bool editable);

    // Builds the menu (ids as the menu gives them) and applies a choice; OpenMenu does both with
    // the runner in between.
    juce::PopupMenu BuildMenu();
    void ApplyMenuChoice(int id);
    void OpenMenu();

    void UpdateAfterChildrenLoading() override;
    void enablementChanged() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool committed) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    bool Ellipsizes() const;
    void Narrow(bool narrow);
    void KeepButtonSquare();

    JuceKestovaLib::TextBox* mTextBox = nullptr;
    Button* mButton = nullptr;
    bool mTextNarrowed = false;
    int mSelectedIndex = -1;
    WrapperLib::PluginBrowserController& mBrowserController;
    WrapperLib::IPresetManager& mPresetManager;
    TextList mItems;
    TextList mSubtypes;
    TextList mAllSubtypes;
    // After each type of the last type menu: how many subtypes its submenus held so far.
    std::vector<int> mSubtypeTotals;
    std::int32_t mItemType = kNoItems;
    std::string mCurrentType;
    std::string mPreviousType;
    bool mFixedButtonWidth;
    bool mInEnablementChange = false;
    DeclarativeUI::Signal<void(int)> mTextIsEditableSignal; // 1 editable, 0 read-only
};

} // namespace Kestova::JuceKestovaLib
