// The preset browser inside the editor.

#include "jucekestovalib/src/PresetBrowserViews/PresetBrowser.h"
#include "jucekestovalib/src/widgets/StatusBar.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/SearchResultDialog.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartSearchBar.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The concert panel every full browser holds (ProjectComponent::kName).
constexpr const char* kProjectPanelName = "Project Main Panel";
constexpr const char* kColumn2Preference = "Pref_presetbrowserresultlist_column2_type";
constexpr const char* kFavoritesPreference = "Pref_presetbrowserresultlist_favorites";
constexpr const char* kFeaturedPreference = "Pref_presetbrowserresultlist_featured";

// The buttons the explore tree's nodes stand for, in the order they are looked up.
constexpr const char* kExploreButtonNames[] = {"My Presets Button",        "Liked Sounds Button",
                                              "Recently Played Sounds Button", "All Sounds Button",
                                              "My Banks Button",          "Home Page Button",
                                              "Variations Filter Button", "Types Filter Button",
                                              "Packs Filter Button"};

juce::MouseEvent SyntheticMouseEvent(juce::Component& component)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                            {}, juce::Time::getCurrentTime(), 1, false);
}

// The multi-instrument host's instrument indexes.
bool IsHostMulti(const PresetDataId& id)
{
    return id.mMode == 1 && (id.mInstrumentId == 1 || id.mInstrumentId == 60) && id.mInstrumentPart1 != 0 &&
           id.mInstrumentPart2 != 0;
}

} // namespace

// One mode or filter button as the explore tree drives it: a click and the hover look through
// synthetic events of the main mouse source, as the pointer would make them.
class PresetBrowser::ExploreButton : public IExploreView::IButton
{
public:
    explicit ExploreButton(Button& button) : mButton(&button) {}

    bool IsOn() const override { return mButton != nullptr && mButton->GetToggleState(); }
    bool IsShowing() const override { return mButton != nullptr && mButton->isShowing(); }
    void Click() override
    {
        if (mButton == nullptr)
            return;
        // A release counts only over the button: it is held under the pointer for the click.
        mButton->SetForcedHighlight(true);
        const juce::MouseEvent event = SyntheticMouseEvent(*mButton);
        mButton->mouseDown(event);
        if (mButton != nullptr)
            mButton->mouseUp(event);
        if (mButton == nullptr)
            return;
        mButton->SetForcedHighlight(mHighlighted);
        mButton->repaint();
    }
    void SetHighlighted(bool on) override
    {
        if (mButton == nullptr)
            return;
        mHighlighted = on;
        mButton->SetForcedHighlight(on);
        const juce::MouseEvent event = SyntheticMouseEvent(*mButton);
        if (on)
            mButton->mouseEnter(event);
        else
            mButton->mouseExit(event);
        if (mButton != nullptr)
            mButton->repaint();
    }

private:
    juce::Component::SafePointer<Button> mButton;
    bool mHighlighted = false;
};

std::unique_ptr<SmartComponent> PresetBrowser::Create(XmlNode*, const std::string& name, BuilderContext&,
                                                      WrapperLib::IPresetManager* presetManager)
{
    RequireBrowserController(presetManager);
    return std::make_unique<PresetBrowser>(name, *presetManager);
}

PresetBrowser::PresetBrowser(const std::string& name, WrapperLib::IPresetManager& presetManager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mController(RequireBrowserController(&presetManager))
{
    RegisterSignal("CloseFilterPanels", &mCloseFilterPanels);
    RegisterSignal("NewPresetToDisplay", &mNewPresetToDisplay);
    RegisterSignal("ResultListSelectionChanged", &mResultListSelectionChanged);
    RegisterSignal("ShowHideBanksPanel", &mShowHideBanksPanel);
    RegisterSignal("SetBankName", &mSetBankName);
    RegisterSignal("FilesDropped", &mFilesDropped);
    RegisterSignal("SetBankImage", &mSetBankImage);
    RegisterSignal("OpenGuiPageLibrary", &mOpenGuiPageLibrary);
    RegisterSignal("OpenGuiPageExplore", &mOpenGuiPageExplore);

    // Rows the controller's own refreshes found (its database watch) are shown at once.
    mController.SetResultsChangedHandler([this](bool selectCurrent) {
        if (mShowingResults)
            return;
        mShowingResults = true;
        FillResultRows();
        if (selectCurrent)
            SelectCurrentPresetInResults();
        mShowingResults = false;
    });
    mController.SetFilterPanelsCloser([this] { ClosePanels(); });
    // A preset or a bank chosen on the screen ends the keyboard's browsing of the tree first.
    RegisterSlot<void(const std::string&, int)>("SetSelectedPreset", [this](const std::string&, int row) {
        mController.LeaveHardwareBrowsing();
        mController.LoadResultRow(row);
    });
    RegisterSlot<void()>("ClearAllFilters", [this] {
        mController.LeaveHardwareBrowsing();
        mController.ResetFilters(true);
        mActiveFilters.Clear();
        mActiveFilters.Refresh();
        FillResultRows();
        SelectCurrentPresetInResults();
        if (mResultList != nullptr)
            mResultList->ScrollToRow(0);
    });
    RegisterSlot<void()>("UpdateSearchBar", [this] { UpdateSearchBar(); });
    RegisterSlot<void()>("UpdateResultListToCurrentPreset", [this] {
        if (mEmittingSelectionChange)
            return;
        SelectCurrentPresetInResults();
        AnnounceNewPresetToDisplay();
    });
    RegisterSlot<void(const std::string&)>("SelectPackInBrowser", [this](const std::string& pack) {
        mController.LeaveHardwareBrowsing();
        // Without a bank list on screen there is no bank to choose.
        if (!mController.GetPacks().HasViews())
            return;
        // The header's sort goes back only when "My Presets" was on.
        mController.SetListModes(false, false, false);
        mController.ResetFilters(false);
        ClosePanels();
        mController.GetPacks().ToggleItem(pack, false, true);
        RefreshResults();
        mShowHideBanksPanel(pack.empty() ? 0 : 1);
        if (pack.empty())
            return;
        mSetBankName(pack);
        mSetBankImage(mController.GetPacks().GetValueImage(pack));
    });
    RegisterSlot<void()>("ScrollToCurrentPresetOnResultList",
                         [this] { SelectResultRow(mController.GetModel().mSelectedRow, true); });
    RegisterSlot<void(int)>("SetRandomPresetMode", [this](int value) {
        mController.SetShuffle(value > 0);
        RefreshResults();
    });
    RegisterSlot<void()>("SwitchToFilterModePreset", [this] { mController.LeaveHardwareBrowsing(); });
    RegisterSlot<void()>("SetFavoriteMode", [this] {
        ClosePanels();
        mController.ShowLikedSounds();
        FillResultRows();
        SelectCurrentPresetInResults();
    });
    RegisterSlot<void()>("SetRecentlyPlayedMode", [this] {
        ClosePanels();
        mController.ShowRecentlyPlayed();
        FillResultRows();
        SelectCurrentPresetInResults();
    });
    RegisterSlot<void()>("SetUserPresetsMode", [this] {
        ClosePanels();
        mController.ShowMyPresets();
        FillResultRows();
        SelectCurrentPresetInResults();
    });
    RegisterSlot<void()>("SetHomeMode", [this] {
        ClosePanels();
        // The header's sort goes back only when "My Presets" was on; any other sort stays shown.
        mController.SetListModes(false, false, false);
        mController.ResetFilters(true);
        FillResultRows();
        SelectCurrentPresetInResults();
    });
    RegisterSlot<void()>("SetExploreMode", [this] {
        ClosePanels();
        if (IsOn(mHomePageButton))
            return;
        mController.ClearListModes(IsOn(mMyBanksButton));
        FillResultRows();
        SelectCurrentPresetInResults();
    });
    RegisterSlot<void(int)>("SetMyBanksMode", [this](int value) {
        mController.SetUserBanksOnly(value > 0);
        mController.UpdateSmartFilledControllers(false);
    });
    RegisterSlot<void()>("SelectHoveredFilter", [this] {
        if (mHoveredFilter == nullptr || mHoverTitle == nullptr)
            return;
        mHoveredFilter->ToggleItem(mHoverTitle->GetText(), false, true);
        FillResultRows();
        SelectCurrentPresetInResults();
    });
    mPresetManager.AddListener(this);
}

void PresetBrowser::AttachIndexingArc(IStatusBar* arc)
{
    mIndexingArc = arc;
    BrowserProgress& progress = mController.GetProgress();
    if (arc == nullptr) {
        progress.SetIndexingObserver({});
        return;
    }
    // The arc watches the feed's fraction, which outlives this view.
    const auto show = [arc, &progress](bool indexing) {
        if (indexing) {
            arc->ShowStatus(progress.GetValuePointer(), true, {});
        } else if (arc->IsStatusShown()) {
            arc->repaint();
            arc->startTimer(IStatusBar::kHideTimer, BrowserProgress::kTimeToHideMs);
        }
    };
    progress.SetIndexingObserver(show);
    if (progress.IsIndexing())
        show(true);
}

PresetBrowser::~PresetBrowser()
{
    // The tree's nodes let go of this view's buttons before they go.
    mController.DetachBrowserComponent(this);
    mController.GetProgress().SetIndexingObserver({});
    mController.SetResultsChangedHandler({});
    mController.SetFilterPanelsCloser({});
    ExpireSlotConnections();
    UnbindFilterLists();
    mPresetManager.RemoveListener(this);
    for (Button* button : {mClearButton, mMessageButton})
        if (button != nullptr)
            button->RemoveListener(this);
    if (mFilterView != nullptr)
        mFilterView->RemoveListener(this);
    if (mResultList != nullptr)
        mResultList->RemovePresetListener(this);
    if (mHeader != nullptr)
        mHeader->RemovePresetListener(this);
}

bool PresetBrowser::IsOn(const Button* button) const
{
    return button != nullptr && button->GetToggleState();
}

void PresetBrowser::ClosePanels()
{
    if (mHoverPanel != nullptr)
        mHoverPanel->setVisible(false);
    mCloseFilterPanels();
}

// ---- Children ---------------------------------------------------------------------------------------

void PresetBrowser::FindChildComponents()
{
    if (mChildrenFound)
        return;
    mClearButton = dynamic_cast<Button*>(GetChild("clear_searchbar_button", true));
    if (mClearButton != nullptr)
        mClearButton->AddListener(this);
    mResultList = dynamic_cast<PresetBrowserResultList*>(GetChild("PRL Body", true));
    if (mResultList == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Body");
    mResultList->AddPresetListener(this);
    mHeader = dynamic_cast<PresetBrowserResultListHeader*>(GetChild("PRL Header", true));
    if (mHeader == nullptr)
        throw std::runtime_error("Failed to load mandatory component PRL Header");
    mHeader->AddPresetListener(this);
    mMessageButton = dynamic_cast<Button*>(GetChild("PRL Message", true));
    if (mMessageButton != nullptr)
        mMessageButton->AddListener(this);
    mSearchBar = dynamic_cast<SmartSearchBarPresetBrowser*>(GetChild("searchbar", true));
    if (mSearchBar != nullptr)
        mSearchBar->SetResultList(mResultList);
    for (const char* name : kExploreButtonNames)
        if (auto* button = dynamic_cast<Button*>(GetChild(name, true)))
            mExploreButtons[name] = std::make_unique<ExploreButton>(*button);
    mMyBanksButton = dynamic_cast<Button*>(GetChild("My Banks Button", true));
    mHomePageButton = dynamic_cast<Button*>(GetChild("Home Page Button", true));
    mHoverPanel = GetChild("Filter Hover Panel", true);
    mHoverTitle = GetChild("Filter Hover Title", true);
    mHoverText = GetChild("Filter Hover Text", true);
    mHoverImage = GetChild("Filter Hover Image", true);
    // The keyboard's explore tree stands on the buttons just found.
    mController.setBrowserComponent(this);
    AttachIndexingArc(dynamic_cast<IStatusBar*>(GetChild("Browser Indexing", true)));
    mChildrenFound = true;

    float value = 0.0f;
    if (mPresetManager.GetPreferenceValue(kColumn2Preference, value) && value >= 0.0f)
        ApplyThirdColumn(static_cast<int>(value));
    if (mPresetManager.GetPreferenceValue(kFavoritesPreference, value) && mHeader->GetFavoritesButton() != nullptr) {
        mHeader->GetFavoritesButton()->SetToggleState(value > 0.0f);
        OnFavoritesFilterToggled(value > 0.0f, false);
    }
    const bool featured = !mPresetManager.GetPreferenceValue(kFeaturedPreference, value) || value > 0.0f;
    if (mHeader->GetFeaturedButton() != nullptr)
        mHeader->GetFeaturedButton()->SetToggleState(featured);
    auto request = mController.GetFilterRequest();
    request.mFeaturedOrder = featured;
    mController.filterPresetList(request);
    FillResultRows();
    SelectCurrentPresetInResults();
}

void PresetBrowser::ApplyThirdColumn(int title)
{
    if (mHeader == nullptr || mHeader->GetColumns().size() < 3)
        return;
    const auto& choices = mHeader->GetColumns()[2].mChoices;
    mThirdColumnTitle = title >= 0 && static_cast<std::size_t>(title) < choices.size() ? title : 0;
    mHeader->SetColumnCell(2, static_cast<std::size_t>(mThirdColumnTitle));
    mHeader->repaint();
}

void PresetBrowser::UpdateAfterChildrenLoading()
{
    for (const char* name : {"filter_button", "sort_button"})
        if (SmartComponent* child = GetChild(name, true))
            child->AddListener(this);
    FindChildComponents();
    if (mHeader != nullptr) {
        mHeader->SetColumnCell(0, 0);
        mHeader->SetColumnCell(1, 0);
    }
}

void PresetBrowser::InitAfterAllGUILoaded()
{
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    mMessagePopup = root != nullptr ? dynamic_cast<MessagePopup*>(root->GetChild("MessagePopup", true)) : nullptr;
    if (mMessagePopup == nullptr)
        throw std::runtime_error("Mandatory component MessagePopup not found  in PresetBrowser");
    // The instrument's picture in the info panel, when the GUI has one; the image manager
    // resolves the shared folder and the size.
    if (SmartComponent* shot = root->GetChild("Info Beauty Shot", true))
        shot->SetImageName("bg-image", "__SHARED__/images/qw8_images/bmp/__SIZE__/instruments/Zeph.png");
    // The browser starts in filter mode (not the playlist's).
    mPresetManager.SetBrowserModeParameter(1.0f);
    BindFilterLists();
    // The filter lists offer what the database holds now.
    mController.UpdateSmartFilledControllers(false);
    mActiveFilters.Refresh();
}

void PresetBrowser::BindFilterLists()
{
    if (!mFilterLists.empty())
        return;
    // `stacked`: a list of the filter column, placed under the one before it; the explore
    // panels' lists (second views of the same filters) stay where the GUI puts them.
    const auto bind = [this](const std::string& name, SmartFilledController& controller, const std::string& kind = {},
                             bool stacked = true) -> SmartFilledComponent* {
        auto* list = dynamic_cast<SmartFilledComponent*>(GetChild(name, true));
        if (list == nullptr)
            return nullptr;
        if (!kind.empty())
            list->SetCharacteristicKind(kind);
        list->SetController(&controller);
        list->SetAfterToggle([this] { ShowFilteredRows(); });
        list->SetHoverHandler([this, list](SmartFilledController& c, EditableButton& item, int offset) {
            // Only a value with a description has something to tell; its image comes with it.
            const auto& descriptions = c.GetDescriptions();
            const auto it = descriptions.find(item.GetText());
            if (it == descriptions.end())
                return;
            const auto centre = item.getScreenBounds().getCentre();
            ShowFilterHoverPanel(&c, centre.x + offset, centre.y, item.GetText(), it->second,
                                 list->GetItemImage(item.GetText(), false));
        });
        list->SetSingleChoiceClickHandler([this] { ClosePanels(); });
        list->AddListener(this);
        (stacked ? mFilterLists : mExploreLists).push_back(list);
        return list;
    };
    ActiveFilterList::Sources sources;
    sources.mBanks = bind("Packs Filter", mController.GetPacks());
    // The user's own banks: a click there chooses the bank in the banks' filter.
    if (SmartFilledComponent* myBanks = bind("My Banks Filter", mController.GetUserBanks())) {
        mController.SetUserBanksOnly(true);
        myBanks->SetAfterToggle([this] {
            mController.GetPacks().SetSelection(mController.GetUserBanks().GetSelectedItems(), true);
            ShowFilteredRows();
        });
    }
    sources.mTypes = bind("Types Filter", mController.GetTypes());
    bind("Subtypes Filter", mController.GetSubtypes());
    bind("Variations Filter", mController.GetVariations());
    // In the column's order: the long characteristics lists come last.
    sources.mDesigners = bind("Designers Filter", mController.GetDesigners());
    if (SmartFilledComponent* list = bind("Characteristics Filter", mController.GetCharacteristics()))
        sources.mCharacteristics.push_back(list);
    for (const char* kind : {"Styles", "Genres", "Characteristics"})
        if (SmartFilledComponent* list = bind(std::string("Characteristics ") + kind + " Filter",
                                              mController.GetCharacteristics(), kind))
            sources.mCharacteristics.push_back(list);
    // The explore panels show the same filters again, each value a way into the presets.
    bind("Explore Panel Instruments Filter", mController.GetVariations(), {}, false);
    bind("Explore Panel Types Filter", mController.GetTypes(), {}, false);
    bind("Explore Panel Designers Filter", mController.GetDesigners(), {}, false);
    bind("Explore Panel Banks Filter", mController.GetPacks(), {}, false);
    // A choice there shows its presets: the panel closes over them.
    for (SmartFilledComponent* list : mExploreLists)
        list->SetAfterToggle([this] {
            if (SmartComponent* panel = GetChild("Explore Panel", true))
                panel->setVisible(false);
            ShowFilteredRows();
        });
    if (SmartComponent* playlists = GetChild("Playlists Filter", true))
        mController.SetPlaylistView([view = juce::Component::SafePointer<juce::Component>(playlists)] {
            return view != nullptr && view->isVisible();
        });
    // The concert's panel belongs to every full browser (it wires itself to the concerts). A GUI
    // without it is logged, not refused: a throw here would roll the whole editor's build back.
    if (!mPresetManager.IsCompactView() && GetChild(kProjectPanelName, true) == nullptr)
        CLog::LogMessage("gui", LOG_ERROR,
                         "PresetBrowser.cpp [ Kestova::JuceKestovaLib::PresetBrowserController::setBrowserComponent ] ",
                         "Mandatory ProjectComponent named ", kProjectPanelName, " not found.");
    mActiveFiltersView = dynamic_cast<ActiveFiltersComponent*>(GetChild("Active Filters", true));
    mActiveFilters.Bind(&mController, sources, mActiveFiltersView);
    mActiveFilters.SetAfterRemoval([this] { ShowFilteredRows(); });
    // The lists show or hide as their filters' states say.
    mController.ApplyFilterViewStates();
    StackFilterLists();
    // Told after the lists, so that the active filters read the lists' new state.
    for (SmartFilledController* controller : {static_cast<SmartFilledController*>(&mController.GetPacks()),
                                              static_cast<SmartFilledController*>(&mController.GetTypes()),
                                              static_cast<SmartFilledController*>(&mController.GetCharacteristics()),
                                              static_cast<SmartFilledController*>(&mController.GetDesigners()),
                                              static_cast<SmartFilledController*>(&mController.GetUserBanks())}) {
        controller->AddView(&mActiveFiltersFollower);
        mFollowedControllers.push_back(controller);
    }
}

void PresetBrowser::UnbindFilterLists()
{
    for (SmartFilledController* controller : mFollowedControllers)
        controller->RemoveView(&mActiveFiltersFollower);
    mFollowedControllers.clear();
    for (std::vector<SmartFilledComponent*>* lists : {&mFilterLists, &mExploreLists}) {
        for (SmartFilledComponent* list : *lists) {
            list->RemoveListener(this);
            list->SetController(nullptr);
        }
        lists->clear();
    }
    mController.SetPlaylistView({});
    mActiveFilters.Bind(nullptr, {}, nullptr);
}

void PresetBrowser::FollowBanks(SmartFilledController& changed)
{
    // The user banks' list shows the chosen bank chosen too (when it lists it), whichever list
    // chose it. Only a change of the banks' choice counts: the banks' list is told of every filter
    // run, and one that a click on the user's list started runs before that click reaches the
    // banks' list.
    if (&changed != &mController.GetPacks() || changed.GetSelection() == mFollowedBanks)
        return;
    mFollowedBanks = changed.GetSelection();
    const TextList& mine = mController.GetUserBanks().GetValues();
    std::vector<std::string> chosen;
    for (const std::string& bank : mController.GetPacks().GetSelection())
        if (std::find(mine.begin(), mine.end(), bank) != mine.end())
            chosen.push_back(bank);
    const std::set<std::string> wanted(chosen.begin(), chosen.end());
    if (wanted != mController.GetUserBanks().GetSelection())
        mController.GetUserBanks().SetSelection(chosen, false);
}

void PresetBrowser::StackFilterLists()
{
    if (mFilterLists.empty() || mStacking)
        return;
    const juce::ScopedValueSetter<bool> stacking(mStacking, true);
    const double s = GetScale();
    int y = mFilterLists.front()->getY();
    if (SmartComponent* caption = GetChild(mFilterLists.front()->getName().toStdString() + " Caption", true))
        y = caption->getY();
    for (SmartFilledComponent* list : mFilterLists) {
        SmartComponent* caption = GetChild(list->getName().toStdString() + " Caption", true);
        // A list with nothing to offer (no bank of the user's yet) takes no room, nor does its
        // caption.
        const bool empty = list->GetController() != nullptr && list->GetNames().empty();
        if (empty && list->isVisible()) {
            list->setVisible(false);
            mHiddenWhileEmpty.insert(list);
        } else if (!empty && mHiddenWhileEmpty.erase(list) != 0) {
            list->setVisible(true);
        }
        if (caption != nullptr)
            caption->setVisible(list->isVisible());
        if (!list->isVisible())
            continue;
        if (caption != nullptr) {
            caption->setTopLeftPosition(caption->getX(), y);
            y += caption->getHeight() + static_cast<int>(6 * s);
        }
        list->setTopLeftPosition(list->getX(), y);
        y += list->getHeight() + static_cast<int>(14 * s);
    }
    FitFilterColumn(y);
}

void PresetBrowser::FitFilterColumn(int bottom)
{
    // A column shown in a scrolling view is made as tall as its lists (at least as tall as the
    // view), so the view scrolls exactly over them. Its children keep the places just given:
    // a resize would lay them out again in proportion to the column.
    auto* column = dynamic_cast<SmartComponent*>(mFilterLists.front()->getParentComponent());
    auto* view = column != nullptr ? column->findParentComponentOfClass<ZoomableComponent>() : nullptr;
    if (view == nullptr)
        return;
    if (view != mFilterView) {
        if (mFilterView != nullptr)
            mFilterView->RemoveListener(this);
        mFilterView = view;
        mFilterView->AddListener(this);
        // The view's size is no measure of the column or its lists: they follow the editor's
        // scale alone (and the stacking here), never a share of the view's height.
        column->SetLayoutMode(SmartComponent::kLayoutRootScale);
        for (const ChildEntry& entry : column->GetChildEntries())
            entry.mChild->SetLayoutMode(SmartComponent::kLayoutRootScale);
    }
    const int height = std::max(view->getHeight(), bottom);
    if (column->getHeight() == height)
        return;
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> places;
    for (juce::Component* child : column->getChildren())
        places.emplace_back(child, child->getBounds());
    column->setSize(column->getWidth(), height);
    for (const auto& [child, place] : places)
        child->setBounds(place);
}

void PresetBrowser::ShowFilteredRows()
{
    FillResultRows();
    SelectCurrentPresetInResults();
}

void PresetBrowser::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (mChildrenFound && isShowing())
        RefreshResults();
    // An opened browser takes the keys in its search bar: what the user types next searches,
    // wherever the keys were before (unless they are in the browser already).
    if (mChildrenFound && isShowing() && mSearchBar != nullptr && mSearchBar->IsEditable() &&
        !hasKeyboardFocus(true))
        mSearchBar->FocusText();
    // The typeahead popup lives in the root, outside the browser: it closes with the browser.
    if (!isShowing() && mSearchBar != nullptr && mSearchBar->GetResultDialog() != nullptr)
        mSearchBar->GetResultDialog()->Hide();
}

bool PresetBrowser::keyPressed(const juce::KeyPress& key)
{
    // The arrows step the songs only while their view shows; the result list steps its own rows
    // first, so keys never move a playlist that is off the screen.
    if (key.getModifiers().isAnyModifierKeyDown() || !mController.IsPlaylistActive())
        return SmartComponent::keyPressed(key);
    return mController.HandleKeyPress(key.getKeyCode()) || SmartComponent::keyPressed(key);
}

void PresetBrowser::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component != nullptr && component == static_cast<SmartComponent*>(mClearButton) && mSearchBar != nullptr) {
        // The search goes at once (the chips with it) and the keys go to the list: typing in the
        // bar has ended.
        mSearchBar->SetText("");
        mController.SetSearchText("");
        mActiveFilters.Clear();
        mActiveFilters.Refresh();
        RefreshResults();
        if (mResultList != nullptr && mResultList->isShowing())
            mResultList->grabKeyboardFocus();
    }
}

void PresetBrowser::onSmartComponentResized(SmartComponent* component)
{
    if (std::find(mFilterLists.begin(), mFilterLists.end(), component) != mFilterLists.end() ||
        (component != nullptr && component == static_cast<SmartComponent*>(mFilterView)))
        StackFilterLists();
}

bool PresetBrowser::IsStoreLibraryMode() const
{
    return mController.HasSoundStore() && !mController.IsStorePageOpen();
}

IExploreView::IButton* PresetBrowser::FindExploreButton(const std::string& name)
{
    const auto it = mExploreButtons.find(name);
    return it != mExploreButtons.end() ? it->second.get() : nullptr;
}

void PresetBrowser::ResetResultSort(int thirdColumnTitle)
{
    if (mHeader != nullptr)
        mHeader->ResetSort(thirdColumnTitle);
}

void PresetBrowser::ScrollResultsToTop()
{
    if (mResultList != nullptr)
        mResultList->ScrollToRow(0);
}

void PresetBrowser::OpenLibraryAndExplorePages()
{
    mOpenGuiPageLibrary();
    mOpenGuiPageExplore();
}

void PresetBrowser::onSmartComponentDeleted(SmartComponent* component)
{
    mFilterLists.erase(std::remove(mFilterLists.begin(), mFilterLists.end(), component), mFilterLists.end());
    mExploreLists.erase(std::remove(mExploreLists.begin(), mExploreLists.end(), component), mExploreLists.end());
    for (auto it = mHiddenWhileEmpty.begin(); it != mHiddenWhileEmpty.end();)
        it = static_cast<SmartComponent*>(*it) == component ? mHiddenWhileEmpty.erase(it) : std::next(it);
    if (component == static_cast<SmartComponent*>(mClearButton))
        mClearButton = nullptr;
    if (component == static_cast<SmartComponent*>(mMessageButton))
        mMessageButton = nullptr;
    if (component == static_cast<SmartComponent*>(mFilterView))
        mFilterView = nullptr;
}

// ---- Rows and selection ----------------------------------------------------------------------------------

std::string PresetBrowser::GetTypeColumnText(const PresetDataId& identity)
{
    if (identity.mSubtype == "Other")
        return "Other " + identity.mType;
    return identity.mSubtype.empty() ? identity.mType : identity.mSubtype;
}

void PresetBrowser::filesDropped(const juce::StringArray& files, int, int)
{
    std::string joined;
    for (const juce::String& file : files)
        joined += (joined.empty() ? "" : ";") + file.toStdString();
    mFilesDropped(joined);
}

void PresetBrowser::FillResultRows()
{
    if (mResultList == nullptr)
        return;
    const auto& results = mController.GetModel().mResults;
    std::vector<SBrowserRow>& rows = mResultList->GetRowsVector();
    rows.clear();
    rows.reserve(results.size());
    const std::vector<std::string>& instruments = mController.GetInstrumentNames();
    for (const PresetResultRow& record : results) {
        const PresetDataId& id = record.mIdentity;
        SBrowserRow row;
        row.mName = id.mName;
        row.mType = GetTypeColumnText(id);
        if (mThirdColumnTitle == 1)
            row.mThird = id.mPackName;
        else if (mThirdColumnTitle == 2)
            row.mThird = instruments.empty() ? std::string() : instruments.front();
        else
            row.mThird = id.mSoundDesigner;
        row.mFlag = IsHostMulti(id);
        row.mFavorite = id.mIsFavorite;
        row.mFeatured = record.mFeatured;
        rows.push_back(std::move(row));
    }
    mResultList->SetSelectedRows({}, false);
    mResultList->OnRowsChanged();
}

void PresetBrowser::SelectResultRow(int row, bool scroll)
{
    if (mResultList == nullptr)
        return;
    if (row < 0 || row >= mResultList->GetNumRows()) {
        mResultList->SetSelectedRows({}, false);
        if (mHeader != nullptr)
            mHeader->SetResultCount(0, mResultList->GetNumRows());
        return;
    }
    mResultList->SetSelectedRows({row}, scroll);
    if (scroll && (row < mResultList->GetFirstVisibleRow() || row >= mResultList->GetLastVisibleRow() - 1))
        mResultList->ScrollToRow(row);
    if (mHeader != nullptr)
        mHeader->SetResultCount(1, mResultList->GetNumRows());
    // A row of the library chosen in the list is no song's entry: the songs' current entry ends
    // (a song's own copy is hidden from the list, so it never selects a row here). Nothing is
    // saved into the entry: the sound selected is the library's, not the entry's copy.
    if (WrapperLib::PlaylistController* songs = mController.FindPlaylistController();
        songs != nullptr && songs->GetCurrentItemIndex() != -1)
        songs->SelectItem(-1, true, false);
}

void PresetBrowser::SelectCurrentPresetInResults()
{
    WrapperLib::PluginBrowserController& controller = RequireBrowserController(&mPresetManager);
    const PresetDataId& identity = mPresetManager.GetCurrentPresetId();
    const std::string path =
        identity.mName.empty() ? std::string() : controller.FindPresetFilePath(identity, true);
    const auto& results = controller.GetModel().mResults;
    int row = -1;
    if (!path.empty())
        for (std::size_t i = 0; i < results.size(); ++i)
            if (results[i].mFilePath == path) {
                row = static_cast<int>(i);
                break;
            }
    const bool hidden = identity.mHideInBrowser != 0;
    if (hidden)
        row = -1;
    if (mHeader != nullptr) {
        mHeader->SetNotice(controller.GetDatabaseNotice());
        mHeader->SetResultCount(0, static_cast<int>(results.size()));
    }
    SelectResultRow(row, !hidden);
    if (row >= 0 && identity.mInstrumentId != 0 && !path.empty()) {
        controller.GetModel().SetCurrentPreset(identity, path, row);
        controller.GetModel().mHighlightedRow = -1;
    }
}

void PresetBrowser::ShowFilterHoverPanel(SmartFilledController* controller, int screenX, int screenY,
                                         const std::string& title, const std::string& text,
                                         const std::string& imagePath)
{
    if (mHoverPanel == nullptr)
        return;
    mHoveredFilter = controller;
    const juce::Point<int> origin = localPointToGlobal(juce::Point<int>());
    const int w = mHoverPanel->getWidth();
    const int h = mHoverPanel->getHeight();
    // Inside the view where it fits; a panel wider or taller than the view sticks out on the left
    // or the top.
    const int x = std::min(std::max(screenX - w / 2 - origin.x, 0), getWidth() - w);
    const int y = std::min(std::max(screenY - h / 4 - origin.y, 0), getHeight() - h);
    mHoverPanel->setTopLeftPosition(x, y);
    if (mHoverImage != nullptr && !imagePath.empty())
        mHoverImage->AddImage("bg-image", imagePath, false);
    if (mHoverTitle != nullptr)
        mHoverTitle->SetText(title);
    if (mHoverText != nullptr)
        mHoverText->SetText(text);
    mHoverPanel->setVisible(true);
    mHoverPanel->toFront(false);
    mHoverPanel->repaint();
}

void PresetBrowser::RefreshResults()
{
    mShowingResults = true;
    mController.RefreshResults(true, true);
    mShowingResults = false;
    FillResultRows();
    SelectCurrentPresetInResults();
}

void PresetBrowser::UpdateSearchBar()
{
    mController.SetSearchText(mSearchBar != nullptr ? mSearchBar->GetText() : std::string());
    RefreshResults();
    mController.GetModel().mHighlightedRow = -1;
}

// ---- What the list and the header ask for -----------------------------------------------------------------

void PresetBrowser::OnRowClicked(int row, bool)
{
    mController.LoadResultRow(row);
}

void PresetBrowser::OnSelectionChanged(const std::vector<int>& selection)
{
    if (mHeader != nullptr)
        mHeader->SetResultCount(static_cast<int>(selection.size()), mResultList != nullptr ? mResultList->GetNumRows() : 0);
    if (!selection.empty())
        mController.GetModel().mHighlightedRow = selection.front();
    AnnounceNewPresetToDisplay();
    // Only the selection's own signal is guarded: what it reaches must not re-select the loaded
    // preset while the selection is being told.
    mEmittingSelectionChange = true;
    mResultListSelectionChanged();
    mEmittingSelectionChange = false;
}

void PresetBrowser::OnFavoriteToggled(int row, const SBrowserRow& data)
{
    auto& results = mController.GetModel().mResults;
    if (row < 0 || static_cast<std::size_t>(row) >= results.size())
        return;
    // A copy: the file's write shows the list again from the database, which rebuilds the rows.
    const PresetDataId identity = results[static_cast<std::size_t>(row)].mIdentity;
    const std::string key = std::to_string(results[static_cast<std::size_t>(row)].mKey);
    // The row, then the file (the list shown again reads the new mark); a mark whose file could
    // not be written is taken back.
    if (!mController.SetFavorites({key}, data.mFavorite)) {
        if (mResultList != nullptr && row < mResultList->GetNumRows()) {
            mResultList->GetRowsVector()[static_cast<std::size_t>(row)].mFavorite = !data.mFavorite;
            mResultList->repaint();
        }
        return;
    }
    if (static_cast<std::size_t>(row) < results.size() && results[static_cast<std::size_t>(row)].mIdentity.mName == identity.mName)
        results[static_cast<std::size_t>(row)].mIdentity.mIsFavorite = data.mFavorite;
    const PresetDataId& current = mPresetManager.GetCurrentPresetId();
    if (current.mName == identity.mName && current.mPackName == identity.mPackName) {
        PresetDataId updated = current;
        updated.mIsFavorite = data.mFavorite;
        mPresetManager.SetCurrentPresetIdentity(updated);
    }
}

void PresetBrowser::OnColumnChoiceChanged(int column, int choice, bool byUser)
{
    if (column != 2)
        return;
    ApplyThirdColumn(choice);
    if (byUser)
        mPresetManager.SetPreferenceValue(kColumn2Preference, static_cast<float>(mThirdColumnTitle), false);
    FillResultRows();
    SelectCurrentPresetInResults();
}

void PresetBrowser::OnSortChanged(int column, int choice, bool ascending)
{
    // The controller keeps the earlier order as the secondary one where the click moves it.
    mController.OnSortChanged(column, choice, ascending);
    FillResultRows();
    SelectCurrentPresetInResults();
}

void PresetBrowser::OnFavoritesFilterToggled(bool state, bool byUser)
{
    auto request = mController.GetFilterRequest();
    request.mFavoritesOnly = state;
    mController.filterPresetList(request);
    if (byUser)
        mPresetManager.SetPreferenceValue(kFavoritesPreference, state ? 1.0f : 0.0f, false);
    FillResultRows();
    SelectCurrentPresetInResults();
    // Switched on, the list starts again from its top (the current preset may lie far below).
    if (state)
        ScrollResultsToTop();
}

void PresetBrowser::OnFeaturedFilterToggled(bool state, bool byUser)
{
    auto request = mController.GetFilterRequest();
    request.mFeaturedOrder = state;
    if (state) {
        request.mSortKind = 1;
        request.mSortDescending = false;
        if (mHeader != nullptr)
            mHeader->ResetSort(-1);
    }
    mController.filterPresetList(request);
    if (byUser)
        mPresetManager.SetPreferenceValue(kFeaturedPreference, state ? 1.0f : 0.0f, false);
    FillResultRows();
    SelectCurrentPresetInResults();
    // Switched on, the list shows the featured presets from its top.
    if (state)
        ScrollResultsToTop();
}

void PresetBrowser::OnCurrentPresetChanged()
{
    if (mChildrenFound && !mEmittingSelectionChange)
        SelectCurrentPresetInResults();
}

PresetBrowserFrame::PresetBrowserFrame(const std::string& name) : SmartComponent(name)
{
    for (const char* signal : {"CloseFilterPanels", "ResultListSelectionChanged", "OpenGuiPageLibrary",
                               "OpenGuiPageExplore"})
        RegisterSignal(signal, &mSilent);
    RegisterSignal("NewPresetToDisplay", &mSilentTextInt);
    RegisterSignal("ShowHideBanksPanel", &mSilentInt);
    for (const char* signal : {"SetBankName", "SetBankImage", "FilesDropped"})
        RegisterSignal(signal, &mSilentText);
    for (const char* slot : {"ClearAllFilters", "UpdateSearchBar", "UpdateResultListToCurrentPreset",
                             "ScrollToCurrentPresetOnResultList", "SwitchToFilterModePreset", "SetFavoriteMode",
                             "SetRecentlyPlayedMode", "SetUserPresetsMode", "SetHomeMode", "SetExploreMode",
                             "SelectHoveredFilter"})
        RegisterSlot<void()>(slot, [] {});
    RegisterSlot<void(const std::string&, int)>("SetSelectedPreset", [](const std::string&, int) {});
    RegisterSlot<void(const std::string&)>("SelectPackInBrowser", [](const std::string&) {});
    for (const char* slot : {"SetRandomPresetMode", "SetMyBanksMode"})
        RegisterSlot<void(int)>(slot, [](int) {});
}

PresetBrowserFrame::~PresetBrowserFrame()
{
    ExpireSlotConnections();
}

} // namespace Kestova::JuceKestovaLib
