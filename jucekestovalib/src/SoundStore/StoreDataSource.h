#pragma once

// What the store asks of whoever supplies its catalogue, ownership and downloads, and the two
// services the store hands such a source and its own timers: a way to run work on the message
// thread and the controller's timers 3 to 7.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Kestova::SoundStore {

class SoundStoreController;

// Runs a job on the message thread later (JUCE's message queue in the plug-in, a queue the test
// drains in tests).
using MessagePoster = std::function<void(std::function<void()>)>;

// Where the catalogue stands, for the store's page: what it waits for, or why it has nothing.
enum class CatalogueStatus
{
    kReady,       // a catalogue was read
    kFetching,    // the catalogue is being fetched
    kNoCatalogue, // no catalogue server is set up
    kOffline,     // this computer lacks what the store needs to reach its server
    kUnreachable, // the server did not answer with a catalogue
    kRefused,     // the server's answer is no catalogue that can be read
};

class IStoreDataSource
{
public:
    virtual ~IStoreDataSource() = default;

    // Called once by the controller that owns the source; the source calls it back on the message
    // thread only.
    virtual void Attach(SoundStoreController& controller) = 0;
    // False when the source cannot reach anything (no network library): no download is asked.
    virtual bool IsAvailable() const = 0;
    // Fetches the catalogue anew; the answer reaches the controller later.
    virtual void Refresh() = 0;
    virtual bool IsPackOwned(std::int32_t productId) const = 0;
    // A free pack asked for: true when it becomes the user's.
    virtual bool RequestFreePack(std::int32_t productId) = 0;
    // Download the product into `target` (a folder that must not exist afterwards unless the
    // download succeeded); true when the request was taken. Progress and the end come later
    // through SetDownloadProgress and OnDownloadFinished.
    virtual bool RequestDownload(std::int32_t productId, const std::string& name,
                                 const std::filesystem::path& target) = 0;
    // The pending products the source now confirms as bought; `busy` skips this attempt.
    virtual std::vector<std::int32_t> ConfirmPending(const std::set<std::int32_t>& pending, bool& busy) = 0;
    // Checks out the cart; the answer is the message shown to the user.
    virtual std::string Checkout(const std::vector<std::int32_t>& productIds) = 0;
    virtual CatalogueStatus GetCatalogueStatus() const { return CatalogueStatus::kReady; }
    // Why the last download of the product failed, in a musician's words; empty when none did.
    virtual std::string GetDownloadFailure(std::int32_t /*productId*/) const { return {}; }
};

// The controller's timers 3 to 7; each calls SoundStoreController::OnStoreTimer on the message
// thread when it fires, and keeps firing until stopped.
class IStoreTimers
{
public:
    virtual ~IStoreTimers() = default;
    virtual void Start(int timerId, int periodMs) = 0;
    virtual void Stop(int timerId) = 0;
    virtual bool IsRunning(int timerId) const = 0;
};

} // namespace Kestova::SoundStore
