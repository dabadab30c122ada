#pragma once

// One kind of data that every concert (project) carries. A module says where its data lives,
// reacts when a project is created, saved or loaded, prepares an unpacked project for export or
// import, and moves its data into and out of a project folder. The project manager owns its
// modules and calls them in the order they were added. Message thread only.

#include <filesystem>
#include <string>

namespace Kestova::JuceKestovaLib {

class IProjectModule
{
public:
    explicit IProjectModule(std::filesystem::path resourcesFolder) : mResourcesFolder(std::move(resourcesFolder)) {}
    virtual ~IProjectModule() = default;
    IProjectModule(const IProjectModule&) = delete;
    IProjectModule& operator=(const IProjectModule&) = delete;

    virtual void OnProjectLoaded() = 0;
    virtual void OnNewProject(bool noDefaultContent) = 0;
    virtual bool OnBeforeSave(const std::filesystem::path& folder) = 0;
    // A folder (copied with everything below it) or a single file.
    virtual std::filesystem::path GetDataPath() const = 0;
    // The name a single-file data path is stored under in a project folder.
    virtual std::string GetDataFileName() const = 0;
    virtual void PrepareForImport(const std::filesystem::path&) {}
    virtual void PrepareForExport(const std::filesystem::path&) {}

    // Copies the module's data into `folder` (below the data path's file name). Failures are
    // logged as warnings, never raised.
    void SaveToFolder(const std::filesystem::path& folder);
    // Replaces the module's data with the copy at `source` (the module's folder inside an
    // unpacked project). Failures are logged as warnings, never raised.
    void RestoreFromFolder(const std::filesystem::path& source);

    const std::filesystem::path& GetResourcesFolder() const { return mResourcesFolder; }

private:
    std::filesystem::path mResourcesFolder;
};

// Copies the folder tree `source` to `destination`, which must not exist yet (its parent must).
// Only folders and regular files are copied; a link anywhere in the tree is refused, so a copy
// never reaches outside its source. Throws std::filesystem::filesystem_error.
void CopyProjectTree(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace Kestova::JuceKestovaLib
