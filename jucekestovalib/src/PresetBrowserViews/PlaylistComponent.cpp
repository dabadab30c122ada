// The playlist editor view: its items, rebuild, selection texts, renames, deletion and keys.

#include "jucekestovalib/src/PresetBrowserViews/PlaylistComponent.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/Project/ProjectManager.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
using WrapperLib::PlaylistController;

namespace {

// The items mirror the controller's songs in order, each header followed by its entries, so one
// item index means the same line here and in the controller. A typed name, a key or a confirmed
// popup ends in a controller call, and OnPlaylistsChanged then builds all items anew, which makes
// earlier item pointers and indexes stale. Work that must outlast the current event goes through
// Post and carries indexes or text instead of pointers. The popups and the zoomable are looked up
// for slot 0 once the GUI is loaded, so methods that use them test for null first.
WrapperLib::PluginBrowserController* BrowserOf(WrapperLib::IPresetManager& manager)
{
    WrapperLib::PluginBrowserController* browser = manager.GetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return browser;
}

} // namespace

bool PlaylistComponent::IsAllowedName(const std::string& name, std::size_t maxLength)
{
    // The length and the character test both work on bytes: with a limit of 30, 30 bytes pass and
    // 31 fail, and a UTF-8 letter of several bytes is looked up one byte at a time.
    if (name.empty() || name.size() > maxLength)
        return false;
    const std::string allowed = EditableButton::kNameCharacters;
    return std::all_of(name.begin(), name.end(), [&](char c) { return allowed.find(c) != std::string::npos; });
}

// ---- Item buttons ---------------------------------------------------------------------------------

PlaylistComponentEditableButton::PlaylistComponentEditableButton(const std::string& name, int maxLength)
    : EditableButton(name, false)
{
    SetMaxLength(maxLength);
    SetAllowedCharacters(kNameCharacters);
    SetLatching(false);
}

void PlaylistComponentEditableButton::StartEditing(const std::string& text)
{
    SetEditable(true);
    ShowEditor();
    if (auto* editor = GetEditor()) {
        editor->GetEditor().setText(juce::String::fromUTF8(text.c_str()), false);
        // Moving the caret to the start and then to the end with selection on marks the whole
        // text, so the first key typed replaces the old name.
        editor->GetEditor().setCaretPosition(0);
        editor->GetEditor().moveCaretToEnd(true);
    }
}

void PlaylistComponentEditableButton::StopEditing()
{
    SetEditable(false);
    if (IsEditorShown())
        HideEditor();
}

void PlaylistComponentEditableButton::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Return and focus loss both arrive here. The test keeps a focus loss that follows Return or
    // Escape from committing a second time.
    if (!IsEditorShown())
        return;
    // The text is copied out before the editor closes and before OnTextValidated, which may lead
    // to a rebuild of the items.
    const std::string text = editor.getText().toStdString();
    StopEditing();
    // An empty text just closes the editor, and the old name stays.
    if (!text.empty())
        OnTextValidated(text);
}

void PlaylistComponentEditableButton::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    StopEditing();
}

void PlaylistComponentEditableButton::textEditorFocusLost(juce::TextEditor& editor)
{
    // Clicking elsewhere commits the text as Return does; Escape is the way to drop it.
    textEditorReturnKeyPressed(editor);
}

// The item holds its own copy of the song, so its index, name and notes are those of the last
// rebuild and stay readable while the controller's list changes.
PlaylistDetailComponent::PlaylistDetailComponent(const std::string& name, const PlaylistController::Playlist& song,
                                                 PlaylistComponent& owner)
    : PlaylistComponentEditableButton(name, kMaxNameLength), mSong(song), mOwner(owner)
{
}

void PlaylistDetailComponent::OnTextValidated(const std::string& text)
{
    mOwner.PlaylistButtonTextValidated(mSong.mIndex, text);
}

PresetsDetailComponent::PresetsDetailComponent(const std::string& name, const PlaylistController::PlaylistEntry& entry,
                                               std::int32_t song, PlaylistComponent& owner)
    : PlaylistComponentEditableButton(name, kMaxNameLength), mEntry(entry), mSong(song), mOwner(owner)
{
}

void PresetsDetailComponent::OnTextValidated(const std::string& text)
{
    if (!text.empty())
        mOwner.PresetButtonTextValidated(mSong, mEntry.mPosition, text);
}

std::string PresetsDetailComponent::NumberedName(std::int32_t position, const std::string& name)
{
    std::string number = std::to_string(static_cast<long long>(position) + 1);
    const std::size_t width = 5;
    // Position 11 gives "12" and three blanks. From position 9999 on, the number fills the five
    // characters and the name follows without a gap.
    if (number.size() < width)
        number.append(width - number.size(), ' ');
    return number + name;
}

// ---- The view -------------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> PlaylistComponent::Create(XmlNode* element, const std::string& name,
                                                          BuilderContext& context,
                                                          WrapperLib::IPresetManager* presetManager)
{
    // The checks throw before the view is made, so a failed creation leaves nothing registered
    // with the playlist controller.
    if (presetManager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    WrapperLib::PluginBrowserController* browser = BrowserOf(*presetManager);
    PlaylistController* playlists = browser->FindPlaylistController();
    if (playlists == nullptr)
        throw std::runtime_error("The playlist controller hasn't been created yet");
    auto view = std::make_unique<PlaylistComponent>(name, *presetManager, *playlists, context.mSlotIndex);
    SmartComponent::GetSmartComponentAttribute(element, *view, context);
    view->ReadAttributes(element, context);
    return view;
}

PlaylistComponent::PlaylistComponent(const std::string& name, WrapperLib::IPresetManager& presetManager,
                                     PlaylistController& playlists, int slotIndex)
    : PlaylistViewBase(name), mPresetManager(presetManager), mPlaylists(playlists), mSlotIndex(slotIndex)
{
    // Called for its exception alone; the result is not used. It throws before the view registers
    // itself with the controller.
    BrowserOf(presetManager);
    mDraggingLine = std::make_unique<SmartComponent>(name + "_DraggingLine");
    // The line is drawn over the items, so it must let the mouse through to them. It is added as a
    // child without being made visible.
    mDraggingLine->setInterceptsMouseClicks(false, false);
    addChildComponent(mDraggingLine.get());
    RegisterSignal("ItemDropped", &mItemDropped);
    RegisterSignal("PlaylistAdded", &mPlaylistAdded);
    RegisterSignal("PlaylistNbChanged", &mPlaylistNbChanged);
    RegisterSignal("DisplayPlaylistNotes", &mDisplayPlaylistNotes);
    RegisterSignal("SetPlaylistNotesText", &mSetPlaylistNotesText);
    RegisterSignal("SetPlaylistNotesLabel", &mSetPlaylistNotesLabel);
    RegisterSlot<void()>("CreateNewPlaylist", [this] { CreateNewPlaylist(); });
    RegisterSlot<void()>("DeleteCurrent", [this] { DeleteCurrentSelection(); });
    RegisterSlot<void(const std::string&)>("SetSelectedPlaylistNotes",
                                           [this](const std::string& notes) { SetSelectedPlaylistNotes(notes); });
    // Registration comes after the signals and slots are in place, since from here on the
    // controller can call the view. mRegistered tells the destructor that it has to undo this.
    mPlaylists.AddView(this);
    mRegistered = true;
    setWantsKeyboardFocus(true);
}

PlaylistComponent::~PlaylistComponent()
{
    *mAlive = false;
    // OnControllerGone clears the flag, so a view that outlives the controller does not reach
    // through the mPlaylists reference to a destroyed object.
    if (mRegistered)
        mPlaylists.RemoveView(this);
    // The items go with the base, without a selection signal to a half-destroyed editor.
}

void PlaylistComponent::ReadAttributes(XmlNode* element, BuilderContext& context)
{
    ReadViewAttributes(element, context);
    // The style name is looked up on the node alone, with no style given; the style found then
    // serves as the second source for the line's colour.
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    if (const XmlAttribute* a = FindAttribute("dragging-line-color", element, style))
        mDraggingLine->SetBackgroundColour(KColour::GetColourFromAttribute(a, context));
}

void PlaylistComponent::Post(std::function<void()> work)
{
    std::weak_ptr<bool> alive = mAlive;
    // The flag is checked when the work runs, not when it is posted. The lock fails once the
    // view's members are gone, and the value covers the time in which the destructor is still
    // running. Work for a dead view is dropped silently, which is what lets callers capture
    // `this`.
    juce::MessageManager::callAsync([alive, work = std::move(work)] {
        if (auto held = alive.lock(); held && *held)
            work();
    });
}

void PlaylistComponent::InitAfterAllGUILoaded()
{
    PlaylistViewBase::InitAfterAllGUILoaded();
    // The view lies inside the scrolling view's viewport: the editor's top is found through the
    // component tree, not the smart components' own.
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    if (!GetMinimumHeightComponentName().empty() && root != nullptr)
        SetMinimumHeightComponent(root->GetChild(GetMinimumHeightComponentName(), true));
    // Views of other slots stop here: this method leaves their popups and zoomable null and does
    // not fill them.
    if (mSlotIndex != 0)
        return;
    setVisible(true);
    mMessagePopup = root != nullptr ? dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true)) : nullptr;
    // A null root gives a null popup and so ends here too, which is why root is used below without
    // a test.
    if (mMessagePopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
    // Without the save form the view still edits its songs; it only offers no "Save As Preset".
    mSavePopup = dynamic_cast<PresetSavePopup*>(root->GetChild("PresetSavePopup", true));
    if (mSavePopup == nullptr)
        CLog::LogMessage("gui", LOG_WARNING, "The songs view found no preset save popup: entries cannot be saved as presets");
    // The lookup by name comes first; the nearest enclosing zoomable is the fallback. ShowItem
    // needs it for scrolling.
    mZoomable = dynamic_cast<ZoomableComponent*>(root->GetChild("Playlists Zoomable", true));
    if (mZoomable == nullptr)
        mZoomable = findParentComponentOfClass<ZoomableComponent>();
    if (mZoomable == nullptr)
        throw std::runtime_error("Mandatory component Playlist Zoomable not found");
    // The first fill waits until the popups and the zoomable are known.
    OnPlaylistsChanged();
}

void PlaylistComponent::ShowingChanged(bool showing)
{
    PlaylistViewBase::ShowingChanged(showing);
    // What is sent about the notes depends on isShowing(), so it has to be sent again when the
    // view appears or disappears, even with the same selection.
    NotifySelectionChanged();
}

// ---- Rebuild and colours ----------------------------------------------------------------------------

void PlaylistComponent::ClearItems()
{
    // The clipboard holds item indexes, and after a rebuild these may stand for other lines. A
    // copy therefore lasts only until the items are next cleared.
    mClipboard.clear();
    PlaylistViewBase::ClearItems();
}

void PlaylistComponent::OnPlaylistsChanged()
{
    ClearItems();
    const std::string prefix = getName().toStdString() + "_Item_";
    const auto& songs = mPlaylists.GetPlaylists();
    for (std::size_t s = 0; s < songs.size(); ++s) {
        const PlaylistController::Playlist& song = songs[s];
        // The item count is read before the item is added, so the number in the name equals the
        // item's index. A first song with two entries gives _Item_0 for the header, _Item_1 and
        // _Item_2 for the entries, and _Item_3 for the next header.
        auto header = std::make_unique<PlaylistDetailComponent>(prefix + std::to_string(GetItemCount()), song, *this);
        header->SetText(song.mName);
        AddItem(std::move(header), true);
        for (const PlaylistController::PlaylistEntry& entry : song.mEntries) {
            // Entries remember `s`, the song's place in the controller's list.
            // DeleteCurrentSelection compares it with the selected song indexes.
            auto item = std::make_unique<PresetsDetailComponent>(prefix + std::to_string(GetItemCount()), entry,
                                                                 static_cast<std::int32_t>(s), *this);
            item->SetText(PresetsDetailComponent::NumberedName(entry.mPosition, entry.mName));
            AddItem(std::move(item), false);
        }
    }
    // The new items carry no state of the old ones, so the current item, the colours and the
    // filter are applied again, in that order, before the count is announced.
    OnCurrentItemChanged(mPlaylists.GetCurrentItemIndex());
    UpdateItemColours();
    ApplyFilter();
    mPlaylistNbChanged(static_cast<int>(songs.size()));
}

void PlaylistComponent::OnCurrentItemChanged(std::int32_t item)
{
    const juce::Colour normal = GetItemTextColour(), active = GetActiveTextColour();
    // Everything goes back to the normal colour first, so the item that was current before needs
    // no tracking.
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->SetStateTextColours(normal, normal);
    const std::int32_t song = mPlaylists.GetSongIndexOfItem(item);
    // The range test matters because the index can be negative when nothing is current, or lie
    // outside the items built so far. A header is left to the loop below.
    if (item >= 0 && item < GetItemCount() && !IsHeader(item))
        GetItem(item)->SetStateTextColours(active, active);
    for (int i = 0; i < GetItemCount(); ++i) {
        if (auto* header = dynamic_cast<PlaylistDetailComponent*>(GetItem(i))) {
            // The header of the current entry's song is coloured too, so the song stands out even
            // while it is closed. A negative song index matches no header.
            const juce::Colour colour = song >= 0 && header->GetSong().mIndex == song ? active : normal;
            header->SetStateTextColours(colour, colour);
        }
    }
    repaint();
}

void PlaylistComponent::ShowItem(std::int32_t item)
{
    Button* button = GetItem(item);
    if (button == nullptr || mZoomable == nullptr)
        return;
    // An entry under a closed song is brought into sight by opening its song.
    if (!button->isVisible() && !IsHeader(item)) {
        // Walks up to the nearest header: for item 3 under a header at 1 it tries 3, 2, 1. If it
        // reaches item 0 and that is no header, nothing is opened.
        int header = item;
        while (header > 0 && !IsHeader(header))
            --header;
        if (IsHeader(header) && !IsHeaderOpen(header))
            SetHeaderOpen(header, true);
    }
    juce::Viewport& viewport = mZoomable->GetViewport();
    const juce::Rectangle<int> visible = viewport.getViewArea();
    // Read after the song has been opened, since opening it can move the items.
    const juce::Rectangle<int> bounds = button->getBounds();
    // An item that is fully in sight does not scroll the view. Otherwise its middle goes to the
    // middle of the zoomable: top 500, height 20 and a zoomable height of 300 give 500 + 10 - 150
    // = 360.
    if (bounds.getY() < visible.getY() || bounds.getBottom() > visible.getBottom())
        viewport.setViewPosition(0, bounds.getY() + bounds.getHeight() / 2 - mZoomable->getHeight() / 2);
}

void PlaylistComponent::OnItemCued(std::int32_t item)
{
    mSelection.clear();
    mAnchor = item;
    // Listeners are told of the empty selection first and then, unless the item is -1, of the new
    // one. With -1 the selection stays empty.
    NotifySelectionChanged();
    if (item != -1) {
        mSelection.insert(item);
        NotifySelectionChanged();
    }
    UpdateItemColours();
}

bool PlaylistComponent::IsItemHighlighted(int index) const
{
    // -1 in mDropTargetHeader means no drop target; the first test keeps it from matching an index
    // of -1.
    return (mDropTargetHeader >= 0 && index == mDropTargetHeader) || IsSelected(index);
}

void PlaylistComponent::NotifySelectionChanged()
{
    PlaylistViewBase::NotifySelectionChanged();
    const PlaylistDetailComponent* header = nullptr;
    // Notes belong to one song, so they are offered for a single selected header in a showing
    // view. Two items, an entry or a hidden view send 0 and two empty texts, which replace what
    // the last song left there.
    if (mSelection.size() == 1 && isShowing())
        header = dynamic_cast<PlaylistDetailComponent*>(GetItem(*mSelection.begin()));
    mDisplayPlaylistNotes(header != nullptr ? 1 : 0);
    mSetPlaylistNotesText(header != nullptr ? header->GetSong().mNotes : std::string());
    mSetPlaylistNotesLabel(header != nullptr ? header->GetSong().mName : std::string());
}

bool PlaylistComponent::HasSinglePresetSelected() const
{
    // The size test guards begin(), which must not be dereferenced on an empty set.
    return mSelection.size() == 1 && dynamic_cast<PresetsDetailComponent*>(GetItem(*mSelection.begin())) != nullptr;
}

// ---- Clicks, notes, new songs -------------------------------------------------------------------------

void PlaylistComponent::OnItemActivated(int index)
{
    if (index < 0 || index >= GetItemCount() || IsHeader(index))
        return;
    // A click on the entry that is already current does not load it again, which would otherwise
    // restart it from its stored state.
    if (index != mPlaylists.GetCurrentItemIndex())
        mPlaylists.SelectItem(index, false, false);
}

void PlaylistComponent::SetSelectedPlaylistNotes(const std::string& notes)
{
    if (mSelection.size() != 1 || !isVisible())
        return;
    const int item = *mSelection.begin();
    auto* header = dynamic_cast<PlaylistDetailComponent*>(GetItem(item));
    if (header == nullptr)
        return;
    mPlaylists.SetPlaylistNotes(header->GetSong().mIndex, notes);
    // The controller call can rebuild the items and leave `header` dangling, so only the saved
    // index is used from here on. It still fits, because changing notes adds or removes no item.
    mSelection.insert(item);
    UpdateItemColours();
    NotifySelectionChanged();
}

void PlaylistComponent::CreateNewPlaylist()
{
    if (!mPlaylists.CreateNewPlaylist())
        return;
    // The new song is taken to be the last one and without entries, so its header is the last item
    // of the rebuilt view.
    const int last = GetItemCount() - 1;
    ShowItem(last);
    mSelection = {last};
    mAnchor = last;
    UpdateItemColours();
    NotifySelectionChanged();
    Post([this] {
        // The item is looked up afresh, since a rebuild may have come between the post and this
        // call. If the last item is not a header, no editor opens.
        const int item = GetItemCount() - 1;
        if (auto* header = dynamic_cast<PlaylistDetailComponent*>(GetItem(item)))
            header->StartEditing(header->GetSong().mName);
    });
}

// ---- Renaming -----------------------------------------------------------------------------------------

void PlaylistComponent::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The index is kept instead of the pointer, because the component may be deleted before the
    // posted work runs.
    const int item = IndexOfItem(component);
    Post([this, item] { StartRenaming(GetItem(item)); });
}

void PlaylistComponent::StartRenaming(SmartComponent* component)
{
    // The editor gets the stored name, not the button's text, which for an entry starts with its
    // padded number. A null component fails both casts and nothing happens.
    if (auto* entry = dynamic_cast<PresetsDetailComponent*>(component))
        entry->StartEditing(entry->GetEntry().mName);
    else if (auto* header = dynamic_cast<PlaylistDetailComponent*>(component))
        header->StartEditing(header->GetSong().mName);
}

void PlaylistComponent::PlaylistButtonTextValidated(std::int32_t song, const std::string& text)
{
    if (song < 0 || static_cast<std::size_t>(song) >= mPlaylists.GetPlaylists().size())
        return;
    // An unchanged name ends quietly. This is common, since losing the focus commits too: opening
    // the editor and clicking elsewhere leads here.
    if (mPlaylists.GetPlaylist(song).mName == text)
        return;
    if (!IsAllowedName(text, PlaylistDetailComponent::kMaxNameLength)) {
        ShowMessage("Action canceled", "This name is not allowed or already used.");
        return;
    }
    KLOG_AT("gui", LOG_NOTICE, "Update Playlist ", text, " in index ", song);
    Post([this, song, text] {
        // The list can have become shorter since the post, so the index is tested again before the
        // old name is read.
        const std::string before = song < static_cast<std::int32_t>(mPlaylists.GetPlaylists().size())
                                       ? mPlaylists.GetPlaylist(song).mName
                                       : std::string();
        RenameHeaderState(before, text);
        if (mPlaylists.RenamePlaylist(song, text))
            mPlaylistAdded();
        else
            ShowMessage("Action canceled", "This name is not allowed or already used.");
    });
}

void PlaylistComponent::PresetButtonTextValidated(std::int32_t song, std::int32_t position, const std::string& text)
{
    // An empty name is ignored without a message, while one that is too long or holds other
    // characters is reported.
    if (text.empty())
        return;
    if (!IsAllowedName(text, PresetsDetailComponent::kMaxNameLength)) {
        ShowMessage("Action canceled", "This preset name is not allowed.");
        return;
    }
    // Posted: a successful rename rebuilds the view, which deletes the item that asked.
    Post([this, song, position, text] {
        if (!mPlaylists.RenamePresetInPlaylist(song, position, text))
            ShowMessage("Action canceled", "This preset name is not allowed.");
    });
}

// ---- Messages -------------------------------------------------------------------------------------------

void PlaylistComponent::ShowMessage(const std::string& title, const std::string& message)
{
    // Views without a popup still leave the message in the log.
    if (mMessagePopup == nullptr) {
        CLog::LogMessage("gui", LOG_WARNING, title + ": " + message);
        return;
    }
    mMessagePopup->Reset();
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
    mMessagePopup->Show({});
    mMessagePopup->toFront(false);
}

void PlaylistComponent::DeleteCurrentSelection()
{
    std::vector<std::int32_t> songs;
    std::vector<int> entryItems;
    SplitItems(mSelection, songs, entryItems);
    std::vector<std::string> entries;
    for (const int item : entryItems) {
        auto* entry = dynamic_cast<PresetsDetailComponent*>(GetItem(item));
        // Entries whose song is selected too are left out, since they go with the song. With one
        // song, two of its entries and one entry of another song selected, the question names one
        // song and "1 Preset".
        if (entry != nullptr && std::find(songs.begin(), songs.end(), entry->GetSongIndex()) == songs.end())
            entries.push_back(entry->GetEntry().mFilePath);
    }
    if (songs.empty() && entries.empty())
        return;
    std::string message = "Are you sure you want to delete ";
    if (!songs.empty())
        message += std::to_string(songs.size()) + " " + mPlaylists.GetSongWord(songs.size() > 1);
    if (!songs.empty() && !entries.empty())
        message += " and ";
    if (!entries.empty())
        message += std::to_string(entries.size()) + (entries.size() > 1 ? " Presets" : " Preset");
    message += " ?";
    // The answer comes later, when the items may have been rebuilt, so song indexes and file paths
    // are captured by value instead of item indexes.
    auto confirmed = [this, songs, entries]() mutable {
        mPlaylists.RemovePresetsFromDatabase(entries);
        // Sorting through reverse iterators gives descending order: {0, 3, 1} becomes {3, 1, 0}.
        // Deleted in that order, a song does not shift the indexes still to come.
        std::sort(songs.rbegin(), songs.rend());
        for (const std::int32_t song : songs)
            CLog::LogMessage("gui", LOG_NOTICE, "Delete Playlist " + std::to_string(song));
        mPlaylists.DeletePlaylists(songs);
    };
    if (mMessagePopup == nullptr)
        return; // a view without the editor's popups deletes nothing
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Delete");
    mMessagePopup->SetMessage(message);
    mMessagePopup->AdjustSizeToMessage(message);
    mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
    // `confirmed` holds a bare `this`, and the popup can outlive the view, so the button tests the
    // flag before it runs the deletion.
    std::weak_ptr<bool> alive = mAlive;
    mMessagePopup->SetButton(
        0, "Ok",
        [alive, confirmed]() mutable {
            if (auto held = alive.lock(); held && *held)
                confirmed();
            return true;
        },
        true);
    mMessagePopup->Show({});
    mMessagePopup->toFront(false);
}

void PlaylistComponent::WarnAboutPresetCopy()
{
    // Starts at 1 and is compared only when the preference could be read, so a missing preference
    // shows the warning and just a stored 0 suppresses it.
    float value = 1.0f;
    if (mPresetManager.GetPreferenceValue(kWarnAboutDuplication, value) && value == 0.0f)
        return;
    if (mMessagePopup == nullptr)
        return;
    // The projects' own word for what the presets go into ("playlists" without a project manager).
    WrapperLib::PluginBrowserController* browser = mPresetManager.GetBrowserController();
    const std::string label = browser != nullptr ? browser->GetProjectManager().GetTerm() : std::string("playlists");
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Add to " + label);
    const std::string message = "Adding a preset to a " + label + " will make a copy.\nAny change you make in the " +
                                label + " won't affect the original preset.";
    mMessagePopup->SetMessage(message);
    mMessagePopup->AdjustSizeToMessage(message);
    mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
    // Closed with "Ok" while the box is ticked: the warning is not shown again.
    WrapperLib::IPresetManager* manager = &mPresetManager;
    // The callback captures the manager and not the view, so ticking the box works even if the
    // view is gone by then. It stores the 0 that the test at the top looks for.
    mMessagePopup->SetCheckbox(
        "Do not warn me again",
        [manager] {
            manager->SetPreferenceValue(kWarnAboutDuplication, 0.0f, false);
            return true;
        },
        {0});
    mMessagePopup->Show({});
    mMessagePopup->toFront(false);
}

// ---- Keys -----------------------------------------------------------------------------------------------

void PlaylistComponent::CopySelection()
{
    // Item indexes are copied, not presets; what they stand for is looked up at paste time.
    mClipboard = mSelection;
    mClipboardCopy = true;
}

bool PlaylistComponent::keyPressed(const juce::KeyPress& key)
{
    // The arrows move the current item and not the selection, so they are handled before the test
    // for an empty selection.
    const bool hasCurrent = mPlaylists.GetCurrentItemIndex() >= 0;
    if (key.getKeyCode() == juce::KeyPress::downKey && hasCurrent) {
        mPlaylists.SelectNextItem();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::upKey && hasCurrent) {
        mPlaylists.SelectPreviousItem();
        return true;
    }
    if (mSelection.empty())
        return false;
    const juce::ModifierKeys mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::deleteKey) {
        // With a modifier held the key is left unhandled, so a parent component may still use it.
        if (mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown() || mods.isAltDown())
            return false;
        DeleteCurrentSelection();
        return true;
    }
    if (mods.isCtrlDown() || mods.isCommandDown()) {
        const juce::juce_wchar c = juce::CharacterFunctions::toUpperCase(key.getTextCharacter());
        const int code = key.getKeyCode();
        // With Ctrl held the text character may be a control code instead of the letter, so the
        // key code is compared as well, in upper and lower case: for 'C', 67 or 67 + 32 = 99.
        auto is = [&](char letter) { return c == letter || code == letter || code == letter + ('a' - 'A'); };
        if (is('C')) {
            CopySelection();
            return true;
        }
        if (is('V')) {
            // The set is ordered, so rbegin() is the lowest selected line on screen: with {2, 5,
            // 7} the target is item 7. The test for an empty selection above makes this access
            // valid.
            PasteItems(*mSelection.rbegin(), mClipboard, mClipboardCopy, true);
            return true;
        }
        if (is('D')) {
            DuplicateSelection();
            return true;
        }
    }
    return false;
}

} // namespace Kestova::JuceKestovaLib
