#pragma once

// The store's top widget ("soundstore", found in the editor as "Sound Store"): it holds the store's
// page widgets (StoreViews.h) and follows the store controller. Message thread only.

#include "jucekestovalib/src/SoundStore/StoreViews.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class MessagePopup;
class ZoomableComponent;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::SoundStore {

// The store's top widget: it finds its lists, pack page, preset list and the cart's texts once the
// editor is built, follows the controller, switches its pages and says what its catalogue waits
// for. The editor's Escape closes it ("CloseStore").
class SoundStore : public JuceKestovaLib::DeclarativeUI::SmartComponent, public IStoreView, private juce::Timer
{
public:
    SoundStore(const std::string& name, SoundStoreController& store);
    ~SoundStore() override;

    enum Page : std::int32_t
    {
        kHomePage = 0,
        kLibraryPage = 1,
        kPackPage = 2,
    };
    void ShowPage(std::int32_t page);
    std::int32_t GetPage() const { return mPage; }
    void ShowCartTotals();
    void CloseStore();
    // Gives the keys to the store's own search bar (false when the store has none showing).
    bool FocusSearchBar();
    // The home page shows the search's results (searching) or its three lists.
    void ShowCollection(bool show, bool searching);
    bool IsNewPacksBadgeShown() const;
    // The line at the top of the store that says what its catalogue waits for or why it has none
    // (hidden while it shows the catalogue's packs).
    std::string GetStatusText() const { return mStatusShown; }
    // The editor's message box, kept for the store controller's messages, and the store's
    // scrolling view of its pack lists: null when the editor has none (each is logged then).
    JuceKestovaLib::MessagePopup* GetMessagePopup() const { return mMessagePopup; }
    JuceKestovaLib::ZoomableComponent* GetBanksViewport() const { return mBanksViewport; }

    void InitAfterAllGUILoaded() override;
    void Show(const std::string& text) override;
    void Hide(const std::string& text) override;

    // IStoreView
    void OnStoreListsChanged() override;
    void OnPackStateChanged(std::int32_t productId, std::int32_t state) override;
    void OnDownloadProgress(std::int32_t productId, double fraction) override;
    void OnCurrentPackChanged() override;
    void OnCatalogueChanged() override;
    void OnCatalogueStatusChanged() override;
    void ClearResults() override;
    void SelectFirstResult() override;
    void SelectPresetByName(const std::string& name) override;
    void OpenStore() override;
    bool IsShowingListPage() const override;
    std::int64_t GetCurrentResultRow() const override;
    void SetCurrentResultRow(std::int64_t row) override;
    void SelectResultRow(std::int64_t row) override;
    void HideStoreLists() override;
    void OnStoreInitializing(bool initializing) override;
    void OnPackDownloading(bool downloading) override;

private:
    void UpdateStatus();
    // The pack page's line beside the action: why the pack could not be installed.
    void UpdatePackProblem();
    void timerCallback() override;
    void FindChildren();
    // The comment of a preset row, in its strip under the list (hidden while empty).
    void ShowPresetComment(const std::string& comment);
    void OnResultRow(std::int64_t hovered, bool clicked);
    // Shows the badge beside STORE when the catalogue holds more packs than the user has seen.
    void UpdateNewPacksBadge();
    void ClearSearch();
    // Resets the preset list's scroll and selection when its rows changed.
    void ResetRowsIfChanged();

    SoundStoreController& mStore;
    std::vector<PurchasablePacksFilter*> mLists;
    PackInfoViewer* mPackPage = nullptr;
    StoreResultList* mResults = nullptr;
    StoreResultListHeader* mResultsHeader = nullptr;
    SmartComponent* mHomePage = nullptr;
    SmartComponent* mLibraryPage = nullptr;
    SmartComponent* mCartCount = nullptr;
    SmartComponent* mCartTotal = nullptr;
    SmartComponent* mCollectionTitle = nullptr;
    // The home page's rows (latest, on offer, collection: caption and list) and the search's.
    std::vector<SmartComponent*> mHomeRows;
    // Which of the home rows belong to the offers (1) and to the latest packs (2); 0 for the rest.
    std::vector<int> mHomeRowKinds;
    SmartComponent* mSearchResults = nullptr;
    SmartComponent* mSearchCaption = nullptr;
    SmartComponent* mSearchBar = nullptr;
    SmartComponent* mNewPacksBadge = nullptr;
    SmartComponent* mCommentText = nullptr;
    SmartComponent* mCommentContainer = nullptr;
    SmartComponent* mStatusBox = nullptr;
    SmartComponent* mStatusText = nullptr;
    SmartComponent* mPackProblem = nullptr;
    JuceKestovaLib::MessagePopup* mMessagePopup = nullptr;
    JuceKestovaLib::ZoomableComponent* mBanksViewport = nullptr;
    std::string mStatusShown;
    // Escape typed into the search bar closes the store too (the field would keep it).
    std::unique_ptr<juce::KeyListener> mSearchEscape;
    // Once the badge was shown or the store opened, it stays as it is until the next build.
    bool mBadgeSettled = false;
    bool mFound = false;
    std::int32_t mPage = kHomePage;
    int mEmptyChecks = 0;
    // The lists were hidden while the preset library was checked; the timer reads them again.
    bool mListsHidden = false;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mPackDownloadingSignal;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mStoreInitializingSignal;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mCartCountSignal;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mCloseStoreSignal;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mOpenStoreSignal;
    JuceKestovaLib::DeclarativeUI::Signal<void()> mShowPackPageSignal;
    // The rows the preset list was last reset for (their keys): an unchanged list keeps its
    // selection and scroll when the pack's state changes.
    std::vector<std::int64_t> mShownRowKeys;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mShowPromosSignal;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mShowLatestSignal;
    JuceKestovaLib::DeclarativeUI::Signal<void(int)> mShowCollectionSignal;
    JuceKestovaLib::DeclarativeUI::Signal<void(const std::string&)> mCollectionTitleSignal;
};

} // namespace Kestova::SoundStore
