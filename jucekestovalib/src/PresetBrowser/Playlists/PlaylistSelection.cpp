// The current and the cued item: selection by index, path, song and program change, next and
// previous steps over the song headers, the save of a modified entry before another one loads,
// and the names the views show.

#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;

namespace {

// Runs once per result row and appends it to the vector behind target. NULL columns become empty
// strings, so readers can use each text without a check.
int CollectRows(void* target, int columns, char** texts, char**)
{
    auto* rows = static_cast<std::vector<std::vector<std::string>>*>(target);
    std::vector<std::string> row;
    for (int i = 0; i < columns; ++i)
        row.emplace_back(texts[i] != nullptr ? texts[i] : "");
    rows->push_back(std::move(row));
    // Zero lets the query go on to its next row.
    return 0;
}

} // namespace

// Makes an item current, loading its preset unless selectOnly is set. It returns false for an
// index out of range or while another selection is running. An index of -1 clears the selection; a
// song header leaves the current item as it was, but the views are still told and the result is
// true.
bool PlaylistController::SelectItem(std::int32_t item, bool skipAutosave, bool selectOnly)
{
    if (item < -1 || item >= static_cast<std::int32_t>(mItems.size()) || mBusy)
        return false;
    // Stays set through the load and the view callbacks, so a view that answers by selecting again
    // is refused instead of recursing.
    mBusy = true;
    float bypass = 0.0f;
    // The autosave must come before mCurrentItem changes, because it writes to whatever entry is
    // current at that moment.
    if (GetPreference(kBypassAutosavePreference, bypass) && bypass != 1.0f && item != mCurrentItem && mCurrentItem != -1
        && !skipAutosave)
        AutosaveCurrentPreset();
    if (item == -1) {
        mCurrentItem = -1;
    } else if (!mItems[static_cast<std::size_t>(item)].mIsSongHeader) {
        if (selectOnly) {
            mCurrentItem = item;
        } else {
            // Read before the index moves. When both entries share one file, the current item
            // changes without a load or an undo step.
            const std::string from = GetCurrentItem().mFilePath;
            const std::string to = mItems[static_cast<std::size_t>(item)].mEntry.mFilePath;
            if (from != to && mPresetManager != nullptr)
                mPresetManager->BeginPresetUndoStep(0);
            mCurrentItem = item;
            // A load that never reached the loader leaves no undo step open behind it.
            if (from != to && !mBrowser->LoadPresetFile(0, to, true) && mPresetManager != nullptr)
                mPresetManager->CancelPresetUndoStep();
        }
    }
    ShowItem(mCurrentItem);
    // Loops over a copy, so a callback that changes mViews cannot invalidate the iteration.
    for (IView* view : std::vector<IView*>(mViews))
        view->OnCurrentItemChanged(mCurrentItem);
    mBusy = false;
    return true;
}

// Turns a song and a place within it into a flat index: with the song's header at item 3, position
// 1 is item 3 + 1 + 1 = 5.
bool PlaylistController::SelectItemInSong(std::int32_t song, std::int32_t position)
{
    if (song < 0 || song >= static_cast<std::int32_t>(mPlaylists.size()) || position < 0
        || position >= static_cast<std::int32_t>(mPlaylists[static_cast<std::size_t>(song)].mEntries.size()))
        return false;
    const std::int32_t header = HeaderOfSong(song);
    return header >= 0 && SelectItem(header + position + 1, false, false);
}

// The result tells whether the path was found, not whether SelectItem accepted the item.
bool PlaylistController::SelectItemByPath(const std::string& filePath, bool selectOnly)
{
    const std::int32_t item = FindItemByPath(filePath);
    if (item < 0)
        return false;
    SelectItem(item, false, selectOnly);
    return true;
}

// Counts entries from the song at mSongBase, starting at 0 and leaving out headers. With songs of
// 2 and 3 entries the headers are items 0 and 3. From song 0, program 2 starts at target 2, header
// 0 moves it to 3, header 3 now lies in range and moves it to 4, the second song's first entry.
bool PlaylistController::SelectItemByProgramChange(std::int32_t program)
{
    if (program < 0 || mSongBase >= static_cast<std::int32_t>(mPlaylists.size()))
        return false;
    if (mSongBase < 0)
        mSongBase = 0;
    const std::int32_t header = HeaderOfSong(mSongBase);
    if (header < 0)
        return false;
    std::int32_t target = header + program;
    // The songs must be visited in ascending order, because each step of target can bring the next
    // header into range.
    for (std::size_t song = 0; song < mPlaylists.size(); ++song) {
        const std::int32_t h = HeaderOfSong(static_cast<std::int32_t>(song));
        if (h >= header && h <= target)
            ++target;
    }
    // A program beyond the last entry selects nothing.
    if (target >= static_cast<std::int32_t>(mItems.size()))
        return false;
    SelectItem(target, false, false);
    return true;
}

// Steps over headers to the next entry: from the last entry of one song it reaches the first entry
// of the next song that has any. With no current item (-1) the search starts at item 0.
bool PlaylistController::SelectNextItem()
{
    for (std::int32_t i = mCurrentItem + 1; i < static_cast<std::int32_t>(mItems.size()); ++i) {
        if (mItems[static_cast<std::size_t>(i)].mIsSongHeader) {
            mCurrentItem = i;
            continue;
        }
        return SelectItem(i, false, false);
    }
    return false;
}

bool PlaylistController::SelectPreviousItem()
{
    // Item 0 has nothing before it, and -1 means there is no place to step back from.
    if (mCurrentItem <= 0)
        return false;
    for (std::int32_t i = mCurrentItem - 1; i >= 0; --i) {
        if (mItems[static_cast<std::size_t>(i)].mIsSongHeader) {
            mCurrentItem = i;
            continue;
        }
        return SelectItem(i, false, false);
    }
    return false;
}

// Accepts -1, which removes the cue; the views are told in that case too.
void PlaylistController::CueItem(std::int32_t item)
{
    if (item >= static_cast<std::int32_t>(mItems.size()))
        return;
    mCuedItem = item;
    for (IView* view : std::vector<IView*>(mViews))
        view->OnItemCued(item);
    // Skipped for -1, which ShowItem would read as a request for the current item.
    if (item >= 0)
        ShowItem(item);
}

void PlaylistController::CueNextSong()
{
    // Stops once the cue is at or behind the last song's header. Without a cue (-1) the search
    // begins at the first song.
    if (mItems.empty() || mPlaylists.empty() || mCuedItem >= HeaderOfSong(static_cast<std::int32_t>(mPlaylists.size()) - 1))
        return;
    const std::string cuedSong = GetCuedSongName();
    for (std::int32_t i = mCuedItem + 1; i < static_cast<std::int32_t>(mItems.size()); ++i) {
        const Item& item = mItems[static_cast<std::size_t>(i)];
        // Songs without entries are passed over, as there would be nothing to cue. If no song
        // qualifies, the cue stays where it is.
        if (item.mIsSongHeader && item.mPlaylist.mName != cuedSong && !item.mPlaylist.mEntries.empty()) {
            if (i + 1 < static_cast<std::int32_t>(mItems.size()) && !mItems[static_cast<std::size_t>(i + 1)].mIsSongHeader)
                CueItem(i + 1);
            return;
        }
    }
}

// Cues the first entry of the nearest earlier song that has entries. Unlike CueNextSong, it clears
// the cue when it finds none, because result is then still -1.
void PlaylistController::CuePreviousSong()
{
    if (mCuedItem <= 0)
        return;
    const std::string cuedSong = GetCuedSongName();
    std::int32_t result = -1;
    // The upper bound covers a cued index left beyond the end of a list that has since become
    // shorter.
    for (std::int32_t i = std::min<std::int32_t>(mCuedItem, static_cast<std::int32_t>(mItems.size())) - 1; i >= 0; --i) {
        const Item& item = mItems[static_cast<std::size_t>(i)];
        // Going backwards, the first header met is usually the cued song's own, and the name test
        // steps over it.
        if (item.mIsSongHeader && item.mPlaylist.mName != cuedSong && !item.mPlaylist.mEntries.empty()) {
            result = i + 1;
            break;
        }
    }
    CueItem(result);
}

// Does nothing without a cue or when the cue is on a header. The cue itself is not reset here.
void PlaylistController::LoadCuedItem()
{
    if (mCuedItem >= 0 && mCuedItem < static_cast<std::int32_t>(mItems.size())
        && !mItems[static_cast<std::size_t>(mCuedItem)].mIsSongHeader)
        SelectItem(mCuedItem, false, false);
}

std::string PlaylistController::GetCuedSongName() const
{
    const std::int32_t song = GetSongIndexOfItem(mCuedItem);
    return mCuedItem != -1 && song >= 0 && song < static_cast<std::int32_t>(mPlaylists.size())
               ? mPlaylists[static_cast<std::size_t>(song)].mName
               : std::string();
}

std::string PlaylistController::GetCuedItemLabel() const
{
    if (mCuedItem < 0 || mCuedItem >= static_cast<std::int32_t>(mItems.size())
        || mItems[static_cast<std::size_t>(mCuedItem)].mIsSongHeader)
        return {};
    const PlaylistEntry& entry = mItems[static_cast<std::size_t>(mCuedItem)].mEntry;
    // An entry named "Lead" at position 2 reads "2 - Lead".
    return std::to_string(entry.mPosition) + " - " + entry.mName;
}

// Takes -1 as the current item, and returns without telling the views if there is none.
void PlaylistController::ShowItem(std::int32_t item)
{
    if (item == -1)
        item = mCurrentItem;
    if (item < 0 || item >= static_cast<std::int32_t>(mItems.size()))
        return;
    for (IView* view : std::vector<IView*>(mViews))
        view->ShowItem(item);
}

// Writes the edited sound back into the current entry's preset file. Each early return leaves the
// modified flag as it was, so a failed read or write does not pass for a save.
void PlaylistController::AutosaveCurrentPreset()
{
    if (mPresetManager == nullptr || !mPresetManager->IsModified())
        return;
    const PlaylistEntry entry = GetCurrentItem();
    if (entry.mFilePath.empty())
        return;
    // Only the entry's own sound goes into its copy: a preset loaded from the library meanwhile
    // (the entry still current) is never written over it.
    const JuceKestovaLib::PresetDataId& edited = mPresetManager->GetEditedPresetId();
    if (edited.mPlaylistPreset == 0 || edited.mName != entry.mName)
        return;
    // The entry's copy takes the edited sound; its identity stays the copy's own.
    JuceKestovaLib::PresetData current;
    mPresetManager->GetCurrentPresetData(current);
    JuceKestovaLib::PresetData stored;
    // The stored file is read first because its identity and part data are put back into the
    // edited data before writing.
    if (!JuceKestovaLib::PresetData::ReadPresetFile(fs::u8path(entry.mFilePath), stored, false, false)) {
        LogError("internal", "Preset " + entry.mFilePath + " could not be read\n");
        return;
    }
    current.mId = stored.mId;
    current.mParts = stored.mParts;
    current.mPartChildren = stored.mPartChildren;
    if (!JuceKestovaLib::PresetData::WritePresetFile(fs::u8path(entry.mFilePath), current)) {
        LogError("internal", "Preset " + entry.mFilePath + " could not be written\n");
        return;
    }
    // Cleared only once the file has been written.
    mPresetManager->SetModified(false);
    // The copy is the concert's: the concert now holds a change to save.
    if (mProjectManager != nullptr)
        mProjectManager->SetModified(true);
}

void PlaylistController::SetBypassPlaylistPresetAutosave(bool on)
{
    SetPreference(kBypassAutosavePreference, on ? 1.0f : 0.0f);
}

// Gives a default entry when nothing or a header is current; callers recognise it by its empty
// mFilePath.
PlaylistController::PlaylistEntry PlaylistController::GetCurrentItem() const
{
    if (mCurrentItem < 0 || mCurrentItem >= static_cast<std::int32_t>(mItems.size())
        || mItems[static_cast<std::size_t>(mCurrentItem)].mIsSongHeader)
        return {};
    return mItems[static_cast<std::size_t>(mCurrentItem)].mEntry;
}

// Returns the song's name and the entry's file name. A header gives "No preset" as the second
// text, and no current item gives two empty strings.
std::pair<std::string, std::string> PlaylistController::GetCurrentItemNames() const
{
    if (mCurrentItem == -1)
        return {};
    const std::int32_t song = GetSongIndexOfItem(mCurrentItem);
    std::string songName;
    if (song >= 0 && song < static_cast<std::int32_t>(mPlaylists.size()))
        songName = mPlaylists[static_cast<std::size_t>(song)].mName;
    if (mCurrentItem < 0 || mCurrentItem >= static_cast<std::int32_t>(mItems.size())
        || mItems[static_cast<std::size_t>(mCurrentItem)].mIsSongHeader
        || mItems[static_cast<std::size_t>(mCurrentItem)].mEntry.mPosition < 0)
        return {songName, "No preset"};
    const PlaylistEntry entry = GetPlaylistEntry(song, mItems[static_cast<std::size_t>(mCurrentItem)].mEntry.mPosition);
    if (entry.mFilePath.empty())
        return {songName, ""};
    // Keeps what follows the last '/': "Songs/Intro/Lead" becomes "Lead", and a path without a
    // slash is returned whole.
    const std::size_t slash = entry.mFilePath.rfind('/');
    return {songName, slash == std::string::npos ? entry.mFilePath : entry.mFilePath.substr(slash + 1)};
}

// Walks back to the nearest header, then counts the headers before it. With headers at 0 and 3,
// item 5 finds header 3, one header precedes it, and the song is 1. A header counts as part of its
// own song.
std::int32_t PlaylistController::GetSongIndexOfItem(std::int32_t item) const
{
    if (item < 0 || item >= static_cast<std::int32_t>(mItems.size()))
        return -1;
    for (std::int32_t i = item; i >= 0; --i)
        if (mItems[static_cast<std::size_t>(i)].mIsSongHeader) {
            // The header's song index is its place among the headers.
            std::int32_t song = 0;
            for (std::int32_t j = 0; j < i; ++j)
                song += mItems[static_cast<std::size_t>(j)].mIsSongHeader ? 1 : 0;
            return song;
        }
    return -1;
}

// The inverse of GetSongIndexOfItem for headers: with headers at 0 and 3, song 1 gives item 3. A
// song that is negative or too large gives -1.
std::int32_t PlaylistController::HeaderOfSong(std::int32_t song) const
{
    std::int32_t seen = -1;
    // The && keeps seen from advancing on entries, so it numbers headers alone.
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].mIsSongHeader && ++seen == song)
            return static_cast<std::int32_t>(i);
    return -1;
}

const PlaylistController::Playlist& PlaylistController::GetPlaylist(std::int32_t song) const
{
    if (song >= 0 && song < static_cast<std::int32_t>(mPlaylists.size()))
        return mPlaylists[static_cast<std::size_t>(song)];
    LogError("gui", "[PlaylistController] Error : GetPlaylist() called with argument " + std::to_string(song)
                        + " when there is only " + std::to_string(mPlaylists.size()) + " playlists.\n");
    // A member is returned because the result is a reference and must outlive the call.
    return mEmptyPlaylist;
}

// Looks for the stored mPosition instead of indexing the vector, so gaps in the numbering do no
// harm; the first match wins.
PlaylistController::PlaylistEntry PlaylistController::GetPlaylistEntry(std::int32_t song, std::int32_t position) const
{
    if (song < 0 || song >= static_cast<std::int32_t>(mPlaylists.size()))
        return {};
    for (const PlaylistEntry& entry : mPlaylists[static_cast<std::size_t>(song)].mEntries)
        if (entry.mPosition == position)
            return entry;
    return {};
}

// Reads the song's entries from the database, not from mPlaylists, in ascending order of their
// stored position. A song without a key gives an empty list.
std::vector<PlaylistController::PlaylistEntry> PlaylistController::GetPlaylistEntries(std::int32_t storedIndex)
{
    std::vector<PlaylistEntry> entries;
    entries.reserve(static_cast<std::size_t>(GetMaxPresetsPerPlaylist()));
    const std::string key = PlaylistKey(storedIndex);
    if (key.empty())
        return entries;
    std::vector<std::vector<std::string>> rows;
    mDatabase.execute("SELECT Preset_Playlists.idx, Preset_Id.name, Preset_Id.file_path FROM Preset_Playlists, Preset_Id "
                      "WHERE Preset_Id.key_id = Preset_Playlists.preset_key AND Preset_Playlists.playlist_key = ? "
                      "ORDER BY Preset_Playlists.idx ASC",
                      {key}, &CollectRows, &rows);
    for (const auto& row : rows) {
        PlaylistEntry entry;
        // The columns follow the order of the SELECT: position, name, path. A NULL position
        // arrives as an empty string, which atoi turns into 0.
        entry.mPosition = std::atoi(row[0].c_str());
        entry.mName = row[1];
        entry.mFilePath = row[2];
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace Kestova::WrapperLib
