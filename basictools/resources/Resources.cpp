#include "basictools/resources/Resources.h"

#include "basictools/log/Log.h"
#include "basictools/resources/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Kestova {

namespace {
constexpr const char* kCategory = "description";
constexpr const char* kMakerFolder = "Kestova";
constexpr const char* kDeveloperSwitch = "ZEPH_DEV_RESOURCES";

bool pathExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(path), ignored);
}

bool isAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string withSeparator(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// A relative path that climbs out of its folder could name anything; libraries never do.
bool climbsOut(const std::string& relativePath)
{
    for (const auto& part : std::filesystem::path(relativePath))
        if (part == "..")
            return true;
    return false;
}

// Legacy product names that share their data with a newer product.
std::string currentProductName(const std::string& name)
{
    return name == "Orvane 3" ? std::string("Orvane 4") : name;
}
} // namespace

Resources::Location Resources::SystemLocation()
{
    Location location;
    location.programDataFound = GetKnownFolderPath(KnownFolder::ProgramData, location.programDataFolder);
    location.modulePath = GetDyLibFullPath();
    const char* developer = std::getenv(kDeveloperSwitch);
    location.developerFolder = developer != nullptr ? std::string(developer) : std::string();
    return location;
}

Resources::Resources() : Resources(SystemLocation()) {}

Resources::Resources(Location location, LogSink sink)
    : mSink(std::move(sink)), mModulePath(std::move(location.modulePath))
{
    if (isAbsolute(location.developerFolder))
        mDeveloperFolder = withSeparator(location.developerFolder);
    else if (!location.developerFolder.empty())
        log(LOG_WARNING, std::string("[CONF] ") + kDeveloperSwitch + " is not an absolute folder, ignored: \"" +
                             location.developerFolder + "\"");
    mProgramDataFolder = location.programDataFolder;
    log(LOG_INFO, "[CONF] ProgramData Path : " + mProgramDataFolder);
    if (!location.programDataFound)
        log(LOG_ERROR, "[CONF] ProgramData not found - Path : " + mProgramDataFolder);
    while (!mProgramDataFolder.empty() && mProgramDataFolder.back() == '/')
        mProgramDataFolder.pop_back();

    log(LOG_NOTICE, "[CONF] GetDyLibFullPath filename:" + mModulePath);
    if (!mModulePath.empty()) {
        mProductName = currentProductName(RemoveExtension(GetFileName(mModulePath)));
        log(LOG_NOTICE, "[CONF] productname:" + mProductName);
    } else {
        log(LOG_NOTICE, "[CONF] DyLibFullPath not found - Path : " + mModulePath);
    }
}

void Resources::log(std::int32_t level, const std::string& text) const
{
    if (mSink)
        mSink(level, text);
    else
        CLog::LogMessage(kCategory, level, text);
}

std::string Resources::GetProductDataFolder() const
{
    return mProgramDataFolder + "/" + kMakerFolder + "/" + mProductName + "/";
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    std::lock_guard lock(mLock);
    mResourcesFolder = withSeparator(folder);
}

std::string Resources::GetResourcesFolder()
{
    std::lock_guard lock(mLock);
    if (mResourcesFolder.empty())
        log(LOG_ERROR, "Resources Folder not yet defined");
    return mResourcesFolder;
}

void Resources::buildSearchList()
{
    // Rows that may hold libraries are built only from absolute folders: a relative or empty
    // one would resolve against whatever folder the host runs in.
    if (isAbsolute(mModulePath)) {
        const std::string moduleFolder = GetParentDirectory(mModulePath);
        const std::string contents = GetParentDirectory(moduleFolder);
        const std::string binaryFolder = moduleFolder + "/";
        log(LOG_NOTICE, "[CONF] Get Current Binary Folder absolute path:" + binaryFolder);
        mSearchList.push_back({binaryFolder, true});
        mSearchList.push_back({moduleFolder + "/resources/", true});
        // A module directly below the root has no bundle folder: no rows at the root.
        if (!contents.empty()) {
            mSearchList.push_back({contents + "/resources/", true});
            mSearchList.push_back({contents + "/", true});
        }
    } else {
        log(LOG_WARNING, "[CONF] Module path is not absolute, its folders are not searched: \"" + mModulePath + "\"");
    }
    if (!mDeveloperFolder.empty()) {
        mSearchList.push_back({mDeveloperFolder, false});
        const std::string checkout = GetParentDirectory(GetParentDirectory(GetParentDirectory(mModulePath)));
        if (isAbsolute(checkout)) {
            const std::string workingCopy = checkout + "/data/resources/";
            log(LOG_NOTICE, "[CONF] Get Working copy resources folder:" + workingCopy);
            mSearchList.push_back({workingCopy, false});
        }
    }
    if (isAbsolute(mProgramDataFolder)) {
        const std::string productFolder = GetProductDataFolder();
        log(LOG_NOTICE, "[CONF] Get Program Data Product Absolute path:" + productFolder);
        mSearchList.push_back({productFolder, true});
        mSearchList.push_back({productFolder + "resources/", true});
    } else {
        log(LOG_WARNING, "[CONF] ProgramData path is not absolute, its folders are not searched: \"" + mProgramDataFolder + "\"");
    }
}

std::vector<std::string> Resources::GetSearchFolders()
{
    std::lock_guard lock(mLock);
    if (mSearchList.empty())
        buildSearchList();
    std::vector<std::string> folders;
    folders.reserve(mSearchList.size());
    for (const auto& entry : mSearchList)
        folders.push_back(entry.folder);
    return folders;
}

void Resources::AddNewResourcesPath(const std::string& folder)
{
    std::lock_guard lock(mLock);
    log(LOG_INFO, "AddNewResourcesPath : " + folder);
    if (mSearchList.empty())
        buildSearchList();
    if (folder.empty())
        return;
    const std::string entry = withSeparator(folder);
    // A folder that already was a library row stays one; folders named by data never become one.
    bool mayHoldLibraries = false;
    std::erase_if(mSearchList, [&](const SearchFolder& existing) {
        if (existing.folder != entry)
            return false;
        mayHoldLibraries = mayHoldLibraries || existing.mayHoldLibraries;
        return true;
    });
    mSearchList.insert(mSearchList.begin(), {entry, mayHoldLibraries});
    mResourcesFolder = entry;
}

bool Resources::FindResourceFile(const std::string& relativePath, std::string& folder, bool loud)
{
    std::lock_guard lock(mLock);
    return searchFolders(relativePath, folder, loud, false);
}

bool Resources::FindLibraryFile(const std::string& relativePath, std::string& folder, bool loud)
{
    std::lock_guard lock(mLock);
    return searchFolders(relativePath, folder, loud, true);
}

bool Resources::searchFolders(const std::string& relativePath, std::string& folder, bool loud, bool librariesOnly)
{
    if (mSearchList.empty())
        buildSearchList();
    const std::int32_t missLevel = loud ? LOG_WARNING : LOG_INFO;

    if (isAbsolute(relativePath)) {
        if (pathExists(relativePath)) {
            folder.clear();
            return true;
        }
        log(missLevel, "[CONF] File not found: " + relativePath);
        return false;
    }
    if (librariesOnly && climbsOut(relativePath)) {
        log(missLevel, "[CONF] File not found: " + relativePath);
        return false;
    }

    // An empty main folder would mean the process's current folder: never searched.
    const bool tryMainFolder = !librariesOnly && !mResourcesFolder.empty();
    if (tryMainFolder) {
        const std::string candidate = mResourcesFolder + relativePath;
        if (pathExists(candidate)) {
            folder = mResourcesFolder;
            log(LOG_INFO, "[CONF] File found on " + candidate);
            return true;
        }
    }

    std::string misses;
    for (const auto& entry : mSearchList) {
        if (librariesOnly && !entry.mayHoldLibraries)
            continue;
        const std::string candidate = entry.folder + relativePath;
        if (pathExists(candidate)) {
            folder = entry.folder;
            log(LOG_INFO, "[CONF] File found on " + candidate);
            return true;
        }
        misses += candidate + "\n";
    }
    log(missLevel, "[CONF] File not found on " + misses);
    return false;
}

} // namespace Kestova
