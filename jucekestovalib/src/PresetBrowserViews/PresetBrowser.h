#pragma once

// The preset browser inside the editor: it finds its named children ("PRL Body", "PRL Header",
// "searchbar", the mode and filter buttons, the hover panel) once the GUI is built, turns the
// browser controller's result records into result-list rows, keeps the list's selection on the
// loaded preset, and carries what the list and header ask of the controller: loading a clicked
// row, sorting, the favourite star and the header's filter toggles. Its named slots and signals
// let the GUI XML wire the search bar, the toolbar and the pages to it. It is the drag container
// of the presets dragged out of its list (the drop targets may lie anywhere in the editor's
// window). Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/PresetBrowser/FilterControllers.h"
#include "jucekestovalib/src/PresetBrowserViews/ActiveFilterList.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultListHeader.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Kestova::JuceKestovaLib {

class ActiveFiltersComponent;
class Button;
class IStatusBar;
class MessagePopup;
class SmartFilledComponent;
class SmartSearchBarPresetBrowser;
class ZoomableComponent;

class PresetBrowser : public DeclarativeUI::SmartComponent,
                      public juce::DragAndDropContainer,
                      public juce::FileDragAndDropTarget,
                      public DeclarativeUI::ISmartComponentListener,
                      public PresetBrowserResultList::IListener,
                      public PresetBrowserResultListHeader::IListener,
                      public WrapperLib::IPresetManager::IListener,
                      public IExploreView
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    PresetBrowser(const std::string& name, WrapperLib::IPresetManager& presetManager);
    ~PresetBrowser() override;

    PresetBrowserResultList* GetResultList() const { return mResultList; }
    PresetBrowserResultListHeader* GetHeader() const { return mHeader; }
    SmartSearchBarPresetBrowser* GetSearchBar() const { return mSearchBar; }

    // Rows from the controller's result records, in their order.
    void FillResultRows();
    static std::string GetTypeColumnText(const PresetDataId& identity);
    // Selects (and scrolls to) the row of the loaded preset; no row when it is not listed.
    void SelectCurrentPresetInResults();
    void SelectResultRow(int row, bool scroll);
    // Tells the views wired to "NewPresetToDisplay" that the preset to show changed.
    void AnnounceNewPresetToDisplay() { mNewPresetToDisplay("", 0); }
    // The browser lists the library beside a store whose page is not open: the store's
    // controller is the browser's and it shows no open store page.
    virtual bool IsStoreLibraryMode() const;
    // Runs the controller's query again and shows its rows.
    void RefreshResults();

    // Files dropped anywhere on the browser outside its result list's own drop target go to the
    // import as "FilesDropped" (the paths joined by ";"): the window takes every drop, so a drop
    // beside the rows is imported (or told as an error) rather than lost without a word.
    bool isInterestedInFileDrag(const juce::StringArray& files) override { return !files.isEmpty(); }
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void UpdateSearchBar();
    // The panel that describes the filter value under the mouse (a filter list calls it when the
    // mouse rests on a value): centred on the screen point horizontally, a quarter of its height
    // above it, kept inside the view; the title and text shown. "SelectHoveredFilter" then toggles
    // the title in `controller`.
    void ShowFilterHoverPanel(SmartFilledController* controller, int screenX, int screenY, const std::string& title,
                              const std::string& text, const std::string& imagePath);
    SmartFilledController* GetHoveredFilter() const { return mHoveredFilter; }
    ActiveFilterList& GetActiveFilters() { return mActiveFilters; }
    // The arc in the caption row ("Browser Indexing") turns while the database pass indexes; the
    // bar under the search follows the controller's progress parameters by itself.
    IStatusBar* GetIndexingArc() const { return mIndexingArc; }
    void AttachIndexingArc(IStatusBar* arc);
    // The filter lists found in the browser ("Packs Filter", "Types Filter", ...), bound to
    // their controllers.
    const std::vector<SmartFilledComponent*>& GetFilterLists() const { return mFilterLists; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    // Opening the browser shows the database as it is now (the folder pass may have run since).
    void visibilityChanged() override;
    // Keys no child took: while a playlist entry is current and the playlist view shows, the
    // arrow keys step through the playlist.
    bool keyPressed(const juce::KeyPress& key) override;

    // ---- The result list and header ------------------------------------------------------------
    void OnRowClicked(int row, bool singleClick) override;
    void OnDeleteRequested(const std::vector<int>&) override {}
    void OnSelectionChanged(const std::vector<int>& selection) override;
    void OnFavoriteToggled(int row, const SBrowserRow& data) override;
    void OnColumnChoiceChanged(int column, int choice, bool byUser) override;
    void OnSortChanged(int column, int choice, bool ascending) override;
    void OnFavoritesFilterToggled(bool state, bool byUser) override;
    void OnFeaturedFilterToggled(bool state, bool byUser) override;

    // ---- The preset manager ------------------------------------------------------------------------
    void OnCurrentPresetChanged() override;

    // ---- What the keyboard's explore tree drives -----------------------------------------------------
    // The mode and filter buttons found among the children ("My Presets Button", "Liked Sounds
    // Button", "Recently Played Sounds Button", "All Sounds Button", "My Banks Button", "Home Page
    // Button", "Variations Filter Button", "Types Filter Button", "Packs Filter Button").
    IButton* FindExploreButton(const std::string& name) override;
    void OpenLibraryAndExplorePages() override;
    void ResetResultSort(int thirdColumnTitle) override;
    void ScrollResultsToTop() override;

    // ---- Children ----------------------------------------------------------------------------------
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    // A filter list that changed its height (its values or the editor's size changed) moves the
    // lists below it.
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;

private:
    void FindChildComponents();
    void ClosePanels();
    bool IsOn(const Button* button) const;
    void ApplyThirdColumn(int title);
    void BindFilterLists();
    void UnbindFilterLists();
    void ShowFilteredRows();
    // Each filter list under the one before it, with its caption, as high as its values need.
    void StackFilterLists();
    // The user banks' selection follows the banks' one.
    void FollowBanks(SmartFilledController& changed);
    void FitFilterColumn(int bottom);

    // Refreshes the active filters after the lists have taken a controller's change.
    struct ActiveFiltersFollower : SmartFilledController::IView
    {
        ActiveFiltersFollower(PresetBrowser& browser, ActiveFilterList& list) : mBrowser(browser), mList(list) {}
        void OnFilterChanged(SmartFilledController& controller) override
        {
            mBrowser.FollowBanks(controller);
            mList.Refresh();
            mBrowser.StackFilterLists();
        }
        PresetBrowser& mBrowser;
        ActiveFilterList& mList;
    };

    WrapperLib::IPresetManager& mPresetManager;
    WrapperLib::PluginBrowserController& mController;
    MessagePopup* mMessagePopup = nullptr;
    Button* mMessageButton = nullptr;
    PresetBrowserResultList* mResultList = nullptr;
    PresetBrowserResultListHeader* mHeader = nullptr;
    Button* mClearButton = nullptr;
    SmartSearchBarPresetBrowser* mSearchBar = nullptr;
    Button* mMyBanksButton = nullptr;
    Button* mHomePageButton = nullptr;
    SmartComponent* mHoverPanel = nullptr;
    SmartComponent* mHoverTitle = nullptr;
    SmartComponent* mHoverText = nullptr;
    SmartComponent* mHoverImage = nullptr;
    SmartFilledController* mHoveredFilter = nullptr;
    class ExploreButton;
    std::map<std::string, std::unique_ptr<ExploreButton>> mExploreButtons;
    bool mChildrenFound = false;
    std::vector<SmartFilledComponent*> mFilterLists;
    // The explore panels' lists: second views of the filters, outside the filter column.
    std::vector<SmartFilledComponent*> mExploreLists;
    // Lists of the column hidden only because they had no value; shown again once they have.
    std::set<SmartFilledComponent*> mHiddenWhileEmpty;
    // The banks' choice the user banks' list last followed.
    std::set<std::string> mFollowedBanks;
    // The scrolling view of the filter column, when the GUI shows the column in one.
    ZoomableComponent* mFilterView = nullptr;
    bool mStacking = false;
    std::vector<SmartFilledController*> mFollowedControllers;
    ActiveFiltersComponent* mActiveFiltersView = nullptr;
    ActiveFilterList mActiveFilters;
    ActiveFiltersFollower mActiveFiltersFollower{*this, mActiveFilters};
    bool mEmittingSelectionChange = false;
    bool mShowingResults = false;
    int mThirdColumnTitle = 0;
    IStatusBar* mIndexingArc = nullptr;

    DeclarativeUI::Signal<void()> mCloseFilterPanels;
    DeclarativeUI::Signal<void(const std::string&, int)> mNewPresetToDisplay;
    DeclarativeUI::Signal<void()> mResultListSelectionChanged;
    DeclarativeUI::Signal<void(int)> mShowHideBanksPanel;
    DeclarativeUI::Signal<void(const std::string&)> mSetBankName;
    DeclarativeUI::Signal<void(const std::string&)> mFilesDropped;
    DeclarativeUI::Signal<void(const std::string&)> mSetBankImage;
    DeclarativeUI::Signal<void()> mOpenGuiPageLibrary;
    DeclarativeUI::Signal<void()> mOpenGuiPageExplore;
};

// What a builder without a preset manager (the screen viewer) makes of "presetbrowser": the frame
// with the browser's slot and signal names, so that the screen's connections hold; it browses
// nothing.
class PresetBrowserFrame : public DeclarativeUI::SmartComponent
{
public:
    explicit PresetBrowserFrame(const std::string& name);
    ~PresetBrowserFrame() override;

private:
    DeclarativeUI::Signal<void()> mSilent;
    DeclarativeUI::Signal<void(const std::string&, int)> mSilentTextInt;
    DeclarativeUI::Signal<void(int)> mSilentInt;
    DeclarativeUI::Signal<void(const std::string&)> mSilentText;
};

} // namespace Kestova::JuceKestovaLib
