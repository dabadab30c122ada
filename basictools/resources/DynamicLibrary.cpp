#include "basictools/resources/DynamicLibrary.h"

#include "basictools/log/Log.h"

namespace Kestova {

bool LoadLibraryFromResources(const std::string& relativePath, DynamicLibrary& library, Resources& resources)
{
    std::string folder;
    if (!resources.FindLibraryFile(relativePath, folder, true))
        return false;
    if (library.LoadLib(folder + relativePath))
        return true;
    CLog::LogMessage("description", LOG_ERROR, "[CONF] Library not loaded: ", folder, relativePath, " : ",
                     library.GetErrorText());
    return false;
}

} // namespace Kestova
