/*
 * Runs the guided tutorials: loads their definitions from the tutorial folders, offers a tour on
 * first start and leads the user through the steps. StartTutorial hands over to NextStep, which
 * applies a step's preset, parameter values and signals and points the focus overlay at its
 * components. Mouse events, parameter changes or a connected signal then meet the step's
 * condition, which moves on directly, through the timer, or by showing the Next button.
 * CloseTutorial applies the closing step and resets the state. mCurrentStep points into
 * mCurrentSteps, so the two change together. No tutorial starts before InitAfterGUIBuilt has found
 * the components.
 */
#include "jucekestovalib/src/Tutorials/TutorialAction.h"

#include "basictools/Exception.h"
#include "basictools/log/LogForms.h"
#include "basictools/resources/Resources.h"
#include "basictools/strings/NumberParse.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"
#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"
#include "jucekestovalib/src/Tutorials/TutoListComponent.h"
#include "jucekestovalib/src/Tutorials/TutoTextDisplay.h"
#include "jucekestovalib/src/Tutorials/TutorialFiles.h"
#include "jucekestovalib/src/Tutorials/TutorialFolders.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Holds a number used as a flag: above 0 the welcome tour is still to be offered, 0 means it is
// not.
constexpr const char* kStartPreference = "StartTutoOnLaunch";
// Names of the form prefix + type name denote the signals that CreateSignal makes on demand and
// SendSignal connects to a slot for one emission.
constexpr const char* kInternalPrefix = "__Internal_PreAction";
// SendSignal indexes this table with the slot's type number, so the order must follow the
// e_void_... constants. The texts must also equal the ones CreateSignal compares with, otherwise
// the signal for that type is not made.
constexpr std::array<const char*, 11> kTypeNames = {"void",          "int",        "int_int",       "int_float",
                                                    "string",        "string_string", "string_int", "string_int_int",
                                                    "double",        "double_double", "double_int"};

// Splits at the separator and drops empty pieces: "a;;b;" gives "a" and "b", and an empty text
// gives an empty list. Positions in the result therefore count the non-empty pieces.
std::vector<std::string> SplitNames(const std::string& text, char separator)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        // When no separator is left, find answers npos and min turns it into the text's end. The
        // last piece is taken that way, and start then becomes size + 1, which ends the loop.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Parses through ScanDouble but fails with the exception types of std::stod, both of which derive
// from std::exception, so that Guarded and CheckAgainstScreen catch them. A value that is infinite
// or not a number counts as out of range.
double StodLike(const std::string& text)
{
    const std::optional<ScannedNumber> scanned = ScanDouble(text);
    if (!scanned)
        throw std::invalid_argument("invalid stod argument");
    if (!std::isfinite(scanned->value))
        throw std::out_of_range("stod argument out of range");
    return scanned->value;
}

// The returned reference points into `fields`, so it is valid as long as that vector is. The slot
// name is passed in for the error text alone.
const std::string& Field(const std::vector<std::string>& fields, std::size_t index, const std::string& slot)
{
    if (index >= fields.size())
        KESTOVA_THROW("Tutorial signal value for slot " + slot + " has too few fields");
    return fields[index];
}

// Visible with all its parents (on screen or not).
bool VisibleWithParents(const juce::Component* component)
{
    // Walks up the parent chain and stops at the first hidden ancestor. A null component passes,
    // because the loop then never runs.
    for (; component != nullptr; component = component->getParentComponent()) {
        if (!component->isVisible())
            return false;
    }
    return true;
}

} // namespace

// Factory for the action: gathers the tutorial files, reads them and collects the parameter ids to
// bind. A missing "param" attribute throws, since the host name that selects the help tutorial is
// read from that parameter.
std::unique_ptr<TutorialAction> TutorialAction::Create(XmlNode* element, const std::string& name, UIBuilder& builder)
{
    Resources& resources = *Resources::GetInstance();
    std::string shipped = resources.GetResourcesFolder() + "/gui_xml/tutorials";
    if (WrapperLib::IPresetManager* presets = builder.GetPresetManager()) {
        float stored = 0.0f;
        // Seeds the preference only when none is stored yet, so that a user's earlier answer is
        // not overwritten at the next start. The "launch-first-time" attribute decides the first
        // value by its presence, whatever its text.
        if (!presets->GetPreferenceValue(kStartPreference, stored))
            presets->SetPreferenceValue(kStartPreference,
                                        xml_tools::FindAttribute(element, "launch-first-time") != nullptr ? 1.0f : 0.0f,
                                        false);
    }
    // "tuto-folder" replaces the whole default path and is taken relative to the resources folder.
    if (const XmlAttribute* own = xml_tools::FindAttribute(element, "tuto-folder"))
        shipped = resources.GetResourcesFolder() + "/" + xml_tools::AttributeText(own);
    BuilderContext& context = builder.GetContext();
    if (xml_tools::FindAttribute(element, "param") == nullptr)
        KESTOVA_THROW("tuto_action " + name + " needs the host-name parameter (\"param\").");
    const ParametersAttributes binding = GetParametersAttributes(element, name, context);
    // The user's own tutorials (the tutorial editor writes them into the per-user folder: the
    // bundle stays as it was shipped) come first; a shipped one of the same name is left out.
    const std::string user = UserTutorialsFolder();
    const std::vector<TutorialFileEntry> entries = TutorialFolders::ListTutorialFiles(user, shipped);
    std::vector<Tutorial> tutorials;
    std::vector<std::int32_t> named;
    TutorialFiles::ReadTutorialsRefusingBadFiles(entries, tutorials, named, context);
    // The host-name parameter must stay first: InitAfterGUIBuilt and UpdateViewFromModel address
    // it as entry 0. The parameters named by the tutorials follow it.
    std::vector<std::uint32_t> ids{binding.mId};
    for (const std::int32_t id : named)
        ids.push_back(static_cast<std::uint32_t>(id));
    // The action keeps the user's folder as its tutorials folder and falls back to the shipped one
    // when there is no user folder.
    auto action = std::make_unique<TutorialAction>(name, builder, ids, std::move(tutorials), user.empty() ? shipped : user);
    if (const XmlAttribute* toolbar = xml_tools::FindAttribute(element, "toolbar"))
        action->mToolbarName = xml_tools::AttributeText(toolbar);
    return action;
}

// Answers an empty string when there is no program data folder or when the product folder is not
// an absolute path starting with '/'. Otherwise "/data/Product" and "/data/Product/" both give
// "/data/Product/gui_xml/tutorials".
std::string TutorialAction::UserTutorialsFolder()
{
    Resources& resources = *Resources::GetInstance();
    if (resources.GetProgramDataFolder().empty())
        return {};
    std::string folder = resources.GetProductDataFolder();
    if (folder.empty() || folder.front() != '/')
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder + "gui_xml/tutorials";
}

TutorialAction::TutorialAction(const std::string& name, UIBuilder& builder, const std::vector<std::uint32_t>& paramIds,
                               std::vector<Tutorial> tutorials, std::string tutorialsFolder)
    : ISmartComponentListener(name), ActionBinding(builder.GetContext().mGenerator, paramIds), mBuilder(builder),
      mPresetManager(builder.GetPresetManager()), mTutorials(std::move(tutorials)),
      mTutorialsFolder(std::move(tutorialsFolder))
{
    RegisterSignal("TutoLaunched", &mTutoLaunched);
    RegisterSignal("TutoLaunchedVoid", &mTutoLaunchedVoid);
    RegisterSignal("TutoHelpLaunched", &mTutoHelpLaunched);
    RegisterSignal("TutoClosedVoid", &mTutoClosedVoid);
    // The slot ConnectStepSignal ties to the signal a step waits for. It starts the timer instead
    // of calling NextStep, because NextStep disconnects that very signal, which is still being
    // emitted here. A waiting time of 0 becomes 5 ms.
    RegisterSlot<void()>("__Internal_GoToNext", [this] {
        if (mCurrentStep != nullptr && mCurrentStep->mScreen.mCondition == TutorialCondition::signal) {
            const int wait = mCurrentStep->mScreen.mWaitingTime;
            startTimer(wait != 0 ? wait : 5);
        }
    });
    // The help tutorial is the one whose name equals the reduced host name. If it is already
    // running the slot does nothing, so a repeated request does not throw the user back to the
    // first step.
    RegisterSlot<void()>("LoadTutoHelp", [this] {
        Guarded("LoadTutoHelp", [this] {
            const std::int32_t index = FindTutorialByName(mHostName);
            if (index != -1 && index != mCurrentTutorialIndex)
                StartTutorial(index);
        });
    });
    // Closes the help tutorial alone; any other running tutorial is left as it is.
    RegisterSlot<void()>("CloseTutoHelp", [this] {
        Guarded("CloseTutoHelp", [this] {
            const std::int32_t index = FindTutorialByName(mHostName);
            if (index != -1 && index == mCurrentTutorialIndex)
                CloseTutorial();
        });
    });
    RegisterSlot<void(int)>("LoadTuto", [](int) {});
    RegisterSignal("LoadPreset", &mLoadPreset);
}

// The timer is stopped first so that no step can start during destruction. The components still
// listened to must then forget this object, or they would go on calling it.
TutorialAction::~TutorialAction()
{
    stopTimer();
    StopListening();
}

// Runs the body and turns a std::exception into a log entry. It wraps work started by timers,
// mouse events, parameter changes and slots, where a bad tutorial must not throw into the caller's
// event handling. Other exception types pass through.
template <typename F>
void TutorialAction::Guarded(const char* what, F&& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        KLOG_AT("Tutorials", LOG_ERROR, "[Tutorials] ", what, " failed: ", error.what());
    }
}

// ---- Queries ------------------------------------------------------------------------------------

std::vector<std::string> TutorialAction::GetTutorialNames() const
{
    std::vector<std::string> names;
    for (const Tutorial& tutorial : mTutorials)
        names.push_back(tutorial.mName);
    return names;
}

// The map orders the categories alphabetically, while the names inside a category keep the order
// of mTutorials.
std::map<std::string, std::vector<std::string>> TutorialAction::GetTutorialsByCategory() const
{
    std::map<std::string, std::vector<std::string>> categories;
    for (const Tutorial& tutorial : mTutorials)
        categories[tutorial.mCategory].push_back(tutorial.mName);
    return categories;
}

// Exact, case-sensitive comparison; with duplicate names the first one wins, and -1 means not
// found. The index is the one StartTutorial and LaunchTutorial take.
std::int32_t TutorialAction::FindTutorialByName(const std::string& name) const
{
    for (std::size_t i = 0; i < mTutorials.size(); ++i) {
        if (mTutorials[i].mName == name)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::string TutorialAction::GetTutorialDisplayName(const std::string& name)
{
    return TutorialFiles::GetTutorialDisplayName(name);
}

// Cuts a parameter item's text down to the known host name it contains, so that additions around
// the name do not keep it from matching a tutorial's name. Text without a known name is returned
// unchanged.
std::string TutorialAction::ReduceHostName(const std::string& itemText)
{
    for (const char* known : {"Ableton Live", "Cakewalk", "Steinberg Cubase"}) {
        if (itemText.find(known) != std::string::npos)
            return known;
    }
    return itemText;
}

// ---- Binding -----------------------------------------------------------------------------------

SmartComponent* TutorialAction::Component(const std::string& name) const { return mBuilder.FindComponent(name); }

// Components take precedence over actions of the same name. The result is never null: an unknown
// name, or an action that is no Signals, throws.
Signals* TutorialAction::SignalsOwner(const std::string& name) const
{
    if (SmartComponent* component = Component(name))
        return component;
    if (ISmartComponentListener* action = mBuilder.FindAction(name)) {
        if (auto* signals = dynamic_cast<Signals*>(action))
            return signals;
        KESTOVA_THROW("Action '" + name + "' can't send signals.");
    }
    KESTOVA_THROW("'" + name + "' not found in components and actions.");
}

// Looks up the components by names derived from the listener name, plus the fixed names of the
// list and the text viewport. A dynamic_cast that fails counts as not found, so a component of the
// wrong type is reported in the same way as a missing one.
void TutorialAction::InitAfterGUIBuilt()
{
    const std::string& name = GetListenerName();
    // A builder that tolerates missing components leaves them unset; a tutorial then never starts.
    const bool tolerant = (mBuilder.GetBuildFlags() & UIBuilder::kFlagTolerateMissingComponents) != 0;
    const auto require = [tolerant](const void* found, const std::string& error) {
        if (found == nullptr && !tolerant)
            KESTOVA_THROW(error);
    };
    mFocus = dynamic_cast<TutoFocusComponent*>(Component(name + "_Focus"));
    require(mFocus, "TutoFocusComponent " + name + "_Focus not found .");
    mMain = Component(name + "_Main");
    require(mMain, "Tuto_ " + name + " not found .");
    mList = dynamic_cast<TutoListComponent*>(Component("Tuto_List"));
    require(mList, "Tuto_List not found .");
    mTextDisplay = dynamic_cast<TutoTextDisplay*>(Component(name + "_TextDisplay"));
    require(mTextDisplay, "TutoTextDisplay " + name + "_TextDisplay not found.");
    mTitle = Component(name + "_Title");
    require(mTitle, "TutoTitle " + name + "_Title not found.");
    mTextViewport = dynamic_cast<ZoomableComponent*>(Component("Tuto Text Viewport"));
    require(mTextViewport, "Tuto Text Viewport from tuto-gui-generated not found.");
    if (mFocus != nullptr)
        mFocus->setVisible(false);
    if (mMain != nullptr)
        mMain->setVisible(false);
    // Must follow the lookup of mList, because this call reads the current host name and also
    // fills the help group of that list.
    UpdateViewFromModel(static_cast<std::int32_t>(GetParamIdFromIdxUnsigned(0)));
    OfferWelcomeTour();
}

// Shows the welcome popup while the start preference is above 0. A missing popup throws, unlike a
// missing preset manager or a preference that cannot be read, which just end the method.
void TutorialAction::OfferWelcomeTour()
{
    float wanted = 0.0f;
    if (mPresetManager == nullptr || mPresetManager->mWithholdFirstStartOffer ||
        !mPresetManager->GetPreferenceValue(kStartPreference, wanted) || !(wanted > 0.0f))
        return;
    const std::string popupName = std::string("First Start ") + "MessagePopup";
    auto* popup = dynamic_cast<MessagePopup*>(Component(popupName));
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component " + popupName + " not found");
    popup->Reset();
    popup->SetTitle("Welcome");
    const std::string message = "Hello! Thank you for installing this Kestova plugin. Would you like to take a quick "
                                "tour of some of its features?";
    popup->SetMessage(message);
    popup->AdjustSizeToMessage(message);
    // "Yes" goes through the toolbar's "TutoClicked" signal, so it has the effect of whatever is
    // connected there. Without a toolbar of that name, or without the signal, the button starts
    // nothing.
    popup->SetButton(0, "Yes", [this] {
        if (auto* toolbar = dynamic_cast<BrowserToolbarPreset*>(Component(mToolbarName))) {
            SignalSlotEntry entry;
            if (toolbar->GetSignal("TutoClicked", entry))
                (*boost::any_cast<Signal<void()>*>(entry.mHolder))();
        }
        return true;
    }, true);
    popup->SetButton(1, "No", [] { return true; }, true);
    // Without an enclosing component the popup cannot be centred. The return comes before the
    // preference is cleared, so the offer remains open for a later start.
    SmartComponent* ancestor = popup->findParentComponentOfClass<SmartComponent>();
    if (ancestor == nullptr)
        return;
    // Cleared before the popup is shown, not when it is answered, so the offer is made once even
    // if the user presses neither button.
    mPresetManager->SetPreferenceValue(kStartPreference, 0.0f, true);
    popup->Show("");
    // Centres the popup in its ancestor: a width of 800 and a popup of 300 give left = 250.
    const int left = (ancestor->getWidth() - popup->getWidth()) / 2;
    const int top = (ancestor->getHeight() - popup->getHeight()) / 2;
    popup->setTopLeftPosition(left, top);
    ancestor->SetChildRelativeBounds(popup, left, top, popup->getWidth(), popup->getHeight());
}

// ---- Control -------------------------------------------------------------------------------------

void TutorialAction::LaunchTutorial(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mTutorials.size())
        return;
    if (mPresetManager == nullptr || !mPresetManager->IsModified()) {
        StartTutorial(index);
        return;
    }
    auto* libraryButton = dynamic_cast<Button*>(Component("Toolbar_Preset_Lib"));
    auto* popup = dynamic_cast<MessagePopup*>(Component("MessagePopup"));
    if (popup == nullptr)
        throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" + " not found");
    popup->Reset();
    popup->SetTitle("Warning");
    const std::string message = "Launching tutorial will override your current preset. Make sure you have saved your "
                                "modifications before continuing.";
    popup->SetMessage(message);
    popup->AdjustSizeToMessage(message);
    // The popup is answered later, and the button may have been deleted by then. The SafePointer
    // becomes null in that case, and it is also null from the start when no such button was found.
    juce::Component::SafePointer<Button> library(libraryButton);
    popup->SetButton(0, "Ok", [this, library, index] {
        if (library != nullptr)
            library->SetToggleState(false);
        Guarded("Starting a tutorial", [this, index] { StartTutorial(index); });
        return true;
    }, true);
    popup->SetButton(1, "Cancel", [] { return true; }, true);
    popup->Show("");
}

// Resolves a tutorial's preset path and loads it. Without a browser controller it throws; a file
// that fails to load is only logged, and the tutorial goes on with the current sound.
void TutorialAction::LoadPreset(const std::string& path)
{
    WrapperLib::PluginBrowserController* browser = mPresetManager != nullptr ? mPresetManager->GetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // A shipped tutorial names a factory preset relative to the preset folders: under the user's
    // preset root when it is there, else in the factory presets shipped with the plug-in.
    std::error_code error;
    // For example, "/Bank/Tutorials/A" that is no existing file becomes "Bank/Tutorials/A". If
    // that exists under the preset root it is passed on as a relative path, else the factory
    // folder is tried. The exists overload that takes an error code answers false on a failure
    // instead of throwing.
    std::filesystem::path relative(path);
    // The tutorial editor names a step's preset from the preset root ("/Zeph V/Tutorials/<file>_Step<n>"):
    // a rooted path that is no file of its own is taken under the preset root.
    if (relative.has_root_directory() && !std::filesystem::exists(relative, error))
        relative = relative.relative_path();
    std::string file = relative.string();
    if (relative.is_relative() && !browser->GetFactoryFolder().empty() &&
        !std::filesystem::exists(std::filesystem::path(browser->GetPresetRoot()) / relative, error)) {
        // The factory path is used when the browser counts it as inside the preset folders and the
        // file exists. Otherwise `file` keeps the relative path, and the load call decides.
        const std::filesystem::path factory = std::filesystem::path(browser->GetFactoryFolder()) / relative;
        if (browser->IsInsidePresetFolders(factory.string()) && std::filesystem::exists(factory, error))
            file = factory.string();
    }
    if (!browser->LoadPresetFile(0, file, true))
        KLOG_AT("Tutorials", LOG_ERROR, "[Tutorials] The tutorial's preset ", path, " could not be loaded.");
}

// Closes the running tutorial, takes over the steps of the new one and shows its first step. An
// index out of range does nothing. If one component is missing it returns before anything is
// closed or changed.
void TutorialAction::StartTutorial(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mTutorials.size())
        return;
    if (mFocus == nullptr || mMain == nullptr || mList == nullptr || mTextDisplay == nullptr || mTitle == nullptr
        || mTextViewport == nullptr) {
        CLog::LogMessage("gui", LOG_ERROR, "Tutorial ", GetListenerName(),
                         ": the GUI lacks a component of the tutorials, no tutorial starts");
        return;
    }
    // Applies the closing step of the old tutorial before anything of the new one is loaded, so
    // that its settings do not override the new preset. It also nulls mCurrentStep, which makes
    // NextStep begin at position 0.
    CloseTutorial();
    // A step timer of the tutorial closed here must not move the new one on.
    stopTimer();
    mTutoLaunched(1);
    mTutoLaunchedVoid();
    const Tutorial& tutorial = mTutorials[static_cast<std::size_t>(index)];
    mCurrentTutorialIndex = index;
    // A copy: mCurrentStep points into this vector, so it must not be refilled or resized while a
    // step is current.
    mCurrentSteps = tutorial.mSteps;
    const std::int32_t help = FindTutorialByName(mHostName);
    if (help != -1 && help == index)
        mTutoHelpLaunched();
    // Loaded before NextStep, so the first step's own preset and parameter settings come on top of
    // it.
    if (!tutorial.mPreset.empty())
        LoadPreset(tutorial.mPreset);
    if (mMain != nullptr && mFocus != nullptr && mList != nullptr && mTitle != nullptr) {
        mFocus->setVisible(true);
        mFocus->toFront(false);
        mFocus->setWantsKeyboardFocus(true);
        mMain->setVisible(true);
        mMain->toFront(false);
        mTitle->SetText(GetTutorialDisplayName(tutorial.mName));
        mTitle->repaint();
    }
    // Undo is off while a tutorial runs, and the history is emptied. CloseTutorial switches it on
    // again.
    if (mPresetManager != nullptr) {
        if (IUndoSystem* undo = mPresetManager->GetUndoSystem()) {
            undo->SetEnabled(false);
            undo->Clear();
        }
    }
    NextStep();
}

void TutorialAction::StopListening()
{
    for (SmartComponent* component : mListened)
        component->RemoveListener(this);
    mListened.clear();
}

// The set lets a component be registered once even when it is named twice or is both focused and
// listed, so the single RemoveListener in StopListening matches. Null is accepted, which lets
// callers pass on the result of a failed lookup.
void TutorialAction::Listen(SmartComponent* component)
{
    if (component != nullptr && mListened.insert(component).second)
        component->AddListener(this);
}

// Leaves the current step and shows the following one, or closes the tutorial after the last. A
// null mCurrentStep means that none has been shown yet. A highlighted or focused component that
// cannot be found throws, whereas unknown names in the listener and component lists are skipped.
void TutorialAction::NextStep()
{
    if (mFocus == nullptr || mMain == nullptr || mList == nullptr || mTextViewport == nullptr)
        return;
    mTextViewport->GetViewport().setViewPosition(0, 0);
    // Has to run while mCurrentStep still is the step being left, since that step tells which
    // signal to disconnect.
    ConnectStepSignal(false);
    mFocus->highlightedComponent = nullptr;
    StopListening();
    if (mCurrentSteps.empty()) {
        CloseTutorial();
        return;
    }
    mFocus->SetFocusedComponent(nullptr);
    // With three steps, moving from position 1 to 2 makes 2 + 1 == 3, and the Next button is
    // marked as the last one. One more call gives position 3, which is past the end and closes the
    // tutorial.
    if (mCurrentStep != nullptr) {
        ++mStepPosition;
        if (mStepPosition + 1 == mCurrentSteps.size())
            mList->SetNextButtonIsLast(true);
    } else {
        mStepPosition = 0;
        mList->SetNextButtonIsLast(mCurrentSteps.size() == 1);
    }
    if (mStepPosition >= mCurrentSteps.size()) {
        CloseTutorial();
        return;
    }
    // Set before ApplyStep, because ConnectStepSignal takes the signal to connect from
    // mCurrentStep and not from the step it is applied for.
    mCurrentStep = &mCurrentSteps[mStepPosition];
    const TutorialStep& step = *mCurrentStep;
    const TutorialScreen& screen = step.mScreen;
    ApplyStep(step);
    if (!screen.mHighlight.empty()) {
        SmartComponent* highlighted = Component(screen.mHighlight);
        if (highlighted == nullptr)
            KESTOVA_THROW("Tutorials : Highlight comp  " + screen.mHighlight + " does not exists.");
        mFocus->highlightedComponent = highlighted;
    }
    mFocus->zones.clear();
    // Zones are stored unscaled in the tutorial and converted to the overlay's current scale, with
    // fractions cut off: x = 15 at scale 1.5 gives 22. The scale used is kept beside the zones in
    // mFocus.
    mFocus->zoneScale = mFocus->GetScale();
    const float s = mFocus->zoneScale;
    for (const TutorialZone& zone : screen.mZones)
        mFocus->zones.add(juce::Rectangle<int>(static_cast<int>(static_cast<float>(zone.mX) * s),
                                               static_cast<int>(static_cast<float>(zone.mY) * s),
                                               static_cast<int>(static_cast<float>(zone.mW) * s),
                                               static_cast<int>(static_cast<float>(zone.mH) * s)));
    mFocus->UpdateFocusArea();
    if (!screen.mFocus.empty()) {
        SmartComponent* focused = Component(screen.mFocus);
        if (focused == nullptr)
            KESTOVA_THROW("Tutorials : Focused component " + screen.mFocus + " does not exists.");
        mFocus->SetFocusedComponent(focused);
        // The focused component is listened to when the step names no listeners of its own.
        // Otherwise the named ones alone can meet a click condition.
        if (screen.mListeners.empty())
            Listen(focused);
        if (screen.mForceFocusComponentVisible)
            focused->setVisible(true);
    } else if (!screen.mListeners.empty() || !screen.mComponents.empty()) {
        // Without a single focused component the overlay is given the listeners and the further
        // components together. Only the listeners are registered for events, further down.
        std::vector<SmartComponent*> components;
        for (const std::string& text : {screen.mListeners, screen.mComponents}) {
            for (const std::string& name : SplitNames(text, ';')) {
                if (SmartComponent* component = Component(name))
                    components.push_back(component);
            }
        }
        mFocus->SetFocusedComponents(components, screen.mSplitZones, screen.mExtendTop, screen.mExtendBottom,
                                     screen.mExtendLeft, screen.mExtendRight);
    }
    // For any other condition the button stays hidden until OnStepCondition finds the condition
    // met.
    mList->SetNextButtonVisible(screen.mCondition == TutorialCondition::next);
    for (const std::string& name : SplitNames(screen.mListeners, ';'))
        Listen(Component(name));
    // The text box is hidden while the texts are exchanged and shown again afterwards.
    if (SmartComponent* box = mList->GetTextBox())
        box->setVisible(false);
    if (mTextDisplay != nullptr)
        mTextDisplay->SetTexts(screen.mTexts, screen.mAppendText);
    if (SmartComponent* box = mList->GetTextBox())
        box->setVisible(true);
    // Positions count from 0 but are shown from 1: position 1 of five steps reads "2/5".
    if (SmartComponent* steps = mList->GetStepsLabel())
        steps->SetText(std::to_string(mStepPosition + 1) + "/" + std::to_string(mCurrentSteps.size()));
}

// Event handlers report what happened here, and it counts when both the kind and the parameter
// equal those of the current step. Mouse clicks, presses and drags pass -1, so a step waiting for
// them must hold -1 as its parameter.
void TutorialAction::OnStepCondition(TutorialCondition condition, std::int32_t parameter)
{
    if (mCurrentStep == nullptr || mCurrentStep->mScreen.mCondition != condition ||
        mCurrentStep->mScreen.mParameter != parameter)
        return;
    const TutorialScreen& screen = mCurrentStep->mScreen;
    // A waiting time of 0 moves on after 1 ms, once the current event has returned; a negative one
    // moves on inside the event; a positive one is a delay in ms. Starting a running JUCE timer
    // resets it, so repeated matching events push the next step back. After NextStep `screen` must
    // not be read, since closing clears mCurrentSteps.
    if (screen.mForceToNext) {
        if (screen.mWaitingTime == 0)
            startTimer(1);
        else if (screen.mWaitingTime < 0)
            NextStep();
        else
            startTimer(screen.mWaitingTime);
    } else if (mList != nullptr) {
        mList->SetNextButtonVisible(true);
    }
}

// The order matters: the preset comes first because loading it would replace parameter values set
// before. The awaited signal is connected before the settings and sends, so one that they raise
// already counts. Also used by CloseTutorial for the closing step.
void TutorialAction::ApplyStep(const TutorialStep& step)
{
    if (!step.mPreset.empty())
        LoadPreset(step.mPreset);
    if (step.mScreen.mCondition == TutorialCondition::signal)
        ConnectStepSignal(true);
    for (const TutorialParamSetting& setting : step.mParamSettings) {
        IParameterController* controller = ControllerOf(static_cast<std::uint32_t>(setting.mParamId));
        if (controller == nullptr)
            continue;
        float value = setting.mValue;
        // Mapped values are converted to the normalized range. For a parameter with 5 values, 2
        // becomes 2 / 4 = 0.5, and a fraction in the setting is cut off first; a single value
        // gives 0, which avoids dividing by 0. A continuous parameter uses its mapped range, and
        // without one the value is passed as it is.
        if (setting.mMapped) {
            const std::int32_t count = controller->GetNbValues();
            MappingTools::MappedRange range;
            if (count > 0)
                value = count > 1 ? static_cast<float>(static_cast<std::int32_t>(value)) / static_cast<float>(count - 1)
                                  : 0.0f;
            else if (controller->GetMappedRange(range))
                value = range.ValueToNormalized(value);
        }
        controller->SetValue(value, true);
    }
    for (const TutorialSignalSend& send : step.mSignalSends)
        SendSignal(send);
}

// Connects or disconnects the signal the current step waits for, and does nothing if the step has
// another condition. An unknown source or a failed connection throws.
void TutorialAction::ConnectStepSignal(bool connect)
{
    if (mCurrentStep == nullptr || mCurrentStep->mScreen.mCondition != TutorialCondition::signal)
        return;
    const TutorialScreen& screen = mCurrentStep->mScreen;
    Signals* source = SignalsOwner(screen.mSignalSource);
    SignalConnector connector(source, this);
    if (connect) {
        if (!connector.Connect(screen.mSignalName, "__Internal_GoToNext"))
            KESTOVA_THROW("Tutorial signal " + screen.mSignalName + " does not exist for the source " +
                          screen.mSignalSource);
    } else if (!connector.Disconnect(screen.mSignalName, "__Internal_GoToNext")) {
        KESTOVA_THROW("Tutorial : error when disconnecting signal  " + screen.mSignalName + " for source " +
                      screen.mSignalSource);
    }
}

// Makes the signal for a name such as "__Internal_PreActionint" and registers it. It answers false
// for a name without the prefix or with an unknown type, and nothing is created then.
bool TutorialAction::CreateSignal(const std::string& name)
{
    const std::string prefix(kInternalPrefix);
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string type = name.substr(prefix.size());
    // Derives the signal type from the unique_ptr it is given, so one lambda serves all holders.
    // The holder owns the signal and the registration gets the bare pointer, so the object must be
    // stored before it is registered.
    const auto make = [&](auto& holder) {
        using SignalT = typename std::decay_t<decltype(holder)>::element_type;
        holder = std::make_unique<SignalT>();
        RegisterSignal(name, holder.get());
        return true;
    };
    if (type == "void") return make(mPreVoid);
    if (type == "int") return make(mPreInt);
    if (type == "int_int") return make(mPreIntInt);
    if (type == "int_float") return make(mPreIntFloat);
    if (type == "string") return make(mPreString);
    if (type == "string_string") return make(mPreStringString);
    if (type == "string_int") return make(mPreStringInt);
    if (type == "string_int_int") return make(mPreStringIntInt);
    if (type == "double") return make(mPreDouble);
    if (type == "double_double") return make(mPreDoubleDouble);
    if (type == "double_int") return make(mPreDoubleInt);
    return false;
}

// Calls a slot of a component or action with values from the tutorial's text: converts them,
// connects a signal of the matching type, emits it once and disconnects. An unknown destination or
// slot, too few fields or a bad number throws; a slot type outside the known range is ignored.
void TutorialAction::SendSignal(const TutorialSignalSend& send)
{
    Slots* destination = Component(send.mDestination);
    if (destination == nullptr) {
        ISmartComponentListener* action = mBuilder.FindAction(send.mDestination);
        if (action == nullptr)
            KESTOVA_THROW("'" + send.mDestination + "' not found in components and actions.");
        destination = dynamic_cast<Slots*>(action);
        if (destination == nullptr)
            KESTOVA_THROW("Action '" + send.mDestination + "' can't receive signals.");
    }
    // For a slot taking two ints, "3|7" yields the fields "3" and "7". Fields beyond those a slot
    // needs are ignored.
    const std::vector<std::string> fields = SplitNames(send.mValue, '|');
    SignalSlotEntry slot;
    if (!destination->GetSlot(send.mSlot, slot))
        KESTOVA_THROW("this slot is not registered: " + send.mSlot);
    if (slot.mType < 0 || slot.mType >= kSignalSlotTypeCount)
        return;
    const std::string& s = send.mSlot;
    // Every conversion is made before anything is connected.
    std::function<void()> emit;
    switch (slot.mType) {
    // The lambdas test their holder when they run, because it stays null until CreateSignal has
    // made that signal.
    case e_void_void: emit = [this] { if (mPreVoid) (*mPreVoid)(); }; break;
    case e_void_int: {
        const int a = StoiLike(Field(fields, 0, s));
        emit = [this, a] { if (mPreInt) (*mPreInt)(a); };
        break;
    }
    case e_void_int_int: {
        const int a = StoiLike(Field(fields, 0, s)), b = StoiLike(Field(fields, 1, s));
        emit = [this, a, b] { if (mPreIntInt) (*mPreIntInt)(a, b); };
        break;
    }
    case e_void_int_float: {
        const int a = StoiLike(Field(fields, 0, s));
        const float b = std::stof(Field(fields, 1, s));
        emit = [this, a, b] { if (mPreIntFloat) (*mPreIntFloat)(a, b); };
        break;
    }
    case e_void_string: {
        // A slot with one string gets the whole value, so a '|' in it is kept as text and an empty
        // value is allowed.
        const std::string a = send.mValue;
        emit = [this, a] { if (mPreString) (*mPreString)(a); };
        break;
    }
    case e_void_string_string: {
        const std::string a = Field(fields, 0, s), b = Field(fields, 1, s);
        emit = [this, a, b] { if (mPreStringString) (*mPreStringString)(a, b); };
        break;
    }
    case e_void_string_int: {
        const std::string a = Field(fields, 0, s);
        const int b = StoiLike(Field(fields, 1, s));
        emit = [this, a, b] { if (mPreStringInt) (*mPreStringInt)(a, b); };
        break;
    }
    case e_void_string_int_int: {
        const std::string a = Field(fields, 0, s);
        const int b = StoiLike(Field(fields, 1, s)), c = StoiLike(Field(fields, 2, s));
        emit = [this, a, b, c] { if (mPreStringIntInt) (*mPreStringIntInt)(a, b, c); };
        break;
    }
    case e_void_double: {
        const double a = StodLike(Field(fields, 0, s));
        emit = [this, a] { if (mPreDouble) (*mPreDouble)(a); };
        break;
    }
    case e_void_double_double: {
        const double a = StodLike(Field(fields, 0, s)), b = StodLike(Field(fields, 1, s));
        emit = [this, a, b] { if (mPreDoubleDouble) (*mPreDoubleDouble)(a, b); };
        break;
    }
    case e_void_double_int: {
        const double a = StodLike(Field(fields, 0, s));
        const int b = StoiLike(Field(fields, 1, s));
        emit = [this, a, b] { if (mPreDoubleInt) (*mPreDoubleInt)(a, b); };
        break;
    }
    default: return;
    }
    // A slot taking an int gives "__Internal_PreActionint", a name that CreateSignal can take
    // apart again.
    const std::string internal = std::string(kInternalPrefix) + kTypeNames[static_cast<std::size_t>(slot.mType)];
    SignalConnector connector(this, destination);
    if (!connector.Connect(internal, send.mSlot))
        return;
    emit();
    // The typed signals are shared by later sends. Without the disconnect, the next emission of
    // the same type would reach this slot as well.
    connector.Disconnect(internal, send.mSlot);
}

// Plays every tutorial through and stops at the first that throws, answering the error text, or an
// empty string when none did. The steps are really applied, so presets, parameters and slots are
// affected.
std::string TutorialAction::CheckAgainstScreen()
{
    for (std::size_t i = 0; i < mTutorials.size(); ++i) {
        try {
            StartTutorial(static_cast<std::int32_t>(i));
            // The bound comes from mTutorials because mCurrentSteps is emptied on closing. With
            // two steps, StartTutorial shows the first, the first call here shows the second, and
            // the second call runs past the end.
            for (std::size_t step = 0; step < mTutorials[i].mSteps.size(); ++step)
                NextStep();
            CloseTutorial();
        } catch (const std::exception& error) {
            // The builder's error text names the tutorial; the log line before it says what failed.
            KLOG_AT("gui", LOG_ERROR, "[XML] Tutorial ", mTutorials[i].mName, ": ", error.what());
            const std::string failure = "[XML] Fail to load tutorial " + mTutorials[i].mName;
            CloseTutorial();
            return failure;
        }
    }
    return {};
}

// Ends the current tutorial and restores undo, overlay and listeners. It may be called with none
// running: the closing step is then skipped, but the closing signals are still sent.
void TutorialAction::CloseTutorial()
{
    if (mCurrentTutorialIndex != -1) {
        // The index is reset before the closing step is applied, so that a nested call caused by
        // that step does not apply it a second time.
        const TutorialStep closing = mTutorials[static_cast<std::size_t>(mCurrentTutorialIndex)].mClosingStep;
        mCurrentTutorialIndex = -1;
        ApplyStep(closing);
    }
    if (mPresetManager != nullptr) {
        if (IUndoSystem* undo = mPresetManager->GetUndoSystem())
            undo->SetEnabled(true);
    }
    // Needs mCurrentStep, which is nulled below; the pointer in turn is nulled before the vector
    // it points into is cleared.
    ConnectStepSignal(false);
    mTutoLaunched(0);
    mTutoClosedVoid();
    mCurrentStep = nullptr;
    mCurrentSteps.clear();
    if (mMain != nullptr && mFocus != nullptr) {
        mFocus->setVisible(false);
        mFocus->setWantsKeyboardFocus(false);
        mMain->setVisible(false);
    }
    StopListening();
    mCurrentTutorialIndex = -1;
}

void TutorialAction::timerCallback()
{
    // JUCE timers repeat, and this one is meant to fire once per step. Stopping it before NextStep
    // keeps alive a timer that is started while the new step is applied.
    stopTimer();
    Guarded("The next step", [this] { NextStep(); });
}

// ---- Events -----------------------------------------------------------------------------------

void TutorialAction::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A click counts only from a component the step listens to, and only while it and its parents
    // are visible.
    if (mListened.count(component) != 0 && VisibleWithParents(component))
        Guarded("A click", [this] { OnStepCondition(TutorialCondition::mouseClick, -1); });
}

void TutorialAction::onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&)
{
    Guarded("A mouse-down", [this] { OnStepCondition(TutorialCondition::mouseDown, -1); });
}

void TutorialAction::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&)
{
    Guarded("A mouse-up", [this] {
        // This may already have moved on or closed the tutorial, which is why mCurrentStep is
        // tested again before the drag is evaluated. A step waiting for mouseDragged on parameter
        // 12 is met if 12 was the last parameter changed during the drag.
        OnStepCondition(TutorialCondition::mouseUp, -1);
        if (mDragInProgress && mCurrentStep != nullptr &&
            (mCurrentStep->mScreen.mParameter == -1 || mCurrentStep->mScreen.mParameter == mDraggedParameter))
            OnStepCondition(TutorialCondition::mouseDragged, mDraggedParameter);
    });
    // Reset outside the guarded body, so that a failing step does not leave the drag state set for
    // the next mouse-up.
    mDragInProgress = false;
    mDraggedParameter = -1;
}

void TutorialAction::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&)
{
    Guarded("A drag", [this] { OnStepCondition(TutorialCondition::mouseDrag, -1); });
    // From here until the mouse-up, UpdateViewFromModel records which parameter changes.
    mDragInProgress = true;
}

// Drops the pointers to a component that is going away, so that StopListening does not call it.
// The nulled members make StartTutorial refuse to start, and NextStep tests most of them itself.
void TutorialAction::onSmartComponentDeleted(SmartComponent* component)
{
    mListened.erase(component);
    if (component == mFocus) mFocus = nullptr;
    if (component == mMain) mMain = nullptr;
    if (component == mList) mList = nullptr;
    if (component == mTextDisplay) mTextDisplay = nullptr;
    if (component == mTitle) mTitle = nullptr;
    if (component == mTextViewport) mTextViewport = nullptr;
}

// Called for a bound parameter's change, and once from InitAfterGUIBuilt. The host-name parameter
// also refreshes mHostName and the help group; afterwards any parameter, that one included, can
// meet a step's condition.
void TutorialAction::UpdateViewFromModel(std::int32_t paramId)
{
    if (EntryCount() > 0 && static_cast<std::uint32_t>(paramId) == GetParamIdFromIdxUnsigned(0)) {
        std::string host;
        if (IParameterController* controller = EntryController(0)) {
            const std::vector<std::string> items = controller->GetTextArray();
            const std::int32_t item = Actions::DiscreteIndexOf(*controller);
            if (item >= 0 && static_cast<std::size_t>(item) < items.size())
                host = ReduceHostName(items[static_cast<std::size_t>(item)]);
        }
        // Becomes empty when the parameter has no controller or its index lies outside the item
        // texts, so a name from an earlier value does not linger.
        mHostName = host;
        const auto categories = GetTutorialsByCategory();
        if (const auto help = categories.find("Routing Help"); mList != nullptr && help != categories.end()) {
            mList->AddGroup(help->first, help->second, true);
            mList->LayoutGroups();
        }
    }
    // Later changes overwrite earlier ones, so the last parameter changed during a drag is the one
    // the mouse-up evaluates.
    if (mDragInProgress)
        mDraggedParameter = paramId;
    Guarded("A parameter change", [this, paramId] { OnStepCondition(TutorialCondition::paramChangedOnly, paramId); });
}

} // namespace Kestova::JuceKestovaLib
