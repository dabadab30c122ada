#pragma once

// What the preset browser tells of its long operations. While the database pass indexes the
// preset folders the feed reads "Indexing presets" with the fraction done; an import reads
// "Importing presets" as its files are stored. The pass runs on a thread of its own and shares
// only its atomic counters: a 100 ms timer samples them on the message thread, and the fraction
// never falls within one pass (the pass finds folders as it goes, so its total grows).
//
// Every change goes to the writer (the plug-in's "Browser Progress" and "Browser Status"
// parameters, which the bar under the search shows): the fraction (0 idle, 0 < v < 1 running, 1
// done) and the status text. The end writes 1 with "Presets indexed", "Presets imported" or
// "Nothing imported"; a little over a second later, once the bar has hidden itself, the feed goes
// back to idle (0, no text), so an editor opened later shows nothing stale. The indexing observer
// (the turning arc in the browser's caption row) hears when a pass starts and ends.
// Message thread only.

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Kestova::JuceKestovaLib {

struct PresetIndexState;

class BrowserProgress : private juce::Timer
{
public:
    static constexpr int kSamplePeriodMs = 100;
    static constexpr int kTimeToHideMs = 1000;
    static constexpr const char* kIndexingText = "Indexing presets";
    static constexpr const char* kImportingText = "Importing presets";
    static constexpr const char* kIndexedText = "Presets indexed";
    static constexpr const char* kImportedText = "Presets imported";
    static constexpr const char* kNothingImportedText = "Nothing imported";

    using Writer = std::function<void(double progress, const std::string& status)>;
    using IndexingObserver = std::function<void(bool indexing)>;
    // The clock the return to idle is timed by, in milliseconds (tests give their own).
    using Clock = std::function<std::uint32_t()>;

    // `running` answers whether a pass runs now; `state` holds its counters.
    BrowserProgress(std::function<bool()> running, const PresetIndexState& state);
    ~BrowserProgress() override;
    BrowserProgress(const BrowserProgress&) = delete;
    BrowserProgress& operator=(const BrowserProgress&) = delete;

    // Sampling starts with a writer (the controller's own once the plug-in runs); null stops it.
    void SetWriter(Writer writer);
    void SetIndexingObserver(IndexingObserver observer) { mObserver = std::move(observer); }
    void SetClock(Clock clock) { mClock = std::move(clock); }

    // An import of `total` files has stored `done` of them (done < total).
    void ShowImport(std::size_t done, std::size_t total);
    // The import is over: `imported` of its files were stored.
    void FinishImport(std::size_t imported);

    double GetValue() const { return mValue; }
    // The fraction as it changes: a polling bar may watch it (it outlives any editor).
    double* GetValuePointer() { return &mValue; }
    const std::string& GetStatus() const { return mStatus; }
    bool IsIndexing() const { return mIndexing; }
    bool IsImporting() const { return mImporting; }
    // One sample of the pass (the timer's callback).
    void Sample();

private:
    void timerCallback() override { Sample(); }
    void Publish(double value, const std::string& status);
    void Finish(const char* text);
    std::uint32_t Now() const;

    std::function<bool()> mRunning;
    const PresetIndexState& mState;
    Writer mWriter;
    IndexingObserver mObserver;
    Clock mClock;
    double mValue = 0.0;
    std::string mStatus;
    double mWrittenValue = 0.0;
    std::string mWrittenStatus;
    bool mIndexing = false;
    bool mImporting = false;
    bool mIdlePending = false;
    std::uint32_t mIdleAt = 0;
};

} // namespace Kestova::JuceKestovaLib
