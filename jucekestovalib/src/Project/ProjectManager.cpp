/*
 * Runs a concert from creation to deletion around two pieces of state, the current name and the
 * modified flag, which the index's "current" element mirrors and NotifyName shows. A save flows
 * from the modules into a scratch folder, then into an archive, then into the index; a load runs
 * the other way and switches the name after the modules have been asked to restore.
 * mCurrentProjectName has to be set before an index write, because the index takes its current
 * name from there. Creating and loading may stop at a save question and go on in a callback.
 */
#include "jucekestovalib/src/Project/ProjectManager.h"

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

// Folds A to Z only, whatever the locale: "TOUR" and "Tour" both give "tour", while the bytes of
// accented letters pass unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

ProjectManager::ProjectManager(std::string term, fs::path folder) : mTerm(std::move(term)), mFolder(std::move(folder)) {}

ProjectManager::~ProjectManager() = default;

// Null is dropped here, so the loops of create, save and load can call through mModules unchecked.
// They run in the order of adding.
void ProjectManager::AddModule(std::unique_ptr<IProjectModule> module)
{
    if (module)
        mModules.push_back(std::move(module));
}

void ProjectManager::ClearModules()
{
    mModules.clear();
}

void ProjectManager::SetProjectView(IProjectView* view)
{
    // Borrowed, not owned: the interface's destructor is protected, so a view has to be
    // unregistered with null before it goes away. A new view hears nothing until the next
    // NotifyName.
    mView = view;
}

void ProjectManager::SetProjectList(IProjectListView* list)
{
    // The lock pairs this with Init: whichever runs second sees what the first wrote and calls
    // EnableList. That call is made with the non-recursive mutex held, so a list must not call
    // SetProjectList from inside it.
    std::lock_guard<std::mutex> guard(mLock);
    mList = list;
    if (mList != nullptr && mInitialised)
        mList->EnableList();
}

void ProjectManager::NotifyName()
{
    if (mView)
        mView->SetCurrentProjectName(mCurrentProjectName);
    if (mList)
        mList->HighlightProject(mCurrentProjectName);
}

void ProjectManager::Init()
{
    if (!fs::exists(GetProjectsFolder()))
        fs::create_directories(GetProjectsFolder());
    // Read before mInitialised is set, so that a stored name and flag are in place when the list
    // is enabled.
    ReadIndexState();
    std::lock_guard<std::mutex> guard(mLock);
    mInitialised = true;
    if (mList)
        mList->EnableList();
}

// The folder decides which concerts exist, the index only their order. This is no pure read:
// archives without an entry are added and the index rewritten, also when the call comes through
// IsProjectNameAvailable or ShouldAskSaveQuestion.
std::vector<std::string> ProjectManager::GetProjectList()
{
    std::vector<std::string> names;
    const fs::path folder = GetProjectsFolder();
    try {
        if (!fs::exists(folder)) {
            LogWarning("internal", "Project folder does not exist, a new one will be created : " + folder.string() + "\n");
            fs::create_directories(folder);
            return names;
        }
        // The iterator does not descend, so archives in projects/reserved stay out of the list.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            // The extension has 6 characters: "Tour.kplst" has 10, and substr(0, 4) leaves "Tour".
            // A half-written ".Tour.kplst.writing" has the extension ".writing" and is passed
            // over.
            if (entry.path().extension() == kExtension && entry.is_regular_file())
                names.push_back(file.substr(0, file.size() - 6));
        }
        // The scan's order is the file system's: sorted first, so that unindexed names repeat.
        std::sort(names.begin(), names.end());
        std::optional<std::vector<ProjectIndexEntry>> index = ReadIndex();
        if (!index)
            return names; // logged; listed in name order, the index left as it is
        std::size_t position = 0;
        // Slots before `position` are settled. With names A, B, C and the index C, A, the first
        // swap gives C, B, A and the second C, A, B, so the unindexed B ends last. An entry
        // without an archive does not advance `position`, and searching from there on keeps a
        // duplicate entry from moving a settled name.
        for (const ProjectIndexEntry& entry : *index) {
            if (position >= names.size())
                break;
            const auto found = std::find(names.begin() + static_cast<std::ptrdiff_t>(position), names.end(), entry.mName);
            if (found != names.end()) {
                std::iter_swap(names.begin() + static_cast<std::ptrdiff_t>(position), found);
                ++position;
            }
        }
        bool appended = false;
        for (const std::string& name : names)
            if (std::none_of(index->begin(), index->end(), [&](const ProjectIndexEntry& e) { return e.mName == name; })) {
                index->push_back({name, ""});
                appended = true;
            }
        if (appended)
            WriteIndex(*index);
    } catch (const fs::filesystem_error& error) {
        // A scan that fails midway still returns the names gathered so far.
        LogError("internal", std::string("Failed to find/create project directory: ") + error.what() + "\n");
    }
    return names;
}

bool ProjectManager::IsProjectNameAvailable(const std::string& name)
{
    if (name.empty() || !IsValidFileName(name))
        return false;
    // Case is ignored because a case-insensitive file system would give "tour" and "Tour" the same
    // archive.
    const std::string lower = Lower(name);
    for (const std::string& existing : GetProjectList())
        if (Lower(existing) == lower)
            return false;
    return true;
}

std::string ProjectManager::GetCurrentProjectDate()
{
    const std::optional<std::vector<ProjectIndexEntry>> index = ReadIndex();
    if (index)
        for (const ProjectIndexEntry& entry : *index)
            if (entry.mName == mCurrentProjectName)
                return entry.mDate;
    return {};
}

void ProjectManager::SetModified(bool modified)
{
    // An unchanged flag costs no file access and no notification.
    if (modified == mModified)
        return;
    mModified = modified;
    try {
        XmlDocument document;
        std::string text;
        const fs::path path = GetIndexFilePath();
        // The flag is edited in place, leaving the project entries and the stored name alone.
        // Without an index file only the member changes, and the next WriteIndex stores it.
        if (fs::exists(path)) {
            XmlNode* root = xml_tools::ReadXMLFileRoot(path.string(), document, text, false);
            if (root != nullptr) {
                auto current = xml_tools::FindFirstChildNamed(root, "current");
                if (current) {
                    if (XmlAttribute* old = current.node->first_attribute("set-as-changed"))
                        current.node->remove_attribute(old);
                    xml_tools::AddAttribute(document, current.node, "set-as-changed", modified ? "1" : "0");
                } else {
                    xml_tools::AppendChildNodeWithAttributes(document, "current", root, "name", mCurrentProjectName,
                                                             "set-as-changed", modified ? "1" : "0");
                }
                if (!xml_tools::WriteDocumentToFile(path.string(), &document))
                    LogError("internal", "Cannot write project_info.xml file.\n");
            } else {
                LogError("internal", std::string(kIndexCorruptText) + "\n");
            }
        }
    } catch (const std::exception&) {
        LogError("internal", std::string(kIndexCorruptText) + "\n");
    }
    NotifyName();
}

bool ProjectManager::ShouldAskSaveQuestion()
{
    // The cheap member tests come first, since the last two calls scan the folder. A concert whose
    // name has become available again, its archive being gone, raises no question.
    return mView != nullptr && !mCurrentProjectName.empty() && mModified && GetProjectList().size() > 1 &&
           !IsProjectNameAvailable(mCurrentProjectName);
}

bool ProjectManager::NewProject(const std::string& name)
{
    if (name.empty() || !IsValidFileName(name) || !IsProjectNameAvailable(name))
        return false;
    // The question returns before it is answered, so the callback keeps its own copy of `name`,
    // and the manager must outlive it. True then means that the name was accepted, not that the
    // concert exists yet.
    if (ShouldAskSaveQuestion())
        mView->AskSaveBeforeContinuing("Do you want to save changes on " + mTerm + " " + mCurrentProjectName +
                                           " before creating a new one ?",
                                       [this, name] { CreationStep(name); });
    else
        CreationStep(name);
    if (mList)
        mList->RefreshList();
    return true;
}

void ProjectManager::CreationStep(const std::string& name)
{
    mCurrentProjectName = name;
    // Needs the name set above. A name without an entry gets one dated now, even with false.
    UpdateIndex(false);
    for (const auto& module : mModules)
        module->OnNewProject(false);
    NotifyName();
    SaveProject();
    if (mList)
        mList->OnProjectOpened();
}

void ProjectManager::SaveProjectAs(const std::string& name)
{
    if (!IsProjectNameAvailable(name))
        return;
    mCurrentProjectName = name;
    NotifyName();
    SaveProject();
}

bool ProjectManager::SaveProject()
{
    if (mCurrentProjectName.empty())
        return false;
    const fs::path folder = CreateTemporaryFolder();
    for (const auto& module : mModules)
        module->SaveToFolder(folder);
    try {
        // Saving "Tour" writes projects/Tour.kplst with the top folder "Tour.kplst/", the name
        // LoadingStep looks for after unpacking.
        WriteFolderArchive(mCurrentProjectName + kExtension, folder, GetProjectFilePath(mCurrentProjectName));
    } catch (const fs::filesystem_error& error) {
        // The older archive is still in place; the changes stay marked.
        LogError("internal", "Cannot save project " + mCurrentProjectName + ": " + error.what() + "\n");
        CleanTemporaryFolder();
        return false;
    }
    CleanTemporaryFolder();
    UpdateIndex(true);
    LogNotice("internal", "Project " + mCurrentProjectName + " successfully saved\n");
    if (mList)
        mList->RefreshList();
    // UpdateIndex has just stored the flag as it still was; this sets it to "0" in the file as
    // well.
    SetModified(false);
    return true;
}

bool ProjectManager::LoadProject(const std::string& name, bool reloadIfCurrent, bool skipSaveQuestion, bool notifyList)
{
    // mBusy refuses a load requested from a module or list callback while another one runs.
    if (name.empty() || mBusy)
        return false;
    if (name == mCurrentProjectName && !reloadIfCurrent)
        return false;
    if (!skipSaveQuestion && ShouldAskSaveQuestion()) {
        mView->AskSaveBeforeContinuing("Do you want to save changes on " + mTerm + " " + mCurrentProjectName +
                                           " before closing it ?",
                                       [this, name, notifyList] { LoadingStep(name, notifyList); });
        return true;
    }
    return LoadingStep(name, notifyList);
}

bool ProjectManager::LoadingStep(const std::string& name, bool notifyList)
{
    mBusy = true;
    // The destructor covers every way out, early returns and exceptions included. Presets are
    // delivered while mBusy is still set, so a LoadProject call made from there is refused.
    struct Done
    {
        ProjectManager& manager;
        bool result = false;
        ~Done()
        {
            if (manager.mList)
                manager.mList->DeliverWaitingPresets(result);
            manager.mBusy = false;
        }
    } done{*this};

    const fs::path archive = GetProjectFilePath(name);
    if (!fs::exists(archive)) {
        LogError("internal", "Impossible to load project " + name + ". File not found: " + archive.generic_string() + "\n");
        return false;
    }
    if (!UnpackForLoad(archive, name))
        return false;
    // Has to be the same folder that UnpackForLoad fills; that method also gives the top folder
    // the name expected below.
    const fs::path unpack = archive.parent_path() / "tmp_loadproject";
    const fs::path top = unpack / (name + kExtension);
    for (const auto& module : mModules) {
        // A module that cannot place its data (an index out of range) is skipped; the others still load.
        try {
            module->RestoreFromFolder(top / module->GetDataPath().filename());
        } catch (const std::out_of_range&) {
            LogWarning("internal", "Error in project openning: " + module->GetDataFileName() + " not found in archive.\n");
        }
    }
    std::error_code error;
    fs::remove_all(unpack, error);
    if (error)
        LogWarning("internal", unpack.string() + ": Unknown Error\n");
    // An archive that is missing or does not unpack returns earlier and leaves the previous
    // concert current. The `false` below keeps the date of an existing entry, so loading does not
    // count as saving.
    mCurrentProjectName = name;
    NotifyName();
    UpdateIndex(false);
    for (const auto& module : mModules)
        module->OnProjectLoaded();
    LogNotice("internal", "Project " + name + " successfully loaded\n");
    if (mList) {
        mList->RefreshList();
        if (notifyList)
            mList->OnProjectOpened();
    }
    // Comes after OnProjectLoaded, so that a change marked by a module during the load does not
    // survive it.
    SetModified(false);
    done.result = true;
    return true;
}

bool ProjectManager::DeleteProject(const std::string& name)
{
    const fs::path archive = GetProjectFilePath(name);
    if (name.empty() || !fs::exists(archive))
        return false;
    std::error_code error;
    // The archive goes before its entry: were the entry dropped first and the removal to fail, the
    // next GetProjectList would add the name again.
    fs::remove(archive, error);
    if (error) {
        LogError("internal", "Cannot delete project " + name + ": " + error.message() + "\n");
        return false;
    }
    // Cleared before WriteIndex, which would otherwise store the deleted name as the current one.
    if (name == mCurrentProjectName)
        mCurrentProjectName.clear();
    if (std::optional<std::vector<ProjectIndexEntry>> index = ReadIndex()) {
        const auto found =
            std::find_if(index->begin(), index->end(), [&](const ProjectIndexEntry& entry) { return entry.mName == name; });
        if (found != index->end()) {
            index->erase(found);
            WriteIndex(*index);
        }
    }
    if (mList)
        mList->RefreshList();
    return true;
}

} // namespace Kestova::JuceKestovaLib
