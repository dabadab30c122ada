// The playlist file "plugin.concert.xml": reading, writing, backups of a file that could not be
// taken in, loading it into the database at start-up, and the one-time import of the older
// "plugin.playlist.xml".

#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/Project/ProjectManager.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <ctime>

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;
using JuceKestovaLib::PresetData;

namespace {

constexpr const char* kFunctionPrefix = "Kestova::JuceKestovaLib::PlaylistController::";

// __FILE__ and __LINE__ expand inside this helper, so they are the same for all callers; the
// function argument tells where a message comes from.
void LogAt(const char* category, std::int32_t level, const char* function, const std::string& message)
{
    CLog::LogMessage(category, level, __FILE__, ":", __LINE__, " [ ", kFunctionPrefix, function, " ] ", message);
}

// Throws when the attribute is missing, which makes the calling parser give up the whole file. An
// attribute that is present but empty is accepted.
std::string RequiredAttribute(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = xml_tools::FindAttribute(node, name);
    if (attribute == nullptr)
        throw CException(std::string("Attribute (") + name + ") required not defined", __FILE__, __LINE__);
    return xml_tools::AttributeText(attribute);
}

// The fallback stands in for a missing attribute; one that is present but empty stays empty.
std::string OptionalAttribute(const XmlNode* node, const char* name, const std::string& fallback)
{
    const XmlAttribute* attribute = xml_tools::FindAttribute(node, name);
    return attribute != nullptr ? xml_tools::AttributeText(attribute) : fallback;
}

std::string AfterLastSlash(const std::string& path)
{
    // "ab12/User/Pack/Bell" gives "Bell", a text without a slash comes back whole, and one that
    // ends in a slash gives an empty text.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LocalTime(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The text with its terminating zero must fit into 64 bytes. The format used for backups needs
    // 19 characters.
    char text[64] = {};
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// A parsed entry path must stay inside its song folder: one that is absolute or climbs out is
// not taken.
bool IsRelativeInside(const std::string& path)
{
    // An empty path is refused as well, since joined to the song folder it would name no file.
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    // Compares whole components, so "a/../b" is refused while a name such as "a..b" passes.
    for (const fs::path& part : fs::u8path(path))
        if (part == "..")
            return false;
    // Where the backslash is no path separator, "..\x" is a single component and gets past the
    // loop, so both orders are searched for as text.
    return path.find("..\\") == std::string::npos && path.find("\\..") == std::string::npos;
}

} // namespace

// Turns the XML into lists in memory and touches neither the database nor the controller's own
// lists. When it returns false the output may be partly filled, so callers must not use it.
bool PlaylistController::ParseFromFile(const std::string& xmlPath, std::vector<Playlist>& playlists)
{
    playlists.clear();
    std::error_code error;
    if (!fs::exists(fs::u8path(xmlPath), error)) {
        LogAt("gui", LOG_INFO, "ParseFromFile", " File not found : " + xmlPath);
        return false;
    }
    try {
        XmlDocument document;
        std::string text;
        const XmlNode* root = xml_tools::ReadXMLFileRoot(xmlPath, document, text, false);
        if (root == nullptr) {
            LogAt("gui", LOG_ERROR, "ParseFromFile", " Error on opening playlist XML file : " + xmlPath);
            return false;
        }
        // The file stores no index: songs and entries are numbered from 0 in the order in which
        // they stand.
        std::int32_t index = 0;
        for (auto song = xml_tools::FindFirstChildNamed(root, "playlist"); song; song.Next()) {
            Playlist playlist;
            playlist.mIndex = index++;
            playlist.mName = RequiredAttribute(song.node, "name");
            playlist.mNotes = OptionalAttribute(song.node, "notes", "");
            std::int32_t position = 0;
            for (auto preset = xml_tools::FindFirstChildNamed(song.node, "preset"); preset; preset.Next()) {
                PlaylistEntry entry;
                entry.mPosition = position++;
                entry.mFilePath = RequiredAttribute(preset.node, "path");
                // An entry without a name takes the last part of its path, so
                // "ab12/User/Pack/Bell" is shown as "Bell".
                entry.mName = OptionalAttribute(preset.node, "name", AfterLastSlash(entry.mFilePath));
                playlist.mEntries.push_back(std::move(entry));
            }
            playlists.push_back(std::move(playlist));
        }
        return true;
    } catch (const std::exception& exception) {
        // The file is kept aside because a later SaveToFile writes to the same path and would
        // replace content that could not be read.
        BackupFile(xmlPath);
        LogAt("gui", LOG_ERROR, "ParseFromFile",
              "[XML] Error on parse playlist file " + xmlPath + " : " + exception.what());
    } catch (...) {
        BackupFile(xmlPath);
        LogAt("gui", LOG_ERROR, "ParseFromFile", "[XML] Error on parse playlist file " + xmlPath);
    }
    return false;
}

// Puts a copy beside the file, with the local time in its name. Errors are caught and logged here,
// so callers can use it inside their own error handling.
void PlaylistController::BackupFile(const std::string& path)
{
    const std::string backup = path + ".bck_" + LocalTime("%Y_%m_%d-%Hh%M_%S");
    try {
        // Copied to a temporary name and renamed, so a half-written backup never replaces an
        // older one of the same second.
        const fs::path temporary = fs::u8path(backup + ".tmp");
        // A temporary file left behind by an interrupted backup is overwritten.
        fs::copy_file(fs::u8path(path), temporary, fs::copy_options::overwrite_existing);
        fs::rename(temporary, fs::u8path(backup));
    } catch (const std::exception& exception) {
        LogAt("gui", LOG_ERROR, "BackupFile",
              "[XML] Error on backup playlist file " + path + " to " + backup + " : " + exception.what());
    } catch (...) {
        LogAt("gui", LOG_ERROR, "BackupFile", "[XML] Error on write playlist file " + path + " to " + backup);
    }
}

// Empties the songs of this instrument before a load. Preset rows whose file the parsed lists
// still name are kept, so LoadFromFileIntoDB finds them again by path, with their keys, tags and
// metadata; the others are deleted. An empty list makes all of them stale.
void PlaylistController::ClearPlaylistRows(const std::vector<Playlist>& parsed)
{
    mPlaylists.clear();
    mItems.clear();
    mCurrentItem = -1;
    mCuedItem = -1;
    // The stored form of each path is built just as LoadFromFileIntoDB builds it; if the two
    // differed, rows still in use would count as stale.
    std::vector<std::string> named;
    for (const Playlist& playlist : parsed)
        for (const PlaylistEntry& entry : playlist.mEntries)
            if (IsRelativeInside(entry.mFilePath))
                named.push_back(StoredPath(SongFolder(playlist.mName) / fs::u8path(entry.mFilePath)));
    // binary_search below needs the sorted order.
    std::sort(named.begin(), named.end());

    // The deletions belong together and are committed as one step at the end.
    JuceKestovaLib::Database::Transaction transaction(mDatabase);
    std::vector<std::string> stale;
    // The stale presets are collected first, because the query reaches them through the links that
    // are deleted next.
    for (const auto& row : QueryRows("SELECT Preset_Playlists.preset_key, Preset_Id.file_path FROM Preset_Id, "
                                     "Preset_Playlists, Playlists WHERE Preset_Playlists.playlist_key = Playlists.key_id "
                                     "AND Preset_Id.key_id = Preset_Playlists.preset_key AND instrument_id = ?",
                                     {mInstrumentId}))
        if (!std::binary_search(named.begin(), named.end(), row[1]))
            stale.push_back(row[0]);
    // The links go before the songs: the subquery finds out through Playlists which links belong
    // to this instrument.
    Execute("DELETE FROM Preset_Playlists WHERE key_id IN ( SELECT Preset_Playlists.key_id FROM Preset_Playlists, "
            "Playlists WHERE Preset_Playlists.playlist_key = Playlists.key_id AND instrument_id = ?)",
            {mInstrumentId});
    for (const std::string& key : stale) {
        Execute("DELETE FROM Preset_Characteristics WHERE preset_key = ?", {key});
        Execute("DELETE FROM Preset_Tags WHERE preset_key = ?", {key});
        Execute("DELETE FROM Preset_Metadata WHERE preset_key = ?", {key});
        Execute("DELETE FROM Preset_Id WHERE key_id = ?", {key});
    }
    Execute("DELETE FROM Playlists WHERE instrument_id = ?", {mInstrumentId});
    transaction.Commit();
}

// Creates the songs and entries from parsed lists, expecting that ClearPlaylistRows ran before.
// Faults skip the song or entry concerned and show up in the log and in a backup of the file; the
// return value is true regardless. The list is taken by value because it is sorted here.
bool PlaylistController::LoadFromFileIntoDB(std::vector<Playlist> parsed)
{
    // Stays set while the rows are incomplete and is cleared before the final reload.
    mLoading = true;
    // The stable sort keeps songs with the same index in their given order.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Playlist& a, const Playlist& b) { return a.mIndex < b.mIndex; });
    // Counts the songs that really got in, not the index from the file. If the second of three
    // cannot be created, the other two get 0 and 1.
    std::int32_t next = 0;
    bool fault = false;
    for (const Playlist& playlist : parsed) {
        if (!CreatePlaylist(playlist.mName, next, false)) {
            LogAt("preset", LOG_ERROR, "LoadFromFileIntoDB", "[Playlist] Playlist " + playlist.mName + " could not be created.");
            fault = true;
            continue;
        }
        const std::string key = PlaylistKey(next);
        if (key.empty()) {
            LogAt("preset", LOG_ERROR, "LoadFromFileIntoDB", "[Playlist] Playlist " + playlist.mName + " not found on database.");
            fault = true;
            continue;
        }
        Execute("UPDATE Playlists SET notes = ? WHERE key_id = ?", {playlist.mNotes, key});
        ++next;
        // Advances when an entry is linked, so a missing file leaves no gap: with the middle one
        // of three gone, the others get 0 and 1.
        std::int64_t counter = 0;
        for (const PlaylistEntry& entry : playlist.mEntries) {
            const fs::path full = SongFolder(playlist.mName) / fs::u8path(entry.mFilePath);
            // ParseFromFile hands paths on unchecked, so this test has to come before the path is
            // used to look up or read a file.
            if (!IsRelativeInside(entry.mFilePath)) {
                LogError("internal", "Preset file " + full.string() + " not found or couldn't be read.\n");
                fault = true;
                continue;
            }
            const std::string stored = StoredPath(full);
            std::string presetKey;
            // A row kept by ClearPlaylistRows is used again, and the preset file is then not
            // opened at all.
            QueryValue("SELECT key_id FROM Preset_Id WHERE file_path = ?", {stored}, presetKey);
            if (presetKey.empty()) {
                PresetData preset;
                std::error_code error;
                // A folder or another special file under that name counts as missing.
                if (!fs::is_regular_file(full, error) || !PresetData::ReadPresetFile(full, preset, true, true)) {
                    LogError("internal", "Preset file " + full.string() + " not found or couldn't be read.\n");
                    fault = true;
                    continue;
                }
                const std::int64_t added = mBrowser->addPresetFromFile(preset.mId, stored, 0, false, true);
                if (added < 0) {
                    LogError("internal", "Adding Preset file " + full.string() + " to db failed.\n");
                    fault = true;
                    continue;
                }
                presetKey = std::to_string(added);
            }
            Execute("INSERT OR REPLACE INTO Preset_Playlists (preset_key, playlist_key, idx) VALUES (?, ?, ?)",
                    {presetKey, key, counter++});
        }
    }
    // What was skipped is in neither the database nor the lists, so the next save would drop it
    // from the file. The backup keeps the full text.
    if (fault)
        BackupFile(mPlaylistXmlFilePath.string());
    mLoading = false;
    QueryPlaylists();
    return true;
}

// Writes the lists in memory to the file. The checks in front keep a state that was never filled
// from replacing a good file.
bool PlaylistController::SaveToFile()
{
    // Empty lists may be saved once InitFromFile has run, since they can then mean that the songs
    // were deleted. Before that, empty means nothing was read yet.
    if (!mInitialisedFromFile && mPlaylists.empty()) {
        LogAt("gui", LOG_ERROR, "SaveToFile",
              " Cannot save playlist to file because playlist have not been initialized from file.");
        return false;
    }
    if (mPlaylistXmlFilePath.empty()) {
        LogAt("gui", LOG_ERROR, "SaveToFile", " Cannot save playlist to file because mPlaylistXmlFilePath is empty");
        return false;
    }
    // Without its database the lists are empty because nothing could be read, not because the
    // songs are gone: the file is the only copy left and stays as it is.
    if (!mDatabase.IsLoaded()) {
        LogAt("gui", LOG_ERROR, "SaveToFile", " Cannot save playlist to file because the preset database is not loaded");
        return false;
    }
    try {
        XmlDocument document;
        XmlNode* root = xml_tools::AddDeclarationAndRoot(&document);
        if (root == nullptr) {
            LogAt("gui", LOG_ERROR, "SaveToFile", " Error on opening playlist XML document.");
            return false;
        }
        for (const Playlist& playlist : mPlaylists) {
            XmlNode* song = xml_tools::AppendChildNodeWithAttributes(document, "playlist", root, "name", playlist.mName,
                                                                     "notes", playlist.mNotes);
            for (const PlaylistEntry& entry : playlist.mEntries) {
                // An entry without name or path could not be found again on loading and is left
                // out.
                if (entry.mName.empty() || entry.mFilePath.empty())
                    continue;
                std::string relative = entry.mFilePath;
                const fs::path stored = fs::u8path(entry.mFilePath);
                // The last four components are the path below the song folder, which is what
                // loading expects. /P/Set/ab12/User/Pack/Bell has seven parts, the root included,
                // and is written as ab12/User/Pack/Bell. Absolute paths of five parts or fewer,
                // and relative ones, are written unchanged.
                if (stored.is_absolute()) {
                    std::vector<fs::path> parts(stored.begin(), stored.end());
                    if (parts.size() > 5) {
                        fs::path last;
                        for (std::size_t i = parts.size() - 4; i < parts.size(); ++i)
                            last /= parts[i];
                        relative = last.string();
                    }
                }
                xml_tools::AppendChildNodeWithAttributes(document, "preset", song, "name", entry.mName, "path", relative);
            }
        }
        if (!xml_tools::WriteDocumentToFile(mPlaylistXmlFilePath.string(), &document)) {
            LogAt("gui", LOG_ERROR, "SaveToFile", " Failed to save playlist on file " + mPlaylistXmlFilePath.string());
            return false;
        }
        // After a successful save, later saves may write an empty list as well.
        mInitialisedFromFile = true;
        return true;
    } catch (const std::exception& exception) {
        LogAt("gui", LOG_ERROR, "SaveToFile",
              "[XML] Error on write playlist file " + mPlaylistXmlFilePath.string() + " : " + exception.what());
    } catch (...) {
        LogAt("gui", LOG_ERROR, "SaveToFile", "[XML] Error on write playlist file " + mPlaylistXmlFilePath.string());
    }
    return false;
}

// Takes the file as the truth: the rows of this instrument are cleared and built again from it. If
// the file is missing, the lists come from the database and the current project is loaded; if it
// cannot be parsed, rows and lists stay as they are.
void PlaylistController::InitFromFile()
{
    // Set before the outcome is known, so after a failed read SaveToFile no longer stops at its
    // first check.
    mInitialisedFromFile = true;
    // Reading the file back is no change of the concert.
    struct Reading
    {
        bool& flag;
        bool before;
        // Puts back the earlier value on each way out, exceptions included. Restoring it instead
        // of writing false keeps the flag set for a caller that had set it already.
        ~Reading() { flag = before; }
    } reading{mReadingFile, mReadingFile};
    mReadingFile = true;
    std::error_code error;
    if (!fs::exists(mPlaylistXmlFilePath, error)) {
        LogAt("preset", LOG_ERROR, "InitFromFile",
              "[Playlist] Playlist XML File " + mPlaylistXmlFilePath.string() + " could not be found ! Presets might have been lost.");
        QueryPlaylists();
        // The current concert's archive still holds the songs: they are taken back from it.
        if (mProjectManager != nullptr) {
            const std::string current = mProjectManager->ReadCurrentProjectName();
            if (!current.empty())
                mProjectManager->LoadProject(current, true, true, false);
        }
        return;
    }
    std::vector<Playlist> parsed;
    if (!ParseFromFile(mPlaylistXmlFilePath.string(), parsed)) {
        LogAt("init", LOG_ERROR, "InitFromFile", "Failed to parse playlist file.");
        return;
    }
    if (!mDatabase.IsLoaded()) {
        // Loading into a database that is not there would only empty the lists and the file.
        LogAt("init", LOG_ERROR, "InitFromFile", "Failed to parse playlist file.");
        return;
    }
    // Parsing and the database check are done by now, so nothing is cleared unless there is
    // something to load and a place to load it into.
    ClearPlaylistRows(parsed);
    LoadFromFileIntoDB(std::move(parsed));
    if (!mSinglePlaylistMode)
        return;
    // One song is left: the entries of the others go to its end, in file order. Entries that do
    // not fit (the song is full) go with their song.
    while (mPlaylists.size() > 1) {
        // The size before the move shows whether it worked. MoveEntry may refuse, and without this
        // comparison the loop would try the same entry for ever.
        const std::size_t before = mPlaylists[1].mEntries.size();
        if (before > 0 && static_cast<std::int32_t>(mPlaylists[0].mEntries.size()) < GetMaxPresetsPerPlaylist()) {
            // Moves the first entry of the second song to the end of the first, which keeps the
            // order. With songs of three and two entries, two moves give one song of five; the
            // emptied second song is then deleted.
            MoveEntry(1, 0, 0, -1);
            if (mPlaylists.size() > 1 && mPlaylists[1].mEntries.size() < before)
                continue;
        }
        std::vector<std::int32_t> second{1};
        DeletePlaylists(second);
    }
}

// Parses the older file completely before it clears anything, so a malformed one changes nothing.
// Then it starts a new project, creates each song and fills it with copies of the library presets
// it names.
void PlaylistController::ImportPlaylistLegacy()
{
    const fs::path user = mPlaylistFolder.parent_path();
    fs::path legacy = user / kLegacyFileName;
    std::error_code error;
    // The folder above the playlist folder is tried first, then its "User" subfolder. With no file
    // in either place there is nothing to do.
    if (!fs::exists(legacy, error)) {
        legacy = user / "User" / kLegacyFileName;
        if (!fs::exists(legacy, error))
            return;
    }
    struct LegacyPlaylist
    {
        std::int32_t mIndex = 0;
        std::string mName;
        std::vector<std::string> mPaths;
    };
    std::vector<LegacyPlaylist> parsed;
    try {
        XmlDocument document;
        std::string text;
        const XmlNode* root = xml_tools::ReadXMLFileRoot(legacy.string(), document, text, false);
        if (root == nullptr)
            throw std::runtime_error("Error on opening playlist XML file : " + legacy.string());
        for (auto song = xml_tools::FindFirstChildNamed(root, "playlist"); song; song.Next()) {
            LegacyPlaylist playlist;
            const std::string index = RequiredAttribute(song.node, "idx");
            // atoi gives 0 for text that is not a number, so such a song gets index 0 and the
            // import goes on.
            playlist.mIndex = std::atoi(index.c_str());
            playlist.mName = RequiredAttribute(song.node, "name");
            for (auto item = xml_tools::FindFirstChildNamed(song.node, "item"); item; item.Next()) {
                // The value is not used, but an item without the attribute throws and the file is
                // turned down.
                RequiredAttribute(item.node, "idx");
                playlist.mPaths.push_back(RequiredAttribute(item.node, "path"));
            }
            parsed.push_back(std::move(playlist));
        }
    } catch (const std::exception& exception) {
        LogAt("gui", LOG_ERROR, "ImportPlaylistLegacy",
              "[XML] Error on parse playlist file " + legacy.string() + " : " + exception.what());
        return;
    } catch (...) {
        LogAt("gui", LOG_ERROR, "ImportPlaylistLegacy", "[XML] Error on parse playlist file " + legacy.string());
        return;
    }
    // With no parsed songs to keep, this removes every song of this instrument and the preset rows
    // linked to them.
    ClearPlaylistRows({});
    if (mProjectManager != nullptr)
        mProjectManager->NewProject(kLegacyConcertName);
    const std::string root = mBrowser->GetPresetRoot();
    std::size_t created = 0;
    for (const LegacyPlaylist& playlist : parsed) {
        if (!CreatePlaylist(playlist.mName, playlist.mIndex, true))
            continue;
        ++created;
        std::vector<std::string> paths;
        // One leading slash is taken off for the check alone: "/Pack/Bell" is tested as
        // "Pack/Bell", while "//Pack" still begins with a slash and is refused. The path joined to
        // the root is the unchanged one.
        for (const std::string& path : playlist.mPaths) {
            // The paths name presets of the library below the preset root; one that climbs out
            // of it is not read.
            if (path.empty() || !IsRelativeInside(path.front() == '/' ? path.substr(1) : path)) {
                LogError("internal", "Preset " + root + path + " could not be read\n");
                continue;
            }
            paths.push_back(root + path);
        }
        // The position -1 appends the presets in their listed order. They go in as one batch, so a
        // song with more than the limit gets none of them.
        DropInConcert(paths, playlist.mIndex, -1);
    }
    QueryPlaylists();
    // A project is saved only if at least one song could be created.
    if (mProjectManager != nullptr && created > 0)
        mProjectManager->SaveProject();
    // Removing the file is what makes the import happen once. It comes last, and the early returns
    // after a parse error leave the file in place, so the next start tries again.
    fs::remove(legacy);
}

} // namespace Kestova::WrapperLib
