// The playlist editor view's item menu (copy, paste, delete, duplicate, save an entry as a new
// preset), the import of song archives and preset files into the songs, and the hint a song
// header gives while the pointer is over it.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistComponent.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/graphics/PopupMenus.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
using WrapperLib::PlaylistController;

namespace {

// Runs the playlist editor's item menu, imports files into the songs and signals the header hint.
// A right click builds the menu along with the paste position for that click, and RunMenuItem
// receives both the choice and the position, at once from a set runner or later from the
// asynchronous menu. Saving an entry as a preset takes two steps that share mPresetBeingSaved: a
// posted read fills it and opens the popup, and PopupSaveOk stores it under the chosen identity.
// An import hands a song archive to the playlists whole, or stores the presets it reads and adds
// them to the last song.
PlaylistComponent::MenuRunner& PlaylistMenuRunnerSlot()
{
    // Shared by all views and empty until set; the file chooser below is kept the same way.
    static PlaylistComponent::MenuRunner runner;
    return runner;
}

PlaylistComponent::FileChooser& PlaylistFileChooserSlot()
{
    static PlaylistComponent::FileChooser chooser;
    return chooser;
}

std::string LowerCaseExtension(const std::string& path)
{
    // Keeps the dot: "Set.OVPLAYLIST" gives ".ovplaylist", and a name without an extension gives
    // an empty string.
    std::string extension = std::filesystem::path(path).extension().string();
    // The characters pass as unsigned char because std::tolower is undefined for negative values,
    // which bytes outside ASCII can have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

void PlaylistComponent::SetMenuRunner(MenuRunner runner) { PlaylistMenuRunnerSlot() = std::move(runner); }
void PlaylistComponent::SetFileChooser(FileChooser chooser) { PlaylistFileChooserSlot() = std::move(chooser); }

// ---- The item menu ----------------------------------------------------------------------------------

void PlaylistComponent::OnItemRightClicked(SmartComponent* component)
{
    const int item = IndexOfItem(component);
    // A component that is not one of the view's items opens no menu.
    if (item >= 0)
        ShowContextMenu(item);
}

juce::PopupMenu PlaylistComponent::BuildContextMenu(int item, int& pastePosition)
{
    // The mark for no place to paste. It stays when no item was clicked or the clipboard is empty,
    // and RunMenuItem tests for it again.
    pastePosition = -2;
    const Button* clicked = GetItem(item);
    // The drop point is the item's left edge on its last row of pixels. An item at 40 with height
    // 20 has its bottom at 60, which is already outside, so 59 is used.
    if (clicked != nullptr && !mClipboard.empty())
        pastePosition = GetDropIndex({clicked->getX(), clicked->getBottom() - 1}, mClipboard, mClipboardCopy);
    const bool any = !mSelection.empty();
    juce::PopupMenu menu;
    menu.addItem(kMenuCopy, "Copy", any);
    if (clicked != nullptr)
        menu.addItem(kMenuPaste, "Paste", !mClipboard.empty() && pastePosition != -2);
    // A view without the editor's popups offers nothing that would need them.
    menu.addItem(kMenuDelete, "Delete", any && mMessagePopup != nullptr);
    menu.addItem(kMenuDuplicate, "Duplicate", any);
    if (HasSinglePresetSelected() && mSavePopup != nullptr) {
        AddSeparator(menu);
        menu.addItem(kMenuSaveAsPreset, "Save As Preset");
    }
    return menu;
}

void PlaylistComponent::ShowContextMenu(int item)
{
    int pastePosition = -2;
    juce::PopupMenu menu = BuildContextMenu(item, pastePosition);
    if (PlaylistMenuRunnerSlot()) {
        const int chosen = PlaylistMenuRunnerSlot()(menu);
        RunMenuItem(chosen, pastePosition);
        return;
    }
    // Opened at the pointer; the choice runs once the menu has closed, and only while the view
    // lives (a rebuild in between is fine: paste and the others find their items again).
    const juce::Point<int> at = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    std::weak_ptr<bool> alive = mAlive;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(PointArea(at)),
                       [this, alive, pastePosition](int chosen) {
                           if (auto held = alive.lock(); held && *held)
                               RunMenuItem(chosen, pastePosition);
                       });
}

void PlaylistComponent::RunMenuItem(int id, int pastePosition)
{
    // A dismissed menu gives 0, which falls to the default and does nothing.
    switch (id) {
    case kMenuCopy:
        CopySelection();
        break;
    case kMenuPaste:
        // Tested again although the menu greys Paste out: a runner may answer any id, and the
        // clipboard may have changed while the menu was open.
        if (pastePosition != -2 && !mClipboard.empty())
            PasteItems(pastePosition, mClipboard, mClipboardCopy, true);
        break;
    case kMenuDelete:
        DeleteCurrentSelection();
        break;
    case kMenuDuplicate:
        DuplicateSelection();
        break;
    case kMenuSaveAsPreset:
        if (HasSinglePresetSelected())
            SaveSelectedPresetAs();
        break;
    default:
        break;
    }
}

// ---- Save As Preset -------------------------------------------------------------------------------------

void PlaylistComponent::SaveSelectedPresetAs()
{
    // Also makes sure that the selection is not empty when its first item is read below.
    if (!HasSinglePresetSelected())
        return;
    const int item = *mSelection.begin();
    Post([this, item] {
        // Emptied first, so that a failed read can't leave the preset of an earlier save behind.
        mPresetBeingSaved = PresetData();
        const auto& list = mPlaylists.GetItems();
        // This runs later than the click, so the index is checked against the list as it is now. A
        // song header in its place has no preset to save.
        if (item < 0 || static_cast<std::size_t>(item) >= list.size() || list[static_cast<std::size_t>(item)].mIsSongHeader)
            return;
        const std::string path = list[static_cast<std::size_t>(item)].mEntry.mFilePath;
        bool read = false;
        if (item == mPlaylists.GetCurrentItemIndex()) {
            // The entry playing now is saved as it is edited, not as its file holds it.
            mPresetManager.GetCurrentPresetData(mPresetBeingSaved);
            read = true;
        } else {
            read = !path.empty() && PresetData::ReadPresetFile(path, mPresetBeingSaved, false, true);
        }
        // A preset read without a name or a pack name counts as a failed read, as its identity is
        // what the popup is opened with.
        if (!read || mPresetBeingSaved.mId.mName.empty() || mPresetBeingSaved.mId.mPackName.empty() ||
            mSavePopup == nullptr) {
            ShowMessage("Error", "An error occured while reading preset file.");
            return;
        }
        mSavePopup->ShowSaveAs(mPresetBeingSaved.mId, this, 0);
        mSavePopup->Show("");
        mSavePopup->toFront(true);
    });
}

void PlaylistComponent::PopupSaveOk(const PresetDataId& identity)
{
    // A new user preset of its own: neither a factory preset nor the song's copy.
    mPresetBeingSaved.mId = identity;
    // Both are set after the whole identity has been copied, which would otherwise overwrite them.
    mPresetBeingSaved.mId.mIsFactory = false;
    mPresetBeingSaved.mId.mPlaylistPreset = 0;
    if (!mPresetManager.SavePresetFileAndUpdatePresetList(mPresetBeingSaved, 0, true, false))
        CLog::LogMessage("preset", LOG_ERROR, "could not save preset ... " + identity.ToString());
}

// ---- Import -------------------------------------------------------------------------------------------

void PlaylistComponent::ImportInPlaylists()
{
    // Only the view with slot index 0 imports, and it needs the message popup, which is used
    // further down.
    if (mSlotIndex != 0 || mMessagePopup == nullptr)
        return;
    // Stays in use when there is no preset toolbar or its filter is empty.
    std::string filter = "*";
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    if (auto* toolbar = root != nullptr ? dynamic_cast<BrowserToolbarPreset*>(root->GetChild("Preset Toolbar", true))
                                        : nullptr;
        toolbar != nullptr && !toolbar->GetPresetFileFilter().empty())
        filter = toolbar->GetPresetFileFilter();
    std::string path;
    if (PlaylistFileChooserSlot()) {
        path = PlaylistFileChooserSlot()("Import", filter);
    } else {
#if JUCE_MODAL_LOOPS_PERMITTED
        // Blocks until the dialog closes, which JUCE offers only where modal loops are permitted.
        // Elsewhere the path stays empty and counts as cancelled.
        juce::FileChooser chooser("Import", juce::File(), juce::String::fromUTF8(filter.c_str()));
        if (chooser.browseForFileToOpen())
            path = chooser.getResult().getFullPathName().toStdString();
#endif
    }
    if (path.empty()) {
        mMessagePopup->setVisible(false);
        return;
    }
    ImportFileInPlaylists(path);
}

bool PlaylistComponent::ImportFileInPlaylists(const std::string& path)
{
    const std::string failure = "An error occured while importing " + path;
    std::error_code error;
    // The overload with an error code returns false for a path that can't be examined instead of
    // throwing, so such a path ends in the same message.
    if (!std::filesystem::is_regular_file(path, error)) {
        CLog::LogMessage("preset", LOG_ERROR, failure + " : not a regular file");
        ShowMessage("Error", failure);
        return false;
    }
    // Song archives go to the playlists whole and return here; any other extension is read as a
    // preset archive.
    if (LowerCaseExtension(path) == ".ovplaylist") {
        if (!mPlaylists.ImportPlaylists(path)) {
            CLog::LogMessage("playlist", LOG_ERROR, failure);
            ShowMessage("Error", failure);
            return false;
        }
        return true;
    }
    std::vector<PresetData> presets;
    std::string reason;
    bool imported = false;
    try {
        // Nothing is stored unless the archive was read, and storing no preset at all counts as a
        // failure too.
        imported = mPresetManager.ReadExportArchive(path, presets, reason) &&
                   mPresetManager.StoreImportedPresets(presets) > 0;
    } catch (const std::exception& e) {
        // The reason goes to the log only; the message shown to the user names just the file.
        reason = e.what();
        imported = false;
    }
    // The presets need a song to go into, so an empty list gets one. This waits until they are
    // stored, so a failed read leaves no new song behind.
    if (imported && mPlaylists.GetPlaylists().empty() && !mPlaylists.CreateNewPlaylist()) {
        reason = "no song could be made for them";
        imported = false;
    }
    if (!imported) {
        CLog::LogMessage("preset", LOG_ERROR, failure + (reason.empty() ? "" : " : " + reason));
        ShowMessage("Error", failure);
        return false;
    }
    for (const PresetData& preset : presets) {
        // With four songs this is 3. The step above saw to it that there is a song, and the index
        // is worked out anew for each preset.
        const auto last = static_cast<std::int32_t>(mPlaylists.GetPlaylists().size()) - 1;
        mPlaylists.AddPresetsToPlaylist({preset}, last, -1);
    }
    if (WrapperLib::PluginBrowserController* browser = mPresetManager.GetBrowserController())
        browser->RefreshResults(true, true);
    return true;
}

// ---- The song headers' hint -------------------------------------------------------------------------

void PlaylistComponent::EmitTooltip(const std::string& text)
{
    SignalSlotEntry entry;
    if (!GetSignal("NewTooltipMessage", entry))
        return;
    // The cast gives null when the signal was registered with another type, and the pointer it
    // holds may be null as well, so both are tested before the call.
    if (auto* signal = boost::any_cast<Signal<void(const std::string&)>*>(&entry.mHolder); signal != nullptr && *signal)
        (**signal)(text);
}

void PlaylistComponent::onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& e)
{
    PlaylistViewBase::onSmartComponentMouseEnter(component, e);
    // Only song headers give the hint; other items get just the base class's handling.
    if (dynamic_cast<PlaylistDetailComponent*>(component) != nullptr)
        EmitTooltip(kSongTooltip);
}

void PlaylistComponent::onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& e)
{
    PlaylistViewBase::onSmartComponentMouseExit(component, e);
    if (dynamic_cast<PlaylistDetailComponent*>(component) != nullptr)
        EmitTooltip(std::string());
}

} // namespace Kestova::JuceKestovaLib
