#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include <sqlite3.h>

#include <chrono>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr int kWatchTimer = 0;
constexpr int kRowLoadTimer = 1;
constexpr int kWatchPeriodMs = 5000;
constexpr int kWatchWhilePassRunsMs = 100;
// A "DBUpdate" claim younger than this belongs to a pass that still runs in another instance.
constexpr std::int64_t kUpdateClaimLifetimeSeconds = 120;

} // namespace

void PresetBrowserController::StartTimer(int timerId, int periodMs)
{
    if (timerId < 0 || timerId >= 3)
        return;
    const bool changed = mTimerPeriods[timerId] != periodMs;
    mTimerPeriods[timerId] = periodMs;
    if (changed)
        OnTimerPeriodChanged(timerId, periodMs);
}

void PresetBrowserController::StopTimer(int timerId)
{
    StartTimer(timerId, 0);
}

int PresetBrowserController::GetTimerPeriod(int timerId) const
{
    return timerId >= 0 && timerId < 3 ? mTimerPeriods[timerId] : 0;
}

void PresetBrowserController::RememberUpdateCounter()
{
    std::string counter;
    std::uint64_t stamp = 0;
    if (mModel.GetStatus("UpdateCounter", counter, stamp) == SQLITE_OK)
        mLastUpdateCounter = counter;
}

void PresetBrowserController::InitFilters(bool background)
{
    std::string old = "1";
    std::uint64_t oldStamp = 0;
    // A file that waits for its repair is not written to here: the watch repairs and indexes it.
    const int exchanged = mModel.IsRepairPending() ? SQLITE_BUSY : mModel.ExchangeDbUpdateFlag(old, oldStamp);
    mState->mWaitingForUpdate = true;
    const auto now = static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const std::int64_t age = now - static_cast<std::int64_t>(oldStamp);
    if (exchanged != SQLITE_OK || (old != "0" && age <= kUpdateClaimLifetimeSeconds && age >= -kUpdateClaimLifetimeSeconds)) {
        // Another instance is bringing the database up to date; the watch sees it end.
        StartTimer(kWatchTimer, kWatchPeriodMs);
    } else if (!background) {
        populateDatabase(true);
        RememberUpdateCounter();
    } else {
        mBackgroundResultPending = StartBackgroundPass();
        StartTimer(kWatchTimer, kWatchWhilePassRunsMs);
    }

    const std::string instrument = std::to_string(mInstrument);
    mPacks.LoadDescriptions({"Packs", "pack", "Banks", "", "", 0, false, false}, this);
    mTypes.LoadDescriptions({"Types_V2", "type_v2", "Types", "", "", 0, true, false}, this);
    mSubtypes.LoadDescriptions({"Subtypes_V2", "subtype_v2", "Subtypes", "", "", 0, true, false}, this);
    mVariations.LoadDescriptions({"Variations", "instrument_variation_key_id", "Instruments", "", "", 0, true, false},
                                 this);
    const InstrumentVariation* variation = FindInstrumentVariation(mInstrument);
    mVariations.SetInUse(variation != nullptr && variation->mListedSeparately);
    mCharacteristics.LoadDescriptions({"Characteristics", "", "Styles", "", "", 0, true, true}, this);
    // The condition value is kept for the list's description; no condition column uses it.
    mTags.LoadDescriptions({"Tags", "", "Tags", "", instrument, 0, true, true}, this);
    mDesigners.LoadDescriptions({"Sound_Designers", "sound_designer", "Sound Designers", "", "", 0, false, false}, this);
    mUserBanks.LoadDescriptions({"Packs", "pack", "Banks", "", "", 0, false, false}, this);
    UpdateSmartFilledControllers(true);
    BuildExploreTree();
}

void PresetBrowserController::ApplyFilterViewStates()
{
    for (SmartFilledController* list : {static_cast<SmartFilledController*>(&mCharacteristics),
                                        static_cast<SmartFilledController*>(&mTypes),
                                        static_cast<SmartFilledController*>(&mSubtypes),
                                        static_cast<SmartFilledController*>(&mVariations),
                                        static_cast<SmartFilledController*>(&mDesigners),
                                        static_cast<SmartFilledController*>(&mPacks),
                                        static_cast<SmartFilledController*>(&mUserBanks)})
        list->SetViewsEnabled(list->GetViewsEnabled());
}

void PresetBrowserController::RefreshResults(bool runQuery, bool selectCurrent)
{
    if (mRefreshing)
        return;
    mRefreshing = true;
    if (runQuery)
        filterPresetList(mRequest);
    // The view shows the model's rows whether they came from the query or were put there by hand
    // (the sound-design filter's matches); selecting the current preset's row belongs to it.
    if (mResultsChangedHandler)
        mResultsChangedHandler(selectCurrent);
    mRefreshing = false;
}

void PresetBrowserController::timerCallback(int timerId)
{
    if (timerId != kWatchTimer && timerId != kRowLoadTimer)
        return; // the playlist import comes with the playlists
    // Every tick's work runs inside the catch: a failure is logged and the timers keep running.
    try {
        if (timerId == kRowLoadTimer) {
            // The deferred load of the row the keyboard's browsing highlighted: once per start.
            StopTimer(kRowLoadTimer);
            LoadResultRow(mModel.mHighlightedRow >= 0 ? mModel.mHighlightedRow : mModel.mSelectedRow);
            return;
        }
        if (mBackgroundResultPending && !IsBackgroundPassRunning()) {
            mBackgroundResultPending = false;
            WaitForBackgroundPass();
            // The pass's connection repaired the file (or another program did meanwhile).
            if (!mModel.CheckPendingRepair()) {
                StartTimer(kWatchTimer, kWatchPeriodMs);
                return;
            }
            // The pass's own changes are taken up here: the counter it moved is not news.
            RememberUpdateCounter();
            UpdateSmartFilledControllers(false);
            RefreshResults(true, true);
            mState->mPresetsChanged = false;
            StartTimer(kWatchTimer, kWatchPeriodMs);
            return;
        }
        if (TakePresetsChanged()) {
            UpdateSmartFilledControllers(false);
            RefreshResults(true, true);
            return;
        }
        if (IsBackgroundPassRunning())
            return;
        if (mModel.IsRepairPending()) {
            // The file waits for another writer to let go: the repair and the indexing it needs run
            // over the pass's own connection, so the editor never waits for the lock.
            mBackgroundResultPending = StartBackgroundPass();
            StartTimer(kWatchTimer, kWatchWhilePassRunsMs);
            return;
        }

        std::string counter;
        std::uint64_t stamp = 0;
        const bool counterRead = mModel.GetStatus("UpdateCounter", counter, stamp) == SQLITE_OK;
        bool changed = counterRead && counter != mLastUpdateCounter;
        std::string updateFlag;
        const bool updateDone = mState->mWaitingForUpdate.load() &&
                                mModel.GetStatus("DBUpdate", updateFlag, stamp) == SQLITE_OK && updateFlag == "0";

        Database& database = mModel.GetDatabase();
        TextList uncategorised;
        database.execute("SELECT DISTINCT name FROM Instruments WHERE category_id IS NULL", &CollectAllTexts,
                         &uncategorised);
        if (!uncategorised.empty()) {
            CLog::LogMessage("database", LOG_WARNING, "Categories invalid, refresh instrument id on database.");
            mModel.AddInstruments(uncategorised, false);
            changed = true;
        }
        TextList invalidVariations;
        database.execute("SELECT DISTINCT pi.file_path FROM Preset_Id pi INNER JOIN Instruments i ON i.key_id = "
                         "pi.instrument_key INNER JOIN Variations v ON v.key_id = pi.instrument_variation_key_id WHERE "
                         "v.name == 'Undefined' OR v.name == 'Dual' OR v.name == 'Split' OR v.name == 'Multi'",
                         &CollectAllTexts, &invalidVariations);
        if (invalidVariations.empty() && !changed && !updateDone)
            return;
        for (const std::string& path : invalidVariations) {
            CLog::LogMessage("database", LOG_WARNING, path, " with variations invalid : update on database.");
            FixPresetVariation(path);
        }
        mLastUpdateCounter = counterRead ? counter : std::string();
        RegisterAllVariations();
        UpdateSmartFilledControllers(false);
        if (updateDone) {
            mState->mWaitingForUpdate = false;
            mState->mBackgroundCheckRunning = false;
        }
        // A reload makes every value available again: the filter runs at once so that the lists
        // and the result rows show the other instance's changes together.
        if (updateDone || changed)
            RefreshResults(true, true);
    } catch (const std::exception& error) {
        CLog::LogMessage("database", LOG_ERROR, "Exception catched in PresetBrowserController::timerCallback: ",
                         error.what());
    } catch (...) {
        CLog::LogMessage("database", LOG_ERROR, "Unknown Exception catched in PresetBrowserController::timerCallback");
    }
}

} // namespace Kestova::JuceKestovaLib
