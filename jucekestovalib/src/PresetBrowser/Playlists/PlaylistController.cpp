/*
 * Edits the ordered list of songs by changing database rows first and then rebuilding the
 * in-memory lists from them. The small helpers at the top turn query results into strings and
 * numbers, and QueryRows, QueryValue and Execute carry the statements to the controller's own
 * connection. Creating, renaming, annotating, deleting and moving a song check their input, shift
 * the idx values so that they stay a gapless run from 0, and finish in QueryPlaylists. That reload
 * fills mPlaylists and the flat mItems, writes the playlist file and notifies the views, so
 * positions a caller held before an edit may name other songs afterwards. Folder removal goes
 * through RemoveTreeInside, which confines it to a parent folder.
 */
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/Project/ProjectManager.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;
using JuceKestovaLib::SqlValues;

namespace {

// Row callback for Database::execute: target is the vector that QueryRows passes along, and one
// inner vector is appended per row, in column order. A NULL column becomes an empty string, so
// callers cannot tell NULL from empty text.
int CollectRows(void* target, int columns, char** texts, char**)
{
    auto* rows = static_cast<std::vector<std::vector<std::string>>*>(target);
    std::vector<std::string> row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i)
        row.emplace_back(texts[i] != nullptr ? texts[i] : "");
    rows->push_back(std::move(row));
    return 0;
}

// The leading decimal number of a text (0 when there is none).
std::int32_t LeadingNumber(const std::string& text)
{
    // Parsing stops at the first character that is not a digit: "12abc" gives 12, "-7" gives -7,
    // and "abc" or a leading blank gives 0.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // The cap is applied after every digit, so the 64-bit intermediate cannot overflow however
    // long the text is; anything larger ends as 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), 0x7fffffff);
    return static_cast<std::int32_t>(negative ? -value : value);
}

// "Song (2)" -> "Song"; a name without a counter suffix comes back whole.
std::string BaseOfCounterName(const std::string& name)
{
    // Five characters is the shortest name with a counter, as in "A (1)".
    if (name.size() < 5 || name.back() != ')')
        return name;
    const std::size_t open = name.rfind('(');
    // Requires at least one character before the blank and at least one digit between the
    // brackets. For "Song (2)" open is 5 and the size 8, so 7 > 7 is false and the name goes on;
    // for "Song ()" the size is 7, 7 > 6 holds and the name comes back whole.
    if (open == std::string::npos || open < 2 || open + 2 > name.size() - 1 || name[open - 1] != ' ')
        return name;
    for (std::size_t i = open + 1; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    // Cuts the blank along with the bracket: open is 5 for "Song (2)", so the first 4 characters
    // remain.
    return name.substr(0, open - 1);
}

} // namespace

PlaylistController::PlaylistController(const std::string& databasePath, IPresetManager* presetManager,
                                       PluginBrowserController* browser, const fs::path& playlistFolder)
    : mPresetManager(presetManager), mBrowser(browser), mDatabase(databasePath)
{
    mDatabase.SetBusyTimeout(1000);
    if (mBrowser == nullptr)
        throw std::runtime_error("Creating a PlaylistController without a PresetBrowserController is not allowed !");
    std::error_code error;
    const fs::path user = playlistFolder.parent_path();
    // Creates one missing level above the playlist folder, since create_directory does not build a
    // whole chain. These calls take no error code, so a failure leaves the constructor as a
    // filesystem_error.
    if (!user.empty() && !fs::exists(user, error))
        fs::create_directory(user);
    if (!fs::exists(playlistFolder, error))
        fs::create_directory(playlistFolder);
    // The stored paths of the copies are canonical: the folder is too, so paths built from it
    // compare equal with the rows.
    mPlaylistFolder = fs::weakly_canonical(playlistFolder, error);
    // When the path cannot be resolved, the folder is used as it was given.
    if (error)
        mPlaylistFolder = playlistFolder;
    mPlaylistXmlFilePath = mPlaylistFolder / kPlaylistFileName;
}

PlaylistController::~PlaylistController()
{
    // The removal task must have ended before the members go, and before the views are told.
    WaitForDeletionTask();
    // Loops over a copy, because a view may answer by calling RemoveView, which would invalidate
    // iterators into mViews.
    for (IView* view : std::vector<IView*>(mViews))
        view->OnControllerGone();
    mViews.clear();
}

void PlaylistController::WaitForDeletionTask()
{
    // A future that never received a task is not valid, and waiting on it is undefined. wait()
    // leaves the future valid, so this can be called repeatedly.
    if (mDeletionTask.valid())
        mDeletionTask.wait();
}

// ---- Statements ---------------------------------------------------------------------------------

bool PlaylistController::QueryValue(const std::string& sql, const SqlValues& values, std::string& value)
{
    bool ok = false;
    const auto rows = QueryRows(sql, values, &ok);
    // The value is overwritten even when the statement failed, so callers look at the return value
    // to tell an empty result from an error.
    value = rows.empty() || rows.back().empty() ? std::string() : rows.back().front();
    return ok;
}

std::vector<std::vector<std::string>> PlaylistController::QueryRows(const std::string& sql, const SqlValues& values,
                                                                    bool* ok)
{
    // Rows collected before an error are still returned; ok is what reports the failure, and a
    // caller that passes no pointer sees just the rows.
    std::vector<std::vector<std::string>> rows;
    const int result = mDatabase.execute(sql, values, &CollectRows, &rows);
    if (ok != nullptr)
        *ok = result == 0;
    return rows;
}

int PlaylistController::Execute(const std::string& sql, const SqlValues& values)
{
    return mDatabase.execute(sql, values);
}

// Translates a position into the row's key_id. The key stays the same while idx values shift, so
// edits fetch it before renumbering. An empty result means that no such song exists or that the
// query failed.
std::string PlaylistController::PlaylistKey(std::int32_t index)
{
    std::string key;
    QueryValue("SELECT key_id FROM Playlists WHERE idx = ? AND instrument_id = ?",
               {std::int64_t{index}, mInstrumentId}, key);
    return key;
}

// The flag separates a failed query from an instrument without songs, as both return 0.
std::int32_t PlaylistController::CountPlaylists(bool& ok)
{
    std::string count;
    ok = QueryValue("SELECT COUNT(key_id) FROM Playlists WHERE instrument_id = ?", {mInstrumentId}, count);
    return ok ? LeadingNumber(count) : 0;
}

fs::path PlaylistController::SongFolder(const std::string& name) const
{
    // Names are held as UTF-8, so u8path keeps them from being read in the platform's narrow
    // encoding.
    return mPlaylistFolder / fs::u8path(name);
}

std::string PlaylistController::StoredPath(const fs::path& path)
{
    return JuceKestovaLib::NormalizePresetPath(path.string());
}

bool PlaylistController::RemoveTreeInside(const fs::path& target) const
{
    return RemoveTreeInside(mPlaylistFolder, target);
}

bool PlaylistController::RemoveTreeInside(const fs::path& parent, const fs::path& target) const
{
    // Folder names come from the database and from files: a name that climbs out, or a link
    // that leads elsewhere, must never take anything outside the parent with it.
    std::error_code error;
    const fs::path base = fs::weakly_canonical(parent, error);
    if (error)
        return false;
    // Resolves the parent alone and appends the last name unresolved, so a target that is itself a
    // link is judged by where the link lies, and remove_all deletes the link rather than what it
    // points to.
    const fs::path where = fs::weakly_canonical(target.parent_path(), error) / target.filename();
    if (error || target.filename().empty() || target.filename() == "." || target.filename() == "..")
        return false;
    // With base /a/lists and target /a/lists/../x, the parent resolves to /a, where becomes /a/x
    // and relative is ../x, which is refused. An empty result means that no relative path exists,
    // for instance on another drive, and "." is the parent folder itself.
    const fs::path relative = where.lexically_relative(base);
    if (relative.empty() || *relative.begin() == ".." || relative == ".") {
        LogError("internal", "Refused to remove " + where.string() + ": it does not lie inside " + base.string() + "\n");
        return false;
    }
    // symlink_status does not follow links, so a link whose destination is gone still counts as
    // present. A target that does not exist returns false without a log entry.
    if (!fs::exists(fs::symlink_status(where, error)))
        return false;
    fs::remove_all(where, error);
    if (error)
        LogWarning("internal", error.message() + "\n");
    return !error;
}

// Returns false without a preset manager and leaves value as the caller set it.
bool PlaylistController::GetPreference(const std::string& name, float& value) const
{
    return mPresetManager != nullptr && mPresetManager->GetPreferenceValue(name, value);
}

void PlaylistController::SetPreference(const std::string& name, float value)
{
    if (mPresetManager != nullptr)
        mPresetManager->SetPreferenceValue(name, value, false);
}

// ---- Reload ---------------------------------------------------------------------------------------

void PlaylistController::QueryPlaylists()
{
    // While either flag is set the call returns at once, leaving lists, file and views as they
    // are.
    if (mBusy || mLoading)
        return;
    // Must be read before the lists are cleared below, as the current index has no meaning in the
    // new list.
    const std::string currentPath = GetCurrentItem().mFilePath;
    mItems.clear();
    mPlaylists.clear();
    for (const auto& row : QueryRows("SELECT idx, name, notes FROM Playlists WHERE instrument_id = ? ORDER BY idx ASC",
                                     {mInstrumentId})) {
        Playlist playlist;
        // Columns follow the order of the SELECT: idx, name, notes.
        playlist.mIndex = LeadingNumber(row[0]);
        playlist.mName = row[1];
        playlist.mNotes = row[2];
        mPlaylists.push_back(std::move(playlist));
    }
    for (Playlist& playlist : mPlaylists) {
        // Entries without a path or a name stay out of the lists, while their rows remain in the
        // database.
        for (PlaylistEntry& entry : GetPlaylistEntries(playlist.mIndex))
            if (!entry.mFilePath.empty() && !entry.mName.empty())
                playlist.mEntries.push_back(std::move(entry));
        // The header holds a copy of its song, so it is built after the song's entries are filled
        // in. Two songs with 2 and 1 entries give items 0 (header), 1, 2, 3 (header) and 4, and
        // GetEntryCount then yields 5 - 2 = 3.
        Item header;
        header.mIsSongHeader = true;
        header.mPlaylist = playlist;
        mItems.push_back(std::move(header));
        for (const PlaylistEntry& entry : playlist.mEntries) {
            Item item;
            item.mEntry = entry;
            mItems.push_back(std::move(item));
        }
    }
    // SaveToFile stands first so that the file is written whatever the other conditions say; the
    // project is marked modified only after a successful write.
    if (SaveToFile() && mProjectManager != nullptr && !mReadingFile)
        mProjectManager->SetModified(true);
    // Item indexes changed: the old index would name another item of the new list, so the views
    // rebuild with no current item, and the current entry is then found again by its file, without
    // loading it (a reload would put the entry's stored copy over the sound being played and edited).
    mCurrentItem = -1;
    // A view may add or remove views while it rebuilds, so the loop runs over a copy.
    for (IView* view : std::vector<IView*>(mViews))
        view->OnPlaylistsChanged();
    SelectItemByPath(currentPath, true);
}

std::int32_t PlaylistController::FindItemByPath(const std::string& filePath) const
{
    if (filePath.empty())
        return -1;
    // Compares the text exactly and returns the first match, so the path must have the same form
    // as the stored one. Headers are skipped because they have no file.
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (!mItems[i].mIsSongHeader && mItems[i].mEntry.mFilePath == filePath)
            return static_cast<std::int32_t>(i);
    return -1;
}

// ---- Songs ------------------------------------------------------------------------------------------

bool PlaylistController::CreatePlaylist(const std::string& name, std::int32_t position, bool makeUnique)
{
    if (!JuceKestovaLib::IsValidFileName(name))
        return false;
    bool ok = false;
    const std::int32_t count = CountPlaylists(ok);
    if (!ok)
        return false;
    // A limit of zero or less, such as the default -1, means no limit.
    if (GetMaxPlaylists() > 0 && count >= GetMaxPlaylists())
        return false;
    // With 3 songs, positions -1 and 7 both become 3, which appends.
    if (position < 0 || position >= count)
        position = count;
    const std::string chosen = makeUnique ? MakeUniquePlaylistName(name) : name;
    std::string same;
    // The name is checked even after it was made unique, since MakeUniquePlaylistName also returns
    // a candidate when its query fails, and an empty one for an invalid name. The count is
    // compared as text.
    if (chosen.empty()
        || !QueryValue("SELECT COUNT(key_id) FROM Playlists WHERE lower(name) = lower(?) AND instrument_id = ?",
                       {chosen, mInstrumentId}, same)
        || same != "0")
        return false;
    // Opens a gap before the insert: with 3 songs and position 1, rows 1 and 2 become 2 and 3 and
    // the new song takes 1. Appending needs no shift.
    if (position < count)
        Execute("UPDATE Playlists SET idx = idx + 1 WHERE idx >= ? AND instrument_id = ?",
                {std::int64_t{position}, mInstrumentId});
    Execute("INSERT INTO Playlists (name, idx, instrument_id) VALUES (?, ?, ?)",
            {chosen, std::int64_t{position}, mInstrumentId});
    std::error_code error;
    fs::create_directories(SongFolder(chosen), error);
    QueryPlaylists();
    return true;
}

std::string PlaylistController::MakeUniquePlaylistName(const std::string& name)
{
    if (!JuceKestovaLib::IsValidFileName(name))
        return {};
    // Counting restarts from the bare name, which avoids results such as "Song (2) (1)". If "Song"
    // and "Song (1)" are taken, asking for "Song (2)" tries those two first and then returns "Song
    // (2)" if it is free; if "Song" is free, that is returned.
    const std::string base = BaseOfCounterName(name);
    std::string candidate = base;
    for (int n = 1;; ++n) {
        std::string key;
        // A failed query ends the search too; otherwise a lasting database error would keep the
        // loop running.
        if (!QueryValue("SELECT key_id FROM Playlists WHERE lower(name) = lower(?) AND instrument_id = ?",
                        {candidate, mInstrumentId}, key)
            || key.empty())
            return candidate;
        candidate = base + " (" + std::to_string(n) + ")";
    }
}

bool PlaylistController::CreateNewPlaylist()
{
    // The second song created this way becomes "Untitled Song (1)" with the default song word.
    return CreatePlaylist("Untitled " + GetSongWord(false), static_cast<std::int32_t>(mPlaylists.size()), true);
}

bool PlaylistController::RenamePlaylist(std::int32_t index, const std::string& newName)
{
    if (index < 0 || index >= static_cast<std::int32_t>(mPlaylists.size()) || !JuceKestovaLib::IsValidFileName(newName))
        return false;
    std::string oldName;
    if (!QueryValue("SELECT name FROM Playlists WHERE idx = ? AND instrument_id = ?", {std::int64_t{index}, mInstrumentId},
                    oldName)
        || oldName == newName)
        return false;
    // Ignores letter case and counts the song's own row as well, so a new name that differs from
    // the old one just in case is refused.
    std::string same;
    if (!QueryValue("SELECT COUNT(key_id) FROM Playlists WHERE lower(name) = lower(?) AND instrument_id = ?",
                    {newName, mInstrumentId}, same)
        || same != "0")
        return false;
    const std::string key = PlaylistKey(index);
    if (key.empty())
        return false;

    // The folder moves first and the row only once it has: a failed copy leaves the song as it
    // was (old name, old folder), never a row whose copies are gone.
    const fs::path oldFolder = SongFolder(oldName);
    const fs::path newFolder = SongFolder(newName);
    const fs::path temporary = mPlaylistFolder / "__TMP__";
    try {
        std::error_code error;
        // CopyDirectory needs a destination that does not exist, so leftovers of an earlier run
        // are cleared here, and the same is done for the new folder below.
        RemoveTreeInside(temporary);
        if (fs::exists(oldFolder, error))
            CopyDirectory(oldFolder, temporary);
        else
            fs::create_directory(temporary);
        RemoveTreeInside(newFolder);
        CopyDirectory(temporary, newFolder);
    } catch (const std::exception& exception) {
        LogWarning("internal", std::string("There was an error on copy file while renaming the playlist (") + exception.what()
                                   + "). The playlist may be corrupted.\n");
        std::error_code ignored;
        // The old folder is not removed until both copies have succeeded, so when it exists the
        // partial new folder can be discarded.
        if (fs::exists(oldFolder, ignored))
            RemoveTreeInside(newFolder);
        RemoveTreeInside(temporary);
        return false;
    }
    RemoveTreeInside(oldFolder);
    RemoveTreeInside(temporary);
    Execute("UPDATE Playlists SET name = ? WHERE key_id = ?", {newName, key});
    // The closing slash limits the prefix to this one folder: without it, "Song" would also match
    // paths below "Song 2".
    const std::string oldPrefix = StoredPath(oldFolder) + "/";
    const std::string newPrefix = StoredPath(newFolder) + "/";
    // Only the paths that begin with the old folder change (replace() would also touch a path
    // that holds it further in).
    Execute("UPDATE Preset_Id SET file_path = ? || substr(file_path, ?) WHERE substr(file_path, 1, ?) = ?",
            {newPrefix, std::int64_t(oldPrefix.size() + 1), std::int64_t(oldPrefix.size()), oldPrefix});
    QueryPlaylists();
    return true;
}

bool PlaylistController::SetPlaylistNotes(std::int32_t index, const std::string& notes)
{
    if (index < 0)
        return false;
    // Checks the index against the database rather than mPlaylists; since idx values run from 0
    // without gaps, any index below the count names a row.
    bool ok = false;
    const std::int32_t count = CountPlaylists(ok);
    if (!ok || index >= count)
        return false;
    Execute("UPDATE Playlists SET notes = ? WHERE idx = ? AND instrument_id = ?",
            {notes, std::int64_t{index}, mInstrumentId});
    QueryPlaylists();
    return true;
}

void PlaylistController::DeletePlaylists(std::vector<std::int32_t>& indexes)
{
    // Works from the highest index down, because each deletion lowers the songs above it. For {1,
    // 3, 3} the order is 3, then 1: removing 3 turns 4 into 3 and leaves 1 in place. The caller's
    // vector is itself reordered.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    // unique drops just neighbouring duplicates, hence the sort before it. A repeated index would
    // otherwise hit the song that moved into the freed place.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (const std::int32_t index : indexes) {
        const std::string key = PlaylistKey(index);
        if (!key.empty()) {
            JuceKestovaLib::Database::Transaction transaction(mDatabase);
            // The preset keys are collected before the link rows go, because those rows are the
            // sole record used here of which copies belong to the song.
            std::vector<std::string> presetKeys;
            for (const auto& row : QueryRows("SELECT preset_key FROM Preset_Playlists WHERE playlist_key = ?", {key}))
                presetKeys.push_back(row[0]);
            Execute("DELETE FROM Preset_Playlists WHERE playlist_key = ?", {key});
            for (const std::string& presetKey : presetKeys) {
                Execute("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {presetKey});
                Execute("DELETE FROM Preset_Tags WHERE preset_key = ?", {presetKey});
                Execute("DELETE FROM Preset_Metadata WHERE preset_key = ?", {presetKey});
                Execute("DELETE FROM Preset_Id WHERE key_id = ?", {presetKey});
            }
            Execute("DELETE FROM Playlists WHERE key_id = ?", {key});
            // The deleted row is already gone, so >= affects the following songs alone and closes
            // the gap.
            Execute("UPDATE Playlists SET idx = idx - 1 WHERE idx >= ? AND instrument_id = ?",
                    {std::int64_t{index}, mInstrumentId});
            transaction.Commit();
        }
        // mPlaylists and mItems still show the state before the first deletion, since the reload
        // comes after the loop; the original index therefore still finds the right header and
        // folder name.
        if (index >= 0 && index < static_cast<std::int32_t>(mPlaylists.size())) {
            const std::int32_t header = HeaderOfSong(index);
            if (header >= 0 && JuceKestovaLib::IsValidFileName(mItems[static_cast<std::size_t>(header)].mPlaylist.mName))
                RemoveTreeInside(SongFolder(mItems[static_cast<std::size_t>(header)].mPlaylist.mName));
        }
    }
    QueryPlaylists();
}

void PlaylistController::MovePlaylist(std::int32_t from, std::int32_t to)
{
    const auto count = static_cast<std::int32_t>(mPlaylists.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    // Taken before the shift: afterwards a neighbour has the same idx as the moved song, and only
    // the key tells them apart.
    const std::string key = PlaylistKey(from);
    if (key.empty())
        return;
    // Moving 1 to 3 turns rows 2 and 3 into 1 and 2; moving 3 to 1 turns rows 1 and 2 into 2 and
    // 3. The moved row is outside both ranges and gets its place last.
    if (from < to)
        Execute("UPDATE Playlists SET idx = idx - 1 WHERE idx > ? AND idx <= ? AND instrument_id = ?",
                {std::int64_t{from}, std::int64_t{to}, mInstrumentId});
    else
        Execute("UPDATE Playlists SET idx = idx + 1 WHERE idx >= ? AND idx < ? AND instrument_id = ?",
                {std::int64_t{to}, std::int64_t{from}, mInstrumentId});
    Execute("UPDATE Playlists SET idx = ? WHERE key_id = ?", {std::int64_t{to}, key});
    QueryPlaylists();
}

void PlaylistController::AddView(IView* view)
{
    // Null and already registered views are ignored, so a view is notified once per change. The
    // pointers are not owned: a view has to call RemoveView before it is destroyed.
    if (view != nullptr && std::find(mViews.begin(), mViews.end(), view) == mViews.end())
        mViews.push_back(view);
}

void PlaylistController::RemoveView(IView* view)
{
    mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
}

void PlaylistController::SetCurrentBank(std::int32_t bank)
{
    // A bank out of range leaves the previous choice in place. Until a valid one is set, mSongBase
    // may be -1, which GetCurrentBank reports as 0.
    if (bank >= 0 && bank < GetBankCount())
        mSongBase = bank;
}

} // namespace Kestova::WrapperLib
