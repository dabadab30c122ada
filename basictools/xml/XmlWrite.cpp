#include "basictools/xml/XmlTools.h"

#include "basictools/log/Log.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestova::xml_tools {

namespace {

constexpr const char* kLogCategory = "common";

void LogWriteError(const std::string& path, const std::string& what)
{
    CLog::LogMessage(kLogCategory, LOG_ERROR, "Failed to write XML file ", path, " : ", what);
}

// A symbolic link is followed, so the link stays and its target gets the new content.
std::string ResolveTarget(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
        if (!error)
            return resolved.string();
    }
    return path;
}

bool WriteAll(int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a new file beside `target` with the default permissions (or the target's, when it
// exists) and answers its descriptor, or -1.
int CreateTemporaryBeside(const std::string& target, std::string& temporaryPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat existing{};
            if (::stat(target.c_str(), &existing) == 0)
                ::fchmod(fd, existing.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

bool WriteDocumentToFile(const std::string& path, const XmlDocument* document)
{
    if (document == nullptr)
        return false;

    std::string text;
    try {
        PrintNode(text, document, 0, 0);
    } catch (const std::exception& error) {
        LogWriteError(path, std::string("a value is not valid UTF-8 (") + error.what() + ")");
        return false;
    }

    const std::string target = ResolveTarget(path);
    std::string temporaryPath;
    const int fd = CreateTemporaryBeside(target, temporaryPath);
    if (fd < 0) {
        LogWriteError(path, std::strerror(errno));
        return false;
    }
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        LogWriteError(path, std::strerror(written ? errno : writeErrno));
        ::unlink(temporaryPath.c_str());
        return false;
    }
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        LogWriteError(path, std::strerror(errno));
        ::unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}

} // namespace Kestova::xml_tools
