#include "wrapperlib/src/KestovaProcessor/EngineLibrary.h"

#include "basictools/log/Log.h"
#include "platform/ModulePath.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace Kestova::WrapperLib {

using namespace Processor;

namespace {

using FactoryFunction = IProcessorFactory* (*)();

std::string fieldText(const char (&field)[256])
{
    return std::string(field, strnlen(field, sizeof(field)));
}

bool isReadable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

} // namespace

EngineFactories LoadEngineLibrary(DynamicLibrary& library, const std::string& path)
{
    try {
        if (library.IsOpen())
            library.Close();
        CLog::LogMessage("process", LOG_NOTICE, "Loading PlugIn ", path, "...");

        if (path.empty() || path.front() != '/' || !isReadable(path)) {
            CLog::LogMessage("process", LOG_ERROR, "Library not found - Path = ", path);
            if (!path.empty() && path.front() != '/')
                CLog::LogMessage("process", LOG_ERROR, "Engine libraries are loaded by absolute path only");
            return {};
        }
        if (!library.LoadLib(path)) {
            CLog::LogMessage("process", LOG_ERROR, "Library not loaded - Path = ", path,
                             " Error : ", library.GetErrorText());
            return {};
        }
        CLog::LogMessage("process", LOG_INFO, "Loaded.");

        const auto createProcessorFactory = library.SymbolAs<FactoryFunction>("GetProcessorFactory");
        if (createProcessorFactory == nullptr) {
            CLog::LogMessage("process", LOG_ERROR, "Factory Create Error : ", library.GetErrorText());
            return {};
        }
        const auto createPreProcessorFactory = library.SymbolAs<FactoryFunction>("GetPreProcessorFactory");
        CLog::LogMessage("process", LOG_INFO, "Factory Create Ptr found.");

        EngineFactories factories;
        if (createPreProcessorFactory != nullptr)
            factories.preProcessor.reset(createPreProcessorFactory());
        factories.processor.reset(createProcessorFactory());
        if (factories.processor == nullptr) {
            CLog::LogMessage("process", LOG_ERROR, "ERROR : Factory could not be created");
            return {};
        }
        CLog::LogMessage("process", LOG_INFO, "Factory loaded");
        CLog::LogMessage("process", LOG_INFO, " -- Version : ", fieldText(factories.processor->mVersionText));
        CLog::LogMessage("process", LOG_INFO, " -- Vendor  : ", fieldText(factories.processor->mVendorText));
        CLog::LogMessage("process", LOG_INFO, " -- Name    : ", fieldText(factories.processor->mProductName));
        return factories;
    } catch (...) {
        CLog::LogMessage("process", LOG_ERROR, "ERROR : exception caught");
        return {};
    }
}

std::string PluginLibraryFolder()
{
    const std::string module = Platform::CurrentModulePath();
    const std::size_t slash = module.rfind('/');
    return slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
}

std::string EngineLibraryPath(const std::string& folder, const std::string& libraryName)
{
    if (folder.empty() || folder.front() != '/')
        return {};
    std::string name = libraryName;
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    for (const std::string_view suffix : {std::string_view(".dll"), std::string_view(".so")}) {
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            name.erase(name.size() - suffix.size());
            break;
        }
    }
    if (name.empty() || name == "." || name == "..")
        return {};

    const std::string base = folder.back() == '/' ? folder : folder + '/';
    const std::string withPrefix = base + "lib" + name + ".so";
    std::error_code error;
    if (std::filesystem::is_regular_file(withPrefix, error))
        return withPrefix;
    return base + name + ".so";
}

} // namespace Kestova::WrapperLib
