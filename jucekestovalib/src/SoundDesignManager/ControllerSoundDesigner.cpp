/*
 * Keeps the state that the sound design operations share and runs them either directly or on one
 * worker thread. The working list comes from the selected pack or, without one, from the browser's
 * result list; operations read its presets one at a time and write changes through ReplacePresets.
 * An asynchronous task moves from idle to running to finished, with a cancel request possible in
 * between, and AcknowledgeTaskEnd must return it to idle before the next can start. Status and
 * progress can be set from the worker, while observer calls are passed to the message thread.
 */
#include "jucekestovalib/src/SoundDesignManager/ControllerSoundDesigner.h"

#include "jucekestovalib/src/SoundDesignManager/HostLock.h"
#include "jucekestovalib/src/SoundDesignManager/SpellChecker.h"

#include "basictools/log/Log.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace fs = std::filesystem;

// A failed exchange reloads `value` with the current progress, so the sum is formed again and no
// other thread's addition is lost. The weak form may also fail without a change, which the loop
// absorbs.
void AddProgress(std::atomic<double>& progress, double delta)
{
    double value = progress.load();
    while (!progress.compare_exchange_weak(value, value + delta)) {
    }
}

// The preset's value stands on the left: 0.3 with kLess and 0.5 matches. Equality is exact, so a
// stored third does not equal 0.333333 typed from a rounded listing.
bool CompareParameter(float value, std::int32_t comparison, float reference)
{
    switch (comparison) {
    case kEqual: return value == reference;
    case kLessOrEqual: return value <= reference;
    case kGreaterOrEqual: return value >= reference;
    case kLess: return value < reference;
    case kGreater: return value > reference;
    case kNotEqual: return value != reference;
    default: return false;
    }
}

// mWarnings takes its root folder from mErrors, which works because mErrors is declared first and
// so is built first. Swapping the two members would read an object not yet constructed.
ControllerSoundDesigner::ControllerSoundDesigner(WrapperLib::IPresetManager* presetManager,
                                                 std::int32_t instrumentKey, SoundDesignSettings settings)
    : mPresetManager(presetManager), mInstrumentKey(instrumentKey),
      mErrors(presetManager != nullptr ? presetManager->GetPresetRootFolder() : std::string()),
      mWarnings(mErrors.GetPresetRootFolder()), mUserFolder(settings.mUserFolder)
{
    // A supplied checker is moved out of the settings, which were passed by value, and the
    // dictionary files are not looked up at all.
    if (settings.mSpellChecker) {
        mSpellChecker = std::move(settings.mSpellChecker);
        return;
    }
    // A given path is used as it stands. Otherwise the found folder and the relative name are
    // joined without a separator, so the folder has to end in one; a file not found yields an
    // empty path.
    const auto find = [](const std::string& given, const std::string& relative) {
        if (!given.empty())
            return given;
        std::string folder;
        if (!Resources::GetInstance()->FindResourceFile(relative, folder))
            return std::string();
        return folder + relative;
    };
    const std::string affix = find(settings.mAffixFile, "dictionary/en_US.aff");
    const std::string dictionary = find(settings.mDictionaryFile, "dictionary/en_US.dic");
    const std::string extra = find(settings.mExtraWordsFile, "dictionary/en_US_kestova.dic");
    mSpellChecker = HunspellChecker::Create(affix, dictionary, extra);
}

// The cancel has to come before the join: it aborts a lock the worker may be waiting for, which
// this thread could never grant while blocked in join. The checker is released only after the
// worker can no longer use it.
ControllerSoundDesigner::~ControllerSoundDesigner()
{
    RequestCancel();
    if (mWorker.joinable())
        mWorker.join();
    mSpellChecker.reset();
}

// The controller is asked for on each call and not kept, as it may not exist yet. In an
// asynchronous task the exception ends up in the status line; in a direct call it reaches the
// caller.
WrapperLib::PluginBrowserController& ControllerSoundDesigner::Browser()
{
    WrapperLib::PluginBrowserController* browser =
        mPresetManager != nullptr ? mPresetManager->GetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *browser;
}

WrapperLib::PluginBrowserController* ControllerSoundDesigner::GetBrowser() const
{
    return mPresetManager != nullptr ? mPresetManager->GetBrowserController() : nullptr;
}

// Removes every entry of this observer and does nothing for an unknown one. It must not be called
// from within an observer callback, because the notification loops iterate over this same vector.
void ControllerSoundDesigner::RemoveObserver(ObserverSoundDesigner* observer)
{
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end());
}

fs::path ControllerSoundDesigner::PresetRoot()
{
    return fs::path(mPresetManager != nullptr ? mPresetManager->GetPresetRootFolder() : std::string());
}

// ---- Pack and presets ---------------------------------------------------------------------------

std::string ControllerSoundDesigner::GetSelectedPackName()
{
    HostLock lock(*this);
    if (!lock.Held())
        return {};
    const TextList selected = Browser().GetPacks().GetSelectedItems();
    return selected.empty() ? std::string() : selected.front();
}

// An empty name means that no pack is selected, and the result list is used instead. An empty
// result sets the error status and tells the observers, but a lock that was not obtained returns
// an empty list without either.
std::vector<PresetDataId> ControllerSoundDesigner::GetPresetsOfSelectedPack()
{
    std::string name = GetSelectedPackName();
    std::vector<PresetDataId> list;
    {
        HostLock lock(*this);
        if (!lock.Held())
            return list;
        PresetBrowserController& browser = Browser();
        if (!name.empty()) {
            // The host passes kInstrumentCount in place of its own key; other instruments pass the
            // key they were constructed with.
            list = browser.GetPresetsOfPackAndType(2, name, 2, std::string(),
                                                   mInstrumentKey == kInstrumentHostV5
                                                       ? static_cast<std::int32_t>(kInstrumentCount)
                                                       : mInstrumentKey);
        } else {
            name = "Result List";
            for (const PresetResultRow& row : browser.GetModel().mResults) {
                PresetDataId identity;
                // Identities are read from the files themselves, so a row whose file no longer
                // gives one is dropped.
                if (PresetData::ReadPresetId(row.mFilePath, identity))
                    list.push_back(identity);
            }
        }
    }
    if (list.empty()) {
        SetStatus(kStatusError, "No Preset in bank " + name);
        NotifyObservers();
    }
    return list;
}

// An empty name clears the selection, which makes the result list the working list. The selection
// must be set before the presets are fetched, since the fetch reads it back. Observers are told
// whether or not presets were found.
bool ControllerSoundDesigner::LoadPack(const std::string& packName)
{
    SetStatus(kStatusDone, "Loading Pack " + packName);
    PacksController& packs = Browser().GetPacks();
    packs.SetSelection(packName.empty() ? std::vector<std::string>() : std::vector<std::string>{packName}, false);
    packs.RefreshViews();
    const bool found = !GetPresetsOfSelectedPack().empty();
    if (found) {
        Browser().RefreshResults(true, true);
        SetStatus(kStatusDone, "Selected Pack " + packName);
    } else {
        SetStatus(kStatusError, "No Preset in bank " + packName);
    }
    NotifyPackLoaded();
    NotifyObservers();
    return found;
}

// SelectPresetsOfPack may write this vector on the worker without a lock, so edits are refused
// until the task has finished. The finished state is accepted even before it is acknowledged.
bool ControllerSoundDesigner::SetSelectedPresets(const std::vector<PresetDataId>& presets)
{
    const std::int32_t state = mTaskState.load();
    if (state == TaskRunning || state == TaskCancelRequested)
        return false;
    mSelectedPresets = presets;
    return true;
}

void ControllerSoundDesigner::SelectPresetsOfPack()
{
    const std::vector<PresetDataId> list = GetPresetsOfSelectedPack();
    mSelectedPresets.clear();
    for (const PresetDataId& identity : list) {
        if (Cancelled())
            break;
        mSelectedPresets.push_back(identity);
        // The loop fills three quarters of the bar: 50 presets add 0.015 each and stop at 0.75. A
        // cancel keeps the presets selected so far and sets the bar to full.
        AddProgress(mProgress, 0.75 / static_cast<double>(list.size()));
    }
    // Also when the cancel came while the list was being read: nothing was selected then.
    if (Cancelled()) {
        mProgress = 1.0;
        SetStatus(kStatusBusy, "Selection cancelled");
        return;
    }
    SetStatus(kStatusDone, "Selected presets from " + GetSelectedPackName());
}

// The lock covers only the path lookup in the browser, and the file is read after its release. On
// any failure mRead stays false, which callers must check before they use the record.
ControllerSoundDesigner::ReadPreset ControllerSoundDesigner::ReadListedPreset(const PresetDataId& identity)
{
    ReadPreset result;
    {
        HostLock lock(*this);
        if (!lock.Held())
            return result;
        result.mPath = Browser().FindPresetFilePath(identity, true);
    }
    result.mRead = !result.mPath.empty() && PresetData::ReadPresetFile(result.mPath, result.mRecord, false, true);
    return result;
}

// The lock is held from the file replacement to the last refresh, so the browser is not seen
// between the two. The refresh steps also run when the batch failed; only a lock that was not
// obtained skips them.
bool ControllerSoundDesigner::ReplacePresets(std::vector<PresetReplacement>& items, std::string& error)
{
    HostLock lock(*this);
    if (!lock.Held()) {
        error = "cancelled";
        return false;
    }
    PresetBrowserController& browser = Browser();
    const bool done = PresetFileBatch::Replace(items, PresetRoot(), &browser, error);
    if (!done)
        CLog::LogMessage("preset", LOG_ERROR, "Sound design: no preset was changed: ", error);
    browser.IncrementUpdateCounter();
    browser.DeleteUnusedFilterValues(true);
    browser.UpdateSmartFilledControllers(false);
    browser.RefreshResults(true, true);
    return done;
}

// ---- Tasks and status ------------------------------------------------------------------------------

void ControllerSoundDesigner::RunTask(Task task, bool async)
{
    // Runs on the caller's thread without touching the task state, and exceptions go straight to
    // the caller.
    if (!async) {
        task();
        return;
    }
    const std::int32_t state = mTaskState.load();
    if (state == TaskRunning) {
        SetStatus(kStatusBusy, "A task is running. Wait or cancel it");
        NotifyObservers();
        return;
    }
    if (state != TaskIdle)
        return; // a cancelled or ended task the bottom bar has not acknowledged yet
    // An idle state means the last body has ended, so this join is short. It is still needed:
    // assigning to a joinable std::thread terminates the program.
    if (mWorker.joinable())
        mWorker.join();
    mProgress = 0.0;
    // Set before the thread starts. Set afterwards, it could overwrite the TaskFinished of a very
    // short task, and the state would stay at running.
    mTaskState = TaskRunning;
    NotifyObservers();
    mWorker = std::thread([this, task = std::move(task)] {
        // An exception leaving a thread's function would terminate the program, so each is logged
        // and turned into a status.
        try {
            task();
        } catch (const std::exception& failure) {
            CLog::LogMessage("common", LOG_ERROR, "Sound design task failed: ", failure.what());
            SetStatus(kStatusError, std::string("Task failed: ") + failure.what());
        } catch (...) {
            CLog::LogMessage("common", LOG_ERROR, "Sound design task failed");
            SetStatus(kStatusError, "Task failed");
        }
        // Also replaces a cancel request, so cancelled and failed tasks are acknowledged in the
        // same way as completed ones.
        mTaskState = TaskFinished;
    });
}

// Only a running task changes to cancel requested. An idle controller put in that state would stay
// there, as no worker would move it to finished. The state changes before the abort, so a worker
// woken by it already sees the cancel.
void ControllerSoundDesigner::RequestCancel()
{
    std::int32_t running = TaskRunning;
    mTaskState.compare_exchange_strong(running, TaskCancelRequested);
    const std::lock_guard<std::mutex> guard(mWaitLock);
    if (mWaitingLock != nullptr)
        static_cast<juce::MessageManager::Lock*>(mWaitingLock)->abort();
}

// Observers are told while the state is still finished, so they can read it in this call. A task
// they try to start from there is ignored, because RunTask needs idle.
void ControllerSoundDesigner::AcknowledgeTaskEnd()
{
    if (mTaskState.load() != TaskFinished)
        return;
    NotifyObservers();
    mTaskState = TaskIdle;
}

// A finished task that has not been acknowledged is refused as well, not just a running one.
bool ControllerSoundDesigner::RefuseWhileTaskRuns()
{
    if (mTaskState.load() == TaskIdle)
        return false;
    SetStatus(kStatusBusy, "A task is running. Wait or cancel it");
    NotifyObservers();
    return true;
}

// Level and text change under one lock, so GetStatus cannot pair the level of one call with the
// text of another. Observers are not notified from here.
void ControllerSoundDesigner::SetStatus(std::int32_t level, const std::string& message)
{
    const std::lock_guard<std::mutex> guard(mStatusLock);
    mStatusLevel = level;
    mStatusMessage = message;
}

StatusLine ControllerSoundDesigner::GetStatus() const
{
    const std::lock_guard<std::mutex> guard(mStatusLock);
    return {mStatusLevel, mStatusMessage};
}

// Without a message manager the call runs at once on the current thread. A posted call checks
// mAlive on the message thread, where the owner is also destroyed, so the object cannot go away
// between the check and the call.
void ControllerSoundDesigner::OnMessageThread(std::function<void()> call)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread()) {
        call();
        return;
    }
    std::weak_ptr<int> alive = mAlive;
    juce::MessageManager::callAsync([alive, call = std::move(call)] {
        if (!alive.expired())
            call();
    });
}

void ControllerSoundDesigner::NotifyPackLoaded()
{
    OnMessageThread([this] {
        for (ObserverSoundDesigner* observer : mObservers)
            observer->OnPackLoaded();
    });
}

// mMode is passed by reference, so an observer can change it and the ones after it receive the new
// value.
void ControllerSoundDesigner::NotifyObservers()
{
    OnMessageThread([this] {
        for (ObserverSoundDesigner* observer : mObservers)
            observer->OnStateChanged(mMode);
    });
}

// ---- Helpers ----------------------------------------------------------------------------------------

bool ControllerSoundDesigner::IsNumber(const std::string& text)
{
    std::istringstream stream(text);
    stream >> std::noskipws;
    float value = 0.0f;
    stream >> value;
    // fail() must be tested first, because peek() at the end of the text can set the fail flag
    // itself. "0.5" passes; " 0.5", "0.5x" and empty text do not.
    return !stream.fail() && stream.peek() == std::char_traits<char>::eof();
}

// `to` is the position in the finished list. Moving 0 to 2 in A B C D removes A and inserts it at
// 2 of B C D, giving B C A D. With `to` at the last index the insertion point is the end of the
// shortened list, which is valid.
void ControllerSoundDesigner::MovePresetInList(std::vector<PresetDataId>& list, std::size_t from, std::size_t to)
{
    if (from == to || from >= list.size() || to >= list.size())
        return;
    PresetDataId moved = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
