#pragma once

// The process-wide registry of resource folders: turns a data file's path relative to the
// resource folders into the folder that holds it. Every found or missed file is logged on the
// "description" category with the prefix "[CONF] ".
//
// Search list, built on first need (M = the module's folder, P its parent, G the parent of P):
//   M/, M/resources/, P/resources/, P/, [D/], [G/data/resources/],
//   <ProgramData>/Kestova/<product>/, <ProgramData>/Kestova/<product>/resources/
// with folders added at run time in front. The bracketed rows (the developer's folder D and the
// working copy) are developer conveniences: they are only present when the environment
// variable ZEPH_DEV_RESOURCES names an absolute folder D, and never serve shared libraries:
// FindLibraryFile only looks in the module-relative and installed rows. No row is relative or
// made from an empty folder, so nothing resolves against the host's current folder or the
// file-system root.

#include "basictools/Singleton.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Kestova {

class Resources : public CSingleton<Resources>
{
public:
    // Where the registry believes it lives; the default constructor asks the system.
    struct Location
    {
        std::string modulePath;        // full path of the plug-in module file
        std::string programDataFolder; // per-user data root
        bool programDataFound = true;
        // ZEPH_DEV_RESOURCES as set: an absolute folder adds it and the working copy to the
        // search list; anything else (empty, relative, "1") adds nothing.
        std::string developerFolder;
    };

    // (level, text) of every log line; by default the "description" category of CLog.
    using LogSink = std::function<void(std::int32_t level, const std::string& text)>;

    Resources();
    explicit Resources(Location location, LogSink sink = {});

    static Location SystemLocation();

    void SetResourcesFolder(const std::string& folder);
    std::string GetResourcesFolder();

    // Puts `folder` (with a trailing '/') in front of the search list, once, and makes it the
    // main resources folder.
    void AddNewResourcesPath(const std::string& folder);

    // On success `folder` + relativePath names the file (folder is empty for an absolute
    // path); on failure `folder` is left unchanged. `loud` logs misses as warnings.
    bool FindResourceFile(const std::string& relativePath, std::string& folder, bool loud = false);

    // Like FindResourceFile, for shared libraries: only the module-relative rows and the
    // installed product rows are searched, never the main folder, added folders, the current
    // folder or the working copy.
    bool FindLibraryFile(const std::string& relativePath, std::string& folder, bool loud = false);

    const std::string& GetProductName() const { return mProductName; }
    const std::string& GetProgramDataFolder() const { return mProgramDataFolder; }
    // The per-user product folder "<ProgramData>/Kestova/<product>/".
    std::string GetProductDataFolder() const;

    // A copy of the search list (built first when empty).
    std::vector<std::string> GetSearchFolders();

private:
    struct SearchFolder
    {
        std::string folder;
        bool mayHoldLibraries;
    };

    void log(std::int32_t level, const std::string& text) const;
    void buildSearchList();
    bool searchFolders(const std::string& relativePath, std::string& folder, bool loud, bool librariesOnly);

    LogSink mSink;
    std::string mModulePath;
    std::string mProgramDataFolder;
    std::string mProductName;
    std::string mDeveloperFolder; // absolute, or empty when the switch is off
    std::vector<SearchFolder> mSearchList;
    std::string mResourcesFolder;
    // Instances on several host threads share the registry: the search list and the main folder
    // change and are read under this lock (recursive: a log sink may ask the registry again).
    mutable std::recursive_mutex mLock;
};

} // namespace Kestova
