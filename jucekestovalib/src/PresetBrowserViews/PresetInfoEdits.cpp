// The preset info viewer's edits: applying the editors to the shown presets with the refusals that
// keep every stored preset as it is, deleting after a confirmation, the save slots and the
// sound-design shortcuts.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoEditRules.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoViewer.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;
namespace fs = std::filesystem;

namespace {

// How long the sound designers' next-preset key waits before the row it highlighted loads (keys
// pressed in quick succession load only the last row); the save-and-next slot loads at once.
constexpr int kNextPresetKeyDelayMs = 1000;
constexpr int kSaveAndNextDelayMs = 10;

using F = PresetSelectionInfo;

// Works byte by byte. The unsigned char parameter matters: std::tolower is undefined for negative
// values, which the bytes of a non-ASCII name can be as plain char.
std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Another file of the folder whose name equals `name` but for letter case.
bool HoldsNameOfOtherCase(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return false;
    const std::string wanted = Lowered(name);
    // With "Bass" wanted, an entry "bass" answers true, while "Bass" itself is passed over. The
    // error_code overloads keep a folder that cannot be read from throwing; the loop then ends and
    // the answer is false.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string other = it->path().filename().string();
        if (other != name && Lowered(other) == wanted)
            return true;
    }
    return false;
}

// The focus may sit on a child of the component, such as an inner editor, so the parents of the
// focused component count too.
bool IsFocusedIn(juce::Component* component)
{
    if (component == nullptr)
        return false;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == component || component->isParentOf(focused));
}

} // namespace

void PresetInfoViewer::CommitPendingTyping()
{
    // Text still being typed has to reach the box before BuildEdit reads it with GetText. Only the
    // focused box can be in that state, so the others are left alone.
    for (JuceKestovaLib::TextBox* box : {mNameEditor, mDesignerEditor, mCommentsEditor})
        if (box != nullptr && IsFocusedIn(box)) {
            box->CommitEditorText();
            box->OnFocusChange(false);
        }
    // The selectors are asked to commit whether or not they hold the focus.
    for (BrowserCombobox* selector : {mTypeSelector, mPackSelector})
        if (selector != nullptr)
            selector->CommitTypedText();
}

// Reads the editors into `edit`, which also carries the mixed flags and the keys of the shown
// presets, and returns the plain values for the update. It writes nothing to the presets, so
// ApplyChanges can call it once to look for refusals and again when new entries have their keys.
PresetInfoEdit PresetInfoViewer::BuildEdit(PresetSelectionInfo& edit)
{
    const PresetSelectionInfo& shown = mModel.GetSummary();
    edit.Clear();
    edit.mKeys = shown.mKeys;
    edit.mFactory = shown.mFactory;
    // A field stays mixed where it was and the editor was left empty.
    const auto take = [&](F::Field field, std::string value) {
        // If the shown presets differ in their comment, an empty editor keeps the field mixed,
        // while "warm" makes it a common value. The flag has to be set first, because the next
        // line moves the value away.
        edit.SetMixed(field, shown.IsMixed(field) && value.empty());
        edit.Set(field, std::move(value));
    };
    std::string name = mNameEditor != nullptr ? mNameEditor->GetText() : std::string();
    // One trailing asterisk is not taken as part of the name: "Lead*" gives "Lead".
    if (!name.empty() && name.back() == '*')
        name.pop_back();
    take(F::kName, name);
    take(F::kComment, mCommentsEditor != nullptr ? mCommentsEditor->GetText() : std::string());
    const std::string type = mTypeSelector != nullptr ? mTypeSelector->GetCurrentType() : std::string();
    take(F::kTypeName, type);
    take(F::kTypeKey, type.empty() ? std::string() : mController.GetTypeKey(type));
    std::string subtype =
        mTypeSelector != nullptr && mTypeSelector->GetTextBox() != nullptr ? mTypeSelector->GetTextBox()->GetText() : "";
    // A type chosen without a subtype: the selector shows the type's name.
    if (subtype == type)
        subtype.clear();
    std::string subtypeKey = mModel.GetSubtypeKey(subtype, type);
    // A subtype that has no key under this type is dropped, and the key is looked up again for the
    // type alone. With type "Pad" and an unknown text "Foo", the second call asks for an empty
    // subtype of "Pad".
    if (subtypeKey.empty()) {
        subtype.clear();
        subtypeKey = mModel.GetSubtypeKey(subtype, type);
    }
    take(F::kSubtypeName, subtype);
    take(F::kSubtypeKey, subtypeKey);
    // For several presets a type without a subtype key is not passed on at all, so the type fields
    // are emptied again.
    if (shown.mKeys.size() > 1 && subtypeKey.empty()) {
        take(F::kTypeName, "");
        take(F::kTypeKey, "");
    }
    const std::string bank =
        mPackSelector != nullptr && mPackSelector->GetTextBox() != nullptr ? mPackSelector->GetTextBox()->GetText() : "";
    take(F::kPackName, bank);
    take(F::kPackKey, mModel.GetPackKey(bank, shown.mFactory || mController.IsSoundDesignMode()));
    take(F::kSoundDesigner, mDesignerEditor != nullptr ? mDesignerEditor->GetText() : std::string());
    // Set directly and not through take, so this field is not marked as mixed; without a button it
    // is "0".
    edit.Set(F::kFavorite, mFavoriteButton != nullptr && mFavoriteButton->GetToggleState() ? "1" : "0");

    PresetInfoEdit result;
    result.mName = edit.Get(F::kName);
    result.mComment = edit.Get(F::kComment);
    result.mPackName = edit.Get(F::kPackName);
    result.mPackKey = edit.Get(F::kPackKey);
    result.mSoundDesigner = edit.Get(F::kSoundDesigner);
    result.mTypeKey = edit.Get(F::kTypeKey);
    result.mTypeName = edit.Get(F::kTypeName);
    result.mSubtypeKey = edit.Get(F::kSubtypeKey);
    result.mSubtypeName = edit.Get(F::kSubtypeName);
    result.mFavorite = edit.Get(F::kFavorite);
    return result;
}

// Looks for another preset in the place this edit would take. "Itself" means the loaded preset's
// name and bank, so keeping both is an update in place. The first matching rule decides the
// message, which is why the more specific cases stand before the general one.
std::optional<EditRefusal> PresetInfoViewer::FindSingleEditConflict(const PresetInfoEdit& edit)
{
    const bool soundDesign = mController.IsSoundDesignMode();
    const PresetSelectionInfo& shown = mModel.GetSummary();
    const PresetDataId& loaded = mPresetManager.GetCurrentPresetId();
    PresetDataId target;
    target.mName = edit.mName;
    target.mPackName = edit.mPackName;
    // An empty instrument key, or one that does not start with a number, gives instrument 0.
    target.mInstrumentId = shown.Get(F::kInstrumentKey).empty()
                               ? 0
                               : static_cast<std::int32_t>(std::strtol(shown.Get(F::kInstrumentKey).c_str(), nullptr, 10));
    // The target is sought among the factory presets in sound-design mode and among the user
    // presets otherwise.
    target.mIsFactory = soundDesign;
    const bool exact = !edit.mName.empty() && !edit.mPackName.empty() && !mController.FindPresetFilePath(target, true).empty();
    const bool itself = edit.mName == loaded.mName && edit.mPackName == loaded.mPackName;
    // A name that equals another preset's of the bank but for letter case would share its file
    // where names are compared without case.
    if (!edit.mName.empty() && !edit.mPackName.empty() && !itself) {
        const fs::path folder = fs::path(mController.GetPresetRoot()) /
                                GetInstrumentFullName(static_cast<unsigned>(target.mInstrumentId)) /
                                (target.mIsFactory ? "Factory" : "User") / edit.mPackName;
        // An exact match is left to the tests below, which have their own messages.
        if (HoldsNameOfOtherCase(folder, edit.mName) && !exact)
            return EditRefusal{"Overwriting (Case-Sensitive)",
                               "You are trying to update to an existing preset.\nOperation not permitted."};
    }
    // This holds even when name and bank are those of the loaded preset: the shown preset is a
    // user one and the match is a factory one, so they are two different presets.
    if (soundDesign && !shown.mFactory && exact)
        return EditRefusal{"Overwriting (SD Mode)",
                           "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and "
                           "BANK name.\nOperation not permitted."};
    if (exact && !itself)
        return EditRefusal{"Overwriting", "You are trying to update to an existing preset.\nOperation not permitted."};
    return std::nullopt;
}

bool PresetInfoViewer::ApplyChanges()
{
    // mApplying blocks a second run that starts while the first is under way. The scoped setter
    // below restores it on each way out, including the early return after a refusal and an
    // exception.
    if (mApplying || mResultList == nullptr || mModel.GetShownCount() == 0)
        return false;
    const juce::ScopedValueSetter<bool> applying(mApplying, true);
    CommitPendingTyping();
    std::string parent;
    if (mTypeSelector != nullptr) {
        parent = mTypeSelector->GetCurrentType();
        const std::string text = mTypeSelector->GetTextBox() != nullptr ? mTypeSelector->GetTextBox()->GetText() : "";
        // A subtype was typed without a type being chosen: its type is looked up and set as the
        // parent, so that BuildEdit can find the keys for the pair.
        if (parent.empty() && !text.empty()) {
            const auto [type, found] = FindTypeOfSubtype(text);
            if (found) {
                parent = type;
                mTypeSelector->SetParentType(parent);
            }
        }
    }
    // Every refusal comes before anything is written: a refused bank or subtype is never made.
    PresetSelectionInfo editSummary;
    PresetInfoEdit edit = BuildEdit(editSummary);
    const bool soundDesign = mController.IsSoundDesignMode();
    const PresetSelectionInfo& shown = mModel.GetSummary();
    std::optional<EditRefusal> refusal;
    const bool several = SelectedRowCount() > 1;
    if (!several)
        refusal = CheckSingleEditNames(edit.mPackName, edit.mName, soundDesign);
    // A move needs several rows and a real, different bank. The kMultipleSelection text and an
    // empty box both mean that no bank was chosen.
    const bool move = several && edit.mPackName != kMultipleSelection && !edit.mPackName.empty() &&
                      edit.mPackName != shown.Get(F::kPackName);
    if (!refusal && move)
        refusal = FindMoveConflict(mController, shown.mKeys, edit.mPackName, soundDesign);
    if (!refusal && !several)
        refusal = FindSingleEditConflict(edit);
    // Returning false also stops SavePreset, so a refused edit is not followed by a save.
    if (refusal) {
        CLog::LogMessage("gui", LOG_NOTICE, "Preset edit refused: ", refusal->mTitle);
        if (mTypeSelector != nullptr)
            mTypeSelector->SetTextEditable(false);
        ShowMessage(*refusal);
        DisplayInfo();
        return false;
    }
    // Writing starts here, so a new check that can refuse the edit belongs above this line.
    if (mPackSelector != nullptr)
        mModel.CommitSelectorValue(*mPackSelector, "Packs", "");
    if (mTypeSelector != nullptr) {
        mModel.CommitSelectorValue(*mTypeSelector, "Types", parent);
        mTypeSelector->SetTextEditable(false);
    }
    // The new bank, type and subtype have their keys now.
    edit = BuildEdit(editSummary);
    {
        // No load while the edit and its refresh of the results run (also when the edit throws).
        struct InfoEditing
        {
            explicit InfoEditing(PresetBrowserController& browser) : mBrowser(browser) { mBrowser.SetInfoEditing(true); }
            ~InfoEditing() { mBrowser.SetInfoEditing(false); }
            // A copy of the guard would clear the flag in its destructor while the edit still
            // runs.
            InfoEditing(const InfoEditing&) = delete;
            InfoEditing& operator=(const InfoEditing&) = delete;
            PresetBrowserController& mBrowser;
        } const editing(mController);
        ApplyEdit(edit, editSummary);
    }
    // The panel shows what the presets now hold (the notifications of the edit were its own).
    mApplying = false;
    UpdateInfo();
    return true;
}

void PresetInfoViewer::ApplyEdit(const PresetInfoEdit& edit, const PresetSelectionInfo&)
{
    // A copy, not a reference: the loops below need the keys and the old bank even if the model
    // changes while the presets are written.
    const PresetSelectionInfo shown = mModel.GetSummary();
    const std::size_t count = shown.mKeys.size();
    const bool several = SelectedRowCount() > 1;
    // If the old bank is one of the chosen filters, the moved presets would no longer match it and
    // would drop out of the results, so the filters are reset.
    if (edit.mPackName != kMultipleSelection && !edit.mPackName.empty() && edit.mPackName != shown.Get(F::kPackName) &&
        mController.GetPacks().GetSelection().count(shown.Get(F::kPackName)) != 0)
        mController.ResetFilters(false);

    bool characteristicsChanged = false;
    std::vector<PresetInfoItem> items;
    GroupedTexts chosen;
    // The sets showed every value some shown preset carries as chosen: with several presets, only
    // what the user changed there is applied, so no preset takes another's values.
    GroupedTexts before;
    mModel.GetCharacteristics(before);
    std::set<std::string> shownBefore;
    for (const auto& [category, values] : before)
        shownBefore.insert(values.begin(), values.end());
    for (const auto& [category, set] : mCharacteristicsSets) {
        std::vector<std::string>& values = chosen[category];
        for (std::size_t i = 0; i < set->GetActiveCount(); ++i) {
            const EditableButton* item = set->GetItems()[i];
            if (item->GetText() == set->GetAddElementText())
                continue;
            const bool on = item->GetToggleState();
            // One preset gets every value with its state. With three presets of which one has
            // "Warm", the item starts as on: left on, it is not added; switched off, it becomes
            // "Warm" with false for all three.
            if (count == 1 || on != (shownBefore.count(item->GetText()) != 0))
                items.push_back({item->GetText(), on});
            if (on)
                values.push_back(item->GetText());
        }
    }
    // With several presets and no change there is nothing to link. A single preset is linked even
    // when every value is off, which is how its last value can be removed.
    if (!(count > 1 && items.empty()) && !mCharacteristicsSets.empty()) {
        mModel.LinkCharacteristics(chosen, items);
        characteristicsChanged = true;
    }
    bool tagsChanged = false;
    if (mTagsSet != nullptr && mTagsView != nullptr && (count == 1 || mTagsView->GetActiveCount() > 0)) {
        std::vector<PresetInfoItem> tagItems;
        TextList tagsBefore;
        mModel.GetTags(tagsBefore);
        for (std::size_t i = 0; i < mTagsView->GetActiveCount(); ++i) {
            const EditableButton* item = mTagsView->GetItems()[i];
            const bool on = item->GetToggleState();
            const bool had = std::find(tagsBefore.begin(), tagsBefore.end(), item->GetText()) != tagsBefore.end();
            if (item->GetText() != mTagsView->GetAddElementText() && (count == 1 || on != had))
                tagItems.push_back({item->GetText(), on});
        }
        mModel.LinkTags(mTagsView->GetSelectedItems(), tagItems);
        tagsChanged = true;
    }

    // An empty comment clears that of a single preset, but with several presets it leaves their
    // comments alone.
    const bool writeComment = count == 1 || !edit.mComment.empty();
    bool loadedEdited = false;
    const PresetDataId loaded = mPresetManager.GetCurrentPresetId();
    // A song's copy (hidden from the browser) renamed here renames its song entry too.
    WrapperLib::PlaylistController* playlist = mController.FindPlaylistController();
    if (IsSongCopyShown() && !edit.mName.empty() && edit.mName != loaded.mName &&
        playlist != nullptr && playlist->GetCurrentItemIndex() >= 0) {
        const std::int32_t item = playlist->GetCurrentItemIndex();
        const auto& items = playlist->GetItems();
        // The index is checked against the list before it is used. For a song header -1 is passed
        // in place of a position.
        const bool header = static_cast<std::size_t>(item) < items.size() && items[static_cast<std::size_t>(item)].mIsSongHeader;
        playlist->RenamePresetInPlaylist(playlist->GetSongIndexOfItem(item),
                                         header ? -1 : playlist->GetCurrentItem().mPosition, edit.mName);
    }
    for (const std::string& key : shown.mKeys) {
        if (key.empty())
            continue;
        // The path is read before the update, since a new name or bank can move the file.
        const std::string before = mController.GetPresetFilePath(key);
        // A preset that could not be updated is passed over and the others still get the edit.
        if (!mController.updatePreset(edit, key, writeComment, characteristicsChanged, tagsChanged))
            continue;
        if (!before.empty() && before == mController.FindPresetFilePath(loaded, true))
            loadedEdited = true;
    }
    // The loaded preset now carries the edit: its identity follows the file.
    if (!several && (loadedEdited || count == 1)) {
        // Starts from the loaded identity and replaces just the fields the edit fills in; an empty
        // designer, for example, keeps the old one.
        PresetDataId updated = loaded;
        if (!edit.mName.empty())
            updated.mName = edit.mName;
        if (!edit.mPackName.empty())
            updated.mPackName = edit.mPackName;
        if (!edit.mSoundDesigner.empty())
            updated.mSoundDesigner = edit.mSoundDesigner;
        if (!edit.mTypeName.empty())
            updated.mType = edit.mTypeName;
        // A type chosen without a subtype empties the subtype, so the old one does not stay behind
        // under the new type.
        if (!edit.mSubtypeName.empty() || !edit.mTypeName.empty())
            updated.mSubtype = edit.mSubtypeName;
        if (writeComment)
            updated.mComment = edit.mComment;
        updated.mIsFavorite = edit.mFavorite == "1";
        if (characteristicsChanged) {
            GroupedTexts stored;
            mModel.GetCharacteristics(stored);
            updated.mCharacteristics = stored;
        }
        mPresetManager.SetCurrentPresetIdentity(updated);
    }

    mController.DeleteUnusedFilterValues(false);
    mController.UpdateSmartFilledControllers(true);
    if (playlist != nullptr)
        playlist->SaveToFile();
    mController.DeleteUnusedFilterValues(true);
    if (auto* browser = findParentComponentOfClass<PresetBrowser>()) {
        if (several) {
            // The rows stay selected: the viewer keeps showing what they now hold.
            const std::vector<int> rows = mResultList->GetSelection();
            mController.RefreshResults(true, false);
            browser->FillResultRows();
            mResultList->SetSelectedRows(rows, false);
        } else {
            browser->RefreshResults();
        }
    } else {
        // A viewer outside a preset browser has no result rows to fill here, so just the
        // controller is refreshed.
        mController.RefreshResults(true, !several);
    }
    // The model still holds the values from before the edit, so it is loaded again from the
    // selected rows.
    if (several)
        mModel.LoadSelection(mResultList->GetSelection());
    mPresetManager.NotifyCurrentPresetChanged();
    GiveFocusToResultList();
}

// ---- Deleting ----------------------------------------------------------------------------------------

void PresetInfoViewer::DeletePresetsWithConfirmation(int value)
{
    if (mResultList == nullptr || value == 0 || mMessagePopup == nullptr)
        return;
    // Edit mode is left without ApplyChanges, so what was typed is not written before the
    // deletion.
    if (mEditMode) {
        DisplayInfo();
        SetEditMode(false);
    }
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Delete Presets");
    if (!CanEdit()) {
        mMessagePopup->SetMessage("You are not allowed to delete the selected presets");
        mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
        mMessagePopup->Show({});
        mMessagePopup->toFront(false);
        return;
    }
    const std::size_t count = mModel.GetShownCount();
    if (count == 0)
        return;
    mMessagePopup->SetMessage("Are you sure you want to delete " + std::to_string(count) +
                              (count == 1 ? " preset ?" : " presets ?"));
    // The callback captures this viewer, which has to exist when Ok is pressed. It reads the keys
    // at that moment, so what is deleted is the selection at the time of the confirmation.
    mMessagePopup->SetButton(0, "Ok", [this] { return DeletePresetsConfirmed(); }, true);
    mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
    mMessagePopup->Show({});
    mMessagePopup->toFront(false);
}

bool PresetInfoViewer::DeletePresetsConfirmed()
{
    WrapperLib::PlaylistController* playlist = mController.FindPlaylistController();
    // When the current playlist item has a file, just that entry is removed, and the presets
    // selected in the browser are not touched.
    const std::string entryPath = playlist != nullptr ? playlist->GetCurrentItem().mFilePath : std::string();
    if (!entryPath.empty()) {
        playlist->RemovePresetsFromDatabase({entryPath});
        mController.DeleteUnusedFilterValues(true);
        return true;
    }
    // The keys are copied so that the loop does not depend on the model while presets are being
    // deleted.
    const std::vector<std::string> keys = mModel.GetSummary().mKeys;
    for (const std::string& key : keys)
        if (!key.empty())
            mController.DeletePreset(key, mController.GetPresetFilePath(key));
    mController.DeleteUnusedFilterValues(true);
    mController.UpdateSmartFilledControllers(true);
    if (auto* browser = findParentComponentOfClass<PresetBrowser>())
        browser->RefreshResults();
    else
        mController.RefreshResults(true, true);
    // Comes after the refresh, so row 0 belongs to the new results and not to a deleted preset.
    mController.LoadResultRow(0);
    return true;
}

// ---- Save slots and shortcuts -----------------------------------------------------------------------

void PresetInfoViewer::SavePreset(int value)
{
    if (value == 0)
        return;
    // Outside edit mode the save runs straight away. In edit mode the edit has to go through
    // first, so that the save works on the updated preset.
    if (mEditMode && !ApplyChanges())
        return;
    mSave();
}

void PresetInfoViewer::MoveToNextPreset(bool fromKey)
{
    // The row after the highlighted one, loaded by the controller's load timer.
    mController.PeekPreset(1);
    // Both callers go through the load timer: the key waits 1000 ms, the slot 10 ms.
    mController.LoadHighlightedPreset(fromKey ? kNextPresetKeyDelayMs : kSaveAndNextDelayMs);
}

bool PresetInfoViewer::keyPressed(const juce::KeyPress& key)
{
    // Visible, in an open browser (whether or not a window shows the editor yet).
    bool visible = true;
    // The walk goes up through the parents and ends at the PresetBrowser, which is still tested. A
    // hidden panel on the way turns the shortcuts off, while whatever lies above the browser is
    // not asked.
    for (const juce::Component* c = this; c != nullptr && visible; c = c->getParentComponent()) {
        visible = c->isVisible();
        if (dynamic_cast<const PresetBrowser*>(c) != nullptr)
            break;
    }
    if (!mController.IsSoundDesignMode() || !visible)
        return false;
    // The comparison is with the lower-case character, so 'Q' is not handled. Returning false lets
    // JUCE offer the key to the parent component.
    const juce::juce_wchar c = key.getTextCharacter();
    if (c == 'q') {
        // Enters edit mode when editing is allowed and leaves it when it is not; pressing the key
        // again in edit mode changes nothing.
        const bool editable = CanEdit();
        if (editable != mEditMode)
            SetEditMode(editable);
        if (mPackSelector != nullptr && mPackSelector->GetTextBox() != nullptr)
            mPackSelector->GetTextBox()->OnFocusChange(false);
        return true;
    }
    if (c == 'z') {
        // The result is not looked at: edit mode ends after a refused edit too, and the key counts
        // as handled either way.
        ApplyChanges();
        if (mEditMode || CanEdit())
            SetEditMode(false);
        return true;
    }
    if (c == 'd') {
        MoveToNextPreset(true);
        return true;
    }
    return false;
}

} // namespace Kestova::JuceKestovaLib
