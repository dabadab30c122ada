#pragma once

// What the preset browser shows of its long operations: while the database pass indexes the
// preset folders, the bar under the search ("Browser Progress") reads "Indexing presets: NN%"
// and the arc in the browser's caption row ("Browser Indexing") turns with it; an import reads
// "Importing presets: NN%" as its files are stored. Both hide a second after the end. The pass
// runs on a thread of its own: a 100 ms timer samples its counters on the message thread, and
// the shown value never falls within one pass (the pass finds folders as it goes, so its total
// grows). Either bar may be absent. Message thread only.

#include <juce_events/juce_events.h>

#include <cstddef>
#include <functional>

namespace Kestova::JuceKestovaLib {

class IStatusBar;
struct PresetIndexState;

class BrowserProgress : private juce::Timer
{
public:
    static constexpr int kSamplePeriodMs = 100;
    static constexpr int kTimeToHideMs = 1000;
    static constexpr const char* kIndexingText = "Indexing presets";
    static constexpr const char* kImportingText = "Importing presets";

    // `running` answers whether a pass runs now; `state` holds its counters.
    BrowserProgress(std::function<bool()> running, const PresetIndexState& state);
    ~BrowserProgress() override;

    // The bars, found once the GUI is built (either may be null); sampling starts.
    void Attach(IStatusBar* bar, IStatusBar* indexing);
    void Detach();

    // An import of `total` files has stored `done` of them; done == total ends it.
    void ShowImport(std::size_t done, std::size_t total);

    double GetValue() const { return mValue; }
    bool IsIndexing() const { return mIndexing; }
    // One sample of the pass (the timer's callback).
    void Sample();

private:
    void timerCallback() override { Sample(); }
    void Show(const char* text);
    void Finish();

    std::function<bool()> mRunning;
    const PresetIndexState& mState;
    IStatusBar* mBar = nullptr;
    IStatusBar* mIndexingBar = nullptr;
    double mValue = 0.0;
    bool mIndexing = false;
};

} // namespace Kestova::JuceKestovaLib
