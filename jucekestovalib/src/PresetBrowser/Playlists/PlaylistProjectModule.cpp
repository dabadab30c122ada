/*
 * Connects the playlist controller to the project's life cycle: loading, starting anew, saving,
 * import and export. Each hook forwards to the controller, which holds the songs; the module keeps
 * no state beyond its reference to it. Import and export act on the "Playlist" folder inside the
 * given folder and just log a warning when it is missing.
 */
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistProjectModule.h"

#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"

#include "basictools/log/Log.h"

#include <numeric>
#include <system_error>

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;

PlaylistProjectModule::PlaylistProjectModule(fs::path resourcesFolder, PlaylistController& playlists)
    : IProjectModule(std::move(resourcesFolder)), mPlaylists(playlists)
{
}

void PlaylistProjectModule::OnProjectLoaded()
{
    // The path is taken before the reload and looked up again after it, since the same index may
    // then hold another entry.
    const std::string current = mPlaylists.GetCurrentItem().mFilePath;
    mPlaylists.InitFromFile();
    if (!current.empty())
        mPlaylists.SelectItemByPath(current, false);
}

void PlaylistProjectModule::OnNewProject(bool noDefaultContent)
{
    // Lists every song index, so three songs give {0, 1, 2}.
    std::vector<std::int32_t> all(mPlaylists.GetPlaylists().size());
    std::iota(all.begin(), all.end(), 0);
    if (!all.empty())
        mPlaylists.DeletePlaylists(all);
    if (!noDefaultContent)
        mPlaylists.CreateNewPlaylist();
}

bool PlaylistProjectModule::OnBeforeSave(const fs::path&)
{
    // The edited sound must reach its preset copy before the playlist is saved; the save's result
    // is passed on to the caller.
    mPlaylists.AutosaveCurrentPreset();
    return mPlaylists.SaveToFile();
}

fs::path PlaylistProjectModule::GetDataPath() const
{
    return mPlaylists.GetPlaylistFolder();
}

void PlaylistProjectModule::PrepareForImport(const fs::path& folder)
{
    const fs::path playlists = folder / "Playlist";
    // The error_code overload reports a failed lookup as false instead of throwing.
    std::error_code error;
    if (fs::is_directory(playlists, error))
        mPlaylists.PrepareForImport(playlists);
    else
        LogWarning("internal", "PlaylistProjectModule::PrepareForImport : 'Playlist' directory not found in " +
                                   folder.generic_string() + "\n");
}

void PlaylistProjectModule::PrepareForExport(const fs::path& folder)
{
    const fs::path playlists = folder / "Playlist";
    std::error_code error;
    if (fs::is_directory(playlists, error))
        mPlaylists.PrepareForExport(playlists);
    else
        LogWarning("internal", "PlaylistProjectModule::PrepareForExport : 'Playlist' directory not found in " +
                                   folder.generic_string() + "\n");
}

} // namespace Kestova::WrapperLib
