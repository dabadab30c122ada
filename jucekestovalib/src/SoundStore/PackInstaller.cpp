#include "jucekestovalib/src/SoundStore/PackInstaller.h"

#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include "basictools/log/Log.h"

#include <algorithm>
#include <map>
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

// A hidden name beside `target` that nothing else uses.
fs::path Sibling(const fs::path& target, const char* kind)
{
    // No thread-local generator: the plug-in module is loaded with dlopen, where static TLS is scarce.
    std::random_device device;
    const std::uint64_t id = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return target.parent_path() / ("." + target.filename().string() + kind + std::to_string(id));
}

// The entries of `folder` by name (a fixed order, whatever the file system lists first).
bool SortedEntries(const fs::path& folder, std::vector<fs::path>& entries, std::string& why)
{
    std::error_code code;
    for (fs::directory_iterator entry(folder, code), end; !code && entry != end; entry.increment(code))
        entries.push_back(entry->path());
    if (code) {
        why = folder.string() + ": " + code.message();
        return false;
    }
    std::sort(entries.begin(), entries.end());
    return true;
}

// One all-or-nothing copy: everything it will write is listed and checked first; the files are
// then written beside their targets and renamed into place only when all of them were written.
class CopyPlan
{
public:
    // A folder that must exist when the copy is done (made when missing).
    bool AddFolder(const fs::path& target, std::string& why)
    {
        std::error_code code;
        const fs::file_status status = fs::symlink_status(target, code);
        // A folder the user links elsewhere is still a folder.
        if (fs::exists(status) && !fs::is_directory(fs::status(target, code))) {
            why = target.string() + " is not a folder: nothing can be copied into it";
            return false;
        }
        if (std::find(mFolders.begin(), mFolders.end(), target) == mFolders.end())
            mFolders.push_back(target);
        return true;
    }

    // `source` (a file, or a folder and all it holds) to land at `target`. A later source for
    // the same file replaces an earlier one.
    bool Add(const fs::path& source, const fs::path& target, std::string& why)
    {
        std::error_code code;
        const fs::file_status status = fs::symlink_status(source, code);
        const fs::file_status targetStatus = fs::symlink_status(target, code);
        const bool targetExists = fs::exists(targetStatus);
        if (fs::is_regular_file(status)) {
            if (targetExists && !fs::is_regular_file(targetStatus)) {
                why = target.string() + " is not a file: the file " + source.string() + " cannot replace it";
                return false;
            }
            const auto known = mIndex.find(target);
            if (known != mIndex.end()) {
                mFiles[known->second].source = source;
            } else {
                mIndex[target] = mFiles.size();
                mFiles.push_back({source, target, {}, {}});
            }
            return true;
        }
        if (!fs::is_directory(status)) {
            why = source.string() + " is neither a regular file nor a folder";
            return false;
        }
        if (targetExists && !fs::is_directory(fs::status(target, code))) {
            why = target.string() + " is not a folder: the folder " + source.string() + " cannot go there";
            return false;
        }
        if (std::find(mFolders.begin(), mFolders.end(), target) == mFolders.end())
            mFolders.push_back(target);
        std::vector<fs::path> entries;
        if (!SortedEntries(source, entries, why))
            return false;
        for (const fs::path& entry : entries)
            if (!Add(entry, target / entry.filename(), why))
                return false;
        return true;
    }

    // Writes the listed files, in the order they were added; false (why says it) with
    // everything as it was before.
    bool Apply(std::string& why)
    {
        std::error_code code;
        for (const fs::path& folder : mFolders) {
            std::vector<fs::path> missing;
            for (fs::path at = folder; !at.empty() && !Exists(at); at = at.parent_path()) {
                missing.insert(missing.begin(), at);
                if (at == at.parent_path())
                    break;
            }
            for (const fs::path& made : missing) {
                if (!fs::create_directory(made, code) || code) {
                    why = made.string() + ": " + (code ? code.message() : "could not be made");
                    Undo();
                    return false;
                }
                mCreated.push_back(made);
            }
        }
        for (File& file : mFiles) {
            file.staged = Sibling(file.target, ".part-");
            fs::copy_file(file.source, file.staged, fs::copy_options::none, code);
            if (code) {
                why = file.target.string() + ": " + code.message();
                Undo();
                return false;
            }
        }
        for (File& file : mFiles) {
            if (Exists(file.target)) {
                const fs::path kept = Sibling(file.target, ".old-");
                fs::rename(file.target, kept, code);
                if (code) {
                    why = file.target.string() + ": " + code.message();
                    Undo();
                    return false;
                }
                file.replaced = kept;
            }
            fs::rename(file.staged, file.target, code);
            if (code) {
                why = file.target.string() + ": " + code.message();
                Undo();
                return false;
            }
            file.staged.clear();
            file.placed = true;
        }
        for (File& file : mFiles)
            if (!file.replaced.empty())
                fs::remove(file.replaced, code);
        return true;
    }

private:
    struct File
    {
        fs::path source;
        fs::path target;
        fs::path staged;   // the written copy while it waits beside its target
        fs::path replaced; // the user's earlier file while the copy is placed
        bool placed = false;
    };

    // Puts back what Apply changed: placed files go, replaced ones come back, staged copies and
    // made folders are removed.
    void Undo()
    {
        std::error_code ignored;
        for (auto file = mFiles.rbegin(); file != mFiles.rend(); ++file) {
            if (file->placed && file->replaced.empty())
                fs::remove(file->target, ignored);
            if (!file->replaced.empty())
                fs::rename(file->replaced, file->target, ignored);
            if (!file->staged.empty())
                fs::remove(file->staged, ignored);
            file->staged.clear();
            file->replaced.clear();
            file->placed = false;
        }
        JuceKestovaLib::RemoveCreatedFiles(mCreated);
    }

    std::vector<File> mFiles;
    std::map<fs::path, std::size_t> mIndex;
    std::vector<fs::path> mFolders;
    std::vector<fs::path> mCreated;
};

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

bool PackInstaller::CopyIntoFolder(const fs::path& source, const fs::path& destinationFolder) const
{
    CopyPlan plan;
    std::string why;
    if (!plan.AddFolder(destinationFolder, why) || !plan.Add(source, destinationFolder / source.filename(), why) ||
        !plan.Apply(why)) {
        LogError("internal", "Error when copying file:" + why + "\n");
        return false;
    }
    return true;
}

bool PackInstaller::CopyFolderContents(const fs::path& sourceFolder, const fs::path& destinationFolder) const
{
    std::error_code code;
    if (!fs::is_directory(fs::symlink_status(sourceFolder, code)))
        return false;
    CopyPlan plan;
    std::string why;
    std::vector<fs::path> entries;
    bool ok = plan.AddFolder(destinationFolder, why) && SortedEntries(sourceFolder, entries, why);
    for (std::size_t i = 0; ok && i < entries.size(); ++i)
        ok = plan.Add(entries[i], destinationFolder / entries[i].filename(), why);
    if (!ok || !plan.Apply(why)) {
        LogError("internal", "Error when copying file:" + why + "\n");
        return false;
    }
    return true;
}

bool PackInstaller::InstallDownloadedPack(const std::string& name, const HostPresetFolder& host) const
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

    // One copy for the whole pack: the library, the shared folder and the samples folder all
    // get it, or none does; the marker is placed last.
    CopyPlan plan;
    std::string why;
    std::vector<fs::path> entries;
    bool ok = plan.AddFolder(mFolders.library, why) && SortedEntries(presets, entries, why);
    // The host's folders of other versions are merged into its current one after that one's
    // own files, later folders (by name) winning for equal file names.
    std::vector<fs::path> hostFolders;
    for (const fs::path& entry : entries) {
        if (!ok)
            break;
        if (entry == marker)
            continue;
        const std::string folderName = entry.filename().string();
        if (!host.host.empty() && !host.target.empty() && folderName != host.target &&
            folderName.find(host.host) != std::string::npos && fs::is_directory(fs::symlink_status(entry, code))) {
            hostFolders.push_back(entry);
            continue;
        }
        ok = plan.Add(entry, mFolders.library / entry.filename(), why);
    }
    for (std::size_t i = 0; ok && i < hostFolders.size(); ++i)
        ok = plan.Add(hostFolders[i], mFolders.library / host.target, why);
    if (ok && Exists(shared))
        ok = plan.AddFolder(mFolders.shared, why) && plan.Add(shared, mFolders.shared / name, why);
    const bool withSamples = Exists(samples) && !mFolders.samples.empty();
    if (ok && withSamples)
        ok = plan.Add(samples, mFolders.samples, why);
    if (ok)
        ok = plan.Add(marker, mFolders.library / marker.filename(), why);
    if (!ok || !plan.Apply(why)) {
        LogError("internal", "Error when installing downloaded preset pack:" + why + "\n");
        return false;
    }
    fs::remove_all(presets, code);
    fs::remove_all(download / "Shared", code);
    if (withSamples)
        fs::remove_all(samples, code);
    return true;
}

} // namespace Kestova::SoundStore
