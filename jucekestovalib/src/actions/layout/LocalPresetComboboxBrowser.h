#pragma once

// The section-preset picker: shows the name of a target's current section preset and, on a press,
// a popup menu of the manager's presets (factory ones, a separator, the user's), with "Save",
// "Save As" and an optional custom entry; the right 15 % of a user preset's entry asks to delete
// it. "Save As" opens the editor's "LocalPresetSavePopup"; errors and the delete question use its
// "MessagePopup". The controlled form follows a discrete parameter for its target. GUI XML
// elements "localpresetcombobrowser" and "localpresetcombobrowser_controlled". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/actions/layout/LocalPresetManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {
class Button;
class TextBox;
class MessagePopup;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::Actions {

class LocalPresetComboboxBrowser : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public LocalPresetManager::GuiHandler
{
public:
    // The save form's message when it was confirmed without a name.
    static constexpr const char* kNameMissingText = "Type a name for the preset first.";

    // What the user chose in the menu: the item id (0: dismissed) and whether the press was on
    // the entry's delete zone.
    struct MenuChoice
    {
        int mId = 0;
        bool mDeleteRequested = false;
    };
    // Runs the popup; the default shows it modally at the widget. Tests put their own in place.
    using MenuRunner = std::function<MenuChoice(juce::PopupMenu& menu, LocalPresetComboboxBrowser& owner)>;
    static void SetMenuRunner(MenuRunner runner);

    static constexpr int kAbsentItem = 2147483647;
    struct MenuIds
    {
        int mSave = kAbsentItem;
        int mSaveAs = kAbsentItem;
        int mCustom = kAbsentItem;
    };

    explicit LocalPresetComboboxBrowser(const std::string& name);
    ~LocalPresetComboboxBrowser() override;

    static std::unique_ptr<LocalPresetComboboxBrowser> Create(XmlNode* node, const std::string& name,
                                                              DeclarativeUI::BuilderContext& context);
    void ReadAttributes(XmlNode* node, DeclarativeUI::BuilderContext& context);

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    bool CreateSignal(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void PresetNameChanged(std::size_t target, const std::string& name) override;

    // Opens the menu and acts on the choice (what a press does).
    void OpenMenu();
    MenuIds FillMenu(juce::PopupMenu& menu);
    bool SavePreset(const std::string& name, bool refuseExisting);
    void UpdateDisplayedName(bool targetChanged);
    void SetDisplayedText(const std::string& name);
    // The manager's error, or `text` in its place.
    void ShowError(const std::string& text = {});
    bool DeleteConfirmed();

    const std::string& GetDisplayedName() const { return mDisplayedName; }
    std::int32_t GetCurrentIndex() const { return mCurrentIndex; }
    std::size_t GetTargetId() const { return mTargetId; }
    bool IsSavePopupOpen() const { return mSavePopupOpen; }

protected:
    void SetTargetId(std::size_t target) { mTargetId = target; }

private:
    std::string mDisplayedName;
    std::int32_t mCurrentIndex = -1;
    juce::Colour mTextColour{0x00000000u};
    juce::Colour mHoverColour{0x00000000u};
    std::string mHeaderText;
    bool mShowPresetName = false;
    bool mShowSave = false;
    std::string mNoneText = "None";
    std::string mCustomItemText;
    std::size_t mTargetId = 0;
    DeclarativeUI::SmartComponent* mSavePopup = nullptr;
    Button* mCancelButton = nullptr;
    Button* mOkButton = nullptr;
    JuceKestovaLib::TextBox* mNameEditor = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    std::int32_t mPendingDeleteIndex = -1;
    bool mSavePopupOpen = false;
    // Set by a press on a user preset's delete zone while the menu is open.
    bool mDeleteRequested = false;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mCustomItemClicked;
};

class LocalPresetComboboxBrowserControlled : public LocalPresetComboboxBrowser, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException "Local Preset Combo Browser Controlled: parameter must be discrete." for a
    // parameter without items.
    LocalPresetComboboxBrowserControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                         std::uint32_t paramId);

    static std::unique_ptr<LocalPresetComboboxBrowserControlled> Create(XmlNode* node, const std::string& name,
                                                                        DeclarativeUI::BuilderContext& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    bool CreateSignal(const std::string& name) override { return LocalPresetComboboxBrowser::CreateSignal(name); }
    bool CreateSignal(DeclarativeUI::SmartComponent* component, const std::string& name) override
    {
        return IViewControlled::CreateSignal(component, name);
    }

private:
    std::int32_t mTargetIdOffset = 0;
};

} // namespace Kestova::JuceKestovaLib::Actions
