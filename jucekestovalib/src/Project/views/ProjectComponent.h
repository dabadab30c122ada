#pragma once

// The browser's panel of the current concert ("project-panel", named "Project Main Panel"): its
// name, cut to 22 characters and followed by "*" while it has unsaved changes, the date of its
// last save, a save button shown only while there are changes, and the concert menu (Save As,
// Rename, Revert, Import Preset, Export, Delete, Save Preset As, the switch that keeps or drops
// the edits of a song's preset when another one is chosen, Update Preset). It runs the name
// popup for a new concert, Save As and Rename with their name checks, and asks, for the project
// manager, whether the current concert is saved first. It keeps no concert state of its own:
// everything is read from the project manager. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/Project/ProjectViews.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Kestova::WrapperLib {
class IPresetManager;
class PluginBrowserController;
class PlaylistController;
} // namespace Kestova::WrapperLib

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class MessagePopup;
class PlaylistComponent;
class ProjectList;
class ProjectManager;
class ProjectSavePopup;

class ProjectComponent : public DeclarativeUI::SmartComponent, public IProjectView
{
public:
    static constexpr const char* kName = "Project Main Panel";
    static constexpr std::size_t kNameShown = 22;
    static constexpr const char* kNoConcertName = "New Concert (unsaved)";
    static constexpr const char* kBypassPreference = "BypassPlaylistPresetAutosave";

    enum MenuItem
    {
        kSaveAs = 1,
        kRename = 2,
        kRevert = 3,
        kImportPreset = 4,
        kExport = 5,
        kDelete = 6,
        kSavePresetAs = 7,
        kRevertOnSwitch = 9,
        kUpdatePreset = 10,
    };

    // Shows a built menu at `at` and answers the chosen id (0: dismissed). The default shows it
    // modally; tests answer for the user.
    using MenuRunner = std::function<int(juce::PopupMenu& menu, juce::Component* at)>;
    static void SetMenuRunner(MenuRunner runner);
    static int RunMenu(juce::PopupMenu& menu, juce::Component* at);
    // The menu at a point of the screen (a click's own), through the same seam (`at` null).
    static int RunMenuAt(juce::PopupMenu& menu, juce::Point<int> screenPoint);
    // The save-file dialog of an export: answers the chosen file, empty when cancelled.
    struct FileRequest
    {
        std::string mTitle;
        std::string mInitialFile;
        std::string mFilter;
        bool mSave = false; // save mode (warns before overwriting)
    };
    using FileChooser = std::function<std::string(const FileRequest& request)>;
    static void SetFileChooser(FileChooser chooser);
    static std::string ChooseFile(const FileRequest& request);
    // The export's dialog: the chosen path in generic form, empty when cancelled.
    static std::string ChooseExportFile(const std::string& term, const std::string& name);

    // The shown form of a concert name: longer than 22 characters, its first 19 and "...".
    static std::string ShownName(const std::string& name, bool modified);
    // "Last updated on dd/mm/yyyy" for seconds since 1970 as decimal text; empty for an empty,
    // non-numeric or out-of-range date.
    static std::string LastSaveLine(const std::string& date);

    // "The preset Browser Controller hasn't been created yet" when the manager has no browser.
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);
    ProjectComponent(const std::string& name, WrapperLib::IPresetManager& presetManager);
    ~ProjectComponent() override;

    void UpdateAfterChildrenLoading() override;
    // Throws std::runtime_error when the name popup, the message popup, the concert list or the
    // songs view is missing from the editor.
    void InitAfterAllGUILoaded() override;

    // ---- IProjectView ------------------------------------------------------------------------
    void SetCurrentProjectName(const std::string& name) override;
    void AskSaveBeforeContinuing(const std::string& question, std::function<void()> continuation) override;

    // ---- Actions -----------------------------------------------------------------------------
    void UpdateDescription();
    void SaveCurrentProject();
    void ShowSaveAsPopup();
    void ShowNewProjectPopup();
    void ShowRenamePopup();
    void ShowCurrentConcertMenu();
    // The menu as it would show now (tests read it).
    juce::PopupMenu BuildConcertMenu();
    void RunMenuItem(int id);
    void ExportCurrentProject();
    void ImportPresets();
    bool SaveProjectUnderName(const std::string& name);

    ProjectManager& GetProjectManager() const;
    const std::string& GetTerm() const { return mTerm; }
    std::int32_t GetPlaylistCount() const { return mPlaylistCount; }
    DeclarativeUI::SmartComponent* GetNameDisplay() const { return mNameDisplay; }
    DeclarativeUI::SmartComponent* GetDescription() const { return mDescription; }
    DeclarativeUI::SmartComponent* GetSaveContainer() const { return mSaveContainer; }

private:
    void ShowNameMessage(const std::string& message);
    WrapperLib::PlaylistController* Playlists() const;

    WrapperLib::IPresetManager& mPresetManager;
    WrapperLib::PluginBrowserController& mBrowser;
    std::string mTerm;
    std::int32_t mPlaylistCount = 0;
    bool mRegistered = false;
    DeclarativeUI::SmartComponent* mMenuButton = nullptr;
    DeclarativeUI::SmartComponent* mDescription = nullptr;
    DeclarativeUI::SmartComponent* mPanelButtons = nullptr;
    DeclarativeUI::SmartComponent* mSaveContainer = nullptr;
    DeclarativeUI::SmartComponent* mNameDisplay = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    ProjectSavePopup* mSavePopup = nullptr;
    ProjectList* mProjectList = nullptr;
    PlaylistComponent* mPlaylistView = nullptr;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Kestova::JuceKestovaLib
