/*
 * Runs the store's logic: it fills the pack lists, cart and preset rows from the database and
 * moves a chosen pack from catalogue to audition to library. RefreshStoreLists is the hub that
 * most changes pass through, and it reports to the view when its data is complete. While the
 * background check holds the database, the lists and rows are not read and the view is told to
 * hide them. A pack's files first live in a temporary directory made for this controller, and
 * installing copies them to the library and drops the first copy with its database rows. Opening
 * the store remembers the current sound so that it can be brought back afterwards.
 */
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"

#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"
#include "jucekestovalib/src/SoundStore/StoreViewModel.h"

#include "basictools/log/Log.h"
#include "basictools/log/Timing.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <system_error>

namespace Kestova::SoundStore {

namespace fs = std::filesystem;

namespace {

// The controller's timers on JUCE's message thread.
class JuceStoreTimers final : public IStoreTimers, private juce::MultiTimer
{
public:
    explicit JuceStoreTimers(SoundStoreController& controller) : mController(controller) {}
    ~JuceStoreTimers() override
    {
        // The loop relies on the timer ids being consecutive from kTimerClose to kTimerPreview, so
        // a new id has to lie between them to be stopped here. The controller's destructor makes
        // the same assumption.
        for (int id = kTimerClose; id <= kTimerPreview; ++id)
            stopTimer(id);
    }
    void Start(int timerId, int periodMs) override { startTimer(timerId, periodMs); }
    void Stop(int timerId) override { stopTimer(timerId); }
    bool IsRunning(int timerId) const override { return isTimerRunning(timerId); }

private:
    void timerCallback(int timerId) override { mController.OnStoreTimer(timerId); }
    SoundStoreController& mController;
};

// The multi-instrument host's row in the instrument table.
constexpr std::int32_t kHostInstrumentKey = 60;

// Fills a pattern of four groups of four hexadecimal digits, giving for example
// 3f0a-91bc-07de-c452. The dashes are kept because only the percent signs are replaced.
std::string RandomHexId()
{
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id = "%%%%-%%%%-%%%%-%%%%";
    for (char& c : id)
        if (c == '%')
            c = "0123456789abcdef"[digit(generator)];
    return id;
}

// Only picks a name not yet taken and creates nothing. An empty base or a file system error gives
// an empty path, which the rest of the class reads as having no temporary directory.
fs::path MakeTemporaryDirectoryPath(const fs::path& base)
{
    if (base.empty())
        return {};
    try {
        for (;;) {
            const fs::path candidate = base / "tmp" / RandomHexId();
            if (!fs::exists(candidate))
                return candidate;
        }
    } catch (const fs::filesystem_error& error) {
        LogError("init", std::string("SoundStoreController: failed to get temporary directory path: ") + error.what() +
                             "\n");
        return {};
    }
}

bool CreateTemporaryDirectory(const fs::path& folder)
{
    if (folder.empty())
        return false;
    std::error_code code;
    fs::create_directories(folder, code);
    // The error code is tested rather than the return value, because create_directories also
    // returns false, without an error, when the folder already exists.
    if (code) {
        LogError("init", "SoundStoreController: failed to create temporary directory: " + code.message() + "\n");
        return false;
    }
    // Replacing the permissions leaves the owner's rights and removes those of the group and of
    // others.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, code);
    return true;
}

StoreFolders FoldersFor(const std::string& databasePath, const StoreSettings& settings, const fs::path& temporary)
{
    StoreFolders folders;
    folders.library = fs::path(databasePath).parent_path();
    // For a database at /data/Presets/db the library is /data/Presets and shared becomes
    // /data/Shared. Normalizing is purely textual and needs no folder on disk. An empty library
    // must give an empty path, or ../Shared would be taken relative to the working directory.
    folders.shared = folders.library.empty() ? fs::path() : (folders.library / ".." / "Shared").lexically_normal();
    folders.samples = settings.samplesFolder;
    folders.temporary = temporary;
    return folders;
}

// Carries the target vector and the playable instrument keys through the query callback's single
// untyped pointer. It does not own the rows.
struct ResultRows
{
    std::vector<StoreResultRow>* rows = nullptr;
    std::vector<std::int32_t> loadable;
};

// Reads columns by position, so the order here must match the SELECT in UpdateResults: name, pack,
// path, key, hidden flag, type, designer, instrument. Null text becomes an empty string and a null
// key becomes 0.
int CollectResultRows(void* target, int columns, char** texts, char**)
{
    if (columns < 8)
        return 0;
    auto text = [&](int i) { return texts[i] != nullptr ? std::string(texts[i]) : std::string(); };
    auto* rows = static_cast<ResultRows*>(target);
    StoreResultRow row;
    row.name = text(0);
    row.pack = text(1);
    row.filePath = text(2);
    row.key = texts[3] != nullptr ? std::atoll(texts[3]) : 0;
    row.hiddenInBrowser = text(4) == "1";
    row.type = text(5);
    row.designer = text(6);
    const std::int32_t instrument = DecimalOrZero(text(7));
    // Only keys 1 to 61 are looked up. A preset with another key is still listed, with an empty
    // instrument name.
    if (instrument > 0 && instrument < 62)
        row.instrument = JuceKestovaLib::GetInstrumentName(static_cast<unsigned>(instrument));
    // A row the plug-in cannot load stays in the list but is marked, and PlayResult refuses it.
    row.allowed = std::find(rows->loadable.begin(), rows->loadable.end(), instrument) != rows->loadable.end();
    rows->rows->push_back(std::move(row));
    return 0;
}

} // namespace

// C++ initializes members in the order of their declaration, so mInstaller must be declared before
// mTemporaryDirectory, which is read back from it. Taking the path from there makes both use the
// same randomly named folder.
SoundStoreController::SoundStoreController(std::string databasePath, WrapperLib::IPresetManager& presetManager,
                                           std::vector<std::string> instrumentNames, const StoreSettings& settings,
                                           std::unique_ptr<IStoreDataSource> source,
                                           std::unique_ptr<IStoreTimers> timers)
    : PluginBrowserController(databasePath, presetManager, std::move(instrumentNames)),
      mCatalogue(GetModel().GetDatabase(), GetInstrumentIndex()),
      mInstaller(FoldersFor(databasePath, settings, MakeTemporaryDirectoryPath(settings.temporaryBase))),
      mTemporaryDirectory(mInstaller.Folders().temporary), mTimers(std::move(timers)), mSource(std::move(source))
{
    CreateTemporaryDirectory(mTemporaryDirectory);
    // The five lists share one description limited to this instrument's packs. What sets them
    // apart, such as mode, order and condition, is applied elsewhere.
    JuceKestovaLib::FilterDescription description;
    description.mTable = "Purchasable_Packs";
    description.mDisplayName = "Banks";
    description.mConditionColumn = "instrument_id";
    description.mConditionValue = std::to_string(GetInstrumentIndex());
    description.mOrderByName = false;
    for (PurchasablePacksController* list : {&mPromosList, &mLatestList, &mAllPacksList, &mLibraryList, &mCartList})
        list->LoadDescriptions(description, this);
    // Timers handed in by the caller take precedence. JUCE timers are made only when none were
    // given.
    if (!mTimers)
        mTimers = std::make_unique<JuceStoreTimers>(*this);
    // Attached last, so that a source calling back at once finds the lists and the timers ready.
    if (mSource)
        mSource->Attach(*this);
}

// The order matters: timers first so that no tick starts new work, then the source, then the
// background pass, and the folder last, when nothing started here still uses it.
SoundStoreController::~SoundStoreController()
{
    for (int id = kTimerClose; id <= kTimerPreview; ++id)
        mTimers->Stop(id);
    // The source's transfers end before the folder they write into goes.
    mSource.reset();
    RequestStop();
    WaitForBackgroundPass();
    std::error_code code;
    // The error code overloads are used because an exception leaving a destructor would end the
    // program.
    if (!mTemporaryDirectory.empty() && fs::exists(mTemporaryDirectory, code)) {
        fs::remove_all(mTemporaryDirectory, code);
        if (code)
            LogError("exit", "SoundStoreController: failed to delete temporary directory: " + code.message() + "\n");
    }
}

void SoundStoreController::StartStore()
{
    // With a source the catalogue is asked for. Without one the clean-up runs with no ids to keep,
    // which also brings in the test pack.
    if (mSource)
        mSource->Refresh();
    else
        DeleteStalePurchasablePacks({});
    RefreshStoreLists();
}

// ---- Catalogue ---------------------------------------------------------------------------------

void SoundStoreController::InsertOrUpdatePurchasablePack(const PackRecord& record)
{
    // Ends the initializing state that SetStoreOpen announces when the catalogue offers no packs.
    if (mView != nullptr)
        mView->OnStoreInitializing(false);
    mCatalogue.InsertOrUpdatePack(record);
    UpdatePackState(record.productId);
}

void SoundStoreController::DeleteStalePurchasablePacks(const std::vector<std::int32_t>& keptIds)
{
    mCatalogue.DeleteStalePacks(keptIds);
    // Runs after the deletion, so a test pack found on disk is put back whatever the clean-up
    // removed.
    LoadTestPack();
}

// Looks for a pack folder in Shared, enters its description in the catalogue, copies its presets
// and samples to the temporary directory and registers them as store presets. From there it is
// auditioned like a downloaded pack.
void SoundStoreController::LoadTestPack()
{
    const fs::path library = mInstaller.Folders().library;
    if (library.empty())
        return;
    const fs::path shared = (library / ".." / "Shared").lexically_normal();
    const fs::path folder = shared / kTestPackName;
    const fs::path description = folder / "properties.json";
    try {
        // Having no description is the ordinary case, so it ends without a log entry. Only a
        // failed check is logged.
        if (!fs::exists(description))
            return;
    } catch (const fs::filesystem_error& error) {
        LogError("gui", std::string("filesystem::exists failed: ") + error.what() + "\n");
        return;
    }
    PackRecord record;
    record.productId = kTestPackProductId;
    record.name = kTestPackName;
    record.iconsFolder = folder.string();
    std::string error;
    if (!ReadTestPackDescription(description.string(), record, error)) {
        LogError("gui", "Failed to read " + description.string() + ": " + error + "\n");
        return;
    }
    // A pack already known by this name is updated in place. The other branch goes through the
    // normal insertion, which also ends the view's initializing state.
    if (mCatalogue.HasPackNamed(kTestPackName)) {
        mCatalogue.UpdatePack(record);
        UpdatePackState(record.productId);
    } else {
        InsertOrUpdatePurchasablePack(record);
    }
    if (mTemporaryDirectory.empty())
        return;
    const fs::path target = mTemporaryDirectory / kTestPackName;
    std::error_code code;
    fs::create_directories(target, code);
    if (code) {
        LogError("gui", "filesystem::exists failed: " + code.message() + "\n");
        return;
    }
    for (const char* part : {"Presets", "Samples"})
        if (fs::is_directory(folder / part, code))
            mInstaller.CopyIntoFolder(folder / part, target);
    // Passing true makes the scan read the temporary copy and not the library, even if a pack of
    // this name is installed.
    AddPackPresetsToDB(kTestPackProductId, true);
}

PackRecord SoundStoreController::GetPackInfo(const std::string& name)
{
    PackRecord record = mCatalogue.GetPackInfo(name);
    // The state is not taken from the catalogue record but from mPackStates. A pack without an
    // entry has its state computed once and kept there for the next call.
    if (const auto state = mPackStates.find(record.productId); state != mPackStates.end())
        record.state = state->second;
    else if (record.productId != 0)
        // A pack listed from the database before any catalogue came: its state is worked out now.
        record.state = mPackStates[record.productId] = ComputePackState(record.productId);
    return record;
}

void SoundStoreController::NotifyCatalogueStatusChanged()
{
    const CatalogueStatus status = GetCatalogueStatus();
    // Zero means that no free pack is waiting. While the catalogue is still being fetched the wait
    // goes on.
    if (mWaitingFreePack != 0 && status != CatalogueStatus::kFetching) {
        const std::int32_t id = mWaitingFreePack;
        // Cleared before the calls below, so that a new wait started by OnPackAction is not wiped
        // out afterwards.
        mWaitingFreePack = 0;
        UpdatePackState(id);
        // The catalogue came: the pack asked for is got now (or told why not).
        if (status == CatalogueStatus::kReady)
            OnPackAction(mCatalogue.GetPackName(id));
        else
            SetPackProblem(id, "the store's server could not be reached");
    }
    if (mView != nullptr)
        mView->OnCatalogueStatusChanged();
}

void SoundStoreController::RetryCatalogue()
{
    const CatalogueStatus status = GetCatalogueStatus();
    // Only the two failed states ask again. A fetch under way is not doubled and a catalogue that
    // has arrived is not requested a second time.
    if (mSource && (status == CatalogueStatus::kUnreachable || status == CatalogueStatus::kRefused))
        mSource->Refresh();
}

// An empty result means there is nothing to report, and the view then hides its status box.
std::string SoundStoreController::GetCatalogueStatusText()
{
    // The lists are read once the preset folders' check ends (it holds the database).
    if (GetState().mBackgroundCheckRunning.load() && GetCatalogueStatus() == CatalogueStatus::kReady)
        return "Reading the preset library: the store's packs show as soon as it is read.";
    // One pack in any of the four lists is enough. It decides whether a message speaks of packs
    // from the last visit or of none to show.
    const bool listed = !mAllPacksList.GetValues().empty() || !mLatestList.GetValues().empty() ||
                        !mPromosList.GetValues().empty() || !mLibraryList.GetValues().empty();
    switch (GetCatalogueStatus()) {
    case CatalogueStatus::kReady:
        // A search without hits also gives an empty text, since the empty lists then say nothing
        // about the catalogue itself.
        return listed || !mSearchText.empty() ? std::string() : "The store's catalogue holds no packs for this instrument yet.";
    case CatalogueStatus::kFetching:
        return listed ? "Fetching the store's catalogue: the packs of your last visit are shown until it arrives."
                      : "Fetching the store's catalogue: its packs show as soon as it arrives.";
    case CatalogueStatus::kNoCatalogue:
        return "No store server is set up on this computer, so the store has no catalogue of packs to show.";
    case CatalogueStatus::kOffline:
        return "The store is offline: this computer lacks the network library (libcurl) it needs to reach its server.";
    case CatalogueStatus::kUnreachable:
        return std::string("The store's server could not be reached") +
               (listed ? ": the packs of your last visit are shown, and none can be got until it answers."
                       : ", so there are no packs to show.") +
               " Check the internet connection; the store tries again each time it is opened.";
    case CatalogueStatus::kRefused:
        return std::string("The store's server sent a catalogue that could not be read") +
               (listed ? ": the packs of your last visit are shown." : ", so there are no packs to show.") +
               " The store tries again each time it is opened.";
    }
    return {};
}

// ---- Lists, search, results ----------------------------------------------------------------------

void SoundStoreController::RefreshStoreLists()
{
    // The check holds the database: the lists are read again once it ends, none shows meanwhile.
    if (GetState().mBackgroundCheckRunning.load()) {
        // The view hides its rows and lets its timer call this method again until the check has
        // ended.
        if (mView != nullptr)
            mView->HideStoreLists();
        return;
    }
    const bool searching = !mSearchText.empty();
    // During a search the latest row lists nothing, so the main list must stop leaving those packs
    // out or they could not be found at all.
    mAllPacksList.SetMode(searching ? 0 : kListAllButLatest);
    mAllPacksList.SetOrder(searching ? " search_found ASC" : "");
    mLibraryList.SetOrder(searching ? " search_found ASC" : "");
    // The alias given here has to be the one passed to BuildQuery, because the condition becomes
    // part of that statement.
    const StoreSearchClause search = BuildStoreSearchClause(mSearchText, "pp");
    for (PurchasablePacksController* list : {&mAllPacksList, &mPromosList, &mLatestList, &mLibraryList}) {
        // The latest and promotion rows are hidden while a search runs: they list nothing then.
        if (searching && (list == &mPromosList || list == &mLatestList))
            list->FillFromQuery(list->BuildQuery("0 = 1", "pp", {}));
        else
            list->FillFromQuery(list->BuildQuery(search.condition, "pp", search.column));
    }
    // Cart and results are brought up to date before the view is told, since OnStoreListsChanged
    // reads the cart's count and total straight away.
    UpdateCartTotal();
    UpdateResults();
    if (mView != nullptr)
        mView->OnStoreListsChanged();
}

void SoundStoreController::UpdateCartTotal()
{
    if (GetState().mBackgroundCheckRunning.load())
        return;
    mCartList.FillFromQuery(mCartList.BuildQuery({}, "pp", {}));
    // The same query as for the list, with the price added as a second column, so that count and
    // total describe the packs just listed.
    const JuceKestovaLib::SqlText query = mCartList.BuildQuery({}, "pp", ", pp.price");
    std::vector<std::string> prices;
    const auto collect = [](void* target, int columns, char** texts, char**) -> int {
        // A null price is stored as an empty string and not skipped. Three packs with one unpriced
        // still make a count of 3.
        if (columns >= 2)
            static_cast<std::vector<std::string>*>(target)->push_back(texts[1] != nullptr ? texts[1] : "");
        return 0;
    };
    GetModel().GetDatabase().execute(query.mText, query.mValues, collect, &prices);
    mCartCount = prices.size();
    mCartTotalText = CartTotalText(prices);
}

void SoundStoreController::SelectPackByName(const std::string& name)
{
    if (mView == nullptr)
        return;
    // The lists are read before they are searched, and the store is opened before SelectPack,
    // which drops a choice made while it is closed. A name found in no list leaves the store open
    // with nothing newly chosen.
    RefreshStoreLists();
    mView->OpenStore();
    for (PurchasablePacksController* list : {&mAllPacksList, &mLibraryList, &mLatestList, &mPromosList}) {
        const auto& names = list->GetValues();
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            SelectPack(name);
            return;
        }
    }
}

std::string SoundStoreController::FindPackOfStorePreset(const std::string& presetName)
{
    std::string pack;
    // A preset name can occur in several packs. The highest product id comes first, so with packs
    // 12 and 40 the row of 40 leads. Both values are bound, never written into the statement.
    GetModel().GetDatabase().execute(
        "SELECT pp.name FROM Purchasable_Packs pp INNER JOIN Purchasable_Packs_Presets ppp ON ppp.product_id = "
        "pp.product_id WHERE ppp.name = ? AND pp.instrument_id = ? ORDER BY pp.product_id DESC",
        JuceKestovaLib::SqlValues{JuceKestovaLib::SqlValue(presetName),
                                  JuceKestovaLib::SqlValue(std::int64_t(GetInstrumentIndex()))},
        JuceKestovaLib::CollectFirstText, &pack);
    return pack;
}

void SoundStoreController::SelectStorePreset(const std::string& presetName)
{
    const std::string pack = FindPackOfStorePreset(presetName);
    if (pack.empty())
        return;
    // Choosing the pack fills the result rows that SelectPresetByName searches, so it has to come
    // first.
    SelectPackByName(pack);
    if (mView != nullptr)
        mView->SelectPresetByName(presetName);
}

// Makes a pack the current one. An empty name deselects, a closed store drops the choice, the pack
// chosen last is only shown again, and a new one has its record loaded, its rows queried, its page
// shown and its next step started.
void SoundStoreController::SelectPack(const std::string& name)
{
    const CTiming timing("[SoundStore] PurchasablePackSelected", LOG_NOTICE);
    if (name.empty()) {
        for (PurchasablePacksController* list : {&mAllPacksList, &mLibraryList, &mLatestList, &mPromosList})
            list->SetSelection({}, false);
        mResults.clear();
        SetCurrentPackPageState(kPageNone);
        return;
    }
    PurchasablePacksController* holder = nullptr;
    for (PurchasablePacksController* list : {&mAllPacksList, &mLibraryList, &mLatestList, &mPromosList}) {
        const auto& names = list->GetValues();
        // The first list that holds the name wins, in the order all packs, library, latest,
        // promos. A pack that is both in the library and on offer is therefore selected in the
        // library list.
        if (holder == nullptr && std::find(names.begin(), names.end(), name) != names.end())
            holder = list;
    }
    // A pack the lists do not show (yet) is looked for among all the packs.
    if (holder == nullptr)
        holder = &mAllPacksList;
    // The previous list loses its selection, so a pack is not left marked in two lists at once.
    if (holder != mCurrentList)
        mCurrentList->SetSelection({}, false);
    mCurrentList = holder;
    // A pack is chosen only on the open store page: closed, the choice is dropped (no pack page,
    // no download for a page nobody sees).
    if (!mStoreOpen) {
        mCurrentList->SetSelection({}, false);
        return;
    }
    mCurrentList->SetSelection({name}, false);
    // The same pack again needs no new record, usage count or installation step. Only its rows and
    // its page are brought up again.
    if (name == mLastSelectedPackName) {
        UpdateResults();
        if (mView != nullptr) {
            mView->ClearResults();
            mView->SelectFirstResult();
        }
        return;
    }
    mLastSelectedPackName = name;
    GetPresetManager().CountUsage("Store", name);
    // Comes before the record is read, so that for the test pack the description just taken from
    // disk is the one shown.
    LoadTestPack();
    InitCurrentPresetPackInfo(name);
    if (mPageState != kPageShown)
        ChangePageState(kPageShown);
    // An installation asked for on the previous pack must not carry over to this one.
    mInstallRequested = false;
    UpdateResults();
    if (mView != nullptr) {
        mView->ClearResults();
        mView->SelectFirstResult();
    }
    // Last, because this step may change the page's state or start a download, and the page should
    // already show the right pack.
    AdvanceCurrentPack();
}

void SoundStoreController::InitCurrentPresetPackInfo(const std::string& name)
{
    const CTiming timing("[SoundStore] InitCurrentPresetPackInfo", LOG_NOTICE);
    mCurrentPack = name.empty() ? PackRecord() : mCatalogue.ReadFullPack(name);
    // The catalogue's record does not carry the live state, so it is filled in from the map. A
    // pack without an entry gets a default one.
    if (mCurrentPack.productId != 0)
        mCurrentPack.state = mPackStates[mCurrentPack.productId];
}

void SoundStoreController::RefreshCurrentPack()
{
    if (mCurrentPack.productId == 0)
        return;
    // A copy, because InitCurrentPresetPackInfo takes the name by reference and replaces
    // mCurrentPack, which holds the original.
    const std::string name = mCurrentPack.name;
    // If the name now leads to another product, or to none, the record already loaded is kept.
    if (mCatalogue.GetPackProductId(name) != mCurrentPack.productId)
        return;
    InitCurrentPresetPackInfo(name);
    UpdatePackState(mCurrentPack.productId);
}

std::string SoundStoreController::StoreVisibilityPrefix() const
{
    if (!mStoreOpen || mTemporaryDirectory.empty())
        return {};
    std::error_code code;
    const fs::path canonical = fs::weakly_canonical(mTemporaryDirectory, code);
    if (code) {
        LogError("init", "SoundStoreController: temporary directory error: " + code.message() + "\n");
        return {};
    }
    // The closing slash limits the match to this folder: /tmp/ab/ does not match a file below
    // /tmp/abc. An empty prefix means that hidden presets stay hidden.
    return canonical.string() + "/";
}

// Rebuilds the preset rows of the current pack. The view is told on both ways out, so it also
// learns when the rows were merely cleared.
void SoundStoreController::UpdateResults()
{
    mResults.clear();
    if (GetState().mBackgroundCheckRunning.load() || mCurrentPack.productId == 0) {
        if (mView != nullptr)
            mView->OnCurrentPackChanged();
        return;
    }
    // Presets registered from the temporary directory are hidden in the plain browser; in the
    // store they can be played. The prefix is compared exactly (no LIKE pattern).
    const std::string prefix = StoreVisibilityPrefix();
    JuceKestovaLib::SqlText conditions;
    JuceKestovaLib::SqlText packs = mCurrentList->BuildFilterClause(" OR ", "k.name");
    // The current list's selection decides which packs are shown. When it selects nothing, the
    // current pack's name stands in, so the query is never left without a pack.
    JuceKestovaLib::AppendSqlCondition(conditions,
                                       packs.empty() ? JuceKestovaLib::SqlText("k.name = ?", {mCurrentPack.name}) : packs);
    if (prefix.empty())
        JuceKestovaLib::AppendSqlCondition(conditions, "pi.hide_in_browser = 0");
    else
        JuceKestovaLib::AppendSqlCondition(
            conditions, JuceKestovaLib::SqlText("(pi.hide_in_browser = 0 OR substr(pi.file_path, 1, ?) = ?)",
                                                {static_cast<std::int64_t>(prefix.size()), prefix}));
    // This instrument's own key is always among the playable ones, followed by those of the
    // instrument names the controller was given.
    ResultRows rows{&mResults, {GetInstrumentIndex()}};
    for (const std::string& name : GetInstrumentNames())
        rows.loadable.push_back(JuceKestovaLib::GetInstrumentIndexFromName(name));
    // The order is one of four fixed expressions: nothing from outside reaches the statement's text.
    static const char* const kOrder[] = {"LOWER(pi.name)", "LOWER(COALESCE(sd.name, ''))", "LOWER(COALESCE(ins.name, ''))",
                                         "LOWER(COALESCE(t.name, ''))"};
    // The column indexes kOrder directly, so the column constants must keep the array's order and
    // a value outside them falls back to the name.
    const std::int32_t column = mOrderColumn >= kColumnName && mOrderColumn <= kColumnType ? mOrderColumn : kColumnName;
    const std::string direction = mOrderAscending ? " ASC" : " DESC";
    // Rows this plug-in can play come first by name; by another column that column decides first.
    std::string allowed = "(pi.instrument_key IN (";
    // Values are bound by position. The WHERE clause comes before ORDER BY in the text, so its
    // values go in first and the instrument keys after them.
    JuceKestovaLib::SqlValues values = conditions.mValues;
    for (std::size_t i = 0; i < rows.loadable.size(); ++i) {
        // Adds one placeholder per key, so three playable instruments give "?, ?, ?".
        allowed += i == 0 ? "?" : ", ?";
        values.emplace_back(std::int64_t(rows.loadable[i]));
    }
    allowed += rows.loadable.empty() ? "NULL)) DESC" : ")) DESC";
    const std::string order = column == kColumnName ? allowed + ", " + kOrder[column] + direction
                                                    : std::string(kOrder[column]) + direction + ", " + allowed;
    // The outer joins keep presets that have no type, designer or known instrument. Ending the
    // order with the key makes it the same on each run, so the view does not take equal rows for
    // changed ones and reset its scroll.
    GetModel().GetDatabase().execute(
        "SELECT pi.name, k.name, pi.file_path, pi.key_id, pi.hide_in_browser, COALESCE(t.name, ''), "
        "COALESCE(sd.name, ''), pi.instrument_key FROM Preset_Id pi JOIN Packs k ON k.key_id = pi.pack "
        "LEFT OUTER JOIN Types_V2 t ON t.key_id = pi.type_v2 LEFT OUTER JOIN Sound_Designers sd ON sd.key_id = "
        "pi.sound_designer LEFT OUTER JOIN Instruments ins ON ins.key_id = pi.instrument_key" +
            conditions.mText + " ORDER BY " + order + ", LOWER(pi.name) ASC, pi.key_id ASC",
        values, CollectResultRows, &rows);
    if (mView != nullptr)
        mView->OnCurrentPackChanged();
}

void SoundStoreController::SetResultsOrder(std::int32_t column, bool ascending)
{
    mOrderColumn = column >= kColumnName && column <= kColumnType ? column : kColumnName;
    mOrderAscending = ascending;
    UpdateResults();
}

// Refuses a row that is out of range, not playable or without a file. The path is then read again
// by key, since the database may have changed after the rows were listed.
bool SoundStoreController::PlayResult(std::size_t row)
{
    if (row >= mResults.size() || !mResults[row].allowed || mResults[row].filePath.empty())
        return false;
    // The row's file is loaded only when the database still lists it under the row's key.
    std::string path;
    GetModel().GetDatabase().execute("SELECT file_path FROM Preset_Id WHERE key_id = ?",
                                     JuceKestovaLib::SqlValues{JuceKestovaLib::SqlValue(mResults[row].key)}, path);
    if (path != mResults[row].filePath)
        return false;
    return LoadPresetFile(0, path, true);
}

std::string SoundStoreController::GetPresetComment(const std::string& filePath)
{
    std::string comment;
    if (!filePath.empty())
        GetModel().GetDatabase().execute("SELECT comment FROM Preset_Id WHERE file_path = ?",
                                         JuceKestovaLib::SqlValues{JuceKestovaLib::SqlValue(filePath)}, comment);
    return comment;
}

void SoundStoreController::SetStoreOpen(bool open)
{
    if (!open) {
        // Closing only starts a 20 ms timer and leaves mStoreOpen as it is. Opening again within
        // that time stops the timer, and the store then counts as never having been closed.
        mTimers->Start(kTimerClose, 20);
        return;
    }
    mTimers->Stop(kTimerClose);
    // A close still pending is cancelled: the sound remembered then is the one to come back to,
    // not the store's preset playing now.
    const bool wasOpen = mStoreOpen;
    mStoreOpen = true;
    // New marks are cleared on the first opening only, so packs marked later keep theirs while
    // this controller lives.
    if (!mIsNewCleared) {
        mIsNewCleared = true;
        mCatalogue.ClearNewFlags();
    }
    // Packs that are owned by now leave the cart before the lists and the total are read.
    PruneCart();
    RefreshStoreLists();
    // Taken only on a real change from closed to open. On a repeated call the sound playing may
    // already be one from the store.
    if (!wasOpen)
        RememberPresetToComeBackTo();
    const std::int32_t offered = mCatalogue.CountOfferedPacks();
    // This is the count the view's badge compares with, so packs offered now no longer count as
    // new.
    GetPresetManager().SetPreferenceValue(kPacksViewedPreference, static_cast<float>(offered), false);
    if (mView != nullptr)
        mView->OnStoreInitializing(offered == 0);
    GetPresetManager().CountUsage("Store", "Open");
}

void SoundStoreController::RememberPresetToComeBackTo()
{
    WrapperLib::IPresetManager& manager = GetPresetManager();
    JuceKestovaLib::PresetData current;
    manager.GetCurrentPresetData(current);
    const JuceKestovaLib::PresetBrowserModel& model = GetModel();
    mSavedIdentity = manager.GetCurrentPresetId();
    mSavedModelPath = model.mCurrentPresetPath;
    mSavedModified = manager.IsModified();
    mPlaylistItemPath.clear();
    // If a playlist item is current, its file is the one to return to, ahead of the browser's
    // current preset.
    if (const WrapperLib::PlaylistController* playlist = FindPlaylistController())
        mPlaylistItemPath = playlist->GetCurrentItem().mFilePath;
    mHasPlaylistItem = !mPlaylistItemPath.empty();
    const std::string file = mHasPlaylistItem ? mPlaylistItemPath : model.mCurrentPresetPath;
    // A multi preset comes back whole from a copy; so does a sound with unsaved edits, or one
    // that no file holds (the host's state), which reloading a file would lose.
    std::error_code missing;
    mSavedPresetIsCopy = current.mId.mMode == 1 || mSavedModified || file.empty() || !fs::is_regular_file(file, missing);
    // Either the path or the copy is kept, not both. An unmodified preset in an existing file
    // needs only its path.
    mSavedPresetPath = mSavedPresetIsCopy ? std::string() : file;
    // The copy is kept in memory and applied as it was taken: the file loader's checks would
    // refuse a sound without a name or bank (the plain initial sound), and no file is left behind
    // when the plug-in closes with the store open.
    mSavedPreset = mSavedPresetIsCopy ? std::move(current) : JuceKestovaLib::PresetData();
}

void SoundStoreController::ComeBackToRememberedPreset()
{
    const std::string path = mSavedPresetPath;
    const bool copy = mSavedPresetIsCopy;
    // Emptied before anything is loaded, so that a second call finds nothing to restore and
    // returns.
    mSavedPresetPath.clear();
    mSavedPresetIsCopy = false;
    if (path.empty() && !copy)
        return;
    // A factory bank of the browser's own list is the user's choice already: it stays.
    WrapperLib::IPresetManager& manager = GetPresetManager();
    const std::string pack = manager.GetCurrentPresetId().mPackName;
    const auto listed = [&pack](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), pack) != names.end();
    };
    if (listed(GetPacks().GetValues()) && !listed(GetPackNames(1))) {
        mSavedPreset = JuceKestovaLib::PresetData();
        return;
    }
    if (!copy) {
        LoadPresetFile(0, path, true);
    } else {
        bool loaded = false;
        // The exception is held here so that the playlist selection and the release of the copy
        // below still take place.
        try {
            loaded = manager.Load(mSavedPreset, 0);
        } catch (const std::exception& error) {
            LogError("preset", std::string("SoundStoreController: the sound before the store could not be restored: ") +
                                   error.what() + "\n");
        }
        if (loaded) {
            // The browser and the manager name that sound again, its edits still marked.
            GetModel().SetCurrentPreset(mSavedIdentity, mSavedModelPath, -1);
            manager.SetCurrentPresetIdentity(mSavedIdentity);
            manager.SetModified(mSavedModified);
            manager.NotifyCurrentPresetChanged();
        }
    }
    if (mHasPlaylistItem)
        if (WrapperLib::PlaylistController* playlist = FindPlaylistController())
            playlist->SelectItemByPath(mPlaylistItemPath, true);
    // Releases the copy, which may hold a whole multi preset.
    mSavedPreset = JuceKestovaLib::PresetData();
}

// Moves the current row by one without wrapping round. With 5 rows, stepping down from row 4 does
// nothing, stepping up from row 2 goes to row 1, and with no current row either direction starts
// at row 0. The result is -1 in each case.
std::int32_t SoundStoreController::StepStoreResult(std::int32_t direction)
{
    if (mView == nullptr || mResults.empty())
        return -1;
    const std::int64_t row = mView->GetCurrentResultRow();
    const auto last = static_cast<std::int64_t>(mResults.size()) - 1;
    std::int64_t target = 0;
    if (row >= 0) {
        if ((direction > 0 && row >= last) || (direction < 0 && row <= 0))
            return -1;
        target = std::min(last, row + (direction > 0 ? 1 : -1));
    }
    mView->SetCurrentResultRow(target);
    // Each step starts the timer afresh, so with JUCE's timers it fires one second after the last
    // step and not once for each row passed.
    mTimers->Start(kTimerPreview, 1000);
    return -1;
}

// ---- Cart ----------------------------------------------------------------------------------------

void SoundStoreController::AddToCart(std::int32_t productId)
{
    // The cart is changed first, then the lists that show it are read, then the pack's state is
    // worked out.
    mCatalogue.AddToCart(productId);
    RefreshStoreLists();
    UpdatePackState(productId);
}

void SoundStoreController::RemoveFromCart(const std::vector<std::int32_t>& productIds)
{
    mCatalogue.RemoveFromCart(productIds);
    RefreshStoreLists();
    for (const std::int32_t id : productIds)
        UpdatePackState(id);
}

// Collects the owned packs first and removes them in one call, so the cart is not altered while it
// is walked and the lists are refreshed once. With nothing to remove there is no refresh at all.
void SoundStoreController::PruneCart()
{
    std::vector<std::int32_t> owned;
    for (const std::int32_t id : GetCartProductIds())
        if (IsPackOwned(id))
            owned.push_back(id);
    if (!owned.empty())
        RemoveFromCart(owned);
}

std::string SoundStoreController::Checkout()
{
    return mSource ? mSource->Checkout(GetCartProductIds()) : std::string("The store is offline.");
}

// ---- Installation --------------------------------------------------------------------------------

bool SoundStoreController::IsPackInstalled(std::int32_t productId)
{
    // The installer knows packs by name only, so the id is translated through the catalogue first.
    return mInstaller.IsPackInstalled(mCatalogue.GetPackName(productId));
}

bool SoundStoreController::IsPackDownloaded(std::int32_t productId)
{
    return mInstaller.IsPackDownloaded(mCatalogue.GetPackName(productId));
}

bool SoundStoreController::IsCurrentPackInstalledMarker() const
{
    // The test pack always counts as installed, whatever the installer finds on disk.
    return mCurrentPack.name == kTestPackName || mInstaller.IsPackInstalled(mCurrentPack.name);
}

bool SoundStoreController::IsCurrentPackDownloaded() const
{
    return mInstaller.IsPackDownloaded(mCurrentPack.name);
}

// Scans a pack's preset folders into the database. With inStore true, or for a pack not installed,
// it reads the pack's temporary copy. Otherwise it walks the library, whose folders hold the
// presets once installed.
void SoundStoreController::AddPackPresetsToDB(std::int32_t productId, bool inStore)
{
    const CTiming timing("[SoundStore] AddPackPresetsToDB " + std::to_string(productId), LOG_NOTICE);
    const std::string name = mCatalogue.GetPackName(productId);
    // The name becomes part of a path below, so an unusable one is skipped and only the refresh at
    // the end runs.
    if (IsUsablePackName(name)) {
        const bool installed = mInstaller.IsPackInstalled(name) && !inStore;
        const fs::path folder = installed ? mInstaller.Folders().library : mTemporaryDirectory / name / "Presets";
        try {
            if (!folder.empty() && fs::is_directory(folder)) {
                const CTiming processing("[SoundStore] Processing Files " + std::to_string(productId), LOG_NOTICE);
                // Read once and handed to each folder's scan, rather than queried again for each
                // of them.
                ExistingRows existing = ReadExistingRows();
                const std::string temporary = mTemporaryDirectory.string();
                for (const auto& entry : fs::directory_iterator(folder)) {
                    // The store's own folders may lie under the library: never scanned as installed.
                    const std::string path = entry.path().string();
                    // Skips a library folder that contains the temporary directory. With
                    // /lib/tmp/ab as temporary and /lib/tmp as the entry, the first 9 characters
                    // are /lib/tmp/ and match.
                    if (installed && !temporary.empty() && temporary.compare(0, path.size() + 1, path + "/") == 0)
                        continue;
                    // Linked folders are left out, so the scan follows no link at this level.
                    if (entry.is_directory() && !entry.is_symlink())
                        processPresetsFiles(JuceKestovaLib::NormalizePresetPath(entry.path().string()), true, existing,
                                            name, false, inStore);
                }
            }
        } catch (const fs::filesystem_error& error) {
            LogError("internal", std::string("Error when adding presets from downloaded pack:") + error.what() + "\n");
        }
    }
    RefreshStoreLists();
    // The plain browser hides presets auditioned from the temporary copy, so its results need a
    // new read only after an installation.
    if (!inStore)
        RefreshResults(true, true);
}

void SoundStoreController::InstallPack(std::int32_t productId, const std::string& name)
{
    const CTiming timing("[SoundStore] InstallPack", LOG_NOTICE);
    // Nothing happens for a pack that is not owned, is installed already or is being downloaded,
    // so repeated calls do not start a second transfer.
    if (!IsPackOwned(productId) || IsPackInstalled(productId) || IsDownloadActive(productId))
        return;
    // Without the files this call only starts the download and ends. Nothing below runs until the
    // pack is there.
    if (!IsPackDownloaded(productId)) {
        StartDownload(productId, name, 1);
        return;
    }
    // Set before copying starts, so the state already says that files are on the move. Both ways
    // out below work it out again.
    SetPackState(productId, kPackTransferring);
    bool installed = false;
    try {
        installed = mInstaller.InstallDownloadedPack(name, HostFolder());
    } catch (const std::exception& error) {
        LogError("internal", std::string("Unknown error when installing downloaded preset pack: ") + error.what() + "\n");
    }
    if (!installed) {
        SetPackProblem(productId, "its files could not be copied into your library");
        DiscardDownload(name);
        UpdatePackState(productId);
        return;
    }
    if (IsCurrent(productId)) {
        ChangePageState(kPageInstalled);
        mInstallRequested = false;
    }
    // The order keeps each preset listed once: the temporary copy and its rows go, the database is
    // checked against the disk, and only then are the library's files added.
    DropDownloadedCopy(name);
    CheckDatabaseAgainstDisk();
    AddPackPresetsToDB(productId, false);
    ResetDownloadProgress(productId, false);
    UpdatePackState(productId);
}

void SoundStoreController::InstallCurrentPack()
{
    const CTiming timing("[SoundStore] InstallCurrentPack", LOG_NOTICE);
    // With a download or its retry pending, the wish is only noted in mInstallRequested.
    if (mPageState == kPageDownloading || mTimers->IsRunning(kTimerRetryDownload)) {
        mInstallRequested = true;
        return;
    }
    if (!PrepareCurrentPack()) {
        mInstallRequested = true;
        // Only the shown page's step asks for the download; from any other page the download is
        // asked here, as the step would come back here and never end.
        if (mPageState == kPageShown)
            AdvanceCurrentPack();
        else
            StartDownload(mCurrentPack.productId, mCurrentPack.name, 1);
        return;
    }
    // Files may be copied from this one state only. In any other the call has no effect.
    if (mPageState != kPageToInstall)
        return;
    if (mInstaller.IsPackInstalled(mCurrentPack.name)) {
        ChangePageState(kPageInstalled);
        mInstallRequested = false;
        return;
    }
    bool installed = false;
    try {
        installed = mInstaller.InstallDownloadedPack(mCurrentPack.name, HostFolder());
    } catch (const std::exception& error) {
        LogError("internal", std::string("Unknown error when installing downloaded preset pack: ") + error.what() + "\n");
    }
    if (installed) {
        ChangePageState(kPageInstalled);
        DropDownloadedCopy(mCurrentPack.name);
        CheckDatabaseAgainstDisk();
        AddPackPresetsToDB(mCurrentPack.productId, false);
        mInstallRequested = false;
    } else {
        // The failed files are thrown away and the request is dropped, so a new attempt needs a
        // new request and a new download.
        SetPackProblem(mCurrentPack.productId, "its files could not be copied into your library");
        DiscardDownload(mCurrentPack.name);
        mInstallRequested = false;
    }
}

HostPresetFolder SoundStoreController::HostFolder()
{
    HostPresetFolder folder;
    GetModel().GetDatabase().execute("SELECT name FROM Instruments WHERE key_id = ?",
                                     JuceKestovaLib::SqlValues{JuceKestovaLib::SqlValue(std::int64_t(kHostInstrumentKey))},
                                     folder.host);
    // Joins the name and the major version with a space, so a host named Host at version 3 gives
    // "Host 3". If the table has no such row, both fields stay empty.
    if (!folder.host.empty())
        folder.target = folder.host + " " +
                        std::to_string(JuceKestovaLib::GetInstrumentMajorVersion(static_cast<unsigned>(kHostInstrumentKey)));
    return folder;
}

void SoundStoreController::DropDownloadedCopy(const std::string& name)
{
    // Installed, the pack's presets are the library's: the copy fetched to audition them goes,
    // so that the database (checked against the disk next) lists each preset once.
    if (mTemporaryDirectory.empty() || !IsUsablePackName(name))
        return;
    // The code is not read: remove_all treats a part that does not exist as nothing to do, and a
    // pack need not have all three.
    std::error_code code;
    for (const char* part : {"Presets", "Samples", "Shared"})
        fs::remove_all(mTemporaryDirectory / name / part, code);
    ForgetPresetsUnder(mTemporaryDirectory / name);
}

void SoundStoreController::ForgetPresetsUnder(const fs::path& folder)
{
    // The browser's check of the database against the disk looks at its own instruments' rows
    // only; a pack's presets of other instruments, auditioned from the copy, would stay listed.
    std::error_code code;
    // weakly_canonical accepts a path whose end no longer exists, which is needed because both
    // callers delete the files before they come here.
    const fs::path canonical = fs::weakly_canonical(folder, code);
    if (code)
        return;
    // Normalized in the same way as the folders handed to the preset scan, so that the prefix
    // matches the stored paths. The slash keeps folders with a longer name out.
    const std::string prefix = JuceKestovaLib::NormalizePresetPath(canonical.string()) + "/";
    const JuceKestovaLib::SqlValues under{JuceKestovaLib::SqlValue(std::int64_t(prefix.size())),
                                          JuceKestovaLib::SqlValue(prefix)};
    auto& database = GetModel().GetDatabase();
    // The dependent tables come first, because their rows are found through Preset_Id. Once that
    // table's rows were gone, nothing would lead to them.
    for (const char* table : {"Preset_Characteristics", "Preset_Tags", "Preset_Metadata"})
        database.execute(std::string("DELETE FROM ") + table +
                             " WHERE preset_key IN (SELECT key_id FROM Preset_Id WHERE substr(file_path, 1, ?) = ?)",
                         under);
    database.execute("DELETE FROM Preset_Id WHERE substr(file_path, 1, ?) = ?", under);
}

void SoundStoreController::DiscardDownload(const std::string& name)
{
    // A download that cannot be installed is not kept: a retry fetches it anew, and its
    // auditioned presets leave the database with their files.
    if (mTemporaryDirectory.empty() || !IsUsablePackName(name))
        return;
    std::error_code code;
    fs::remove_all(mTemporaryDirectory / name, code);
    // Removes rows by path whatever their instrument. The check that follows covers only the
    // browser's own instruments.
    ForgetPresetsUnder(mTemporaryDirectory / name);
    CheckDatabaseAgainstDisk();
}

} // namespace Kestova::SoundStore
