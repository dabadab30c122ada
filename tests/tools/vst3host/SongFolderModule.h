#pragma once

// The data of a concert as plain files: what the plug-in's playlist module keeps, without the
// playlist database (the tests' side of a concert exchanged with the plug-in).

#include "jucekestovalib/src/Project/IProjectModule.h"

#include <filesystem>
#include <string>
#include <utility>

namespace ZephTest::Host {

class SongFolderModule : public Kestova::JuceKestovaLib::IProjectModule
{
public:
    explicit SongFolderModule(std::filesystem::path folder)
        : IProjectModule(folder.parent_path()), mFolder(std::move(folder))
    {
    }
    void OnProjectLoaded() override {}
    void OnNewProject(bool) override {}
    bool OnBeforeSave(const std::filesystem::path&) override { return true; }
    std::filesystem::path GetDataPath() const override { return mFolder; }
    std::string GetDataFileName() const override { return {}; }

private:
    std::filesystem::path mFolder;
};

} // namespace ZephTest::Host
