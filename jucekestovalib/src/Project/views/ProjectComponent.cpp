// The current concert's panel, its menu and name dialogs.

#include "jucekestovalib/src/Project/views/ProjectComponent.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/PopupMenus.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistComponent.h"
#include "jucekestovalib/src/Project/ProjectManager.h"
#include "jucekestovalib/src/Project/views/ProjectList.h"
#include "jucekestovalib/src/Project/views/ProjectSavePopup.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Turns menu choices and slot calls into requests to the project manager, and shows the name, date
// and modified state read back from it. Setup runs in stages: the constructor registers the slots,
// UpdateAfterChildrenLoading finds the panel's own children, and InitAfterAllGUILoaded finds the
// popups and views elsewhere in the editor before it registers with the manager. Menus and file
// dialogs go through two replaceable functions shared by the whole process, which the concert list
// uses too. Popup answers arrive in callbacks, so those that use the panel first check the shared
// flag mAlive.
ProjectComponent::MenuRunner& MenuRunnerSlot()
{
    // Built at the first call, so it does not depend on the order in which static objects start
    // up. It begins empty, which RunMenu and RunMenuAt take as "show the real menu".
    static ProjectComponent::MenuRunner runner;
    return runner;
}

// Holds the replacement for the file dialog. Handing out a reference lets SetFileChooser assign it
// and ChooseFile test it; an empty function means the JUCE dialog.
ProjectComponent::FileChooser& FileChooserSlot()
{
    static ProjectComponent::FileChooser chooser;
    return chooser;
}

// Goes through fromUTF8 because juce::String's plain char constructor expects ASCII, and concert
// names may hold accented letters.
juce::String Utf8(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

} // namespace

// ---- Seams ----------------------------------------------------------------------------------------

void ProjectComponent::SetMenuRunner(MenuRunner runner) { MenuRunnerSlot() = std::move(runner); }
void ProjectComponent::SetFileChooser(FileChooser chooser) { FileChooserSlot() = std::move(chooser); }

// A replacement runner takes precedence over JUCE's menu. The answer is an item id, with 0 for a
// dismissed menu, so no item may use 0 as its id.
int ProjectComponent::RunMenu(juce::PopupMenu& menu, juce::Component* at)
{
    if (MenuRunnerSlot())
        return MenuRunnerSlot()(menu, at);
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu::Options options;
    // Without a component to attach to, the menu opens at the mouse's present position.
    if (at != nullptr)
        options = options.withTargetComponent(at);
    else
        options = options.withTargetScreenArea(PointArea(
            juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()));
    return menu.showMenu(options);
#else
    // A build without modal loops cannot wait for an answer here, so it reports the menu as
    // dismissed and callers do nothing.
    juce::ignoreUnused(menu, at);
    return 0;
#endif
}

int ProjectComponent::RunMenuAt(juce::PopupMenu& menu, juce::Point<int> screenPoint)
{
    if (MenuRunnerSlot())
        return MenuRunnerSlot()(menu, nullptr);
#if JUCE_MODAL_LOOPS_PERMITTED
    return menu.showMenu(juce::PopupMenu::Options().withTargetScreenArea(PointArea(screenPoint)));
#else
    juce::ignoreUnused(menu, screenPoint);
    return 0;
#endif
}

// The file filter is "*" followed by the manager's extension, while the proposed name is the bare
// concert name. Save mode makes ChooseFile warn before it overwrites a file.
std::string ProjectComponent::ChooseExportFile(const std::string& term, const std::string& name)
{
    FileRequest request;
    request.mTitle = "Export " + term + " to";
    request.mInitialFile = name;
    request.mFilter = std::string("*") + ProjectManager::kExtension;
    request.mSave = true;
    return ChooseFile(request);
}

// A replacement chooser's answer and the JUCE dialog's result take the same way out, so both come
// back with the generic "/" separators. An empty result stands for a cancelled dialog, and also
// for a build with neither a replacement nor modal loops.
std::string ProjectComponent::ChooseFile(const FileRequest& request)
{
    std::string chosen;
    if (FileChooserSlot()) {
        chosen = FileChooserSlot()(request);
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        // The dialog starts in the user's documents folder. An empty mInitialFile, as
        // ImportPresets leaves it, names that folder itself.
        juce::FileChooser chooser(Utf8(request.mTitle),
                                  juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                                      .getChildFile(Utf8(request.mInitialFile)),
                                  Utf8(request.mFilter));
        if (request.mSave ? chooser.browseForFileToSave(true) : chooser.browseForFileToOpen())
            chosen = chooser.getResult().getFullPathName().toStdString();
#endif
    }
    return chosen.empty() ? std::string() : std::filesystem::path(chosen).generic_string();
}

// ---- Texts ----------------------------------------------------------------------------------------

std::string ProjectComponent::ShownName(const std::string& name, bool modified)
{
    // A 22-character name is shown whole; one of 23 is cut to 19 plus "...", which makes 22 again.
    // The "*" is added after the cut, so it is never lost and the result may reach 23.
    std::string shown = name.size() > kNameShown ? name.substr(0, kNameShown - 3) + "..." : name;
    if (modified)
        shown += "*";
    return shown;
}

std::string ProjectComponent::LastSaveLine(const std::string& date)
{
    // Letting only digits through matters because strtoull would otherwise accept leading spaces
    // and a sign, and would wrap "-1" round to a huge number.
    if (date.empty() || date.find_first_not_of("0123456789") != std::string::npos)
        return {};
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // make a good date look out of range.
    errno = 0;
    char* end = nullptr;
    const unsigned long long seconds = std::strtoull(date.c_str(), &end, 10);
    // Two limits are checked: text too large for unsigned long long gives ERANGE, and a value that
    // fits there may still exceed time_t, where the cast below would change it.
    if (errno == ERANGE || end == nullptr || *end != '\0'
        || seconds > static_cast<unsigned long long>(std::numeric_limits<std::time_t>::max()))
        return {};
    const auto when = static_cast<std::time_t>(seconds);
    // The day is the one in the user's time zone. For example, "86400" is 02/01/1970 in UTC but
    // still 01/01/1970 a few hours west of it.
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr)
        return {};
    char text[64] = {};
    if (std::strftime(text, sizeof(text), "%d/%m/%Y", &local) == 0)
        return {};
    return std::string("Last updated on ") + text;
}

// ---- The component --------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> ProjectComponent::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context,
                                                         WrapperLib::IPresetManager* presetManager)
{
    // Checked before the constructor runs, because that takes the manager by reference and reads
    // the browser controller and the term from it at once.
    if (presetManager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    auto panel = std::make_unique<ProjectComponent>(name, *presetManager);
    SmartComponent::GetSmartComponentAttribute(element, *panel, context);
    return panel;
}

ProjectComponent::ProjectComponent(const std::string& name, WrapperLib::IPresetManager& presetManager)
    : SmartComponent(name), mPresetManager(presetManager), mBrowser(RequireBrowserController(&presetManager)),
      mTerm(mBrowser.GetProjectManager().GetTerm())
{
    // These names are how the interface description reaches the panel. The lambdas capture this
    // without an mAlive check, unlike the popup callbacks further down.
    RegisterSlot<void()>("SaveProject", [this] { SaveCurrentProject(); });
    RegisterSlot<void()>("SaveProjectAs", [this] { ShowSaveAsPopup(); });
    RegisterSlot<void()>("NewProject", [this] { ShowNewProjectPopup(); });
    RegisterSlot<void()>("LoadDemoProject", [this] { mBrowser.LoadDemoProject(); });
    RegisterSlot<void()>("RestoreUserDemoProject", [this] { mBrowser.RestoreUserDemoProject(); });
    RegisterSlot<void(int)>("PlaylistNbChanged", [this](int count) {
        mPlaylistCount = count;
        UpdateDescription();
    });
    RegisterSlot<void()>("ShowCurrentConcertMenu", [this] { ShowCurrentConcertMenu(); });
}

// Clears the flag first, so that a popup callback that still holds a weak pointer to it gives up
// instead of using the panel.
ProjectComponent::~ProjectComponent()
{
    *mAlive = false;
    // InitAfterAllGUILoaded can throw before it registers. Such a panel must not clear a view that
    // it never set.
    if (mRegistered)
        GetProjectManager().SetProjectView(nullptr);
}

// Looks only below this panel. A child that is absent leaves a null pointer, and the methods that
// use these pointers test them first, so a reduced layout still works.
void ProjectComponent::UpdateAfterChildrenLoading()
{
    mMenuButton = GetChild("Current Concert Menu Button", true);
    mDescription = GetChild("Current Concert Description", true);
    mPanelButtons = GetChild("Project Panel Buttons", true);
    mSaveContainer = GetChild("Save Current Project Container", true);
    mNameDisplay = GetChild("Current Concert Name Display", true);
}

// Searches from the root of the tree, as the popups and lists lie outside this panel. The casts
// give null for a missing component and for one of the wrong type, so both end in the same
// exception.
void ProjectComponent::InitAfterAllGUILoaded()
{
    SmartComponent* root = GetTreeRoot();
    auto find = [root](const char* name) { return root != nullptr ? root->GetChild(name, true) : nullptr; };
    mSavePopup = dynamic_cast<ProjectSavePopup*>(find("ProjectSavePopup"));
    if (mSavePopup == nullptr)
        throw std::runtime_error("Mandatory component ProjectSavePopup not found, projects are disabled.");
    const auto required = [](const char* name) {
        return std::runtime_error(std::string("Mandatory component ") + name + " not found  in BrowserToolbarPreset");
    };
    mMessagePopup = dynamic_cast<MessagePopup*>(find("MessagePopup"));
    if (mMessagePopup == nullptr)
        throw required("MessagePopup");
    mProjectList = dynamic_cast<ProjectList*>(find(ProjectList::kName));
    if (mProjectList == nullptr)
        throw required(ProjectList::kName);
    mPlaylistView = dynamic_cast<PlaylistComponent*>(find("Playlists Filter"));
    // Songs that could not be opened (no playlist controller) leave only the songs view's frame:
    // the concerts then offer nothing of the songs, and the editor still opens.
    if (mPlaylistView == nullptr && Playlists() != nullptr)
        throw required("Playlists Filter");
    // Registration comes after the last check that can throw for a missing component, so the
    // manager is not handed a panel that lacks its popups.
    GetProjectManager().SetProjectView(this);
    mRegistered = true;
    // The placeholder is passed instead of an empty name, which SetCurrentProjectName would take
    // as "no concert is open" and might answer by closing the songs view.
    const std::string current = GetProjectManager().ReadCurrentProjectName();
    SetCurrentProjectName(current.empty() ? std::string(kNoConcertName) : current);
}

WrapperLib::PlaylistController* ProjectComponent::Playlists() const { return mBrowser.FindPlaylistController(); }

ProjectManager& ProjectComponent::GetProjectManager() const { return mBrowser.GetProjectManager(); }

// The manager's way of reporting a new name or modified state. An empty name means that no concert
// is open: the songs view is told to close, though not before the manager is initialised.
void ProjectComponent::SetCurrentProjectName(const std::string& name)
{
    if (mNameDisplay == nullptr)
        return;
    if (name.empty() && mProjectList != nullptr && GetProjectManager().IsInitialised())
        mProjectList->EmitShouldClosePlaylistView();
    const bool modified = GetProjectManager().IsModified();
    if (mSaveContainer != nullptr)
        mSaveContainer->setVisible(modified);
    // No concert yet: its placeholder name, so that unsaved changes never show as a lone "*".
    mNameDisplay->SetText(ShownName(name.empty() ? std::string(kNoConcertName) : name, modified));
    // The placeholder has 21 characters, so it stays under the limit of 22 and is shown uncut,
    // with "*" after it when there are changes.
    mNameDisplay->repaint();
    // The buttons start where the name ends, so the right edge is read after the new text is set.
    // Their height, width and vertical position stay as they are.
    if (mPanelButtons != nullptr) {
        mPanelButtons->setBounds(mNameDisplay->getRight(), mPanelButtons->getY(), mPanelButtons->getWidth(),
                                 mPanelButtons->getHeight());
        mPanelButtons->UpdateRelativeBoundsInParent();
    }
    UpdateDescription();
}

void ProjectComponent::UpdateDescription()
{
    if (mDescription == nullptr)
        return;
    // LastSaveLine answers with empty text for a concert without a usable date, which clears the
    // line left by the concert shown before.
    mDescription->SetText(LastSaveLine(GetProjectManager().GetCurrentProjectDate()));
    mDescription->repaint();
}

// Reset comes first because the message popup is shared with other questions, such as the delete
// confirmation, whose buttons would otherwise remain.
void ProjectComponent::ShowNameMessage(const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Action canceled");
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(1, "Ok", [] { return true; }, false);
    mMessagePopup->Show("");
}

// Both answers run the continuation; "Yes" saves first. Without a message popup the method returns
// at once and the continuation is not run.
void ProjectComponent::AskSaveBeforeContinuing(const std::string& question, std::function<void()> continuation)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Warning");
    mMessagePopup->SetMessage(question);
    // The callbacks keep a weak pointer, so a popup left open does not keep the flag itself alive
    // after the panel is gone.
    std::weak_ptr<bool> alive = mAlive;
    mMessagePopup->SetButton(
        0, "Yes",
        [this, alive, continuation] {
            if (auto held = alive.lock(); held && *held)
                SaveCurrentProject();
            // Stands outside the mAlive check: the continuation belongs to the caller and does not
            // depend on this panel.
            if (continuation)
                continuation();
            return true;
        },
        true);
    mMessagePopup->SetButton(
        1, "No",
        [continuation] {
            if (continuation)
                continuation();
            return true;
        },
        true);
    mMessagePopup->Show("");
}

// A concert without a name has no file to write to, so the request becomes Save As, where the user
// gives it one.
void ProjectComponent::SaveCurrentProject()
{
    if (!GetProjectManager().ReadCurrentProjectName().empty()) {
        GetProjectManager().SaveProject();
        return;
    }
    LogNotice("project", "Trying to save a new project. Redirecting to SaveAs.\n");
    ShowSaveAsPopup();
}

void ProjectComponent::ShowSaveAsPopup()
{
    if (mSavePopup == nullptr)
        return;
    // For a concert called "Live" the popup proposes "Live Copy", so that accepting the proposal
    // does not aim at the concert's own name.
    mSavePopup->SetNameAndTitle(GetProjectManager().GetCurrentProjectName() + " Copy", "Save As");
    std::weak_ptr<bool> alive = mAlive;
    mSavePopup->ShowWithCallback(
        [this, alive](const std::string& name) {
            if (auto held = alive.lock(); !held || !*held)
                return;
            if (GetProjectManager().IsProjectNameAvailable(name))
                GetProjectManager().SaveProjectAs(name);
            else
                ShowNameMessage("This " + mTerm + " name already exists.");
        },
        "");
    if (mProjectList != nullptr)
        mProjectList->RefreshList();
}

// Checks the name in three steps: usable as a file name, not taken, and accepted by NewProject.
// One message at the end covers whichever step refused it.
void ProjectComponent::ShowNewProjectPopup()
{
    if (mSavePopup == nullptr)
        return;
    mPresetManager.CountUsage("Concert", "New");
    mSavePopup->SetNameAndTitle("", "New " + mTerm);
    std::weak_ptr<bool> alive = mAlive;
    mSavePopup->ShowWithCallback(
        [this, alive](const std::string& name) {
            if (auto held = alive.lock(); !held || !*held)
                return;
            const bool valid = !name.empty() && IsValidFileName(name);
            const bool taken = !GetProjectManager().IsProjectNameAvailable(name);
            if (valid && !taken && GetProjectManager().NewProject(name))
                return;
            // "Already exists" is reserved for a valid name that is taken. An empty or invalid
            // name, and a valid free one that NewProject refuses, are all reported as not allowed.
            ShowNameMessage("This " + mTerm + (valid && taken ? " name already exists." : " name is not allowed."));
        },
        "");
}

// A rename is a save under the new name followed by deletion of the old concert, so for a moment
// both exist.
void ProjectComponent::ShowRenamePopup()
{
    if (mSavePopup == nullptr)
        return;
    // Copied when the popup opens and captured by value: once the save succeeds, the manager's
    // current name is already the new one.
    const std::string old = GetProjectManager().GetCurrentProjectName();
    mSavePopup->SetNameAndTitle(old, "Rename " + mTerm);
    std::weak_ptr<bool> alive = mAlive;
    mSavePopup->ShowWithCallback(
        [this, alive, old](const std::string& name) {
            if (auto held = alive.lock(); !held || !*held)
                return;
            if (!GetProjectManager().IsProjectNameAvailable(name)) {
                ShowNameMessage("This " + mTerm + " name already exists.");
                return;
            }
            // The old concert is deleted only after SaveProjectUnderName has confirmed the new
            // file; deleting on a failed save would lose the concert. An unnamed concert has
            // nothing to delete.
            if (SaveProjectUnderName(name) && !old.empty())
                GetProjectManager().DeleteProject(old);
        },
        "");
}

// Returns true only when the manager has taken the new name and its file exists, since
// ShowRenamePopup deletes the old concert on the strength of that answer.
bool ProjectComponent::SaveProjectUnderName(const std::string& name)
{
    if (name.empty() || !IsValidFileName(name)) {
        ShowNameMessage("This " + mTerm + " name is not allowed");
        return false;
    }
    // A taken name gets the first free number: with "Live" and "Live (1)" present, the target is
    // "Live (2)". ShowRenamePopup turns taken names away before it calls.
    std::string target = name;
    for (int k = 1; !GetProjectManager().IsProjectNameAvailable(target); ++k)
        target = name + " (" + std::to_string(k) + ")";
    const std::vector<std::string> before = GetProjectManager().GetProjectList();
    GetProjectManager().SaveProjectAs(target);
    if (GetProjectManager().GetCurrentProjectName() != target || !std::filesystem::exists(GetProjectManager().GetProjectFilePath(target)))
        return false;
    const std::vector<std::string> after = GetProjectManager().GetProjectList();
    // Finds the new entry by comparing both lists. [A, C] becoming [A, B, C] first differs at
    // index 1 and gives B; if no entry differs, the new one is the last. Requiring exactly one
    // more entry keeps every index within the longer list.
    if (mProjectList != nullptr && after.size() == before.size() + 1) {
        std::string added = after.back();
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) {
                added = after[i];
                break;
            }
        if (!added.empty()) {
            // The row for the new concert must exist before it can be selected, and a refresh also
            // clears any selection made earlier.
            mProjectList->RefreshList();
            mProjectList->SelectProjectRow(added);
        }
    }
    return true;
}

// ---- The menu -------------------------------------------------------------------------------------

juce::PopupMenu ProjectComponent::BuildConcertMenu()
{
    juce::PopupMenu menu;
    menu.addItem(kSaveAs, Utf8("Save " + mTerm + " As"));
    menu.addItem(kRename, Utf8("Rename " + mTerm));
    menu.addItem(kRevert, Utf8("Revert changes on " + mTerm));
    menu.addItem(kImportPreset, "Import Preset");
    menu.addItem(kExport, Utf8("Export " + mTerm));
    menu.addItem(kDelete, Utf8("Delete " + mTerm));
    // Offered only while exactly one preset is selected in the songs view, since the command needs
    // one definite preset to work on.
    if (mPlaylistView != nullptr && mPlaylistView->HasSinglePresetSelected()) {
        AddSeparator(menu);
        menu.addItem(kSavePresetAs, "Save Preset As");
    }
    AddSeparator(menu);
    // The preference counts as on when it cannot be read or equals 1. RunMenuItem repeats this
    // test to find the state to reverse, so the two must stay alike.
    float bypass = 1.0f;
    const bool ticked = !mPresetManager.GetPreferenceValue(kBypassPreference, bypass) || bypass == 1.0f;
    menu.addItem(kRevertOnSwitch, "Revert changes when switching Preset", true, ticked);
    // With the preference at 0 the tick is off and this item is left out of the menu.
    if (ticked)
        menu.addItem(kUpdatePreset, "Update Preset");
    return menu;
}

void ProjectComponent::ShowCurrentConcertMenu()
{
    juce::PopupMenu menu = BuildConcertMenu();
    // The panel may be destroyed while the menu is open. The safe pointer then turns null, and no
    // member may be touched after RunMenu returns.
    juce::Component::SafePointer<ProjectComponent> self(this);
    const int chosen = RunMenu(menu, mMenuButton != nullptr ? static_cast<juce::Component*>(mMenuButton) : this);
    if (self != nullptr && chosen != 0)
        RunMenuItem(chosen);
}

// Can be called without a menu having been built, so each case checks again for the view or
// controller it needs. Unknown ids are ignored.
void ProjectComponent::RunMenuItem(int id)
{
    switch (id) {
    case kSaveAs:
        ShowSaveAsPopup();
        break;
    case kRename:
        ShowRenamePopup();
        break;
    case kRevert:
        GetProjectManager().ReloadCurrentProject();
        break;
    case kImportPreset:
        // The songs view brings song archives and preset files in; without one, a preset file
        // goes into the last song here.
        if (mPlaylistView != nullptr)
            mPlaylistView->ImportInPlaylists();
        else
            ImportPresets();
        break;
    case kExport:
        ExportCurrentProject();
        break;
    case kDelete:
        // Passing true closes the songs view when the deletion is confirmed, because it is showing
        // the very concert being deleted.
        if (mProjectList != nullptr)
            mProjectList->ConfirmDeleteProject(GetProjectManager().GetCurrentProjectName(), true);
        break;
    case kSavePresetAs:
        if (mPlaylistView != nullptr)
            mPlaylistView->SaveSelectedPresetAs();
        break;
    case kRevertOnSwitch: {
        // Read again instead of being remembered from the menu, then written back reversed: a
        // ticked item sets the bypass to false, an unticked one to true.
        float bypass = 1.0f;
        const bool ticked = !mPresetManager.GetPreferenceValue(kBypassPreference, bypass) || bypass == 1.0f;
        if (WrapperLib::PlaylistController* playlists = Playlists())
            playlists->SetBypassPlaylistPresetAutosave(!ticked);
        break;
    }
    case kUpdatePreset:
        if (WrapperLib::PlaylistController* playlists = Playlists())
            playlists->AutosaveCurrentPreset();
        break;
    default:
        break;
    }
}

void ProjectComponent::ImportPresets()
{
    WrapperLib::PlaylistController* playlists = Playlists();
    if (playlists == nullptr)
        return;
    FileRequest request;
    request.mTitle = "Import Preset";
    request.mFilter = "*";
    const std::string path = ChooseFile(request);
    // A cancelled dialog is handled before any song is created, so cancelling leaves the concert
    // unchanged.
    if (path.empty())
        return;
    // Into the last song, made first when there is none.
    if (playlists->GetPlaylists().empty() && !playlists->CreateNewPlaylist())
        return;
    playlists->DropInConcert({path}, -1, -1);
}

void ProjectComponent::ExportCurrentProject()
{
    // Read once, so the name proposed in the dialog and the concert exported are the same even if
    // another one is opened meanwhile.
    const std::string name = GetProjectManager().GetCurrentProjectName();
    const std::string path = ChooseExportFile(mTerm, name);
    if (!path.empty())
        GetProjectManager().ExportProject(name, path);
}

} // namespace Kestova::JuceKestovaLib
