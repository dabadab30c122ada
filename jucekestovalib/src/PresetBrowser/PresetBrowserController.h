#pragma once

// The preset browser's database side, without any view: the batch writers of filter values, the
// preset row writers and links, the database pass that mirrors the preset folders (on the calling
// thread or on one background thread with its own connection), and the featured presets and
// descriptions read at the end of a pass.
//
// Threads: a controller and its model are used from one thread (the message thread). The
// background pass runs on a second controller over its own connection to the same file; the two
// share only the atomic flags and counters of PresetIndexState.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/FilterControllers.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserModel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

class PresetLoader;

// What the preset info viewer edited, each text empty when not edited.
struct PresetInfoEdit
{
    std::string mName;
    std::string mComment;
    std::string mPackName;
    std::string mPackKey;
    std::string mVariationKey;
    std::string mSoundDesigner;
    std::string mTypeKey;
    std::string mTypeName;
    std::string mSubtypeKey;
    std::string mSubtypeName;
    std::string mFavorite; // "1" when marked
};

// What a controller keyboard's display shows while it browses: the preset (or tree entry) name,
// the heading above it (the browsing node) and whether the shown preset is the loaded one.
struct PresetDisplayInfo
{
    std::string mName;
    std::string mHeading;
    bool mCurrent = false;

    // Two lines of 16 bytes: "<" + the heading centred in 14 + ">", then ("*" when current) the
    // name, cut to 16 and centred. A cut never splits a UTF-8 sequence. Empty when both texts are.
    std::string GetHardwareDisplayText() const;
};

// The browser view as the explore tree reaches it: its mode and filter buttons by name ("Types
// Filter Button", "Liked Sounds Button", ...) and the pages it opens. The browser view implements
// it and hands itself to its controller (setBrowserComponent); the buttons stay valid while the
// view is attached.
class IExploreView
{
public:
    class IButton
    {
    public:
        virtual ~IButton() = default;
        virtual bool IsOn() const = 0;
        virtual bool IsShowing() const = 0;
        // A click as the user makes one: the button's connections and listeners follow it.
        virtual void Click() = 0;
        // The hover look that follows the encoder's choice.
        virtual void SetHighlighted(bool on) = 0;
    };

    virtual ~IExploreView() = default;
    // Null when the view has no button of that name.
    virtual IButton* FindExploreButton(const std::string& name) = 0;
    // The library page, then its explore page ("OpenGuiPageLibrary", "OpenGuiPageExplore").
    virtual void OpenLibraryAndExplorePages() = 0;
    // The result list's header back to its first column's sort (third column: 0 designer, 1 bank,
    // -1 kept), and the list back to its first row.
    virtual void ResetResultSort(int /*thirdColumnTitle*/) {}
    virtual void ScrollResultsToTop() {}
};

// One node of the tree the keyboard's encoder browses: the filter categories and their values,
// the library's list modes and the banks.
struct ExploreNode
{
    enum Kind : std::int32_t
    {
        kInstruments = 0,
        kTypes = 1,
        kType = 2, // its children are the type's subtypes
        kBanks = 3,
        kLeaf = 4,
        kLibrary = 5,
        kMyPresets = 6,
        kRecentlyPlayed = 7,
        kLikedSounds = 8,
    };

    std::string mName;
    // The list whose values the children are; null for leaves and the library.
    SmartFilledController* mFilter = nullptr;
    ExploreNode* mParent = nullptr;
    std::vector<std::unique_ptr<ExploreNode>> mChildren;
    std::int32_t mKind = kLeaf;
    // -1 while no child is highlighted.
    std::int32_t mSelectedChild = 0;
    // The view's button that stands for the node; none for leaves and without a view.
    IExploreView::IButton* mViewComponent = nullptr;

    ExploreNode& AddChild(std::string name, std::int32_t kind, SmartFilledController* filter = nullptr);
};

// Flags and counters shared by the message thread and the background pass.
struct PresetIndexState
{
    std::atomic<bool> mBackgroundCheckRunning{false};
    std::atomic<bool> mPresetsChanged{false}; // set by a scan that wrote rows, cleared by the owner
    std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mWaitingForUpdate{false};
    // Progress of the running pass: preset files seen so far out of those found.
    std::atomic<std::uint32_t> mProgressCount{0};
    std::atomic<std::uint32_t> mProgressTotal{0};
    // Preset files opened by the scans (identity reads), for diagnostics and tests.
    std::atomic<std::uint32_t> mPresetFilesRead{0};
};

// The stored path of a preset: canonical and absolute where the file exists, else as given.
std::string NormalizePresetPath(const std::string& path);

// "'a','b'" with every item escaped; empty for an empty list (fixed texts only).
std::string QuoteSqlList(const std::vector<std::string>& list);

class PresetBrowserController
{
public:
    // stored path -> (save time text, key text)
    using ExistingRows = std::map<std::string, std::pair<std::string, std::string>>;

    // `instrument` is the product's own instrument index (its folder is scanned first and its
    // featured list read); `resourcesFolder` holds "descriptions.xml".
    PresetBrowserController(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                            std::int32_t instrument, std::string resourcesFolder,
                            std::shared_ptr<PresetIndexState> state = std::make_shared<PresetIndexState>());
    ~PresetBrowserController();
    PresetBrowserController(const PresetBrowserController&) = delete;
    PresetBrowserController& operator=(const PresetBrowserController&) = delete;

    PresetBrowserModel& GetModel() { return mModel; }
    // False when the machine lacks the SQLite library: the browser then lists nothing and the
    // toolbar tells the user to reinstall.
    bool IsDatabaseLibraryLoaded() { return mModel.GetDatabase().IsLibraryLoaded(); }
    PresetIndexState& GetState() { return *mState; }

    // ---- The database pass --------------------------------------------------------------------
    // Claims "DBUpdate" and runs populateDatabase on a background thread over its own connection.
    // With `waitForRefresh`, each scan after the first waits until the owner has taken up the
    // previous scan's changes (TakePresetsChanged). False when a pass is already running.
    bool StartBackgroundPass(bool waitForRefresh = false);
    // Asks a running pass to stop; it stops within one preset file (well under 100 ms).
    void RequestStop();
    // Waits for the background pass to end.
    void WaitForBackgroundPass();
    // Stops and joins every controller's running pass: the module's end, before its static
    // objects go, once nothing can start another (the message thread has stopped).
    static void StopRunningPasses();
    bool IsBackgroundPassRunning() const { return mState->mBackgroundCheckRunning.load(); }
    // True once after a scan wrote rows.
    bool TakePresetsChanged() { return mState->mPresetsChanged.exchange(false); }

    void populateDatabase(bool noWait);
    void processPresetsFiles(const std::string& folder, bool noWait, ExistingRows& existing,
                             const std::string& packFilter, bool useTransaction, bool hideInBrowser);
    void CheckDatabaseAgainstDisk();
    void IncrementUpdateCounter();
    void RegisterAllVariations();
    void FixDefaultVariations();
    bool FixPresetVariation(const std::string& filePath);
    void RepairUntypedPresets();
    ExistingRows ReadExistingRows();

    // ---- Featured presets and descriptions ------------------------------------------------------
    bool ImportFeaturedPresets();
    bool ImportDescriptions();

    // ---- Batch writers of filter values (INSERT OR IGNORE, one statement per table) ------------
    void InsertInstruments(const std::set<std::int32_t>& instruments);
    void InsertTypesV2(const std::set<std::string>& names);
    void InsertTypes(const std::set<std::string>& names);
    void InsertSubtypes(const std::set<std::pair<std::string, std::string>>& subtypesAndTypes);
    void InsertSoundDesigners(const std::set<std::string>& names);
    void InsertPacks(const std::set<std::pair<std::string, bool>>& packs);
    void InsertCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics);
    void InsertTags(const std::set<std::string>& tags);
    void InsertTags(const std::vector<std::string>& tags);
    // UPDATE of one Preset_Id column (a schema name) for the given keys.
    void UpdatePresetsColumn(const std::vector<std::string>& keys, const std::string& column, const SqlValue& value);

    // ---- Preset rows and links ---------------------------------------------------------------
    std::int64_t addPresetFromFile(const PresetDataId& identity, const std::string& filePath, std::uint64_t saveTime,
                                   bool useTransaction, bool hideInBrowser);
    std::int64_t AddOrUpdatePreset(const PresetDataId& identity, const std::string& filePath, std::uint64_t saveTime,
                                   bool useTransaction);
    void updatePresetFromFile(const PresetDataId& identity, const std::string& key, std::uint64_t saveTime,
                              bool hideInBrowser);
    struct PresetRowKeys
    {
        std::int64_t mLegacyType = 0, mType = 0, mSubtype = 0, mSoundDesigner = 0, mPack = 0, mVariation = 0;
        std::int64_t mPart1Variation = 0, mPart2Variation = 0;
    };
    std::int64_t InsertPresetRow(const PresetDataId& identity, const PresetRowKeys& keys, const std::string& filePath,
                                 std::uint64_t saveTime, bool hideInBrowser);
    // Empty key texts leave their column as it is; an empty name or path too.
    struct PresetRowUpdate
    {
        std::string mSoundDesigner, mType, mSubtype, mPack, mVariation, mName, mFilePath, mMode;
        bool mUpdateComment = true;
        bool mWriteMetadata = true;
    };
    void UpdatePresetRow(const std::string& key, const PresetDataId& identity, const PresetRowUpdate& update,
                         std::uint64_t saveTime, bool hideInBrowser, std::int64_t part1Variation,
                         std::int64_t part2Variation);
    bool linkPresetToCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics,
                                     const std::string& key, bool useTransaction);
    bool LinkPresetToTags(const std::vector<std::string>& tags, const std::string& key, bool useTransaction);
    void WritePresetMetadata(const std::string& key, const std::map<std::string, std::string>& metadata);

    std::int64_t GetOrCreatePack(const std::string& name, bool factory);
    std::int64_t GetOrCreateSoundDesigner(const std::string& name);
    std::int64_t GetOrCreateType(const std::string& name);
    std::int64_t GetOrCreateSubtype(const std::string& subtype, const std::string& type);
    void RegisterInstrument(std::int32_t instrument);
    std::int64_t GetVariationKey(std::int32_t variationIndex, std::int32_t instrument, bool create);
    std::string GetCharacteristicTypeKey(const std::string& category);
    std::string GetTypeKey(const std::string& type);
    std::int64_t QueryInt(const std::string& query, const SqlValues& values = {});

    // ---- Browser: filter lists, filter run, database watch ---------------------------------------
    // Starts the database pass (on a thread of its own with `background`, else at once) unless
    // another instance runs one, gives the filter lists their categories, fills them and runs the
    // first filter.
    void InitFilters(bool background);
    // Timer 0: the database watch; 1 and 2 are the deferred row load and the playlist import.
    // The side that owns the message loop runs the timers (OnTimerPeriodChanged) and calls this
    // at the period GetTimerPeriod names.
    void timerCallback(int timerId);
    // 0 while the timer is stopped.
    int GetTimerPeriod(int timerId) const;
    void RefreshResults(bool runQuery, bool selectCurrent);
    void OnFilterSelectionChanged() { RefreshResults(true, true); }
    // Counts one use in the preset manager's usage statistics (a filter value chosen, a search).
    void CountUsage(const std::string& section, const std::string& property) { OnUsage(section, property); }
    void UpdateSmartFilledControllers(bool refilter);
    // Every filter list's views take their list's views-enabled state again (called when the
    // views are attached): characteristics, types, subtypes, variations, designers, banks, user banks.
    void ApplyFilterViewStates();

    struct FilterRequest
    {
        std::string mSearchText;
        bool mFavoritesOnly = false;
        bool mFavoritesFirst = false;
        bool mFeaturedOrder = false;
        bool mRecentsOnly = false;
        bool mUserPresetsOnly = false;
        std::int32_t mSortKind = 1;
        bool mSortDescending = false;
        std::int32_t mSecondSortKind = 3;
        bool mSecondSortDescending = false;
    };
    void filterPresetList(const FilterRequest& request);
    const FilterRequest& GetFilterRequest() const { return mRequest; }
    // The SQL of the last filter run (for the log and for tests).
    const SqlText& GetLastFilterQuery() const { return mLastFilterQuery; }

    // The category texts of one filter run; the base stream holds the visibility condition and the
    // exclusion of superseded instruments.
    struct FilterConditions
    {
        SqlText mBase, mBanks, mTypes, mCharacteristics, mInstruments, mVariations, mDesigners, mSearch;
        std::string mExtraJoins;
    };
    FilterConditions BuildFilterConditions(const std::string& searchText, bool listsOnly);
    std::string GetVisibilityCondition(bool listsOnly) const;
    std::string BuildInstrumentCondition(const std::vector<std::string>& instrumentKeys, bool withExclusion) const;
    std::string BuildInstrumentExclusion() const;
    // The rank column of a search (empty without one); it reads the table PrepareSearch fills.
    SqlText BuildSearchClause(const std::string& searchText) const;
    // Ranks the presets that match the search text and answers the condition that keeps only
    // them; empty without a search.
    std::string PrepareSearch(const std::string& searchText);
    SqlText BuildResultSelect(const std::string& searchText) const;

    PacksController& GetPacks() { return mPacks; }
    FilterTypesController& GetTypes() { return mTypes; }
    FilterSubtypesController& GetSubtypes() { return mSubtypes; }
    FilterCharacteristicsController& GetCharacteristics() { return mCharacteristics; }
    FilterVariationsController& GetVariations() { return mVariations; }
    FilterTagsController& GetTags() { return mTags; }
    FilterDesignersController& GetDesigners() { return mDesigners; }
    PacksController& GetUserBanks() { return mUserBanks; }
    void SetUserBanksOnly(bool userBanksOnly) { mUserBanksOnly = userBanksOnly; }
    void SetShuffle(bool shuffle) { mShuffle = shuffle; }
    std::int32_t GetInstrumentIndex() const { return mInstrument; }
    // The product ids of the store's packs whose presets are installed in the library for the
    // browser's instruments (shown in the browser, not only auditioned from the store).
    std::vector<std::int64_t> GetInstalledProductIds();

    // ---- Menu lists and lookups -------------------------------------------------------------
    // Factory mode: 0 factory packs, 1 user packs, anything else both (type queries: 2 both).
    // Preset mode 2 and instrument kInstrumentCount mean any.
    TextList GetPackNames(std::int32_t factoryMode);
    TextList GetPackNamesForInstrument(std::int32_t factoryMode, std::int32_t presetMode, std::int32_t instrument);
    // `table`, `column` and `conditionColumn` must be schema names.
    TextList GetPackFilterValues(const std::string& table, const std::string& column, std::int32_t presetMode,
                                 std::int32_t instrument, const std::string& conditionColumn,
                                 const std::string& conditionValue);
    TextList GetTypeNamesForPack(std::int32_t presetMode, const std::string& packName, std::int32_t factoryMode,
                                 std::int32_t instrument);
    TextList GetTypeNamesForInstruments();
    // The subtypes of a type: those the presets use (by lower-cased name), then the taxonomy's
    // others; in sound-design mode the taxonomy's alone.
    TextList GetSubtypeNames(const std::string& type);
    // The characteristics offered for editing, by category: in sound-design mode the standard
    // table; otherwise the values the presets carry ("Vintage Factory" first, then by lower-cased
    // name), each category completed with the standard values no preset carries.
    GroupedTexts GetCharacteristicsByType();
    // Those characteristics as one list, category after category in the map's order.
    TextList GetCharacteristicNames();
    std::vector<PresetDataId> GetPresetsForMenu(std::int32_t presetMode, std::int32_t instrument);
    std::vector<PresetDataId> GetPresetsOfPackAndType(std::int32_t presetMode, const std::string& packName,
                                                      std::int32_t factoryMode, const std::string& typeName,
                                                      std::int32_t instrument);
    PresetDataId GetPresetDataIdByKey(std::int64_t key);
    PresetDataId GetPresetIdFromFilePath(const std::string& path);
    std::string FindPresetFilePath(const PresetDataId& identity, bool matchFactory);
    bool PresetNameExists(const std::string& name);
    bool PackNameExists(const std::string& name);
    unsigned CountAllPresets();
    unsigned CountBrowserPresets();
    void SelectTypes(const std::vector<std::string>& names) { mTypes.SetSelection(names, false); }
    void SelectPacks(const std::vector<std::string>& names) { mPacks.SetSelection(names, false); }
    void SetSoundDesignMode(bool on) { mSoundDesignMode = on; }
    bool IsSoundDesignMode() const { return mSoundDesignMode; }

    // ---- Console lookups (an empty bank or preset name matches any; instrument 0 means all of the
    // browser's instruments, another instrument must be one of them) ----------------------------
    void QueryPresetFiles(std::vector<std::pair<std::string, int>>& entries, const std::string& presetName,
                          const std::string& bankName, std::int32_t instrument);
    void QueryPresetNamesInPack(TextList& names, const std::string& prefix, const std::string& bankName,
                                std::int32_t instrument);
    void QueryPackNamesOfPreset(TextList& names, const std::string& prefix, const std::string& presetName,
                                std::int32_t instrument);
    void QueryInstrumentNamesOfPreset(TextList& names, const std::string& prefix, const std::string& presetName,
                                      const std::string& bankName);
    // Whether a file (a database row's path) lies inside the preset root or the factory folder,
    // links and ".." resolved.
    bool IsInsidePresetFolders(const std::string& path) const;
    std::string GetDefaultPresetPath() const;
    std::int32_t FindCurrentPresetRow(const PresetBrowserModel& model, std::int32_t hintRow) const;

    // ---- Edits, favourites and deletion (the file first, the row after it) -----------------------
    // Renames and moves keep the row's key. False, with nothing written, when the row or its
    // file is missing, the new name or pack is not a file name, or another preset already lies
    // where the edit would put this one.
    bool updatePreset(const PresetInfoEdit& edit, const std::string& key, bool updateComment, bool characteristicsEdited,
                      bool tagsEdited);
    // A factory preset keeps the mark in its side file only; a user preset's file is rewritten.
    bool SetFavorite(const std::string& key, bool favorite);
    // The favourite column of the given keys (one statement), then SetFavorite for each key in
    // list order; a key whose file cannot be written keeps the column it had. False when any could not.
    bool SetFavorites(const std::vector<std::string>& keys, bool favorite);
    std::string GetPresetFilePath(const std::string& key);
    // Removes the row, its links and the file; a path outside the preset root is never removed.
    // A song's copy (a preset of the playlists) is handed to the playlists, which remove it from
    // its song, the database and its song's folder.
    bool DeletePreset(const std::string& key, const std::string& path);
    bool DeletePresetByPath(const std::string& path);
    // The pack's presets of `instrument` (every instrument for the host's 60) and the pack's own
    // empty folders; nothing outside the preset root.
    void DeletePack(const std::string& packName, std::int32_t instrument);
    // The user's preset root: the folder given by SetPresetRoot, else the one that holds the
    // database.
    std::string GetPresetRoot() const;
    void SetPresetRoot(const std::string& root) { mPresetRoot = root; }
    // A read-only folder of factory presets (the bundle's) scanned beside the preset root; a
    // preset of it whose place under the preset root holds a file is left to that file.
    void SetFactoryFolder(const std::string& folder) { mFactoryFolder = folder; }
    const std::string& GetFactoryFolder() const { return mFactoryFolder; }
    // Rows of factory presets that point into another copy of the factory folder (a bundle
    // copied or moved) are pointed at this one's file, or dropped when it has a row already.
    void RepointFactoryRows();
    // Why the browser works without its database file (it is then indexed into a stand-in),
    // empty when all is well; the browser's header shows it.
    const std::string& GetDatabaseNotice() const { return mDatabaseNotice; }
    void SetDatabaseNotice(const std::string& notice) { mDatabaseNotice = notice; }

    // ---- Selection, list modes and stepping --------------------------------------------------------
    void ResetFilters(bool refresh);
    void ShowLikedSounds();
    void ShowRecentlyPlayed();
    void ShowMyPresets();
    void ClearListModes(bool resetFilters);
    // Sets the three list-mode flags; the header's sort follows the user-presets mode in and out.
    void SetListModes(bool favorites, bool recents, bool userPresets);
    // Counted in the usage statistics ("Filter Search"); the search bar runs the filter.
    void SetSearchText(const std::string& text);
    void SetPresetOpened(const std::string& path);
    void SelectNextResultFrom(std::int32_t row);
    void SelectPreviousResultFrom(std::int32_t row);
    // Highlights, without loading, the row `steps` (-1, 0 or 1) away from the highlighted row (the
    // current preset's row when none is highlighted, else the first), wrapping around the list and
    // passing over rows without an instrument; 0 highlights the current preset's row. Answers its
    // (instrument display name, preset name); two empty texts for an empty list.
    std::pair<std::string, std::string> PeekPreset(std::int32_t steps);
    // The row after / before the current one in the current filtered list, wrapping around when
    // `wrap`; -1 when there is none. The row becomes the model's current preset and is loaded.
    std::int32_t SelectNextPreset(bool wrap = true);
    std::int32_t SelectPreviousPreset(bool wrap = true);
    // The same steps without the load: the row becomes the model's current preset only; -1 when
    // there is none (the selection stays).
    std::int32_t SelectNextRow(bool wrap);
    std::int32_t SelectPreviousRow(bool wrap);
    // Loads a result row through the preset loader; false for a row outside the list, a row
    // without a file, or without a loader.
    bool LoadResultRow(std::int32_t row);
    // Loads a file (a relative path is taken under the preset root) through the preset loader.
    bool LoadPresetFile(std::uint32_t part, const std::string& path, bool checkFile);
    // The loader the browser hands its loads to; not owned.
    void SetPresetLoader(PresetLoader* loader) { mLoader = loader; }
    // The answer of the last load handed to the loader (PresetLoader::Result), -1 before any.
    int GetLastLoadResult() const { return mLastLoadResult; }
    // Told the answer of every load handed to the loader, before a prepared load is applied (the
    // preset toolbar tells the user of a failed one); none by default.
    void SetLoadResultHandler(std::function<void(int)> handler) { mLoadResultHandler = std::move(handler); }
    // Set by the information panel while it applies an edit and refreshes the results: no preset
    // is loaded meanwhile (the refresh would otherwise load the sound whose information changed).
    void SetInfoEditing(bool on) { mInfoEditing = on; }
    bool IsInfoEditing() const { return mInfoEditing; }
    // Told after every filter run of RefreshResults (the browser view shows the new rows); none
    // by default.
    void SetResultsChangedHandler(std::function<void(bool)> handler) { mResultsChangedHandler = std::move(handler); }
    // Told when the tree browsing reaches a preset (a leaf): the browser view closes its hover
    // panel and its filter panels over the presets; none by default.
    void SetFilterPanelsCloser(std::function<void()> closer) { mCloseFilterPanels = std::move(closer); }
    // Whether the toolbar's browser panel (and with it its playlist panel) is on screen: the
    // toolbar answers while it lives; false without one. A toolbar that goes clears only its own
    // query (a rebuilt editor's new toolbar may have set one already).
    void SetBrowserShowingQuery(const void* owner, std::function<bool()> query)
    {
        mBrowserShowingOwner = owner;
        mBrowserShowing = std::move(query);
    }
    void ClearBrowserShowingQuery(const void* owner)
    {
        if (mBrowserShowingOwner == owner) {
            mBrowserShowingOwner = nullptr;
            mBrowserShowing = nullptr;
        }
    }
    bool IsBrowserShowing() const { return mBrowserShowing && mBrowserShowing(); }

    // ---- What the result list and its header tell the controller (ResultListListeners.cpp) --------
    // Sort kinds: 1 name, 2 subtype, 3 sound designer, 4 instrument, 5 pack, 6 featured order.
    // The third column's type: 0 sound designer, 1 bank, 2 instrument.
    static std::int32_t SortKindOfColumn(std::int32_t column, std::int32_t columnType);
    void OnRowClicked(std::int32_t row);
    // The row, then the file (a mark that could not be written changes nothing: false).
    bool OnFavoriteClicked(std::int32_t row, bool liked);
    void OnColumnTypeChanged(std::int32_t column, std::int32_t columnType, bool refresh);
    // The order clicked becomes the primary one; the earlier primary order becomes the secondary
    // one when the click moves the sort between the name (or featured) column and another.
    void OnSortChanged(std::int32_t column, std::int32_t columnType, bool ascending);
    void OnFavoritesFirstChanged(bool on, bool refresh);
    void OnFeaturedOrderChanged(bool on, bool refresh);

    // ---- Hardware browsing: the explore tree (HardwareBrowsing.cpp) -----------------------------
    // Rebuilt from the filter lists in use; browsing that was under way ends.
    void BuildExploreTree();
    // The browser view whose buttons the tree's nodes stand for; the tree is rebuilt on them.
    // std::runtime_error "Failed to load preset browser" for a null view (nothing is stored).
    void setBrowserComponent(IExploreView* view);
    // The view goes: when it is the one attached, the tree is rebuilt without buttons.
    void DetachBrowserComponent(const IExploreView* view);
    IExploreView* GetBrowserComponent() const { return mBrowserView; }
    const ExploreNode& GetRootNode() const { return mRootNode; }
    const ExploreNode* GetCurrentNode() const { return mCurrentNode; }
    bool IsHardwareBrowsing() const { return mHardwareBrowsing; }
    // The playlist's browsing marks the keyboard's browsing mode without the tree.
    void SetHardwareBrowsing(bool on) { mHardwareBrowsing = on; }
    // Whether the encoder steps single presets at the tree's leaves (the keyboard model says).
    void SetHardwareBrowsesPresets(bool on) { mHardwareBrowsesPresets = on; }
    // The encoder turned, clicked, the back button, browsing left.
    PresetDisplayInfo StepPreset(std::int32_t direction);
    PresetDisplayInfo EnterSelectedNode();
    PresetDisplayInfo GoBack();
    std::pair<std::string, std::string> LeaveHardwareBrowsing();
    // Previous / next: presets outside tree browsing (or forced), else the sibling nodes.
    void HardwarePrevious(bool force);
    void HardwareNext(bool force);
    // A category button (1 to 9 a type; the same button twice clears it); the filter runs.
    bool SelectHardwareCategory(std::int32_t previousCategory, std::int32_t category);
    PresetDisplayInfo GetHardwareBrowsingInfo() const;
    // Loads the highlighted row through timer 1 (stopped when running, else started with
    // `delayMs`, 10 ms by default).
    void LoadHighlightedPreset(int delayMs = 10);
    static std::string GetHardwareDisplayTitle(const std::string& instrumentName);

    void DeleteUnusedFilterValues(bool useTransaction);
    // `table`, `column` and `referencingTable` must be schema names; `condition` a fixed text.
    void DeleteUnreferencedRows(const std::string& table, const std::string& column, const std::string& referencingTable,
                                const std::string& condition);

protected:
    // Where the browsing reaches the preset manager and the keyboard's display; nothing here.
    virtual void OnHardwareFilterMode(float /*mode*/) {}
    virtual void OnHardwareFilterDisplay(float /*category*/) {}
    virtual void OnHardwareDisplayText(const std::string& /*text*/) {}
    // "Preset:\n" + ("*" for the edited preset, else " ") + the name.
    virtual std::string HardwarePresetText(const std::string& instrumentName, const std::string& presetName) const;
    // The usage statistics, the result list's preferences and the current preset's favourite mark
    // live with the preset manager; nothing here.
    virtual void OnUsage(const std::string& /*section*/, const std::string& /*property*/) {}
    virtual void OnControllerValue(const std::string& /*name*/, float /*value*/) {}
    virtual void OnCurrentPresetFavorite(bool /*favorite*/) {}
    // A result row or a preset file is about to load into the main slot: a playlist entry is no
    // longer the current sound.
    virtual void OnResultRowChosen() {}
    // A timer was started (period in ms) or stopped (0): a side with a message loop runs it and
    // calls timerCallback; without one the periods are only kept.
    virtual void OnTimerPeriodChanged(int /*timerId*/, int /*periodMs*/) {}
    // Whether `path` lies in the folder of the songs' copies; the playlists' side knows it.
    virtual bool IsPlaylistCopyPath(const std::string& /*path*/) const { return false; }
    // Removes the songs' copies (stored paths) from their songs, the database and their folders;
    // false when there are no playlists to do it.
    virtual bool RemovePlaylistCopies(const std::vector<std::string>& /*storedPaths*/) { return false; }
    // The stored path of the preset `key` (else of the row at `path`) when it is an entry of a
    // song and its file lies in the songs' folder; empty otherwise.
    std::string FindPlaylistCopy(const std::string& key, const std::string& path);

private:
    void MoveTreeSelection(std::int32_t delta);
    void DescendIntoSelection();
    void ActivateSelection();
    void GoUpOneLevel();
    void HighlightSelectedChild();

    struct ScanValues;
    struct FoundFile
    {
        std::string mPath; // normal form
        std::string mName;
        std::uint64_t mTime = 0;
    };
    std::vector<FoundFile> CollectPresetFiles(const std::string& folder, const std::string& packFilter);
    void ProcessFoundFiles(std::vector<FoundFile>& files, bool noWait, ExistingRows& existing, bool useTransaction,
                           bool hideInBrowser);
    void InsertScanValues(const ScanValues& values, bool useTransaction);
    // Opens a transaction for a writer with a use-transaction flag, unless a pass runs meanwhile.
    bool OwnTransactionAllowed(bool useTransaction) const;
    std::string InstrumentClause() const;
    bool StopRequested() const { return mState->mStopRequested.load(std::memory_order_relaxed); }
    // The preset row query, its conditions and order; rows decoded into identities.
    std::vector<PresetDataId> QueryPresetIdentities(const SqlText& conditions, const std::string& orderBy);
    PresetDataId ReadPresetDataId(const SqlText& condition);
    bool IsBrowserInstrument(std::int32_t instrument) const;
    void ComputeAvailableValues(const FilterConditions& conditions, const SqlText& wholeCondition,
                                const std::string& joins);
    void StartTimer(int timerId, int periodMs);
    // The stored "UpdateCounter" becomes the one last seen.
    void RememberUpdateCounter();
    void StopTimer(int timerId);

    std::shared_ptr<PresetIndexState> mState;
    PresetBrowserModel mModel;
    std::vector<std::string> mInstrumentNames;
    std::int32_t mInstrument;
    std::string mResourcesFolder;
    std::string mPresetRoot;
    std::string mFactoryFolder;
    std::function<bool()> mBrowserShowing;
    const void* mBrowserShowingOwner = nullptr;
    std::string mDatabaseNotice;
    std::thread mBackgroundPass;
    bool mIsBackgroundWorker = false;

    // The filter lists, in the order the browser gives them their categories.
    PacksController mPacks;
    FilterTypesController mTypes;
    FilterSubtypesController mSubtypes;
    FilterCharacteristicsController mCharacteristics;
    FilterVariationsController mVariations;
    FilterTagsController mTags;
    FilterDesignersController mDesigners;
    PacksController mUserBanks;
    bool mUserBanksOnly = false;
    bool mShuffle = false;
    bool mSoundDesignMode = false;
    bool mRefreshing = false;
    bool mBackgroundResultPending = false; // a pass started by InitFilters that the watch has not taken up
    FilterRequest mRequest;
    SqlText mLastFilterQuery;
    std::string mLastUpdateCounter = "0";
    int mTimerPeriods[3] = {0, 0, 0};
    PresetLoader* mLoader = nullptr;
    int mLastLoadResult = -1;
    std::function<void(int)> mLoadResultHandler;
    bool mInfoEditing = false;
    std::function<void(bool)> mResultsChangedHandler;
    std::function<void()> mCloseFilterPanels;

    IExploreView* mBrowserView = nullptr;
    ExploreNode mRootNode;
    ExploreNode* mCurrentNode = nullptr;
    bool mHardwareBrowsing = false;
    bool mHardwareBrowsesPresets = false;
};

// False for an empty name, a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, any case),
// a name beginning or ending with a blank or a full stop, "." and "..", and a name holding "/",
// "\\" or NUL.
bool IsValidFileName(const std::string& name);
// (type, true) for the first type of the taxonomy that lists the subtype; ("", false) otherwise.
std::pair<std::string, bool> FindTypeOfSubtype(const std::string& subtype);

} // namespace Kestova::JuceKestovaLib
