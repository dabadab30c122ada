#include "platform/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace Kestova::Platform {

namespace {
std::string envOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

std::string HomeFolder()
{
    std::string home = envOrEmpty("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            home = entry->pw_dir;
    }
    return withoutTrailingSlash(home);
}

std::string ProgramDataFolder()
{
    if (std::string dir = envOrEmpty("ZEPH_PROGRAMDATA"); !dir.empty())
        return withoutTrailingSlash(dir);
    if (std::string dir = envOrEmpty("XDG_DATA_HOME"); !dir.empty())
        return withoutTrailingSlash(dir);
    return HomeFolder() + "/.local/share";
}

std::string DesktopFolder()
{
    if (std::string dir = envOrEmpty("XDG_DESKTOP_DIR"); !dir.empty())
        return withoutTrailingSlash(dir);
    const std::string home = HomeFolder();
    if (isDirectory(home + "/Desktop"))
        return home + "/Desktop";
    return home;
}

} // namespace Kestova::Platform
