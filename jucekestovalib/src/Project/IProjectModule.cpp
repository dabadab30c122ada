/*
 * Moves a module's data between its live location and a project folder, as a whole folder tree or
 * as a single file. Both directions ask the module for its data path and share one strict tree
 * copy, which throws on anything but folders and regular files. Saving and restoring catch those
 * file-system errors and log them. A folder restore builds the new tree beside the live data and
 * swaps it in by renaming.
 */
#include "jucekestovalib/src/Project/IProjectModule.h"

#include "basictools/log/Log.h"

#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

void CopyProjectTree(const fs::path& source, const fs::path& destination)
{
    // symlink_status looks at the entry itself, so a link to a folder is refused as a source too.
    if (!fs::is_directory(fs::symlink_status(source)))
        throw fs::filesystem_error("not a folder", source, std::make_error_code(std::errc::not_a_directory));
    if (fs::exists(fs::symlink_status(destination)))
        throw fs::filesystem_error("destination exists", destination, std::make_error_code(std::errc::file_exists));
    fs::create_directory(destination);
    // The iterator reports a folder before its contents, so each target's parent already exists.
    // With source "a/data", the entry "a/data/x/y.txt" goes to destination / "x/y.txt". A throw
    // midway leaves the part copied so far.
    for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = destination / it->path().lexically_relative(source);
        const fs::file_status status = it->symlink_status();
        if (fs::is_directory(status))
            fs::create_directory(target);
        else if (fs::is_regular_file(status))
            fs::copy_file(it->path(), target, fs::copy_options::none);
        else
            throw fs::filesystem_error("neither a folder nor a regular file", it->path(),
                                       std::make_error_code(std::errc::operation_not_supported));
    }
}

// A folder keeps its own name below the project folder and must not be there yet, while a single
// file is stored as GetDataFileName() and overwrites an earlier copy.
void IProjectModule::SaveToFolder(const fs::path& folder)
{
    OnBeforeSave(folder);
    const fs::path data = GetDataPath();
    std::error_code error;
    if (!fs::exists(data, error) || !fs::exists(folder, error)) {
        LogWarning("internal", "Cannot save project: Cannot copy " + data.generic_string() + "\n");
        return;
    }
    try {
        if (fs::is_directory(data))
            CopyProjectTree(data, folder / data.filename());
        else
            fs::copy_file(data, folder / GetDataFileName(), fs::copy_options::overwrite_existing);
    } catch (const fs::filesystem_error& failure) {
        LogWarning("internal", "Cannot save project: Cannot copy " + data.generic_string() + " - " + failure.what() + "\n");
    }
}

void IProjectModule::RestoreFromFolder(const fs::path& source)
{
    const fs::path data = GetDataPath();
    try {
        const bool hadData = fs::is_directory(data);
        // Folder mode applies when the data is a folder now, or when it is missing and the source
        // is a folder. Otherwise a single file is copied over the data.
        if (hadData || (!fs::exists(fs::symlink_status(data)) && fs::is_directory(fs::symlink_status(source)))) {
            // The copy is made beside the data first: the old data goes only once the new is whole.
            if (!fs::is_directory(fs::symlink_status(source))) {
                fs::remove_all(data); // as the project has it: without this module's data
                LogWarning("internal", "Error while restoring project file. The project is corupted.\n");
                return;
            }
            const fs::path incoming = data.parent_path() / (data.filename().string() + ".restoring");
            const fs::path outgoing = data.parent_path() / (data.filename().string() + ".replaced");
            // CopyProjectTree refuses an existing destination, so a leftover from an interrupted
            // restore has to go first.
            fs::remove_all(incoming);
            fs::remove_all(outgoing);
            CopyProjectTree(source, incoming);
            if (hadData)
                fs::rename(data, outgoing);
            fs::rename(incoming, data);
            fs::remove_all(outgoing);
        } else {
            fs::copy_file(source, data, fs::copy_options::overwrite_existing);
        }
    } catch (const fs::filesystem_error& failure) {
        LogWarning("internal", std::string("Error while restoring project file: ") + failure.what() + "\n");
    }
}

} // namespace Kestova::JuceKestovaLib
