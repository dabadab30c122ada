/*
 * Finds the data, desktop and home folders by trying environment variables in order and falling
 * back to a path under the home folder. The lookups share one helper that accepts absolute values
 * and notes the others in the caller's list, so one call may add several lines, in the order the
 * variables were tried.
 */
#include "platform/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace Kestova::Platform {

namespace {
// The variable's value when it is an absolute path; a set value that is not is noted.
std::string absoluteFromEnv(const char* name, std::vector<std::string>* ignored)
{
    const char* value = std::getenv(name);
    if (value == nullptr)
        return {};
    if (value[0] == '/')
        return value;
    // An unset variable returned earlier without a note; what arrives here is set but empty or
    // relative.
    if (ignored != nullptr)
        ignored->push_back(std::string("$") + name + (value[0] == '\0' ? " is empty" : " is not an absolute path (\"" + std::string(value) + "\")") + ": ignored");
    return {};
}

std::string withoutTrailingSlash(std::string path)
{
    // Stops at one character so that the root folder "/" stays itself, while "/data//" becomes
    // "/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isDirectory(const std::string& path)
{
    // stat() follows symbolic links, so a link to a folder counts as one.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

std::string HomeFolder(std::vector<std::string>* ignored)
{
    std::string home = absoluteFromEnv("HOME", ignored);
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
            home = entry->pw_dir;
    }
    return withoutTrailingSlash(home);
}

std::string ProgramDataFolder(std::vector<std::string>* ignored)
{
    if (std::string dir = absoluteFromEnv("ZEPH_PROGRAMDATA", ignored); !dir.empty())
        return withoutTrailingSlash(dir);
    if (std::string dir = absoluteFromEnv("XDG_DATA_HOME", ignored); !dir.empty())
        return withoutTrailingSlash(dir);
    const std::string home = HomeFolder(ignored);
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string DesktopFolder(std::vector<std::string>* ignored)
{
    if (std::string dir = absoluteFromEnv("XDG_DESKTOP_DIR", ignored); !dir.empty())
        return withoutTrailingSlash(dir);
    const std::string home = HomeFolder(ignored);
    if (!home.empty() && isDirectory(home + "/Desktop"))
        return home + "/Desktop";
    // Also reached with an empty home, which the caller then receives as an empty string.
    return home;
}

} // namespace Kestova::Platform
