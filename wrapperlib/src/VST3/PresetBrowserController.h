#pragma once

// The preset browser as the controller reaches it until the browser and its database land: a
// named browser on a database path and an instrument list, owning an empty playlist.
// Message thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class IPresetManager;

// The playlists of the browser: none yet, so program changes select nothing.
class PlaylistController
{
public:
    std::size_t GetEntryCount() const { return 0; }
    std::string GetCurrentKey() const { return mCurrentKey; }
    // Selects program `program` of the current bank; false while there is no entry.
    bool SelectProgramInCurrentBank(std::int32_t program);
    // Makes `key` the current entry (undo of a preset load re-selects what was selected); with
    // no entries there is nothing to ask or load, whatever the two flags say.
    void SelectItem(const std::string& key, bool /*withoutSaveQuestion*/, bool /*withoutLoading*/) { mCurrentKey = key; }

private:
    std::string mCurrentKey;
};

class PresetBrowserController
{
public:
    PresetBrowserController(std::string databasePath, IPresetManager& presetManager,
                            std::vector<std::string> instrumentNames);
    virtual ~PresetBrowserController() = default;

    void CreatePlaylistController();
    PlaylistController* GetPlaylistController() const { return mPlaylist.get(); }
    // Declares the browser's filters; nothing to declare without a database.
    void InitFilters(std::int32_t kind, bool withTestFilters, std::int32_t flags);

    IPresetManager& GetPresetManager() const { return mPresetManager; }
    const std::string& GetDatabasePath() const { return mDatabasePath; }
    const std::vector<std::string>& GetInstrumentNames() const { return mInstrumentNames; }

private:
    std::string mDatabasePath;
    IPresetManager& mPresetManager;
    std::vector<std::string> mInstrumentNames;
    std::unique_ptr<PlaylistController> mPlaylist;
};

} // namespace Kestova::WrapperLib
