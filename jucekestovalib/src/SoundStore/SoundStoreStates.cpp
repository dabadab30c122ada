// The pack states, the pack page's state machine and the download bookkeeping of the store.
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"

#include "basictools/log/Log.h"

#include <system_error>

namespace Kestova::SoundStore {

namespace fs = std::filesystem;

// Ownership is asked of the source on each call. With no source, or with id 0, which the store
// uses for no pack, the answer is false before the source is reached.
bool SoundStoreController::IsPackOwned(std::int32_t productId) const
{
    return mSource != nullptr && productId != 0 && mSource->IsPackOwned(productId);
}

// An id that SetPackState has not recorded yet reads as 0, and SetPackState compares with that
// same 0 when it decides whether the state has changed.
std::int32_t SoundStoreController::GetPackState(std::int32_t productId) const
{
    const auto found = mPackStates.find(productId);
    return found == mPackStates.end() ? 0 : found->second;
}

bool SoundStoreController::IsDownloadActive(std::int32_t productId) const
{
    const auto found = mDownloadActive.find(productId);
    return found != mDownloadActive.end() && found->second;
}

double SoundStoreController::GetDownloadProgress(std::int32_t productId) const
{
    const auto found = mProgress.find(productId);
    return found == mProgress.end() ? 0.0 : found->second;
}

// The current pack's state follows its page, so it is derived from mPageState. Other packs have no
// page and are worked out from the pending set, ownership, installation and the catalogue. Sending
// the current pack through ComputePackState would lose states that only the page knows, such as
// kPackBusy.
void SoundStoreController::UpdatePackState(std::int32_t productId)
{
    if (IsCurrent(productId)) {
        PublishCurrentPackState();
        return;
    }
    SetPackState(productId, ComputePackState(productId));
}

// The first match wins: a pending purchase hides ownership, ownership hides a free offer, and a
// free offer hides the cart. A pack both pending and owned therefore reads kPackPending while
// mPendingAttempts is not 0, and kPackConfirmFailed once it is.
std::int32_t SoundStoreController::ComputePackState(std::int32_t productId)
{
    std::int32_t state = kPackBuyable;
    if (mPendingProducts.count(productId) != 0)
        state = mPendingAttempts != 0 ? kPackPending : kPackConfirmFailed;
    else if (IsPackOwned(productId))
        state = IsPackInstalled(productId) ? kPackInstalled : kPackOwned;
    else if (mCatalogue.IsPackFreeToGet(productId))
        state = kPackFree;
    else
        state = mCatalogue.IsPackInCart(productId) ? kPackInCart : kPackBuyable;
    return state;
}

// Turns the page state into a pack state. The pending set is tested before the switch, so a
// pending pack is published even under kPageNone, which otherwise publishes nothing. The default
// branch serves pages that do not settle ownership, such as kPageShown, kPageDownloading or
// kPageMustBuy: there the source's answer decides, then the record's two free flags, then the
// cart.
void SoundStoreController::PublishCurrentPackState()
{
    const std::int32_t id = mCurrentPack.productId;
    if (id == 0)
        return;
    std::int32_t state = kPackBuyable;
    if (mPendingProducts.count(id) != 0) {
        state = mPendingAttempts != 0 ? kPackPending : kPackConfirmFailed;
    } else {
        switch (mPageState) {
        case kPageNone:
            return;
        case kPageSourceBusy:
            state = kPackBusy;
            break;
        case kPageFree:
            state = kPackFree;
            break;
        case kPageToInstall:
            state = kPackOwned;
            break;
        case kPageInstalled:
            state = kPackInstalled;
            break;
        default:
            if (IsPackOwned(id))
                state = kPackOwned;
            else if (!mCurrentPack.isFree && !mCurrentPack.isCurrentlyFree)
                state = mCatalogue.IsPackInCart(id) ? kPackInCart : kPackBuyable;
            else
                state = kPackFree;
        }
    }
    SetPackState(id, state);
}

// The view is told even when the state is the same, so a repeated call works as a refresh, while
// mCurrentPack.state is written only on a change. The map is filled before the view is called, so
// a view that calls GetPackState back reads the new value.
void SoundStoreController::SetPackState(std::int32_t productId, std::int32_t state)
{
    const std::int32_t old = GetPackState(productId);
    mPackStates[productId] = state;
    if (IsCurrent(productId) && state != old)
        mCurrentPack.state = state;
    if (mView != nullptr)
        mView->OnPackStateChanged(productId, state);
}

// Going from kPageDownloading to kPageDownloaded sends nothing; the false follows when
// kPageDownloaded is left. A pack already on disk goes from kPageShown straight to
// kPageDownloaded, so the view then gets a false with no true before it and must accept that.
void SoundStoreController::TellPackDownloading(std::int32_t before, std::int32_t after)
{
    if (mView == nullptr)
        return;
    // The download ends when its check is done (downloaded to anything but checked, or checked).
    if ((before == kPageDownloading && after != kPageDownloaded) || before == kPageDownloaded)
        mView->OnPackDownloading(false);
    else if (after == kPageDownloading)
        mView->OnPackDownloading(true);
}

// mPageState has to be set before PublishCurrentPackState, which reads it. The view hears of the
// page last, when the pack state already matches it. Setting the same state again does nothing, so
// callers cannot use this to force a redraw.
void SoundStoreController::ChangePageState(std::int32_t state)
{
    if (state == mPageState)
        return;
    const std::int32_t before = mPageState;
    mPageState = state;
    TellPackDownloading(before, state);
    PublishCurrentPackState();
    if (mView != nullptr)
        mView->OnCurrentPackChanged();
}

// kPageNone means no pack is shown, so the record and the remembered name are emptied with it and
// no pack state is published. Every other state takes the normal path and keeps the record.
void SoundStoreController::SetCurrentPackPageState(std::int32_t state)
{
    if (state == mPageState)
        return;
    if (state == kPageNone) {
        const std::int32_t before = mPageState;
        mPageState = state;
        mCurrentPack = PackRecord();
        mLastSelectedPackName.clear();
        TellPackDownloading(before, state);
        if (mView != nullptr)
            mView->OnCurrentPackChanged();
        return;
    }
    ChangePageState(state);
}

// Returns true when the pack's files are downloaded or its installed marker is present, so no
// download is needed. Presets are added only while the result list is empty, and not for the test
// pack.
bool SoundStoreController::PrepareCurrentPack()
{
    const bool downloaded = IsCurrentPackDownloaded();
    if (!downloaded && !IsCurrentPackInstalledMarker())
        return false;
    if (GetModel().mResults.empty() && mCurrentPack.name != kTestPackName)
        AddPackPresetsToDB(mCurrentPack.productId, downloaded);
    return true;
}

// Walks the page as far as it can go without outside help, then returns to wait for a download, a
// purchase or an install request. An owned, downloaded but not installed pack with
// mInstallRequested set goes kPageShown, kPageDownloaded, kPageToInstall in one call and ends in
// InstallCurrentPack. It has to be called again after an outside event, as OnDownloadFinished
// does.
void SoundStoreController::AdvanceCurrentPack()
{
    for (;;) {
        const std::int32_t id = mCurrentPack.productId;
        bool owned = false;
        switch (mPageState) {
        case kPageShown:
            if (!PrepareCurrentPack()) {
                StartDownload(id, mCurrentPack.name, 1);
                return;
            }
            ChangePageState(kPageDownloaded);
            continue;
        case kPageDownloaded:
            if (IsPackOwned(id)) {
                owned = true;
                break;
            }
            // Without ownership the walk ends at an offer. The install request is dropped, so a
            // later purchase does not start an install from this old request.
            ChangePageState(!mCurrentPack.isFree && !mCurrentPack.isCurrentlyFree ? kPageMustBuy : kPageFree);
            mInstallRequested = false;
            return;
        case kPageMustBuy:
        case kPageSourceBusy:
        case kPageFree:
            if (!IsPackOwned(id))
                return;
            owned = true;
            break;
        case kPageToInstall:
            // The marker decides that the pack is installed. A downloaded copy still lying there
            // is then surplus, so it is dropped and the database is checked against the disk
            // before the page says installed.
            if (IsCurrentPackInstalledMarker()) {
                if (IsCurrentPackDownloaded()) {
                    DropDownloadedCopy(mCurrentPack.name);
                    CheckDatabaseAgainstDisk();
                }
                ChangePageState(kPageInstalled);
                mInstallRequested = false;
            } else if (mInstallRequested) {
                InstallCurrentPack();
            }
            return;
        default:
            return;
        }
        if (owned && mPageState != kPageToInstall)
            ChangePageState(kPageToInstall);
    }
}

// One button serves every state, so the order of tests decides what it does: retry a confirmation
// that ran out of attempts, install an owned pack, get a free one, or put the rest in the cart.
// While attempts remain, pressing it on a pending pack does nothing.
void SoundStoreController::OnPackAction(const std::string& name)
{
    const std::int32_t id = GetPackProductId(name);
    if (id == 0)
        return;
    if (mPendingProducts.count(id) != 0) {
        if (mPendingAttempts == 0)
            RetryPendingPacks();
        return;
    }
    if (IsPackOwned(id)) {
        if (!IsPackInstalled(id))
            InstallPack(id, name);
        return;
    }
    if (mCatalogue.IsPackFreeToGet(id)) {
        if (mSource && mSource->RequestFreePack(id)) {
            mPackProblems.erase(id);
            SetPackState(id, kPackBusy);
        } else if (GetCatalogueStatus() == CatalogueStatus::kFetching) {
            // Listed from the last visit: the pack is got once the catalogue says where it is.
            mWaitingFreePack = id;
            SetPackState(id, kPackBusy);
        } else {
            SetPackProblem(id, "the store's server could not be reached");
        }
        return;
    }
    if (!mCatalogue.IsPackInCart(id))
        AddToCart(id);
}

void SoundStoreController::SetPackProblem(std::int32_t productId, const std::string& reason)
{
    LogWarning("store", "The pack " + mCatalogue.GetPackName(productId) + " could not be installed: " + reason + "\n");
    mPackProblems[productId] = reason;
    if (mView != nullptr && IsCurrent(productId))
        mView->OnCurrentPackChanged();
}

std::string SoundStoreController::GetPackProblem(std::int32_t productId) const
{
    const auto found = mPackProblems.find(productId);
    return found == mPackProblems.end() ? std::string() : found->second;
}

void SoundStoreController::AddPendingProduct(std::int32_t productId)
{
    mPendingProducts.insert(productId);
    RetryPendingPacks();
}

// Gives all pending packs a fresh round of five attempts, two seconds apart, so with a source that
// is not busy the last one comes about ten seconds later. The loop walks a copy, so a view
// callback that changes mPendingProducts cannot break the iteration.
void SoundStoreController::RetryPendingPacks()
{
    mPendingAttempts = 5;
    mTimers->Start(kTimerConfirm, 2000);
    for (const std::int32_t id : std::set<std::int32_t>(mPendingProducts))
        UpdatePackState(id);
}

void SoundStoreController::StartDownload(std::int32_t productId, const std::string& name, std::int32_t attempts)
{
    if (IsPackOwned(productId))
        SetPackState(productId, kPackTransferring);
    CLog::LogMessage("timing", LOG_NOTICE, "[SoundStore] Download starting...");
    mDownloadAttempts = attempts;
    // The name becomes the last part of the download path, so an unusable one stops here, as does
    // a missing id, source or directory. No retry is scheduled for these.
    if (productId == 0 || !mSource || !mSource->IsAvailable() || mTemporaryDirectory.empty() ||
        !IsUsablePackName(name)) {
        if (mCurrentPack.productId != 0)
            mInstallRequested = false;
        return;
    }
    std::error_code code;
    fs::create_directories(mTemporaryDirectory, code);
    if (code)
        LogError("init", "SoundStoreController: failed to create temporary directory: " + code.message() + "\n");
    ResetDownloadProgress(productId, true);
    mPackProblems.erase(productId);
    if (!mSource->RequestDownload(productId, name, mTemporaryDirectory / name)) {
        // The count is compared before it is lowered. With attempts 1, a first refusal leaves 0
        // and starts the timer; a second refusal sees 0 and clears the active mark. One attempt
        // thus means two requests, half a second apart.
        const std::int32_t before = mDownloadAttempts--;
        if (before <= 0)
            ResetDownloadProgress(productId, false);
        else
            mTimers->Start(kTimerRetryDownload, 500);
        return;
    }
    if (IsCurrent(productId))
        ChangePageState(kPageDownloading);
}

// The negated test also catches NaN, for which every ordered comparison is false: -0.2 and NaN
// become 0.0, and 1.7 becomes 1.0.
void SoundStoreController::SetDownloadProgress(std::int32_t productId, double fraction)
{
    // A source's figure outside 0..1 (or not a number) is held to the range.
    if (!(fraction >= 0.0))
        fraction = 0.0;
    mProgress[productId] = fraction > 1.0 ? 1.0 : fraction;
    if (mView != nullptr)
        mView->OnDownloadProgress(productId, mProgress[productId]);
}

void SoundStoreController::ResetDownloadProgress(std::int32_t productId, bool active)
{
    mDownloadActive[productId] = active;
    SetDownloadProgress(productId, 0.0);
}

void SoundStoreController::OnDownloadFinished(std::int32_t productId, bool success)
{
    CLog::LogMessage("timing", LOG_NOTICE, success ? "[SoundStore] Download OK" : "[SoundStore] Download failed");
    if (!success) {
        const std::string failure = mSource != nullptr ? mSource->GetDownloadFailure(productId) : std::string();
        SetPackProblem(productId, failure.empty() ? "its download failed" : failure);
        // The active mark goes too, so that the pack can be asked for again.
        mDownloadActive[productId] = false;
        if (IsCurrent(productId) && mPageState != kPageShown)
            ChangePageState(kPageShown);
        mInstallRequested = false;
        UpdatePackState(productId);
        return;
    }
    if (IsCurrent(productId) && mPageState != kPageDownloaded)
        ChangePageState(kPageDownloaded);
    // The presets go into the database before AdvanceCurrentPack and SelectFirstResult run, since
    // the result to be selected may be one of them.
    AddPackPresetsToDB(productId, true);
    if (IsCurrent(productId)) {
        ResetDownloadProgress(productId, false);
        AdvanceCurrentPack();
        // The pack's page shows: its first preset is played.
        if (mView != nullptr && IsCurrent(productId) && !mView->IsShowingListPage())
            mView->SelectFirstResult();
    } else if (IsPackOwned(productId)) {
        // An owned pack that is not on the page installs through the queue. Its progress stays at
        // 1.0 instead of going back to 0, and the timer is started only if it is not already
        // running.
        mDownloadActive[productId] = false;
        SetDownloadProgress(productId, 1.0);
        mInstallQueue.push_back(productId);
        if (!mTimers->IsRunning(kTimerInstallQueue))
            mTimers->Start(kTimerInstallQueue, 50);
    } else {
        ResetDownloadProgress(productId, false);
    }
}

// Apart from the install queue, each case stops its own timer first, so it fires once unless the
// code starts it again.
void SoundStoreController::OnStoreTimer(int timerId)
{
    switch (timerId) {
    case kTimerClose:
        mTimers->Stop(kTimerClose);
        mTimers->Stop(kTimerPreview);
        SetCurrentPackPageState(kPageNone);
        mStoreOpen = false;
        mSearchText.clear();
        // The lists' selection goes with the store: the next visit starts from no pack.
        SelectPack({});
        ComeBackToRememberedPreset();
        break;
    case kTimerRetryDownload:
        mTimers->Stop(kTimerRetryDownload);
        // A retry makes sense only while the page still waits in kPageShown; a page that has moved
        // on lets it lapse. The remaining count is handed back in, so the retries come to an end.
        if (mPageState == kPageShown)
            StartDownload(mCurrentPack.productId, mCurrentPack.name, mDownloadAttempts);
        break;
    case kTimerConfirm: {
        mTimers->Stop(kTimerConfirm);
        if (!mStoreOpen || !mSource)
            break;
        bool busy = false;
        const std::vector<std::int32_t> confirmed = mSource->ConfirmPending(mPendingProducts, busy);
        for (const std::int32_t id : confirmed) {
            // Ids no longer in the pending set are skipped, so a pack confirmed twice is queued
            // for installation once.
            if (mPendingProducts.erase(id) == 0)
                continue;
            mInstallQueue.push_back(id);
            if (!mTimers->IsRunning(kTimerInstallQueue))
                mTimers->Start(kTimerInstallQueue, 50);
            UpdatePackState(id);
        }
        if (!mPendingProducts.empty()) {
            // A busy source does not use up an attempt. When the count reaches 0 the timer stays
            // stopped, and the remaining packs are published again, now as kPackConfirmFailed.
            if (!busy)
                --mPendingAttempts;
            if (mPendingAttempts > 0)
                mTimers->Start(kTimerConfirm, 2000);
            else
                for (const std::int32_t id : std::set<std::int32_t>(mPendingProducts))
                    UpdatePackState(id);
        }
        break;
    }
    case kTimerInstallQueue:
        if (!mInstallQueue.empty()) {
            // One pack is installed per tick. It leaves the queue before InstallPack runs, so
            // anything queued during the install is kept, and the timer stops only when the queue
            // is empty.
            const std::int32_t id = mInstallQueue.front();
            mInstallQueue.pop_front();
            InstallPack(id, GetPurchasablePackNames(id));
        }
        if (mInstallQueue.empty())
            mTimers->Stop(kTimerInstallQueue);
        break;
    case kTimerPreview: {
        mTimers->Stop(kTimerPreview);
        // A missing view or a closed store gives row -1, which the next test turns away; that is
        // why mView is used below without another null check.
        const std::int64_t row = mView != nullptr && mStoreOpen ? mView->GetCurrentResultRow() : -1;
        if (row < 0 || static_cast<std::size_t>(row) >= mResults.size())
            break;
        const StoreResultRow& shown = mResults[static_cast<std::size_t>(row)];
        if (!shown.allowed || shown.filePath.empty())
            break;
        mView->SelectResultRow(row);
        PlayResult(static_cast<std::size_t>(row));
        break;
    }
    default:
        break;
    }
}

} // namespace Kestova::SoundStore
