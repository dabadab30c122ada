/*
 * Drives the logger from ordinary threads and compares the text that reaches a sink, a string
 * stream used as the console, and a log file. Each test starts without a logger; InitWith() then
 * writes a configuration file and initialises the singleton, and messages go out through calls
 * that look that singleton up themselves. A LineSink lives on the test's stack, so it is detached
 * with SetOutput(nullptr) before it goes out of scope. Log files are read back only after
 * DestroyInstance(), which keeps the checks independent of when the logger flushes. The last two
 * tests add concurrent writers and look for torn, lost or reordered lines.
 */
#include "LogTestSupport.h"

#include "platform/Thread.h"

#include <array>
#include <set>

using Kestova::CLog;
using LogTest::LineSink;
using LogTest::LogFixture;
using LogTest::ParseLine;

namespace {

class LogWriteTest : public LogFixture
{
};

} // namespace

TEST_F(LogWriteTest, NothingIsEnabledBeforeInit)
{
    CLog* log = CLog::GetInstance();
    LineSink sink;
    log->SetOutput(&sink);
    // The empty category name is tried too, and LOG_ASSERT, the top of the tested levels, must be
    // off like the rest.
    for (const char* category : {"gui", "internal", "audio_engine", ""})
        for (int level = Kestova::LOG_DEBUG; level <= Kestova::LOG_ASSERT; ++level)
            EXPECT_FALSE(log->IsEnabled(category, level)) << category << " at " << level;
    CLog::LogMessage("gui", Kestova::LOG_ASSERT, "never");
    Kestova::LogError("gui", "never");
    EXPECT_TRUE(sink.Lines().empty());
    EXPECT_EQ(log->CategoryLevel("gui"), std::nullopt) << "a disabled log adds no category";
    log->SetOutput(nullptr);
}

TEST_F(LogWriteTest, ConsoleColoursOnlyOnATerminal)
{
    // The numeric levels show that colour is not a threshold: 3 and 4 are coloured, while 2 below
    // them and 5 above them stay plain.
    struct Case
    {
        const char* name;
        bool terminal;
        int level;
        std::string before, after;
    };
    const Case cases[] = {
        {"warning on a terminal", true, 3, "\033[1;33m", "\033[0m"},
        {"error on a terminal", true, 4, "\033[1;31m", "\033[0m"},
        {"notice on a terminal", true, 2, "", ""},
        {"except on a terminal", true, 5, "", ""},
        {"warning not on a terminal", false, 3, "", ""},
        {"error not on a terminal", false, 4, "", ""},
    };
    for (const Case& c : cases) {
        // The terminal flag and the console text belong to one case, so each case gets a new
        // logger and an empty stream.
        CLog::DestroyInstance();
        console.str("");
        CLog* log = CLog::GetInstance();
        log->SetConsoleIsTerminal(c.terminal);
        LineSink sink;
        // Set before Init: the single line expected in the sink later also proves that the
        // configuration echo does not go there.
        log->SetOutput(&sink);
        InitWith("LogInRelease 1\ngui debug\n");
        // Init has just echoed "## LogInRelease : 1" to the console; clearing it leaves only the
        // message under test.
        console.str("");
        CLog::LogMessage("gui", c.level, "coloured ", c.level);
        log->SetOutput(nullptr);
        ASSERT_EQ(sink.Lines().size(), 1u) << c.name;
        const std::string line = sink.Lines()[0];
        EXPECT_TRUE(ParseLine(line).whole) << c.name << ": " << line;
        // The sink's copy carries no escapes, so it can serve as the expected text. As the line
        // includes its newline, the reset sequence comes after the line break.
        EXPECT_EQ(console.str(), c.before + line + c.after) << "case: " << c.name;
    }
}

TEST_F(LogWriteTest, FileLinesHaveNoColourAndConsoleGetsNothing)
{
    CLog* log = CLog::GetInstance();
    log->SetConsoleIsTerminal(true);
    InitWith("LogInRelease 1\nExtendedFilename 0\ngui debug\n", scratch / "out.txt");
    ASSERT_TRUE(log->IsFileEnabled());
    Kestova::LogWarning("gui", "yellow on a console");
    Kestova::LogError("gui", "red on a console");
    // The console text is copied before the logger goes away, so it covers exactly Init and the
    // two messages.
    const std::string echo = console.str();
    CLog::DestroyInstance();

    const std::string file = ZephTest::ReadFile(scratch / "out.txt");
    EXPECT_EQ(file.find('\033'), std::string::npos) << file;
    EXPECT_NE(file.find("| warning | yellow on a console\n"), std::string::npos) << file;
    // Level names are padded to six characters: "error" gets one blank before the separator, hence
    // two in the text, while the seven letters of "warning" overflow the width uncut.
    EXPECT_NE(file.find("| error  | red on a console\n"), std::string::npos) << file;
    // Only the two option lines are echoed; the category line "gui debug" is not.
    EXPECT_EQ(echo, "## LogInRelease : 1\n## ExtendedFilename : 0\n");
}

TEST_F(LogWriteTest, LinesCarryCategoryLevelAndThread)
{
    LineSink sink;
    CLog* log = InitWith("LogInRelease 1\naudio_engine info\n");
    log->SetOutput(&sink);
    // The pieces are joined with nothing between them, and the char ' ' prints as a blank, not as
    // a number, giving "text 42 1.5 : s".
    CLog::LogMessage("audio_engine", Kestova::LOG_INFO, "text ", 42, ' ', 1.5, " : ", std::string("s"));
    CLog::LogMessage("audio_engine", Kestova::LOG_DEBUG, "below the level");
    log->SetOutput(nullptr);
    CLog::LogMessage("audio_engine", Kestova::LOG_INFO, "after the sink left");

    // One line out of three calls: the debug message fails the category's info level and the last
    // one comes after the sink was removed.
    ASSERT_EQ(sink.Lines().size(), 1u);
    const auto parsed = ParseLine(sink.Lines()[0]);
    ASSERT_TRUE(parsed.whole) << sink.Lines()[0];
    EXPECT_EQ(parsed.category, "audio_engine");
    EXPECT_EQ(parsed.level, "info");
    EXPECT_EQ(parsed.thread, std::to_string(Kestova::Platform::CurrentThreadId()));
    EXPECT_EQ(parsed.message, "text 42 1.5 : s");
    EXPECT_GE(std::stoll(parsed.elapsed), 0);
    EXPECT_EQ(log->GetOutput(), nullptr);
}

TEST_F(LogWriteTest, SinkSetAndClearedWhileOtherThreadsLog)
{
    CLog* log = InitWith("LogInRelease 0\nExtendedFilename 0\nx debug\n", scratch / "out.txt");
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            while (!stop.load())
                CLog::LogMessage("x", Kestova::LOG_INFO, "line");
        });
    for (int round = 0; round < 200; ++round) {
        // Each round has its own sink, destroyed at the end of the round. If SetOutput(nullptr)
        // returned while a writer was still inside Write(), that writer would touch a dead object.
        LineSink sink;
        log->SetOutput(&sink);
        std::this_thread::yield();
        log->SetOutput(nullptr); // after this no call into `sink` may be in progress
        for (const std::string& line : sink.Lines())
            ASSERT_TRUE(ParseLine(line).whole) << line;
    }
    // The writers loop until they see this flag, so it must be set before the joins.
    stop = true;
    for (auto& w : writers)
        w.join();
}

TEST_F(LogWriteTest, SixteenThreadsWriteWholeLines)
{
    constexpr int kThreads = 16;
    constexpr int kLines = 10000;
    InitWith("ExtendedFilename 0\nstress info\n", scratch / "stress.txt");
    ASSERT_TRUE(CLog::GetInstance()->IsFileEnabled());

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int n = 0; n < kLines; ++n)
                CLog::LogMessage("stress", Kestova::LOG_INFO, "t=", t, " n=", n, " | tail");
        });
    // All writers must be finished before the logger is destroyed, as they log through the
    // singleton.
    for (auto& thread : threads)
        thread.join();
    CLog::DestroyInstance();

    std::istringstream file(ZephTest::ReadFile(scratch / "stress.txt"));
    std::string line;
    std::getline(file, line);
    EXPECT_EQ(line, "#### Stdout redirected to file " + (scratch / "stress.txt"));
    std::vector<int> nextOfThread(kThreads, 0);
    int count = 0;
    while (std::getline(file, line)) {
        // getline() removes the newline that ParseLine() requires at the end of a whole line.
        const auto parsed = ParseLine(line + "\n");
        ASSERT_TRUE(parsed.whole) << "line " << count << ": " << line;
        ASSERT_EQ(parsed.category, "stress") << line;
        ASSERT_EQ(parsed.level, "info") << line;
        int t = -1, n = -1;
        ASSERT_EQ(std::sscanf(parsed.message.c_str(), "t=%d n=%d", &t, &n), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // sscanf() ignores whatever follows the second number, so the message is rebuilt and
        // compared in full; its " | tail" also puts a field separator inside the message.
        ASSERT_EQ(parsed.message, "t=" + std::to_string(t) + " n=" + std::to_string(n) + " | tail");
        // Equality catches loss, duplication and reordering: after n=4 from thread 3 only n=5 is
        // accepted from it. Lines of different threads may interleave freely.
        ASSERT_EQ(n, nextOfThread[static_cast<std::size_t>(t)]) << "lines of one thread keep their order: " << line;
        ++nextOfThread[static_cast<std::size_t>(t)];
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}
