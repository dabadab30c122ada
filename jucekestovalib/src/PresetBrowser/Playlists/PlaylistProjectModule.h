#pragma once

// The songs as part of every concert: the user playlist folder (the playlist file and the
// songs' folders of preset copies) is what a concert stores, and a load reads the playlist file
// back into the database.

#include "jucekestovalib/src/Project/IProjectModule.h"

namespace Kestova::WrapperLib {

class PlaylistController;

class PlaylistProjectModule : public JuceKestovaLib::IProjectModule
{
public:
    // `playlists` is not owned and outlives the module.
    PlaylistProjectModule(std::filesystem::path resourcesFolder, PlaylistController& playlists);

    void OnProjectLoaded() override;
    void OnNewProject(bool noDefaultContent) override;
    bool OnBeforeSave(const std::filesystem::path& folder) override;
    std::filesystem::path GetDataPath() const override;
    std::string GetDataFileName() const override { return {}; }
    void PrepareForImport(const std::filesystem::path& folder) override;
    void PrepareForExport(const std::filesystem::path& folder) override;

private:
    PlaylistController& mPlaylists;
};

} // namespace Kestova::WrapperLib
