// The entries of the songs and their preset copies: adding, replacing, moving, renaming and
// removing; the folder copy and the random folder names.

#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;
using JuceKestovaLib::PresetData;
using JuceKestovaLib::PresetDataId;

namespace {

// A preset whose instrument id equals this value carries parts, and AddPresetsToPlaylist then
// adjusts the identity of each part as well.
constexpr std::int32_t kMultiInstrumentHost = 60;

// A number read back from the database; text that is not one counts as 0.
std::int32_t ToInt(const std::string& text)
{
    // std::stol reads the leading number and ignores what follows, so "12" and "12 x" both give
    // 12. Empty text, or a number too large for long, throws and ends up as 0.
    try {
        return static_cast<std::int32_t>(std::stol(text));
    } catch (const std::exception&) {
        return 0;
    }
}

void LogInternal(const std::string& message)
{
    LogError("internal", message + "\n");
}

// The folder of an entry's copy: three levels above its file (copy folder / "User" / pack / name).
fs::path CopyFolderOf(const fs::path& file)
{
    // Example: for P/Song/ab12/User/Pack/Bell the three steps give P/Song/ab12/User/Pack, then
    // P/Song/ab12/User, then P/Song/ab12. The depth has to match the path built in
    // AddPresetsToPlaylist.
    return file.parent_path().parent_path().parent_path();
}

} // namespace

// Copies a whole folder tree and reports every failure by throwing. The destination must not exist
// yet, but its parent must, because one level is created. A throw in the middle leaves what was
// copied so far in place.
void CopyDirectory(const fs::path& source, const fs::path& destination)
{
    std::error_code error;
    if (!fs::exists(source, error) || !fs::is_directory(source, error))
        throw std::runtime_error("Source directory " + source.string() + " does not exist or is not a directory");
    // symlink_status looks at the link itself, so a link whose target is gone also counts as
    // existing and is refused.
    if (fs::exists(fs::symlink_status(destination, error)))
        throw std::runtime_error("Destination directory " + destination.string() + " already exists or is not empty");
    // create_directory returns false without an error when the folder is already there, so one
    // that appeared since the check above is refused too.
    if (!fs::create_directory(destination, error) || error)
        throw std::runtime_error("Cannot create destination directory " + destination.string());
    // The iterator yields a folder before its contents, so the parent of each file already exists
    // in the destination when the file is copied.
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        // Example: for source S/ab12, the entry S/ab12/User/Pack gives User/Pack, which is then
        // appended to the destination.
        const fs::path relative = it->path().lexically_relative(source);
        const fs::path target = destination / relative;
        // is_directory follows the link while is_symlink does not, so both are true for a link to
        // a folder. The iterator does not descend into such links, and without this stop the copy
        // would hold an empty folder in its place.
        if (it->is_symlink() && it->is_directory())
            throw std::runtime_error("Link to a folder " + it->path().string() + " is not copied");
        if (it->is_directory()) {
            if (!fs::exists(target))
                fs::create_directory(target);
        } else {
            // With the option none, a target file that already exists is an error and throws;
            // nothing is overwritten.
            fs::copy_file(it->path(), target, fs::copy_options::none);
        }
    }
}

// Each '%' of the pattern becomes one random hex digit and other characters stay, so "a%%" may
// give "a3f". Ten of them allow 16^10 names, but uniqueness is not promised: callers test for an
// existing folder and draw again.
std::string GenerateRandomHexId(const std::string& pattern)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::mt19937 generator(device());
    std::string result = pattern;
    for (char& c : result)
        if (c == '%')
            c = kDigits[generator() % 16];
    return result;
}

// Turns the identity of a source preset into that of a song's own copy. It works on the identity
// in memory; the file is written later by the caller.
void PlaylistController::AdjustCopyIdentity(PresetDataId& id) const
{
    auto adjust = [](PresetDataId& identity) {
        identity.mIsFactory = false;
        if (identity.mPackName == "Factory")
            identity.mPackName = "User";
        identity.mPlaylistPreset = 1;
        identity.mPlaylistPresetMappingInitialized = false;
    };
    // The original names have to be taken before adjust runs, which clears the factory flag and
    // renames the pack. A factory preset "Bell" of pack "Factory" ends in pack "User" with the
    // originals "Factory" and "Bell". One that is not factory keeps whatever originals it already
    // had.
    if (id.mIsFactory) {
        id.mOriginalPackName = id.mPackName;
        id.mOriginalPresetName = id.mName;
    }
    adjust(id);
    id.mComment.clear();
}

// Writes a separate copy of each preset into the song's folder, registers it and links it to the
// song. A negative playlist means the last song; a negative position, or one behind the end, means
// append. The size limit refuses the whole batch, while a failure with one preset skips that one
// and goes on.
void PlaylistController::AddPresetsToPlaylist(const std::vector<PresetData>& presets, std::int32_t playlist,
                                              std::int32_t position)
{
    if (playlist < 0)
        playlist = static_cast<std::int32_t>(mPlaylists.size()) - 1;
    const std::string key = PlaylistKey(playlist);
    if (key.empty() || playlist >= static_cast<std::int32_t>(mPlaylists.size())) {
        LogInternal("Could not find playlist with index " + std::to_string(playlist) + " in database.");
        return;
    }
    const std::string name = mPlaylists[static_cast<std::size_t>(playlist)].mName;
    // Positions count from 0, so max(idx) + 1 is both the first free position and, as long as
    // there are no gaps, the number of entries. A song without entries has no maximum, and the
    // CASE turns that into 0.
    std::string next;
    if (!QueryValue("SELECT (CASE WHEN max(idx) + 1 IS NOT NULL THEN max(idx) + 1 ELSE 0 END) FROM Preset_Playlists "
                    "WHERE playlist_key = ?",
                    {key}, next)
        || next.empty()) {
        LogInternal("Could not find playlist preset indexes for playlist " + name + " in database.");
        return;
    }
    const auto nextPosition = ToInt(next);
    // In a song of three entries, -1 and 7 both become 3, the place behind the last one.
    if (position < 0 || position > nextPosition)
        position = nextPosition;
    // Checked before any file is written. With a limit of 10 and 8 entries present, two presets
    // fit and three are refused together.
    if (GetMaxPresetsPerPlaylist() < static_cast<std::int32_t>(presets.size()) + nextPosition) {
        LogInternal("Presets could not be inserted into playlist " + name
                    + " because it would exceed the maximum number of presets inside a playlist");
        return;
    }
    const fs::path songFolder = SongFolder(name);
    // The current item is not shifted here: the reload below reads the current entry's file from
    // the list as it was before the additions and selects that file again in the new list (each
    // copy has a folder of its own, so no added entry shares it). An index moved beforehand would
    // name another entry of the old list, and the current preset would be lost or swapped.
    for (const PresetData& source : presets) {
        // The changes are made on a copy, so the caller's presets keep their identity.
        PresetData copy = source;
        AdjustCopyIdentity(copy.mId);
        // The parts get the same flags and pack name as the main identity, but their original
        // names are not recorded and their comments stay.
        if (copy.mId.mInstrumentId == kMultiInstrumentHost)
            for (PresetDataId& part : copy.mParts) {
                part.mIsFactory = false;
                if (part.mPackName == "Factory")
                    part.mPackName = "User";
                part.mPlaylistPreset = 1;
                part.mPlaylistPresetMappingInitialized = false;
            }
        // Both names become components of the file path below, so they are checked before a folder
        // is made for them.
        if (!JuceKestovaLib::IsValidFileName(copy.mId.mName) || !JuceKestovaLib::IsValidFileName(copy.mId.mPackName)) {
            LogInternal("Preset " + copy.mId.mName + " could not be written");
            continue;
        }
        fs::path copyFolder;
        std::error_code error;
        // Repeats until the name is unused in this song's folder, which gives each copy a folder
        // of its own even if the same preset is added twice.
        do
            copyFolder = songFolder / GenerateRandomHexId("%%%%%%%%%%");
        while (fs::exists(copyFolder, error));
        // The "User" level is fixed, whatever the pack is called. CopyFolderOf, IsSongCopyFile and
        // SaveToFile count on exactly these levels below the song folder.
        const fs::path path = copyFolder / "User" / fs::u8path(copy.mId.mPackName) / fs::u8path(copy.mId.mName);
        fs::create_directories(path.parent_path(), error);
        if (error || !PresetData::WritePresetFile(path, copy)) {
            LogInternal("Preset " + path.string() + " could not be written");
            continue;
        }
        // The file is on disk before its row is made, and the row before the link to the song,
        // because the link needs the key returned here. A negative key means failure.
        const std::int64_t presetKey = mBrowser->addPresetFromFile(copy.mId, StoredPath(path), 0, true, true);
        if (presetKey < 0) {
            LogInternal("Preset " + path.string() + " was written but could not be added to database");
            continue;
        }
        // Opens a gap for the new entry. Adding at 1 to entries 0, 1, 2 moves the last two to 2
        // and 3 and leaves 1 free; when appending, no row matches.
        if (Execute("UPDATE Preset_Playlists SET idx = idx + 1 WHERE idx >= ? AND playlist_key = ?",
                    {std::int64_t{position}, key})
            != 0) {
            LogInternal("Preset " + path.string()
                        + " was written but could not be added to playlist database (index shifting failed)");
            continue;
        }
        if (Execute("INSERT INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, ?, ?)",
                    {presetKey, key, std::int64_t{position}})
            != 0) {
            LogInternal("Preset " + path.string() + " was written but could not be added to playlist database");
            continue;
        }
        // Reached after a successful insert, so the next preset lands right behind this one and
        // the batch keeps its order.
        ++position;
    }
    // One reload after the whole batch brings the lists in memory up to date with the rows.
    QueryPlaylists();
}

// Reads the files and hands the readable ones on as one batch in the given order. Files that
// cannot be read are logged and left out, so they do not count towards the song's limit.
void PlaylistController::DropInConcert(const std::vector<std::string>& filePaths, std::int32_t playlist,
                                       std::int32_t position)
{
    std::vector<PresetData> presets;
    for (const std::string& path : filePaths) {
        PresetData preset;
        if (!PresetData::ReadPresetFile(fs::u8path(path), preset, true, true)) {
            LogInternal("Preset " + path + " could not be read");
            continue;
        }
        if (mPresetManager != nullptr)
            mPresetManager->CountUsage("Preset", "[DropInConcert] " + preset.mId.GetDisplayName());
        presets.push_back(std::move(preset));
    }
    AddPresetsToPlaylist(presets, playlist, position);
}

// Works by removing the old entry and adding the new preset at the same position. An unknown entry
// or a preset without name or pack is turned down before anything changes.
bool PlaylistController::ReplacePresetInPlaylist(std::int32_t playlist, std::int32_t position, const PresetData& preset)
{
    // Has to be saved first: removing the entry sets mCurrentItem to -1 if it is the current one,
    // and both calls below reload the lists.
    const std::int32_t remembered = mCurrentItem;
    const PlaylistEntry entry = GetPlaylistEntry(playlist, position);
    if (entry.mFilePath.empty() || preset.mId.mName.empty() || preset.mId.mPackName.empty())
        return false;
    // Removing first makes room, so a full song can still have an entry replaced. For position 2
    // of five, entries 3 and 4 drop to 2 and 3, and the addition pushes them back to 3 and 4.
    RemovePresetsFromDatabase({entry.mFilePath});
    AddPresetsToPlaylist({preset}, playlist, position);
    mCurrentItem = -1;
    SelectItem(remembered, false, false);
    return true;
}

// Within one song this only renumbers rows. Between songs the copy folder moves as well, since a
// copy lives below the folder of its song, and the stored file path has to follow.
void PlaylistController::MoveEntry(std::int32_t fromPlaylist, std::int32_t fromPosition, std::int32_t toPlaylist,
                                   std::int32_t toPosition)
{
    const std::string sourceKey = PlaylistKey(fromPlaylist);
    const std::string destinationKey = fromPlaylist == toPlaylist ? sourceKey : PlaylistKey(toPlaylist);
    if (sourceKey.empty() || destinationKey.empty())
        return;
    std::string next;
    if (!QueryValue("SELECT CASE WHEN max(idx + 1) IS NOT NULL THEN max(idx + 1) ELSE 0 END FROM Preset_Playlists "
                    "WHERE playlist_key = ?",
                    {destinationKey}, next)
        || next.empty())
        return;
    const bool samePlaylist = sourceKey == destinationKey;
    // The highest allowed target. For a song of four entries, a move inside it can reach 3, the
    // last place taken, while an entry from another song can go to 4, behind the end.
    const std::int32_t highest = ToInt(next) - (samePlaylist ? 1 : 0);
    if (toPosition < 0 || toPosition > highest)
        toPosition = highest;
    // The row's own key is fetched before any shifting, because during the shifts two rows can
    // share a position and idx no longer tells them apart.
    std::string entryKey;
    if (!QueryValue("SELECT key_id FROM Preset_Playlists WHERE idx = ? AND playlist_key = ?",
                    {std::int64_t{fromPosition}, sourceKey}, entryKey)
        || entryKey.empty())
        return;
    // Example with A B C D: moving B from 1 to 3 lowers C and D to 1 and 2; moving D from 3 to 1
    // raises B and C to 2 and 3. The moved row is then set to the free place. An unchanged
    // position returns without a reload.
    if (samePlaylist) {
        if (fromPosition < toPosition)
            Execute("UPDATE Preset_Playlists SET idx = idx - 1 WHERE idx > ? AND idx <= ? AND playlist_key = ?",
                    {std::int64_t{fromPosition}, std::int64_t{toPosition}, sourceKey});
        else if (toPosition < fromPosition)
            Execute("UPDATE Preset_Playlists SET idx = idx + 1 WHERE idx >= ? AND idx < ? AND playlist_key = ?",
                    {std::int64_t{toPosition}, std::int64_t{fromPosition}, sourceKey});
        else
            return;
        Execute("UPDATE Preset_Playlists SET idx = ? WHERE key_id = ?", {std::int64_t{toPosition}, entryKey});
        QueryPlaylists();
        return;
    }
    // For another song, highest equals its number of entries, so a full song takes no more.
    if (highest >= GetMaxPresetsPerPlaylist())
        return;
    // Read from the lists in memory, which still show the state before the move; the old file path
    // is needed for the folder copy and the path update.
    const PlaylistEntry entry = GetPlaylistEntry(fromPlaylist, fromPosition);
    if (entry.mFilePath.empty() || toPlaylist < 0 || toPlaylist >= static_cast<std::int32_t>(mPlaylists.size()))
        return;
    // Closes the gap in the source song, then opens one in the destination, and at last the row
    // changes song and position in one statement.
    Execute("UPDATE Preset_Playlists SET idx = idx - 1 WHERE playlist_key = ? AND idx > ?",
            {sourceKey, std::int64_t{fromPosition}});
    Execute("UPDATE Preset_Playlists SET idx = idx + 1 WHERE playlist_key = ? AND idx >= ?",
            {destinationKey, std::int64_t{toPosition}});
    Execute("UPDATE Preset_Playlists SET playlist_key = ?, idx = ? WHERE key_id = ?",
            {destinationKey, std::int64_t{toPosition}, entryKey});

    const fs::path oldFile = fs::u8path(entry.mFilePath);
    const fs::path oldCopy = CopyFolderOf(oldFile);
    fs::path newCopy = SongFolder(mPlaylists[static_cast<std::size_t>(toPlaylist)].mName) / oldCopy.filename();
    std::error_code error;
    // The copy keeps its folder name in the new song unless that name is taken there; then a
    // random one is drawn.
    while (fs::exists(newCopy, error))
        newCopy = newCopy.parent_path() / GenerateRandomHexId("%%%%%%%%%%");
    try {
        CopyDirectory(oldCopy, newCopy);
    } catch (const std::exception& exception) {
        LogError("internal", "Failed to copy preset in playlists: " + oldCopy.string() + " cannot be copied to "
                                 + newCopy.string() + " because :" + exception.what() + "\n");
        return;
    }
    // The old folder goes after the copy succeeded, and only when it lies exactly two levels below
    // the playlist folder, so an entry stored elsewhere keeps its files.
    if (oldCopy.parent_path().parent_path() == mPlaylistFolder)
        RemoveTreeInside(oldCopy);
    // The part below the copy folder stays the same: ab12/User/Pack/Bell becomes, for a folder
    // cd34, cd34/User/Pack/Bell.
    const std::string newFile = StoredPath(newCopy / oldFile.lexically_relative(oldCopy));
    Execute("UPDATE Preset_Id SET file_path = ? WHERE file_path = ?", {newFile, entry.mFilePath});
    // The playing entry stays the current one in its new song (its file moved with it, so the
    // reload cannot find it by its old one); nothing is loaded.
    const bool wasCurrent = GetCurrentItem().mFilePath == entry.mFilePath;
    QueryPlaylists();
    if (wasCurrent)
        SelectItemByPath(newFile, true);
}

// Writes the preset under the new name beside the old file, updates its row, and removes the old
// file last, in the background. A failed read or write therefore leaves the entry as it was.
bool PlaylistController::RenamePresetInPlaylist(std::int32_t playlist, std::int32_t position, const std::string& newName)
{
    if (playlist < 0 || playlist >= static_cast<std::int32_t>(mPlaylists.size()) || position < 0
        || !JuceKestovaLib::IsValidFileName(newName))
        return false;
    // Items form one flat list in which each song's header precedes its entries. With the header
    // at 4, position 2 is item 7. The autosave must come before the read below, because the
    // renamed file is built from what is on disk.
    if (HeaderOfSong(playlist) + position + 1 == mCurrentItem)
        AutosaveCurrentPreset();
    const PlaylistEntry entry = GetPlaylistEntry(playlist, position);
    if (mPlaylists[static_cast<std::size_t>(playlist)].mName.empty() || entry.mFilePath.empty())
        return false;
    if (newName == entry.mName)
        return true;
    const fs::path oldPath = fs::u8path(entry.mFilePath);
    const fs::path newPath = oldPath.parent_path() / fs::u8path(newName);
    PresetData preset;
    if (!PresetData::ReadPresetFile(oldPath, preset, true, true)) {
        LogInternal("Preset " + entry.mFilePath + " could not be read");
        return false;
    }
    std::error_code error;
    preset.mId.mName = newName;
    // An existing file of that name, or even a dangling link, is not overwritten.
    if (fs::exists(fs::symlink_status(newPath, error)) || !PresetData::WritePresetFile(newPath, preset)) {
        LogInternal("Preset " + newPath.string() + " could not be written");
        return false;
    }
    Execute("UPDATE Preset_Id SET name = ?, file_path = ? WHERE name = ? AND file_path = ?",
            {newName, StoredPath(newPath), entry.mName, entry.mFilePath});
    // Renaming changes no position, so the same index still means the same entry after the reload.
    const std::int32_t remembered = mCurrentItem;
    QueryPlaylists();
    mCurrentItem = -1;
    SelectItem(remembered, false, false);

    // The future holds one task, so an earlier deletion is waited for before it is replaced.
    WaitForDeletionTask();
    // The path is captured by value, so the task touches no member of the controller. It tries up
    // to ten times, 250 ms apart, about 2.5 seconds in all, and ends as soon as a check finds the
    // file gone.
    mDeletionTask = std::async(std::launch::async, [oldPath] {
        for (int attempt = 0; attempt < 10; ++attempt) {
            std::error_code failure;
            if (!fs::exists(oldPath, failure))
                return;
            fs::remove(oldPath, failure);
            if (failure)
                LogWarning("internal", failure.message() + "\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    return true;
}

bool PlaylistController::IsSongCopyFile(const std::string& filePath) const
{
    if (filePath.empty())
        return false;
    std::error_code error;
    // Resolves links and ".." first, so the comparison is about the real location and not the
    // spelling. weakly_canonical also accepts a path whose last parts do not exist.
    const fs::path file = fs::weakly_canonical(fs::u8path(filePath), error);
    if (error)
        return false;
    return CopyFolderOf(file).parent_path().parent_path() == mPlaylistFolder;
}

// Removes entries together with their preset rows and copy folders. The paths must be spelled as
// in the database, since they are looked up by equality.
void PlaylistController::RemovePresetsFromDatabase(const std::vector<std::string>& filePaths)
{
    for (const std::string& path : filePaths) {
        std::string presetKey, playlistKey, position;
        if (!QueryValue("SELECT key_id FROM Preset_Id WHERE file_path = ?", {path}, presetKey) || presetKey.empty()) {
            LogInternal("Failed remove preset " + path + " from playlists : preset key id not found in database.");
            return;
        }
        // The join finds the song through the preset's link and is limited to this instrument's
        // songs.
        if (!QueryValue("SELECT Playlists.key_id FROM Playlists INNER JOIN Preset_Playlists ON "
                        "Preset_Playlists.playlist_key = Playlists.key_id WHERE Playlists.instrument_id = ? AND "
                        "Preset_Playlists.preset_key = ?",
                        {mInstrumentId, presetKey}, playlistKey)
            || playlistKey.empty()) {
            LogInternal("Failed remove preset " + path + " from playlists : playlist key id not found in database.");
            return;
        }
        // The position has to be read before the link row is deleted; closing the gap below
        // depends on it.
        if (!QueryValue("SELECT idx FROM Preset_Playlists WHERE playlist_key = ? AND preset_key = ?",
                        {playlistKey, presetKey}, position)
            || position.empty()) {
            LogInternal("Failed remove preset " + path + " from playlists : inner index not found in database.");
            return;
        }
        Execute("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {presetKey});
        Execute("DELETE FROM Preset_Tags WHERE preset_key = ?", {presetKey});
        Execute("DELETE FROM Preset_Metadata WHERE preset_key = ?", {presetKey});
        Execute("DELETE FROM Preset_Playlists WHERE preset_key = ? AND playlist_key = ?", {presetKey, playlistKey});
        Execute("DELETE FROM Preset_Id WHERE key_id = ?", {presetKey});
        // Removing position 1 of 0 to 3 lowers 2 and 3 to 1 and 2, so the positions stay without
        // gaps.
        Execute("UPDATE Preset_Playlists SET idx = idx - 1 WHERE idx > ? AND playlist_key = ?",
                {std::int64_t{ToInt(position)}, playlistKey});
        // Only a copy folder (playlist folder / song / copy) goes, whatever the row says.
        const fs::path copyFolder = CopyFolderOf(fs::u8path(path));
        if (copyFolder.parent_path().parent_path() == mPlaylistFolder)
            RemoveTreeInside(copyFolder);
        // Compared before the reload, while the current item still refers to the old list.
        if (path == GetCurrentItem().mFilePath)
            mCurrentItem = -1;
    }
    QueryPlaylists();
}

} // namespace Kestova::WrapperLib
