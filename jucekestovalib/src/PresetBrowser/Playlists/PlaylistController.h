#pragma once

// The playlists ("songs" on screen) of this instrument. Each song is an ordered list of entries,
// and each entry owns a copy of its preset, written into the song's folder below the playlist
// folder; the user's library is never touched by playlist work. The songs live in four forms
// kept in step: rows of the preset database (Playlists, Preset_Playlists and one hidden
// Preset_Id row per copy), the in-memory lists the views draw, the playlist file
// "plugin.concert.xml" (rewritten after every reload and read back at start-up, so the songs
// survive a lost database) and the folders of copies.
//
// Every change goes to the database first, then ends with QueryPlaylists, which reloads the
// lists, rewrites the file and tells the views. Values reach SQL only as bound parameters.
//
// Threads: message thread only, guarded by flags against re-entrance (a load calls back into the
// controller on the same thread). The one other thread is the removal of a renamed entry's old
// file, which touches no member and is awaited before the next rename and at destruction.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/Database.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {
class ProjectManager;
}

namespace Kestova::WrapperLib {

class IPresetManager;
class PluginBrowserController;

// Copies a whole folder tree into `destination`, which must not exist yet; its parent must.
// Throws std::runtime_error (or std::filesystem::filesystem_error for a file copy) at the first
// failure; what was copied before stays. Links are copied as what they point to, never followed
// out of the tree: a link to a folder is refused.
void CopyDirectory(const std::filesystem::path& source, const std::filesystem::path& destination);

// `pattern` with every '%' replaced by a random lowercase hexadecimal digit.
std::string GenerateRandomHexId(const std::string& pattern);

class PlaylistController
{
public:
    struct PlaylistEntry
    {
        std::int32_t mPosition = 0;
        std::string mFilePath; // UTF-8
        std::string mName;
    };

    struct Playlist
    {
        std::int32_t mIndex = 0;
        std::string mName;
        std::string mNotes;
        std::vector<PlaylistEntry> mEntries;
    };

    // One element of the flat list: a song header (with a copy of its song) or one entry.
    struct Item
    {
        bool mIsSongHeader = false;
        Playlist mPlaylist;
        PlaylistEntry mEntry;
    };

    class IView
    {
    public:
        virtual void OnPlaylistsChanged() = 0;
        virtual void OnCurrentItemChanged(std::int32_t item) = 0;
        virtual void ShowItem(std::int32_t item) = 0;
        virtual void OnItemCued(std::int32_t item) = 0;
        // The controller is going (the browser made a new one): the view must not reach it again.
        virtual void OnControllerGone() {}

    protected:
        ~IView() = default;
    };

    static constexpr const char* kPlaylistFileName = "plugin.concert.xml";
    static constexpr const char* kLegacyFileName = "plugin.playlist.xml";
    // The concert the older playlists are taken over into.
    static constexpr const char* kLegacyConcertName = "Orvane 3 Playlists";
    static constexpr const char* kBypassAutosavePreference = "BypassPlaylistPresetAutosave";

    // Opens a connection of its own on the database file and creates the playlist folder (and
    // its parent) when missing. Throws std::runtime_error without a browser controller.
    PlaylistController(const std::string& databasePath, IPresetManager* presetManager,
                       PluginBrowserController* browser, const std::filesystem::path& playlistFolder);
    virtual ~PlaylistController();
    PlaylistController(const PlaylistController&) = delete;
    PlaylistController& operator=(const PlaylistController&) = delete;

    virtual std::int32_t GetMaxPlaylists() const { return -1; }
    virtual std::int32_t GetMaxPresetsPerPlaylist() const { return 128; }
    virtual std::string GetSongWord(bool plural) const { return plural ? "Songs" : "Song"; }
    virtual bool CreateNewPlaylist();

    // ---- Songs --------------------------------------------------------------------------------
    void QueryPlaylists();
    std::int32_t FindItemByPath(const std::string& filePath) const;
    bool CreatePlaylist(const std::string& name, std::int32_t position, bool makeUnique);
    std::string MakeUniquePlaylistName(const std::string& name);
    bool RenamePlaylist(std::int32_t index, const std::string& newName);
    bool SetPlaylistNotes(std::int32_t index, const std::string& notes);
    void DeletePlaylists(std::vector<std::int32_t>& indexes);
    void MovePlaylist(std::int32_t from, std::int32_t to);

    // ---- Entries and their copies ------------------------------------------------------------------
    // -1 for the playlist: the last one; -1 or past the end for the position: appended.
    void AddPresetsToPlaylist(const std::vector<JuceKestovaLib::PresetData>& presets, std::int32_t playlist,
                              std::int32_t position);
    void DropInConcert(const std::vector<std::string>& filePaths, std::int32_t playlist, std::int32_t position);
    bool ReplacePresetInPlaylist(std::int32_t playlist, std::int32_t position, const JuceKestovaLib::PresetData& preset);
    void MoveEntry(std::int32_t fromPlaylist, std::int32_t fromPosition, std::int32_t toPlaylist, std::int32_t toPosition);
    bool RenamePresetInPlaylist(std::int32_t playlist, std::int32_t position, const std::string& newName);
    void RemovePresetsFromDatabase(const std::vector<std::string>& filePaths);
    // Whether `filePath` is a file of a copy folder of a song (song / copy / ... below the
    // playlist folder), after links and "." or ".." are resolved.
    bool IsSongCopyFile(const std::string& filePath) const;

    // ---- The playlist file ------------------------------------------------------------------------
    bool ParseFromFile(const std::string& xmlPath, std::vector<Playlist>& playlists);
    void BackupFile(const std::string& path);
    void ClearPlaylistRows(const std::vector<Playlist>& parsed);
    bool LoadFromFileIntoDB(std::vector<Playlist> parsed);
    bool SaveToFile();
    const std::filesystem::path& GetPlaylistXmlFilePath() const { return mPlaylistXmlFilePath; }
    const std::filesystem::path& GetPlaylistFolder() const { return mPlaylistFolder; }

    // ---- Start-up -------------------------------------------------------------------------------
    void InitFromFile();
    void ImportPlaylistLegacy();
    void SetSinglePlaylistMode(bool on) { mSinglePlaylistMode = on; }
    // The concert the songs belong to: every change of the songs marks it modified (not the
    // reading of the playlist file), and a lost playlist file is taken back from its archive.
    void SetProjectManager(JuceKestovaLib::ProjectManager* manager) { mProjectManager = manager; }
    bool IsSinglePlaylistMode() const { return mSinglePlaylistMode; }

    // ---- Archives --------------------------------------------------------------------------------
    // Before a copy of the playlist folder is packed: each entry's additional files go into a
    // pack beside its preset (".SampleExport") and the entry is marked "samples".
    void PrepareForExport(const std::filesystem::path& folder);
    // After such a copy was unpacked: the packed files are written where the preset manager
    // places them (absolute places only, never through ".."), the packs and marks go. Every
    // pack is read before anything is written; false (logged) when a marked preset or its pack
    // cannot be read or a file cannot be written, and then the files and folders this call
    // made are removed again.
    bool PrepareForImport(const std::filesystem::path& folder);
    // Adds the archive's songs after the existing ones under unused names. False when the
    // archive cannot be read, or any song, entry or archive member could not be taken in (what
    // could stays imported). Members whose path is absolute or climbs out of the archive are
    // refused before anything is unpacked.
    bool ImportPlaylists(const std::string& archivePath);
    // Writes the given songs (all with an empty list) as a playlist archive that
    // ImportPlaylists reads: a folder named like the archive file holding a playlist file and
    // the songs' folders. Written beside the target and renamed over it.
    bool ExportPlaylists(const std::vector<std::int32_t>& songs, const std::string& archivePath);
    // Writes the given songs into `folder` (which must not exist) as the playlist folder holds
    // them: a playlist file of these songs alone and their folders of copies. Throws
    // std::filesystem::filesystem_error; false for a song index out of range.
    bool WriteSongsFolder(const std::vector<std::int32_t>& songs, const std::filesystem::path& folder);

    // ---- Selection and navigation ------------------------------------------------------------------
    bool SelectItem(std::int32_t item, bool skipAutosave, bool selectOnly);
    bool SelectItemInSong(std::int32_t song, std::int32_t position);
    bool SelectItemByPath(const std::string& filePath, bool selectOnly);
    bool SelectItemByProgramChange(std::int32_t program);
    bool SelectNextItem();
    bool SelectPreviousItem();
    void CueItem(std::int32_t item);
    void CueNextSong();
    void CuePreviousSong();
    void LoadCuedItem();
    std::string GetCuedSongName() const;
    std::string GetCuedItemLabel() const;
    void ShowItem(std::int32_t item);
    void AutosaveCurrentPreset();
    void SetBypassPlaylistPresetAutosave(bool on);

    PlaylistEntry GetCurrentItem() const;
    std::pair<std::string, std::string> GetCurrentItemNames() const;
    std::int32_t GetSongIndexOfItem(std::int32_t item) const;
    const Playlist& GetPlaylist(std::int32_t song) const;
    PlaylistEntry GetPlaylistEntry(std::int32_t song, std::int32_t position) const;
    std::vector<PlaylistEntry> GetPlaylistEntries(std::int32_t storedIndex);

    const std::vector<Playlist>& GetPlaylists() const { return mPlaylists; }
    const std::vector<Item>& GetItems() const { return mItems; }
    std::int32_t GetCurrentItemIndex() const { return mCurrentItem; }
    std::int32_t GetCuedItemIndex() const { return mCuedItem; }

    void AddView(IView* view);
    void RemoveView(IView* view);

    // ---- What the plug-in controller asks (program change and bank select) ---------------------
    // The file path of the current entry: the key an undo of a preset load re-selects by.
    std::string GetCurrentKey() const { return GetCurrentItem().mFilePath; }
    std::size_t GetEntryCount() const { return mItems.size() - mPlaylists.size(); }
    // Banks are the songs: bank select sets the song program changes count from.
    std::int32_t GetBankCount() const { return static_cast<std::int32_t>(mPlaylists.size()); }
    std::int32_t GetCurrentBank() const { return mSongBase < 0 ? 0 : mSongBase; }
    void SetCurrentBank(std::int32_t bank);

private:
    // Single value of a query: the first column of the last row, "" when none; false when the
    // statement failed.
    bool QueryValue(const std::string& sql, const JuceKestovaLib::SqlValues& values, std::string& value);
    std::vector<std::vector<std::string>> QueryRows(const std::string& sql, const JuceKestovaLib::SqlValues& values,
                                                    bool* ok = nullptr);
    int Execute(const std::string& sql, const JuceKestovaLib::SqlValues& values = {});
    std::string PlaylistKey(std::int32_t index);
    std::int32_t CountPlaylists(bool& ok);
    std::int32_t HeaderOfSong(std::int32_t song) const;
    std::filesystem::path SongFolder(const std::string& name) const;
    // Removes a folder tree only when it lies strictly inside the playlist folder (or `parent`).
    bool RemoveTreeInside(const std::filesystem::path& target) const;
    bool RemoveTreeInside(const std::filesystem::path& parent, const std::filesystem::path& target) const;
    // The stored form of a path (as the browser's rows keep it).
    static std::string StoredPath(const std::filesystem::path& path);
    void AdjustCopyIdentity(JuceKestovaLib::PresetDataId& id) const;
    bool GetPreference(const std::string& name, float& value) const;
    void SetPreference(const std::string& name, float value);
    void WaitForDeletionTask();
    void ImportUnpackedArchive(const std::filesystem::path& root, const std::string& archivePath, bool& result);

    IPresetManager* mPresetManager;
    PluginBrowserController* mBrowser;
    std::vector<IView*> mViews;
    std::future<void> mDeletionTask;
    std::vector<Playlist> mPlaylists;
    std::vector<Item> mItems;
    std::int32_t mCurrentItem = -1;
    std::int32_t mCuedItem = -1;
    std::int32_t mSongBase = -1;
    bool mBusy = false;
    bool mInitialisedFromFile = false;
    bool mLoading = false;
    bool mSinglePlaylistMode = false;
    bool mReadingFile = false;
    JuceKestovaLib::ProjectManager* mProjectManager = nullptr;
    JuceKestovaLib::Database mDatabase;
    std::filesystem::path mPlaylistFolder;
    std::filesystem::path mPlaylistXmlFilePath;
    Playlist mEmptyPlaylist;
    std::string mInstrumentId = "51";
};

} // namespace Kestova::WrapperLib
