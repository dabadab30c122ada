// The preset info viewer: its children, what it shows and when its editors take input.

#include "jucekestovalib/src/PresetBrowserViews/PresetInfoViewer.h"

#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetInfoEditRules.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The categories of the three characteristics sets, with the sets' names.
constexpr std::pair<const char*, const char*> kCharacteristicsSets[] = {
    {"Styles", "Characteristics Set Styles"},
    {"Genres", "Characteristics Set Genres"},
    {"Characteristics", "Characteristics Set Characteristics"},
};

// Counts only the list's first GetActiveCount() items, so entries of GetItems() past that number
// don't match.
bool Offers(const SimpleFilledComponent& list, const std::string& value)
{
    for (std::size_t i = 0; i < list.GetActiveCount(); ++i)
        if (list.GetItems()[i]->GetText() == value)
            return true;
    return false;
}

// The items' faces follow their selection (a chosen value in the active colour).
void Restyle(SimpleFilledComponent& list)
{
    for (std::size_t i = 0; i < list.GetActiveCount(); ++i)
        list.UpdateItem(i);
}

// Replaces the whole selection by item text. The restyle has to come second, because the faces are
// drawn from the new selection.
void Select(SimpleFilledComponent& list, const std::vector<std::string>& values)
{
    list.SetSelectedNames(values, false);
    Restyle(list);
}

// Goes through the whole list without stopping at the first match, so two items with the same text
// switch together. A value the list doesn't hold changes nothing.
void SetItemSelected(SimpleFilledComponent& list, const std::string& value, bool on)
{
    for (std::size_t i = 0; i < list.GetActiveCount(); ++i)
        if (list.GetItems()[i]->GetText() == value) {
            list.GetItems()[i]->SetToggleState(on);
            list.UpdateItem(i);
        }
}

// Makes the list hold just these values, all selected. The views beside the name fields work this
// way: a value that is no longer chosen disappears instead of staying as an unselected item.
void ShowSelected(SimpleFilledComponent& list, const std::vector<std::string>& values)
{
    list.SetNames(values, false, true);
    Select(list, values);
}

// Accepts null, because DisplayInfo passes the editor pointers as they are and
// onSmartComponentDeleted may have cleared them.
void Relayout(JuceKestovaLib::TextBox* box)
{
    if (box == nullptr)
        return;
    box->UpdateLayout();
    box->repaint();
}

} // namespace

std::unique_ptr<SmartComponent> PresetInfoViewer::Create(XmlNode* element, const std::string& name,
                                                         BuilderContext& context,
                                                         WrapperLib::IPresetManager* presetManager)
{
    // The returned controller isn't kept here. The call has to come before the next line, which
    // dereferences the pointer.
    RequireBrowserController(presetManager);
    auto viewer = std::make_unique<PresetInfoViewer>(name, *presetManager);
    // The style's own name can only come from the element, hence the null style in this lookup.
    // The node found then serves as second source for the attribute below.
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    // With the attribute in neither the element nor the style, mEditableCharacteristics keeps its
    // default of true.
    if (const XmlAttribute* at = FindAttribute("editable-characteristics", element, style))
        viewer->SetEditableCharacteristics(
            xml_tools::GetBoolAttribute(at, xml_tools::NodeName(element), context.mConstants));
    return viewer;
}

// The model is built from mController, so the header has to declare mController before mModel:
// members are initialised in declaration order, not in the order written here.
PresetInfoViewer::PresetInfoViewer(const std::string& name, WrapperLib::IPresetManager& presetManager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mController(RequireBrowserController(&presetManager)), mModel(mController, presetManager)
{
    // These signal names, and the slot names and signatures below, are repeated in
    // PresetInfoViewerFrame. A name added or changed here has to be changed there too, or a
    // screen's connections won't hold in both.
    RegisterSignal("SaveAs", &mSaveAs);
    RegisterSignal("Save", &mSave);
    RegisterSignal("DisableEdit", &mDisableEdit);
    RegisterSignal("ShowHideFavorite", &mShowHideFavorite);
    // On/off arguments travel as int in these slots; the handlers take any value above 0 as on.
    RegisterSlot<void(int)>("SetPresetFavorite", [this](int value) { SetFavorite(value); });
    RegisterSlot<void(const std::string&, int)>("AddOrRemoveCharacteristicsView",
                                                [this](const std::string& v, int on) { AddOrRemoveCharacteristicsView(v, on); });
    RegisterSlot<void(const std::string&, int)>("AddOrRemoveCharacteristicsSet",
                                                [this](const std::string& v, int on) { AddOrRemoveCharacteristicsSet(v, on); });
    RegisterSlot<void(const std::string&, int)>("AddOrRemoveTagsView",
                                                [this](const std::string& v, int on) { AddOrRemoveTagsView(v, on); });
    RegisterSlot<void(const std::string&, int)>("AddOrRemoveTagsSet",
                                                [this](const std::string& v, int on) { AddOrRemoveTagsSet(v, on); });
    RegisterSlot<void()>("UpdateInfo", [this] { UpdateInfo(); });
    // Both arguments are ignored: whatever the event was, the panel reads its contents again from
    // the result list or the loaded preset.
    RegisterSlot<void(const std::string&, int)>("component-event", [this](const std::string&, int) { UpdateInfo(); });
    RegisterSlot<void(int)>("SavePreset", [this](int value) { SavePreset(value); });
    RegisterSlot<void(int)>("delete-preset", [this](int value) { DeletePresetsWithConfirmation(value); });
    RegisterSlot<void()>("SaveAndLoadNextPreset", [this] {
        ApplyChanges();
        MoveToNextPreset(false);
    });
    // The characteristics editor's closing applies its choices (the text fields apply theirs on
    // Return or when they lose the focus).
    RegisterSlot<void()>("ApplyChanges", [this] { ApplyChanges(); });
    setWantsKeyboardFocus(true);
    // Paired with RemoveListener in the destructor; the manager would otherwise go on calling a
    // destroyed viewer.
    mPresetManager.AddListener(this);
}

PresetInfoViewer::~PresetInfoViewer()
{
    // The slots' lambdas capture this, so the connections end before anything else is taken down.
    ExpireSlotConnections();
    mPresetManager.RemoveListener(this);
    // Covers the children that were given this viewer as listener in FindTextEditor, FindSelector
    // and UpdateAfterChildrenLoading. A child added there needs an entry here as well. Pointers of
    // children deleted earlier were set to null by onSmartComponentDeleted and are skipped.
    for (SmartComponent* child : {static_cast<SmartComponent*>(mNameEditor), static_cast<SmartComponent*>(mDesignerEditor),
                                  static_cast<SmartComponent*>(mCommentsEditor), static_cast<SmartComponent*>(mTypeSelector),
                                  static_cast<SmartComponent*>(mPackSelector), static_cast<SmartComponent*>(mFavoriteButton),
                                  static_cast<SmartComponent*>(mDeleteButton)})
        if (child != nullptr)
            child->RemoveListener(this);
}

// ---- Children --------------------------------------------------------------------------------------

JuceKestovaLib::TextBox* PresetInfoViewer::FindTextEditor(const std::string& name, PresetTextField field)
{
    // A missing child and a child of another type both give null here, so both end in the same
    // exception.
    auto* box = dynamic_cast<JuceKestovaLib::TextBox*>(GetChild(name, true));
    if (box == nullptr)
        throw std::runtime_error("Mandatory component " + name + " not found");
    // The field kind decides the maximum length and the allowed characters, which keeps the limits
    // in GetTypedTextRule instead of in each editor's setup.
    const TypedTextRule rule = GetTypedTextRule(field);
    box->SetInputRestriction(static_cast<int>(rule.mMaxLength), rule.mAllowed);
    box->SetEditable(true);
    box->repaint();
    box->AddListener(this);
    return box;
}

BrowserCombobox* PresetInfoViewer::FindSelector(const std::string& name, PresetTextField field)
{
    auto* selector = dynamic_cast<BrowserCombobox*>(GetChild(name, true));
    if (selector == nullptr)
        throw std::runtime_error("Mandatory component " + name + " not found");
    // A selector may come without a text box; then there is nothing to type into and no rule to
    // set.
    if (JuceKestovaLib::TextBox* box = selector->GetTextBox()) {
        const TypedTextRule rule = GetTypedTextRule(field);
        box->SetInputRestriction(static_cast<int>(rule.mMaxLength), rule.mAllowed);
    }
    selector->AddListener(this);
    // Stays disabled until RefreshEditState has found out whether the shown presets may be edited.
    selector->setEnabled(false);
    return selector;
}

void PresetInfoViewer::UpdateAfterChildrenLoading()
{
    // Two kinds of list work together: a view holds only the values the shown presets have, while
    // a set holds the values on offer with those same ones selected. The characteristics view is
    // required; the tag lists may be absent, so the code using them checks for null.
    mCharacteristicsView = dynamic_cast<SmartFilledComponent*>(GetChild("preset_viewer_characteristics", true));
    if (mCharacteristicsView == nullptr)
        throw std::runtime_error("Mandatory component preset_viewer_characteristics for the characteristics not found");
    mTagsView = dynamic_cast<SmartFilledComponent*>(GetChild("preset_viewer_tags", true));
    if (mTagsView == nullptr)
        CLog::LogMessage("gui", LOG_NOTICE, "Component preset_viewer_tags not found. Tags will not be displayed.");
    // The tags set may also lie outside the panel, beside the characteristics sets (looked for
    // once the whole GUI is built).
    mTagsSet = dynamic_cast<SmartFilledComponent*>(GetChild("Tags Set", true));
    mCommentsEditor = FindTextEditor("Preset Comments Editor", PresetTextField::Comment);
    mNameEditor = FindTextEditor("Preset Name Editor", PresetTextField::PresetName);
    mDesignerEditor = FindTextEditor("Preset Sound Designer Editor", PresetTextField::SoundDesigner);
    mTypeSelector = FindSelector("Preset Type Selector", PresetTextField::Type);
    mPackSelector = FindSelector("Preset Pack Selector", PresetTextField::Pack);
    mFavoriteButton = dynamic_cast<Button*>(GetChild("Preset Favorite Selector", true));
    if (mFavoriteButton == nullptr)
        throw std::runtime_error("Mandatory component Preset Favorite Selector for the favorite button not found");
    mFavoriteButton->setEnabled(true);
    mFavoriteButton->AddListener(this);
    // Only for a set found inside the panel. One found later in the whole GUI gets its rules in
    // InitAfterAllGUILoaded.
    if (mTagsSet != nullptr)
        mTagsSet->SetNameEditingRules();
    mPlaylistTitle = GetChild("Preset Playlist Title", true);
    // A delete button of the panel's own, when the GUI gives it one: each click asks again.
    mDeleteButton = dynamic_cast<Button*>(GetChild("Preset Info Delete", true));
    if (mDeleteButton != nullptr) {
        mDeleteButton->SetLatching(false);
        mDeleteButton->AddListener(this);
    }
}

void PresetInfoViewer::InitAfterAllGUILoaded()
{
    // The search starts at the top-level component, because the popup, the sets and the result
    // list may lie outside this panel. The viewer must already be attached to its window when this
    // runs.
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    mMessagePopup = root != nullptr ? dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true)) : nullptr;
    // A null root leaves the popup null as well, so past this check root can be used without
    // another test.
    if (mMessagePopup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
    // Emptied first so that a second call doesn't enter each set twice.
    mCharacteristicsSets.clear();
    for (const auto& [category, name] : kCharacteristicsSets) {
        auto* set = dynamic_cast<SmartFilledComponent*>(root->GetChild(name, true));
        if (set == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + name + " for the characteristics not found");
        set->SetNameEditingRules();
        // The category is kept beside its set because RefreshCharacteristicsSets looks up the
        // offered values by it.
        mCharacteristicsSets.emplace_back(category, set);
    }
    if (mTagsSet == nullptr) {
        mTagsSet = dynamic_cast<SmartFilledComponent*>(root->GetChild("Tags Set", true));
        if (mTagsSet != nullptr)
            mTagsSet->SetNameEditingRules();
        else
            CLog::LogMessage("gui", LOG_NOTICE, "Component Tags Set not found. Tags will not be displayed.");
    }
    // May stay null. SelectedRowCount then gives 0 and UpdateInfo returns without loading
    // anything.
    mResultList = dynamic_cast<PresetBrowserResultList*>(root->GetChild("PRL Body", true));
    UpdateInfo();
    // Needed besides UpdateInfo, which returns early when there is no result list; the editors
    // still have to get their enabled state.
    RefreshEditState();
}

// Clears the pointer to a child that is going away, which is what the null checks in the display,
// refresh and destructor code rely on.
void PresetInfoViewer::onSmartComponentDeleted(SmartComponent* component)
{
    for (auto** child : {reinterpret_cast<SmartComponent**>(&mNameEditor), reinterpret_cast<SmartComponent**>(&mDesignerEditor),
                         reinterpret_cast<SmartComponent**>(&mCommentsEditor)})
        if (*child == component)
            *child = nullptr;
    if (component == static_cast<SmartComponent*>(mTypeSelector))
        mTypeSelector = nullptr;
    if (component == static_cast<SmartComponent*>(mPackSelector))
        mPackSelector = nullptr;
    if (component == static_cast<SmartComponent*>(mFavoriteButton))
        mFavoriteButton = nullptr;
    if (component == static_cast<SmartComponent*>(mDeleteButton))
        mDeleteButton = nullptr;
}

PresetBrowserResultList* PresetInfoViewer::GetResultList()
{
    return mResultList;
}

std::size_t PresetInfoViewer::SelectedRowCount()
{
    // Without a result list the count is 0, so the callers' test for more than one row takes the
    // path of the single loaded preset.
    return mResultList != nullptr ? mResultList->GetSelection().size() : 0;
}

// ---- What is shown -----------------------------------------------------------------------------------

void PresetInfoViewer::UpdateInfo()
{
    RequireBrowserController(&mPresetManager);
    if (mResultList == nullptr || mNameEditor == nullptr)
        return;
    using F = PresetSelectionInfo;
    // Two or more rows show what the selected presets have in common. With one row or none the
    // loaded preset is shown, even if the selected row is a different one.
    if (SelectedRowCount() > 1) {
        mModel.LoadSelection(mResultList->GetSelection());
    } else {
        const PresetDataId& id = mPresetManager.GetCurrentPresetId();
        PresetSelectionInfo summary;
        summary.Set(F::kName, id.mName);
        std::int32_t instrument = id.mInstrumentId;
        // For these three instrument ids, in a mode other than 1, the first part's id stands in,
        // but only if both parts are set. With id 50 and mode 0, parts 3 and 4 give 3, while parts
        // 3 and 0 give 0. In mode 1 the id stays 50.
        if ((instrument == 1 || instrument == 50 || instrument == 60) && id.mMode != 1)
            instrument = id.mInstrumentPart1 != 0 && id.mInstrumentPart2 != 0 ? id.mInstrumentPart1 : 0;
        summary.Set(F::kInstrumentKey, std::to_string(instrument));
        if (WrapperLib::PlaylistController* playlist = mController.FindPlaylistController()) {
            const auto entry = playlist->GetCurrentItem();
            // The playlist's current item counts only if it has the loaded preset's name; a preset
            // loaded from elsewhere doesn't get the entry's path. The path matters further down,
            // where a non-empty one marks the summary as hidden.
            if (!entry.mFilePath.empty() && entry.mName == id.mName) {
                summary.Set(F::kFilePath, entry.mFilePath);
                if (mPlaylistTitle != nullptr) {
                    const auto names = playlist->GetCurrentItemNames();
                    mPlaylistTitle->SetText(names.first + ": " + names.second);
                }
            }
        }
        summary.Set(F::kComment, id.mComment);
        summary.Set(F::kTypeName, id.mType);
        // Type, subtype and pack are stored as name and key: DisplayInfo shows the names but tests
        // the keys to find out whether the presets differ.
        summary.Set(F::kTypeKey, mController.GetTypeKey(id.mType));
        summary.Set(F::kSubtypeName, id.mSubtype);
        summary.Set(F::kSubtypeKey, mModel.GetSubtypeKey(id.mSubtype, id.mType));
        summary.Set(F::kPackName, id.mPackName);
        summary.Set(F::kPackKey, mModel.GetPackKey(id.mPackName, id.mIsFactory || mController.IsSoundDesignMode()));
        summary.Set(F::kFavorite, id.mIsFavorite ? "1" : "0");
        summary.Set(F::kSoundDesigner, id.mSoundDesigner);
        summary.mFactory = id.mIsFactory;
        // A song's copy is a row hidden from the browser, whatever the loaded identity says.
        summary.mHidden = id.mHideInBrowser != 0 || !summary.Get(F::kFilePath).empty();
        summary.mCharacteristics = id.mCharacteristics;
        // Hands the summary to the model. DisplayInfo and CanEdit read it back through GetSummary,
        // so both have to run after this.
        mModel.LoadCurrentPresetKey(summary);
    }
    DisplayInfo();
    // Judged on the summary just loaded, not on the one shown before.
    const bool editable = CanEdit();
    if (editable != mEditMode) {
        mEditMode = editable;
        RefreshEditState();
    }
    // Runs even when the mode is unchanged: the enabled state also depends on IsModified, which
    // mEditMode doesn't reflect, and the tag and characteristics lists need the new preset's
    // values.
    RefreshEditState();
}

void PresetInfoViewer::DisplayInfo()
{
    using F = PresetSelectionInfo;
    const PresetSelectionInfo& summary = mModel.GetSummary();
    // The hint is meant for boxes without text and is set only for two or more keys. A single
    // preset with no comment must not read "Multiple Selection", so its hint is emptied.
    const std::string hint = summary.mKeys.size() < 2 ? std::string() : std::string(kMultipleSelection);
    for (JuceKestovaLib::TextBox* box : {mNameEditor, mDesignerEditor, mCommentsEditor})
        if (box != nullptr)
            box->SetEmptyText(hint);
    for (BrowserCombobox* selector : {mTypeSelector, mPackSelector})
        if (selector != nullptr && selector->GetTextBox() != nullptr)
            selector->GetTextBox()->SetEmptyText(hint);
    if (mNameEditor != nullptr)
        mNameEditor->SetText(summary.Get(F::kName));
    if (mDesignerEditor != nullptr)
        mDesignerEditor->SetText(summary.Get(F::kSoundDesigner));
    if (mCommentsEditor != nullptr)
        mCommentsEditor->SetText(summary.Get(F::kComment));
    for (JuceKestovaLib::TextBox* box : {mNameEditor, mDesignerEditor, mCommentsEditor})
        Relayout(box);
    // Fills the view but leaves it disabled. When UpdateInfo is the caller, the RefreshEditState
    // that follows enables it again if editing is allowed.
    RefreshCharacteristicsView(false);
    if (mTypeSelector != nullptr) {
        // A difference in either key blanks both the text and the parent type, so no subtype is
        // shown under a type that only some of the presets have.
        if (summary.IsMixed(F::kTypeKey) || summary.IsMixed(F::kSubtypeKey)) {
            mTypeSelector->SetText("");
            mTypeSelector->SetParentType("");
        } else {
            const std::string& subtype = summary.Get(F::kSubtypeName);
            // The subtype wins over the type. Type "Bass" with subtype "Slap" shows "Slap" under
            // the parent "Bass"; with an empty subtype it shows "Bass".
            mTypeSelector->SetText(subtype.empty() ? summary.Get(F::kTypeName) : subtype);
            mTypeSelector->SetParentType(summary.Get(F::kTypeName));
        }
    }
    if (mPackSelector != nullptr)
        mPackSelector->SetText(summary.IsMixed(F::kPackKey) ? std::string() : summary.Get(F::kPackName));
    // Only the exact text "1" lights the button; "0", an empty value or anything else shows it
    // off.
    if (mFavoriteButton != nullptr)
        mFavoriteButton->SetToggleState(summary.Get(F::kFavorite) == "1");
}

// Needs exactly one key: a hidden preset within a larger selection doesn't count as a song's copy.
bool PresetInfoViewer::IsSongCopyShown() const
{
    const PresetSelectionInfo& summary = mModel.GetSummary();
    return summary.mKeys.size() == 1 && summary.mHidden;
}

bool PresetInfoViewer::CanEdit() const
{
    const bool soundDesign = mController.IsSoundDesignMode();
    const PresetSelectionInfo& summary = mModel.GetSummary();
    // For several presets the summary's factory flag decides, since the loaded preset need not be
    // among them.
    if (summary.mKeys.size() >= 2 && summary.mFactory && !soundDesign)
        return false;
    // Nothing to edit while no stored preset is shown (no preset loaded, or one without a row).
    if (summary.mKeys.empty() || (summary.mKeys.size() == 1 && summary.mKeys.front().empty()))
        return false;
    // Comes after the test for empty keys, so sound-design mode doesn't open the editors either
    // when no stored preset is shown.
    if (soundDesign || summary.mKeys.size() >= 2)
        return true;
    const PresetDataId& id = mPresetManager.GetCurrentPresetId();
    // A factory preset is closed to edits unless the one shown is a song's copy. Factory and not a
    // copy gives false; factory and a copy gives true; a user preset gives true either way.
    return !(id.mIsFactory && !IsSongCopyShown());
}

// mEditMode is what IsInEditMode reports. RefreshEditState works out the enabled state from
// CanEdit and doesn't read this flag, so setting it doesn't open the editors by itself.
void PresetInfoViewer::SetEditMode(bool on)
{
    mEditMode = on;
    RefreshEditState();
}

void PresetInfoViewer::RefreshEditState()
{
    const bool several = mModel.GetShownCount() >= 2;
    // A preset with unsaved changes locks the fields as well, whatever CanEdit says.
    const bool editable = CanEdit() && !mPresetManager.IsModified();
    for (SmartComponent* child : {static_cast<SmartComponent*>(mNameEditor), static_cast<SmartComponent*>(mCommentsEditor),
                                  static_cast<SmartComponent*>(mTypeSelector), static_cast<SmartComponent*>(mPackSelector),
                                  static_cast<SmartComponent*>(mDesignerEditor),
                                  static_cast<SmartComponent*>(mCharacteristicsView), static_cast<SmartComponent*>(mTagsView)})
        if (child != nullptr)
            child->setEnabled(editable);
    if (!editable) {
        RefreshCharacteristicsView(false);
        RefreshCharacteristicsSets(false);
        RefreshTagsView(false);
        RefreshTagsSet(false);
        // Sent on each refresh that ends up not editable, not just on the change, so receivers
        // have to cope with repeats.
        mDisableEdit();
    } else {
        if (mNameEditor != nullptr) {
            const TypedTextRule rule = GetTypedTextRule(PresetTextField::PresetName);
            // Puts the plain rule back, since OnCurrentPresetIdChanged may have set the one that
            // leaves room for the modified mark.
            mNameEditor->SetInputRestriction(static_cast<int>(rule.mMaxLength), rule.mAllowed);
            // Must follow the loop above, which enabled the field along with the others. A single
            // name can't be given to several presets, so it is closed for two or more.
            mNameEditor->setEnabled(!several);
        }
        RefreshCharacteristicsView(true);
        RefreshCharacteristicsSets(true);
        RefreshTagsView(true);
        RefreshTagsSet(true);
    }
    // Sends 0 while the preset is modified and 1 otherwise.
    mShowHideFavorite(mPresetManager.IsModified() ? 0 : 1);
    // Hides the comment's surrounding component when there is neither a comment to read nor a way
    // to type one. If the editor sits directly in the panel this is skipped, because hiding its
    // parent would hide the whole viewer.
    if (mCommentsEditor != nullptr && mCommentsEditor->getParentComponent() != nullptr &&
        mCommentsEditor->getParentComponent() != this)
        mCommentsEditor->getParentComponent()->setVisible(editable ||
                                                         !mPresetManager.GetCurrentPresetId().mComment.empty());
    // Has to stay after the loop that enables the selectors: a song's copy can be edited, but its
    // pack can't be changed.
    if (IsSongCopyShown() && mPackSelector != nullptr)
        mPackSelector->setEnabled(false);
}

// ---- Characteristics and tags ------------------------------------------------------------------------

void PresetInfoViewer::RefreshCharacteristicsView(bool editable)
{
    if (mCharacteristicsView == nullptr)
        return;
    mCharacteristicsView->setEnabled(editable);
    GroupedTexts characteristics;
    mModel.GetCharacteristics(characteristics);
    std::vector<std::string> values;
    // Flattens the categories into one list and keeps the first of any repeats. Groups {A, B} and
    // {B, C} give A, B, C, so a value filed under two categories appears once.
    for (const auto& [category, list] : characteristics)
        for (const std::string& value : list)
            if (std::find(values.begin(), values.end(), value) == values.end())
                values.push_back(value);
    ShowSelected(*mCharacteristicsView, values);
}

void PresetInfoViewer::RefreshCharacteristicsSets(bool editable)
{
    // The sets are collected in InitAfterAllGUILoaded, so there are none before that.
    if (mCharacteristicsSets.empty())
        return;
    const GroupedTexts offered = mController.GetCharacteristicsByType();
    GroupedTexts shown;
    mModel.GetCharacteristics(shown);
    std::vector<std::string> selected;
    for (const auto& [category, list] : shown)
        selected.insert(selected.end(), list.begin(), list.end());
    for (const auto& [category, set] : mCharacteristicsSets) {
        const auto values = offered.find(category);
        if (values == offered.end())
            continue;
        // A copy, because the "add" entry is appended for display only and must not get among the
        // offered values. It needs both the viewer's setting and presets that may be edited.
        std::vector<std::string> names = values->second;
        if (mEditableCharacteristics && editable)
            names.push_back(set->GetAddElementText());
        set->SetNames(names, false, true);
        // Follows SetNames because it selects among the items just put there. Each set receives
        // the whole selection, not only the part from its own category.
        Select(*set, selected);
        set->setEnabled(editable);
    }
}

void PresetInfoViewer::RefreshTagsView(bool editable)
{
    if (mTagsView == nullptr)
        return;
    mTagsView->setEnabled(editable);
    TextList tags;
    mModel.GetTags(tags);
    // The view lists just the tags of the shown presets; the choice of other tags is in the tags
    // set.
    ShowSelected(*mTagsView, tags);
}

void PresetInfoViewer::RefreshTagsSet(bool editable)
{
    if (mTagsSet == nullptr)
        return;
    // Offers the tags in use anywhere in the model, then selects those of the shown presets.
    // Unlike for characteristics, the "add" entry depends on editable alone.
    TextList tags = mModel.GetAllUsedTags();
    if (editable)
        tags.push_back(mTagsSet->GetAddElementText());
    mTagsSet->SetNames(tags, false, true);
    TextList shown;
    mModel.GetTags(shown);
    Select(*mTagsSet, shown);
}

// Gathers the choices set by set, in the order of mCharacteristicsSets, and leaves out repeats, so
// a value chosen in two sets is returned once.
std::vector<std::string> PresetInfoViewer::SelectedCharacteristicsOfSets() const
{
    std::vector<std::string> values;
    for (const auto& [category, set] : mCharacteristicsSets)
        for (const std::string& value : set->GetSelectedItems())
            if (std::find(values.begin(), values.end(), value) == values.end())
                values.push_back(value);
    return values;
}

// Here the sets lead and the view follows. The view is rebuilt from what the sets have selected,
// so the clicked value stays in it only if a set holds it as selected. The sets themselves are
// only restyled.
void PresetInfoViewer::AddOrRemoveCharacteristicsView(const std::string& value, int on)
{
    if (mCharacteristicsView == nullptr)
        return;
    SetItemSelected(*mCharacteristicsView, value, on > 0);
    ShowSelected(*mCharacteristicsView, SelectedCharacteristicsOfSets());
    for (const auto& [category, set] : mCharacteristicsSets)
        Restyle(*set);
}

// The opposite direction: the view leads and the sets follow. Without a view, switching the value
// in the sets that offer it is all that happens.
void PresetInfoViewer::AddOrRemoveCharacteristicsSet(const std::string& value, int on)
{
    for (const auto& [category, set] : mCharacteristicsSets)
        if (Offers(*set, value))
            SetItemSelected(*set, value, on > 0);
    if (mCharacteristicsView == nullptr)
        return;
    // With a view, its selection overrides the switch made above. If it has only "Warm" selected,
    // items named "Warm" go on in each set and the others go off.
    const std::vector<std::string> chosen = mCharacteristicsView->GetSelectedItems();
    for (const auto& [category, set] : mCharacteristicsSets)
        for (std::size_t i = 0; i < set->GetActiveCount(); ++i) {
            EditableButton* item = set->GetItems()[i];
            item->SetToggleState(std::find(chosen.begin(), chosen.end(), item->GetText()) != chosen.end());
            set->UpdateItem(i);
        }
}

void PresetInfoViewer::AddOrRemoveTagsView(const std::string& tag, int on)
{
    if (mTagsView == nullptr)
        return;
    SetItemSelected(*mTagsView, tag, on > 0);
    // With a tags set the view is rebuilt from the set's selection; without one, the item switched
    // above is the whole result.
    if (mTagsSet != nullptr) {
        ShowSelected(*mTagsView, mTagsSet->GetSelectedItems());
        Restyle(*mTagsSet);
    }
}

void PresetInfoViewer::AddOrRemoveTagsSet(const std::string& tag, int on)
{
    if (mTagsSet == nullptr)
        return;
    SetItemSelected(*mTagsSet, tag, on > 0);
    // Takes over the view's selection in full, replacing the single switch above. Without a view
    // that switch stands.
    if (mTagsView != nullptr)
        Select(*mTagsSet, mTagsView->GetSelectedItems());
}

// ---- Favourite, focus, notifications ------------------------------------------------------------------

void PresetInfoViewer::SetFavorite(int value)
{
    const bool favorite = value > 0;
    // A copy rather than a reference into the model, so a reload of the summary during the call
    // can't change the list being worked on.
    const std::vector<std::string> keys = mModel.GetSummary().mKeys;
    // The rows and then each file; a file that cannot be written takes its key's mark back.
    mController.SetFavorites(keys, favorite);
    // With several rows selected, the loaded preset's identity is left alone, since it need not be
    // one of them.
    if (SelectedRowCount() > 1)
        return;
    // UpdateInfo builds a single preset's summary from the loaded identity. Without the new mark
    // in it, the next refresh would show the old state. The identity is set before the
    // notification, so listeners already read the new value.
    PresetDataId current = mPresetManager.GetCurrentPresetId();
    current.mIsFavorite = favorite;
    mPresetManager.SetCurrentPresetIdentity(current);
    mPresetManager.NotifyCurrentPresetChanged();
}

void PresetInfoViewer::GiveFocusToResultList()
{
    RequireBrowserController(&mPresetManager);
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Moves the focus only if it is on this panel or inside it, so a user typing elsewhere isn't
    // interrupted. The list must also be on screen, because JUCE can't give keyboard focus to a
    // component that isn't showing.
    if (focused != nullptr && (focused == this || isParentOf(focused)) && mResultList != nullptr &&
        mResultList->isShowing())
        mResultList->grabKeyboardFocus();
}

void PresetInfoViewer::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // Reads the toggle state the button has when the click arrives and applies it to the presets,
    // instead of inverting a stored mark.
    if (component != nullptr && component == static_cast<SmartComponent*>(mFavoriteButton) && mFavoriteButton->isEnabled())
        SetFavorite(mFavoriteButton->GetToggleState() ? 1 : 0);
    else if (component != nullptr && component == static_cast<SmartComponent*>(mDeleteButton))
        DeletePresetsWithConfirmation(1);
}

void PresetInfoViewer::onSmartComponentTextEditFinished(SmartComponent*, bool validated)
{
    // Ignores events that arrive while edits are being applied, so ApplyChanges isn't started
    // again from within itself.
    if (mApplying)
        return;
    if (!validated) {
        // The fields take every typed character as their value: Escape shows the stored
        // values again, so a later Return elsewhere never applies what was abandoned.
        DisplayInfo();
        GiveFocusToResultList();
        return;
    }
    ApplyChanges();
    // An edited song's copy counts as a modified preset, and the listeners are told once the flag
    // is set.
    if (IsSongCopyShown()) {
        mPresetManager.SetModified(true);
        mPresetManager.CurrentPresetChanged(0, -1);
    }
}

void PresetInfoViewer::OnCurrentPresetChanged()
{
    // Notifications sent while edits are being applied would otherwise reload the editors from a
    // half-finished change.
    if (!mApplying)
        UpdateInfo();
}

void PresetInfoViewer::OnCurrentPresetIdChanged(const PresetDataId&, std::int32_t, std::int32_t)
{
    // With several rows selected the field belongs to the whole selection, so the loaded preset's
    // name must not replace its text.
    if (mApplying || mNameEditor == nullptr || SelectedRowCount() > 1)
        return;
    // The modified mark may follow a full-length name; a name without it keeps the plain rule, so
    // typing never reaches a 33rd character.
    const std::string& name = mPresetManager.GetCurrentPresetId().mName;
    // "Pad*" gets the rule with room for the mark, "Pad" the plain one. An empty name counts as
    // unmarked, and testing for it first keeps back() from being called on an empty string.
    const bool marked = !name.empty() && name.back() == '*';
    const TypedTextRule rule =
        GetTypedTextRule(marked ? PresetTextField::PresetNameWithModified : PresetTextField::PresetName);
    // The rule goes in before the text, so that a marked name is entered under its own limit and
    // not under the previous name's.
    mNameEditor->SetInputRestriction(static_cast<int>(rule.mMaxLength), rule.mAllowed);
    mNameEditor->SetText(name);
    mNameEditor->repaint();
}

void PresetInfoViewer::ShowMessage(const EditRefusal& refusal)
{
    ShowMessage(refusal.mTitle, refusal.mMessage);
}

void PresetInfoViewer::ShowMessage(const std::string& title, const std::string& message)
{
    // The popup is found only in InitAfterAllGUILoaded; a message raised earlier is dropped.
    if (mMessagePopup == nullptr)
        return;
    // The popup is looked up in the whole GUI and not owned by this panel, so it is reset before
    // its title, text and button are filled in.
    mMessagePopup->Reset();
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
    mMessagePopup->Show({});
    // The false argument brings the popup to the front without moving the keyboard focus to it.
    mMessagePopup->toFront(false);
}

PresetInfoViewerFrame::PresetInfoViewerFrame(const std::string& name) : SmartComponent(name)
{
    // One signal object serves all three names, as the frame never fires it. ShowHideFavorite
    // needs a second one because its signature takes an int.
    for (const char* signal : {"SaveAs", "Save", "DisableEdit"})
        RegisterSignal(signal, &mSilent);
    RegisterSignal("ShowHideFavorite", &mSilentInt);
    // The slots do nothing but keep the viewer's names and signatures; they are grouped by
    // signature because each registration is typed by it.
    for (const char* slot : {"AddOrRemoveCharacteristicsView", "AddOrRemoveCharacteristicsSet", "AddOrRemoveTagsView",
                             "AddOrRemoveTagsSet", "component-event"})
        RegisterSlot<void(const std::string&, int)>(slot, [](const std::string&, int) {});
    for (const char* slot : {"SetPresetFavorite", "SavePreset", "delete-preset"})
        RegisterSlot<void(int)>(slot, [](int) {});
    for (const char* slot : {"UpdateInfo", "SaveAndLoadNextPreset", "ApplyChanges"})
        RegisterSlot<void()>(slot, [] {});
}

PresetInfoViewerFrame::~PresetInfoViewerFrame()
{
    ExpireSlotConnections();
}

} // namespace Kestova::JuceKestovaLib
