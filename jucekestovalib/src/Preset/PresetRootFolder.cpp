#include "jucekestovalib/src/Preset/PresetRootFolder.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include "basictools/log/Log.h"
#include "basictools/resources/Paths.h"
#include "basictools/resources/Resources.h"

#include <filesystem>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr const char* kProductPagePrefix = "https://kestova.example/products/";

bool FolderExists(const std::string& folder)
{
    std::error_code error;
    return std::filesystem::exists(folder, error) && !error;
}

} // namespace

std::string GetPresetRootFolder(Resources& resources)
{
    std::string folder = resources.GetProgramDataFolder() + "/Kestova/Presets";
    if (!FolderExists(folder)) {
        // Without a resources folder the fallback would be "/preset" at the file-system root:
        // the program-data folder is created instead.
        const std::string resourcesFolder = resources.GetResourcesFolder();
        if (!resourcesFolder.empty())
            folder = GetParentDirectory(resourcesFolder) + "/preset";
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

std::pair<std::string, std::string> MakePartName(std::int32_t part, unsigned instrument)
{
    const std::string k = std::to_string(part);
    const std::string next = std::to_string(static_cast<std::int64_t>(part) + 1);
    switch (instrument) {
    case 1:
    case 50:
    case 60:
        if (part == 0)
            return {};
        return {"_Slot" + k + "_", "Part " + k};
    case 4:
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
