#pragma once

// Concerts (projects): named snapshots of the data of every project module (here the user's
// songs with their presets), each stored as one ZIP archive "<name>.kplst" in the projects
// folder, with the index "project_info.xml" beside them (order, dates, the current concert and
// whether it has unsaved changes). The manager knows the saved concerts and the current one and
// runs new, save, save as, load, delete, import, export and the factory demo concert.
//
// Folder layout below the per-user product folder it is given:
//   projects/                  the archives and the index
//   projects/tmp/              scratch of a save, an import or an export
//   projects/tmp_loadproject/  the unpacked archive during a load
//   projects/reserved/         the factory demo concert, and the user's own one parked while it plays
//
// Every file that replaces another is written to a temporary name in the same folder and renamed.
// Archives from outside go through the safe unpacker. Message thread only.

#include "jucekestovalib/src/Preset/SafeUnpack.h"
#include "jucekestovalib/src/Project/IProjectModule.h"
#include "jucekestovalib/src/Project/ProjectViews.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

struct ProjectIndexEntry
{
    std::string mName;
    std::string mDate; // decimal seconds since 1970
};

class ProjectManager
{
public:
    static constexpr const char* kExtension = ".kplst";
    static constexpr const char* kExchangeExtension = ".ovconcert";
    static constexpr const char* kIndexFileName = "project_info.xml";
    static constexpr const char* kDemoProjectName = "Demo Playlist";

    // `term` names a concert in the questions ("Playlist"); `folder` is the per-user product
    // folder the projects folder goes into.
    ProjectManager(std::string term, std::filesystem::path folder);
    ~ProjectManager();
    ProjectManager(const ProjectManager&) = delete;
    ProjectManager& operator=(const ProjectManager&) = delete;

    void AddModule(std::unique_ptr<IProjectModule> module);
    void ClearModules();
    void SetProjectView(IProjectView* view);
    // Registers the list (null unregisters); shows it when the manager is initialised already.
    void SetProjectList(IProjectListView* list);
    IProjectView* GetProjectView() const { return mView; }
    IProjectListView* GetProjectListView() const { return mList; }
    // The factory copy of the demo concert that ships with the plug-in; copied into
    // projects/reserved when that has none.
    void SetFactoryDemoArchive(const std::filesystem::path& archive) { mFactoryDemo = archive; }
    // Run after the demo concert was loaded (the browser selects its first preset).
    void SetDemoLoadedAction(std::function<void()> action) { mDemoLoaded = std::move(action); }
    void SetUnpackLimits(const zip::UnpackLimits& limits) { mLimits = limits; }

    // ---- Operations --------------------------------------------------------------------------------
    void Init();
    bool IsInitialised() const { return mInitialised; }
    // The word that names a concert in the screens' texts ("Playlist").
    const std::string& GetTerm() const { return mTerm; }
    std::vector<std::string> GetProjectList();
    bool IsProjectNameAvailable(const std::string& name);
    std::string GetCurrentProjectName() const { return mCurrentProjectName; }
    std::string ReadCurrentProjectName();
    std::string GetCurrentProjectDate();
    bool IsModified() const { return mModified; }
    void SetModified(bool modified);
    bool NewProject(const std::string& name);
    void SaveProjectAs(const std::string& name);
    bool SaveProject();
    bool LoadProject(const std::string& name, bool reloadIfCurrent, bool skipSaveQuestion, bool notifyList);
    bool ReloadCurrentProject() { return LoadProject(mCurrentProjectName, true, true, true); }
    bool DeleteProject(const std::string& name);
    bool ImportProject(const std::filesystem::path& archive);
    bool ExportProject(const std::string& name, const std::string& destination);
    bool LoadDemoProject();
    void RestoreUserDemoProject();
    // Stores the prepared folder `folder` (holding one folder per module) as the saved concert
    // `name`, which must be available, and gives it an index entry; the current concert stays.
    // Throws std::filesystem::filesystem_error.
    bool StoreProject(const std::string& name, const std::filesystem::path& folder);

    // ---- The store ------------------------------------------------------------------------------------
    std::filesystem::path GetProjectsFolder() const { return mFolder / "projects"; }
    std::filesystem::path GetProjectFilePath(const std::string& name) const;
    std::filesystem::path GetTemporaryFolder() const { return GetProjectsFolder() / "tmp"; }
    std::filesystem::path GetIndexFilePath() const { return GetProjectsFolder() / kIndexFileName; }
    std::filesystem::path GetReservedFolder() const { return GetProjectsFolder() / "reserved"; }
    std::filesystem::path CreateTemporaryFolder();
    void CleanTemporaryFolder();
    // Archives `folder` as "<entryName>/..." into `archive` (written beside it and renamed).
    // Throws std::filesystem::filesystem_error.
    static void WriteFolderArchive(const std::string& entryName, const std::filesystem::path& folder,
                                   const std::filesystem::path& archive);
    // Archives every entry below `folder` (the folder's own name left out) into `archive`.
    static void WriteFolderContentArchive(const std::filesystem::path& folder, const std::filesystem::path& archive);
    // The index's entries; nullopt (logged) when the index exists but cannot be read. An index
    // that cannot be read is never written over.
    std::optional<std::vector<ProjectIndexEntry>> ReadIndex();
    bool WriteIndex(const std::vector<ProjectIndexEntry>& entries);
    void UpdateIndex(bool touchCurrent);
    bool ReadIndexState();

private:
    enum class IndexRead { kMissing, kRead, kMalformed };
    // The error line of an index that does not read; the start-up read spells it its own way.
    static constexpr const char* kIndexCorruptText = "Cannot parse project_info.xml file. File is corupted.";
    static constexpr const char* kIndexStateCorruptText = "Cannot parse project_info.xml file. File is corrupted.";
    // Reads the index: entries, and the "current" element's name and flag when present. An index
    // that does not read is logged as `corruptText` followed by the reason.
    IndexRead ReadIndexFile(std::vector<ProjectIndexEntry>& entries, std::optional<std::string>& currentName,
                            std::optional<std::string>& currentChanged, const char* corruptText = kIndexCorruptText);
    bool ShouldAskSaveQuestion();
    void NotifyName();
    void CreationStep(const std::string& name);
    bool LoadingStep(const std::string& name, bool notifyList);
    bool UnpackForLoad(const std::filesystem::path& archive, const std::string& name);
    bool ExportStep(const std::string& name, const std::string& destination);
    // The single top folder of an unpacked exchange archive; throws filesystem_error otherwise.
    std::filesystem::path FindTopFolder(const std::filesystem::path& unpacked) const;
    std::string MakeImportName(const std::string& base);
    void EnsureFactoryDemo();

    IProjectView* mView = nullptr;
    IProjectListView* mList = nullptr;
    bool mInitialised = false;
    std::mutex mLock; // orders Init against the list's registration
    std::string mTerm;
    bool mModified = false;
    bool mBusy = false;
    std::vector<std::unique_ptr<IProjectModule>> mModules;
    std::string mCurrentProjectName;
    std::string mProjectBeforeDemo;
    bool mDemoActive = false; // the factory demo stands in the projects folder
    std::filesystem::path mFolder;
    std::filesystem::path mFactoryDemo;
    std::function<void()> mDemoLoaded;
    zip::UnpackLimits mLimits;
};

} // namespace Kestova::JuceKestovaLib
