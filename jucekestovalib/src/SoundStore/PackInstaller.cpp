#include "jucekestovalib/src/SoundStore/PackInstaller.h"

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include "basictools/log/Log.h"

#include <random>
#include <system_error>
#include <vector>

namespace Kestova::SoundStore {

namespace fs = std::filesystem;

namespace {

bool Exists(const fs::path& path)
{
    std::error_code code;
    return fs::exists(fs::symlink_status(path, code));
}

fs::path TemporarySibling(const fs::path& target)
{
    // No thread-local generator: the plug-in module is loaded with dlopen, where static TLS is scarce.
    std::random_device device;
    const std::uint64_t id = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return target.parent_path() / ("." + target.filename().string() + ".part-" + std::to_string(id));
}

// A file written beside its target and renamed over it: the old file stays until the new one is
// complete.
bool CopyFileReplacing(const fs::path& source, const fs::path& target)
{
    const fs::path temporary = TemporarySibling(target);
    std::error_code code;
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, code);
    if (!code)
        fs::rename(temporary, target, code);
    if (code) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        LogError("internal", "Error when copying file:" + source.string() + ": " + code.message() + "\n");
        return false;
    }
    return true;
}

} // namespace

bool IsUsablePackName(const std::string& name)
{
    return JuceKestovaLib::IsValidFileName(name);
}

bool PackInstaller::IsPackInstalled(const std::string& name) const
{
    return IsUsablePackName(name) && !mFolders.library.empty() && Exists(mFolders.library / (name + ".json"));
}

bool PackInstaller::IsPackDownloaded(const std::string& name) const
{
    return IsUsablePackName(name) && !mFolders.temporary.empty() &&
           Exists(mFolders.temporary / name / "Presets" / (name + ".json"));
}

bool PackInstaller::CheckCopy(const fs::path& source, const fs::path& destinationFolder, std::string& why) const
{
    std::error_code code;
    const fs::file_status status = fs::symlink_status(source, code);
    const fs::path target = destinationFolder / source.filename();
    const fs::file_status targetStatus = fs::symlink_status(target, code);
    const bool targetExists = fs::exists(targetStatus);
    if (fs::is_regular_file(status)) {
        if (targetExists && !fs::is_regular_file(targetStatus)) {
            why = target.string() + " is not a file: the file " + source.string() + " cannot replace it";
            return false;
        }
        return true;
    }
    if (!fs::is_directory(status)) {
        why = source.string() + " is neither a regular file nor a folder";
        return false;
    }
    if (targetExists && !fs::is_directory(targetStatus)) {
        why = target.string() + " is not a folder: the folder " + source.string() + " cannot go there";
        return false;
    }
    for (fs::directory_iterator entry(source, code), end; !code && entry != end; entry.increment(code))
        if (!CheckCopy(entry->path(), target, why))
            return false;
    if (code) {
        why = source.string() + ": " + code.message();
        return false;
    }
    return true;
}

bool PackInstaller::CopyChecked(const fs::path& source, const fs::path& destinationFolder) const
{
    std::error_code code;
    const fs::path target = destinationFolder / source.filename();
    if (fs::is_regular_file(fs::symlink_status(source, code)))
        return CopyFileReplacing(source, target);
    fs::create_directories(target, code);
    if (code) {
        LogError("internal", "Error when copying file:" + target.string() + ": " + code.message() + "\n");
        return false;
    }
    bool all = true;
    for (fs::directory_iterator entry(source, code), end; !code && entry != end; entry.increment(code))
        all = CopyChecked(entry->path(), target) && all;
    if (code) {
        LogError("internal", "Error when copying file:" + source.string() + ": " + code.message() + "\n");
        return false;
    }
    return all;
}

bool PackInstaller::CopyIntoFolder(const fs::path& source, const fs::path& destinationFolder) const
{
    std::string why;
    if (!CheckCopy(source, destinationFolder, why)) {
        LogError("internal", "Error when copying file:" + why + "\n");
        return false;
    }
    return CopyChecked(source, destinationFolder);
}

bool PackInstaller::CopyFolderContents(const fs::path& sourceFolder, const fs::path& destinationFolder) const
{
    std::error_code code;
    if (!fs::is_directory(fs::symlink_status(sourceFolder, code)))
        return false;
    std::string why;
    for (fs::directory_iterator entry(sourceFolder, code), end; !code && entry != end; entry.increment(code))
        if (!CheckCopy(entry->path(), destinationFolder, why)) {
            LogError("internal", "Error when copying file:" + why + "\n");
            return false;
        }
    if (code) {
        LogError("internal", "Error when copying file:" + sourceFolder.string() + ": " + code.message() + "\n");
        return false;
    }
    fs::create_directories(destinationFolder, code);
    bool all = true;
    for (fs::directory_iterator entry(sourceFolder, code), end; !code && entry != end; entry.increment(code))
        all = CopyChecked(entry->path(), destinationFolder) && all;
    return all && !code;
}

bool PackInstaller::InstallDownloadedPack(const std::string& name) const
{
    if (!IsUsablePackName(name) || mFolders.temporary.empty() || mFolders.library.empty()) {
        LogError("internal", "Error when installing downloaded preset pack:the pack name \"" + name +
                                 "\" or the store's folders are not usable\n");
        return false;
    }
    const fs::path download = mFolders.temporary / name;
    const fs::path presets = download / "Presets";
    const fs::path marker = presets / (name + ".json");
    const fs::path shared = download / "Shared" / name;
    const fs::path samples = download / "Samples";
    std::error_code code;
    if (!fs::is_directory(fs::symlink_status(presets, code)) || !fs::is_regular_file(fs::symlink_status(marker, code)))
        return false;

    // Every part of the copy is checked before the first file is written.
    std::string why;
    bool allowed = true;
    for (fs::directory_iterator entry(presets, code), end; allowed && !code && entry != end; entry.increment(code))
        if (entry->path() != marker)
            allowed = CheckCopy(entry->path(), mFolders.library, why);
    if (allowed && Exists(shared))
        allowed = CheckCopy(shared, mFolders.shared, why);
    if (allowed && Exists(samples) && !mFolders.samples.empty())
        for (fs::directory_iterator entry(samples, code), end; allowed && !code && entry != end; entry.increment(code))
            allowed = CheckCopy(entry->path(), mFolders.samples, why);
    if (allowed)
        allowed = CheckCopy(marker, mFolders.library, why);
    if (!allowed || code) {
        LogError("internal", "Error when installing downloaded preset pack:" + (code ? code.message() : why) + "\n");
        return false;
    }

    bool all = true;
    fs::create_directories(mFolders.library, code);
    for (fs::directory_iterator entry(presets, code), end; !code && entry != end; entry.increment(code))
        if (entry->path() != marker)
            all = CopyChecked(entry->path(), mFolders.library) && all;
    if (Exists(shared)) {
        fs::create_directories(mFolders.shared, code);
        all = CopyChecked(shared, mFolders.shared) && all;
    }
    if (Exists(samples) && !mFolders.samples.empty()) {
        fs::create_directories(mFolders.samples, code);
        for (fs::directory_iterator entry(samples, code), end; !code && entry != end; entry.increment(code))
            all = CopyChecked(entry->path(), mFolders.samples) && all;
    }
    if (!all || code) {
        LogError("internal", "Error when installing downloaded preset pack:some files of \"" + name +
                                 "\" could not be written; the pack is not marked installed\n");
        return false;
    }
    if (!CopyFileReplacing(marker, mFolders.library / marker.filename()))
        return false;
    fs::remove_all(presets, code);
    fs::remove_all(download / "Shared", code);
    if (!mFolders.samples.empty())
        fs::remove_all(samples, code);
    return true;
}

} // namespace Kestova::SoundStore
