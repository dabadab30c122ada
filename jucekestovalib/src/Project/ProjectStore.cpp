// The projects folder on disk: paths, the scratch folder, the archives and the index file.

#include "jucekestovalib/src/Project/ProjectManager.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"

#include <juce_core/juce_core.h>

#include <ctime>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// The top of the 0 to 9 scale that addFile takes: smallest archive, slowest save.
constexpr int kMaxCompression = 9;
// Removals of an old scratch folder before the save gives up (a folder that cannot be removed
// would otherwise be retried for ever).
constexpr int kTemporaryFolderAttempts = 3;

std::string Now()
{
    return std::to_string(static_cast<long long>(std::time(nullptr)));
}

// juce::File is made for absolute paths, so the folders handed to the archive functions should be
// absolute.
juce::File ToJuce(const fs::path& path)
{
    return juce::File(juce::String::fromUTF8(path.string().c_str()));
}

// Adds `folder`'s tree below the entry prefix `prefix` ("" or "name/"): a folder entry for every
// folder and a file entry for every regular file, in name order so that archives repeat.
void AddTree(juce::ZipFile::Builder& builder, const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> children;
    for (const fs::directory_entry& child : fs::directory_iterator(folder))
        children.push_back(child.path());
    std::sort(children.begin(), children.end());
    for (const fs::path& child : children) {
        // symlink_status does not follow links, so a link to a folder is not descended into and
        // cannot cause a loop; it ends in the warning below.
        const fs::file_status status = fs::symlink_status(child);
        const std::string name = prefix + child.filename().string();
        if (fs::is_directory(status)) {
            // The trailing slash marks a folder entry, which keeps empty folders in the archive.
            // With the prefix "Tour.kplst/" a folder "songs" becomes "Tour.kplst/songs/", which is
            // then the prefix for its children. The builder takes ownership of the stream.
            builder.addEntry(new juce::MemoryInputStream(nullptr, 0, false), 0, juce::String::fromUTF8((name + "/").c_str()),
                             juce::Time::getCurrentTime());
            AddTree(builder, child, name + "/");
        } else if (fs::is_regular_file(status)) {
            // Only registers the file; its content is read when the builder writes the stream. The
            // source folder must therefore stay in place until WriteArchive returns.
            builder.addFile(ToJuce(child), kMaxCompression, juce::String::fromUTF8(name.c_str()));
        } else {
            LogWarning("internal", "Not archived (neither a folder nor a file): " + child.generic_string() + "\n");
        }
    }
}

void WriteArchive(const juce::ZipFile::Builder& builder, const fs::path& archive)
{
    // In the same folder, so that the rename stays within one file system. "Tour.kplst" is written
    // as ".Tour.kplst.writing", which GetProjectList does not take for a concert.
    const fs::path temporary = archive.parent_path() / ("." + archive.filename().string() + ".writing");
    std::error_code ignored;
    // juce::FileOutputStream appends to an existing file, so a leftover of an interrupted write
    // has to go first.
    fs::remove(temporary, ignored);
    bool written = false;
    {
        // The inner block closes the stream before the file is removed or renamed, which Windows
        // refuses for a file still open this way.
        juce::FileOutputStream output(ToJuce(temporary));
        if (output.openedOk()) {
            written = builder.writeToStream(output, nullptr);
            // Output is buffered, so a full disk may show only here; the status is read after the
            // flush for that reason.
            output.flush();
            written = written && !output.getStatus().failed();
        }
    }
    if (!written) {
        // The older archive has not been touched at this point; just the partial file goes.
        fs::remove(temporary, ignored);
        throw fs::filesystem_error("cannot write the archive", archive, std::make_error_code(std::errc::io_error));
    }
    // Replaces an existing archive in one step. A failure throws filesystem_error too, so callers
    // handle a single exception type for both cases.
    fs::rename(temporary, archive);
}

} // namespace

fs::path ProjectManager::GetProjectFilePath(const std::string& name) const
{
    return GetProjectsFolder() / (name + kExtension);
}

fs::path ProjectManager::CreateTemporaryFolder()
{
    const fs::path folder = GetTemporaryFolder();
    // Yields a new, empty folder or throws: leftovers of an earlier run would otherwise be
    // archived with the next save. symlink_status makes a dangling link count as existing too.
    // Attempts 0, 1 and 2 each remove; if the folder is still there at attempt 3, the error is
    // thrown.
    for (int attempt = 0; fs::exists(fs::symlink_status(folder)); ++attempt) {
        if (attempt == kTemporaryFolderAttempts) {
            const fs::filesystem_error error("the old temporary folder cannot be removed", folder,
                                             std::make_error_code(std::errc::directory_not_empty));
            LogError("internal", std::string("Cannot create temporary directory to save project files: ") + error.what() + "\n");
            throw error;
        }
        CleanTemporaryFolder();
    }
    try {
        // Creates one level only, so the projects folder must exist already; Init and
        // GetProjectList create it.
        fs::create_directory(folder);
    } catch (const fs::filesystem_error& error) {
        LogError("internal", std::string("Cannot create temporary directory to save project files: ") + error.what() + "\n");
        throw;
    }
    return folder;
}

void ProjectManager::CleanTemporaryFolder()
{
    std::error_code error;
    // Does not throw, so it can be called while a failure is being handled. A folder that is not
    // there is no error.
    fs::remove_all(GetTemporaryFolder(), error);
    if (error)
        LogError("internal", "Cannot clean temporary project folder: " + error.message() + "\n");
}

void ProjectManager::WriteFolderArchive(const std::string& entryName, const fs::path& folder, const fs::path& archive)
{
    juce::ZipFile::Builder builder;
    // With the entry name "Tour.kplst" the archive starts with "Tour.kplst/" and everything else
    // lies below it; the scratch folder's own name does not appear.
    builder.addEntry(new juce::MemoryInputStream(nullptr, 0, false), 0, juce::String::fromUTF8((entryName + "/").c_str()),
                     juce::Time::getCurrentTime());
    AddTree(builder, folder, entryName + "/");
    WriteArchive(builder, archive);
}

void ProjectManager::WriteFolderContentArchive(const fs::path& folder, const fs::path& archive)
{
    juce::ZipFile::Builder builder;
    AddTree(builder, folder, "");
    WriteArchive(builder, archive);
}

// The output arguments are filled only after the file has parsed, so they stay untouched for a
// missing or malformed index.
ProjectManager::IndexRead ProjectManager::ReadIndexFile(std::vector<ProjectIndexEntry>& entries,
                                                        std::optional<std::string>& currentName,
                                                        std::optional<std::string>& currentChanged,
                                                        const char* corruptText)
{
    const fs::path path = GetIndexFilePath();
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error)))
        return IndexRead::kMissing;
    // An empty file holds nothing to lose and counts as missing, which lets the next WriteIndex
    // fill it. As malformed it would block index writes for good.
    if (fs::is_regular_file(path, error) && fs::file_size(path, error) == 0 && !error)
        return IndexRead::kMissing;
    XmlDocument document;
    std::string text;
    XmlNode* root = nullptr;
    try {
        root = xml_tools::ReadXMLFileRoot(path.string(), document, text, false);
    } catch (const std::exception& failure) {
        LogError("internal", std::string(corruptText) + " " + failure.what() + "\n");
        return IndexRead::kMalformed;
    }
    if (root == nullptr) {
        LogError("internal", std::string(corruptText) + " (no rootnode)\n");
        return IndexRead::kMalformed;
    }
    for (auto cursor = xml_tools::FindFirstChildNamed(root, "project"); cursor; cursor.Next()) {
        const XmlAttribute* name = xml_tools::FindAttribute(cursor.node, "name");
        const XmlAttribute* date = xml_tools::FindAttribute(cursor.node, "date");
        ProjectIndexEntry entry{name ? xml_tools::AttributeText(name) : std::string(),
                                date ? xml_tools::AttributeText(date) : std::string()};
        // An entry lacking its name or its date is left out, so a list read here and written back
        // no longer contains it.
        if (!entry.mName.empty() && !entry.mDate.empty())
            entries.push_back(std::move(entry));
    }
    if (auto current = xml_tools::FindFirstChildNamed(root, "current")) {
        const XmlAttribute* name = xml_tools::FindAttribute(current.node, "name");
        const XmlAttribute* changed = xml_tools::FindAttribute(current.node, "set-as-changed");
        // An empty string means a "current" element without a name; nullopt means no such element.
        // ReadIndexState treats the two differently.
        currentName = name ? xml_tools::AttributeText(name) : std::string();
        if (changed)
            currentChanged = xml_tools::AttributeText(changed);
    }
    return IndexRead::kRead;
}

std::optional<std::vector<ProjectIndexEntry>> ProjectManager::ReadIndex()
{
    std::vector<ProjectIndexEntry> entries;
    std::optional<std::string> name;
    std::optional<std::string> changed;
    // A missing index gives an empty list, not nullopt, so callers can add to it and create the
    // file.
    if (ReadIndexFile(entries, name, changed) == IndexRead::kMalformed)
        return std::nullopt;
    return entries;
}

// Builds the whole file anew from `entries` and the two members, in list order. Pass a list that
// came from a successful ReadIndex, since what is not in it is lost, and set mCurrentProjectName
// and mModified first.
bool ProjectManager::WriteIndex(const std::vector<ProjectIndexEntry>& entries)
{
    XmlDocument document;
    XmlNode* root = xml_tools::AddDeclarationAndRoot(&document);
    for (const ProjectIndexEntry& entry : entries)
        xml_tools::AppendChildNodeWithAttributes(document, "project", root, "name", entry.mName, "date", entry.mDate);
    xml_tools::AppendChildNodeWithAttributes(document, "current", root, "name", mCurrentProjectName, "set-as-changed",
                                             mModified ? "1" : "0");
    return xml_tools::WriteDocumentToFile(GetIndexFilePath().string(), &document);
}

// Callers set mCurrentProjectName first, as it selects the entry. `touchCurrent` renews the date
// of an existing entry: true after a save, false after a load.
void ProjectManager::UpdateIndex(bool touchCurrent)
{
    std::optional<std::vector<ProjectIndexEntry>> entries = ReadIndex();
    if (!entries)
        return; // logged; the index stays as it is
    bool found = false;
    for (ProjectIndexEntry& entry : *entries)
        if (entry.mName == mCurrentProjectName) {
            found = true;
            if (touchCurrent)
                entry.mDate = Now();
        }
    // A concert without an entry gets one dated now whatever `touchCurrent` says, for example when
    // an archive copied into the folder by hand is loaded.
    if (!found)
        entries->push_back({mCurrentProjectName, Now()});
    // Written even when no entry changed, because the "current" element may name another concert
    // by now.
    WriteIndex(*entries);
}

std::string ProjectManager::ReadCurrentProjectName()
{
    std::vector<ProjectIndexEntry> entries;
    std::optional<std::string> name;
    std::optional<std::string> changed;
    // Answers from the file, not from mCurrentProjectName. A missing or malformed index and an
    // absent "current" element all give an empty string.
    if (ReadIndexFile(entries, name, changed) != IndexRead::kRead || !name)
        return {};
    return *name;
}

bool ProjectManager::ReadIndexState()
{
    std::vector<ProjectIndexEntry> entries;
    std::optional<std::string> name;
    std::optional<std::string> changed;
    if (ReadIndexFile(entries, name, changed, kIndexStateCorruptText) != IndexRead::kRead)
        return false;
    // Without a "current" element both members keep their values. With an empty name the flag is
    // still taken over.
    if (name) {
        if (!name->empty()) {
            mCurrentProjectName = *name;
            NotifyName();
        }
        // Only an explicit "0" reads as saved; a missing or odd flag keeps the changes marked.
        const bool modified = !(changed && *changed == "0");
        // The file already says so: the flag is taken without writing it back.
        if (modified != mModified) {
            // Set before the notification, since a view may ask IsModified while handling it.
            mModified = modified;
            NotifyName();
        }
    }
    return true;
}

bool ProjectManager::UnpackForLoad(const fs::path& archive, const std::string& name)
{
    const fs::path unpack = archive.parent_path() / "tmp_loadproject";
    std::error_code error;
    // Leftovers of an earlier load would mix with the new content. A failed removal is only
    // logged, and the unpacker's own result decides.
    fs::remove_all(unpack, error);
    if (error)
        LogWarning("internal", unpack.string() + ": " + error.message() + "\n");
    const zip::UnpackResult unpacked = zip::UnpackArchiveSafely(archive, unpack, mLimits);
    if (!unpacked.mOk) {
        LogError("internal", "Impossible to load project " + name + ": " + unpacked.mMessage + "\n");
        return false;
    }
    const std::string wanted = name + kExtension;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(unpack)) {
            const std::string extension = entry.path().extension().string();
            // The top folder keeps the name it was archived under. If Tour.kplst was renamed to
            // Gig.kplst on disk, it still holds "Tour.kplst/", which becomes "Gig.kplst/" here so
            // that LoadingStep finds it; an ".ovconcert" folder is renamed likewise.
            if ((extension == kExtension || extension == kExchangeExtension) && entry.path().filename() != wanted) {
                fs::remove_all(unpack / wanted);
                fs::rename(entry.path(), unpack / wanted);
                // Stops after the first rename, as the folder has changed under the iterator.
                break;
            }
        }
    } catch (const fs::filesystem_error& failure) {
        LogWarning("internal", std::string("Cannot rename imported project folder: ") + failure.what() + "\n");
        return false;
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib
