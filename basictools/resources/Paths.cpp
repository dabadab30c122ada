#include "basictools/resources/Paths.h"

#include "basictools/log/Log.h"
#include "platform/KnownFolders.h"
#include "platform/ModulePath.h"

#include <cstdio>
#include <vector>

namespace Kestova {

namespace {
constexpr char kSeparator = '/';

// Test programs of the UI library and of the wrapper library (see tests/CMakeLists.txt naming).
constexpr const char* kUILibTestProgram = "test_uilib";
constexpr const char* kWrapperLibTestProgram = "test_wrapperlib";

bool isTestProgram(const std::string& modulePath, const std::string& programName)
{
    const std::string base = RemoveExtension(GetFileName(modulePath));
    return base == programName || base == "lib" + programName;
}
} // namespace

std::string GetDyLibFullPath()
{
    const std::string path = Platform::ModulePathOf(reinterpret_cast<const void*>(&GetDyLibFullPath));
    if (path.empty())
        std::fprintf(stderr, "GetDyLibFullPath failed\n");
    return path;
}

std::string GetHostFullPath()
{
    const std::string path = Platform::ExecutablePath();
    if (path.empty())
        std::fprintf(stderr, "GetHostFullPath failed\n");
    return path;
}

bool GetKnownFolderPath(KnownFolder folder, std::string& path)
{
    std::string found;
    std::vector<std::string> ignored;
    switch (folder) {
    case KnownFolder::ProgramData:
        found = Platform::ProgramDataFolder(&ignored);
        break;
    case KnownFolder::Desktop:
        found = Platform::DesktopFolder(&ignored);
        break;
    }
    for (const std::string& line : ignored)
        CLog::LogMessage("common", LOG_WARNING, "[CONF] ", line);
    if (found.empty())
        return false;
    path = found;
    return true;
}

std::string GetParentDirectory(const std::string& path)
{
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.back() == kSeparator)
        trimmed.pop_back();
    const auto last = trimmed.rfind(kSeparator);
    return last == std::string::npos ? std::string() : trimmed.substr(0, last);
}

std::string GetFileName(const std::string& path)
{
    const auto last = path.rfind(kSeparator);
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string RemoveExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find(kSeparator, dot) != std::string::npos)
        return path;
    return path.substr(0, dot);
}

std::string GetFileExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find(kSeparator, dot) != std::string::npos)
        return path;
    return path.substr(dot);
}

bool GetFolderAboveData(const std::string& path, std::string& folder)
{
    folder = GetParentDirectory(path);
    if (GetFileName(folder) != "data")
        return false;
    folder = GetParentDirectory(folder);
    return true;
}

bool IsUILibTestModule(const std::string& modulePath)
{
    return isTestProgram(modulePath, kUILibTestProgram);
}

bool IsWrapperLibTestModule(const std::string& modulePath)
{
    return isTestProgram(modulePath, kWrapperLibTestProgram);
}

bool IsUILibTestModule()
{
    return IsUILibTestModule(GetDyLibFullPath());
}

bool IsWrapperLibTestModule()
{
    return IsWrapperLibTestModule(GetDyLibFullPath());
}

} // namespace Kestova
