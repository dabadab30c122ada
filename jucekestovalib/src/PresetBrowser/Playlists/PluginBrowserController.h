#pragma once

// The preset browser as the plug-in controller reaches it: the browser over the preset database
// (filter lists, result rows, edits, stepping) with what the controller keyboard and the host's
// program changes ask of it, and the playlists (songs) it owns. Message thread only.

#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/BrowserProgress.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/Project/ProjectManager.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib {

class IPresetManager;

// What the controller keyboard's display shows while it browses (the browser library's).
using PresetDisplayInfo = JuceKestovaLib::PresetDisplayInfo;

// A preset's identity as the browser hands it out: name and bank.
struct PresetIdentity
{
    std::string mName;
    std::string mBank;
};

// The browser's state that the controller keyboard's buttons set.
struct BrowserHardwareFlags
{
    bool mPreviousPressed = false;
    bool mNextPressed = false;
    bool mPart1 = false;
    bool mPart2 = false;
    bool mLive = false;
    bool mFilterBrowsing = false;
    bool mMakerKeyboardAttached = false;
};

// How often each hardware operation of the browser was asked for (for the usage statistics and
// tests).
struct BrowserHardwareCalls
{
    std::int32_t mBrowsePresets = 0;
    std::int32_t mLoadSelectedPreset = 0;
    std::int32_t mCurrentPresetText = 0;
    std::int32_t mBrowseFilters = 0;
    std::int32_t mValidateFilter = 0;
    std::int32_t mSelectPrevious = 0;
    std::int32_t mSelectNext = 0;
    std::int32_t mClearFilters = 0;
    std::int32_t mSelectHardwareFilter = 0;
    std::int32_t mLastHardwareSnapshot = 0;
    std::int32_t mTimerToggles = 0;
};

// The private folder of a stand-in database, removed once the connections on it are closed
// (a base made before, and so destroyed after, the browser that holds them).
class StandInDatabaseFolder
{
public:
    StandInDatabaseFolder() = default;
    StandInDatabaseFolder(const StandInDatabaseFolder&) = delete;
    StandInDatabaseFolder& operator=(const StandInDatabaseFolder&) = delete;
    ~StandInDatabaseFolder();

protected:
    std::string mStandInFolder;
};

class PluginBrowserController : private StandInDatabaseFolder,
                                public JuceKestovaLib::PresetBrowserController,
                                public IPresetManager::IProjectImporter
{
public:
    // Opens (or makes) the database at `databasePath`; DatabaseError when it cannot be opened.
    PluginBrowserController(std::string databasePath, IPresetManager& presetManager,
                            std::vector<std::string> instrumentNames);
    virtual ~PluginBrowserController();

    // A database file in a new private temporary folder, for a session whose own database
    // cannot be opened; empty when no folder could be made.
    static std::string MakeStandInDatabasePath();
    // This controller's database is such a stand-in: its folder goes with the controller.
    void AdoptStandInDatabase() { mStandInFolder = std::filesystem::path(mDatabasePath).parent_path().string(); }

    // Replaces the playlist controller and brings it up: the older playlist file is taken over
    // once per installation, then the playlist file is loaded. Its folder of song copies is
    // `playlistFolder`, by default "User/Playlist" beside the database.
    void CreatePlaylistController(const std::string& playlistFolder = {});
    // The playlist controller; CException (logged on "init") before CreatePlaylistController ran.
    PlaylistController* GetPlaylistController() const;
    // The same, null before it was created: for callers that do without a playlist.
    PlaylistController* FindPlaylistController() const { return mPlaylist.get(); }
    // What the browser tells of the database pass and of imports (the bar under the search and
    // the arc in the caption row); it outlives every editor.
    JuceKestovaLib::BrowserProgress& GetProgress() { return mProgress; }
    // The concerts: the songs kept as named archives in "<product folder>/projects", the product
    // folder being the one that holds "User/Playlist". Never null.
    JuceKestovaLib::ProjectManager& GetProjectManager() const { return *mProjects; }
    // The toolbar's import of a concert file (".kplst", ".ovconcert").
    bool ImportProject(const std::string& file) override;
    // Loads the factory demo concert in place of the user's own "Demo Playlist" (and back).
    bool LoadDemoProject();
    void RestoreUserDemoProject();
    // Gives the filter lists their categories and brings the database up to date with the preset
    // folders (on a thread of its own with `background`).
    void InitFilters(std::int32_t kind, bool background, std::int32_t flags);
    // Takes up a finished background pass, so stepping sees the rows it wrote (waits for a pass
    // that still runs when there are no rows at all yet).
    void TakeUpDatabaseChanges();

    // ---- The sound store, when this browser has one (the plain browser has none) ---------------
    virtual bool HasSoundStore() const { return false; }
    // The store's page is shown and open (never for the plain browser).
    virtual bool IsStorePageOpen() const { return false; }
    // Opens the store on the pack of that name.
    virtual void SelectPackByName(const std::string& /*name*/) {}
    // The store pack holding a purchasable preset of that name; empty when none does.
    virtual std::string FindPackOfStorePreset(const std::string& /*presetName*/) { return {}; }
    // Opens the store on the pack holding that purchasable preset and points at the preset.
    virtual void SelectStorePreset(const std::string& /*presetName*/) {}
    // While the store's page is open, next (1) and previous (-1) step its preset rows instead of
    // the browser's list; answers -1 (no browser row).
    virtual std::int32_t StepStoreResult(std::int32_t /*direction*/) { return -1; }

    // Program `program` of the current filtered list (rows in order, program 0 the first row);
    // false when the list has no such row.
    bool SelectProgram(std::int32_t program);

    // Hardware browsing. Without a database every position is empty. While the playlist is
    // active (IsPlaylistActive) the keyboard browses the playlist instead: the encoder steps songs
    // (each loaded at its first entry), BrowsePresets cues the next or previous entry without
    // loading it, LoadSelectedPreset loads the cued entry, validating reloads the current one, and
    // the display shows the current entry under its song.
    bool IsViewBusy() const { return mViewBusy; }
    void SetViewBusy(bool busy) { mViewBusy = busy; }
    PresetIdentity BrowsePresets(std::int32_t step);
    std::string GetPresetDisplayText(const PresetIdentity& preset) const;
    std::string GetCurrentPresetDisplayText();
    void LoadSelectedPreset();
    // The encoder in filter mode moves through the explore tree; validating enters the node.
    PresetDisplayInfo BrowseFilters(std::int32_t step);
    PresetDisplayInfo ValidateFilter(bool validate);
    PresetDisplayInfo GetCurrentFilterEntry() const;
    // False: nothing to select (the browser has no multi-filter selection).
    bool SelectMultiFilter(bool on);
    // A category button: `mode` is the category the display shows now, `snapshot` the pressed one.
    void SelectHardwareFilter(std::int32_t mode, std::int32_t snapshot);
    // While a playlist entry is the current sound these step through the playlist (answer -1),
    // else through the current filtered list.
    std::int32_t SelectPreviousPreset(bool wrap);
    std::int32_t SelectNextPreset(bool wrap);
    // The same steps without the load (the toolbar loads the last of several quick steps once);
    // a playlist steps itself as above and answers -1.
    std::int32_t SelectPreviousRow(bool wrap);
    // The arrow keys in a playlist: Down the next entry, Up the previous one (true); any other
    // key, or no current playlist, false.
    bool HandleKeyPress(int keyCode);
    // Whether the browser's playlist view is shown (the view's side answers, and answers false
    // once the view is gone); none when the browser has no playlist view. The playlist steps in
    // place of the list only while an entry is current and the view is shown.
    void SetPlaylistView(std::function<bool()> shown) { mPlaylistViewShown = std::move(shown); }
    bool HasPlaylistView() const { return static_cast<bool>(mPlaylistViewShown); }
    bool IsPlaylistActive() const;
    std::int32_t SelectNextRow(bool wrap);
    void ClearFilters(bool notify);
    // Leaves the tree browsing (the display shows the current preset again); the display text
    // is sent from here, so the answer's name is empty. In the playlist: the current entry's song
    // and name, for the display.
    std::pair<std::string, std::string> ActivateFilterPreset();
    // Starts the tree browsing (the back button): the display shows the tree's position.
    PresetDisplayInfo ActivateFilterCategory();
    // The playlist's song before (direction < 0) or after the current entry's that holds an entry,
    // chosen at its first entry (the walk wraps once from the first or the last song; it ends
    // without a choice when it runs off the list). False when nothing was chosen.
    bool SelectPlaylistSong(std::int32_t direction);
    std::string GetDisplayTitle(const std::string& name) const { return name; }
    // The browse timer: stopped when running, else started for `milliseconds`.
    void ToggleTimer(std::int32_t timer, std::int32_t milliseconds);
    bool IsTimerRunning() const { return mTimerRunning; }
    BrowserHardwareFlags& GetHardwareFlags() { return mHardware; }
    const BrowserHardwareCalls& GetHardwareCalls() const { return mCalls; }

    IPresetManager& GetPresetManager() const { return mPresetManager; }
    const std::string& GetDatabasePath() const { return mDatabasePath; }
    const std::vector<std::string>& GetInstrumentNames() const { return mInstrumentNames; }

protected:
    void OnHardwareFilterMode(float mode) override;
    void OnHardwareFilterDisplay(float category) override;
    void OnHardwareDisplayText(const std::string& text) override;
    std::string HardwarePresetText(const std::string& instrumentName, const std::string& presetName) const override;
    void OnUsage(const std::string& section, const std::string& property) override;
    void OnControllerValue(const std::string& name, float value) override;
    void OnCurrentPresetFavorite(bool favorite) override;
    void OnResultRowChosen() override;
    // The browser's timers run on the message loop: the database watch fills the lists and shows
    // other instances' changes without a click.
    void OnTimerPeriodChanged(int timerId, int periodMs) override;
    // The songs' copies are the playlist controller's.
    bool IsPlaylistCopyPath(const std::string& path) const override;
    bool RemovePlaylistCopies(const std::vector<std::string>& storedPaths) override;

private:
    class Timers : public juce::MultiTimer
    {
    public:
        explicit Timers(PluginBrowserController& owner) : mOwner(owner) {}
        ~Timers() override
        {
            for (int id = 0; id < 3; ++id)
                stopTimer(id);
        }
        void timerCallback(int timerId) override { mOwner.timerCallback(timerId); }

    private:
        PluginBrowserController& mOwner;
    };

    PresetIdentity RowIdentity(std::int32_t row) const;
    // What the keyboard's display shows of the playlist: the current entry as "<number> - <name>"
    // under its song's name.
    PresetDisplayInfo PlaylistDisplay() const;
    // The entry `step` presets after (before, for a negative step) the cued one (else the
    // current one), over the song headers; -1 when there is none.
    std::int32_t PlaylistEntryFrom(std::int32_t step) const;

    std::string mDatabasePath;
    IPresetManager& mPresetManager;
    std::vector<std::string> mInstrumentNames;
    void TurnSongsIntoConcerts();

    std::unique_ptr<PlaylistController> mPlaylist;
    // After the playlist controller: destroyed first, with the module that points at it.
    std::unique_ptr<JuceKestovaLib::ProjectManager> mProjects;
    BrowserHardwareFlags mHardware;
    BrowserHardwareCalls mCalls;
    bool mViewBusy = false;
    std::function<bool()> mPlaylistViewShown;
    bool mTimerRunning = false;
    // Last: stopped before anything it calls into goes.
    Timers mTimers{*this};
    JuceKestovaLib::BrowserProgress mProgress{[this] { return IsBackgroundPassRunning(); }, GetState()};
};

} // namespace Kestova::WrapperLib
