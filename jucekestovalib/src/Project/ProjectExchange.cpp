// Concerts leaving and entering as single archive files (export, import) and the factory demo
// concert, which takes the place of the user's own "Demo Playlist" until it is restored.

#include "jucekestovalib/src/Project/ProjectManager.h"

#include "basictools/log/Log.h"

#include <ctime>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// Reports a rule broken by an archive as the same exception type the file-system calls throw, so
// one catch in the callers covers both.
[[noreturn]] void Raise(const std::string& what, const fs::path& path)
{
    throw fs::filesystem_error(what, path, std::make_error_code(std::errc::invalid_argument));
}

// Unpacks through the safe unpacker; a refused or damaged archive is a file-system error here,
// so that import and export report it as they report every other failure.
void UnpackInto(const fs::path& archive, const fs::path& destination, const zip::UnpackLimits& limits)
{
    const zip::UnpackResult result = zip::UnpackArchiveSafely(archive, destination, limits);
    if (!result.mOk)
        Raise("Archive refused: " + result.mMessage, archive);
}

// Copies a file to a temporary name beside `target`, then renames it into place.
void CopyIntoPlace(const fs::path& source, const fs::path& target)
{
    // The temporary file sits in the target's own folder, so the rename stays on one file system
    // and readers never see a half-written target.
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".copying");
    std::error_code ignored;
    // copy_file without options fails on an existing file, so a leftover temporary is removed
    // first.
    fs::remove(temporary, ignored);
    try {
        fs::copy_file(source, temporary);
        fs::rename(temporary, target);
    } catch (...) {
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace

// Returns the single concert folder of an unpacked archive. Anything else throws: no entry,
// several entries, a link or file at the top, or a folder without one of the two concert
// extensions.
fs::path ProjectManager::FindTopFolder(const fs::path& unpacked) const
{
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(unpacked))
        entries.push_back(entry.path());
    if (entries.empty())
        Raise("Directory is empty !", unpacked);
    if (entries.size() > 1)
        Raise("The archive holds " + std::to_string(entries.size()) + " top-level entries, not one concert folder",
              unpacked);
    const fs::path& top = entries.front();
    if (!fs::is_directory(fs::symlink_status(top)))
        Raise("Path doesn't exsists or is not a directory", top);
    const std::string extension = top.extension().string();
    if (extension != kExtension && extension != kExchangeExtension)
        Raise("The top folder is not a concert (" + std::string(kExtension) + " or " + kExchangeExtension + ")", top);
    return top;
}

// Returns the base name if it is free, else the first free numbered one: with "Live" and "Live
// (1)" taken, the result is "Live (2)". After 9999 tries it returns an empty string, which callers
// must treat as failure.
std::string ProjectManager::MakeImportName(const std::string& base)
{
    if (IsProjectNameAvailable(base))
        return base;
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = base + " (" + std::to_string(n) + ")";
        if (IsProjectNameAvailable(candidate))
            return candidate;
    }
    return {};
}

// Unpacks the archive into a temporary folder, lets each module adapt the content, and packs the
// result under a free name in the project list. Only then are the index and the list view updated.
bool ProjectManager::ImportProject(const fs::path& archive)
{
    const std::string extension = archive.extension().string();
    if ((extension != kExtension && extension != kExchangeExtension) || archive.stem().empty())
        return false;
    // Taken before the new file exists, so that the comparison further down can find the added
    // entry.
    const std::vector<std::string> before = GetProjectList();
    const std::string name = MakeImportName(archive.stem().string());
    if (name.empty()) {
        LogWarning("internal", "Cannot import project " + archive.generic_string() + ": no free name\n");
        return false;
    }
    const fs::path target = GetProjectFilePath(name);
    try {
        const fs::path folder = CreateTemporaryFolder();
        const fs::path unpacked = folder / "unpacked";
        UnpackInto(archive, unpacked, mLimits);
        const fs::path top = FindTopFolder(unpacked);
        // Modules change the unpacked folder in place, so this has to come before the new archive
        // is written.
        for (const auto& module : mModules)
            module->PrepareForImport(top);
        WriteFolderContentArchive(unpacked, target);
        CleanTemporaryFolder();
    } catch (const fs::filesystem_error& error) {
        LogWarning("internal", "Cannot prepare and import project " + archive.generic_string() + " to " +
                                   target.generic_string() + ": " + error.what() + "\n");
        return false;
    }
    // The new entry carries the current time in seconds as text. If no index can be read, none is
    // written here.
    if (std::optional<std::vector<ProjectIndexEntry>> index = ReadIndex()) {
        index->push_back({name, std::to_string(static_cast<long long>(std::time(nullptr)))});
        WriteIndex(*index);
    }
    const std::vector<std::string> after = GetProjectList();
    // Counts the leading names both lists share; the first difference is the new concert. With
    // before = A, C and after = A, B, C, same ends at 1 and after[1] is B. If the new one comes
    // last, same equals before.size().
    std::size_t same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same])
        ++same;
    // The new entry is selected only if the list grew by exactly one, as the position found above
    // says nothing reliable otherwise.
    if (mList && after.size() == before.size() + 1 && same < after.size() && !after[same].empty()) {
        mList->RefreshList();
        mList->SelectProject(after[same]);
    }
    return true;
}

// A current concert with unsaved changes first goes through the save question. True then means
// only that the question was asked, since the later result of ExportStep isn't passed back. The
// lambda copies both strings because it can outlive this call.
bool ProjectManager::ExportProject(const std::string& name, const std::string& destination)
{
    if (mView && name == ReadCurrentProjectName() && mModified) {
        mView->AskSaveBeforeContinuing("Do you want to save the current " + mTerm + " before exporting ?",
                                       [this, name, destination] { ExportStep(name, destination); });
        return true;
    }
    return ExportStep(name, destination);
}

// Works on an unpacked copy, so what the modules strip or change for export never touches the
// stored concert. The destination's parent folder must already exist.
bool ProjectManager::ExportStep(const std::string& name, const std::string& destination)
{
    const fs::path stored = GetProjectFilePath(name);
    const fs::path target(destination);
    std::error_code error;
    if (name.empty() || !fs::exists(stored, error) || !fs::is_directory(target.parent_path(), error))
        return false;
    try {
        const fs::path folder = CreateTemporaryFolder();
        const fs::path unpacked = folder / "unpacked";
        UnpackInto(stored, unpacked, mLimits);
        const fs::path top = FindTopFolder(unpacked);
        for (const auto& module : mModules)
            module->PrepareForExport(top);
        WriteFolderContentArchive(unpacked, target);
        CleanTemporaryFolder();
        return true;
    } catch (const fs::filesystem_error& failure) {
        LogWarning("internal", "Cannot prepare and export project " + name + " to " + destination + ": " +
                                   failure.what() + "\n");
        return false;
    }
}

// Packs a folder as a new concert and refuses a name already in use. File-system errors aren't
// caught here, so they reach the caller.
bool ProjectManager::StoreProject(const std::string& name, const fs::path& folder)
{
    if (!IsProjectNameAvailable(name))
        return false;
    WriteFolderArchive(name + kExtension, folder, GetProjectFilePath(name));
    if (std::optional<std::vector<ProjectIndexEntry>> index = ReadIndex()) {
        index->push_back({name, std::to_string(static_cast<long long>(std::time(nullptr)))});
        WriteIndex(*index);
    }
    if (mList)
        mList->RefreshList();
    return true;
}

// Copies the factory demo into the reserved folder once. A copy already there is left alone, and a
// failure is only logged, so callers must check for the file themselves.
void ProjectManager::EnsureFactoryDemo()
{
    const fs::path reserved = GetReservedFolder() / (std::string(kDemoProjectName) + kExtension);
    std::error_code error;
    if (fs::exists(fs::symlink_status(reserved, error)) || mFactoryDemo.empty() || !fs::is_regular_file(mFactoryDemo, error))
        return;
    try {
        fs::create_directories(GetReservedFolder());
        CopyIntoPlace(mFactoryDemo, reserved);
    } catch (const fs::filesystem_error& failure) {
        LogError("internal", std::string("Cannot install the demo concert: ") + failure.what() + "\n");
    }
}

// Puts the factory demo under the user's demo name and loads it. A user's concert of that name is
// first parked in the reserved folder with "_tmp" added to its name, and RestoreUserDemoProject
// brings it back.
bool ProjectManager::LoadDemoProject()
{
    EnsureFactoryDemo();
    const std::string demo = kDemoProjectName;
    const fs::path factory = GetReservedFolder() / (demo + kExtension);
    const fs::path parked = GetReservedFolder() / (demo + "_tmp" + kExtension);
    const fs::path own = GetProjectFilePath(demo);
    if (!fs::exists(factory))
        return false;
    // Remembered only on the first load: with the demo already active, the current name could be
    // the demo's own and the concert to return to would be lost.
    if (!mDemoActive)
        mProjectBeforeDemo = mCurrentProjectName;
    // A parked copy is the user's own concert, set aside by a demo that was never restored (the
    // one in the projects folder is then the factory's): it is kept, never replaced.
    bool parkedNow = false;
    try {
        if (!fs::exists(parked) && fs::exists(own)) {
            fs::rename(own, parked);
            parkedNow = true;
        }
        CopyIntoPlace(factory, own);
    } catch (const fs::filesystem_error& failure) {
        LogError("internal", std::string("Cannot put the demo concert in place: ") + failure.what() + "\n");
        std::error_code ignored;
        // Undone only if this call did the parking; a copy parked earlier stays where it is.
        if (parkedNow)
            fs::rename(parked, own, ignored);
        return false;
    }
    mDemoActive = true;
    const bool result = LoadProject(demo, true, true, true);
    if (!result) {
        // The demo did not load: the user's own concert goes back at once.
        std::error_code ignored;
        // Tests the file and not parkedNow, so a concert parked by an earlier run returns as well.
        // With nothing parked, the file in place is just the factory copy and is removed.
        if (fs::exists(parked))
            fs::rename(parked, own, ignored);
        else
            fs::remove(own, ignored);
        mDemoActive = false;
        GetProjectList();
        return false;
    }
    if (mDemoLoaded)
        mDemoLoaded();
    GetProjectList();
    return result;
}

// Ends the demo: the parked concert returns, or the demo is deleted if none was parked, and then
// the concert open before it is loaded again. A parked file alone is enough to trigger this, even
// if mDemoActive is false.
void ProjectManager::RestoreUserDemoProject()
{
    const std::string demo = kDemoProjectName;
    const fs::path parked = GetReservedFolder() / (demo + "_tmp" + kExtension);
    const fs::path own = GetProjectFilePath(demo);
    const bool hasParked = fs::exists(parked);
    // Without a demo in place, "Demo Playlist" is the user's own concert: nothing to restore.
    if (!mDemoActive && !hasParked)
        return;
    if (mList)
        mList->ShouldClosePlaylistView();
    if (hasParked) {
        // One rename puts the user's own concert back over the factory's: at no moment is
        // neither there.
        fs::rename(parked, own);
        // The name now belongs to a different file than the one loaded, so the demo no longer
        // counts as the current concert.
        if (mCurrentProjectName == demo) {
            mCurrentProjectName.clear();
            NotifyName();
        }
    } else {
        DeleteProject(demo);
    }
    mDemoActive = false;
    const std::vector<std::string> names = GetProjectList();
    // The earlier concert may have gone meanwhile, so it must still be listed. If it was the
    // user's own "Demo Playlist", the rename above has already put it back and it loads from
    // there.
    if (!mProjectBeforeDemo.empty() && std::find(names.begin(), names.end(), mProjectBeforeDemo) != names.end())
        LoadProject(mProjectBeforeDemo, true, true, true);
    if (mList)
        mList->RefreshList();
}

} // namespace Kestova::JuceKestovaLib
