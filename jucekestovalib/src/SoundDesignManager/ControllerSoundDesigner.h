#pragma once

// The sound design manager's model: the pack worked on, the presets it offers, the two validation
// reports, the status line, one background task at a time with its progress and cancel, the
// spell checker, and the observers (the manager window's tabs and bottom bar) that follow it.
//
// Threads: the message thread owns it and runs the observers and the direct operations; a task
// body runs on the worker thread and uses the preset manager and the preset browser only while
// it holds the message-manager lock (given up when the task is cancelled, so that closing never
// waits on a worker that waits for the message thread). Task state and progress are atomics; the
// status has a lock of its own.

#include "jucekestovalib/src/SoundDesignManager/PresetChecks.h"
#include "jucekestovalib/src/SoundDesignManager/PresetFileBatch.h"
#include "jucekestovalib/src/SoundDesignManager/ValidationReport.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>


namespace Kestova::WrapperLib {
class IPresetManager;
class PluginBrowserController;
} // namespace Kestova::WrapperLib

namespace Kestova::JuceKestovaLib::SoundDesignManager {

class ObserverSoundDesigner
{
public:
    virtual ~ObserverSoundDesigner() = default;
    virtual void OnPackLoaded() = 0;
    virtual void OnStateChanged(std::int32_t& mode) = 0;
};

enum TaskState : std::int32_t
{
    TaskIdle = 0,
    TaskCancelRequested = 1,
    TaskRunning = 2,
    TaskFinished = 3,
};

enum StatusLevel : std::int32_t
{
    kStatusError = 0,
    kStatusDone = 1,
    kStatusBusy = 2,
};

// The filter's comparison of a preset's value P with the given V; other codes match nothing.
enum ParameterComparison : std::int32_t
{
    kEqual = 0,
    kLessOrEqual = 1,
    kGreaterOrEqual = 2,
    kLess = 3,
    kGreater = 4,
    kNotEqual = 5,
};
bool CompareParameter(float value, std::int32_t comparison, float reference);

struct SoundDesignSettings
{
    // The per-user product folder; exports go to its "SoundDesign" folder until one is chosen.
    std::filesystem::path mUserFolder;
    // Hunspell's files: "en_US.aff", "en_US.dic" and the maker's word list. Empty: the resource
    // folders are searched for "dictionary/..." names.
    std::string mAffixFile, mDictionaryFile, mExtraWordsFile;
    // Takes the place of Hunspell (tests); null: Hunspell from the files above.
    std::unique_ptr<ISpellChecker> mSpellChecker;
};

struct StatusLine
{
    std::int32_t mLevel = kStatusError;
    std::string mMessage;
};

class ControllerSoundDesigner
{
public:
    using Task = std::function<void()>;

    ControllerSoundDesigner(WrapperLib::IPresetManager* presetManager, std::int32_t instrumentKey,
                            SoundDesignSettings settings = {});
    ~ControllerSoundDesigner();
    ControllerSoundDesigner(const ControllerSoundDesigner&) = delete;
    ControllerSoundDesigner& operator=(const ControllerSoundDesigner&) = delete;

    // ---- Pack and presets ------------------------------------------------------------------------
    std::string GetSelectedPackName();
    // The preset manager's browser controller; null before it exists.
    WrapperLib::PluginBrowserController* GetBrowser() const;
    WrapperLib::IPresetManager* GetPresetManager() const { return mPresetManager; }
    bool LoadPack(const std::string& packName);
    std::vector<PresetDataId> GetPresetsOfSelectedPack();
    void SelectPresetsOfPack();
    const std::vector<PresetDataId>& GetSelectedPresets() const { return mSelectedPresets; }
    // The selection edited on the "Featured" page; message thread, refused (false) while a task runs.
    bool SetSelectedPresets(const std::vector<PresetDataId>& presets);

    // ---- Tasks and status ------------------------------------------------------------------------
    void RunTask(Task task, bool async);
    // "CANCEL": a running task stops at its next step.
    void RequestCancel();
    // The bottom bar's tick: a finished task is acknowledged (observers told, state back to idle).
    void AcknowledgeTaskEnd();
    std::int32_t GetTaskState() const { return mTaskState.load(); }
    double GetProgress() const { return mProgress.load(); }
    void SetStatus(std::int32_t level, const std::string& message);
    StatusLine GetStatus() const;
    void AddObserver(ObserverSoundDesigner* observer) { mObservers.push_back(observer); }
    // An observer that goes before the manager leaves the list first.
    void RemoveObserver(ObserverSoundDesigner* observer);
    void NotifyPackLoaded();
    void NotifyObservers();
    void SetMode(std::int32_t mode) { mMode = mode; }
    std::int32_t GetMode() const { return mMode; }

    // ---- Validation and fixes (PackValidation.cpp) -----------------------------------------------
    void ValidatePack();
    // Corrects the issue's preset for its code and puts it in place of the old file. True when
    // the correction passed its check and the file and row were replaced; false, with the old
    // file and row kept, when it was refused or could not be saved.
    bool FixIssue(ValidationIssue& issue, bool report);
    // Every issue under `code` of the errors (or warnings), one after the other; the count fixed.
    std::size_t FixAll(std::int32_t code, bool warnings);
    bool ApplyFix(ValidationIssue& issue, bool report);
    ValidationReport& GetErrors() { return mErrors; }
    ValidationReport& GetWarnings() { return mWarnings; }
    ISpellChecker* GetSpellChecker() const { return mSpellChecker.get(); }

    // ---- Batch edits, filter and bulk set (BatchEdits.cpp) ----------------------------------------
    void SetAffix(bool prefix, bool add, const std::string& affix);
    void FormatNames();
    void ResetMacros();
    void SetInstrumentId(std::int32_t instrument);
    void CheckInstruments();
    bool AllSameInstrument() const { return mAllSameInstrument; }
    bool SameInstrumentIsMulti() const { return mSameInstrumentIsMulti; }
    void FilterPresetsByParameter(const std::string& name, std::int32_t comparison, float value);
    void SetParameterOnAllPresets(const std::string& name, const std::string& valueText, bool create);

    // ---- Exports (PackExports.cpp) --------------------------------------------------------------
    // The folder of the text preference below when it names a usable absolute folder, otherwise
    // the user folder's "SoundDesign" (the status says so). Any thread.
    std::string GetExportFolder();
    // Keeps the folder as the preference (written with the next save of the preferences).
    void SetExportFolder(const std::string& folder);
    static constexpr const char* kExportFolderPreference = "SoundDesign_export_folder_path";
    void ExportYaml();
    void ExportInApp();
    void ExportCsv();
    void ExportComments();
    void ExportSpellIssues();

    // ---- Helpers --------------------------------------------------------------------------------
    // The whole text is one float: no leading blank, nothing after it.
    static bool IsNumber(const std::string& text);
    static void MovePresetInList(std::vector<PresetDataId>& list, std::size_t from, std::size_t to);

private:
    class HostLock;
    struct ReadPreset
    {
        std::string mPath;
        PresetData mRecord;
        bool mRead = false;
    };

    // Throws std::runtime_error when the preset manager has no browser controller.
    WrapperLib::PluginBrowserController& Browser();
    std::filesystem::path PresetRoot();
    bool Cancelled() const { return mTaskState.load() == TaskCancelRequested; }
    // The file of a listed preset (under the message-manager lock) and its record.
    ReadPreset ReadListedPreset(const PresetDataId& identity);
    // Replaces the files of a batch (under the message-manager lock): all or nothing.
    bool ReplacePresets(std::vector<PresetReplacement>& items, std::string& error);
    // Runs `call` on the message thread: at once there, posted from elsewhere.
    void OnMessageThread(std::function<void()> call);
    // A direct operation refused while a task runs.
    bool RefuseWhileTaskRuns();
    // `file` becomes `name` in the export folder; false, with the status set, for a name that is
    // not one plain file name.
    bool ExportFile(const std::string& name, std::filesystem::path& file);

    WrapperLib::IPresetManager* mPresetManager;
    std::int32_t mInstrumentKey;
    std::vector<ObserverSoundDesigner*> mObservers;
    bool mAllSameInstrument = false;
    bool mSameInstrumentIsMulti = false;
    ValidationReport mErrors;
    ValidationReport mWarnings;
    std::vector<PresetDataId> mSelectedPresets;
    std::string mStatusMessage;
    std::int32_t mStatusLevel = kStatusError;
    std::thread mWorker;
    std::mutex mLock;
    mutable std::mutex mStatusLock;
    std::atomic<std::int32_t> mTaskState{TaskIdle};
    std::atomic<double> mProgress{0.0};
    std::string mExportFolder;
    std::filesystem::path mUserFolder;
    std::int32_t mMode = 0;
    std::unique_ptr<ISpellChecker> mSpellChecker;

    // The message-manager lock a task waits for, aborted by a cancel.
    std::mutex mWaitLock;
    void* mWaitingLock = nullptr;
    // Expires with the object: posted notifications check it.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

// Adds `delta` to an atomic double.
void AddProgress(std::atomic<double>& progress, double delta);

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
