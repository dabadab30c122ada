#pragma once

// The log inside the editor: every line the process log writes is appended to a code view,
// coloured by its level. Lines may come from any thread; they wait in a queue that the message
// thread drains in order, so a thread that the message thread is waiting for (a worker being
// joined) can log without deadlocking, and no writer ever waits for the message thread.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class LoggerOutputView : public DeclarativeUI::SmartComponent, public CLog::Output, private juce::AsyncUpdater
{
public:
    // Colours lines by the last level word they contain; a line without one keeps the level of
    // the line before it.
    class CodeTok : public juce::CodeTokeniser
    {
    public:
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

    private:
        int mLevel = 0;
    };

    // Not registered with the log: its creator makes it the log's output.
    explicit LoggerOutputView(const std::string& name);
    // Stops being the log's output first, so no writer is inside Write while it goes.
    ~LoggerOutputView() override;

    // Any thread: queues the line (as the log formatted it, ending in a new line).
    void Write(const std::string& line) override;
    // Message thread: appends every queued line now.
    void AppendQueuedLines();

    void UpdateLayout() override;
    const juce::CodeDocument& GetDocument() const { return mDocument; }
    juce::CodeEditorComponent& GetEditor() { return mEditor; }

private:
    void handleAsyncUpdate() override { AppendQueuedLines(); }

    CodeTok mTokeniser;
    juce::CodeDocument mDocument;
    juce::CodeEditorComponent mEditor;
    std::mutex mQueueMutex;
    std::vector<std::string> mQueue; // written by any thread, drained by the message thread
};

} // namespace Kestova::JuceKestovaLib
