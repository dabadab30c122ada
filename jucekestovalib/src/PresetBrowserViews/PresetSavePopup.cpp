// The browser's "Save As" form.

#include "jucekestovalib/src/PresetBrowserViews/PresetSavePopup.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/Preset/PresetNaming.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserCombobox.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <chrono>
#include <locale>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Closes on Escape, darkens the editor under it and opens centred (a click beside the form
// leaves it open: see onSmartComponentClicked).
constexpr std::uint8_t kSavePopupStyle = 27;

// A missing field reads as empty text, which TrySave then reports as not filled in.
std::string TextOf(TextBox* box) { return box != nullptr ? box->GetEditor().getText().toStdString() : std::string(); }
std::string TextOf(BrowserCombobox* chooser) { return chooser != nullptr ? chooser->GetEditorText() : std::string(); }

// Sets the box's own text and the text in its editor, so that both agree. The false stops the
// editor from sending a text change message, so filling the form does not look like typing.
void SetTextOf(TextBox* box, const std::string& text)
{
    if (box == nullptr)
        return;
    box->SetText(text);
    box->GetEditor().setText(juce::String::fromUTF8(text.c_str()), false);
}

// Goes through the chooser's inner text box; a chooser without one is left alone by the overload
// above.
void SetTextOf(BrowserCombobox* chooser, const std::string& text)
{
    if (chooser != nullptr)
        SetTextOf(chooser->GetTextBox(), text);
}

// Empty text is blank too, as all_of is true for an empty range. Only the space character counts:
// a tab makes the text non-blank.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' '; });
}

// Spaces at the front and inside stay: " Warm Pad  " becomes " Warm Pad", and text of spaces alone
// becomes empty.
std::string WithoutTrailingSpaces(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Works byte by byte in the current global locale, which is enough for the comparison with
// "factory"; characters of several UTF-8 bytes are not folded as a unit.
std::string LowerCaseText(const std::string& text)
{
    const std::locale locale;
    std::string lowered = text;
    for (char& c : lowered)
        c = std::tolower(c, locale);
    return lowered;
}

// Wall-clock time since the system clock's epoch, so a later save can carry a smaller value after
// the clock was set back.
std::uint64_t NowSeconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Null both when no such child exists and when the child has another type, so a caller cannot tell
// the two apart.
template <typename T>
T* FindTyped(SmartComponent& parent, const std::string& name)
{
    return dynamic_cast<T*>(parent.GetChild(name, true));
}

} // namespace

// The predefined style is looked up here for the one attribute this class reads itself; without
// that attribute the member keeps its default.
std::unique_ptr<SmartComponent> PresetSavePopup::Create(XmlNode* element, const std::string& name,
                                                        BuilderContext& context, WrapperLib::IPresetManager* manager)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    auto popup = std::make_unique<PresetSavePopup>(name, manager);
    popup->ReadTopLevelAttributes(element, name, context);
    if (const XmlAttribute* a = FindAttribute("editable-characteristics", element, style))
        popup->mEditableCharacteristics = xml_tools::GetBoolAttribute(a, "preset-save-popup", context.mConstants);
    return popup;
}

// The form works in steps. ShowSaveAs stores the identity and the listener and fills the fields,
// but does not call Show itself. OK or Return leads to TrySave, which reports a problem, asks
// about overwriting, or gives the listener the identity that GetPresetDataFromFields reads from
// the fields. The overwrite question answers later through OnOverwriteConfirmed or
// OnOverwriteCanceled.
PresetSavePopup::PresetSavePopup(const std::string& name, WrapperLib::IPresetManager* manager)
    : KTopLevelComponent(name, kSavePopupStyle), mPresetManager(manager)
{
}

PresetSavePopup::~PresetSavePopup()
{
    stopTimer();
    // The fields and buttons are our children: they go after this part of us, and would tell a
    // listener that is no longer one that they went.
    for (SmartComponent* field : {static_cast<SmartComponent*>(mPresetNameEditor), static_cast<SmartComponent*>(mAuthorNameEditor),
                                  static_cast<SmartComponent*>(mPackSelector), static_cast<SmartComponent*>(mTypeSelector),
                                  static_cast<SmartComponent*>(mCommentEditor)})
        if (field != nullptr)
            field->RemoveListener(this);
    for (Button* button : {mCancelButton, mOkButton})
        if (button != nullptr)
            button->RemoveListener(this);
}

// Collects the children by name once they are built. The characteristic lists are optional; the
// remaining ones are required, and the check for them comes before the code that uses their
// pointers without a test.
void PresetSavePopup::UpdateAfterChildrenLoading()
{
    KTopLevelComponent::UpdateAfterChildrenLoading();
    mPresetNameEditor = FindTyped<JuceKestovaLib::TextBox>(*this, "Save Preset Name Editor");
    mAuthorNameEditor = FindTyped<JuceKestovaLib::TextBox>(*this, "Save Author Name Editor");
    mPackSelector = FindTyped<BrowserCombobox>(*this, "Save Pack Selector");
    mTypeSelector = FindTyped<BrowserCombobox>(*this, "Save Type Selector");
    mCommentEditor = FindTyped<JuceKestovaLib::TextBox>(*this, "Save Comment Name Editor");
    mCancelButton = FindTyped<Button>(*this, "Save Buttons Cancel");
    mOkButton = FindTyped<Button>(*this, "Save Buttons Ok");
    // Emptied first so that a repeated call does not enter the lists twice.
    mCharacteristicsViewers.clear();
    // The first of each pair is the set's key in the database's characteristics and in the
    // identity, the second the component's name.
    for (const auto& [set, name] : {std::pair<const char*, const char*>{"Styles", "Save Viewer Characteristics Styles"},
                                    {"Genres", "Save Viewer Characteristics Genres"},
                                    {"Characteristics", "Save Viewer Characteristics Characteristics"}})
        if (auto* list = FindTyped<SmartFilledComponent>(*this, name)) {
            list->SetNameEditingRules();
            mCharacteristicsViewers.emplace_back(set, list);
        }
    mTitle = FindTyped<Button>(*this, "Toolbar_Save_Title");
    // The text boxes inside the two choosers are checked as well, because the input restrictions
    // below go straight to them.
    if (mPresetNameEditor == nullptr || mAuthorNameEditor == nullptr || mPackSelector == nullptr ||
        mTypeSelector == nullptr || mCommentEditor == nullptr || mCancelButton == nullptr || mOkButton == nullptr ||
        mTitle == nullptr || mPackSelector->GetTextBox() == nullptr || mTypeSelector->GetTextBox() == nullptr)
        KESTOVA_THROW("Missing mandatory button in PresetSavePopup");
    // A bank may be typed; the subtype is chosen from the menu, and only a new subtype of a type
    // (" + New") is typed.
    mPackSelector->SetTextEditable(true);
    mTypeSelector->SetTextEditable(false);
    const std::string names(PresetNameCharacters);
    mPresetNameEditor->SetInputRestriction(kNameLength, names);
    mAuthorNameEditor->SetInputRestriction(kAuthorLength, names);
    mPackSelector->GetTextBox()->SetInputRestriction(kBankLength, names);
    mTypeSelector->GetTextBox()->SetInputRestriction(kTypeLength, names);
    // A comment may also hold the separator characters that the other fields refuse.
    mCommentEditor->SetInputRestriction(kCommentLength, names + std::string(PresetNameSeparators));
    // The destructor removes the same five fields and two buttons; a field added to one list
    // belongs in the other.
    for (SmartComponent* field : {static_cast<SmartComponent*>(mPresetNameEditor), static_cast<SmartComponent*>(mAuthorNameEditor),
                                  static_cast<SmartComponent*>(mPackSelector), static_cast<SmartComponent*>(mTypeSelector),
                                  static_cast<SmartComponent*>(mCommentEditor)})
        field->AddListener(this);
    mCancelButton->AddListener(this);
    mOkButton->AddListener(this);
}

// The message popup sits elsewhere in the tree, so it can only be looked up once the whole GUI is
// loaded. Until then mMessagePopup is null, and ShowMessage and AskOverwrite return without doing
// anything.
void PresetSavePopup::InitAfterAllGUILoaded()
{
    SmartComponent* root = GetTreeRoot();
    mMessagePopup = dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true));
    if (mMessagePopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found");
}

// Returns a reference, hence the static empty string for a form without a title.
const std::string& PresetSavePopup::GetTitleText() const
{
    static const std::string none;
    return mTitle != nullptr ? mTitle->GetText() : none;
}

// Fills the form for `identity`. `part` counts from 1, and 0 means the preset as a whole.
void PresetSavePopup::ShowSaveAs(const PresetDataId& identity, SavePopupListener* listener, int part)
{
    WrapperLib::PluginBrowserController& browser = RequireBrowserController(mPresetManager);
    const bool soundDesign = mPresetManager->IsSoundDesignMode();
    // Not owned: the listener has to stay alive as long as the form, or an overwrite question it
    // opened, can still call it.
    mListener = listener;
    // GetPresetDataFromFields starts from this copy, so whatever the form does not show passes
    // unchanged into the saved identity, except the playlist value cleared here.
    mPresetId = identity;
    mPresetId.mPlaylistPreset = 0;
    // The author is whoever saved last (the user, not the maker of the sound they started from);
    // a sound without a type takes the type saved last.
    std::string lastAuthor, lastSubtype, lastType;
    // A stored author of spaces alone counts as none, and the identity's own designer is shown
    // instead.
    const bool hasLastAuthor = mPresetManager->GetStringPreference(kLastAuthorPreference, lastAuthor) && !IsBlank(lastAuthor);
    // The stored subtype is not even read when the identity has one of its own, so an existing
    // type is not replaced by the last one used.
    const bool hasLastType = identity.mSubtype.empty() &&
                             mPresetManager->GetStringPreference(kLastSubtypePreference, lastSubtype) && !IsBlank(lastSubtype);
    if (hasLastType)
        mPresetManager->GetStringPreference(kLastTypePreference, lastType);
    SetTextOf(mAuthorNameEditor, hasLastAuthor ? lastAuthor : identity.mSoundDesigner);

    const TextList banks = browser.GetPackNames(soundDesign ? 2 : 1);
    // Outside sound design mode only user banks are listed. A preset from a listed bank "Night"
    // proposes "Night"; one from "Factory" or from an unlisted bank proposes "User".
    const bool listed = std::find(banks.begin(), banks.end(), identity.mPackName) != banks.end();
    std::string bank = "User";
    if (listed && (identity.mPackName != "Factory" || soundDesign))
        bank = identity.mPackName;
    SetTextOf(mPackSelector, bank);

    std::string title = "Save As";
    // Part names count from 0, so part 2 asks for the name at index 1.
    if (part != 0)
        title = "Save As (" + MakePartName(part - 1, static_cast<unsigned>(identity.mInstrumentId)).second + ")";
    else if (identity.mInstrumentId == 60 && identity.mMode == 1)
        title = "Save As Orvane Preset"; // the multi-instrument host's name
    if (mTitle != nullptr) {
        mTitle->SetText(title);
        mTitle->repaint();
    }
    SetTextOf(mTypeSelector, hasLastType ? lastSubtype : identity.mSubtype);
    // The type chooser's type is the shown subtype's until a choice or a new subtype changes it
    // (and not the one a form opened before left behind).
    if (mTypeSelector != nullptr)
        mTypeSelector->SetParentType(hasLastType ? lastType : identity.mType);
    SetTextOf(mCommentEditor, identity.mComment);
    SetTextOf(mPresetNameEditor, identity.mName);
    // The characteristic lists offer the database's values of their set (and " + " for a new
    // one); the identity's values are selected in whichever list shows them.
    if (!mCharacteristicsViewers.empty()) {
        const GroupedTexts offered = browser.GetCharacteristicsByType();
        // The values of all sets are pooled, so a value is selected even in a list whose set
        // differs from the one it was stored under.
        std::vector<std::string> chosen;
        for (const auto& [set, values] : identity.mCharacteristics)
            chosen.insert(chosen.end(), values.begin(), values.end());
        for (const auto& [set, list] : mCharacteristicsViewers) {
            const auto found = offered.find(set);
            if (found == offered.end())
                continue;
            std::vector<std::string> names = found->second;
            // The extra entry is an action and not a value; GetPresetDataFromFields takes it out
            // again if it is selected.
            if (mEditableCharacteristics)
                names.push_back(list->GetAddElementText());
            list->SetNames(names, false, false);
            list->SetSelectedNames(chosen, true);
        }
    }
    StartNameEditing();
}

// Leaves the fields as they are, which lets OnOverwriteCanceled reopen the form with what the user
// typed.
void PresetSavePopup::Show(const std::string& text)
{
    KTopLevelComponent::Show(text);
    // The name field takes the keys now if the form already shows, else once the timer fires.
    if (isShowing())
        StartNameEditing();
    startTimer(500);
}

void PresetSavePopup::Hide(const std::string& text)
{
    // Stopped first so that a pending callback does not give the keys to a form that has just
    // closed.
    stopTimer();
    KTopLevelComponent::Hide(text);
    // Each Hide calls PopupSaveCancel: on Cancel, before an overwrite question, and after a save
    // that already called PopupSaveOk. A listener cannot take it to mean that nothing was saved.
    // It may also destroy the form, hence the guarded pointer before the members are touched
    // again.
    juce::Component::SafePointer<PresetSavePopup> self(this);
    if (mListener != nullptr)
        mListener->PopupSaveCancel();
    // Typing in the type field is allowed only while a new subtype is entered, so the next opening
    // starts with a field that can only be chosen from.
    if (self != nullptr && mTypeSelector != nullptr)
        mTypeSelector->SetTextEditable(false);
}

void PresetSavePopup::timerCallback()
{
    // Makes the timer a single shot; a JUCE timer would otherwise repeat every 500 ms and keep
    // moving the caret in the name field.
    stopTimer();
    // The name field takes the keys once the form shows, unless a click already gave them to
    // another of its fields: typing then goes on where the user put it.
    if (juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && isParentOf(focused) && mPresetNameEditor != nullptr && focused != mPresetNameEditor &&
        !mPresetNameEditor->isParentOf(focused))
        return;
    StartNameEditing();
}

// Puts the caret behind the existing name, so that typing extends it.
void PresetSavePopup::StartNameEditing()
{
    if (mPresetNameEditor == nullptr)
        return;
    mPresetNameEditor->OnFocusChange(true);
    juce::TextEditor& editor = mPresetNameEditor->GetEditor();
    editor.moveCaretToEnd();
}

void PresetSavePopup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mCancelButton)
        Hide("");
    else if (component == mOkButton)
        TrySave();
    // A click on the dimmed editor around the form leaves it open.
}

// Return in the bank or type chooser does not save.
void PresetSavePopup::onSmartComponentReturnPressed(SmartComponent* component)
{
    if (component == mPresetNameEditor || component == mAuthorNameEditor || component == mCommentEditor)
        TrySave();
}

// The same popup also asks the overwrite questions, so it is reset before it gets its new title
// and text.
void PresetSavePopup::ShowMessage(const std::string& prefix, const std::string& title, const std::string& text)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(prefix + text);
    mMessagePopup->Show("");
}

// Builds the identity to save from the stored one and the current field texts. It can also set the
// type chooser's parent type, so it is more than a read. TrySave and both overwrite answers call
// it afresh, which works because hiding the form leaves its texts in place.
PresetDataId PresetSavePopup::GetPresetDataFromFields()
{
    PresetDataId data = mPresetId;
    data.mName = WithoutTrailingSpaces(TextOf(mPresetNameEditor));
    data.mSoundDesigner = WithoutTrailingSpaces(TextOf(mAuthorNameEditor));
    data.mPackName = WithoutTrailingSpaces(TextOf(mPackSelector));
    data.mSubtype = WithoutTrailingSpaces(TextOf(mTypeSelector));
    // The type chooser's text is the subtype and its current type the type; without one, the
    // type that lists the subtype, else "Custom".
    data.mType = mTypeSelector != nullptr ? mTypeSelector->GetCurrentType() : std::string();
    if (data.mType.empty()) {
        // If the typed subtype is listed under a type, that type is used and also handed to the
        // chooser, so that the chooser and the saved data agree. An unlisted subtype is saved
        // under "Custom", and the chooser stays as it was.
        const auto [type, found] = FindTypeOfSubtype(data.mSubtype);
        data.mType = found ? type : "Custom";
        if (found && mTypeSelector != nullptr)
            mTypeSelector->SetParentType(type);
    }
    // Unlike the four names above, the comment keeps its trailing spaces.
    data.mComment = TextOf(mCommentEditor);
    data.mCharacteristics = mPresetId.mCharacteristics;
    // With its lists the form says the characteristics; without them the sound keeps its own.
    if (!mCharacteristicsViewers.empty()) {
        // Cleared before filling, so a set that has no list on the form is dropped from the saved
        // identity.
        data.mCharacteristics.clear();
        for (const auto& [set, list] : mCharacteristicsViewers) {
            std::vector<std::string> selected = list->GetSelectedItems();
            // The "add" entry can be among the selected items but must not be stored as a
            // characteristic.
            selected.erase(std::remove(selected.begin(), selected.end(), list->GetAddElementText()), selected.end());
            data.mCharacteristics[set] = std::move(selected);
        }
    }
    data.mTimeLastSave = NowSeconds();
    if (mPresetManager != nullptr && mPresetManager->IsSoundDesignMode()) {
        LogNotice("preset", "Sound Design Mode : save into Factory\n");
        data.mIsFactory = true;
    } else {
        data.mIsFactory = false;
        // The origin is noted only when a factory preset becomes a user preset. Saving a user
        // preset again keeps the origin already in the stored identity, so it still points at the
        // factory sound.
        if (mPresetId.mIsFactory) {
            data.mOriginalPackName = mPresetId.mPackName;
            data.mOriginalPresetName = mPresetId.mName;
        }
    }
    return data;
}

// Checks from cheap to costly: empty fields, the reserved bank name, valid file names, then the
// database and the disk. The form stays open on any refusal and closes only for an overwrite
// question or a finished save.
void PresetSavePopup::TrySave()
{
    const std::string name = TextOf(mPresetNameEditor);
    const std::string author = TextOf(mAuthorNameEditor);
    const std::string bank = TextOf(mPackSelector);
    const std::string subtype = TextOf(mTypeSelector);
    // Every empty field is named in one message; the form stays open under it.
    std::vector<std::string> missing;
    for (const auto& [text, field] : {std::pair{&name, "Preset Name"}, std::pair{&author, "Author"},
                                      std::pair{&bank, "Bank"}, std::pair{&subtype, "Type"}})
        if (IsBlank(*text))
            missing.push_back(field);
    if (!missing.empty())
        return ShowMessage("", "Missing information", MissingFieldsText(missing));
    const bool soundDesign = mPresetManager != nullptr && mPresetManager->IsSoundDesignMode();
    // Compared in lower case, so "FACTORY" is refused like "Factory". In sound design mode the
    // bank is allowed, since saves go to the factory side there.
    if (!soundDesign && LowerCaseText(bank) == "factory")
        return ShowMessage("", "Reserved bank name", bank + " is a reserved bank name");
    WrapperLib::PluginBrowserController& browser = RequireBrowserController(mPresetManager);
    if (!IsValidFileName(bank))
        return ShowMessage("", "Action canceled", "This bank name is not allowed");
    if (!IsValidFileName(name))
        return ShowMessage("", "Action canceled", "This preset name is not allowed");

    const PresetDataId data = GetPresetDataFromFields();
    // Two views of the same target: the path the database knows for this identity, and whether a
    // file is on disk. With "Warm Pad" stored and "warm pad" typed, a file system that ignores
    // case finds the file while the database has no match, and the save is refused.
    const bool match = !browser.FindPresetFilePath(data, true).empty();
    if (mPresetManager->PresetFileExists(data) && !match) {
        // A name or bank that differs from a stored one only in letter case.
        if (mMessagePopup != nullptr) {
            mMessagePopup->Reset();
            mMessagePopup->SetTitle("Overwriting (Case-Sensitive)");
            mMessagePopup->SetMessage("You are trying to update to an existing preset.\nOperation not permitted.");
            mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
            mMessagePopup->Show("");
        }
        return;
    }
    // Has to come before the general overwrite case, which would also take this one but with the
    // milder text.
    if (soundDesign && !mPresetId.mIsFactory && match) {
        Hide("");
        return AskOverwrite("Overwrite Factory file ?",
                            "You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET "
                            "and BANK name. This will erase the FACTORY preset. Are you sure you want to overwrite it ? "
                            "This operation can not be reverted.");
    }
    if (match) {
        // The form makes way for the question. Its fields keep their text: confirming reads them
        // again, and cancelling shows the form again.
        Hide("");
        const std::string suffix = !soundDesign ? "" : data.mIsFactory ? " (FACTORY)" : " (USER)";
        return AskOverwrite("Overwrite existing file ?", "The preset you chose already exists" + suffix +
                                                             ". Are you sure you want to overwrite it ? This operation "
                                                             "can not be reverted.");
    }
    // Stored before the listener is told, because the listener may destroy the form.
    RememberAuthorAndType(data);
    juce::Component::SafePointer<PresetSavePopup> self(this);
    if (mListener != nullptr)
        mListener->PopupSaveOk(data);
    // Hide comes last, so the listener gets PopupSaveOk before the PopupSaveCancel that Hide
    // sends.
    if (self != nullptr)
        Hide("");
}

// Expects at least one field. One gives "Author's name is mandatory."; two give "Author and Bank
// are mandatory: ..."; three give "Author, Bank and Type are mandatory: ...".
std::string PresetSavePopup::MissingFieldsText(const std::vector<std::string>& fields)
{
    if (fields.size() == 1)
        return fields[0] + "'s name is mandatory.";
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? "" : i + 1 == fields.size() ? " and " : ", ") + fields[i];
    return text + " are mandatory: fill them in to save.";
}

// ShowSaveAs reads these back for the next form. Subtype and type are stored together, since a
// proposed subtype needs its type as the chooser's parent type.
void PresetSavePopup::RememberAuthorAndType(const PresetDataId& data)
{
    if (mPresetManager == nullptr)
        return;
    mPresetManager->SetStringPreference(kLastAuthorPreference, data.mSoundDesigner, false);
    mPresetManager->SetStringPreference(kLastSubtypePreference, data.mSubtype, false);
    mPresetManager->SetStringPreference(kLastTypePreference, data.mType, true);
}

// Returns without an answer; the buttons deliver it later.
void PresetSavePopup::AskOverwrite(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    // The callbacks live in the popup and can outlast this form, so they hold a guarded pointer
    // and do nothing once the form is gone.
    juce::Component::SafePointer<PresetSavePopup> self(this);
    mMessagePopup->SetButton(0, "Ok", [self] {
        if (self != nullptr)
            self->OnOverwriteConfirmed();
        return true;
    }, true);
    mMessagePopup->SetButton(1, "Cancel", [self] {
        if (self != nullptr)
            self->OnOverwriteCanceled();
        return true;
    }, true);
    mMessagePopup->Show("");
}

// Reads the fields again instead of keeping TrySave's result, so the save time is the moment of
// confirmation.
void PresetSavePopup::OnOverwriteConfirmed()
{
    const PresetDataId data = GetPresetDataFromFields();
    RememberAuthorAndType(data);
    if (mListener != nullptr)
        mListener->PopupSaveOk(data);
}

// Uses Show and not ShowSaveAs, which would overwrite the typed texts with the stored identity.
// The data is built here only for the log line.
void PresetSavePopup::OnOverwriteCanceled()
{
    Show("");
    const PresetDataId data = GetPresetDataFromFields();
    CLog::LogMessage("preset", LOG_INFO, "save action canceled by the user to not overwrite another preset ",
                     data.ToString());
}

} // namespace Kestova::JuceKestovaLib
