#pragma once

// The preset toolbar at the top of the editor: the loaded preset's name on a button (its menu of
// presets by type), previous and next, the settings button's main menu and the preset menu, and
// the outcome of preset loads told through the editor's message box. Quick steps move the
// selection and the shown name at once and load once, 10 ms after the last step. The menus'
// commands (save, export, import, resize ...) are in BrowserToolbarMenus.cpp. A toolbar built for
// the view of a part of a multi preset shows that part and sends its loads there. Message thread
// only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetPopupMenu.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class PluginBrowserController;
}

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
class UIBuilder;
} // namespace DeclarativeUI

class Button;
class MessagePopup;
class PresetBrowser;

namespace SoundDesignManager {
class SoundDesignerWindow;
}

class BrowserToolbarPreset : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public WrapperLib::IPresetManager::IListener,
                             public SavePopupListener,
                             public juce::MultiTimer
{
public:
    // Ids of the main menu's fixed items; banks, resolutions and the help pages follow from 17.
    enum MainMenuId : int
    {
        kSavePreset = 1,
        kSavePresetAs = 2,
        kNewPreset = 3,
        kImport = 4,
        kExportPreset = 5,
        kAudioMidiSettings = 6,
        kAbout = 7,
        kTutorials = 9,
        kSoundDesignerMode = 11,
        kOpenSoundDesignWindow = 12,
        kOpenTutoEditorWindow = 13,
        kZoomIn = 15,
        kZoomOut = 16,
        kFirstBank = 17,
    };
    // Ids of the preset menu.
    enum PresetMenuId : int
    {
        kPresetSave = 1,
        kPresetSaveAs = 2,
        kPresetDelete = 5,
        kPresetAddToPlaylist = 6,
    };
    // What the main menu offers; the toolbar gathers it from the manager, browser and builder.
    struct MainMenuInputs
    {
        std::vector<std::string> mBanks;
        std::vector<std::string> mResolutions;
        std::string mCurrentResolution;
        bool mNewPresetAvailable = false;
        bool mEnableSave = true;
        bool mSoundDesignMode = false;
        bool mSoundDesignAvailable = false;
        bool mCurrentIsFactory = false;
        bool mAudioSettings = false;
        bool mTutorialEditor = false;
    };
    static juce::PopupMenu BuildMainMenu(const MainMenuInputs& inputs);
    static int UserManualId(const MainMenuInputs& inputs);
    static int FaqId(const MainMenuInputs& inputs) { return UserManualId(inputs) + 1; }
    static int FirstCustomId(const MainMenuInputs& inputs) { return UserManualId(inputs) + 2; }

    // Which menu a runner is asked to show.
    enum class MenuKind
    {
        kMain,
        kPreset,
    };
    // Shows a built menu and answers the chosen id (0: dismissed). The default shows it modally
    // at the settings button (or the mouse); tests put their own in place.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, BrowserToolbarPreset& owner, MenuKind kind)>;
    static void SetMenuRunner(MenuRunner runner);

    // The export and import file dialog: answers the chosen file, empty when cancelled. The
    // default is the platform's modal dialog; tests answer with a path of their own.
    struct FileRequest
    {
        std::string mTitle;
        std::string mInitialFile; // a proposed file, or the folder to start in
        std::string mFilter;      // "*.ext;*.other"
        bool mSave = false;       // save mode (warns about overwriting)
    };
    using FileChooser = std::function<std::string(const FileRequest& request)>;
    static void SetFileChooser(FileChooser chooser);
    // Opens a help page in the default browser; tests record the address instead.
    using UrlOpener = std::function<void(const std::string& url)>;
    static void SetUrlOpener(UrlOpener opener);

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* manager,
                                                                 DeclarativeUI::UIBuilder* builder, bool simple);
    struct Options
    {
        std::string mExtension;
        bool mInlineDelete = false;
        bool mShowPlaylistIo = true;
        bool mEnableSave = true;
        bool mSelectAfterImport = true;
        std::int32_t mSlotIndex = 0;
        bool mStandalone = false;
    };
    BrowserToolbarPreset(const std::string& name, WrapperLib::IPresetManager& manager,
                         DeclarativeUI::UIBuilder* builder, const Options& options);
    ~BrowserToolbarPreset() override;

    // ---- Building ----------------------------------------------------------------------------
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;

    // ---- What a derived toolbar may change ----------------------------------------------------
    // By default the custom items are the settings of the parameter the element names in
    // "menu-param" (a parameter with a list of items): a sub-menu under the parameter's name with
    // one item per setting, the current one ticked; choosing one sets the parameter as one undo
    // step. Without that attribute the main menu has no custom items.
    virtual void AddCustomMenuItems(int firstId, juce::PopupMenu& menu);
    virtual void OnCustomMenuItem(int firstId, int chosenId);
    // The sub-menu of a list parameter's settings, items numbered from `firstId`.
    static juce::PopupMenu BuildSettingsMenu(int firstId, const std::vector<std::string>& items, int current);
    // The normalised value of setting `item` of `count` (0 for a single one).
    static float SettingValue(int item, int count);
    virtual void ShowPresetListMenu();
    // A load the browser prepared: 0 prepared, 1 not found, 2 unreadable or too new.
    virtual void OnPresetLoadResult(int result);
    virtual void UpdatePresetName();
    virtual void OnPresetNameUpdated() {}
    virtual void OnNewPresetRequested() {}
    virtual bool HandleNext() { return false; }
    virtual bool HandlePrevious() { return false; }
    virtual void ResetBanner();
    virtual void SetInstrumentsImagePath(const std::string&) {}

    // ---- Commands --------------------------------------------------------------------------------
    void LoadNextPreset(double value);
    void LoadPreviousPreset(double value);
    // The browser's selected preset is loaded 10 ms from now (a later step moves it again).
    void ScheduleSelectedPresetLoad();
    void LoadPresetFromSlotToolbar(const std::string& path, int slot);
    void SavePreset(bool saveAs, int part);
    void ShowMainMenu();
    void ShowPresetMenu();
    void RunMainMenuItem(int id, const MainMenuInputs& inputs);
    void ExportPreset();
    void ExportBank(const std::string& bank);
    // Answers whether presets were imported (a success the user was told of).
    bool Import(const std::string& filter);
    // Imports one named file (an export archive, a playlist, a project or a Sysex bank) as the
    // chooser's import does; the success message only when asked.
    bool ImportFile(const std::string& file, bool tellSuccess);
    // Imports each file in turn with the browser's progress bar following; answers how many
    // imported. The success message once, when all did.
    std::size_t ImportFiles(const std::vector<std::string>& files);
    // The chooser's pattern: the preset archives of `filter` and the other importable kinds.
    std::string GetImportFilter(const std::string& filter) const;
    // "Save" of the menus: the "Save" signal when the GUI connects it, else the toolbar's save.
    void SaveThroughSignal();
    // Asks, then deletes the shown preset's file and row; a factory preset outside sound design
    // is refused.
    void ConfirmAndDeleteShownPreset();
    void AddCurrentPresetToPlaylist();
    void ToggleSoundDesignMode();
    // The two tool windows on the desktop, each replacing one opened before; their close buttons
    // delete them, and the toolbar's end closes them.
    void OpenSoundDesignWindow();
    void OpenTutorialEditorWindow();
    // Detaches the editor from the builder's components and deletes its window.
    void CloseTutorialEditorWindow();
    SoundDesignManager::SoundDesignerWindow* GetSoundDesignWindow() const { return mSoundDesignWindow.get(); }
    // The tutorial editor's window (a TutoEditor::TutoEditorWindow of the tutorials library), or null.
    juce::DocumentWindow* GetTutorialEditorWindow() const { return mTutorialEditorWindow.get(); }
    // Their bounds on a main display of `width` x `height`.
    static juce::Rectangle<int> SoundDesignWindowBounds(int width, int height);
    static juce::Rectangle<int> TutorialEditorWindowBounds(int width, int height);
    MainMenuInputs GatherMainMenuInputs();

    // The preset the toolbar speaks of (a part's identity in a part's view) and its text.
    PresetDataId GetShownPresetId() const;
    std::string GetShownPresetText() const;
    // The name shown for a preset: kInitialSoundName while none is loaded.
    static std::string ShownName(const std::string& name);
    // Largest share of the name button's font, from 1 down to kNameShrinkFloor, at which `text`
    // fits `width` x `height` pixels on one line, else on two (wrapped as multi-line text wraps);
    // `lines` 0 (share 1) when even two lines at the floor do not hold it.
    struct NameFit
    {
        float share = 1.0f;
        int lines = 0;
    };
    static constexpr float kNameShrinkFloor = 0.75f;
    static NameFit FitName(const juce::Font& font, const std::string& text, float width, float height);
    static constexpr const char* kInitialSoundName = "Init";

    // ---- Listeners --------------------------------------------------------------------------------
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void OnPresetManagerChanged() override;
    void OnCurrentPresetChanged() override;
    void OnPresetRefresh() override;
    void OnCurrentPresetIdChanged(const PresetDataId& identity, std::int32_t part, std::int32_t variation) override;
    void PopupSaveOk(const PresetDataId& identity) override;
    void PopupSaveCancel() override;
    void timerCallback(int timerId) override;
    // The editor's window goes (the built screen leaves it): the tool windows go with it.
    void parentHierarchyChanged() override;
    // A zoom resizes the name button: its fitted font follows.
    void resized() override;

    // ---- State -------------------------------------------------------------------------------------
    Button* GetPresetButton() const { return mPresetButton; }
    Button* GetSettingsButton() const { return mSettingsButton; }
    Button* GetNextButton() const { return mNextButton; }
    Button* GetPreviousButton() const { return mPreviousButton; }
    PresetSavePopup* GetSavePopup() const { return mSavePopup; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    const std::string& GetPendingPresetPath() const { return mPendingPresetPath; }
    const std::string& GetPresetFileFilter() const { return mPresetFileFilter; }
    const std::string& GetExportImportFolder() const { return mExportImportFolder; }
    void SetExportImportFolder(const std::string& folder) { mExportImportFolder = folder; }
    std::int32_t GetSavePartIndex() const { return mSavePartIndex; }
    bool IsInlineDelete() const { return mInlineDelete; }
    PresetPopupMenu& GetPresetListMenu() { return *mPresetListMenu; }
    WrapperLib::IPresetManager& GetPresetManager() const { return mPresetManager; }
    // Throws std::runtime_error "The preset Browser Controller hasn't been created yet".
    WrapperLib::PluginBrowserController& GetBrowserController() const;

    // "%Y%m%d_%Hh%M" of the local time.
    static std::string MakeExportTimestamp();
    static bool IsTutorialEditorModeEnabled();

protected:
    // Shows a menu through the runner (or modally at `at`); 0 when dismissed.
    int RunMenu(juce::PopupMenu& menu, MenuKind kind, DeclarativeUI::SmartComponent* at);
    std::string ChooseFile(const FileRequest& request);
    void ShowWaitPopup(const std::string& title, const std::string& message);
    void ShowErrorPopup(const std::string& title, const std::string& message);
    void HideMessagePopup();
    void ShowImportSuccess();
    bool IsMultiOnMainSlot() const;
    JuceKestovaLib::PresetData MakePresetToSave(const PresetDataId& identity) const;
    // Shows `text` on the name button, its font fitted so a name of 22 characters and "*" shows whole.
    void ShowPresetName(const std::string& text);
    void FitPresetNameFont();

    WrapperLib::IPresetManager& mPresetManager;
    PresetBrowser* mBrowserView = nullptr;
    Button* mPresetButton = nullptr;
    Button* mSettingsButton = nullptr;
    Button* mNextButton = nullptr;
    Button* mPreviousButton = nullptr;
    DeclarativeUI::SmartComponent* mBanner = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    std::string mPendingPresetPath;
    std::int32_t mSavePartIndex = 0;
    std::string mBannerImageName;
    // The name button's font as the screen gives it: points per pixel of its height, or points.
    float mNameFontRatio = -1.0f;
    float mNameFontPoints = 0.0f;
    std::int32_t mSlotIndex = 0;
    bool mInlineDelete = false;
    bool mAudioSettingsEnabled = false;
    std::string mExportImportFolder;
    PresetSavePopup* mSavePopup = nullptr;
    bool mEnableSave = true;
    bool mSelectAfterImport = true;
    std::string mExtension;
    std::string mPresetFileFilter;
    std::unique_ptr<PresetPopupMenu> mPresetListMenu;
    DeclarativeUI::UIBuilder* mBuilder = nullptr;
    // The parameter whose settings the main menu offers ("menu-param"), when named.
    std::unique_ptr<DeclarativeUI::IParameterController> mMenuParameter;
    bool mShowPlaylistIo = true;
    bool mStandalone = false;
    bool mHandlesLoadResults = false;
    std::unique_ptr<SoundDesignManager::SoundDesignerWindow> mSoundDesignWindow;
    std::unique_ptr<juce::DocumentWindow> mTutorialEditorWindow;
    // The top of the toolbar's hierarchy when a tool window opened.
    juce::Component::SafePointer<juce::Component> mToolWindowsAnchor;

    DeclarativeUI::Signal<void(int)> mCustomItemClicked;
    DeclarativeUI::Signal<void()> mLoadAnyPreset;
    DeclarativeUI::Signal<void(int)> mLoadPresetFromPlaylist;
    DeclarativeUI::Signal<void()> mLoadPreset;
    DeclarativeUI::Signal<void()> mLoadPresetMulti;
    DeclarativeUI::Signal<void(const std::string&)> mChangeCurrentPresetName;
    DeclarativeUI::Signal<void(const std::string&)> mChangeCurrentPresetMultiName;
    DeclarativeUI::Signal<void()> mStartLoadPresetMulti;
    DeclarativeUI::Signal<void()> mStopLoadPresetMulti;
    DeclarativeUI::Signal<void()> mStartLoadPreset;
    DeclarativeUI::Signal<void()> mStopLoadPreset;
    DeclarativeUI::Signal<void()> mPresetLoadedAllDone;
    DeclarativeUI::Signal<void()> mOpenAudioSettings;
    DeclarativeUI::Signal<void()> mOpenAbout;
    DeclarativeUI::Signal<void()> mTutoClicked;
    DeclarativeUI::Signal<void()> mZoomIn;
    DeclarativeUI::Signal<void()> mZoomOut;
    DeclarativeUI::Signal<void()> mImportSuccessful;
    DeclarativeUI::Signal<void(int)> mSave;
    DeclarativeUI::Signal<void()> mSaveDone;
    DeclarativeUI::Signal<void()> mDeletePreset;
    DeclarativeUI::Signal<void()> mPresetAddedToPlaylist;
};

} // namespace Kestova::JuceKestovaLib
