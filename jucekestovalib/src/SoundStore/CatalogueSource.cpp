/*
 * Reads the store's settings and runs the source that fetches a catalogue and its pack archives
 * for the controller. Slow work goes through RunOnWorker to a single lazily started thread. Its
 * results come back through Post, which runs them by way of the poster, where the maps of
 * archives, ownership and downloads are read and changed without a lock. Refresh leads to
 * ApplyCatalogue, which fills the maps that RequestFreePack and RequestDownload depend on, so both
 * refuse a pack until a catalogue naming it was applied. StopWorker ends it for good: later jobs
 * and posts are dropped.
 */
#include "jucekestovalib/src/SoundStore/CatalogueSource.h"

#include "jucekestovalib/src/Preset/SafeUnpack.h"
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"
#include "jucekestovalib/src/SoundStore/StoreHttpClient.h"

#include "basictools/log/Log.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <juce_cryptography/juce_cryptography.h>

#include <sys/stat.h>

#include <random>
#include <system_error>

namespace Kestova::SoundStore {

namespace fs = std::filesystem;

// Does not throw for a missing, unreadable or malformed file: each gives default settings, whose
// empty catalogueUrl means no server. A missing key reads as an empty string.
CatalogueSourceSettings ReadCatalogueSourceSettings(const std::string& path)
{
    CatalogueSourceSettings settings;
    std::error_code code;
    if (path.empty() || !fs::exists(path, code))
        return settings;
    try {
        boost::property_tree::ptree tree;
        boost::property_tree::read_json(path, tree);
        settings.catalogueUrl = tree.get<std::string>("catalogue_url", "");
        const std::string token = tree.get<std::string>("token", "");
        struct stat info {};
        // The token is dropped when any group or other permission bit is set, while the address
        // stays in use. Mode 0640 leaves 040 after the mask, so the token is ignored; 0600 leaves
        // 0 and it is kept.
        if (!token.empty() && stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            LogError("store", "The store's settings file " + path +
                                  " holds a token but others may read it: the token is not used (chmod 600 the file)\n");
        else
            settings.bearerToken = token;
    } catch (const boost::property_tree::ptree_error& error) {
        LogError("store", "Failed to read " + path + ": " + error.what() + "\n");
        // The address may already be stored when a later read throws, so everything is reset and
        // not only the token.
        settings = {};
    }
    std::string why;
    // An empty address skips the check, since it is the ordinary case of no server and deserves no
    // error. A refused one takes the token with it.
    if (!settings.catalogueUrl.empty() && !IsAllowedStoreUrl(settings.catalogueUrl, why)) {
        LogError("store", "The store's catalogue address is refused: " + why + "\n");
        settings = {};
    }
    return settings;
}

namespace {

// The sources of this module whose worker may run. When the module goes while one is left (a
// host that unloads the plug-in without ending its instance), its worker is stopped and joined
// first: no thread runs the module's code after it is gone, and nothing is posted for it. The
// list lives in the module's own storage and is never destroyed, so that a source ending after
// the module's other objects (at the process's exit) still finds it; it takes no memory of the
// heap while it is empty, so an unload leaves nothing behind.
struct LiveSources
{
    std::mutex lock;
    std::set<CatalogueSource*> sources;
};

LiveSources& Live()
{
    // A union does not destroy its members by itself. The constructor builds `live` in place and
    // the empty destructor leaves it alone, so the static holder can end while the mutex and the
    // set stay usable.
    union Holder {
        Holder() : live() {}
        ~Holder() {}
        LiveSources live;
    };
    static Holder holder;
    return holder.live;
}

struct StopLeftSources
{
    ~StopLeftSources()
    {
        // Under the lock: a source being destroyed meanwhile waits in its destructor.
        const std::lock_guard<std::mutex> lock(Live().lock);
        // StopWorker must not take Live().lock, as this thread already holds it. The join inside
        // means that the loop waits for each worker to finish its current job.
        for (CatalogueSource* source : Live().sources)
            source->StopWorker();
        // Frees the set's nodes. A source destroyed later finds nothing to erase, and its second
        // StopWorker does no harm because the worker was already joined.
        Live().sources.clear();
    }
} gStopLeftSources;

} // namespace

// Only registers the source; the thread starts with the first job. A source that never fetches has
// no thread to join.
CatalogueSource::CatalogueSource(CatalogueSourceSettings settings, MessagePoster poster)
    : mSettings(std::move(settings)), mPoster(std::move(poster))
{
    const std::lock_guard<std::mutex> lock(Live().lock);
    Live().sources.insert(this);
}

CatalogueSource::~CatalogueSource()
{
    {
        const std::lock_guard<std::mutex> lock(Live().lock);
        // Unregistering comes first, so the module's end cannot pick up a source that is already
        // being destroyed. The lock is released before the join below, so other sources need not
        // wait for this worker.
        Live().sources.erase(this);
    }
    StopWorker();
}

// May be called more than once. The flags are never set back, so a stopped source cannot be
// started again.
void CatalogueSource::StopWorker()
{
    // Cleared before the cancel, so that the failure a cancelled transfer reports is not delivered
    // as a real one.
    mAlive->store(false);
    mCancel.store(true);
    {
        const std::lock_guard<std::mutex> lock(mLock);
        // Set under mLock because the worker tests it under the same lock. Otherwise the change
        // could fall between its test and its wait, the notification would be lost and the join
        // would hang.
        mStopping = true;
        mJobs.clear();
    }
    mWake.notify_all();
    // A thread cannot join itself, so a call made from the worker skips the join.
    if (mWorker.joinable() && mWorker.get_id() != std::this_thread::get_id())
        mWorker.join();
}

bool CatalogueSource::IsAvailable() const
{
    return !mSettings.catalogueUrl.empty() && StoreHttpClient::IsAvailable();
}

void CatalogueSource::Post(std::function<void()> job)
{
    // A stopped source posts nothing more: a stopping worker's last reports are dropped here.
    if (!mAlive->load())
        return;
    // The job usually captures a bare `this`. The shared flag outlives the source, so it can be
    // tested when the poster gets to the job, even if the source has been destroyed by then.
    std::shared_ptr<std::atomic<bool>> alive = mAlive;
    mPoster([alive, job = std::move(job)] {
        if (alive->load())
            job();
    });
}

// Jobs run one at a time in the order they were queued, so a catalogue fetch asked for during a
// download waits until that download is done. After StopWorker the job is silently dropped.
void CatalogueSource::RunOnWorker(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock(mLock);
        if (mStopping)
            return;
        mJobs.push_back(std::move(job));
        // Started while mLock is held, so two callers cannot both start a thread. The new worker
        // blocks on the lock until the job is queued and mWorker is assigned.
        if (!mWorker.joinable())
            mWorker = std::thread([this] { WorkerLoop(); });
    }
    mWake.notify_one();
}

void CatalogueSource::WorkerLoop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mLock);
            mWake.wait(lock, [this] { return mStopping || !mJobs.empty(); });
            // Stopping wins over queued work: jobs still waiting are not run.
            if (mStopping)
                return;
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        // Runs without the lock, so that new jobs can be queued and StopWorker can set its flag
        // during a long transfer.
        job();
    }
}

void CatalogueSource::SetStatus(CatalogueStatus status)
{
    // The controller hears of real changes only. As mStatus begins as kFetching, the first Refresh
    // sends no notice for that state.
    if (status == mStatus)
        return;
    mStatus = status;
    if (mController != nullptr)
        mController->NotifyCatalogueStatusChanged();
}

// Returns before any answer is there. Without a server or the system library it settles the status
// at once; otherwise the result arrives later through Post.
void CatalogueSource::Refresh()
{
    if (mSettings.catalogueUrl.empty()) {
        LogNotice("store", "The store has no catalogue server: its settings name no catalogue_url\n");
        SetStatus(CatalogueStatus::kNoCatalogue);
        if (mController != nullptr)
            mController->DeleteStalePurchasablePacks({});
        return;
    }
    if (!StoreHttpClient::IsAvailable()) {
        LogError("store", "The store is offline: the system library " + std::string(kCurlSoname) +
                              " could not be opened\n");
        SetStatus(CatalogueStatus::kOffline);
        // Offline the store shows what needs no server: the test pack.
        if (mController != nullptr)
            mController->DeleteStalePurchasablePacks({});
        return;
    }
    SetStatus(CatalogueStatus::kFetching);
    // The worker reads mSettings without a lock, which holds only as long as nothing changes the
    // settings after construction.
    RunOnWorker([this] {
        HttpRequest request;
        request.url = mSettings.catalogueUrl;
        request.bearerToken = mSettings.bearerToken;
        request.maxBytes = mSettings.maxCatalogueBytes;
        request.connectTimeoutMs = mSettings.connectTimeoutMs;
        request.totalTimeoutMs = mSettings.catalogueTimeoutMs;
        request.stallTimeoutMs = mSettings.stallTimeoutMs;
        request.cancel = &mCancel;
        // Shared, because the posted job outlives this one, and copying the std::function then
        // copies a pointer and not the whole catalogue text.
        auto body = std::make_shared<std::string>();
        const HttpResult result = StoreHttpClient::Get(request, *body);
        Post([this, body, result] {
            if (!result.ok) {
                mLastError = "the catalogue could not be fetched: " + result.error;
                LogError("store", "The store's catalogue " + UrlForLog(mSettings.catalogueUrl) +
                                      " could not be fetched: " + result.error + "\n");
                SetStatus(CatalogueStatus::kUnreachable);
                return;
            }
            ApplyCatalogue(*body);
        });
    });
}

void CatalogueSource::ApplyCatalogue(const std::string& text)
{
    std::vector<CataloguePack> packs;
    std::vector<std::string> skipped;
    std::string error;
    // A refused text returns before the maps are touched, so the packs of the last good catalogue
    // can still be requested.
    if (!ReadCatalogue(text, packs, skipped, error)) {
        mLastError = error;
        LogError("store", "The store's catalogue is refused: " + error + "\n");
        SetStatus(CatalogueStatus::kRefused);
        return;
    }
    for (const std::string& line : skipped)
        LogWarning("store", "The store's catalogue: " + line + " (left out)\n");
    // mOwned is deliberately not cleared here: the loop below merges the new answer into it.
    mArchives.clear();
    mFree.clear();
    std::vector<std::int32_t> ids;
    for (CataloguePack& pack : packs) {
        const std::int32_t id = pack.record.productId;
        // A free pack once got stays the user's even when the server forgets it: got this session,
        // got in an earlier one (the database says so), or installed in the library.
        const bool free = pack.record.isFree || pack.record.isCurrentlyFree;
        const bool gotBefore = free && mController != nullptr &&
                               (mController->Catalogue().IsPackOwnedInCatalogue(id) ||
                                mController->Installer().IsPackInstalled(pack.record.name));
        // Within a session ownership only goes from false to true. If the server sends owned =
        // false for a free pack that the database lists as owned, gotBefore makes it true. For a
        // paid pack, only the server's word or an earlier true in mOwned counts.
        pack.record.owned = pack.record.owned || mOwned[id] || gotBefore;
        mOwned[id] = pack.record.owned;
        mFree[id] = pack.record.isFree || pack.record.isCurrentlyFree;
        mArchives[id] = pack.archive;
        ids.push_back(id);
    }
    mLastError.clear();
    SetStatus(CatalogueStatus::kReady);
    if (mController == nullptr)
        return;
    for (const CataloguePack& pack : packs)
        mController->InsertOrUpdatePurchasablePack(pack.record);
    // Comes after the inserts and gets the ids of this catalogue alone, so that packs it no longer
    // names can go. The page and lists are refreshed last, from the updated records.
    mController->DeleteStalePurchasablePacks(ids);
    mController->RefreshCurrentPack();
    mController->NotifyCatalogueChanged();
    mController->RefreshStoreLists();
}

bool CatalogueSource::IsPackOwned(std::int32_t productId) const
{
    const auto found = mOwned.find(productId);
    // Once an id has an entry, that entry decides, even when it is false; the database is asked
    // only for ids without one.
    if (found != mOwned.end())
        return found->second;
    // Before this session's catalogue came: what the last one left in the database.
    return mController != nullptr && productId != 0 && mController->Catalogue().IsPackOwnedInCatalogue(productId);
}

bool CatalogueSource::RequestFreePack(std::int32_t productId)
{
    const auto free = mFree.find(productId);
    if (free == mFree.end() || !free->second || mController == nullptr)
        return false;
    // Free packs need no purchase: got once, owned. The install goes on once the tile shows busy.
    mOwned[productId] = true;
    // Written to the database too, so that a later session still finds the pack owned through
    // gotBefore.
    mController->Catalogue().SetPackOwned(productId, true);
    Post([this, productId] {
        mController->UpdatePackState(productId);
        // The pack on the page installs as soon as its download allows; another one is fetched
        // and installed through the install queue.
        if (mController->GetCurrentPack().productId == productId) {
            mController->AdvanceCurrentPack();
            mController->InstallCurrentPack();
        } else {
            mController->InstallPack(productId, mController->GetPurchasablePackNames(productId));
        }
        mController->RefreshStoreLists();
    });
    return true;
}

// True means queued, not downloaded: the outcome comes through OnDownloadFinished. A second
// request for a pack still under way is refused, and the target's last part must equal the name.
bool CatalogueSource::RequestDownload(std::int32_t productId, const std::string& name, const fs::path& target)
{
    const auto archive = mArchives.find(productId);
    if (archive == mArchives.end() || !IsAvailable() || mDownloading.count(productId) != 0 || !IsUsablePackName(name) ||
        target.filename() != name)
        return false;
    mDownloading.insert(productId);
    mDownloadFailures.erase(productId);
    // Copied, since mArchives may be cleared by a new catalogue while the worker is still using
    // the description.
    const PackArchive described = archive->second;
    RunOnWorker([this, productId, described, target] {
        auto failure = std::make_shared<std::string>();
        const bool ok = FetchPack(productId, described, target, *failure);
        Post([this, productId, ok, failure] {
            // Erased before the controller is told, so that it can ask for the same pack again
            // from within its callback.
            mDownloading.erase(productId);
            if (!ok)
                mDownloadFailures[productId] = *failure;
            if (mController != nullptr)
                mController->OnDownloadFinished(productId, ok);
        });
    });
    return true;
}

std::string CatalogueSource::GetDownloadFailure(std::int32_t productId) const
{
    const auto found = mDownloadFailures.find(productId);
    return found == mDownloadFailures.end() ? std::string() : found->second;
}

// Runs on the worker and leaves the maps alone; results go back by return value, `failure` and
// Post. Each exit after the transfer removes the temporary file.
bool CatalogueSource::FetchPack(std::int32_t productId, const PackArchive& archive, const fs::path& target,
                                std::string& failure)
{
    std::error_code code;
    std::mt19937_64 generator{std::random_device{}()};
    // A hidden file beside the target, such as ".Name.download-123" for "Name". The random number
    // keeps two attempts from sharing one file.
    const fs::path file = target.parent_path() / ("." + target.filename().string() + ".download-" +
                                                  std::to_string(generator()));
    auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove(file, ignored);
    };
    HttpRequest request;
    request.url = ResolveStoreUrl(mSettings.catalogueUrl, archive.url);
    request.bearerToken = mSettings.bearerToken;
    request.maxBytes = archive.size;
    request.connectTimeoutMs = mSettings.connectTimeoutMs;
    request.totalTimeoutMs = mSettings.downloadTimeoutMs;
    request.stallTimeoutMs = mSettings.stallTimeoutMs;
    request.cancel = &mCancel;
    double posted = 0.0;
    request.progress = [&](std::uint64_t received, std::uint64_t) {
        const double fraction = static_cast<double>(received) / static_cast<double>(archive.size);
        // Posts at steps of about one percent, so the message queue is not flooded. With 1000
        // bytes, 5 received (0.005) is skipped and 12 (0.012) is posted; the full size is posted
        // whatever the step.
        if (fraction - posted < 0.01 && received != archive.size)
            return;
        posted = fraction;
        Post([this, productId, fraction] {
            if (mController != nullptr)
                mController->SetDownloadProgress(productId, fraction);
        });
    };
    const HttpResult result = StoreHttpClient::Download(request, file.string());
    if (!result.ok) {
        LogError("store", "The pack archive " + UrlForLog(request.url) + " could not be fetched: " + result.error + "\n");
        failure = "the store's server did not send it";
        cleanUp();
        return false;
    }
    // A source being stopped leaves the checks and the unpacking of a large archive undone.
    if (mCancel.load()) {
        failure = "its download was stopped";
        cleanUp();
        return false;
    }
    // The cheap size check comes before the hash, which has to read the whole file.
    const auto bytes = fs::file_size(file, code);
    if (code || bytes != archive.size) {
        LogError("store", "The pack archive " + UrlForLog(request.url) + " has " + std::to_string(bytes) +
                              " bytes where the catalogue says " + std::to_string(archive.size) + ": refused\n");
        failure = "the download is not the size the store gives for it";
        cleanUp();
        return false;
    }
    const std::string digest =
        juce::SHA256(juce::File(juce::String::fromUTF8(file.string().c_str()))).toHexString().toStdString();
    // Compared as text, and toHexString gives lower-case digits, so the catalogue's value has to
    // be lower-case as well.
    if (digest != archive.sha256) {
        LogError("store", "The pack archive " + UrlForLog(request.url) +
                              " does not have the SHA-256 the catalogue gives: refused\n");
        failure = "the download is not the file the store offers (it may be damaged)";
        cleanUp();
        return false;
    }
    // A download folder left from an earlier attempt is the store's own: replaced.
    fs::remove_all(target, code);
    const zip::UnpackResult unpacked = zip::UnpackArchiveSafely(file, target);
    cleanUp();
    if (!unpacked.mOk) {
        LogError("store", "The pack archive " + UrlForLog(request.url) + " is refused: " + unpacked.mMessage + "\n");
        failure = "its archive holds what a pack may not (" + unpacked.mMessage + ")";
    }
    return unpacked.mOk;
}

// Answers at once from what is already known and asks no server, which is why `busy` is false. Ids
// not owned are simply left out.
std::vector<std::int32_t> CatalogueSource::ConfirmPending(const std::set<std::int32_t>& pending, bool& busy)
{
    busy = false;
    std::vector<std::int32_t> confirmed;
    for (const std::int32_t id : pending)
        if (IsPackOwned(id))
            confirmed.push_back(id);
    return confirmed;
}

// Ignores the product ids and returns the text that explains why nothing can be bought.
std::string CatalogueSource::Checkout(const std::vector<std::int32_t>&)
{
    return "Purchases are not available: this store has no shop to buy from. Free packs can be got from their page.";
}

} // namespace Kestova::SoundStore
