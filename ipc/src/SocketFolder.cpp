/*
 * Picks, checks and names the per-user folder in which the sockets live. Failures come back as
 * text rather than as exceptions, and an empty text from the folder check means success. Building
 * a socket path touches no file system, so it does not replace preparing the folder.
 */
#include "ipc/src/SocketFolder.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Kestova::IPC {

std::string DefaultSocketFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/Kestova";
    return "/tmp/kestova-" + std::to_string(geteuid());
}

std::string PrepareSocketFolder(const std::string& folder)
{
    // EEXIST passes because the checks below judge whatever is already there; a missing parent
    // folder is reported, since mkdir makes one level only.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "cannot make " + folder + ": " + std::strerror(errno);
    struct stat info{};
    // With stat the link would be followed and the S_ISLNK test below could never match.
    if (lstat(folder.c_str(), &info) != 0)
        return folder + ": " + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return folder + " is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return folder + " is not a folder";
    if (info.st_uid != geteuid())
        return folder + " belongs to uid " + std::to_string(info.st_uid) + ", not to this user";
    // Mode 0750 leaves 050 under this mask and is refused; 0700 leaves 0.
    if ((info.st_mode & 077) != 0)
        return folder + " may be entered by other users (it needs mode 700)";
    return {};
}

std::string SocketPath(const std::string& folder, const std::string& serverName, std::string& error)
{
    if (serverName.empty() || serverName == "." || serverName == ".." || serverName.find('/') != std::string::npos
        || serverName.find('\0') != std::string::npos) {
        error = "\"" + serverName + "\" is no server name";
        return {};
    }
    std::string path = folder + "/" + serverName;
    // The >= keeps one byte for the closing NUL.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
        error = "the socket path " + path + " is too long";
        return {};
    }
    return path;
}

} // namespace Kestova::IPC
