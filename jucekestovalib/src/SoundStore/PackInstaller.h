#pragma once

// The folders of the store and the copy of a downloaded pack into the preset library. A download
// folder (temporary directory / pack name) holds "Presets" (the marker "<pack>.json" and one
// folder per instrument), "Shared/<pack>" and "Samples". A copy is all or nothing: the whole of
// it is listed and checked before anything is written (only regular files and folders are taken,
// and an entry whose target is of the other kind, a file where a folder is or the reverse,
// refuses the copy instead of removing what the user has); every file is then written under a
// temporary name beside its target, and only when all of them are there are they renamed into
// place, the marker last. A copy that fails on the way takes back every file and folder it made
// and puts back every file it replaced.

#include <filesystem>
#include <string>

namespace Kestova::SoundStore {

// The preset folders of the multi-instrument host: a pack may hold several ("<host>",
// "<host> 4", "<host> 5"); all of them are installed into the one of the current version.
struct HostPresetFolder
{
    std::string host;   // empty: no host folders are unified
    std::string target; // host + " " + its major version
};

struct StoreFolders
{
    std::filesystem::path library;   // holds "db.db3"
    std::filesystem::path shared;    // library / ".." / "Shared"
    std::filesystem::path samples;   // empty when no samples folder is defined
    std::filesystem::path temporary; // the controller's temporary directory; empty when it failed
};

// `name` can name a folder of its own: a plain file name (no separator, not "." or "..").
bool IsUsablePackName(const std::string& name);

class PackInstaller
{
public:
    explicit PackInstaller(StoreFolders folders) : mFolders(std::move(folders)) {}

    const StoreFolders& Folders() const { return mFolders; }
    std::filesystem::path DownloadFolder(const std::string& name) const { return mFolders.temporary / name; }

    bool IsPackInstalled(const std::string& name) const;
    bool IsPackDownloaded(const std::string& name) const;

    // Copies `source` (a file or a folder) into `destinationFolder`, merging folders and
    // replacing files of the same name. False, with nothing changed, when the copy would put a
    // file over a folder or a folder over a file, `source` holds anything but regular files and
    // folders, or a file could not be written.
    bool CopyIntoFolder(const std::filesystem::path& source, const std::filesystem::path& destinationFolder) const;
    // The entries of `sourceFolder` copied into `destinationFolder` (made when missing), all or
    // nothing as above.
    bool CopyFolderContents(const std::filesystem::path& sourceFolder,
                            const std::filesystem::path& destinationFolder) const;

    // Moves the downloaded pack into the library, the shared folder and the samples folder in
    // one copy (the host's preset folders of other versions go into `host`'s current one). False,
    // with the user's folders as they were, when the pack name is not usable, the download is
    // missing, the copy is refused or a file could not be written; the download then stays.
    bool InstallDownloadedPack(const std::string& name, const HostPresetFolder& host = {}) const;

private:
    StoreFolders mFolders;
};

} // namespace Kestova::SoundStore
