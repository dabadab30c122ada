/*
 * Routes each stepping, browsing and loading request to one of two sources: the filtered rows of
 * the preset database or the playlist. Which one answers depends on the playlist's current item
 * and, for the keyboard's browsing calls, also on whether the playlist view is shown. Browsing
 * first cues an entry or highlights a row, and a later load call plays it, so the two calls share
 * the cue or mHighlightedRow. The playlist controller exists only after CreatePlaylistController
 * succeeded, whereas the project manager exists from construction on and is replaced there.
 * Database paths take up pending background results before they use row numbers.
 */
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistProjectModule.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/resources/Resources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace Kestova::WrapperLib {

namespace {
constexpr const char* kProjectTerm = "Playlist";
// Preference key whose presence marks the songs as turned into concerts. It is separate from the
// "LegacyPlaylistAlreadyLoaded" key in CreatePlaylistController, which marks the import of the
// older playlist. With another value here, an installation that holds only this mark would count
// as not yet done.
constexpr const char* kSongsTurnedIntoConcerts = "LegacyPlaylistQw7AlreadyLoaded";
// The name the same mark had in earlier builds: a preference file that holds it is done as well.
constexpr const char* kSongsTurnedIntoConcertsEarlier = "SongsTurnedIntoConcerts";
} // namespace

// The base class is initialized first, so it reads databasePath and instrumentNames before they
// are moved into the members. From then on only the members hold the values, which is why
// mProjects takes its folder from mDatabasePath: "/data/db.db3" gives "/data". That relies on
// mDatabasePath being declared before mProjects. mPlaylist stays null until
// CreatePlaylistController runs.
PluginBrowserController::PluginBrowserController(std::string databasePath, IPresetManager& presetManager,
                                                 std::vector<std::string> instrumentNames)
    : JuceKestovaLib::PresetBrowserController(databasePath, instrumentNames, JuceKestovaLib::kInstrumentZeph, ""),
      mDatabasePath(std::move(databasePath)), mPresetManager(presetManager), mInstrumentNames(std::move(instrumentNames)),
      mProjects(std::make_unique<JuceKestovaLib::ProjectManager>(kProjectTerm, std::filesystem::path(mDatabasePath).parent_path()))
{
}

PluginBrowserController::~PluginBrowserController()
{
    // The progress callbacks are emptied before anything else is torn down, so a pass that is
    // still ending has no writer or observer left to call through mProgress.
    mProgress.SetWriter({});
    mProgress.SetIndexingObserver({});
    for (int id = 0; id < 3; ++id)
        mTimers.stopTimer(id);
    // Stop is requested first so that the wait is for a pass already told to end. Both happen in
    // this body because the overrides and members of this class still exist here; once it ends,
    // virtual calls reach only the base class.
    RequestStop();
    WaitForBackgroundPass();
    // The project manager goes while mPlaylist is alive, since its playlist module holds a
    // reference to that controller.
    mProjects.reset();
}

StandInDatabaseFolder::~StandInDatabaseFolder()
{
    if (mStandInFolder.empty())
        return;
    // The error_code overload reports file system errors through its argument instead of throwing,
    // which matters in a destructor. A folder that cannot be removed is left behind silently.
    std::error_code ignored;
    std::filesystem::remove_all(mStandInFolder, ignored);
}

// Only the folder is created here; the returned path names a database file inside it that does not
// exist yet. The folder is removed later only if AdoptStandInDatabase is called on the controller
// that uses it.
std::string PluginBrowserController::MakeStandInDatabasePath()
{
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    // mkdtemp replaces the six X characters in this very string, so pattern holds the real folder
    // name afterwards. It needs a writable buffer, hence the non-const string and data().
    std::string pattern = (temporary / "zeph-presets-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        CLog::LogMessage("database", LOG_ERROR, "No folder for a stand-in preset database: ", std::strerror(errno));
        return {};
    }
    return pattern + "/db.db3";
}

// Throws instead of returning null, so callers can use the result unchecked.
// FindPlaylistController is the variant for callers that can do without a playlist.
PlaylistController* PluginBrowserController::GetPlaylistController() const
{
    if (mPlaylist != nullptr)
        return mPlaylist.get();
    CLog::LogMessage("init", LOG_ERROR, "PresetBrowserController : PlaylistController not initialized yet !");
    throw CException("The playlist controller is notinitialized yet.",
                     "Kestova::JuceKestovaLib::PresetBrowserController::GetPlaylistController", __LINE__);
}

// Builds a new project manager and a new playlist and connects them. It can end early in two
// states: with no playlist when opening it failed, or with a loaded playlist but no song
// conversion when the concerts failed to open. mProjects is set in both.
void PluginBrowserController::CreatePlaylistController(const std::string& playlistFolder)
{
    // For a database at "/data/db.db3" the default is "/data/User/Playlist". Going up two levels
    // from there gives "/data", which the project manager and its module receive as their folder,
    // so a custom playlistFolder should also lie two levels below the product folder.
    const std::filesystem::path folder = playlistFolder.empty()
                                             ? std::filesystem::path(mDatabasePath).parent_path() / "User" / "Playlist"
                                             : std::filesystem::path(playlistFolder);
    // The concerts' modules point at the playlist controller: they go first. The concert views
    // of an editor already open move to the new manager (they reach it through this controller).
    JuceKestovaLib::IProjectView* view = mProjects ? mProjects->GetProjectView() : nullptr;
    JuceKestovaLib::IProjectListView* list = mProjects ? mProjects->GetProjectListView() : nullptr;
    // This assignment destroys the old manager, and with it the module that refers to the old
    // playlist. That is why the view pointers are fetched before it and mPlaylist is reset only
    // after it.
    mProjects = std::make_unique<JuceKestovaLib::ProjectManager>(kProjectTerm, folder.parent_path().parent_path());
    mProjects->SetProjectView(view);
    mProjects->SetProjectList(list);
    mPlaylist.reset();
    try {
        mPlaylist = std::make_unique<PlaylistController>(mDatabasePath, &mPresetManager, this, folder);
    } catch (const std::exception& error) {
        LogError("preset", std::string("The playlists could not be opened: ") + error.what() + "\n");
        return;
    }
    const std::string resources = Resources::GetInstance()->GetResourcesFolder();
    if (!resources.empty())
        mProjects->SetFactoryDemoArchive(std::filesystem::path(resources) / "projects" / "reserved" /
                                         (std::string(JuceKestovaLib::ProjectManager::kDemoProjectName) +
                                          JuceKestovaLib::ProjectManager::kExtension));
    mProjects->AddModule(std::make_unique<PlaylistProjectModule>(folder.parent_path().parent_path(), *mPlaylist));
    // The action captures this and looks mPlaylist up when it runs, so it reaches whichever
    // playlist is current by then. Item 1 is an index into the flat item list, in which song
    // headers and entries are counted together.
    mProjects->SetDemoLoadedAction([this] {
        if (mPlaylist)
            mPlaylist->SelectItem(1, false, false);
    });
    mPlaylist->SetProjectManager(mProjects.get());
    float done = 0.0f;
    // Only the returned bool counts; the value read into done is not looked at. The mark is
    // written after the import, so an import that throws leaves it unset and is tried again next
    // time.
    if (!mPresetManager.GetPreferenceValue("LegacyPlaylistAlreadyLoaded", done)) {
        mPlaylist->ImportPlaylistLegacy();
        mPresetManager.SetPreferenceValue("LegacyPlaylistAlreadyLoaded", 1.0f, false);
    }
    // This product keeps several songs (the playlist view shows each under its header): no merge.
    mPlaylist->SetSinglePlaylistMode(false);
    mPlaylist->InitFromFile();
    // Init comes after the module, the demo action and the playlist are in place. If it throws,
    // the playlist stays usable and the conversion below is skipped, because that needs the list
    // of existing concerts.
    try {
        mProjects->Init();
    } catch (const std::exception& error) {
        LogError("internal", std::string("The concerts could not be opened: ") + error.what() + "\n");
        return;
    }
    TurnSongsIntoConcerts();
}

void PluginBrowserController::TurnSongsIntoConcerts()
{
    // Once per installation, and only while there is no concert at all: every song becomes a
    // concert of its own. The songs on screen stay as they are, with no concert current, so
    // nothing the user sees or plays changes.
    float done = 0.0f;
    if (!mPlaylist || mPresetManager.GetPreferenceValue(kSongsTurnedIntoConcerts, done)
        || mPresetManager.GetPreferenceValue(kSongsTurnedIntoConcertsEarlier, done))
        return;
    const auto& songs = mPlaylist->GetPlaylists();
    // Both conditions must hold: no current concert and an empty project list. Either one alone
    // stops the conversion, though the mark is still written.
    const bool noConcert = mProjects->GetCurrentProjectName().empty() && mProjects->GetProjectList().empty();
    if (noConcert && songs.empty())
        return; // nothing to keep yet: asked again next time
    // Set before the loop, so the conversion is attempted once even if some songs fail; those are
    // logged and not retried at the next start.
    mPresetManager.SetPreferenceValue(kSongsTurnedIntoConcerts, 1.0f, false);
    if (!noConcert)
        return;
    namespace fs = std::filesystem;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        std::string name = songs[i].mName;
        // Looks for a free name by adding a number to the original one: "Set", then "Set (1)",
        // "Set (2)" and so on up to "Set (999)". The check after the loop skips the song if even
        // the last candidate is taken.
        for (int n = 1; !mProjects->IsProjectNameAvailable(name) && n < 1000; ++n)
            name = songs[i].mName + " (" + std::to_string(n) + ")";
        if (!mProjects->IsProjectNameAvailable(name))
            continue;
        try {
            const fs::path scratch = mProjects->CreateTemporaryFolder();
            // The list holds a single song index, so each archive contains just that song. Nothing
            // is stored when writing the folder reports false.
            if (mPlaylist->WriteSongsFolder({static_cast<std::int32_t>(i)}, scratch / "Playlist"))
                mProjects->StoreProject(name, scratch);
            mProjects->CleanTemporaryFolder();
        } catch (const std::exception& error) {
            LogWarning("internal", "The song " + songs[i].mName + " could not be kept as a concert: " + error.what() + "\n");
            // The scratch folder is cleaned on the failure path too, so the next song does not
            // start with leftovers of this one.
            mProjects->CleanTemporaryFolder();
        }
    }
}

// The string is read as UTF-8 whatever the system's own path encoding is. Unlike the demo calls
// below, nothing is caught here, so an exception reaches the caller.
bool PluginBrowserController::ImportProject(const std::string& file)
{
    return mProjects->ImportProject(std::filesystem::u8path(file));
}

bool PluginBrowserController::LoadDemoProject()
{
    try {
        return mProjects->LoadDemoProject();
    } catch (const std::exception& error) {
        LogError("internal", std::string("The demo concert could not be loaded: ") + error.what() + "\n");
        return false;
    }
}

void PluginBrowserController::RestoreUserDemoProject()
{
    try {
        mProjects->RestoreUserDemoProject();
    } catch (const std::exception& error) {
        LogError("internal", std::string("The user's demo concert could not be put back: ") + error.what() + "\n");
    }
}

// The first and last arguments are accepted but not used; only background is passed on.
void PluginBrowserController::InitFilters(std::int32_t, bool background, std::int32_t)
{
    JuceKestovaLib::PresetBrowserController::InitFilters(background);
}

// The base class asks for its timers through this hook. A period of zero or less stops the timer,
// and starting one that already runs restarts it with the new period.
void PluginBrowserController::OnTimerPeriodChanged(int timerId, int periodMs)
{
    if (periodMs > 0)
        mTimers.startTimer(timerId, periodMs);
    else
        mTimers.stopTimer(timerId);
}

bool PluginBrowserController::IsPlaylistCopyPath(const std::string& path) const
{
    return mPlaylist != nullptr && mPlaylist->IsSongCopyFile(path);
}

// The result tells whether a playlist controller was there to take the paths, not how many copies
// were removed.
bool PluginBrowserController::RemovePlaylistCopies(const std::vector<std::string>& storedPaths)
{
    if (!mPlaylist)
        return false;
    mPlaylist->RemovePresetsFromDatabase(storedPaths);
    return true;
}

void PluginBrowserController::TakeUpDatabaseChanges()
{
    // Blocks the calling thread, so it is limited to the case where there are no rows to step
    // through at all. With rows present, a running pass goes on and its results are taken up by a
    // later call.
    if (GetModel().mResults.empty() && IsBackgroundPassRunning())
        WaitForBackgroundPass();
    // Runs the handler of timer 0 directly instead of waiting for the message loop to fire it.
    timerCallback(0);
}

PresetIdentity PluginBrowserController::RowIdentity(std::int32_t row) const
{
    // The const_cast is there only because GetModel is not const; the rows are just read. A row
    // outside the list gives an empty identity.
    const auto& rows = const_cast<PluginBrowserController*>(this)->GetModel().mResults;
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
        return {};
    const JuceKestovaLib::PresetDataId& id = rows[static_cast<std::size_t>(row)].mIdentity;
    return {id.mName, id.mPackName};
}

bool PluginBrowserController::SelectProgram(std::int32_t program)
{
    // Must come before the range check, since taking up changes can alter the rows that the
    // program number indexes. With 128 rows, programs 0 to 127 are accepted.
    TakeUpDatabaseChanges();
    JuceKestovaLib::PresetBrowserModel& model = GetModel();
    if (program < 0 || static_cast<std::size_t>(program) >= model.mResults.size())
        return false;
    return LoadResultRow(program);
}

// Each part is filled in only if its index is valid. A current song header therefore gives a
// heading without a name, and without a playlist both stay empty.
PresetDisplayInfo PluginBrowserController::PlaylistDisplay() const
{
    PresetDisplayInfo info;
    if (!mPlaylist)
        return info;
    const std::int32_t current = mPlaylist->GetCurrentItemIndex();
    const auto& items = mPlaylist->GetItems();
    const std::int32_t song = mPlaylist->GetSongIndexOfItem(current);
    if (song >= 0 && static_cast<std::size_t>(song) < mPlaylist->GetPlaylists().size())
        info.mHeading = mPlaylist->GetPlaylists()[static_cast<std::size_t>(song)].mName;
    if (current >= 0 && static_cast<std::size_t>(current) < items.size() &&
        !items[static_cast<std::size_t>(current)].mIsSongHeader) {
        const auto& entry = items[static_cast<std::size_t>(current)].mEntry;
        info.mName = std::to_string(entry.mPosition) + " - " + entry.mName;
    }
    return info;
}

// Requires mPlaylist to be set; BrowsePresets ensures this through IsPlaylistActive. The sign of
// step sets the direction of the walk, which passes over headers. With the items header, A,
// header, B, a step of 1 from A (index 1) passes index 2 and answers 3. A step of 0 answers the
// starting index itself.
std::int32_t PluginBrowserController::PlaylistEntryFrom(std::int32_t step) const
{
    const auto& items = mPlaylist->GetItems();
    const auto count = static_cast<std::int32_t>(items.size());
    std::int32_t at = mPlaylist->GetCuedItemIndex() >= 0 ? mPlaylist->GetCuedItemIndex() : mPlaylist->GetCurrentItemIndex();
    if (step == 0 || at < 0 || at >= count)
        return at;
    const std::int32_t direction = step > 0 ? 1 : -1;
    for (std::int32_t i = at + direction; i >= 0 && i < count; i += direction)
        if (!items[static_cast<std::size_t>(i)].mIsSongHeader)
            return i;
    return -1;
}

PresetIdentity PluginBrowserController::BrowsePresets(std::int32_t step)
{
    ++mCalls.mBrowsePresets;
    if (IsPlaylistActive()) {
        // The entry is cued, not loaded: the views mark it, LoadSelectedPreset plays it.
        const std::int32_t entry = PlaylistEntryFrom(step);
        // At either end of the playlist no entry is found, so the existing cue is kept and its
        // label is returned again.
        if (entry >= 0)
            mPlaylist->CueItem(entry);
        return {mPlaylist->GetCuedItemLabel(), mPlaylist->GetCuedSongName()};
    }
    TakeUpDatabaseChanges();
    JuceKestovaLib::PresetBrowserModel& model = GetModel();
    const auto count = static_cast<std::int32_t>(model.mResults.size());
    if (count == 0)
        return {};
    // Repeated steps continue from the highlighted row. The first one starts at the row of the
    // current preset, or at row 0 when none is found.
    std::int32_t from = model.mHighlightedRow;
    if (from < 0)
        from = std::max(FindCurrentPresetRow(model, model.mSelectedRow), 0);
    // Wraps in both directions. The inner remainder can be negative, so count is added: with 5
    // rows, a step of -1 from row 0 gives -1, then 4. It also brings an outdated highlight back
    // into range: row 7 plus 1 gives 3.
    const std::int32_t to = ((from + step) % count + count) % count;
    model.mHighlightedRow = to;
    return RowIdentity(to);
}

std::string PluginBrowserController::GetPresetDisplayText(const PresetIdentity& preset) const
{
    return HardwarePresetText({}, preset.mName);
}

std::string PluginBrowserController::GetCurrentPresetDisplayText()
{
    ++mCalls.mCurrentPresetText;
    return GetHardwareDisplayTitle({}) + ":\n*" + mPresetManager.GetEditedPreset().mId.mName;
}

std::string PluginBrowserController::HardwarePresetText(const std::string& instrumentName,
                                                        const std::string& presetName) const
{
    // Only the name is compared, not the bank. The edited preset gets "*" and others a space, so
    // the name starts in the same column either way.
    const bool edited = presetName == mPresetManager.GetEditedPreset().mId.mName;
    return GetHardwareDisplayTitle(instrumentName) + ":\n" + (edited ? "*" : " ") + presetName;
}

void PluginBrowserController::OnHardwareFilterMode(float mode)
{
    mPresetManager.SetHardwareFilterMode(mode);
}

void PluginBrowserController::OnHardwareFilterDisplay(float category)
{
    mPresetManager.SetHardwareFilterDisplay(static_cast<std::int32_t>(category));
}

void PluginBrowserController::OnHardwareDisplayText(const std::string& text)
{
    mPresetManager.SendHardwareDisplayText(text);
}

void PluginBrowserController::OnUsage(const std::string& section, const std::string& property)
{
    mPresetManager.CountUsage(section, property);
}

void PluginBrowserController::OnControllerValue(const std::string& name, float value)
{
    mPresetManager.SetPreferenceValue(name, value, false);
}

// Choosing a database row gives up the playlist's current item. This matters because next and
// previous step the playlist as long as its current index is 0 or more.
void PluginBrowserController::OnResultRowChosen()
{
    if (mPlaylist && mPlaylist->GetCurrentItemIndex() >= 0)
        mPlaylist->SelectItem(-1, true, true);
}

void PluginBrowserController::OnCurrentPresetFavorite(bool favorite)
{
    // The flag is written before the notification, so listeners that read the edited preset see
    // the new state.
    mPresetManager.GetEditedPreset().mId.mIsFavorite = favorite;
    mPresetManager.NotifyCurrentPresetChanged();
}

void PluginBrowserController::LoadSelectedPreset()
{
    ++mCalls.mLoadSelectedPreset;
    if (IsPlaylistActive()) {
        if (mPlaylist->GetCuedItemIndex() >= 0)
            mPlaylist->LoadCuedItem();
        else
            mPlaylist->SelectItem(mPlaylist->GetCurrentItemIndex(), false, false);
        return;
    }
    JuceKestovaLib::PresetBrowserModel& model = GetModel();
    const std::int32_t row = model.mHighlightedRow >= 0 ? model.mHighlightedRow : model.mSelectedRow;
    // The highlight is used up by the load. The row was copied beforehand, and the next
    // BrowsePresets starts from the current preset again.
    model.mHighlightedRow = -1;
    LoadResultRow(row);
}

PresetDisplayInfo PluginBrowserController::BrowseFilters(std::int32_t step)
{
    ++mCalls.mBrowseFilters;
    // The cue is first set to the current item, so the song step counts from what is playing and
    // not from an entry cued earlier. If the cue has not moved, as with a step of 0, nothing is
    // loaded again.
    if (IsPlaylistActive()) {
        // Song by song, each played at its first entry.
        mPlaylist->CueItem(mPlaylist->GetCurrentItemIndex());
        if (step > 0)
            mPlaylist->CueNextSong();
        else if (step < 0)
            mPlaylist->CuePreviousSong();
        if (mPlaylist->GetCuedItemIndex() != mPlaylist->GetCurrentItemIndex())
            mPlaylist->LoadCuedItem();
        return PlaylistDisplay();
    }
    TakeUpDatabaseChanges();
    return StepPreset(step);
}

PresetDisplayInfo PluginBrowserController::ValidateFilter(bool validate)
{
    ++mCalls.mValidateFilter;
    if (IsPlaylistActive()) {
        const std::int32_t current = mPlaylist->GetCurrentItemIndex();
        // Validating reloads the current entry, but a song header has nothing to load and is left
        // alone. The display is returned in either case.
        if (validate && current >= 0 && !mPlaylist->GetItems()[static_cast<std::size_t>(current)].mIsSongHeader)
            mPlaylist->SelectItem(current, false, false);
        return PlaylistDisplay();
    }
    return validate ? EnterSelectedNode() : GetHardwareBrowsingInfo();
}

PresetDisplayInfo PluginBrowserController::GetCurrentFilterEntry() const
{
    if (IsPlaylistActive())
        return PlaylistDisplay();
    return GetHardwareBrowsingInfo();
}

bool PluginBrowserController::SelectMultiFilter(bool)
{
    return false;
}

void PluginBrowserController::SelectHardwareFilter(std::int32_t mode, std::int32_t snapshot)
{
    ++mCalls.mSelectHardwareFilter;
    mCalls.mLastHardwareSnapshot = snapshot;
    SelectHardwareCategory(mode, snapshot);
}

// Returning false leaves the key unhandled. A current playlist item is enough here; whether the
// view is shown is not asked.
bool PluginBrowserController::HandleKeyPress(int keyCode)
{
    if (!mPlaylist || mPlaylist->GetCurrentItemIndex() < 0)
        return false;
    if (keyCode == juce::KeyPress::downKey) {
        mPlaylist->SelectNextItem();
        return true;
    }
    if (keyCode == juce::KeyPress::upKey) {
        mPlaylist->SelectPreviousItem();
        return true;
    }
    return false;
}

// The stored function is tested before it is called, because calling an empty std::function
// throws. Callers rely on a true answer to use mPlaylist without a null check and to take the
// current index as 0 or more.
bool PluginBrowserController::IsPlaylistActive() const
{
    return mPlaylist && mPlaylist->GetCurrentItemIndex() >= 0 && mPlaylistViewShown && mPlaylistViewShown();
}

// The sources are tried in a fixed order: store page, playlist, database rows. Store steps return
// before the counter, so they are not counted, and wrap affects only the database rows.
std::int32_t PluginBrowserController::SelectPreviousPreset(bool wrap)
{
    if (IsStorePageOpen())
        return StepStoreResult(-1);
    ++mCalls.mSelectPrevious;
    if (mPlaylist && mPlaylist->GetCurrentItemIndex() >= 0) {
        // While the keyboard browses, its buttons step song by song; otherwise entry by entry.
        if (IsHardwareBrowsing())
            SelectPlaylistSong(-1);
        else
            mPlaylist->SelectPreviousItem();
        return -1;
    }
    TakeUpDatabaseChanges();
    return JuceKestovaLib::PresetBrowserController::SelectPreviousPreset(wrap);
}

std::int32_t PluginBrowserController::SelectNextPreset(bool wrap)
{
    if (IsStorePageOpen())
        return StepStoreResult(1);
    ++mCalls.mSelectNext;
    if (mPlaylist && mPlaylist->GetCurrentItemIndex() >= 0) {
        // While the keyboard browses, its buttons step song by song; otherwise entry by entry.
        if (IsHardwareBrowsing())
            SelectPlaylistSong(1);
        else
            mPlaylist->SelectNextItem();
        return -1;
    }
    TakeUpDatabaseChanges();
    return JuceKestovaLib::PresetBrowserController::SelectNextPreset(wrap);
}

// Differs from SelectPreviousPreset in the playlist too: it moves entry by entry even while the
// keyboard is browsing.
std::int32_t PluginBrowserController::SelectPreviousRow(bool wrap)
{
    if (IsStorePageOpen())
        return StepStoreResult(-1);
    ++mCalls.mSelectPrevious;
    if (mPlaylist && mPlaylist->GetCurrentItemIndex() >= 0) {
        mPlaylist->SelectPreviousItem();
        return -1;
    }
    TakeUpDatabaseChanges();
    return JuceKestovaLib::PresetBrowserController::SelectPreviousRow(wrap);
}

std::int32_t PluginBrowserController::SelectNextRow(bool wrap)
{
    if (IsStorePageOpen())
        return StepStoreResult(1);
    ++mCalls.mSelectNext;
    if (mPlaylist && mPlaylist->GetCurrentItemIndex() >= 0) {
        mPlaylist->SelectNextItem();
        return -1;
    }
    TakeUpDatabaseChanges();
    return JuceKestovaLib::PresetBrowserController::SelectNextRow(wrap);
}

void PluginBrowserController::ClearFilters(bool notify)
{
    ++mCalls.mClearFilters;
    ResetFilters(notify);
}

// Needs mPlaylist to be set, which the callers check. With three songs, going back from song 0 or
// from none starts at song 2, and going forward from song 2 starts at song 0. A playlist with a
// single song that has entries selects its first entry again.
bool PluginBrowserController::SelectPlaylistSong(std::int32_t direction)
{
    const auto& songs = mPlaylist->GetPlaylists();
    const auto count = static_cast<std::int32_t>(songs.size());
    if (count == 0 || direction == 0)
        return false;
    const std::int32_t current = mPlaylist->GetSongIndexOfItem(mPlaylist->GetCurrentItemIndex());
    // From the song before (the last one from the first song or none) backwards, or from the song
    // after (the first one after the last) forwards, to the first song that holds an entry.
    std::int32_t song = direction < 0 ? (current <= 0 ? count - 1 : current - 1)
                                      : (current < 0 || current >= count - 1 ? 0 : current + 1);
    // Empty songs are passed over in the same direction, without a second wrap. Going forward from
    // song 1 of four, with songs 2 and 3 empty, runs off the end and answers false.
    for (; song >= 0 && song < count; song += direction > 0 ? 1 : -1)
        if (!songs[static_cast<std::size_t>(song)].mEntries.empty())
            return mPlaylist->SelectItemInSong(song, 0);
    return false;
}

// In the playlist, browsing ends and the cue is dropped, so a later LoadSelectedPreset reloads the
// current entry and not one cued earlier.
std::pair<std::string, std::string> PluginBrowserController::ActivateFilterPreset()
{
    if (IsPlaylistActive()) {
        SetHardwareBrowsing(false);
        mPlaylist->CueItem(-1);
        return mPlaylist->GetCurrentItemNames();
    }
    LeaveHardwareBrowsing();
    return {};
}

PresetDisplayInfo PluginBrowserController::ActivateFilterCategory()
{
    if (IsPlaylistActive()) {
        // Besides changing the display, this flag makes SelectPreviousPreset and SelectNextPreset
        // move song by song until ActivateFilterPreset clears it.
        SetHardwareBrowsing(true);
        return PlaylistDisplay();
    }
    return GoBack();
}

void PluginBrowserController::ToggleTimer(std::int32_t, std::int32_t)
{
    ++mCalls.mTimerToggles;
    mTimerRunning = !mTimerRunning;
}

} // namespace Kestova::WrapperLib
