/*
 * Handles paths as plain strings; only MakeAbsolute asks the system for anything, namely the
 * working directory.
 */
#include "jucekestovalib/src/DeclarativeUI/ResourcePath.h"

#include <filesystem>
#include <system_error>

namespace Kestova::JuceKestovaLib::ResourcePath {

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string Join(const std::string& folder, const std::string& name)
{
    // Also guards the back() call below, which needs a non-empty string.
    if (folder.empty())
        return name;
    // Only one leading slash is dropped: "a/" and "/b" give "a/b".
    if (folder.back() == '/')
        return name.empty() || name.front() != '/' ? folder + name : folder + name.substr(1);
    return name.empty() || name.front() != '/' ? folder + '/' + name : folder + name;
}

std::string MakeAbsolute(const std::string& path)
{
    if (IsAbsolute(path))
        return path;
    // With the error_code overload a failure does not throw; Join then gets an empty folder and
    // the path comes back still relative.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return Join(error ? std::string() : current.string(), path);
}

std::string NumberedFileName(const std::string& path, unsigned number)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + std::to_string(number);
    return path.substr(0, dot) + std::to_string(number) + path.substr(dot);
}

} // namespace Kestova::JuceKestovaLib::ResourcePath
