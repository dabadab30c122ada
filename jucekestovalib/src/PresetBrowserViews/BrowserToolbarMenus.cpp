// The preset toolbar's menus and their commands: the main menu of the settings button, the
// preset menu, the preset list menu, export of the current preset or of a bank, import of
// archives and playlists, adding to a playlist, and the sound design switch.

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/graphics/PopupMenus.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolWindows.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/SoundDesignerWindow.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/Project/ProjectManager.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

namespace fs = std::filesystem;

// This slot and the two below are function statics, shared by all toolbars in the process. While a
// slot is empty, RunMenu, ChooseFile and RunMainMenuItem use JUCE's own menu, file dialog and
// browser launch; setting an empty function brings that back.
BrowserToolbarPreset::MenuRunner& MenuRunnerSlot()
{
    static BrowserToolbarPreset::MenuRunner runner;
    return runner;
}

BrowserToolbarPreset::FileChooser& FileChooserSlot()
{
    static BrowserToolbarPreset::FileChooser chooser;
    return chooser;
}

BrowserToolbarPreset::UrlOpener& UrlOpenerSlot()
{
    static BrowserToolbarPreset::UrlOpener opener;
    return opener;
}

// Lowers byte by byte. The unsigned char parameter keeps bytes above 127 from reaching
// std::tolower as negative values, for which its behaviour is undefined.
std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Stable, so names that differ only in case keep the order they came in: "Pad", "bass", "PAD"
// becomes "bass", "Pad", "PAD".
void SortByLowerCase(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
}

} // namespace

void BrowserToolbarPreset::SetMenuRunner(MenuRunner runner) { MenuRunnerSlot() = std::move(runner); }
void BrowserToolbarPreset::SetFileChooser(FileChooser chooser) { FileChooserSlot() = std::move(chooser); }
void BrowserToolbarPreset::SetUrlOpener(UrlOpener opener) { UrlOpenerSlot() = std::move(opener); }

// Local time down to the minute, so two exports of one preset within the same minute are proposed
// the same file name.
std::string BrowserToolbarPreset::MakeExportTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y%m%d_%Hh%M", &local);
    return text;
}

bool BrowserToolbarPreset::IsTutorialEditorModeEnabled()
{
    // In the maker's folder of the shared data folder, as the sound design marker (JUCE's common
    // application data folder is /opt here, which a user cannot write).
    const std::string shared = Resources::GetInstance()->GetProgramDataFolder();
    // An empty folder would make the path below start at the root of the disk.
    if (shared.empty())
        return false;
    // What counts is whether the file opens for reading; its content is not looked at.
    // GatherMainMenuInputs asks on each opening of the main menu, so adding or removing the file
    // shows the next time.
    std::ifstream file(shared + "/Kestova/tutoeditormode.txt");
    return static_cast<bool>(file);
}

// Blocks in a modal loop until the menu closes and answers 0 when nothing was chosen. Messages
// keep running in that loop, so the toolbar may be gone on return: callers hold a SafePointer and
// test it before they touch a member. A build without modal loops answers 0, as if the menu had
// been dismissed.
int BrowserToolbarPreset::RunMenu(juce::PopupMenu& menu, MenuKind kind, SmartComponent* at)
{
    if (MenuRunnerSlot())
        return MenuRunnerSlot()(menu, *this, kind);
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu::Options options;
    if (at != nullptr)
        options = options.withTargetComponent(at).withMinimumWidth(at->getWidth());
    else
        options = options.withTargetScreenArea(PointArea(
            juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()));
    // A long list of presets or types spreads over at most five columns.
    if (kind == MenuKind::kPreset)
        options = options.withMaximumNumColumns(5);
    return menu.showMenu(options);
#else
    juce::ignoreUnused(menu, kind, at);
    return 0;
#endif
}

// An empty answer means that the user cancelled, or that the build permits no modal loop. The
// export and import commands take it as the end of the command.
std::string BrowserToolbarPreset::ChooseFile(const FileRequest& request)
{
    if (FileChooserSlot())
        return FileChooserSlot()(request);
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser(juce::String::fromUTF8(request.mTitle.c_str()),
                              juce::File(juce::String::fromUTF8(request.mInitialFile.c_str())),
                              juce::String::fromUTF8(request.mFilter.c_str()));
    const bool chosen = request.mSave ? chooser.browseForFileToSave(true) : chooser.browseForFileToOpen();
    return chosen ? chooser.getResult().getFullPathName().toStdString() : std::string();
#else
    return {};
#endif
}

// The export commands and Import take this text down again, either by hiding the popup or by
// refilling it with an error or a success message. A new way out of those commands has to do the
// same, or the wait text stays on screen.
void BrowserToolbarPreset::ShowWaitPopup(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(0, "Please wait", [] { return false; }, false);
    mMessagePopup->Show("");
}

// Refills the same popup that ShowWaitPopup uses. It sets no button of its own, so it relies on
// what Reset leaves there.
void BrowserToolbarPreset::ShowErrorPopup(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->Show("");
}

void BrowserToolbarPreset::HideMessagePopup()
{
    if (mMessagePopup != nullptr)
        mMessagePopup->Hide("");
}

// ---- The main menu -----------------------------------------------------------------------------

int BrowserToolbarPreset::UserManualId(const MainMenuInputs& inputs)
{
    // The ids from kFirstBank up are laid out in blocks: the banks, the resolutions, the manual,
    // the FAQ, then the settings of the menu's parameter. With 3 banks and 4 resolutions the
    // resolutions start at kFirstBank + 3 and the manual is kFirstBank + 7. RunMainMenuItem takes
    // the ids apart by the same sums, so both must change together.
    return kFirstBank + static_cast<int>(inputs.mBanks.size() + inputs.mResolutions.size());
}

// Works from the inputs alone. The ids depend on the sizes of the bank and resolution lists, so a
// chosen id has a meaning only together with the inputs the menu was built from.
juce::PopupMenu BrowserToolbarPreset::BuildMainMenu(const MainMenuInputs& inputs)
{
    juce::PopupMenu menu;
    if (inputs.mNewPresetAvailable) {
        menu.addItem(kNewPreset, "New Preset...");
        AddSeparator(menu);
    }
    if (inputs.mEnableSave) {
        // In sound design mode a factory preset can be saved over as well; outside it the entry
        // stays visible for a factory preset but is disabled.
        menu.addItem(kSavePreset, inputs.mSoundDesignMode ? "Save (SD)" : "Save Preset",
                     inputs.mSoundDesignMode || !inputs.mCurrentIsFactory);
        menu.addItem(kSavePresetAs, "Save Preset As...");
        menu.addItem(kImport, "Import...");
        juce::PopupMenu exportMenu;
        exportMenu.addItem(kExportPreset, "Export Preset...");
        juce::PopupMenu banks;
        for (std::size_t i = 0; i < inputs.mBanks.size(); ++i)
            banks.addItem(kFirstBank + static_cast<int>(i), inputs.mBanks[i]);
        // Without banks the submenu entry stays in place, disabled.
        exportMenu.addSubMenu("Export Bank", banks, !inputs.mBanks.empty());
        menu.addSubMenu("Export", exportMenu);
        AddSeparator(menu);
    }
    juce::PopupMenu resize;
    resize.addItem(kZoomOut, "Zoom Out (Ctrl + Num-)");
    resize.addItem(kZoomIn, "Zoom In (Ctrl + Num+)");
    // The banks are counted even when saving is off and their submenu was left out above, so that
    // an id means the same in both cases.
    const int firstResolution = kFirstBank + static_cast<int>(inputs.mBanks.size());
    for (std::size_t i = 0; i < inputs.mResolutions.size(); ++i)
        resize.addItem(firstResolution + static_cast<int>(i), inputs.mResolutions[i], true,
                       inputs.mResolutions[i] == inputs.mCurrentResolution);
    menu.addSubMenu("Resize Window", resize);
    if (inputs.mAudioSettings)
        menu.addItem(kAudioMidiSettings, "Audio Midi Settings");
    AddSeparator(menu);
    menu.addItem(kTutorials, "Tutorials");
    juce::PopupMenu help;
    help.addItem(UserManualId(inputs), "User Manual");
    help.addItem(FaqId(inputs), "FAQ");
    menu.addSubMenu("Help", help);
    menu.addItem(kAbout, "About");
    AddSeparator(menu);
    if (inputs.mSoundDesignAvailable) {
        AddSeparator(menu);
        menu.addItem(kSoundDesignerMode, "Sound Designer Mode ", true, inputs.mSoundDesignMode);
    }
    // Follows the mode itself and not its availability: the window can be opened while the mode is
    // on, whether or not the switch above is offered.
    if (inputs.mSoundDesignMode)
        menu.addItem(kOpenSoundDesignWindow, "Open Sound Design Window ");
    if (inputs.mTutorialEditor)
        menu.addItem(kOpenTutoEditorWindow, "Open Tuto Editor Window ");
    return menu;
}

// A snapshot taken before the menu opens. ShowMainMenu hands the same copy to RunMainMenuItem, so
// a bank that appears or goes while the menu is up cannot shift a chosen id onto another entry.
BrowserToolbarPreset::MainMenuInputs BrowserToolbarPreset::GatherMainMenuInputs()
{
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    MainMenuInputs inputs;
    inputs.mSoundDesignMode = mPresetManager.IsSoundDesignMode();
    inputs.mSoundDesignAvailable = mPresetManager.IsSoundDesignModeAvailable();
    // The first argument follows the sound design mode. ExportBank passes the same 2 or 1 when it
    // collects a bank's presets, so the banks listed here and the presets exported from them
    // depend on the same choice.
    inputs.mBanks = browser.GetPackNamesForInstrument(inputs.mSoundDesignMode ? 2 : 1, 2, kInstrumentZeph);
    // Has to happen before the menu is built, as a bank's place in this list is its id's distance
    // from kFirstBank.
    SortByLowerCase(inputs.mBanks);
    const std::string defaultPreset = browser.GetDefaultPresetPath();
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be checked counts as
    // missing, and "New Preset..." is then not offered.
    inputs.mNewPresetAvailable = !defaultPreset.empty() && fs::exists(defaultPreset, error);
    inputs.mEnableSave = mEnableSave;
    inputs.mCurrentIsFactory = mPresetManager.GetCurrentPresetId().mIsFactory;
    inputs.mAudioSettings = mAudioSettingsEnabled;
    inputs.mTutorialEditor = IsTutorialEditorModeEnabled();
    // Without a builder the resolution list stays empty, and the "Resize Window" submenu holds
    // just the two zoom entries.
    if (mBuilder != nullptr) {
        for (const Resolution& resolution : mBuilder->GetResolutions())
            inputs.mResolutions.push_back(resolution.mName);
        inputs.mCurrentResolution = mBuilder->GetCurrentResolution();
    }
    return inputs;
}

void BrowserToolbarPreset::ShowMainMenu()
{
    const MainMenuInputs inputs = GatherMainMenuInputs();
    juce::PopupMenu menu = BuildMainMenu(inputs);
    // The settings take the last ids, so their number moves no other entry. FirstCustomId has to
    // equal the manual's id plus 2, which is what RunMainMenuItem subtracts to find the item.
    AddCustomMenuItems(FirstCustomId(inputs), menu);
    juce::Component::SafePointer<BrowserToolbarPreset> self(this);
    if (mSettingsButton != nullptr)
        mSettingsButton->SetToggleState(true);
    const int chosen = RunMenu(menu, MenuKind::kMain, mSettingsButton);
    // The editor may have been closed while the menu was up. If the toolbar went with it, even
    // switching the button back would touch freed memory.
    if (self == nullptr)
        return;
    if (mSettingsButton != nullptr)
        mSettingsButton->SetToggleState(false);
    if (chosen > 0)
        RunMainMenuItem(chosen, inputs);
}

// Commands with a fixed id are run by the switch and return there. An id that falls through
// belongs to one of the numbered blocks, which are tested in the order UserManualId lays them out.
void BrowserToolbarPreset::RunMainMenuItem(int id, const MainMenuInputs& inputs)
{
    const int firstResolution = kFirstBank + static_cast<int>(inputs.mBanks.size());
    const int manual = UserManualId(inputs);
    switch (id) {
    case kSavePreset:
        SaveThroughSignal();
        return;
    case kSavePresetAs:
        SavePreset(true, 0);
        return;
    case kNewPreset:
        OnNewPresetRequested();
        GetBrowserController().LoadPresetFile(0, GetBrowserController().GetDefaultPresetPath(), true);
        return;
    case kImport:
        Import(mPresetFileFilter);
        // The import may have selected the imported banks (see mSelectAfterImport), so the view of
        // the active filters is refreshed whatever Import answered.
        if (mBrowserView != nullptr)
            mBrowserView->GetActiveFilters().Refresh();
        return;
    case kExportPreset:
        ExportPreset();
        return;
    case kAudioMidiSettings:
        mOpenAudioSettings();
        return;
    case kAbout:
        mOpenAbout();
        return;
    case kTutorials:
        mTutoClicked();
        return;
    case kSoundDesignerMode:
        ToggleSoundDesignMode();
        return;
    case kOpenSoundDesignWindow:
        OpenSoundDesignWindow();
        return;
    case kOpenTutoEditorWindow:
        OpenTutorialEditorWindow();
        return;
    case kZoomIn:
    case kZoomOut:
        // The editor's own zoom when the GUI connects nothing else to the signal.
        if (id == kZoomIn ? !mZoomIn.empty() : !mZoomOut.empty())
            id == kZoomIn ? mZoomIn() : mZoomOut();
        else if (mBuilder != nullptr)
            id == kZoomIn ? mBuilder->ZoomIn() : mBuilder->ZoomOut();
        return;
    default:
        break;
    }
    // With 3 banks and 4 resolutions, kFirstBank + 2 exports the third bank, kFirstBank + 5 sets
    // the third resolution (5 - 3 = 2), kFirstBank + 8 opens the FAQ and kFirstBank + 10 is the
    // second setting.
    if (id >= kFirstBank && id < firstResolution) {
        ExportBank(inputs.mBanks[static_cast<std::size_t>(id - kFirstBank)]);
    } else if (id >= firstResolution && id < manual) {
        if (mBuilder != nullptr)
            mBuilder->SetResolution(inputs.mResolutions[static_cast<std::size_t>(id - firstResolution)]);
    } else if (id == manual || id == manual + 1) {
        const std::string url = id == manual ? GetProductResourcesUrl(static_cast<unsigned>(kInstrumentZeph))
                                             : GetProductFaqUrl(static_cast<unsigned>(kInstrumentZeph));
        if (UrlOpenerSlot())
            UrlOpenerSlot()(url);
        else
            juce::URL(juce::String::fromUTF8(url.c_str())).launchInDefaultBrowser();
    } else if (id >= manual + 2) {
        OnCustomMenuItem(manual + 2, id);
    }
}

// ---- The settings of the menu's parameter -------------------------------------------------------

juce::PopupMenu BrowserToolbarPreset::BuildSettingsMenu(int firstId, const std::vector<std::string>& items, int current)
{
    // Item i gets the id firstId + i. A current value outside the list leaves all items unticked.
    juce::PopupMenu settings;
    for (std::size_t i = 0; i < items.size(); ++i)
        settings.addItem(firstId + static_cast<int>(i), items[i], true, static_cast<int>(i) == current);
    return settings;
}

// Spreads the items evenly from 0 to 1: of 5 items, item 2 gives 2 / 4 = 0.5 and item 4 gives
// exactly 1. A list of one item gives 0, which also keeps the divisor from being 0, and an item
// outside the list is held at the nearer end.
float BrowserToolbarPreset::SettingValue(int item, int count)
{
    if (count <= 1 || item <= 0)
        return 0.0f;
    return item >= count - 1 ? 1.0f : static_cast<float>(item) / static_cast<float>(count - 1);
}

void BrowserToolbarPreset::AddCustomMenuItems(int firstId, juce::PopupMenu& menu)
{
    if (mMenuParameter == nullptr)
        return;
    const std::vector<std::string> items = mMenuParameter->GetTextArray();
    // A parameter without texts adds nothing, not even the separator.
    if (items.empty())
        return;
    AddSeparator(menu);
    menu.addSubMenu(mMenuParameter->GetDisplayName(),
                    BuildSettingsMenu(firstId, items, mMenuParameter->GetDiscreteValue()));
}

void BrowserToolbarPreset::OnCustomMenuItem(int firstId, int chosenId)
{
    if (mMenuParameter == nullptr)
        return;
    // The texts are asked for again once the menu has closed, so the range check below holds
    // against the list as it is now, not as it was shown.
    const int count = static_cast<int>(mMenuParameter->GetTextArray().size());
    const int item = chosenId - firstId;
    if (item < 0 || item >= count)
        return;
    const float value = SettingValue(item, count);
    CLog::LogMessage("preset", LOG_NOTICE, "main menu: ", mMenuParameter->GetName(), " set to item ", item);
    // The change is framed as one gesture, the way a plugin host expects an edit made by its user.
    // Begin and End have to stay paired around the new value.
    mMenuParameter->BeginGesture();
    mMenuParameter->SetValue(value, true);
    mMenuParameter->EndGesture();
}

// ---- The preset menu and the preset list menu ------------------------------------------------------

void BrowserToolbarPreset::ShowPresetMenu()
{
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    const PresetDataId& current = mPresetManager.GetCurrentPresetId();
    // A user preset can be saved over, and so can a factory one in sound design mode or with
    // mPlaylistPreset set. Deleting is offered under the same condition, with one exception below.
    const bool canSave = mPresetManager.IsSoundDesignMode() || !current.mIsFactory || current.mPlaylistPreset != 0;
    const WrapperLib::PlaylistController* playlist = browser.FindPlaylistController();
    juce::PopupMenu menu;
    if (canSave)
        menu.addItem(kPresetSave, "Save");
    menu.addItem(kPresetSaveAs, "Save As");
    // A single just turned into a multi has no file of its own to delete.
    if (canSave && !mPresetManager.GetEditedPreset().mId.mConvertedFromSingle)
        menu.addItem(kPresetDelete, "Delete Preset");
    // Only a saved concert takes presets from here.
    if (playlist != nullptr && !playlist->GetPlaylists().empty()) {
        JuceKestovaLib::ProjectManager& projects = browser.GetProjectManager();
        const std::vector<std::string> saved = projects.GetProjectList();
        // The project counts as saved when its current name is in the project list; otherwise the
        // entry is left out.
        if (std::find(saved.begin(), saved.end(), projects.GetCurrentProjectName()) != saved.end())
            menu.addItem(kPresetAddToPlaylist, "Add Preset To Playlist");
    }
    juce::Component::SafePointer<BrowserToolbarPreset> self(this);
    // No component is passed, so the real menu opens at the mouse position.
    const int chosen = RunMenu(menu, MenuKind::kPreset, nullptr);
    if (self == nullptr)
        return;
    switch (chosen) {
    case kPresetSave:
        SaveThroughSignal();
        break;
    case kPresetSaveAs:
        SavePreset(true, 0);
        break;
    case kPresetDelete:
        // A connected signal replaces the toolbar's own question and deletion altogether.
        if (!mDeletePreset.empty())
            mDeletePreset();
        else
            ConfirmAndDeleteShownPreset();
        break;
    case kPresetAddToPlaylist:
        AddCurrentPresetToPlaylist();
        break;
    default:
        break;
    }
}

void BrowserToolbarPreset::ShowPresetListMenu()
{
    if (mPresetButton == nullptr)
        return;
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    PresetPopupMenu& menu = *mPresetListMenu;
    menu.mTargetComponent = mPresetButton;
    // Goes in as the current preset, for the menu to start from, and is read back below as the
    // chosen one.
    menu.mSelectedIdentity = browser.GetModel().mCurrentPreset;
    menu.mShowFilterSubmenu = false;
    juce::Component::SafePointer<BrowserToolbarPreset> self(this);
    mPresetButton->SetToggleState(true);
    const int chosen = menu.ShowPopupMenu(PresetPopupMenu::kByType, true);
    if (self == nullptr)
        return;
    mPresetButton->SetToggleState(false);
    if (chosen <= 0)
        return;
    const PresetDataId identity = menu.mSelectedIdentity;
    const int filterCount = menu.GetFilterCount();
    const int allTypes = menu.GetAllTypesCount();
    // The ids fall into three ranges. With 5 filters and 20 presets over all types, 1 to 5 leave
    // the filters as they are, 6 to 25 reset them, and 26 and up reset them and then select the
    // type of the chosen preset.
    if (chosen > filterCount && chosen <= filterCount + allTypes) {
        browser.ResetFilters(true);
    } else if (chosen > filterCount + allTypes) {
        browser.ResetFilters(false);
        browser.GetTypes().SetSelection({identity.mType}, false);
        browser.GetTypes().RefreshViews();
        if (mBrowserView != nullptr)
            mBrowserView->GetActiveFilters().Refresh();
        // Comes last, so that the results are collected with the new type already selected.
        browser.RefreshResults(true, true);
    }
    const std::string path = browser.FindPresetFilePath(identity, true);
    // Without an instrument, or when no file is found for the identity, the model keeps the
    // current preset it had.
    if (identity.mInstrumentId != 0 && !path.empty())
        browser.GetModel().SetCurrentPreset(identity, path, -1);
    ScheduleSelectedPresetLoad();
}

// ---- Export ------------------------------------------------------------------------------------------

void BrowserToolbarPreset::ExportPreset()
{
    PresetData current;
    mPresetManager.GetCurrentPresetData(current);
    const PresetDataId& id = current.mId;
    // The instrument found here serves only for the proposed file name. A host instrument is
    // replaced: by kInstrumentZeph when the mode is 1, the id is 1 or 60 and both parts are set,
    // otherwise by the first part id that is not 0. With part ids 0 and 12 in the identity, the
    // name is that of instrument 12.
    std::int32_t word = id.mInstrumentId;
    if (IsHostInstrument(word)) {
        if (id.mMode == 1 && (word == 1 || word == 60) && id.mInstrumentPart1 != 0 && id.mInstrumentPart2 != 0) {
            word = kInstrumentZeph;
        } else {
            word = 0;
            // The identity's own part ids go first, then those of the preset's first two parts. A
            // parts list shorter than two gives zeros, which the loop skips, so it is not read out
            // of range.
            for (const std::int32_t candidate :
                 {id.mInstrumentPart1, id.mInstrumentPart2,
                  current.mParts.size() >= 2 ? current.mParts[0].mInstrumentId : 0,
                  current.mParts.size() >= 2 ? current.mParts[1].mInstrumentId : 0})
                if (word == 0 && candidate != 0)
                    word = candidate;
        }
    }
    // The last resort, when the preset and its parts name no instrument; the file name then still
    // starts with one.
    if (word == 0)
        word = kInstrumentZeph;
    const fs::path proposed = fs::path(mExportImportFolder) / (GetInstrumentName(static_cast<unsigned>(word)) +
                                                                "_Preset_" + id.mName + "_" + MakeExportTimestamp());
    ShowWaitPopup("Export Preset", "Exporting , please wait . . .");
    FileRequest request;
    request.mTitle = std::string("Export Preset ") + (id.mIsFactory ? "Factory" : "User") + "/" + id.mPackName + "/" +
                     id.mName;
    request.mInitialFile = proposed.string();
    request.mFilter = mPresetFileFilter.empty() ? "*" : mPresetFileFilter;
    request.mSave = true;
    std::string file = ChooseFile(request);
    if (file.empty())
        return HideMessagePopup();
    // Added only when the chosen name has no extension at all: with mExtension "abc", "Lead"
    // becomes "Lead.abc" while "Lead.v2" stays as it is.
    if (!mExtension.empty() && fs::path(file).extension().empty())
        file += "." + mExtension;
    // Kept once a file has been chosen, and not after a cancel; the next export or import dialog
    // starts in this folder.
    mExportImportFolder = fs::path(file).parent_path().string();
    mPresetManager.CountUsage("Preset", "Export Preset");
    std::vector<PresetData> list{current};
    if (mPresetManager.ExportPresets(file, list))
        HideMessagePopup();
    else
        ShowErrorPopup("Error", "An error occured while exporting the preset(s).");
}

void BrowserToolbarPreset::ExportBank(const std::string& bank)
{
    // Read before the dialog opens, so the presets collected afterwards match the mode in which
    // the command was given.
    const bool soundDesign = mPresetManager.IsSoundDesignMode();
    const fs::path proposed = fs::path(mExportImportFolder) /
                              (GetInstrumentFullName(static_cast<unsigned>(kInstrumentZeph)) + "_Bank_" + bank + "_" +
                               MakeExportTimestamp());
    ShowWaitPopup("Export Bank", "Exporting, please wait . . .");
    FileRequest request;
    request.mTitle = std::string("Export Bank ") + (mPresetManager.GetCurrentPresetId().mIsFactory ? "Factory" : "User") +
                     "/" + bank;
    request.mInitialFile = proposed.string();
    request.mFilter = mPresetFileFilter.empty() ? "*" : mPresetFileFilter;
    request.mSave = true;
    std::string file = ChooseFile(request);
    if (file.empty())
        return HideMessagePopup();
    if (!mExtension.empty() && fs::path(file).extension().empty())
        file += "." + mExtension;
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    std::vector<PresetDataId> identities =
        browser.GetPresetsOfPackAndType(2, bank, soundDesign ? 2 : 1, "", kInstrumentZeph);
    // Puts the list handed to ExportPresets in order of name whatever the case; presets of equal
    // name keep the order the database gave.
    std::stable_sort(identities.begin(), identities.end(), [](const PresetDataId& a, const PresetDataId& b) {
        return LowerCase(a.mName) < LowerCase(b.mName);
    });
    std::vector<PresetData> list;
    for (const PresetDataId& identity : identities) {
        PresetData preset;
        preset.mId = identity;
        const std::string path = browser.FindPresetFilePath(identity, true);
        // Read only: an export never rewrites the bank's files. The names are those the browser
        // knows the file by (its place on disk).
        if (!path.empty()) {
            // A file that cannot be read is left out and the export goes on with the others. An
            // identity for which no path is found is still added, with nothing but its identity.
            if (!PresetData::ReadPresetFile(path, preset, false, true))
                continue;
            preset.mId.mName = identity.mName;
            preset.mId.mPackName = identity.mPackName;
        }
        list.push_back(std::move(preset));
    }
    mExportImportFolder = fs::path(file).parent_path().string();
    mPresetManager.CountUsage("Preset", "Export Bank");
    // An empty list, from a bank without presets or one whose files all failed to read, is told as
    // an error without calling ExportPresets.
    if (!list.empty() && mPresetManager.ExportPresets(file, list))
        HideMessagePopup();
    else
        ShowErrorPopup("Error", "An error occured while exporting the bank.");
}

// ---- Import ------------------------------------------------------------------------------------------

std::string BrowserToolbarPreset::GetImportFilter(const std::string& filter) const
{
    // A filter of "*.abc" becomes "*.abc;*.ovplaylist;*.kplst;*.ovconcert", with ";*.syx" at the
    // end when there is a converter. ImportFile has a branch for each extension added here, so a
    // new format needs a change in both.
    std::string filters = filter + ";*" + ".ovplaylist" + ";" + "*" + ".kplst" + ";*" + ".ovconcert";
    if (mPresetManager.HasSysexConverter())
        filters += ";*.syx";
    return filters;
}

bool BrowserToolbarPreset::Import(const std::string& filter)
{
    ShowWaitPopup("Import", "Importing, please wait . . .");
    FileRequest request;
    request.mTitle = "Import";
    request.mInitialFile = mExportImportFolder;
    request.mFilter = GetImportFilter(filter);
    const std::string file = ChooseFile(request);
    if (file.empty()) {
        HideMessagePopup();
        return false;
    }
    BrowserProgress& progress = GetBrowserController().GetProgress();
    // 0 of 1 starts the bar at its lowest value, 0.001, unless an indexing pass has the bars.
    progress.ShowImport(0, 1);
    // Asked to tell success, ImportFile replaces the wait text in either case: with the success
    // message or with an error.
    const bool imported = ImportFile(file, true);
    progress.FinishImport(imported ? 1 : 0);
    return imported;
}

// A file that is refused or fails does not stop those after it. The failures share one popup, so
// the last of them is the one left on screen; the log has a line for each. Answers how many files
// were imported.
std::size_t BrowserToolbarPreset::ImportFiles(const std::vector<std::string>& files)
{
    std::size_t imported = 0;
    BrowserProgress& progress = GetBrowserController().GetProgress();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Counts the files already gone through, failed ones included: the second of 4 files is
        // reported as 1 of 4, a quarter.
        progress.ShowImport(i, files.size());
        // A drop or a slot may name anything: only an existing regular file is read.
        std::error_code error;
        if (!fs::is_regular_file(files[i], error)) {
            KLOG_AT("preset", LOG_ERROR, "Import refused: not a regular file: ", files[i]);
            ShowErrorPopup("Error", "An error occured while importing " + files[i]);
            continue;
        }
        // Told not to report success, so that a drop of many files ends in one message and not in
        // one per file.
        if (ImportFile(files[i], false))
            ++imported;
    }
    progress.FinishImport(imported);
    // A failure keeps its own message on screen; only a full success is told as one.
    if (imported == files.size() && imported > 0)
        ShowImportSuccess();
    // An empty list answers 0 without a message: 0 equals the number of files there, which is why
    // the test above also asks for more than 0.
    return imported;
}

void BrowserToolbarPreset::ShowImportSuccess()
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Import");
    mMessagePopup->SetMessage("Presets imported successfully.");
    juce::Component::SafePointer<BrowserToolbarPreset> self(this);
    // mImportSuccessful is sent when the user presses Ok, not when the import ends. The toolbar
    // may be gone by then, hence the SafePointer in place of a plain this.
    mMessagePopup->SetButton(0, "Ok", [self] {
        if (self != nullptr)
            self->mImportSuccessful();
        return true;
    }, true);
    mMessagePopup->Show("");
}

// Chooses the importer by the extension, whatever its case, so "BANK.SYX" is taken as ".syx"; an
// extension that matches no branch is read as an export archive. A branch that fails shows its own
// error and returns false. Those that succeed meet at the end, where the success is told and the
// result list refreshed.
bool BrowserToolbarPreset::ImportFile(const std::string& file, bool tellSuccess)
{
    // Remembered even when the import fails, so the next dialog opens where the user last was.
    mExportImportFolder = fs::path(file).parent_path().string();
    const std::string extension = LowerCase(fs::path(file).extension().string());
    const std::string failure = "An error occured while importing " + file;
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    if (extension == ".syx") {
        // The bank's presets go into a pack named after the folder that holds the file.
        // Told as a failure too when the bank converted but none of its presets could be stored.
        std::vector<PresetData> presets;
        std::size_t stored = 0;
        if (fs::is_regular_file(file)) {
            mPresetManager.CountUsage("Preset", "Import Sysex");
            // A file at Banks/Vintage/a.syx gives the pack name "Vintage".
            stored = mPresetManager.ImportPresets(file, presets, fs::path(file).parent_path().filename().string());
        }
        if (stored == 0) {
            KLOG_AT("preset", LOG_ERROR, failure, " : the Sysex file could not be converted");
            ShowErrorPopup("Error", "The Sysex file could not be converted.");
            return false;
        }
    } else if (extension == ".kplst" || extension == ".ovconcert") {
        // A project goes to the controller's project importer; without one nothing is imported,
        // which is told as a failure.
        WrapperLib::IPresetManager::IProjectImporter* projects = mPresetManager.GetProjectImporter();
        if (projects == nullptr || !projects->ImportProject(file)) {
            KLOG_AT("playlist", LOG_ERROR, failure);
            ShowErrorPopup("Error", failure);
            return false;
        }
    } else if (extension == ".ovplaylist") {
        WrapperLib::PlaylistController* playlist = browser.FindPlaylistController();
        if (playlist == nullptr || !playlist->ImportPlaylists(file)) {
            KLOG_AT("playlist", LOG_ERROR, failure);
            ShowErrorPopup("Error", failure);
            return false;
        }
    } else {
        mPresetManager.CountUsage("Preset", "Import Files");
        std::vector<PresetData> presets;
        std::string reason;
        std::size_t stored = 0;
        // An exception from reading or storing ends here and does not reach the GUI's event loop.
        // The assignment to stored is then never made, so it keeps its 0 and the failure branch
        // below tells the user.
        try {
            if (mPresetManager.ReadExportArchive(file, presets, reason))
                stored = mPresetManager.StoreImportedPresets(presets);
            else
                presets.clear();
        } catch (const std::exception& error) {
            reason = error.what();
            presets.clear();
        }
        // Only presets that were stored are a success: an archive that holds none, or none that
        // could be written, is told as a failure.
        if (stored == 0) {
            // The reason goes to the log; the popup names just the file. An archive that was read
            // well but stored nothing may have given no reason, so one is put in.
            if (reason.empty())
                reason = "no preset could be stored";
            KLOG_AT("preset", LOG_ERROR, failure, " : ", reason);
            ShowErrorPopup("Error", failure);
            return false;
        }
        if (mSelectAfterImport) {
            // A set, so that 40 presets from 2 banks select 2 names and not 40.
            std::set<std::string> banks;
            for (const PresetData& preset : presets)
                banks.insert(preset.mId.mPackName);
            browser.GetPacks().SetSelection({banks.begin(), banks.end()}, false);
            browser.GetPacks().RefreshViews();
            browser.OnFilterSelectionChanged();
        }
    }
    if (tellSuccess)
        ShowImportSuccess();
    // The results are refreshed before the view fills its rows; the Ok handler of the delete
    // question ends with the same two steps in the same order.
    browser.RefreshResults(true, true);
    if (mBrowserView != nullptr)
        mBrowserView->FillResultRows();
    return true;
}

// ---- Save and delete -----------------------------------------------------------------------------

void BrowserToolbarPreset::SaveThroughSignal()
{
    // A "Save" that nothing in the GUI takes up would be a command reported and never run.
    if (!mSave.empty())
        mSave(1);
    else
        SavePreset(false, 0);
}

void BrowserToolbarPreset::ConfirmAndDeleteShownPreset()
{
    GetBrowserController();
    // A copy that the Ok handler keeps: the preset named in the question is the one deleted, even
    // if another is shown by the time the user answers.
    const PresetDataId shown = GetShownPresetId();
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Delete Presets");
    // ShowPresetMenu also offers "Delete Preset" for a factory preset whose mPlaylistPreset is
    // set, so the refusal has to be made here.
    if (shown.mIsFactory && !mPresetManager.IsSoundDesignMode()) {
        mMessagePopup->SetMessage("You are not allowed to delete the selected preset");
        mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
        mMessagePopup->Show("");
        return;
    }
    mMessagePopup->SetMessage("Are you sure you want to delete preset " + shown.mName + "?");
    juce::Component::SafePointer<BrowserToolbarPreset> self(this);
    // Nothing is deleted before this runs. The path is looked up at that moment, and if the file
    // is no longer found the deletion is skipped while the list is refreshed all the same.
    mMessagePopup->SetButton(0, "Ok", [self, shown] {
        if (self == nullptr)
            return true;
        WrapperLib::PluginBrowserController& browser = self->GetBrowserController();
        const std::string path = browser.FindPresetFilePath(shown, true);
        if (!path.empty())
            browser.DeletePresetByPath(path);
        browser.RefreshResults(true, true);
        if (self->mBrowserView != nullptr)
            self->mBrowserView->FillResultRows();
        return true;
    }, true);
    mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
    mMessagePopup->Show("");
}

// ---- Playlists and the sound design switch -------------------------------------------------------

void BrowserToolbarPreset::AddCurrentPresetToPlaylist()
{
    WrapperLib::PlaylistController* playlist = GetBrowserController().FindPlaylistController();
    if (playlist == nullptr)
        return;
    // ShowPresetMenu offers the entry only when a playlist exists. Reached without one, the method
    // creates it first, so that there is something to add to.
    if (playlist->GetPlaylists().empty())
        playlist->CreateNewPlaylist();
    PresetData current;
    mPresetManager.GetCurrentPresetData(current);
    playlist->AddPresetsToPlaylist({current}, -1, -1);
    // Sent after the preset was handed over, and not at all when there is no playlist controller.
    mPresetAddedToPlaylist();
}

void BrowserToolbarPreset::ToggleSoundDesignMode()
{
    mPresetManager.SetSoundDesignMode(!mPresetManager.IsSoundDesignMode());
}

// ---- Tool windows --------------------------------------------------------------------------------------

namespace {

constexpr juce::uint32 kToolWindowBackground = 0xFFF0F0F0u;

// The whole display counts, including what task bars take. Without a display the fixed size keeps
// the bounds computed from it from being empty.
juce::Rectangle<int> MainDisplayArea()
{
    if (const juce::Displays::Display* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return main->totalArea;
    return {0, 0, 1280, 800};
}

} // namespace

// Three eighths of the width and seven eighths of the height, centred: a display of 1600 by 800
// gives x 800 - 300 = 500, y 400 - 350 = 50, and a size of 600 by 700.
juce::Rectangle<int> BrowserToolbarPreset::SoundDesignWindowBounds(int width, int height)
{
    return {width / 2 - 3 * width / 16, height / 2 - 7 * height / 16, 3 * width / 8, 7 * height / 8};
}

// Centred across the display, with the same top as the sound design window but a height of four
// fifths: 1600 by 800 gives x 200, y 50 and a size of 1200 by 640.
juce::Rectangle<int> BrowserToolbarPreset::TutorialEditorWindowBounds(int width, int height)
{
    return {width / 2 - 6 * width / 16, height / 2 - 7 * height / 16, 6 * width / 8, 4 * height / 5};
}

void BrowserToolbarPreset::OpenSoundDesignWindow()
{
    const juce::Rectangle<int> display = MainDisplayArea();
    const int width = display.getWidth();
    const int height = display.getHeight();
    // The window opened before goes first.
    mSoundDesignWindow.reset();
    auto window = std::make_unique<SoundDesignManager::SoundDesignerWindow>(
        "Sound Design Manager", juce::Colour(kToolWindowBackground), juce::DocumentWindow::allButtons,
        new SoundDesignManager::ContentWindow(mPresetManager, width, height));
    // Within a host the window stays above the host's own windows; standalone, it may go behind
    // others.
    window->setAlwaysOnTop(!mStandalone);
    window->setResizable(true, true);
    window->setUsingNativeTitleBar(true);
    window->setBounds(SoundDesignWindowBounds(width, height));
    // Closing destroys the window while its own close callback is running, so the code that calls
    // it must not touch the window afterwards. The toolbar owns the window, which is why the
    // callback can hold a plain this.
    window->SetOnClose([this] { mSoundDesignWindow.reset(); });
    // Remembered for parentHierarchyChanged, which closes the tool windows once the toolbar's top
    // level component is no longer this one.
    mToolWindowsAnchor = getTopLevelComponent();
    mSoundDesignWindow = std::move(window);
    mSoundDesignWindow->setVisible(true);
}

void BrowserToolbarPreset::OpenTutorialEditorWindow()
{
    const juce::Rectangle<int> display = MainDisplayArea();
    const int width = display.getWidth();
    const int height = display.getHeight();
    // The earlier editor goes before a new one is made, and its click listener with it, even if no
    // new window can be made below.
    CloseTutorialEditorWindow();
    const TutorialEditorWindowMaker& maker = TutorialEditorWindows();
    if (maker.make == nullptr) {
        KLOG_AT("gui", LOG_ERROR, "The tutorial editor cannot open: no tutorials library is registered");
        return;
    }
    std::unique_ptr<juce::DocumentWindow> window =
        maker.make(&mPresetManager, mBuilder, [this] { CloseTutorialEditorWindow(); });
    // Nothing has been stored or connected at this point, so a maker that gives no window leaves
    // the toolbar as if no editor were open.
    if (window == nullptr)
        return;
    window->setAlwaysOnTop(false);
    window->setResizable(true, true);
    window->setUsingNativeTitleBar(true);
    window->setBounds(TutorialEditorWindowBounds(width, height));
    mToolWindowsAnchor = getTopLevelComponent();
    mTutorialEditorWindow = std::move(window);
    mTutorialEditorWindow->setVisible(true);
    // The new window takes the keyboard: the writer types into it next.
    mTutorialEditorWindow->toFront(true);
    // Every click on the running GUI reaches the editor from now on.
    if (mBuilder != nullptr && maker.clickRelay != nullptr)
        mBuilder->SetTutorialEditorListener(maker.clickRelay());
}

// Also run by the window's own close button, through the callback given to the maker. Without an
// open window it does nothing, so it can be called at any time.
void BrowserToolbarPreset::CloseTutorialEditorWindow()
{
    if (mTutorialEditorWindow == nullptr)
        return;
    // The listener is taken off before the window is destroyed, so that no click is sent to an
    // editor that is gone.
    if (mBuilder != nullptr)
        mBuilder->SetTutorialEditorListener(nullptr);
    mTutorialEditorWindow.reset();
}

// JUCE calls this when the toolbar or one of its ancestors gets another parent, which includes
// being taken out of the editor's window.
void BrowserToolbarPreset::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    // Moves within the same top level component leave the tool windows open. A toolbar without a
    // parent is its own top level component, and a deleted anchor reads as null, so both of these
    // differ from what was remembered and close the windows.
    if ((mSoundDesignWindow == nullptr && mTutorialEditorWindow == nullptr) ||
        getTopLevelComponent() == mToolWindowsAnchor.getComponent())
        return;
    mSoundDesignWindow.reset();
    CloseTutorialEditorWindow();
}

} // namespace Kestova::JuceKestovaLib
