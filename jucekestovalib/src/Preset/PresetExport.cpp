// Export and import of presets with their additional files in one ZIP archive of stored entries.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "jucekestovalib/src/Preset/ZipFile.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// Compares whole path components, so "a/../b" is caught while a folder called "..b" passes.
bool HasParentStep(const fs::path& path)
{
    for (const fs::path& part : path)
        if (part == "..")
            return true;
    return false;
}

// An entry name is "<instrument>\User\<pack>\<name>"; one that could name a place outside the
// target ("..", absolute, a drive) is refused whatever the entry holds.
bool IsSafeEntryName(const std::string& name)
{
    // The second-character test catches drive forms such as "C:\x", which begin with neither kind
    // of slash.
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find('\0') != std::string::npos ||
        (name.size() > 1 && name[1] == ':'))
        return false;
    std::string part;
    // Runs one step past the end so that the last part is tested as well, as in "7\User\..". Both
    // slashes split, because Export writes '\\' and a POSIX path would not treat that as a
    // separator.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (part == "..")
                return false;
            part.clear();
        } else {
            part += name[i];
        }
    }
    return true;
}

// "Pad  " becomes "Pad", and a text of spaces alone becomes empty, which Import relies on when it
// looks for nameless presets.
void TrimTrailingSpaces(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

} // namespace

// Appends the files' contents, under their stored paths, behind the preset already in the stream.
// A file that is missing or cannot be read is left out, and the export goes on without it.
void AddFilesToStream(std::ostream& stream, const std::vector<FileToExport>& files)
{
    std::vector<FileToImport> collected;
    for (const FileToExport& file : files) {
        std::error_code error;
        if (!fs::exists(file.mSourcePath, error)) {
            CLog::LogMessage("preset", LOG_ERROR, "Couldn't find file to export: ", file.mSourcePath.string());
            continue;
        }
        std::ifstream input(file.mSourcePath, std::ios::binary);
        if (!input)
            continue;
        try {
            collected.push_back({fs::path(file.mStoredPath), ReadWholeStream(input)});
        } catch (const std::runtime_error&) {
            CLog::LogMessage("preset", LOG_ERROR, "Failed to read file for export: ", file.mSourcePath.string());
        }
    }
    // With nothing collected no list is written at all, so the entry ends after the preset and
    // Import's length test finds no files.
    if (!collected.empty())
        SaveFilesToStream(stream, collected);
}

// Writes the files in order and stops at the first failure, returning false. `created` is only
// ever appended to, and by then holds the folders and files made so far, which the caller can pass
// to RemoveCreatedFiles.
bool WriteImportedFiles(const std::vector<FileToImport>& files, std::vector<fs::path>& created)
{
    for (const FileToImport& file : files) {
        // A destination that names no folder has nowhere to go: it is left out, and the rest of
        // the entry still imports.
        if (file.mPath.has_filename() && !file.mPath.has_parent_path()) {
            CLog::LogMessage("preset", LOG_ERROR, "Additional file: ", file.mPath.string(),
                             " has an empty parent directory");
            continue;
        }
        // Never a relative place (that would be the working folder) and never a step up.
        if (!file.mPath.is_absolute() || HasParentStep(file.mPath) || !file.mPath.has_filename()) {
            CLog::LogMessage("preset", LOG_ERROR, "Couldn't import additional file: ", file.mPath.string());
            return false;
        }
        std::error_code error;
        const fs::path folder = file.mPath.parent_path();
        // The folders about to be made, outermost first, so that taking back removes them last.
        std::vector<fs::path> missing;
        // Climbs from the folder to its nearest existing ancestor. For /a/b/c where only /a
        // exists, `missing` ends as /a/b, /a/b/c. The inner break ends the climb at a root, which
        // is its own parent.
        for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, error)); at = at.parent_path()) {
            missing.insert(missing.begin(), at);
            if (at == at.parent_path())
                break;
        }
        fs::create_directories(folder, error);
        // Recorded before the failure test below, so that folders from a half-finished creation
        // can be taken back too.
        for (const fs::path& made : missing)
            if (fs::is_directory(fs::symlink_status(made, error)))
                created.push_back(made);
        // The status calls in the loop above also write to `error`, so the directory test is what
        // settles whether the folder is really there.
        if (error || !fs::is_directory(folder, error)) {
            CLog::LogMessage("preset", LOG_ERROR, "Couldn't import additional file: ", file.mPath.string());
            return false;
        }
        // Looks at the name itself without following a link, so even a dangling link counts as
        // existing. It must be asked before the rename, after which the file is there in any case.
        const bool existed = fs::exists(fs::symlink_status(file.mPath, error));
        // Written beside the destination and renamed: a failed write leaves any earlier file.
        const fs::path temporary = folder / ("." + file.mPath.filename().string() + ".tmp" + std::to_string(::getpid()));
        bool written = false;
        {
            std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
            output.write(file.mData.data(), static_cast<std::streamsize>(file.mData.size()));
            // Closed before the state is read, since buffered bytes may fail only when they are
            // flushed. A failed open also leaves the stream in a failed state and ends up here as
            // not written.
            output.close();
            written = static_cast<bool>(output);
        }
        error.clear();
        if (written)
            fs::rename(temporary, file.mPath, error);
        if (!written || error) {
            fs::remove(temporary, error);
            CLog::LogMessage("preset", LOG_ERROR, "Couldn't import additional file: ", file.mPath.string());
            return false;
        }
        // A file that was replaced is not recorded, so taking back does not delete something that
        // stood there before the import.
        if (!existed)
            created.push_back(file.mPath);
    }
    return true;
}

void RemoveCreatedFiles(std::vector<fs::path>& created)
{
    std::error_code ignored;
    // Goes backwards because folders were recorded ahead of their contents, and fs::remove does
    // not delete a folder that still holds something.
    for (auto made = created.rbegin(); made != created.rend(); ++made)
        fs::remove(*made, ignored); // a folder something else has filled since stays
    created.clear();
}

// Works in two passes: read and check every entry, then write the additional files only if no
// entry was refused. The presets that could be read are appended to `presets` even when the answer
// is false, so callers must look at the result and not at whether the list grew.
bool Import(const fs::path& archivePath, std::vector<PresetData>& presets, const ImportCallback& callback)
{
    std::error_code error;
    if (!fs::is_regular_file(archivePath, error)) {
        CLog::LogMessage("preset", LOG_ERROR, "can only import regular files : ", archivePath.string());
        return false;
    }
    zip::ZipFile archive;
    {
        std::ifstream input(archivePath, std::ios::binary);
        archive.Read(input);
    }
    // Every entry is read and checked first; a refused one leaves every file of the archive
    // unwritten.
    struct Pending
    {
        PresetData preset;
        std::vector<FileToImport> files;
    };
    std::vector<Pending> pending;
    bool result = true;
    for (const auto& [entryName, data] : archive.GetEntries()) { // byte order of the names
        // Each entry has its own try block, so a damaged one is logged and the remaining entries
        // are still read and reported.
        try {
            if (!IsSafeEntryName(entryName)) {
                CLog::LogMessage("preset", LOG_ERROR, "Couldn't import file: ", entryName,
                                 " With error : the entry name leaves the archive's folder");
                result = false;
                continue;
            }
            std::istringstream stream(data);
            Pending item;
            PresetData& preset = item.preset;
            preset.LoadFromStream(stream);
            preset.mId.mPlaylistPreset = 0;
            TrimTrailingSpaces(preset.mId.mPackName);
            TrimTrailingSpaces(preset.mId.mName);
            // An entry without pack and name is passed over silently and does not make the import
            // fail. This must follow the trimming, or names made of spaces would get through.
            if (preset.mId.mPackName.empty() && preset.mId.mName.empty())
                continue;
            if (!IsSafePathComponent(preset.mId.mPackName) || !IsSafePathComponent(preset.mId.mName)) {
                CLog::LogMessage("preset", LOG_ERROR, "Couldn't import file: ", entryName,
                                 " With error : its pack or preset name is not a file name");
                result = false;
                continue;
            }
            std::vector<FileToImport> files;
            const auto position = stream.tellg();
            // A single byte left over, such as the closing line feed, does not count as a file
            // list. With 500 bytes of data, position 499 means no files, while position 400 has
            // the list read from there.
            if (position >= 0 && static_cast<std::size_t>(position) + 1 < data.size()) {
                try {
                    LoadFilesFromStream(stream, files);
                } catch (const std::exception& failure) {
                    CLog::LogMessage("preset", LOG_ERROR,
                                     "Failed to read additional files in imported archive. With error : ", failure.what());
                    // The preset itself was read, so it still joins the pending ones; the false
                    // result keeps all additional files from being written.
                    result = false;
                }
            }
            for (FileToImport& file : files) {
                // Archived paths have to be relative, whereas WriteImportedFiles takes only
                // absolute ones. A file stored as "Samples/kick.wav" is therefore written only if
                // the callback has given it an absolute path in between.
                if (file.mPath.is_absolute() || HasParentStep(file.mPath)) {
                    CLog::LogMessage("preset", LOG_ERROR, "Couldn't import additional file: ", file.mPath.string());
                    result = false;
                    continue;
                }
                item.files.push_back(std::move(file));
            }
            pending.push_back(std::move(item));
        } catch (const std::exception& failure) {
            const std::string text = failure.what();
            CLog::LogMessage("preset", LOG_ERROR, "Couldn't import file: ", entryName,
                             text.empty() ? std::string() : " With error : " + text);
            result = false;
        }
    }

    // Then each entry's files are placed and written, one entry after the other (so that a
    // placement sees the files of the entries before it); a failure takes back every file
    // this import made.
    std::vector<fs::path> created;
    if (result) {
        try {
            for (Pending& item : pending) {
                if (callback)
                    callback(item.preset, item.files);
                if (!WriteImportedFiles(item.files, created)) {
                    result = false;
                    break;
                }
            }
        } catch (const std::exception& failure) {
            CLog::LogMessage("preset", LOG_ERROR, "Couldn't import the additional files of ", archivePath.string(),
                             " With error : ", failure.what());
            // An exception ends in the same take-back as a refused write: `created` lives outside
            // the try block and still lists what was made before the throw.
            result = false;
        }
        if (!result) {
            RemoveCreatedFiles(created);
            CLog::LogMessage("preset", LOG_ERROR, "Import of ", archivePath.string(),
                             " refused: its additional files could not all be written, none is kept");
        }
    } else {
        CLog::LogMessage("preset", LOG_ERROR, "Import of ", archivePath.string(),
                         " refused: it holds entries that cannot be imported, none of its additional files is written");
    }
    for (Pending& item : pending)
        presets.push_back(std::move(item.preset));
    return result;
}

// Works on the caller's presets themselves: the conversion to a single and the factory changes
// below remain in them after the call, even if writing the archive fails.
bool Export(const fs::path& target, std::vector<PresetData>& presets, const ExportCallback& callback)
{
    zip::ZipFile archive;
    for (PresetData& preset : presets) {
        // A single of the multi-instrument host leaves as a preset of the plug-in.
        if (preset.mId.mInstrumentId == kInstrumentHostV5 && preset.mId.mMode == 0)
            preset.ConvertOrvaneSlotToPluginSingle(1);
        // The first factory names are kept for good: the flag is cleared here, so a second export
        // of the same preset does not overwrite them.
        if (preset.mId.mIsFactory) {
            preset.mId.mOriginalPackName = preset.mId.mPackName;
            preset.mId.mOriginalPresetName = preset.mId.mName;
            preset.mId.mIsFactory = false;
        }
        // Built after the conversion, which can change the instrument id. Instrument 7, pack
        // "Pads" and name "Dawn" give "7\User\Pads\Dawn". Import only checks this name and takes
        // the identity from the entry's data.
        const std::string entryName =
            std::to_string(preset.mId.mInstrumentId) + "\\User\\" + preset.mId.mPackName + "\\" + preset.mId.mName;
        std::vector<FileToExport> files;
        // Called before the preset is serialized, so that changes the callback makes to it reach
        // the archive.
        if (callback)
            callback(preset, files);
        std::stringstream entry;
        // The preset goes first and the files after it, the order in which Import reads them back
        // from one stream.
        preset.SaveToStream(entry);
        AddFilesToStream(entry, files);
        archive.AddFile(entryName, entry);
    }
    // The previous file stays until the new archive is complete.
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp" + std::to_string(::getpid()));
    std::error_code error;
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        if (!output) {
            CLog::LogMessage("preset", LOG_ERROR, "Could not open the export target ", target.string());
            return false;
        }
        archive.Write(output);
        // Closing flushes the last bytes, so a full disk shows up in the test below and not after
        // the rename.
        output.close();
        if (!output) {
            CLog::LogMessage("preset", LOG_ERROR, "Could not write the export target ", target.string());
            fs::remove(temporary, error);
            return false;
        }
    }
    // The notice does not stop the export; the rename below replaces the existing file.
    if (fs::exists(target, error))
        CLog::LogMessage("preset", LOG_NOTICE, "This file is already existing, delete it before exporting: ",
                         target.string());
    fs::rename(temporary, target, error);
    if (error) {
        // Logged before the removal, which reuses `error` and would lose the rename's message.
        CLog::LogMessage("preset", LOG_ERROR, "Could not write the export target ", target.string(), ": ", error.message());
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib
