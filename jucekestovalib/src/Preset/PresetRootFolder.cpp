/*
 * Chooses the folder presets are stored in, finds the bundle's factory folder, remembers which
 * user root belongs to a factory folder, and builds part names and product page addresses. The
 * root lookup may create a folder and throws on failure, whereas the factory lookup answers with
 * an empty string. The folder registry lives for the whole process behind a mutex. A folder has to
 * be registered before its user root is looked up, otherwise the answer is empty.
 */
#include "jucekestovalib/src/Preset/PresetRootFolder.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include "basictools/log/Log.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr const char* kProductPagePrefix = "https://kestova.example/products/";

bool FolderExists(const std::string& folder)
{
    std::error_code error;
    // A failed query counts as missing, so GetPresetRootFolder goes on to create_directories,
    // which throws if the path is truly unusable.
    return std::filesystem::exists(folder, error) && !error;
}

} // namespace

std::string GetPresetRootFolder(Resources& resources)
{
    // The per-user root is created on first start and holds the user's presets and the database;
    // the bundle is only the root when no per-user data folder is known at all.
    std::string folder;
    const std::string programData = resources.GetProgramDataFolder();
    // Only an absolute path is taken; an empty or relative one leaves folder empty and leads to
    // the bundle fallback below.
    if (!programData.empty() && programData.front() == '/')
        folder = programData + "/Kestova/Presets";
    if (folder.empty()) {
        const std::string resourcesFolder = resources.GetResourcesFolder();
        if (!resourcesFolder.empty())
            folder = GetParentDirectory(resourcesFolder) + "/preset";
    }
    if (folder.empty()) {
        CLog::LogMessage("description", LOG_ERROR, "[CONF] No folder is known for the presets");
        throw std::filesystem::filesystem_error("no preset folder", std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (!FolderExists(folder)) {
        try {
            std::filesystem::create_directories(folder);
        } catch (const std::filesystem::filesystem_error& error) {
            CLog::LogMessage("description", LOG_ERROR, "[CONF] Presets folder ", folder,
                             " cannot be created: ", error.what());
            throw;
        }
    }
    CLog::LogMessage("description", LOG_INFO, "[CONF] Presets located on ", folder);
    return folder;
}

std::string GetPresetRootFolder()
{
    return GetPresetRootFolder(*Resources::GetInstance());
}

std::string GetFactoryPresetFolder(Resources& resources, const std::string& userRoot)
{
    const std::string resourcesFolder = resources.GetResourcesFolder();
    if (resourcesFolder.empty())
        return {};
    const std::string folder = GetParentDirectory(resourcesFolder) + "/preset";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return {};
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return {};
    // Both paths are resolved before comparing, so a symbolic link or ".." cannot make the user
    // root look like a separate factory folder. If the user root cannot be resolved, the factory
    // folder is still returned.
    const std::filesystem::path user = std::filesystem::weakly_canonical(userRoot, error);
    if (!userRoot.empty() && !error && user == canonical)
        return {};
    return canonical.string();
}

std::string GetFactoryPresetFolder(const std::string& userRoot)
{
    return GetFactoryPresetFolder(*Resources::GetInstance(), userRoot);
}

namespace {
std::mutex& FactoryFoldersLock()
{
    // Built on first call, so registration works even during another file's static initialisation.
    static std::mutex lock;
    return lock;
}
std::map<std::string, std::string>& FactoryFolders()
{
    static std::map<std::string, std::string> folders;
    return folders;
}
} // namespace

void RegisterFactoryPresetFolder(const std::string& factoryFolder, const std::string& userRoot)
{
    if (factoryFolder.empty() || userRoot.empty())
        return;
    std::lock_guard guard(FactoryFoldersLock());
    // Registering the same folder again replaces its user root.
    FactoryFolders()[factoryFolder] = userRoot;
}

std::string GetUserRootOfFactoryFolder(const std::string& folder)
{
    std::lock_guard guard(FactoryFoldersLock());
    // The match is on the exact string: a differently spelled path to the same folder finds
    // nothing.
    const auto found = FactoryFolders().find(folder);
    return found == FactoryFolders().end() ? std::string() : found->second;
}

std::pair<std::string, std::string> MakePartName(std::int32_t part, unsigned instrument)
{
    const std::string k = std::to_string(part);
    // Widened to 64 bits so that the largest part number does not overflow when 1 is added.
    const std::string next = std::to_string(static_cast<std::int64_t>(part) + 1);
    switch (instrument) {
    case 1:
    case 50:
    case 60:
        if (part == 0)
            return {};
        return {"_Slot" + k + "_", "Part " + k};
    case 4:
        // Keys count from 0 and shown names from 1: part 0 gives "Patch0_" and "Patch 1".
        return {"Patch" + k + "_", "Patch " + next};
    case 7:
        return {"PROG" + k + "_", part == 0 ? "Upper" : "Lower"};
    case 13:
    case 26:
        return {"Voice" + k + "_", "Voice " + next};
    default:
        return {};
    }
}

std::string GetProductResourcesUrl(unsigned instrument)
{
    return kProductPagePrefix + GetInstrumentColumn4(instrument) + "/resources";
}

std::string GetProductFaqUrl(unsigned instrument)
{
    return kProductPagePrefix + GetInstrumentColumn4(instrument) + "/faq";
}

} // namespace Kestova::JuceKestovaLib
