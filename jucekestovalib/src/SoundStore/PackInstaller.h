#pragma once

// The folders of the store and the copy of a downloaded pack into the preset library. A download
// folder (temporary directory / pack name) holds "Presets" (the marker "<pack>.json" and one
// folder per instrument), "Shared/<pack>" and "Samples". Installation checks the whole copy
// before it writes anything: only regular files and folders are taken, and an entry whose target
// is of the other kind (a file where a folder is, or the reverse) refuses the installation
// instead of removing what the user has. Files are written under a temporary name and renamed;
// the marker goes last, and only when every other file arrived.

#include <filesystem>
#include <string>

namespace Kestova::SoundStore {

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
    // replacing files of the same name. False, with nothing written, when the copy would put a
    // file over a folder or a folder over a file, or `source` holds anything but regular files
    // and folders; false also when a file could not be written (the others are still copied).
    bool CopyIntoFolder(const std::filesystem::path& source, const std::filesystem::path& destinationFolder) const;
    // The entries of `sourceFolder` copied into `destinationFolder` (made when missing).
    bool CopyFolderContents(const std::filesystem::path& sourceFolder,
                            const std::filesystem::path& destinationFolder) const;

    // Moves the downloaded pack into the library, the shared folder and the samples folder.
    // False, with the library untouched, when the pack name is not usable, the download is
    // missing or the copy is refused; false also when a file could not be written, and then the
    // marker is not written, so the pack is not taken as installed.
    bool InstallDownloadedPack(const std::string& name) const;

private:
    // Whether copying `source` into `destinationFolder` may go ahead (see CopyIntoFolder).
    bool CheckCopy(const std::filesystem::path& source, const std::filesystem::path& destinationFolder,
                   std::string& why) const;
    bool CopyChecked(const std::filesystem::path& source, const std::filesystem::path& destinationFolder) const;

    StoreFolders mFolders;
};

} // namespace Kestova::SoundStore
