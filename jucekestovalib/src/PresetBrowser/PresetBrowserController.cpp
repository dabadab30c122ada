#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <atomic>
#include <mutex>
#include <set>

namespace Kestova::JuceKestovaLib {

namespace {

// Whether the list below exists: set while it is made, cleared as it goes (a plain flag, so it
// can be read after the list's own end).
std::atomic<bool> gRunningPassesAlive{false};

// The controllers whose indexing pass may be running. A host may unload the module or end its
// process with an instance still open: the module's end stops and joins the passes before its
// static objects are destroyed (StopRunningPasses), since a pass reads tables of its own and of the
// preset code's that go with them. Where the loader runs that later (a program that links this
// code), the list's own end stops them, before the tables it makes first.
class RunningPasses
{
public:
    static RunningPasses& Get()
    {
        static RunningPasses passes;
        return passes;
    }
    void Add(PresetBrowserController* controller)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mControllers.insert(controller);
    }
    void Remove(PresetBrowserController* controller)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mControllers.erase(controller);
    }
    ~RunningPasses()
    {
        StopAll();
        gRunningPassesAlive.store(false);
    }

    void StopAll()
    {
        std::set<PresetBrowserController*> controllers;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            controllers.swap(mControllers);
        }
        for (PresetBrowserController* controller : controllers) {
            controller->RequestStop();
            controller->WaitForBackgroundPass();
        }
    }

private:
    RunningPasses()
    {
        (void)InstrumentTable();
        (void)InstrumentVariations();
        (void)InstrumentUpgrades();
        gRunningPassesAlive.store(true);
    }

    std::mutex mMutex;
    std::set<PresetBrowserController*> mControllers;
};

} // namespace

PresetBrowserController::PresetBrowserController(const std::string& databasePath,
                                                 const std::vector<std::string>& instrumentNames,
                                                 std::int32_t instrument, std::string resourcesFolder,
                                                 std::shared_ptr<PresetIndexState> state)
    : mState(std::move(state)),
      mModel(databasePath, instrumentNames),
      mInstrumentNames(instrumentNames),
      mInstrument(instrument),
      mResourcesFolder(std::move(resourcesFolder))
{
}

PresetBrowserController::~PresetBrowserController()
{
    if (!mIsBackgroundWorker) {
        RunningPasses::Get().Remove(this);
        RequestStop();
        WaitForBackgroundPass();
    }
}

void PresetBrowserController::StopRunningPasses()
{
    if (gRunningPassesAlive.load())
        RunningPasses::Get().StopAll();
}

bool PresetBrowserController::StartBackgroundPass(bool waitForRefresh)
{
    if (mState->mBackgroundCheckRunning.exchange(true))
        return false;
    WaitForBackgroundPass(); // joins a finished previous thread
    RunningPasses::Get().Add(this);
    mState->mStopRequested = false;
    mState->mProgressCount = 0;
    mState->mProgressTotal = 0;
    mState->mWaitingForUpdate = true;
    mBackgroundPass = std::thread([this, waitForRefresh] {
        try {
            // Its own connection: transactions are per connection, and the message thread keeps
            // using the model's.
            PresetBrowserController worker(mModel.GetDatabasePath(), mInstrumentNames, mInstrument, mResourcesFolder,
                                           mState);
            worker.mIsBackgroundWorker = true;
            worker.mPresetRoot = mPresetRoot;
            worker.mFactoryFolder = mFactoryFolder;
            if (worker.mModel.IsRepairPending()) {
                // Another writer still holds the file: the watch tries again later.
                mState->mWaitingForUpdate = false;
            } else {
                // Claimed here, not on the caller's thread: the write may wait for another writer.
                worker.mModel.SetStatus("DBUpdate", "1");
                worker.populateDatabase(!waitForRefresh);
            }
        } catch (const std::exception& error) {
            CLog::LogMessage("database", LOG_ERROR, "Error during populateDatabase: ", error.what());
            mState->mWaitingForUpdate = false;
        }
        mState->mBackgroundCheckRunning.exchange(false);
    });
    return true;
}

void PresetBrowserController::RequestStop()
{
    mState->mStopRequested = true;
}

void PresetBrowserController::WaitForBackgroundPass()
{
    if (mBackgroundPass.joinable())
        mBackgroundPass.join();
}

} // namespace Kestova::JuceKestovaLib
