#pragma once

// The MIDI configuration toolbar: the name of the working MIDI-learn configuration ("*" while it
// has unsaved changes) and a menu to save it, save it under a new name, delete it, import and
// export configuration files and switch to another stored configuration, asking before unsaved
// changes are lost. Every switch is published through the bound data parameter as 24-byte
// assignment records: first the withdrawals of the old configuration, then the assignments of the
// new one. Its dialogs are the editor's "MidiSavePopup" and "MessagePopup". Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/Midi/MidiConfigManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class Button;
class IMidiAssignmentManager;
class MessagePopup;
class TextBox;

// One assignment as the toolbar publishes it (24 bytes, little-endian as the machine stores it).
struct MidiAssignmentRecord
{
    std::int32_t mParamId = -1;
    std::int32_t mController = -1;
    std::int32_t mChannel = -1;
    float mMin = 0.0f;
    float mMax = 1.0f;
    std::uint8_t mRelative = 0;
    std::uint8_t mFromDefaults = 0;
    std::uint8_t mReserved[2] = {0, 0};

    std::vector<std::uint8_t> ToBytes() const;
    // False for a block of another size.
    static bool FromBytes(const std::vector<std::uint8_t>& bytes, MidiAssignmentRecord& record);
};
static_assert(sizeof(MidiAssignmentRecord) == 24, "the published record is 24 bytes");

class KestovaToolbarMidiConfig : public DeclarativeUI::SmartComponent,
                                 public DeclarativeUI::IViewControlled,
                                 public DeclarativeUI::ISmartComponentListener,
                                 public MidiConfigManager::IListener,
                                 public juce::TextEditor::Listener,
                                 public juce::Timer
{
public:
    // Menu result ids.
    enum MenuItem
    {
        kSaveAs = 1,
        kSave = 2,
        kDelete = 3,
        kImport = 4,
        kExport = 5,
        kFirstConfig = 6,
    };
    static constexpr const char* kMenuButtonName = "Toolbar_MidiConfig_MidiMenu";
    static constexpr const char* kNameDisplayName = "Toolbar_MidiConfig_ConfigName";
    static constexpr const char* kSavePopupName = "MidiSavePopup";
    static constexpr int kTimerMs = 500;

    // Shows the menu and answers the chosen id (0: dismissed). Without a runner the menu opens
    // asynchronously; tests and scripted input put their own in place.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, juce::Component& at)>;
    static void SetMenuRunner(MenuRunner runner);
    struct FileRequest
    {
        std::string mTitle;
        std::string mPattern;
        bool mSave = false;
    };
    // Answers the chosen path, empty when none was chosen. Without a runner a JUCE file chooser
    // opens asynchronously.
    using FileRunner = std::function<std::string(const FileRequest& request)>;
    static void SetFileRunner(FileRunner runner);

    KestovaToolbarMidiConfig(const std::string& name, const std::string& extension, IMidiAssignmentManager* midi,
                             DeclarativeUI::IParameterControllerGenerator* generator);
    ~KestovaToolbarMidiConfig() override;

    // Widget factory entry of "toolbar_midiconfig".
    static std::unique_ptr<KestovaToolbarMidiConfig> Create(XmlNode* element, const std::string& name,
                                                            IMidiAssignmentManager* midi,
                                                            DeclarativeUI::IParameterControllerGenerator* generator);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t) override {}

    // DeclarativeUI::ISmartComponentListener
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // MidiConfigManager::IListener
    void OnMidiConfigChanged() override {}
    void OnLearnTargetChanged(std::int32_t) override {}
    void OnAssignmentChanged(std::int32_t, std::int32_t, std::int32_t, float, float) override { UpdateConfigName(); }
    void OnAssignmentRangeChanged(std::int32_t, std::int32_t, float, float) override { UpdateConfigName(); }
    // juce::TextEditor::Listener (the name editor)
    void textEditorReturnKeyPressed(juce::TextEditor&) override { OnSavePopupOk(); }
    void textEditorEscapeKeyPressed(juce::TextEditor&) override { OnSavePopupCancel(); }
    // juce::Timer
    void timerCallback() override;

    // The menu as it stands: its items are built from the manager's state.
    void BuildConfigMenu(juce::PopupMenu& menu, std::vector<std::string>& names);
    void ShowConfigMenu();
    void ActOnMenuResult(int result, const std::vector<std::string>& names);
    void UpdateConfigName();
    void PublishUnassignments();
    void PublishAssignments();
    void LoadConfigByIndex(const std::vector<std::string>& names, int index);
    bool OnDeleteConfirmed();
    void ConfirmUnsavedChanges(std::function<bool()> pendingAction);
    void OnSavePopupCancel();
    void OnSavePopupOk();
    void ValidateAndSave(const std::string& name);
    bool SaveCurrentConfigAs(const std::string& name);

    std::string GetFilePattern() const;
    const std::string& GetExtension() const { return mExtension; }
    DeclarativeUI::SmartComponent* GetSavePopup() const { return mSavePopup; }
    JuceKestovaLib::TextBox* GetNameEditor() const { return mNameEditor; }
    Button* GetDiscardButton() const { return mDiscard; }

private:
    void Publish(const MidiAssignmentRecord& record);
    void ShowSavePopup();
    void HideSavePopup();
    void ImportFile(const std::string& path);
    void ExportFile(const std::string& path);
    void RunFileRequest(const FileRequest& request, std::function<void(const std::string&)> done);

    std::string mExtension;
    IMidiAssignmentManager* mMidi;
    std::int32_t mBoundParamId;
    Button* mMenuButton = nullptr;
    DeclarativeUI::SmartComponent* mNameDisplay = nullptr;
    DeclarativeUI::SmartComponent* mSavePopup = nullptr;
    Button* mDiscard = nullptr;
    Button* mCancel = nullptr;
    Button* mOk = nullptr;
    DeclarativeUI::SmartComponent* mPopupTitle = nullptr;
    std::string mPopupTitleText;
    DeclarativeUI::SmartComponent* mPopupLabel = nullptr;
    std::string mPopupLabelText;
    JuceKestovaLib::TextBox* mNameEditor = nullptr;
    std::function<bool()> mPendingAction = [] { return true; };
    MessagePopup* mMessagePopup = nullptr;
    std::unique_ptr<juce::FileChooser> mChooser;
};

} // namespace Kestova::JuceKestovaLib
