// The log view: lines from a worker reach it in order while the message thread is busy joining
// that worker, each line is coloured by its level word, and a destroyed view leaves the log
// without an output.

#include "support/gui/GuiTestSupport.h"

#include "jucekestovalib/src/graphics/LoggerOutputView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kestova::CLog;
using Kestova::JuceKestovaLib::LoggerOutputView;

// Logs 10000 lines from a second thread while this one blocks in join(), so a log call that needed
// the message thread to proceed would hang the test.
TEST(LoggerOutputView, AWorkerTheMessageThreadJoinsLogsEveryLineInOrder)
{
    ZephGuiTest::LogCapture capture("LogInRelease 1\nworker info\n");
    LoggerOutputView view("log");
    view.setSize(400, 300);
    CLog::GetInstance()->SetOutput(&view);
    constexpr int kLines = 10000;
    std::thread worker([] {
        for (int i = 0; i < kLines; ++i)
            CLog::LogMessage("worker", Kestova::LOG_INFO, "line ", i);
    });
    worker.join(); // on the message thread: the worker must never wait for it
    // The lines are still queued at this point, since no message loop has run during the join.
    // This call moves them into the document on the current thread.
    view.AppendQueuedLines();
    const juce::CodeDocument& document = view.GetDocument();
    ASSERT_GE(document.getNumLines(), kLines);
    int next = 0;
    for (int i = 0; i < document.getNumLines() && next < kLines; ++i) {
        const juce::String line = document.getLine(i);
        if (line.contains("line " + juce::String(next)) && line.trimEnd().endsWith(" " + juce::String(next)))
            ++next;
    }
    EXPECT_EQ(next, kLines) << "lines missing or out of order after line " << next;
}

// A line without a level word inherits the colour of the line before it, and when a line holds two
// such words the later one decides.
TEST(LoggerOutputView, LinesTakeTheColourOfTheirLastLevelWord)
{
    juce::CodeDocument document;
    document.replaceAllContent("start\n"
                               "[warning] disk nearly full\n"
                               "[warning] an error follows\n"
                               "\n"
                               "continued message\n"
                               "[info] back to normal\n");
    LoggerOutputView::CodeTok tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();
    struct Case
    {
        const char* name;
        juce::uint32 colour;
    };
    const Case cases[] = {
        {"before any level word: blue", 0xFF0000FFu},
        {"warning: orange", 0xFFFFA500u},
        {"warning line with error: red", 0xFFFF0000u},
        {"empty line keeps red", 0xFFFF0000u},
        {"continuation keeps red", 0xFFFF0000u},
        {"info: black", 0xFF000000u},
    };
    juce::CodeDocument::Iterator source(document);
    for (const Case& c : cases) {
        // Each call consumes one whole line, so the six cases match the six document lines in
        // order. The result is an index into the colour scheme's types.
        const int token = tokeniser.readNextToken(source);
        ASSERT_GE(token, 0) << c.name;
        ASSERT_LT(token, scheme.types.size()) << c.name;
        EXPECT_EQ(scheme.types[token].colour.getARGB(), c.colour) << c.name << " (token " << token << ")";
    }
}

TEST(LoggerOutputView, ADestroyedViewLeavesTheLogWithoutOutput)
{
    ZephGuiTest::LogCapture capture("LogInRelease 1\nworker info\n");
    auto view = std::make_unique<LoggerOutputView>("log");
    CLog::GetInstance()->SetOutput(view.get());
    CLog::LogMessage("worker", Kestova::LOG_INFO, "kept");
    // The log holds only a plain pointer to the view, so destroying the view has to clear it
    // before the next message is written.
    view.reset();
    EXPECT_EQ(CLog::GetInstance()->GetOutput(), nullptr);
    CLog::LogMessage("worker", Kestova::LOG_INFO, "after the view"); // reaches no freed sink
}

} // namespace
