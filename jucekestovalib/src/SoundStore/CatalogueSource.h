#pragma once

// The store's data source: a catalogue server of this product's own format (a JSON catalogue of
// packs, each with its archive's address, size and SHA-256, and whether the user owns it). Work
// that waits on the network runs on one worker thread of its own; every answer is handed to the
// message thread through the poster before it reaches the controller. A downloaded archive is
// used only when its size and SHA-256 are those of the catalogue; it is then unpacked with the
// safe unpacker into the pack's download folder. The hash protects as far as the catalogue is
// trusted: the catalogue itself is not signed, so its origin rests on TLS.

#include "jucekestovalib/src/SoundStore/PackRecord.h"
#include "jucekestovalib/src/SoundStore/StoreDataSource.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace Kestova::SoundStore {

struct CatalogueSourceSettings
{
    // Empty: no server; the store shows the test pack alone.
    std::string catalogueUrl;
    std::string bearerToken;
    std::uint64_t maxCatalogueBytes = 4 << 20;
    long connectTimeoutMs = 10000;
    long catalogueTimeoutMs = 30000;
    long downloadTimeoutMs = 30 * 60 * 1000;
    long stallTimeoutMs = 20000;
};

// Reads the settings file (JSON: "catalogue_url", "token"); absent file: no server. A token in a
// file that others may read is refused.
CatalogueSourceSettings ReadCatalogueSourceSettings(const std::string& path);

class CatalogueSource final : public IStoreDataSource
{
public:
    CatalogueSource(CatalogueSourceSettings settings, MessagePoster poster);
    ~CatalogueSource() override;

    void Attach(SoundStoreController& controller) override { mController = &controller; }
    bool IsAvailable() const override;
    void Refresh() override;
    bool IsPackOwned(std::int32_t productId) const override;
    bool RequestFreePack(std::int32_t productId) override;
    bool RequestDownload(std::int32_t productId, const std::string& name,
                         const std::filesystem::path& target) override;
    std::vector<std::int32_t> ConfirmPending(const std::set<std::int32_t>& pending, bool& busy) override;
    std::string Checkout(const std::vector<std::int32_t>& productIds) override;
    CatalogueStatus GetCatalogueStatus() const override { return mStatus; }
    std::string GetDownloadFailure(std::int32_t productId) const override;

    // Cancels the transfer under way, drops the queued ones and joins the worker; nothing is
    // posted to the message thread afterwards. The destructor does it, and so does the module's
    // end for a source nobody destroyed.
    void StopWorker();

    // The catalogue text as a server would answer it, applied on the message thread (the worker
    // calls it after its fetch).
    void ApplyCatalogue(const std::string& text);
    const std::string& GetLastError() const { return mLastError; }

private:
    void Post(std::function<void()> job);
    void RunOnWorker(std::function<void()> job);
    void WorkerLoop();
    // On the worker: fetch, check and unpack; true when `target` holds the pack, else `failure`
    // says why.
    bool FetchPack(std::int32_t productId, const PackArchive& archive, const std::filesystem::path& target,
                   std::string& failure);
    // The status changed: the controller's page is told.
    void SetStatus(CatalogueStatus status);

    CatalogueSourceSettings mSettings;
    MessagePoster mPoster;
    SoundStoreController* mController = nullptr;
    // Message thread only.
    std::map<std::int32_t, PackArchive> mArchives;
    std::map<std::int32_t, bool> mOwned;
    std::map<std::int32_t, bool> mFree;
    std::set<std::int32_t> mDownloading;
    std::map<std::int32_t, std::string> mDownloadFailures;
    std::string mLastError;
    CatalogueStatus mStatus = CatalogueStatus::kFetching;

    // Lives while the source does: posted jobs see whether it still does.
    std::shared_ptr<std::atomic<bool>> mAlive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> mCancel{false};
    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    bool mStopping = false;
    std::thread mWorker;
};

} // namespace Kestova::SoundStore
