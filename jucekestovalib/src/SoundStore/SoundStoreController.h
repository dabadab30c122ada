#pragma once

// The plug-in's preset browser with the sound store added: the catalogue of packs, the store's
// pack lists and search, the cart, the state of every pack and of the pack shown on the pack
// page, downloads through the store's data source and the installation of downloaded packs.
// While the store is closed it is the plain browser. Message thread only.

#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/SoundStore/PackInstaller.h"
#include "jucekestovalib/src/SoundStore/PackRecord.h"
#include "jucekestovalib/src/SoundStore/PurchasablePacksController.h"
#include "jucekestovalib/src/SoundStore/StoreCatalogue.h"
#include "jucekestovalib/src/SoundStore/StoreDataSource.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Kestova::SoundStore {

// Tile states of a pack.
enum PackState : std::int32_t
{
    kPackBuyable = 0,
    kPackFree = 1,
    kPackOwned = 2,
    kPackInstalled = 3,
    kPackBusy = 4,
    kPackTransferring = 5,
    kPackPending = 6,
    kPackConfirmFailed = 7,
    kPackInCart = 8,
};

// Page states of the pack shown on the pack page.
enum PageState : std::int32_t
{
    kPageNone = 0,
    kPageShown = 1,
    kPageDownloading = 2,
    kPageDownloaded = 3,
    kPageMustBuy = 4,
    kPageSourceBusy = 5,
    kPageFree = 6,
    kPageToInstall = 7,
    kPageInstalled = 8,
};

enum StoreTimer : int
{
    kTimerClose = 3,
    kTimerRetryDownload = 4,
    kTimerConfirm = 5,
    kTimerInstallQueue = 6,
    kTimerPreview = 7,
};

// One row of the store's preset list.
struct StoreResultRow
{
    std::string name;
    std::string pack;
    std::string filePath;
    std::int64_t key = 0;
    bool hiddenInBrowser = false;
    std::string type;
    std::string designer;
    // The display name of the preset's instrument (empty for an index the table does not know).
    std::string instrument;
    // The preset is one of an instrument this plug-in loads: it may be played.
    bool allowed = false;
};

// Columns of the store's preset list, in their display order.
enum StoreResultColumn : std::int32_t
{
    kColumnName = 0,
    kColumnDesigner = 1,
    kColumnInstrument = 2,
    kColumnType = 3,
};

// What the store's page shows of the controller, told after each change on the message thread.
// A view reads the controller's getters from these calls and never changes the store from them.
class IStoreView
{
public:
    virtual ~IStoreView() = default;
    // The pack lists (promotions, latest, all, library, cart) were read again.
    virtual void OnStoreListsChanged() = 0;
    virtual void OnPackStateChanged(std::int32_t productId, std::int32_t state) = 0;
    virtual void OnDownloadProgress(std::int32_t productId, double fraction) = 0;
    // The pack shown on the pack page, its page state or the preset list changed.
    virtual void OnCurrentPackChanged() = 0;
    // A catalogue was read into the database (its packs may be new to the user).
    virtual void OnCatalogueChanged() {}
    // A pack was chosen: the preset list goes back to its top, sorted by name, and the pack page
    // shows.
    virtual void ClearResults() {}
    // Selects the first row of the preset list and plays it (a pack was chosen, or its download
    // ended while its page shows).
    virtual void SelectFirstResult() {}
    // Selects and plays the first row of that preset's name (a store preset picked in the browser's
    // search); nothing without such a row.
    virtual void SelectPresetByName(const std::string& /*name*/) {}
    // The store opens (a pack was asked for from outside it, the browser's search).
    virtual void OpenStore() {}
    // The home, browse or library page shows (not the pack page).
    virtual bool IsShowingListPage() const { return false; }
    // The catalogue's fetch started, ended or failed (GetCatalogueStatusText).
    virtual void OnCatalogueStatusChanged() {}
    // The result list's cursor: its current row, else its first selected row (-1: neither).
    virtual std::int64_t GetCurrentResultRow() const { return -1; }
    // Moves the cursor to the row, scrolls to it and shows its comment (nothing is played).
    virtual void SetCurrentResultRow(std::int64_t /*row*/) {}
    // Makes the row the only selected one (nothing is played).
    virtual void SelectResultRow(std::int64_t /*row*/) {}
    // The pack lists cannot be read now (the preset library is being checked): no list shows.
    virtual void HideStoreLists() {}
    // True while the store has no catalogue to show; false once it has one.
    virtual void OnStoreInitializing(bool /*initializing*/) {}
    // True when the current pack starts downloading; false when its download and check end.
    virtual void OnPackDownloading(bool /*downloading*/) {}
};

struct StoreSettings
{
    // The per-user folder under which the store keeps its temporary directories ("tmp").
    std::filesystem::path temporaryBase;
    std::filesystem::path samplesFolder;
};

class SoundStoreController : public WrapperLib::PluginBrowserController
{
public:
    // Without `timers`, JUCE timers on the message thread; without `source`, the store only
    // shows the test pack.
    SoundStoreController(std::string databasePath, WrapperLib::IPresetManager& presetManager,
                         std::vector<std::string> instrumentNames, const StoreSettings& settings,
                         std::unique_ptr<IStoreDataSource> source, std::unique_ptr<IStoreTimers> timers = {});
    ~SoundStoreController() override;

    StoreCatalogue& Catalogue() { return mCatalogue; }
    const PackInstaller& Installer() const { return mInstaller; }
    IStoreDataSource* Source() const { return mSource.get(); }
    const std::filesystem::path& TemporaryDirectory() const { return mTemporaryDirectory; }
    // The name of the current product's folder under the temporary directory (where each pack the
    // store fetched has a folder of its own): its pack's name, empty while no pack is current or
    // its name can name no folder.
    std::string GetCurrentProductFolderName() const
    {
        return IsUsablePackName(mCurrentPack.name) ? mCurrentPack.name : std::string();
    }
    // The store's data source fetches its catalogue (or, without one, the test pack alone).
    void StartStore();

    // ---- Catalogue -----------------------------------------------------------------------------
    void InsertOrUpdatePurchasablePack(const PackRecord& record);
    void DeleteStalePurchasablePacks(const std::vector<std::int32_t>& keptIds);
    void LoadTestPack();
    PackRecord GetPackInfo(const std::string& name);
    std::string GetPurchasablePackNames(std::int32_t productId) { return mCatalogue.GetPackName(productId); }
    std::int32_t GetPackProductId(const std::string& name) { return mCatalogue.GetPackProductId(name); }

    // ---- Lists, search, results --------------------------------------------------------------------
    void SetSearchText(const std::string& text) { mSearchText = text; }
    const std::string& GetSearchText() const { return mSearchText; }
    // The number of catalogue packs the user has seen (a preference value).
    static constexpr const char* kPacksViewedPreference = "Pref_SoundStore_PacksViewedCount";
    // Tells the view that the catalogue in the database changed.
    void NotifyCatalogueChanged()
    {
        if (mView != nullptr)
            mView->OnCatalogueChanged();
    }
    void RefreshStoreLists();
    // The cart's pack count and its total ("----" when empty), worked out by RefreshStoreLists.
    void UpdateCartTotal();
    std::size_t GetCartCount() const { return mCartCount; }
    const std::string& GetCartTotalText() const { return mCartTotalText; }
    // The source's catalogue status changed: a free pack asked for meanwhile is got, the view told.
    void NotifyCatalogueStatusChanged();
    CatalogueStatus GetCatalogueStatus() const
    {
        return mSource != nullptr ? mSource->GetCatalogueStatus() : CatalogueStatus::kNoCatalogue;
    }
    // What the store's page says of its catalogue: what it waits for, or why it shows no packs;
    // empty while it shows the catalogue's packs.
    std::string GetCatalogueStatusText();
    // The source fetches its catalogue again (after a failure, when the store is opened).
    void RetryCatalogue();
    // Why the product could not be got or installed, for its pack page; empty when nothing failed
    // since its last attempt began.
    std::string GetPackProblem(std::int32_t productId) const;
    // The five lists' controllers and their names.
    PurchasablePacksController& PromosList() { return mPromosList; }
    PurchasablePacksController& LatestList() { return mLatestList; }
    PurchasablePacksController& AllPacksList() { return mAllPacksList; }
    PurchasablePacksController& LibraryList() { return mLibraryList; }
    PurchasablePacksController& CartList() { return mCartList; }
    const std::vector<std::string>& GetAllPacksList() const { return mAllPacksList.GetValues(); }
    const std::vector<std::string>& GetLatestList() const { return mLatestList.GetValues(); }
    const std::vector<std::string>& GetPromosList() const { return mPromosList.GetValues(); }
    const std::vector<std::string>& GetLibraryList() const { return mLibraryList.GetValues(); }
    const std::vector<std::string>& GetCartList() const { return mCartList.GetValues(); }
    // The list whose selection chose the current pack.
    const PurchasablePacksController& CurrentList() const { return *mCurrentList; }
    // A pack chosen in one of the lists (empty: the selection was cleared); it becomes the only
    // selected pack of the first list holding it (all packs, library, latest, promotions).
    void SelectPack(const std::string& name);
    void InitCurrentPresetPackInfo(const std::string& name);
    // The catalogue was written again (the data source, after an update): the shown pack is read
    // anew, so that its page and tile follow the new record. A pack the catalogue no longer holds
    // under its name keeps what its page showed.
    void RefreshCurrentPack();
    // Opens the store on the pack of that name (the browser's search results): the lists are read,
    // the view opens the store and the pack is chosen in the first list holding it. Nothing without
    // a view, and nothing more for a name no list holds.
    void SelectPackByName(const std::string& name) override;
    // The store pack that holds a purchasable preset of that name; empty when none does.
    std::string FindPackOfStorePreset(const std::string& presetName) override;
    // Opens the store on the pack holding that purchasable preset and points at the preset.
    void SelectStorePreset(const std::string& presetName) override;
    bool HasSoundStore() const override { return true; }
    bool IsStorePageOpen() const override { return mView != nullptr && mStoreOpen; }
    const PackRecord& GetCurrentPack() const { return mCurrentPack; }
    void UpdateResults();
    const std::vector<StoreResultRow>& GetResults() const { return mResults; }
    bool IsStoreOpen() const { return mStoreOpen; }
    void SetStoreOpen(bool open);
    // While the store is open the browser's next and previous step the pack's preset rows; the
    // row is played once the stepping has stopped for a second.
    std::int32_t StepStoreResult(std::int32_t direction) override;
    // The preset list's order (a StoreResultColumn) and direction; the rows are read again.
    void SetResultsOrder(std::int32_t column, bool ascending);
    std::int32_t GetResultsOrderColumn() const { return mOrderColumn; }
    bool IsResultsOrderAscending() const { return mOrderAscending; }
    // Plays the preset of one row of the store's preset list; false for a row outside the list or
    // one that may not be played.
    bool PlayResult(std::size_t row);
    // The comment the database holds for a preset file; empty when it holds none.
    std::string GetPresetComment(const std::string& filePath);

    // ---- The store's page ----------------------------------------------------------------------
    // The view told of every change (null: none); not owned, cleared by the view as it goes.
    void SetStoreView(IStoreView* view) { mView = view; }
    IStoreView* GetStoreView() const { return mView; }

    // ---- Cart ----------------------------------------------------------------------------------
    void AddToCart(std::int32_t productId);
    void RemoveFromCart(const std::vector<std::int32_t>& productIds);
    std::vector<std::int32_t> GetCartProductIds() { return mCatalogue.GetCartProductIds(); }
    void PruneCart();
    std::string Checkout();

    // ---- Installation --------------------------------------------------------------------------
    bool IsPackInstalled(std::int32_t productId);
    bool IsPackDownloaded(std::int32_t productId);
    bool IsCurrentPackInstalledMarker() const;
    bool IsCurrentPackDownloaded() const;
    void AddPackPresetsToDB(std::int32_t productId, bool inStore);
    void InstallPack(std::int32_t productId, const std::string& name);
    void InstallCurrentPack();

    // ---- States and downloads ------------------------------------------------------------------
    bool IsPackOwned(std::int32_t productId) const;
    void UpdatePackState(std::int32_t productId);
    void PublishCurrentPackState();
    void SetPackState(std::int32_t productId, std::int32_t state);
    std::int32_t GetPackState(std::int32_t productId) const;
    void SetCurrentPackPageState(std::int32_t state);
    std::int32_t GetPageState() const { return mPageState; }
    void AdvanceCurrentPack();
    bool PrepareCurrentPack();
    void OnPackAction(const std::string& name);
    void RetryPendingPacks();
    void AddPendingProduct(std::int32_t productId);
    void StartDownload(std::int32_t productId, const std::string& name, std::int32_t attempts);
    void SetDownloadProgress(std::int32_t productId, double fraction);
    double GetDownloadProgress(std::int32_t productId) const;
    void ResetDownloadProgress(std::int32_t productId, bool active);
    void OnDownloadFinished(std::int32_t productId, bool success);
    bool IsInstallRequested() const { return mInstallRequested; }
    bool IsDownloadActive(std::int32_t productId) const;

    // Timers 3 to 7 (the browser's own are 0 to 2).
    void OnStoreTimer(int timerId);

private:
    bool IsCurrent(std::int32_t productId) const
    {
        return productId != 0 && productId == mCurrentPack.productId;
    }
    // The tile state the catalogue and the source give the product (pending, owned, free, in cart).
    std::int32_t ComputePackState(std::int32_t productId);
    // The page-state change without clearing the current pack.
    void ChangePageState(std::int32_t state);
    // Tells the view that the current pack's download began or ended with this change of page state.
    void TellPackDownloading(std::int32_t before, std::int32_t after);
    std::string StoreVisibilityPrefix() const;
    void DiscardDownload(const std::string& name);
    void DropDownloadedCopy(const std::string& name);
    // Takes the rows of presets whose files lay in the folder out of the database, any instrument.
    void ForgetPresetsUnder(const std::filesystem::path& folder);
    // Records why the product failed (the log holds the detail) and tells the view.
    void SetPackProblem(std::int32_t productId, const std::string& reason);
    // The host's preset folder that a pack's host folders of any version are installed into
    // (none when the database does not name the host).
    HostPresetFolder HostFolder();
    // The preset to come back to, taken when the store opens and reloaded when it closes.
    void RememberPresetToComeBackTo();
    void ComeBackToRememberedPreset();

    StoreCatalogue mCatalogue;
    PackInstaller mInstaller;
    std::filesystem::path mTemporaryDirectory;
    std::unique_ptr<IStoreTimers> mTimers;
    std::unique_ptr<IStoreDataSource> mSource;

    PurchasablePacksController mPromosList{kListOnOffer};
    PurchasablePacksController mLatestList{kListLatest};
    PurchasablePacksController mAllPacksList{kListAllButLatest};
    PurchasablePacksController mLibraryList{kListOwned};
    PurchasablePacksController mCartList{kListInCart, " name ASC "};
    PurchasablePacksController* mCurrentList = &mAllPacksList;
    std::vector<StoreResultRow> mResults;
    std::string mSearchText;
    bool mStoreOpen = false;
    bool mIsNewCleared = false;
    std::string mLastSelectedPackName;
    PackRecord mCurrentPack;
    std::int32_t mPageState = kPageNone;
    bool mInstallRequested = false;
    std::int32_t mPendingAttempts = -1;
    std::int32_t mDownloadAttempts = 1;
    std::map<std::int32_t, bool> mDownloadActive;
    std::deque<std::int32_t> mInstallQueue;
    std::set<std::int32_t> mPendingProducts;
    std::map<std::int32_t, std::int32_t> mPackStates;
    std::map<std::int32_t, double> mProgress;
    std::map<std::int32_t, std::string> mPackProblems;
    // A free pack asked for before the catalogue came (0: none).
    std::int32_t mWaitingFreePack = 0;
    IStoreView* mView = nullptr;
    std::size_t mCartCount = 0;
    std::string mCartTotalText = "----";
    std::int32_t mOrderColumn = kColumnName;
    bool mOrderAscending = true;
    // The sound before the store opened: a file, or a copy of the whole sound (unsaved edits and
    // all) applied again when the store closes; the playlist entry that was current.
    std::string mSavedPresetPath;
    bool mSavedPresetIsCopy = false;
    JuceKestovaLib::PresetData mSavedPreset;
    JuceKestovaLib::PresetDataId mSavedIdentity;
    std::string mSavedModelPath;
    bool mSavedModified = false;
    std::string mPlaylistItemPath;
    bool mHasPlaylistItem = false;
};

} // namespace Kestova::SoundStore
