#pragma once

// The editor of the instrument's songs ("playlistcomponent"): one column holding a header item
// per song followed by an item per entry of that song; a song's arrow shows or hides its entries
// (closed at first; a drop into a song or its entry becoming current opens it). A click on an
// entry loads it; a double click renames a song or an entry in place; entries and songs are
// reordered by dragging them inside the view, copied, pasted and duplicated from the keys;
// presets dragged in from the result list are added as copies to the song under the pointer. The
// view never changes the songs itself: every edit is a call to the playlist controller, which then
// tells every view to rebuild. Message thread only; edits that must wait for the current event are
// posted.

#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistViewBase.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {

class MessagePopup;
class PlaylistComponent;
class PresetSavePopup;
class ZoomableComponent;

// An item button whose name editor takes at most `maxLength` characters of the preset-name set
// and hands a committed, non-empty name to the subclass.
class PlaylistComponentEditableButton : public EditableButton
{
public:
    PlaylistComponentEditableButton(const std::string& name, int maxLength);
    // One text colour for both toggle states.
    void SetTextColours(juce::Colour colour) { SetStateTextColours(colour, colour); }
    virtual void OnTextValidated(const std::string& text) = 0;
    // Makes the item editable and opens its editor on `text`, all of it selected.
    void StartEditing(const std::string& text);

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    void StopEditing();
};

// A song header.
class PlaylistDetailComponent : public PlaylistComponentEditableButton
{
public:
    static constexpr int kMaxNameLength = 30;
    PlaylistDetailComponent(const std::string& name, const WrapperLib::PlaylistController::Playlist& song,
                            PlaylistComponent& owner);
    const WrapperLib::PlaylistController::Playlist& GetSong() const { return mSong; }
    void OnTextValidated(const std::string& text) override;

private:
    WrapperLib::PlaylistController::Playlist mSong;
    PlaylistComponent& mOwner;
};

// An entry of a song.
class PresetsDetailComponent : public PlaylistComponentEditableButton
{
public:
    static constexpr int kMaxNameLength = 32;
    PresetsDetailComponent(const std::string& name, const WrapperLib::PlaylistController::PlaylistEntry& entry,
                           std::int32_t song, PlaylistComponent& owner);
    const WrapperLib::PlaylistController::PlaylistEntry& GetEntry() const { return mEntry; }
    std::int32_t GetSongIndex() const { return mSong; }
    void OnTextValidated(const std::string& text) override;

    // "1    Name": the position plus one, padded with blanks to five characters, then the name.
    static std::string NumberedName(std::int32_t position, const std::string& name);

private:
    WrapperLib::PlaylistController::PlaylistEntry mEntry;
    std::int32_t mSong;
    PlaylistComponent& mOwner;
};

class PlaylistComponent : public PlaylistViewBase,
                          public WrapperLib::PlaylistController::IView,
                          public SavePopupListener
{
public:
    static constexpr const char* kUntitledSong = "Untitled ";
    static constexpr const char* kWarnAboutDuplication = "Pref_WarnAboutPresetDuplication";
    static constexpr const char* kSongTooltip = "Drag & Drop presets from the presets list";

    // The ids of the item menu's entries.
    enum MenuItem
    {
        kMenuCopy = 2,
        kMenuPaste = 3,
        kMenuDelete = 4,
        kMenuDuplicate = 5,
        kMenuSaveAsPreset = 6,
    };
    // Shows the item menu and answers the chosen id (0: dismissed) at once. Without one the menu
    // opens at the pointer and its choice runs when it closes; tests put their own in place.
    using MenuRunner = std::function<int(juce::PopupMenu& menu)>;
    static void SetMenuRunner(MenuRunner runner);
    // The import dialog: answers the chosen file, empty when cancelled. Without one the
    // platform's modal dialog opens; tests answer with a path of their own.
    using FileChooser = std::function<std::string(const std::string& title, const std::string& filter)>;
    static void SetFileChooser(FileChooser chooser);

    // "The preset Browser Controller hasn't been created yet" when the manager has no browser.
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    PlaylistComponent(const std::string& name, WrapperLib::IPresetManager& presetManager,
                      WrapperLib::PlaylistController& playlists, int slotIndex);
    ~PlaylistComponent() override;

    void ReadAttributes(XmlNode* element, DeclarativeUI::BuilderContext& context);

    // ---- Operations other components call ----------------------------------------------------
    void DeleteCurrentSelection();
    bool HasSinglePresetSelected() const;
    void CreateNewPlaylist();
    void SetSelectedPlaylistNotes(const std::string& notes);
    void ShowMessage(const std::string& title, const std::string& message);
    void PlaylistButtonTextValidated(std::int32_t song, const std::string& text);
    void PresetButtonTextValidated(std::int32_t song, std::int32_t position, const std::string& text);
    void StartRenaming(DeclarativeUI::SmartComponent* component);
    void WarnAboutPresetCopy();
    // The item menu of a right click on `item`; `pastePosition` receives where Paste would put
    // the clipboard (-2: refused).
    juce::PopupMenu BuildContextMenu(int item, int& pastePosition);
    void ShowContextMenu(int item);
    void RunMenuItem(int id, int pastePosition);
    // Asks for a song archive or a preset file and brings it into the songs.
    void ImportInPlaylists();
    // Song archives become songs; preset files join the library and the last song. False, with
    // the failure logged and shown, when nothing could be brought in.
    bool ImportFileInPlaylists(const std::string& path);
    // Opens the save form on the single selected entry (posted).
    void SaveSelectedPresetAs();
    const PresetData& GetPresetBeingSaved() const { return mPresetBeingSaved; }
    // Not empty, at most `maxLength` bytes, only characters a preset name may hold.
    static bool IsAllowedName(const std::string& name, std::size_t maxLength);

    // ---- Editing (clipboard, paste, duplicate, moves, drops) ----------------------------------
    int GetItemIndexAt(juce::Point<int> point, bool insert) const;
    // The item after which the set goes, -1 for the top, or -2 when the operation is refused.
    int GetDropIndex(juce::Point<int> point, const std::set<int>& items, bool copy) const;
    void PasteItems(int target, const std::set<int>& items, bool copy, bool fromClipboard);
    void DuplicateSelection();
    void ShowExternalDropTarget(juce::Point<int> point, int count);
    void DropExternalPresets(juce::Point<int> point, IPresetDragSource& source);
    void ShowDraggingLine(int y);
    void HideDraggingLine();
    void CopySelection();
    const std::set<int>& GetClipboard() const { return mClipboard; }
    int GetDropTargetHeader() const { return mDropTargetHeader; }
    DeclarativeUI::SmartComponent& GetDraggingLine() { return *mDraggingLine; }
    WrapperLib::PlaylistController& GetController() { return mPlaylists; }

    // ---- PlaylistViewBase ---------------------------------------------------------------------
    void ClearItems() override;
    bool IsItemHighlighted(int index) const override;
    std::string GetDragDescription() override { return kPlaylistDrag; }
    void NotifySelectionChanged() override;
    void OnItemActivated(int index) override;
    void OnItemRightClicked(DeclarativeUI::SmartComponent* component) override;

    // ---- Component ----------------------------------------------------------------------------
    bool keyPressed(const juce::KeyPress& key) override;
    void InitAfterAllGUILoaded() override;
    void ShowingChanged(bool showing) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // ---- SavePopupListener ------------------------------------------------------------------
    void PopupSaveOk(const PresetDataId& identity) override;
    void PopupSaveCancel() override {}

    // ---- Drag and drop ------------------------------------------------------------------------
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    std::string GetDraggedPresetPath() override;
    std::vector<PresetData> GetDraggedPresets() override;

    // ---- PlaylistController::IView ------------------------------------------------------------
    void OnControllerGone() override { mRegistered = false; }
    void OnPlaylistsChanged() override;
    void OnCurrentItemChanged(std::int32_t item) override;
    void ShowItem(std::int32_t item) override;
    void OnItemCued(std::int32_t item) override;

private:
    // Runs `work` on the message thread after the current event, unless the view is gone by then.
    void Post(std::function<void()> work);
    bool IsInternalDrag(const SourceDetails& details) const;
    void EmitTooltip(const std::string& text);
    // The song headers' song indexes and the entries' item indexes of a set.
    void SplitItems(const std::set<int>& items, std::vector<std::int32_t>& songs, std::vector<int>& entries) const;
    std::string SongNameOfItem(int item) const;
    int SongHeaderItem(std::int32_t song) const;
    std::int32_t EntryCount(std::int32_t song) const;
    void ApplyCopy(int target, std::int32_t song, const std::vector<std::string>& names,
                   const std::vector<std::string>& paths, bool fromClipboard);
    void ApplyMove(int target, std::int32_t song, const std::vector<std::string>& names,
                   const std::vector<std::string>& paths);

    WrapperLib::IPresetManager& mPresetManager;
    WrapperLib::PlaylistController& mPlaylists;
    int mSlotIndex;
    int mDropTargetHeader = -1;
    std::set<int> mClipboard;
    bool mClipboardCopy = true;
    std::unique_ptr<DeclarativeUI::SmartComponent> mDraggingLine;
    MessagePopup* mMessagePopup = nullptr;
    PresetSavePopup* mSavePopup = nullptr;
    PresetData mPresetBeingSaved;
    ZoomableComponent* mZoomable = nullptr;
    bool mRegistered = false;
    DeclarativeUI::Signal<void()> mItemDropped;
    DeclarativeUI::Signal<void()> mPlaylistAdded;
    DeclarativeUI::Signal<void(int)> mPlaylistNbChanged;
    DeclarativeUI::Signal<void(int)> mDisplayPlaylistNotes;
    DeclarativeUI::Signal<void(const std::string&)> mSetPlaylistNotesText;
    DeclarativeUI::Signal<void(const std::string&)> mSetPlaylistNotesLabel;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Kestova::JuceKestovaLib
