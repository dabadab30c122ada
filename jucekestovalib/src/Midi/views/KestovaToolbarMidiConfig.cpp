// The MIDI configuration toolbar.

#include "jucekestovalib/src/Midi/views/KestovaToolbarMidiConfig.h"

#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// These names are looked up in the loaded component tree, so they must match the names given to
// the popup's widgets there.
constexpr const char* kDiscardName = "MidiConfig Save Buttons Discard";
constexpr const char* kCancelName = "MidiConfig Save Buttons Cancel";
constexpr const char* kOkName = "MidiConfig Save Buttons Ok";
constexpr const char* kTitleName = "MidiConfig_Save_Title";
constexpr const char* kLabelName = "Save MidiConfig Name Label";
constexpr const char* kEditorName = "Save MidiConfig Name Editor";
constexpr const char* kSaveAsText = "Save Current Config As... ";
constexpr const char* kUnsavedTitle = "Unsaved changes will be lost when loading a new MIDI config.";

// One runner serves every toolbar of the process. It is empty until SetMenuRunner fills it, and
// while it is empty the JUCE menu is shown. FileRunnerSlot works the same way for the file
// dialogs.
KestovaToolbarMidiConfig::MenuRunner& MenuRunnerSlot()
{
    static KestovaToolbarMidiConfig::MenuRunner runner;
    return runner;
}

KestovaToolbarMidiConfig::FileRunner& FileRunnerSlot()
{
    static KestovaToolbarMidiConfig::FileRunner runner;
    return runner;
}

bool IsReserved(const std::string& name)
{
    // The comparison is exact and case-sensitive: "Default" is reserved, "default" is not. The
    // menu uses it to grey out Save and Delete, and ValidateAndSave to refuse a typed name.
    return name == MidiConfigManager::kDefaultConfigName || name == MidiConfigManager::kEmptyConfigName;
}

std::int32_t BoundParam(IMidiAssignmentManager* midi)
{
    // Without a manager this is -1, which makes Publish send nothing.
    return midi != nullptr ? midi->GetAssignmentDataParamId() : -1;
}

std::string TextOf(const SmartComponent* component)
{
    return component != nullptr ? component->GetText() : std::string();
}

} // namespace

// ---- The record ------------------------------------------------------------------------------------

std::vector<std::uint8_t> MidiAssignmentRecord::ToBytes() const
{
    // The bytes are the record's memory image, in this build's layout and byte order, so they must
    // be read back by FromBytes of the same build. The copy is valid only while the record stays
    // trivially copyable.
    std::vector<std::uint8_t> bytes(sizeof(MidiAssignmentRecord), 0);
    std::memcpy(bytes.data(), this, sizeof(MidiAssignmentRecord));
    return bytes;
}

bool MidiAssignmentRecord::FromBytes(const std::vector<std::uint8_t>& bytes, MidiAssignmentRecord& record)
{
    // Only the exact size is accepted; on any other size the caller's record is left as it was.
    if (bytes.size() != sizeof(MidiAssignmentRecord))
        return false;
    std::memcpy(&record, bytes.data(), sizeof(MidiAssignmentRecord));
    return true;
}

// ---- Set-up ---------------------------------------------------------------------------------------

void KestovaToolbarMidiConfig::SetMenuRunner(MenuRunner runner)
{
    MenuRunnerSlot() = std::move(runner);
}

void KestovaToolbarMidiConfig::SetFileRunner(FileRunner runner)
{
    FileRunnerSlot() = std::move(runner);
}

KestovaToolbarMidiConfig::KestovaToolbarMidiConfig(const std::string& name, const std::string& extension,
                                                   IMidiAssignmentManager* midi, IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, static_cast<std::uint32_t>(BoundParam(midi)), this),
      ISmartComponentListener(name + "_Listener"), mExtension(extension), mMidi(midi), mBoundParamId(BoundParam(midi))
{
    // The manager keeps a plain pointer to this toolbar until the destructor withdraws it, so the
    // manager has to outlive the toolbar.
    if (mMidi != nullptr)
        mMidi->AddListener(this);
}

KestovaToolbarMidiConfig::~KestovaToolbarMidiConfig()
{
    stopTimer();
    if (mMidi != nullptr)
        mMidi->RemoveListener(this);
    // A button deleted earlier has been set to null by onSmartComponentDeleted, so this loop
    // reaches only those that still exist.
    for (Button* button : {mMenuButton, mDiscard, mCancel, mOk})
        if (button != nullptr)
            button->RemoveListener(this);
    // The name field lives in the save popup, elsewhere in the tree: it may outlive this toolbar,
    // and must not tell a deleted listener of its own end.
    if (mNameEditor != nullptr) {
        mNameEditor->GetEditor().removeListener(this);
        mNameEditor->RemoveListener(this);
    }
}

std::unique_ptr<KestovaToolbarMidiConfig> KestovaToolbarMidiConfig::Create(XmlNode* element, const std::string& name,
                                                                           IMidiAssignmentManager* midi,
                                                                           IParameterControllerGenerator* generator)
{
    std::string extension;
    // The length is passed along because a rapidxml value need not be zero-terminated.
    if (const XmlAttribute* attribute = FindAttribute("extension", element, nullptr))
        extension.assign(attribute->value(), attribute->value_size());
    return std::make_unique<KestovaToolbarMidiConfig>(name, extension, midi, generator);
}

void KestovaToolbarMidiConfig::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The menu button and the name display are looked for among the toolbar's own children, so
    // they can be fetched here. The popups lie elsewhere in the tree and have to wait for
    // InitAfterAllGUILoaded.
    mMenuButton = dynamic_cast<Button*>(GetChild(kMenuButtonName, true));
    if (mMenuButton != nullptr)
        mMenuButton->AddListener(this);
    mNameDisplay = GetChild(kNameDisplayName, true);
}

void KestovaToolbarMidiConfig::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    SmartComponent* root = GetTreeRoot();
    // A missing root ends in the same exception as a missing popup. Past the throw the root is
    // therefore known to exist, which the search for MessagePopup below relies on.
    mSavePopup = root != nullptr ? root->GetChild(kSavePopupName, true) : nullptr;
    if (mSavePopup == nullptr)
        throw std::runtime_error("Mandatory component midiconfig save popup not found");
    mNameEditor = dynamic_cast<JuceKestovaLib::TextBox*>(mSavePopup->GetChild(kEditorName, true));
    if (mNameEditor != nullptr) {
        // Two registrations, on the inner editor for its text events and on the surrounding widget
        // for its deletion; the destructor undoes both.
        mNameEditor->GetEditor().addListener(this);
        mNameEditor->AddListener(this);
    }
    mOk = dynamic_cast<Button*>(mSavePopup->GetChild(kOkName, true));
    mCancel = dynamic_cast<Button*>(mSavePopup->GetChild(kCancelName, true));
    mDiscard = dynamic_cast<Button*>(mSavePopup->GetChild(kDiscardName, true));
    for (Button* button : {mOk, mCancel, mDiscard})
        if (button != nullptr)
            button->AddListener(this);
    mPopupLabel = mSavePopup->GetChild(kLabelName, false);
    // The original texts are kept because ConfirmUnsavedChanges writes its own title and label
    // into the same popup; Save As puts these back.
    mPopupLabelText = TextOf(mPopupLabel);
    mPopupTitle = mSavePopup->GetChild(kTitleName, false);
    mPopupTitleText = TextOf(mPopupTitle);
    mMessagePopup = dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true));
    if (mMessagePopup == nullptr) {
        const std::string text = "Mandatory component MessagePopup not found in KestovaToolbarMidiConfig";
        CLog::LogMessage("gui", LOG_ERROR, text);
        throw std::runtime_error(text);
    }
    // The first display and the first publication wait until here, when the name display has been
    // found and the mandatory popups are known to exist.
    UpdateConfigName();
    PublishAssignments();
}

// ---- Events ---------------------------------------------------------------------------------------

void KestovaToolbarMidiConfig::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    if (component == mMenuButton) {
        ShowConfigMenu();
    } else if (component == mCancel) {
        // Each of the popup's buttons stops the timer first, so that a pending callback does not
        // pull the keyboard focus to the name field of a popup being closed.
        stopTimer();
        OnSavePopupCancel();
    } else if (component == mOk) {
        stopTimer();
        OnSavePopupOk();
    } else if (component == mDiscard) {
        stopTimer();
        // Discard runs the action that was waiting for an answer without saving anything. Cancel,
        // in contrast, closes the popup and leaves that action unrun.
        HideSavePopup();
        if (mPendingAction)
            mPendingAction();
    } else {
        CLog::LogMessage("gui", LOG_ERROR,
                         "Assertion failed in Kestova::JuceKestovaLib::KestovaToolbarMidiConfig::onSmartComponentClicked: "
                         "No widgets contains the event");
    }
}

void KestovaToolbarMidiConfig::onSmartComponentDeleted(SmartComponent* component)
{
    // Forgets a widget that is going away, so that neither the destructor nor a later menu command
    // follows a dangling pointer. Code using these members has to test them for null each time.
    if (component == mMenuButton)
        mMenuButton = nullptr;
    if (component == mDiscard)
        mDiscard = nullptr;
    if (component == mCancel)
        mCancel = nullptr;
    if (component == mOk)
        mOk = nullptr;
    if (component == mPopupTitle)
        mPopupTitle = nullptr;
    if (component == mPopupLabel)
        mPopupLabel = nullptr;
    if (component == mNameEditor)
        mNameEditor = nullptr;
}

void KestovaToolbarMidiConfig::timerCallback()
{
    // JUCE timers repeat until stopped; stopping first makes this a single delayed attempt per
    // opening of the popup.
    stopTimer();
    if (mNameEditor == nullptr)
        return;
    mNameEditor->OnFocusChange(true);
    // JUCE expects a component to be showing when it asks for the keyboard focus, and the popup
    // may have been hidden before the timer fired.
    if (mNameEditor->isShowing())
        mNameEditor->GetEditor().grabKeyboardFocus();
}

// ---- Name and records ----------------------------------------------------------------------------

void KestovaToolbarMidiConfig::UpdateConfigName()
{
    if (mNameDisplay == nullptr || mMidi == nullptr)
        return;
    std::string text = mMidi->GetCurrentConfigName();
    // The star marks a working copy that differs from what is stored: "Stage" becomes "Stage*"
    // after an edit. It is added to the displayed text only, never to the configuration's name.
    if (mMidi->GetCurrentConfig(false).IsModified())
        text += "*";
    mNameDisplay->SetText(text);
    mNameDisplay->repaint();
}

void KestovaToolbarMidiConfig::Publish(const MidiAssignmentRecord& record)
{
    // Records travel as the data of the bound parameter; without one there is nowhere to send
    // them.
    if (mBoundParamId >= 0)
        SetData(record.ToBytes(), true);
}

void KestovaToolbarMidiConfig::PublishUnassignments()
{
    if (mMidi == nullptr)
        return;
    // Reads the working copy, so it has to run before that copy is replaced: afterwards the old
    // assignments can no longer be listed, and their parameters would not be told.
    const MidiAssignmentConfig& config = mMidi->GetCurrentConfig(false);
    for (std::int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc) {
        for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
            const std::int32_t paramId = config.GetAssignedParamId(cc, channel);
            if (paramId < 0)
                continue;
            // Only the parameter is filled in; controller and channel keep their defaults, which
            // sets this record apart from those of PublishAssignments. A parameter bound to two
            // controllers is sent twice.
            MidiAssignmentRecord record;
            record.mParamId = paramId;
            Publish(record);
        }
    }
    // A record with no parameter set ends the run, and is sent even when the configuration holds
    // no assignment.
    Publish(MidiAssignmentRecord{});
}

void KestovaToolbarMidiConfig::PublishAssignments()
{
    if (mMidi == nullptr)
        return;
    const MidiAssignmentConfig& config = mMidi->GetCurrentConfig(false);
    for (std::int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc) {
        for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
            const std::int32_t paramId = config.GetAssignedParamId(cc, channel);
            if (paramId < 0)
                continue;
            // One complete record per bound key. With controller 7 on channel index 0 driving
            // parameter 12, it carries 12, 7 and 0 with that key's range, and 1 or 0 for the
            // relative flag.
            MidiAssignmentRecord record;
            record.mParamId = paramId;
            record.mController = cc;
            record.mChannel = channel;
            record.mMin = config.GetAssignmentMin(cc, channel);
            record.mMax = config.GetAssignmentMax(cc, channel);
            record.mRelative = config.IsAssignmentFlagSet(cc, channel) ? 1 : 0;
            Publish(record);
        }
    }
    // Sent once, after all the records, and also when no parameter is bound and Publish has
    // therefore sent nothing.
    mMidi->NotifyMidiConfigChanged();
}

// ---- The menu ---------------------------------------------------------------------------------------

void KestovaToolbarMidiConfig::BuildConfigMenu(juce::PopupMenu& menu, std::vector<std::string>& names)
{
    // Uses the manager without a test, so the caller must have checked it. The names are handed
    // back because an item's identifier is only a position in this very list.
    names = mMidi->GetConfigNames();
    const std::string current = mMidi->GetCurrentConfigName();
    const bool modified = mMidi->GetCurrentConfig(false).IsModified();
    const bool stored = mMidi->GetConfigCount() > 0;
    menu.addSectionHeader("MIDI Controller Configs");
    menu.addItem(kSaveAs, kSaveAsText, true);
    // Save writes back to the current name, so it needs both a change to store and a name that is
    // not reserved. Save As stays available for the reserved ones.
    menu.addItem(kSave, "Save Current Config", modified && !IsReserved(current));
    menu.addItem(kDelete, "Delete Current Config", stored && !IsReserved(current));
    menu.addSeparator();
    menu.addItem(kImport, "Import Config", true);
    menu.addItem(kExport, "Export Current Config", stored);
    menu.addSeparator();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Keeps kFirstConfig + i within a 32-bit integer; entries beyond that are logged and left
        // out of the menu.
        if (i > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1 - kFirstConfig)) {
            CLog::LogMessage("midi", LOG_ERROR, "Could not add midi config to the popup");
            continue;
        }
        // The tick means the working copy equals this stored entry, so an edit removes it even
        // though the name is still current.
        menu.addItem(kFirstConfig + static_cast<int>(i), names[i], true, names[i] == current && !modified);
    }
}

void KestovaToolbarMidiConfig::ShowConfigMenu()
{
    if (mMidi == nullptr)
        return;
    const MidiAssignmentConfig& config = mMidi->GetCurrentConfig(false);
    // Each opening of the menu logs the current assignments, controller by controller, before the
    // menu is built.
    for (std::int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
            const std::int32_t paramId = config.GetAssignedParamId(cc, channel);
            if (paramId >= 0)
                CLog::LogMessage("midi", LOG_NOTICE, "[Current midi config] CC", cc, "-Ch", channel, ":",
                                 mMidi->GetParamName(paramId));
        }
    juce::PopupMenu menu;
    std::vector<std::string> names;
    BuildConfigMenu(menu, names);
    juce::Component& at = mMenuButton != nullptr ? static_cast<juce::Component&>(*mMenuButton)
                                                 : static_cast<juce::Component&>(*this);
    // A runner answers at once with the chosen identifier, which then takes the same path as a
    // choice from the real menu.
    if (MenuRunnerSlot()) {
        ActOnMenuResult(MenuRunnerSlot()(menu, at), names);
        return;
    }
    menu.setLookAndFeel(&getLookAndFeel());
    juce::Component::SafePointer<KestovaToolbarMidiConfig> self(this);
    // The menu returns immediately and answers later. The names are copied so that the result
    // still refers to the list that was shown, and the SafePointer covers a toolbar deleted while
    // the menu is open.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&at), [self, names](int result) {
        if (self != nullptr)
            self->ActOnMenuResult(result, names);
    });
}

void KestovaToolbarMidiConfig::ActOnMenuResult(int result, const std::vector<std::string>& names)
{
    if (mMidi == nullptr)
        return;
    switch (result) {
    // JUCE answers 0 when the menu is dismissed without a choice.
    case 0:
        return;
    case kSaveAs:
        if (mSavePopup == nullptr || mNameEditor == nullptr)
            return;
        if (mPopupTitle != nullptr)
            mPopupTitle->SetText(mPopupTitleText);
        if (mPopupLabel != nullptr)
            mPopupLabel->SetText(mPopupLabelText);
        mNameEditor->SetText("");
        // Nothing is at stake in a plain Save As, so Discard is hidden; ConfirmUnsavedChanges
        // shows it again.
        if (mDiscard != nullptr)
            mDiscard->setVisible(false);
        // The member keeps its last action after the popup closes. Without this neutral one, Ok
        // would run again the configuration switch left by an earlier unsaved-changes prompt.
        mPendingAction = [] { return true; };
        ShowSavePopup();
        mNameEditor->SetText(mMidi->GetCurrentConfigName());
        // The focus is requested from the timer, once the popup has had time to appear.
        startTimer(kTimerMs);
        return;
    case kSave:
        mMidi->SaveCurrentConfig();
        UpdateConfigName();
        return;
    case kDelete: {
        if (mMessagePopup == nullptr)
            return;
        mMessagePopup->Reset();
        mMessagePopup->SetTitle("Delete Current Config");
        mMessagePopup->SetMessage("Are you sure you want to delete this config?");
        juce::Component::SafePointer<KestovaToolbarMidiConfig> self(this);
        // The answer comes later, perhaps after the toolbar is gone; the callback then does
        // nothing and still answers true.
        mMessagePopup->SetButton(0, "Ok", [self] { return self == nullptr || self->OnDeleteConfirmed(); }, true);
        mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
        mMessagePopup->Show("");
        return;
    }
    case kImport:
        RunFileRequest({"Import MIDI Configuration File ", GetFilePattern(), false},
                       [this](const std::string& path) { ImportFile(path); });
        return;
    case kExport:
        RunFileRequest({"Export MIDI Configuration", GetFilePattern(), true},
                       [this](const std::string& path) { ExportFile(path); });
        return;
    default:
        break;
    }
    // Undoes the offset of BuildConfigMenu: kFirstConfig + 2 gives index 2, the third name.
    // Identifiers below kFirstConfig or past the list are ignored.
    const int index = result - kFirstConfig;
    if (index < 0 || index >= static_cast<int>(names.size()))
        return;
    // Loading replaces the working copy and would drop its edits, so a modified one is asked about
    // first. Names and index are captured by value because the answer comes after this call has
    // returned.
    if (mMidi->GetCurrentConfig(false).IsModified()) {
        juce::Component::SafePointer<KestovaToolbarMidiConfig> self(this);
        ConfirmUnsavedChanges([self, names, index] {
            if (self != nullptr)
                self->LoadConfigByIndex(names, index);
            return true;
        });
    } else {
        LoadConfigByIndex(names, index);
    }
}

std::string KestovaToolbarMidiConfig::GetFilePattern() const
{
    // An extension of "xml" gives "*.xml"; without one every file is offered.
    if (mExtension.empty())
        return "*";
    const std::string pattern = "*." + mExtension;
    return juce::String(pattern).trim().isEmpty() ? std::string("*") : pattern;
}

void KestovaToolbarMidiConfig::RunFileRequest(const FileRequest& request, std::function<void(const std::string&)> done)
{
    if (FileRunnerSlot()) {
        // The runner's counterpart of a cancelled dialog is an empty path, for which `done` is not
        // called.
        const std::string path = FileRunnerSlot()(request);
        if (!path.empty())
            done(path);
        return;
    }
    const juce::File start =
        request.mSave ? juce::File::getSpecialLocation(juce::File::userHomeDirectory) : juce::File();
    // The chooser is held in a member because it has to live until its asynchronous callback has
    // run; a local one would be destroyed on return and take the dialog with it.
    mChooser = std::make_unique<juce::FileChooser>(request.mTitle, start, request.mPattern);
    const int flags = request.mSave ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                    : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<KestovaToolbarMidiConfig> self(this);
    mChooser->launchAsync(flags, [self, done](const juce::FileChooser& chooser) {
        if (self == nullptr)
            return;
        const juce::File file = chooser.getResult();
        // A cancelled dialog yields an empty File, and nothing is done.
        if (file != juce::File())
            done(file.getFullPathName().toStdString());
    });
}

void KestovaToolbarMidiConfig::ImportFile(const std::string& path)
{
    if (mMidi != nullptr)
        mMidi->ImportMIDIConfigFromFile(path);
}

void KestovaToolbarMidiConfig::ExportFile(const std::string& path)
{
    if (mMidi == nullptr)
        return;
    // The new file is written beside an existing one and renamed over it: a failed export leaves
    // the old file as it was.
    const std::string name = juce::File(path).getFileNameWithoutExtension().toStdString();
    // The configuration is exported under the file's own name: "Stage.xml" holds a configuration
    // named "Stage", whatever the current one is called.
    if (!mMidi->ExportCurrentMIDIConfigOnFile(path, name))
        CLog::LogMessage("midi", LOG_ERROR, "Export of the MIDI configuration to ", path, " failed");
}

// ---- Switching and deleting ------------------------------------------------------------------------

void KestovaToolbarMidiConfig::LoadConfigByIndex(const std::vector<std::string>& names, int index)
{
    if (mMidi == nullptr || index < 0 || index >= static_cast<int>(names.size()))
        return;
    // The order matters: release the parameters of the old configuration, load the new one, then
    // announce its assignments. A parameter bound in both is first released and then bound again.
    PublishUnassignments();
    mMidi->LoadConfig(names[static_cast<std::size_t>(index)]);
    UpdateConfigName();
    PublishAssignments();
}

bool KestovaToolbarMidiConfig::OnDeleteConfirmed()
{
    if (mMidi == nullptr)
        return true;
    // Has to come before the deletion, which replaces the working copy that this reads.
    PublishUnassignments();
    mMidi->DeleteConfig(mMidi->GetCurrentConfigName());
    // Deleting the current configuration makes "Empty" current, so the working copy is released
    // once more before "Default" takes its place.
    PublishUnassignments();
    mMidi->LoadConfig(MidiConfigManager::kDefaultConfigName);
    UpdateConfigName();
    PublishAssignments();
    return true;
}

// ---- Saving -----------------------------------------------------------------------------------------

void KestovaToolbarMidiConfig::ConfirmUnsavedChanges(std::function<bool()> pendingAction)
{
    if (mMidi == nullptr)
        return;
    const std::string current = mMidi->GetCurrentConfigName();
    // A configuration with a name of its own can be saved under it, so a question with two buttons
    // is enough. A reserved name cannot be written to, and the user has to type another in the
    // save popup.
    if (!IsReserved(current)) {
        if (mMessagePopup == nullptr)
            return;
        mMessagePopup->Reset();
        mMessagePopup->SetTitle(kUnsavedTitle);
        const std::string message = "Would you like to save your current MIDI config ?";
        mMessagePopup->SetMessage(message);
        mMessagePopup->AdjustSizeToMessage(message);
        juce::Component::SafePointer<KestovaToolbarMidiConfig> self(this);
        mMessagePopup->SetButton(1, "Save", [self, current, pendingAction] {
            if (self != nullptr && self->mMidi != nullptr) {
                // A copy is saved because SaveConfig clears the modified flag of the object it is
                // given, while the manager hands out its working copy as const.
                MidiAssignmentConfig copy = self->mMidi->GetCurrentConfig(false);
                copy.SetName(current);
                self->mMidi->SaveConfig(copy.GetName(), copy, false);
            }
            // Runs even if the toolbar has gone, so the action has to check for itself; the one
            // passed by ActOnMenuResult does.
            return pendingAction();
        }, true);
        // Button 0 discards here, whereas in the other prompts it confirms; take care when moving
        // texts or callbacks between them.
        mMessagePopup->SetButton(0, "Discard", [pendingAction] { return pendingAction(); }, true);
        mMessagePopup->Show("");
        return;
    }
    // Without the popup or its name field the question cannot be asked: the action is dropped and
    // the working copy stays as it is.
    if (mSavePopup == nullptr || mNameEditor == nullptr)
        return;
    if (mPopupTitle != nullptr)
        mPopupTitle->SetText(kUnsavedTitle);
    if (mPopupLabel != nullptr)
        mPopupLabel->SetText("Enter a name to save the config or discard the changes");
    if (mDiscard != nullptr)
        mDiscard->setVisible(true);
    // Kept until Ok or Discard is clicked, and not cleared by either; each opening of the popup
    // must therefore set it anew.
    mPendingAction = std::move(pendingAction);
    mNameEditor->SetText(current);
    ShowSavePopup();
    startTimer(kTimerMs);
}

void KestovaToolbarMidiConfig::ShowSavePopup()
{
    if (mSavePopup != nullptr)
        mSavePopup->Show("");
}

void KestovaToolbarMidiConfig::HideSavePopup()
{
    if (mSavePopup != nullptr)
        mSavePopup->Hide("");
}

void KestovaToolbarMidiConfig::OnSavePopupCancel()
{
    if (mNameEditor != nullptr)
        mNameEditor->SetText("");
    HideSavePopup();
}

void KestovaToolbarMidiConfig::OnSavePopupOk()
{
    HideSavePopup();
    // Taken from the inner editor as typed; a field that has been deleted counts as an empty name.
    const std::string name = mNameEditor != nullptr ? mNameEditor->GetEditor().getText().toStdString() : std::string();
    ValidateAndSave(name);
    if (mPendingAction)
        mPendingAction();
}

void KestovaToolbarMidiConfig::ValidateAndSave(const std::string& name)
{
    if (mMidi == nullptr)
        return;
    // The reserved names are tested before the existing ones, so a stored "Default" or "Empty"
    // gets the refusal and not the offer to overwrite.
    if (IsReserved(name)) {
        if (mMessagePopup == nullptr)
            return;
        mMessagePopup->Reset();
        mMessagePopup->SetTitle(kSaveAsText);
        mMessagePopup->SetMessage("This config name is reserved");
        mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
        mMessagePopup->Show("");
        return;
    }
    if (mMidi->ConfigExists(name)) {
        if (mMessagePopup == nullptr)
            return;
        mMessagePopup->Reset();
        mMessagePopup->SetTitle(kSaveAsText);
        mMessagePopup->SetMessage("This config name is already in use. Overwrite ?");
        juce::Component::SafePointer<KestovaToolbarMidiConfig> self(this);
        // The name is captured by value, since the click comes after this call and its argument
        // are gone.
        mMessagePopup->SetButton(0, "Overwrite", [self, name] { return self == nullptr || self->SaveCurrentConfigAs(name); },
                                 true);
        mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
        mMessagePopup->Show("");
        return;
    }
    SaveCurrentConfigAs(name);
}

bool KestovaToolbarMidiConfig::SaveCurrentConfigAs(const std::string& name)
{
    if (mMidi == nullptr)
        return true;
    MidiAssignmentConfig copy = mMidi->GetCurrentConfig(false);
    // The name is cut to 127 bytes on a character boundary.
    copy.SetName(name);
    // The stored name can be shorter than the typed one. Saving and loading both use the cut name;
    // loading by the typed one would miss the entry just written.
    const std::string stored = copy.GetName();
    mMidi->SaveConfig(stored, copy, false);
    // SaveConfig cleared the flag of the local copy only. Loading the stored entry makes it the
    // current configuration, and the name display is refreshed after that. The assignments are the
    // same as before, so none are published again.
    mMidi->LoadConfig(stored);
    UpdateConfigName();
    return true;
}

} // namespace Kestova::JuceKestovaLib
