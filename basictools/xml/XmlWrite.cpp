/*
 * Prints an XML document into memory and then swaps it into place as a file, so that the target
 * path holds either its old content or the complete new one. The disk is touched only once the
 * text is complete. Leftovers of dead writers are then cleared, a new file is created in the
 * target's own folder, filled, synced if asked, closed and renamed over the target. Errors up to
 * and including the rename leave the target as it was. A null document answers false without a log
 * line.
 */
#include "basictools/xml/XmlTools.h"

#include "basictools/log/Log.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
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
    // rename() replaces a link itself rather than what it points to, so the link has to be
    // resolved before the temporary's folder is chosen. If resolving fails, the path is used as
    // given.
    if (std::filesystem::is_symlink(path, error)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
        if (!error)
            return resolved.string();
    }
    return path;
}

// Creates a new file beside `target` with the default permissions (or the target's, when it
// exists) and answers its descriptor, or -1.
int CreateTemporaryBeside(const std::string& target, std::string& temporaryPath)
{
    // Shared by all threads of the process, so two writers never draw the same number; the pid in
    // the name separates processes.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        // O_EXCL turns an existing name into EEXIST instead of opening a file that another writer
        // may be filling.
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat existing{};
            if (::stat(target.c_str(), &existing) == 0)
                ::fchmod(fd, existing.st_mode & 07777);
            return fd;
        }
        // Only a taken name is worth another number; other errors would come back, so errno is
        // left for the caller to log.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The temporary names are "<target>.tmp<pid>-<n>". Removes those of `target` whose writer is
// gone (killed mid-way): a live process's temporary, possibly being written, is left alone.
void RemoveAbandonedTemporaries(const std::string& target)
{
    namespace fs = std::filesystem;
    const fs::path targetPath(target);
    const std::string prefix = targetPath.filename().string() + ".tmp";
    fs::path folder = targetPath.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        // After the prefix, "123-4" passes; "-4", "123" and "12x-4" are other people's files and
        // stay.
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        // Signal 0 only asks whether the process exists. ESRCH alone means it is gone: EPERM means
        // it lives under another user. This process's own pid is skipped because another thread
        // may be writing.
        if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

// Makes the rename itself durable: the folder entry is written out too.
bool SyncFolderOf(const std::string& target)
{
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

namespace detail {

// A write may take fewer bytes than offered: if 4 of 10 are taken, the next call starts at byte 4
// with 6 left. Empty input succeeds without a call. On failure errno holds the reason.
bool WriteAll(int fd, std::string_view bytes, WriteFunction write)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::ptrdiff_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO; // no progress: a device that takes nothing would otherwise spin for ever
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

std::ptrdiff_t SystemWrite(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

} // namespace detail

bool WriteDocumentToFile(const std::string& path, const XmlDocument* document)
{
    return WriteDocumentToFile(path, document, WriteSync::kDurable);
}

bool WriteDocumentToFile(const std::string& path, const XmlDocument* document, WriteSync sync)
{
    const bool durable = sync == WriteSync::kDurable;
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
    RemoveAbandonedTemporaries(target);
    std::string temporaryPath;
    const int fd = CreateTemporaryBeside(target, temporaryPath);
    if (fd < 0) {
        LogWriteError(path, std::strerror(errno));
        return false;
    }
    // The sync must come before the rename, otherwise a power cut could leave the new name on
    // content that never reached the disk.
    const bool written = detail::WriteAll(fd, text, detail::SystemWrite) && (!durable || ::fsync(fd) == 0);
    // close() may overwrite errno, so the write's or sync's reason is saved first.
    const int writeErrno = errno;
    // Runs after a failed write as well, so the descriptor is not leaked, and its result counts
    // because some file systems report write errors only here.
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
    // False here does not mean the old content is still there: the rename has already happened.
    if (durable && !SyncFolderOf(target)) {
        LogWriteError(path, std::string("the new file is in place but its folder was not synced: ") + std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace Kestova::xml_tools
