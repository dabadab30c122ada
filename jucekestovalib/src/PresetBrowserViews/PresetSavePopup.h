#pragma once

// The browser's modal "Save As" form: a caller hands it the identity of the preset to save and a
// listener; the user edits name, author and comment, chooses or types the bank and chooses the
// type and subtype (or a new subtype of a type) with the browser's choosers; the form checks the entries,
// asks before overwriting and hands the finished identity back (PopupSaveOk). It never writes a
// file itself: the listener saves. Every hide tells the listener PopupSaveCancel, whatever the
// outcome. Found in the view by its name "PresetSavePopup". Message thread only.

#include "jucekestovalib/src/dialogs/TopLevelComponent.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class BrowserCombobox;
class Button;
class MessagePopup;
class SmartFilledComponent;
class TextBox;

// What the save popup answers.
class SavePopupListener
{
public:
    virtual ~SavePopupListener() = default;
    virtual void PopupSaveOk(const PresetDataId& identity) = 0;
    // The popup closed (Cancel, Escape, after a save, before an overwrite question).
    virtual void PopupSaveCancel() = 0;
};

class PresetSavePopup : public KTopLevelComponent, private juce::Timer
{
public:
    // Longest texts the fields take.
    static constexpr int kNameLength = 32;
    static constexpr int kAuthorLength = 21;
    static constexpr int kBankLength = 22;
    static constexpr int kTypeLength = 20;
    static constexpr int kCommentLength = 250;

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* manager);

    PresetSavePopup(const std::string& name, WrapperLib::IPresetManager* manager);
    ~PresetSavePopup() override;

    // Throws CException "Missing mandatory button in PresetSavePopup" without one of its fields
    // or buttons.
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;

    // Fills the form from `identity` (part 0: a whole preset; 1 or 2: a part of a multi).
    void ShowSaveAs(const PresetDataId& identity, SavePopupListener* listener, int part);
    void Show(const std::string& text) override;
    void Hide(const std::string& text) override;
    // Checks the entries, then saves, asks before overwriting or tells what is wrong.
    virtual void TrySave();
    // The identity the fields describe now.
    PresetDataId GetPresetDataFromFields();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentReturnPressed(DeclarativeUI::SmartComponent* component) override;

    JuceKestovaLib::TextBox* GetNameEditor() const { return mPresetNameEditor; }
    JuceKestovaLib::TextBox* GetAuthorEditor() const { return mAuthorNameEditor; }
    // The bank chooser (a bank may also be typed) and the type chooser (its text is the subtype,
    // its current type the type; read-only but for a new subtype).
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    JuceKestovaLib::TextBox* GetCommentEditor() const { return mCommentEditor; }
    Button* GetOkButton() const { return mOkButton; }
    Button* GetCancelButton() const { return mCancelButton; }
    const std::string& GetTitleText() const;
    // "Author's name is mandatory." for one empty field; "Author and Type are mandatory: ..." for several.
    static std::string MissingFieldsText(const std::vector<std::string>& fields);
    // The editor preferences that keep the last author and type a save used.
    static constexpr const char* kLastAuthorPreference = "Last Save Author";
    static constexpr const char* kLastSubtypePreference = "Last Save Subtype";
    static constexpr const char* kLastTypePreference = "Last Save Type";
    const PresetDataId& GetPresetId() const { return mPresetId; }
    void SetEditableCharacteristics(bool on) { mEditableCharacteristics = on; }
    // The characteristic lists found ("Save Viewer Characteristics <set>"), with their set names
    // in the order "Styles", "Genres", "Characteristics".
    const std::vector<std::pair<std::string, SmartFilledComponent*>>& GetCharacteristicsViewers() const
    {
        return mCharacteristicsViewers;
    }

private:
    void timerCallback() override;
    void StartNameEditing();
    void ShowMessage(const std::string& prefix, const std::string& title, const std::string& text);
    void AskOverwrite(const std::string& title, const std::string& message);
    void OnOverwriteConfirmed();
    void OnOverwriteCanceled();
    void RememberAuthorAndType(const PresetDataId& data);

    WrapperLib::IPresetManager* mPresetManager;
    SavePopupListener* mListener = nullptr;
    JuceKestovaLib::TextBox* mPresetNameEditor = nullptr;
    JuceKestovaLib::TextBox* mAuthorNameEditor = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    JuceKestovaLib::TextBox* mCommentEditor = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    Button* mCancelButton = nullptr;
    Button* mOkButton = nullptr;
    Button* mTitle = nullptr;
    bool mEditableCharacteristics = true;
    std::vector<std::pair<std::string, SmartFilledComponent*>> mCharacteristicsViewers;
    PresetDataId mPresetId;
};

} // namespace Kestova::JuceKestovaLib
