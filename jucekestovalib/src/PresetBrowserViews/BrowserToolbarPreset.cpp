// The preset toolbar: building, stepping, load results and the save popup's answers.

#include "jucekestovalib/src/PresetBrowserViews/BrowserToolbarPreset.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/SimpleBrowserToolbarPreset.h"
#include "jucekestovalib/src/PresetBrowserViews/SoundDesignerWindow.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Id of the toolbar's one timer. timerCallback ignores other ids, and OnCurrentPresetIdChanged
// asks whether this timer runs to tell that a step still waits for its load.
constexpr int kReloadTimer = 0;
// Long enough for a burst of steps to restart the timer and end in one load, short enough for a
// single step to seem immediate.
constexpr int kReloadDelayMs = 10;

// Whole seconds on the system clock, with the fraction dropped by duration_cast. The value is
// stored as mTimeLastSave, so it follows wall time and can go back when the user changes the
// clock.
std::uint64_t NowSeconds()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Falls back only when neither the element nor its style has the attribute. The value is read with
// the context's constants, so a description may give a constant there in place of a literal.
bool ReadFlag(const XmlNode* element, const XmlNode* style, const char* name, bool fallback, BuilderContext& context)
{
    const XmlAttribute* a = FindAttribute(name, element, style);
    return a != nullptr ? xml_tools::GetBoolAttribute(a, "browser_toolbar_preset", context.mConstants) : fallback;
}

} // namespace

// Reads the XML options first, since the constructor needs them all at once, then sets on the
// finished object what depends on the builder context. The caller owns the result. The manager is
// kept by reference, so it must outlive the toolbar.
std::unique_ptr<SmartComponent> BrowserToolbarPreset::Create(XmlNode* element, const std::string& name,
                                                             BuilderContext& context,
                                                             WrapperLib::IPresetManager* manager, UIBuilder* builder,
                                                             bool simple)
{
    // The constructor dereferences the manager at once, so a missing one has to stop the building
    // here with a readable error.
    if (manager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    Options options;
    if (const XmlAttribute* a = FindAttribute("extension", element, style))
        options.mExtension = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    // Without the attribute the default set in Options stays. The flags below instead name their
    // default, true, at the call.
    if (const XmlAttribute* a = FindAttribute("inline-delete", element, style))
        options.mInlineDelete = xml_tools::GetBoolAttribute(a, "browser_toolbar_preset");
    options.mShowPlaylistIo = ReadFlag(element, style, "show-playlist-io", true, context);
    options.mEnableSave = ReadFlag(element, style, "enable-save", true, context);
    options.mSelectAfterImport = ReadFlag(element, style, "select-after-import", true, context);
    options.mSlotIndex = context.mSlotIndex;
    // Both branches give a pointer to the base type, so the steps below serve the simple and the
    // full toolbar alike.
    std::unique_ptr<BrowserToolbarPreset> toolbar =
        simple ? std::make_unique<SimpleBrowserToolbarPreset>(name, *manager, builder, options)
               : std::make_unique<BrowserToolbarPreset>(name, *manager, builder, options);
    if (const XmlAttribute* a = FindAttribute("instruments-img-path", element, style))
        toolbar->SetInstrumentsImagePath(
            ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants));
    // This attribute is looked up on the element alone; a predefined style cannot supply it,
    // unlike the options above.
    if (const XmlAttribute* a = element->first_attribute("menu-param")) {
        const ParametersAttributes menuParam = GetParamIdFromNode(element, name, a, context);
        // The controller is made only with a generator in the context and a parameter id that was
        // resolved. Otherwise mMenuParameter is left as it was and the toolbar works without it.
        if (context.mGenerator != nullptr && menuParam.mId != kNoParamId)
            toolbar->mMenuParameter = context.mGenerator->CreateParameterController(menuParam.mId, nullptr, nullptr);
        // A parameter without a list of items would give the menu nothing to show, so its
        // controller is dropped and the toolbar carries on. The fault in the description is only
        // logged.
        if (toolbar->mMenuParameter != nullptr && !toolbar->mMenuParameter->HasItemList()) {
            CLog::LogMessage("preset", LOG_ERROR, "the toolbar's menu parameter has no settings to offer: ", menuParam.mName);
            toolbar->mMenuParameter.reset();
        }
    }
    return toolbar;
}

// Copies the options, builds the list menu on the same manager and derives the file filter: an
// extension "abc" gives "*.abc", an empty one gives "*", which matches every file. Child widgets
// don't exist yet; they are looked up in UpdateAfterChildrenLoading.
BrowserToolbarPreset::BrowserToolbarPreset(const std::string& name, WrapperLib::IPresetManager& manager,
                                           UIBuilder* builder, const Options& options)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(manager),
      mSlotIndex(options.mSlotIndex), mInlineDelete(options.mInlineDelete), mEnableSave(options.mEnableSave),
      mSelectAfterImport(options.mSelectAfterImport), mExtension(options.mExtension),
      mPresetFileFilter(options.mExtension.empty() ? "*" : "*." + options.mExtension),
      mPresetListMenu(std::make_unique<PresetPopupMenu>(&manager, PresetPopupMenu::kAll, true)), mBuilder(builder),
      mShowPlaylistIo(options.mShowPlaylistIo), mStandalone(options.mStandalone)
{
    // The manager holds this raw pointer from here on, so the destructor has to take it back with
    // RemoveListener.
    mPresetManager.AddListener(this);
    const juce::File documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    mExportImportFolder = documents.getFullPathName().toStdString();

    // The names are what other components and the UI description connect to. Renaming one breaks
    // those connections without any compile error, because they are matched as text at run time.
    RegisterSignal("CustomItemClicked", &mCustomItemClicked);
    RegisterSignal("LoadAnyPreset", &mLoadAnyPreset);
    RegisterSignal("LoadPresetFromPlaylist", &mLoadPresetFromPlaylist);
    RegisterSignal("LoadPreset", &mLoadPreset);
    RegisterSignal("LoadPresetMulti", &mLoadPresetMulti);
    RegisterSignal("ChangeCurrentPresetName", &mChangeCurrentPresetName);
    RegisterSignal("ChangeCurrentPresetMultiName", &mChangeCurrentPresetMultiName);
    RegisterSignal("StartLoadPresetMulti", &mStartLoadPresetMulti);
    RegisterSignal("StopLoadPresetMulti", &mStopLoadPresetMulti);
    RegisterSignal("StartLoadPreset", &mStartLoadPreset);
    RegisterSignal("StopLoadPreset", &mStopLoadPreset);
    RegisterSignal("PresetLoadedAllDone", &mPresetLoadedAllDone);
    RegisterSignal("OpenAudioSettings", &mOpenAudioSettings);
    RegisterSignal("OpenAbout", &mOpenAbout);
    RegisterSignal("TutoClicked", &mTutoClicked);
    RegisterSignal("ZoomIn", &mZoomIn);
    RegisterSignal("ZoomOut", &mZoomOut);
    RegisterSignal("ImportSuccessful", &mImportSuccessful);
    RegisterSignal("Save", &mSave);
    RegisterSignal("SaveDone", &mSaveDone);
    RegisterSignal("DeletePreset", &mDeletePreset);
    RegisterSignal("PresetAddedToPlaylist", &mPresetAddedToPlaylist);

    // Any positive number enables and zero or less disables, so the slot can be driven by a plain
    // integer signal.
    RegisterSlot<void(int)>("SetAudioSettingsEnabled", [this](int value) { mAudioSettingsEnabled = value > 0; });
    // Guards the steps that come from a bound parameter. The flag tested is that of the same
    // direction: GetNext is refused while mNextPressed is set, but not for mPreviousPressed. Mouse
    // clicks go straight to LoadNextPreset and LoadPreviousPreset and don't pass through this
    // test.
    const auto stepAllowed = [this](bool next) {
        WrapperLib::PluginBrowserController& browser = GetBrowserController();
        const WrapperLib::BrowserHardwareFlags& flags = browser.GetHardwareFlags();
        // The store's page steps its own sounds: the bound Next/Previous leave the browser alone then.
        return !flags.mPart1 && !flags.mPart2 && !(next ? flags.mNextPressed : flags.mPreviousPressed) &&
               !mPresetManager.IsMidiAssignMode() && !browser.IsStorePageOpen();
    };
    // stepAllowed is captured by value because the local lambda is gone once the constructor
    // returns, while the slot lives as long as the toolbar.
    RegisterSlot<void(double)>("GetNext", [this, stepAllowed](double value) {
        if (stepAllowed(true))
            LoadNextPreset(value);
    });
    RegisterSlot<void(double)>("GetPrevious", [this, stepAllowed](double value) {
        if (stepAllowed(false))
            LoadPreviousPreset(value);
    });
    // Accepts the signal and does nothing, so that a connection to this name can still be made.
    RegisterSlot<void()>("ResultListChanged", [] {});
    RegisterSlot<void(const std::string&, int)>(
        "NewPresetToLoad", [this](const std::string& path, int slot) { LoadPresetFromSlotToolbar(path, slot); });
    RegisterSlot<void(const std::string&)>("ExportPack", [this](const std::string& bank) { ExportBank(bank); });
    // A file chooser or a drop target names the files to import ("ImportFiles": joined by ";").
    RegisterSlot<void(const std::string&)>("ImportFile", [this](const std::string& file) { ImportFiles({file}); });
    RegisterSlot<void(const std::string&)>("ImportFiles", [this](const std::string& joined) {
        std::vector<std::string> files;
        std::size_t start = 0;
        // "a.x;b.x" has 7 characters: the first pass cuts 0 to 3, the second 4 to 7, and start
        // becomes 8, which ends the loop. A missing ";" gives npos, which min turns into the end
        // of the text.
        while (start <= joined.size()) {
            const std::size_t end = std::min(joined.find(';', start), joined.size());
            // Empty pieces are left out, so "a;;b" or a trailing ";" yields only the real names.
            if (end > start)
                files.push_back(joined.substr(start, end - start));
            start = end + 1;
        }
        if (!files.empty())
            ImportFiles(files);
    });
    // Part 0 stands for the whole sound. SavePreset may still turn a plain save into a Save As
    // when the preset can't be overwritten.
    RegisterSlot<void()>("Save", [this] { SavePreset(false, 0); });
    RegisterSlot<void()>("SaveAs", [this] { SavePreset(true, 0); });
    RegisterSlot<void()>("ConvertSingleToMulti",
                         [this] { mPresetManager.ConvertCurrentEditedPresetFromSingleToMulti(true); });
    RegisterSlot<void()>("ConvertSingleToMultiWithoutDuplicatingChild",
                         [this] { mPresetManager.ConvertCurrentEditedPresetFromSingleToMulti(false); });
    RegisterSlot<void()>("ConvertMultiToSingle", [this] { mPresetManager.ConvertCurrentEditedPresetFromMultiToSingle(); });
    RegisterSlot<void()>("PresetInfoMenuClicked", [this] { ShowPresetMenu(); });
}

BrowserToolbarPreset::~BrowserToolbarPreset()
{
    // Done first, so that no signal can reach a slot whose lambda holds this object while the
    // members below are being torn down.
    ExpireSlotConnections();
    // The tool windows close with the editor.
    mSoundDesignWindow.reset();
    mTutorialEditorWindow.reset();
    // A step may still be waiting for its load. Its callback would otherwise run on a destroyed
    // toolbar.
    stopTimer(kReloadTimer);
    for (Button* button : {mPresetButton, mSettingsButton, mNextButton, mPreviousButton})
        if (button != nullptr)
            button->RemoveListener(this);
    mPresetManager.RemoveListener(this);
    // The controller may already be gone at shutdown, so the plain pointer is asked for and tested
    // here instead of going through GetBrowserController.
    if (WrapperLib::PluginBrowserController* browser = mPresetManager.GetBrowserController()) {
        if (mSlotIndex == 0)
            browser->ClearBrowserShowingQuery(this);
        // Only the toolbar that installed the handler clears it. If a part's toolbar did so too,
        // closing it would cut off the main toolbar, which would no longer hear of load results.
        if (mHandlesLoadResults)
            browser->SetLoadResultHandler({});
    }
}

// Looks the controller up at each call instead of keeping a pointer, so the toolbar holds no copy
// that could outlive it.
WrapperLib::PluginBrowserController& BrowserToolbarPreset::GetBrowserController() const
{
    return RequireBrowserController(&mPresetManager);
}

// ---- Building ----------------------------------------------------------------------------------

void BrowserToolbarPreset::UpdateAfterChildrenLoading()
{
    // The base class goes first. Only the main toolbar, slot 0, goes on: it alone takes the load
    // results and must have the four buttons. A part's toolbar leaves here.
    SmartComponent::UpdateAfterChildrenLoading();
    if (mSlotIndex != 0)
        return;
    // Every load the browser prepares is told here, whoever asked for it.
    GetBrowserController().SetLoadResultHandler([this](int result) { OnPresetLoadResult(result); });
    // Set right after the handler, before the checks that can throw, so the destructor removes the
    // handler even if building fails further down.
    mHandlesLoadResults = true;
    mPresetButton = dynamic_cast<Button*>(GetChild("Toolbar_Preset_Preset", true));
    mSettingsButton = dynamic_cast<Button*>(GetChild("Toolbar_Settings_Button", true));
    mBanner = GetChild("Toolbar_banner", true);
    mPreviousButton = dynamic_cast<Button*>(GetChild("Toolbar_Preset_Previous", true));
    mNextButton = dynamic_cast<Button*>(GetChild("Toolbar_Preset_Next", true));
    // The code below and onSmartComponentClicked use these buttons without further tests, so a
    // skin lacking one is refused here. The banner is optional and isn't checked.
    if (mPresetButton == nullptr || mNextButton == nullptr || mPreviousButton == nullptr || mSettingsButton == nullptr) {
        CLog::LogMessage("internal", LOG_ERROR, "Missing mandatory button in toolbar. ");
        KESTOVA_THROW("Missing at least one mandatory button");
    }
    auto* next = dynamic_cast<ButtonControlled*>(mNextButton);
    auto* previous = dynamic_cast<ButtonControlled*>(mPreviousButton);
    // The parameter connection is made only if both buttons are of the controlled kind. With one
    // plain button neither is connected, and both then step through clicks alone.
    if (next != nullptr && previous != nullptr) {
        if (!SignalConnector(next, this).Connect("ParameterValueChanged", "GetNext"))
            KESTOVA_THROW(std::string("Cannot connect signal ") + "ParameterValueChanged" +
                          " from ButtonControlled Next to slot " + "GetNext" + " from BrowserToolbarPreset");
        if (!SignalConnector(previous, this).Connect("ParameterValueChanged", "GetPrevious"))
            KESTOVA_THROW(std::string("Cannot connect signal ") + "ParameterValueChanged" +
                          " from ButtonControlled Previous to slot " + "GetPrevious" + " from BrowserToolbarPreset");
    }
    for (Button* button : {mPresetButton, mSettingsButton, mNextButton, mPreviousButton})
        button->AddListener(this);
    // Kept so that ResetBanner can return to the skin's own picture after something else has been
    // shown.
    if (mBanner != nullptr)
        mBannerImageName = mBanner->GetBackgroundImageName();
    // The size from the skin is taken once, before any name has been fitted. FitPresetNameFont
    // starts from it each time; reading the button's font later would give an already shrunk size.
    mNameFontRatio = mPresetButton->GetFontRatio();
    mNameFontPoints = mPresetButton->GetFontSize();
}

void BrowserToolbarPreset::InitAfterAllGUILoaded()
{
    // The browser view and the popups live elsewhere in the tree, so they can be found from the
    // root only now that the whole interface exists.
    SmartComponent::InitAfterAllGUILoaded();
    if (mSlotIndex == 0) {
        WrapperLib::PluginBrowserController& browser = GetBrowserController();
        SmartComponent* root = GetTreeRoot();
        mBrowserView = dynamic_cast<PresetBrowser*>(root->GetChild("Preset Browser", true));
        // The query captures a SafePointer, which turns null when the view is deleted, so it then
        // answers false and never touches a dead component. The key "this" lets the destructor
        // withdraw it.
        browser.SetBrowserShowingQuery(
            this, [view = juce::Component::SafePointer<juce::Component>(mBrowserView)] {
                return view != nullptr && view->isShowing();
            });
        // The compact view may do without a save popup. In other views its absence is an error, as
        // Save As depends on it.
        if (!mPresetManager.IsCompactView()) {
            mSavePopup = dynamic_cast<PresetSavePopup*>(root->GetChild("PresetSavePopup", true));
            if (mSavePopup == nullptr)
                throw std::runtime_error("Mandatory component preset save popup not found in BrowserToolbarPreset");
        }
        mMessagePopup = dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true));
        if (mMessagePopup == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + "MessagePopup" +
                                     " not found  in BrowserToolbarPreset");
        // Without the SQLite library nothing can be browsed or saved to the library: say so at once.
        if (isVisible() && !browser.IsDatabaseLibraryLoaded()) {
            mMessagePopup->Reset();
            mMessagePopup->SetTitle("Error");
            mMessagePopup->SetMessage("Some critical files are corrupted. Please reinstall your plugin.");
            mMessagePopup->SetButton(0, "Ok", [] { return true; }, true);
            mMessagePopup->Show({});
        }
    }
    // Runs for part toolbars too: it puts up the first name and sends the load signals, so
    // connected components start from the current preset without waiting for a change.
    OnPresetManagerChanged();
}

// ---- The shown preset --------------------------------------------------------------------------

PresetDataId BrowserToolbarPreset::GetShownPresetId() const
{
    // Part slots count from 1 and the list from 0, so slot 2 shows parts[1]. If the sound has
    // fewer parts than the slot's number, the current preset stands in, which also keeps the index
    // in range.
    const auto& parts = mPresetManager.GetEditedParts();
    if (mSlotIndex != 0 && static_cast<std::size_t>(mSlotIndex) <= parts.size())
        return parts[static_cast<std::size_t>(mSlotIndex - 1)];
    return mPresetManager.GetCurrentPresetId();
}

// Expects the bare name. Once the modified mark is appended the text is no longer empty and the
// initial sound would not be recognised, so callers add the mark afterwards.
std::string BrowserToolbarPreset::ShownName(const std::string& name)
{
    // Before any preset is loaded the sound is the description's defaults: the initial sound.
    return name.empty() ? std::string(kInitialSoundName) : name;
}

std::string BrowserToolbarPreset::GetShownPresetText() const
{
    return ShownName(GetShownPresetId().mName) + mPresetManager.GetModifiedMark();
}

// Tries one line at every size down to the floor before it tries two, so a name shrinks first and
// wraps only when that isn't enough. The result holds the share of the given font's height and the
// number of lines; the default NameFit means that nothing fitted.
BrowserToolbarPreset::NameFit BrowserToolbarPreset::FitName(const juce::Font& font, const std::string& text,
                                                            float width, float height)
{
    constexpr float kStep = 0.025f;
    const juce::String shown = juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
    for (int lines = 1; lines <= 2; ++lines)
        for (float share = 1.0f; share >= kNameShrinkFloor - 0.001f; share -= kStep) {
            const juce::Font f = font.withHeight(font.getHeight() * share);
            if (lines == 1) {
                if (f.getStringWidthFloat(shown) <= width)
                    return {share, 1};
                continue;
            }
            // Lets JUCE break the text at the given width, then measures the outcome, since the
            // number of lines isn't known beforehand.
            juce::GlyphArrangement layout;
            layout.addJustifiedText(f, shown, 0.0f, 0.0f, width, juce::Justification::centred);
            // Glyphs on one line share a baseline, so the distinct baselines count the lines.
            // Rounding to whole pixels keeps tiny float differences from counting as extra lines.
            std::set<int> baselines;
            float right = 0.0f;
            for (int i = 0; i < layout.getNumGlyphs(); ++i) {
                baselines.insert(static_cast<int>(std::lround(layout.getGlyph(i).getBaselineY())));
                right = std::max(right, layout.getGlyph(i).getRight());
            }
            // The right edge is tested because a single long word can't be broken and may stick
            // out. Two lines must also fit in height: a font 20 high needs 40, so in a box of 39.5
            // the share 1 fails and 0.975, needing 39, passes.
            if (baselines.size() <= 2 && right <= width && 2.0f * f.getHeight() <= height)
                return {share, static_cast<int>(baselines.size())};
        }
    return {};
}

// The text is set before the fitting because FitPresetNameFont reads it back from the button.
void BrowserToolbarPreset::ShowPresetName(const std::string& text)
{
    if (mPresetButton == nullptr)
        return;
    mPresetButton->SetText(text);
    FitPresetNameFont();
    mPresetButton->repaint();
}

// Works from the skin's size each time, so a short name after a long one grows back. With a ratio
// of 0.5 and a button 40 high it starts at 20 points; a share of 0.8 gives 16, and the next name
// starts at 20 again.
void BrowserToolbarPreset::FitPresetNameFont()
{
    if (mPresetButton == nullptr || mNameFontPoints <= 0.0f)
        return;
    const float height = mPresetButton->GetPixelHeight();
    // A ratio of zero or more ties the font to the button's height and so scales with the window.
    // A negative ratio, or a button not yet laid out, falls back to the fixed point size.
    const float points = mNameFontRatio >= 0.0f && height > 0.0f ? mNameFontRatio * height : mNameFontPoints;
    const juce::Font font = mPresetButton->GetEffectiveFont().withPointHeight(points);
    // A few pixels of the box stay clear of its border.
    constexpr float kMargin = 4.0f;
    const NameFit fit = FitName(font, mPresetButton->GetText(), mPresetButton->GetPixelWidth() - kMargin, height);
    // Must agree with the fit just found: a name measured on two lines would be cut off if the
    // button still drew it on one.
    mPresetButton->SetMultiLine(fit.lines == 2);
    mPresetButton->SetFont(font.withPointHeight(points * fit.share));
}

void BrowserToolbarPreset::resized()
{
    // The base class lays out the children first, so the fitting sees the button's new size. It
    // may also run before the buttons are known, which FitPresetNameFont tolerates.
    SmartComponent::resized();
    FitPresetNameFont();
}

bool BrowserToolbarPreset::IsMultiOnMainSlot() const
{
    // A load in progress is prepared and applied in one call here: what is shown is what came in.
    const PresetDataId shown = GetShownPresetId();
    // False whenever no load is running, even if a multi is shown. It chooses between the multi
    // and single forms of the Start and Stop signals.
    return shown.mMode == 1 && mSlotIndex == 0 && mPresetManager.IsPresetLoading();
}

// ---- Stepping ----------------------------------------------------------------------------------

void BrowserToolbarPreset::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mSettingsButton) {
        // The button toggles, so the menu opens only on the click that switches it on.
        if (mSettingsButton->GetToggleState())
            ShowMainMenu();
    } else if (component == mNextButton) {
        // Any positive value means one step; 1.0 is the same as a pressed bound parameter.
        LoadNextPreset(1.0);
    } else if (component == mPreviousButton) {
        LoadPreviousPreset(1.0);
    } else if (component == mPresetButton) {
        ShowPresetListMenu();
    }
}

void BrowserToolbarPreset::LoadNextPreset(double value)
{
    // Zero is ignored, so a parameter going to 1 and back to 0 steps once; the negated test
    // rejects NaN as well. Nothing moves while the save popup is open, because a step would change
    // the preset the user is about to save.
    if (!(value > 0.0) || (mSavePopup != nullptr && mSavePopup->isVisible()))
        return;
    CLog::LogMessage("preset", LOG_NOTICE, "Load Next Preset - val:", value);
    // HandleNext gets the first say; when it returns true the step is done and the result list
    // isn't touched.
    if (HandleNext())
        return;
    // A negative row means there was nothing to step to, so no load is scheduled and the shown
    // name stays.
    if (GetBrowserController().SelectNextRow(false) >= 0)
        ScheduleSelectedPresetLoad();
}

void BrowserToolbarPreset::LoadPreviousPreset(double value)
{
    if (!(value > 0.0) || (mSavePopup != nullptr && mSavePopup->isVisible()))
        return;
    CLog::LogMessage("preset", LOG_NOTICE, "Load Previous Preset - val:", value);
    if (HandlePrevious())
        return;
    if (GetBrowserController().SelectPreviousRow(false) >= 0)
        ScheduleSelectedPresetLoad();
}

// Shows the chosen preset at once but loads it only after the steps pause. Steps at 0, 4 and 8 ms
// each restart the 10 ms wait, so one load follows at about 18 ms, for the third preset.
void BrowserToolbarPreset::ScheduleSelectedPresetLoad()
{
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    const PresetBrowserModel& model = browser.GetModel();
    // Copied now, so the load goes to the preset stepped to even if the browser's selection
    // changes before the timer fires.
    mPendingPresetPath = model.mCurrentPresetPath;
    CLog::LogMessage("preset", LOG_NOTICE, "PreviousNextReloadTimer Selected : ", model.mCurrentPreset.mPackName, ",",
                     model.mCurrentPreset.mName);
    ShowPresetName(model.mCurrentPreset.mName);
    // The list shows the row stepped to; the loaded preset is still the one before.
    if (mBrowserView != nullptr && model.mSelectedRow >= 0)
        mBrowserView->SelectResultRow(model.mSelectedRow, true);
    stopTimer(kReloadTimer);
    startTimer(kReloadTimer, kReloadDelayMs);
}

void BrowserToolbarPreset::timerCallback(int timerId)
{
    if (timerId != kReloadTimer)
        return;
    // JUCE timers repeat until stopped, so this makes it a single shot. It is stopped before the
    // load because OnCurrentPresetIdChanged ignores changes while it runs.
    stopTimer(kReloadTimer);
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    browser.LoadPresetFile(0, mPendingPresetPath, true);
}

// A slot other than 0 is taken as given. Slot 0 on a part's toolbar means that part: on the
// toolbar of part 2, slot 0 loads into 2 and slot 3 into 3. A negative slot becomes 0.
void BrowserToolbarPreset::LoadPresetFromSlotToolbar(const std::string& path, int slot)
{
    WrapperLib::PluginBrowserController& browser = GetBrowserController();
    std::uint32_t target = static_cast<std::uint32_t>(std::max(slot, 0));
    if (slot == 0 && mSlotIndex != 0) {
        // An empty choice on a part's toolbar is dropped, so the part keeps its sound.
        if (path.empty())
            return;
        CLog::LogMessage("preset", LOG_NOTICE, "a preset chosen on the toolbar of part ", mSlotIndex,
                         " is handed to the main browser: ", path);
        target = static_cast<std::uint32_t>(mSlotIndex);
    }
    // The browser tells the load's answer (OnPresetLoadResult).
    browser.LoadPresetFile(target, path, true);
}

void BrowserToolbarPreset::OnPresetLoadResult(int result)
{
    if (result == 0) {
        // The step is answered, so both buttons are released, whichever of them caused the load.
        if (mNextButton != nullptr)
            mNextButton->SetToggleState(false);
        if (mPreviousButton != nullptr)
            mPreviousButton->SetToggleState(false);
        // The matching Stop signals are sent by OnCurrentPresetChanged.
        if (IsMultiOnMainSlot())
            mStartLoadPresetMulti();
        else
            mStartLoadPreset();
        return;
    }
    // A hidden toolbar raises no popup: the user may have closed the editor while the host keeps
    // loading presets.
    if (!isVisible() || mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Error");
    if (result == 1)
        mMessagePopup->SetMessage("The preset can't be found.");
    else if (result == 2)
        mMessagePopup->SetMessage(std::string("This preset can't be opened in this version of ") + "Zeph V" +
                                  ".\nPlease update to the latest version.");
    mMessagePopup->Show("");
}

// ---- The preset manager ------------------------------------------------------------------------

void BrowserToolbarPreset::OnPresetManagerChanged()
{
    // The banner goes back first, so components answering the signals of OnCurrentPresetChanged
    // have the last word on it.
    ResetBanner();
    OnCurrentPresetChanged();
}

// Hover and normal pictures are put back together, otherwise the banner would switch to the old
// one under the mouse. Does nothing without a banner or when the skin gave it no picture.
void BrowserToolbarPreset::ResetBanner()
{
    if (mBanner == nullptr || mBannerImageName.empty())
        return;
    mBanner->AddImage("bg-image", mBannerImageName, false);
    mBanner->AddImage("bg-image-hover", mBannerImageName, false);
}

void BrowserToolbarPreset::OnCurrentPresetChanged()
{
    // The button and the browser list are brought up to date before any signal goes out, so a
    // listener that looks at them sees the new preset.
    ShowPresetName(GetShownPresetText());
    // The keyboard stays where it is, also in the browser's store library mode: a load ends after
    // its delay, and taking the keys for the result list then would take them from the search bar
    // the user went to meanwhile (Ctrl+F).
    if (mSlotIndex == 0 && mBrowserView != nullptr) {
        mBrowserView->SelectCurrentPresetInResults();
        mBrowserView->AnnounceNewPresetToDisplay();
    }
    const PresetDataId shown = GetShownPresetId();
    if (IsMultiOnMainSlot())
        mStopLoadPresetMulti();
    else
        mStopLoadPreset();
    // Sent after the Stop signal, so listeners leave their loading state before they treat the
    // preset as loaded. Mode 1 is a multi; LoadAnyPreset follows for those who don't care which
    // kind it was.
    if (shown.mMode == 1)
        mLoadPresetMulti();
    else
        mLoadPreset();
    mLoadPresetFromPlaylist(shown.mPlaylistPreset);
    mLoadAnyPreset();
    UpdatePresetName();
    OnPresetNameUpdated();
    // Makes stepping possible again whatever had disabled it during the load. Part toolbars may
    // lack these buttons, hence the test.
    for (Button* button : {mNextButton, mPreviousButton})
        if (button != nullptr)
            button->setEnabled(true);
    setEnabled(true);
}

void BrowserToolbarPreset::OnPresetRefresh() { mPresetLoadedAllDone(); }

void BrowserToolbarPreset::OnCurrentPresetIdChanged(const PresetDataId& identity, std::int32_t part,
                                                    std::int32_t variation)
{
    // A step waits for its load, and a load in progress names its preset when it is done: the
    // button keeps the name of the preset stepped to or being loaded.
    if (isTimerRunning(kReloadTimer) || mPresetManager.IsPresetLoading())
        return;
    if (mPresetButton != nullptr) {
        // The identity passed in is the shown one only for part 0 with variation -1. For part 2,
        // say, it belongs to that part, so the name is taken from GetShownPresetId instead.
        const std::string name = ShownName((part != 0 || variation != -1) ? GetShownPresetId().mName : identity.mName);
        const std::string text = name + mPresetManager.GetModifiedMark();
        // Fitting measures the text at many sizes, so it is skipped when the name and its mark are
        // unchanged. The signal below is sent in either case.
        if (mPresetButton->GetText() != text)
            ShowPresetName(text);
    }
    UpdatePresetName();
}

// Sends the same text as the button, with its modified mark, through the signal for a multi or for
// a single.
void BrowserToolbarPreset::UpdatePresetName()
{
    const PresetDataId shown = GetShownPresetId();
    if (shown.mMode == 1)
        mChangeCurrentPresetMultiName(GetShownPresetText());
    else
        mChangeCurrentPresetName(GetShownPresetText());
}

// ---- Saving ------------------------------------------------------------------------------------

void BrowserToolbarPreset::SavePreset(bool saveAs, int part)
{
    mPresetManager.CountUsage("Preset", part != 0 ? "Save As Part" : "Save As");
    const PresetDataId& current = mPresetManager.GetCurrentPresetId();
    // Kept in a member because MakePresetToSave and PopupSaveOk need it later, possibly after the
    // popup's answer. With part 2 passed in, instrument 60 gives 2 in a multi and 1 in a single;
    // other instruments give 0, the whole sound.
    mSavePartIndex = current.mInstrumentId == 60 ? (current.mMode != 0 ? part : 1) : 0;
    // A save of the whole sound goes under the sound's own identity: while one of its parts is
    // current (a control drove a part's parameter), the current identity is that part's, and
    // saving under it would write the whole sound over the part's preset file.
    PresetDataId identity = mSavePartIndex == 0 ? mPresetManager.GetEditedPresetId() : current;
    const auto& parts = mPresetManager.GetEditedParts();
    // Part numbers start at 1, so part 2 is saved under parts[1]. The identity is a copy, and the
    // changes below don't reach the manager.
    if (mSavePartIndex != 0 && static_cast<std::size_t>(mSavePartIndex) <= parts.size())
        identity = parts[static_cast<std::size_t>(mSavePartIndex - 1)];
    // A factory preset may be overwritten only in sound design mode. A playlist's preset is
    // exempt, as it has its own check below.
    if (identity.mIsFactory && !mPresetManager.IsSoundDesignMode() && identity.mPlaylistPreset == 0) {
        LogNotice("preset", "can t save factory preset, use save as instead\n");
        saveAs = true;
    }
    if (identity.mName.empty() || identity.mPackName.empty()) {
        LogNotice("preset",
                  "can t save preset with no name or bank or type, use save as instead p b t " + identity.ToString() + "\n");
        saveAs = true;
    }
    if (identity.mPlaylistPreset != 0) {
        WrapperLib::PluginBrowserController& browser = GetBrowserController();
        const WrapperLib::PlaylistController* playlist = browser.FindPlaylistController();
        // Index -1 means that the playlist has no current item to write back to.
        if (playlist == nullptr || playlist->GetCurrentItemIndex() == -1) {
            LogNotice("preset", "Can t save preset if the file have already been deleted, use save as instead p b t " +
                                    identity.ToString() + "\n");
            saveAs = true;
        }
    }
    if (saveAs && mSavePopup != nullptr) {
        // Save As makes a preset of its own, so the link to the playlist is cut before the popup
        // takes the identity over.
        identity.mPlaylistPreset = 0;
        mSavePopup->ShowSaveAs(identity, this, part);
        mSavePopup->Show("");
        return;
    }
    // A direct save keeps its name and bank and changes only the time, then takes the same path as
    // a confirmed popup.
    identity.mTimeLastSave = NowSeconds();
    PopupSaveOk(identity);
}

PresetData BrowserToolbarPreset::MakePresetToSave(const PresetDataId& identity) const
{
    // Works on a copy, so the sound being edited keeps its identity if the save fails.
    PresetData preset = mPresetManager.GetEditedPreset();
    if (mSavePartIndex == 0) {
        preset.mId = identity;
        preset.mId.mInstrumentId = kInstrumentZeph;
        const std::int32_t partCount = GetInstrumentPartCount(static_cast<unsigned>(kInstrumentZeph));
        if (partCount != 0 && preset.mId.mMode == 1) {
            // Gives a multi exactly the instrument's number of parts: missing ones are added with
            // default values and surplus ones cut. The loop then makes each part a single of this
            // instrument.
            preset.mParts.resize(static_cast<std::size_t>(partCount));
            for (PresetDataId& part : preset.mParts) {
                part.mInstrumentId = kInstrumentZeph;
                part.mMode = 0;
            }
        }
    } else {
        // A single becomes the container of the part and takes its identity. A multi keeps its
        // own, and only the one part below changes.
        if (preset.mId.mMode == 0) {
            preset.mId = identity;
            preset.mId.mInstrumentId = 60;
            preset.mId.mMode = 0;
        }
        const auto k = static_cast<std::size_t>(mSavePartIndex);
        // Grows the list just enough for the index: saving part 2 of a preset with one part makes
        // it two long and writes parts[1].
        if (preset.mParts.size() < k)
            preset.mParts.resize(k);
        preset.mParts[k - 1] = identity;
    }
    // What is saved is a preset in its own right, no longer a converted single.
    preset.mId.mConvertedFromSingle = false;
    return preset;
}

void BrowserToolbarPreset::PopupSaveOk(const PresetDataId& identity)
{
    const PresetData preset = MakePresetToSave(identity);
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
        return;
    // Read before the save, which may change the current preset. Saving a playlist's preset
    // doesn't make the result current and sends no SaveDone.
    const bool makeCurrent = mPresetManager.GetCurrentPresetId().mPlaylistPreset == 0;
    // For the whole sound the identity completed by MakePresetToSave is used, with its instrument
    // set; a part is saved under the identity passed in.
    PresetDataId saved = mSavePartIndex == 0 ? preset.mId : identity;
    if (!mPresetManager.SaveCurrentPresetAs(saved, mSavePartIndex, makeCurrent)) {
        LogError("preset", "could not save preset ... " + saved.ToString() + "\n");
        // A save that wrote nothing says so: the user would otherwise believe the sound kept.
        if (mMessagePopup != nullptr) {
            mMessagePopup->Reset();
            mMessagePopup->SetTitle("Error");
            mMessagePopup->SetMessage("The preset could not be saved: its folder cannot be written.");
            mMessagePopup->Show("");
        }
        return;
    }
    if (makeCurrent)
        mSaveDone();
}

// Nothing was written, so only the step buttons are released, as after a successful load.
void BrowserToolbarPreset::PopupSaveCancel()
{
    if (mNextButton != nullptr)
        mNextButton->SetToggleState(false);
    if (mPreviousButton != nullptr)
        mPreviousButton->SetToggleState(false);
}

} // namespace Kestova::JuceKestovaLib
