#pragma once

// The panel of the preset browser that shows the loaded preset's identity, or the common identity
// of the presets selected in the result list: name, bank, type and subtype, sound designer,
// comment, favourite mark and characteristics. Its editors take edits where the shown presets may
// be edited (not factory presets outside sound-design mode) and apply them to every shown preset
// (PresetInfoEdits.cpp): renames and moves keep each preset's database key, and names that cannot
// be files or that would land on another preset are refused with a message. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/Preset/PresetNaming.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoModel.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class BrowserCombobox;
class Button;
class MessagePopup;
class PresetBrowserResultList;
class SimpleFilledComponent;
class SmartFilledComponent;
class TextBox;
struct EditRefusal;
struct PresetInfoEdit;

class PresetInfoViewer : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::ISmartComponentListener,
                         public WrapperLib::IPresetManager::IListener
{
public:
    static constexpr const char* kMultipleSelection = "Multiple Selection";

    // "preset-viewer"; "editable-characteristics" (boolean, true).
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    PresetInfoViewer(const std::string& name, WrapperLib::IPresetManager& presetManager);
    ~PresetInfoViewer() override;

    void SetEditableCharacteristics(bool on) { mEditableCharacteristics = on; }
    PresetInfoModel& GetModel() { return mModel; }
    bool IsInEditMode() const { return mEditMode; }
    JuceKestovaLib::TextBox* GetNameEditor() const { return mNameEditor; }
    JuceKestovaLib::TextBox* GetSoundDesignerEditor() const { return mDesignerEditor; }
    JuceKestovaLib::TextBox* GetCommentsEditor() const { return mCommentsEditor; }
    BrowserCombobox* GetTypeSelector() const { return mTypeSelector; }
    BrowserCombobox* GetPackSelector() const { return mPackSelector; }
    SmartFilledComponent* GetCharacteristicsView() const { return mCharacteristicsView; }
    const std::vector<std::pair<std::string, SmartFilledComponent*>>& GetCharacteristicsSets() const
    {
        return mCharacteristicsSets;
    }

    // ---- Showing (Part of the viewer) ---------------------------------------------------------
    void UpdateInfo();
    void DisplayInfo();
    bool CanEdit() const;
    // One preset shown, and it is a song's copy (the current playlist entry).
    bool IsSongCopyShown() const;
    void RefreshEditState();
    void RefreshCharacteristicsView(bool editable);
    void RefreshCharacteristicsSets(bool editable);
    void RefreshTagsView(bool editable);
    void RefreshTagsSet(bool editable);
    void GiveFocusToResultList();

    // ---- Edits (PresetInfoEdits.cpp) ----------------------------------------------------------
    // Applies what the editors hold to every shown preset; false when refused (the message shows)
    // or when nothing could be applied.
    bool ApplyChanges();
    void DeletePresetsWithConfirmation(int value);
    bool keyPressed(const juce::KeyPress& key) override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;

    // The favourite button's click marks every shown preset; the delete button's asks to delete
    // them.
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool validated) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void OnCurrentPresetChanged() override;
    void OnCurrentPresetIdChanged(const PresetDataId& identity, std::int32_t part, std::int32_t variation) override;

private:
    JuceKestovaLib::TextBox* FindTextEditor(const std::string& name, PresetTextField field);
    BrowserCombobox* FindSelector(const std::string& name, PresetTextField field);
    PresetBrowserResultList* GetResultList();
    std::size_t SelectedRowCount();
    bool IsShownPresetLoaded() const;
    void SetEditMode(bool on);
    void ShowMessage(const EditRefusal& refusal);
    void ShowMessage(const std::string& title, const std::string& message);
    void SetFavorite(int value);
    void AddOrRemoveCharacteristicsView(const std::string& value, int on);
    void AddOrRemoveCharacteristicsSet(const std::string& value, int on);
    void AddOrRemoveTagsView(const std::string& tag, int on);
    void AddOrRemoveTagsSet(const std::string& tag, int on);
    std::vector<std::string> SelectedCharacteristicsOfSets() const;

    // PresetInfoEdits.cpp
    void CommitPendingTyping();
    PresetInfoEdit BuildEdit(PresetSelectionInfo& editSummary);
    std::optional<EditRefusal> FindSingleEditConflict(const PresetInfoEdit& edit);
    void ApplyEdit(const PresetInfoEdit& edit, const PresetSelectionInfo& editSummary);
    bool DeletePresetsConfirmed();
    // The next row: from the "d" key after a second, from the save-and-next slot at once.
    void MoveToNextPreset(bool fromKey);
    void SavePreset(int value);

    WrapperLib::IPresetManager& mPresetManager;
    WrapperLib::PluginBrowserController& mController;
    Button* mFavoriteButton = nullptr;
    Button* mDeleteButton = nullptr;
    SmartFilledComponent* mCharacteristicsView = nullptr;
    std::vector<std::pair<std::string, SmartFilledComponent*>> mCharacteristicsSets;
    SmartFilledComponent* mTagsView = nullptr;
    SmartFilledComponent* mTagsSet = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    PresetInfoModel mModel;
    bool mEditMode = false;
    bool mEditableCharacteristics = true;
    bool mApplying = false;
    SmartComponent* mPlaylistTitle = nullptr;
    JuceKestovaLib::TextBox* mNameEditor = nullptr;
    JuceKestovaLib::TextBox* mDesignerEditor = nullptr;
    JuceKestovaLib::TextBox* mCommentsEditor = nullptr;
    BrowserCombobox* mTypeSelector = nullptr;
    BrowserCombobox* mPackSelector = nullptr;
    PresetBrowserResultList* mResultList = nullptr;

    DeclarativeUI::Signal<void()> mSaveAs;
    DeclarativeUI::Signal<void()> mSave;
    DeclarativeUI::Signal<void()> mDisableEdit;
    DeclarativeUI::Signal<void(int)> mShowHideFavorite;
};

// What a builder without a preset manager (the screen viewer) makes of "preset-viewer": the frame
// with the viewer's slot and signal names, so that the screen's connections hold.
class PresetInfoViewerFrame : public DeclarativeUI::SmartComponent
{
public:
    explicit PresetInfoViewerFrame(const std::string& name);
    ~PresetInfoViewerFrame() override;

private:
    DeclarativeUI::Signal<void()> mSilent;
    DeclarativeUI::Signal<void(int)> mSilentInt;
};

} // namespace Kestova::JuceKestovaLib
