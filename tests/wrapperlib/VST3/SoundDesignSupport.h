/*
 * Builds a ControllerSoundDesigner over a started controller whose preset root is a scratch
 * folder, and gives tests the steps to write, index, select and check packs there. A test calls
 * Make before anything that uses designer, and WritePack before Select, because packs are found
 * through the browser's rows. Browser calls go through OnMessageThread, while task bodies run on a
 * worker whose state the test polls from its own thread. WordListChecker and MessageThreadHold
 * stop that worker at a known point, one inside a spell check, the other where it needs the
 * message thread.
 */
#pragma once

// The sound design manager's tests: a controller's preset manager and browser on a scratch preset
// root, fixture packs written from tables of presets, and a word-list spell checker that can hold
// a task at a chosen word.

#include "ControllerParamsSupport.h"
#include "support/SoundStoreSupport.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/SoundDesignManager/ControllerSoundDesigner.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <future>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace SoundDesignTest {

namespace fs = std::filesystem;
using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::SoundDesignManager;

// Flags the words of its table (with their suggestions); with a gate word, the checker stops at
// that word until the test opens the gate.
class WordListChecker final : public ISpellChecker
{
public:
    explicit WordListChecker(std::map<std::string, std::vector<std::string>> misspelt) : mMisspelt(std::move(misspelt))
    {
    }
    bool IsCorrect(const std::string& word) override
    {
        std::unique_lock<std::mutex> lock(mGate);
        if (word == mGateWord) {
            mReached = true;
            mChanged.notify_all();
            // Waiting gives up the mutex, so Open can take it. mOpen starts true, so without
            // CloseGateAt the worker passes straight through.
            mChanged.wait(lock, [this] { return mOpen; });
        }
        return mMisspelt.count(word) == 0;
    }
    // Throws std::out_of_range for a word that is not in the table, so ask only about words
    // IsCorrect refused. An empty list is a misspelt word without suggestions.
    std::vector<std::string> Suggest(const std::string& word) override { return mMisspelt.at(word); }

    // Call it before the task starts. mReached is never set back, so one checker serves for one
    // stop.
    void CloseGateAt(const std::string& word)
    {
        const std::lock_guard<std::mutex> lock(mGate);
        mGateWord = word;
        mOpen = false;
    }
    bool WaitUntilReached()
    {
        std::unique_lock<std::mutex> lock(mGate);
        // The predicate also covers a worker that arrived before this call. After 20 seconds the
        // answer is false, so a test fails instead of hanging.
        return mChanged.wait_for(lock, std::chrono::seconds(20), [this] { return mReached; });
    }
    void Open()
    {
        const std::lock_guard<std::mutex> lock(mGate);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::map<std::string, std::vector<std::string>> mMisspelt;
    std::mutex mGate;
    std::condition_variable mChanged;
    std::string mGateWord;
    bool mReached = false;
    bool mOpen = true;
};

// Keeps the message thread busy from construction until Release (or destruction), so that a task
// waiting for it waits.
class MessageThreadHold
{
public:
    // Must not run on the message thread, which would then wait for a callback that it has to run
    // itself.
    MessageThreadHold()
    {
        std::promise<void> busy;
        std::future<void> started = busy.get_future();
        // The promise can only be moved, but callAsync stores a copyable function, hence the
        // shared_ptr. The copied shared_future keeps its state alive for the callback.
        juce::MessageManager::callAsync([released = mReleased, busy = std::make_shared<std::promise<void>>(std::move(busy))] {
            busy->set_value();
            released.wait();
        });
        // Returns once the callback is running, so the thread is known to be held when the
        // constructor ends.
        started.wait();
    }
    // A failed ASSERT leaves the test early; without this release TearDown would wait for a
    // message thread that never comes free.
    ~MessageThreadHold() { Release(); }
    MessageThreadHold(const MessageThreadHold&) = delete;
    MessageThreadHold& operator=(const MessageThreadHold&) = delete;
    void Release()
    {
        // A second set_value would throw, and the destructor calls Release again after an explicit
        // one.
        if (!mDone) {
            mDone = true;
            mRelease.set_value();
        }
    }

private:
    // Declared before mReleased, whose initialiser takes the future from it.
    std::promise<void> mRelease;
    std::shared_future<void> mReleased = mRelease.get_future().share();
    bool mDone = false;
};

// A preset that passes every check and rule of this product.
inline PresetData CleanPreset(const std::string& pack, const std::string& name)
{
    PresetData preset;
    PresetDataId& id = preset.mId;
    id.mName = name;
    id.mPackName = pack;
    id.mInstrumentId = kInstrumentZeph;
    id.mSoundDesigner = "Kestova";
    id.mType = "Pad";
    id.mSubtype = "Evolving Pad";
    id.mLegacyType = "Pad";
    id.mIsFactory = true;
    id.mComment = "A slow evolving pad for long chords.";
    id.mCharacteristics["Styles"] = {"Dark"};
    // These values satisfy the sound design rules: 0.75 on a Src8 amount counts as an assigned
    // modwheel, while the 0.5 that "Rule Breaker" writes does not.
    preset.mValues = {{"Modulations_Dst5_Src8_Amount", 0.75f},
                      {"FX1_ModuleType", 0.5f},
                      {"FX2_ModuleType", 0.25f},
                      {"FX1_Bypass", 0.0f},
                      {"FX2_Bypass", 0.0f},
                      {"Polyphony", 1.0f},
                      {"UnisonNb", 0.0f},
                      {"UnisonOn", 0.0f},
                      {"Filter_Freq", 0.5f}};
    return preset;
}

class DesignFixture : public ControllerParamsTest::Fixture
{
protected:
    void SetUp() override
    {
        ControllerParamsTest::Fixture::SetUp();
        controller->Start(false, true);
        fs::create_directories(Root());
        controller->mPresetManager->SetPresetRootFolder(Root().string());
        Browser().SetPresetRoot(Root().string());
    }
    void TearDown() override
    {
        // The designer holds a plain pointer to the controller's preset manager, so it goes before
        // the base fixture is torn down.
        OnMessageThread([&] { designer.reset(); });
        ControllerParamsTest::Fixture::TearDown();
    }

    fs::path Root() const { return mScratch.Path() / "Presets"; }
    fs::path UserFolder() const { return mScratch.Path() / "User"; }
    Kestova::WrapperLib::PluginBrowserController& Browser() { return *controller->mPresetManager->GetBrowserController(); }

    ControllerSoundDesigner& Make(std::map<std::string, std::vector<std::string>> misspelt = {},
                                  std::int32_t instrument = kInstrumentZeph)
    {
        SoundDesignSettings settings;
        settings.mUserFolder = UserFolder();
        auto checker = std::make_unique<WordListChecker>(std::move(misspelt));
        // Taken before ownership moves through the settings to the designer; the pointer is valid
        // only as long as that designer lives.
        spell = checker.get();
        settings.mSpellChecker = std::move(checker);
        designer = std::make_unique<ControllerSoundDesigner>(controller->mPresetManager.get(), instrument,
                                                             std::move(settings));
        return *designer;
    }

    fs::path PathOf(const PresetDataId& id) const { return PresetFileBatch::PresetPath(Root(), id); }

    // Writes the presets where the library keeps them and indexes the root.
    void WritePack(std::vector<PresetData> presets)
    {
        // A failed ASSERT leaves only this helper: Index is skipped and the calling test goes on.
        for (PresetData& preset : presets)
            ASSERT_TRUE(PresetData::WritePresetFile(PathOf(preset.mId), preset)) << preset.mId.mName;
        Index();
    }
    void Index()
    {
        OnMessageThread([&] { Browser().populateDatabase(true); });
    }
    bool Select(const std::string& pack)
    {
        bool found = false;
        OnMessageThread([&] { found = designer->LoadPack(pack); });
        return found;
    }
    // Runs a task body on the worker as the window does, waits for its end and acknowledges it.
    void RunTask(ControllerSoundDesigner::Task task)
    {
        OnMessageThread([&] { designer->RunTask(std::move(task), true); });
        WaitForTaskEnd();
    }
    void WaitForTaskEnd()
    {
        // Polls for about 20 seconds (4000 times 5 ms) on the test's thread, which leaves the
        // message thread free for a task that needs it.
        for (int i = 0; i < 4000 && designer->GetTaskState() != TaskFinished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(designer->GetTaskState(), TaskFinished);
        // Takes the state from TaskFinished back to TaskIdle; until then no further task starts.
        OnMessageThread([&] { designer->AcknowledgeTaskEnd(); });
    }
    // Gives an empty string when the browser has no row for the preset.
    std::string RowPath(const PresetDataId& id)
    {
        std::string path;
        OnMessageThread([&] { path = Browser().FindPresetFilePath(id, true); });
        return path;
    }

    ZephTest::ScratchFolder mScratch;
    std::unique_ptr<ControllerSoundDesigner> designer;
    WordListChecker* spell = nullptr;
};

} // namespace SoundDesignTest
