/*
 * Checks the logging path of threads marked real-time, where a line is queued and a separate
 * writer thread passes it to the console, file and sink. A test marks a thread, logs from it,
 * calls FlushRealtimeLines() so that queued lines reach the sink, and only then detaches the sink
 * and reads it. Lines may be dropped when the queue is full, so the tests balance written lines
 * against the drop counter instead of expecting every line. The last test uses the queue alone,
 * without logger or threads.
 */
#include "LogTestSupport.h"

#include "basictools/log/RealtimeLineQueue.h"
#include "platform/Thread.h"

#include <condition_variable>
#include <future>

using Kestova::CLog;
using Kestova::RealtimeLineQueue;
using LogTest::LineSink;
using LogTest::LogFixture;
using LogTest::ParseLine;

namespace {

class RealtimeLogTest : public LogFixture
{
};

// A sink whose first Write() blocks until Release(): the writer thread stalls behind it.
class StalledSink : public LineSink
{
public:
    // Announces its arrival, then waits for the gate. Once mReleased is set the predicate holds at
    // once, so later calls pass straight through. The gate lock is given up before the base class
    // stores the line under its own mutex.
    void Write(const std::string& line) override
    {
        {
            std::unique_lock lock(mGateMutex);
            mEntered = true;
            mEnteredChanged.notify_all();
            mGate.wait(lock, [this] { return mReleased; });
        }
        LineSink::Write(line);
    }
    // Returns immediately if the writer has already arrived, because the flag and not the
    // notification is tested; a notification sent before this call is therefore not lost.
    void WaitUntilEntered()
    {
        std::unique_lock lock(mGateMutex);
        mEnteredChanged.wait(lock, [this] { return mEntered; });
    }
    void Release()
    {
        std::lock_guard lock(mGateMutex);
        mReleased = true;
        mGate.notify_all();
    }

private:
    // Guards both flags below. They only go from false to true, so one StalledSink can stall the
    // writer once.
    std::mutex mGateMutex;
    std::condition_variable mGate, mEnteredChanged;
    bool mEntered = false;
    bool mReleased = false;
};

// Runs `body` on a new thread marked real-time; the answer says whether it finished within the
// (very generous) bound, so a blocked caller fails the test instead of hanging it.
template <typename Body>
bool runRealtime(Body body)
{
    // The async policy forces a real second thread; a deferred task would never run under
    // wait_for(). The body is copied, but what it captured by reference must outlive the call.
    auto done = std::async(std::launch::async, [body] {
        CLog::SetRealtimeThread(true);
        body();
        // The mark belongs to the thread, so it is taken off again on the same thread that set it.
        CLog::SetRealtimeThread(false);
    });
    return done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

} // namespace

TEST_F(RealtimeLogTest, QueuedLineKeepsTheFormatAndIsWrittenByTheWriter)
{
    LineSink sink;
    CLog* log = InitWith("LogInRelease 1\naudio_engine info\n");
    log->SetOutput(&sink);
    std::uint32_t realtimeThreadId = 0;
    std::thread::id realtimeThread;
    ASSERT_TRUE(runRealtime([&] {
        realtimeThreadId = Kestova::Platform::CurrentThreadId();
        realtimeThread = std::this_thread::get_id();
        EXPECT_TRUE(CLog::IsRealtimeThread());
        CLog::LogMessage("audio_engine", Kestova::LOG_INFO, "from the callback ", 7);
    }));
    // The caller has only queued the line; without the flush the sink could be detached before the
    // writer delivered it.
    log->FlushRealtimeLines();
    log->SetOutput(nullptr);

    ASSERT_EQ(sink.Lines().size(), 1u);
    const auto parsed = ParseLine(sink.Lines()[0]);
    ASSERT_TRUE(parsed.whole) << sink.Lines()[0];
    // The id therefore has to travel with the queued line, since the writer formatting it would
    // otherwise report itself.
    EXPECT_EQ(parsed.thread, std::to_string(realtimeThreadId)) << "the caller's id, not the writer's";
    EXPECT_EQ(parsed.category, "audio_engine");
    EXPECT_EQ(parsed.level, "info");
    EXPECT_EQ(parsed.message, "from the callback 7");
    EXPECT_NE(sink.WriterThreads()[0], realtimeThread) << "the real-time thread wrote the line itself";
    // The console shows the echo of the one option and then the same text as the sink, with no
    // colour for an info line.
    EXPECT_EQ(console.str(), "## LogInRelease : 1\n" + sink.Lines()[0]);
    EXPECT_EQ(log->DroppedRealtimeLines(), 0u);
    EXPECT_FALSE(CLog::IsRealtimeThread()) << "the mark is per thread";
}

TEST_F(RealtimeLogTest, StalledWriterDoesNotStallTheRealtimeCaller)
{
    // Four times the capacity makes an overflow certain while the writer is stuck.
    constexpr int kLines = 4 * static_cast<int>(RealtimeLineQueue::kCapacity);
    StalledSink sink;
    CLog* log = InitWith("LogInRelease 0\nExtendedFilename 0\naudio_engine debug\n", scratch / "rt.txt");
    log->SetOutput(&sink);

    auto producer = std::async(std::launch::async, [&] {
        CLog::SetRealtimeThread(true);
        CLog::LogMessage("audio_engine", Kestova::LOG_INFO, "first");
        // Waiting here fixes the starting state: the writer has taken "first" and is held, so the
        // following lines can only pile up in the queue.
        sink.WaitUntilEntered(); // the writer is now stuck in the sink (test set-up only)
        for (int n = 1; n < kLines; ++n)
            CLog::LogMessage("audio_engine", Kestova::LOG_INFO, "n=", n);
    });
    // The bound is only there so that a blocked caller fails the test instead of hanging it.
    const bool finishedWhileStalled = producer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Read while the writer is still held, so no slot has been freed in the meantime and the
    // bounds below apply.
    const std::uint64_t dropped = log->DroppedRealtimeLines();
    // The gate opens before the ASSERT that may leave the test; otherwise the writer would stay
    // blocked in a sink that is about to be destroyed.
    sink.Release();
    producer.wait();
    ASSERT_TRUE(finishedWhileStalled) << "the real-time caller blocked behind the stalled writer";

    // With capacity C, 4C - 1 lines follow "first". If C of them fit, 3C - 1 are dropped; the
    // upper bound of 3C allows for one slot still occupied by the line being written.
    EXPECT_GE(dropped, static_cast<std::uint64_t>(kLines - 1 - RealtimeLineQueue::kCapacity))
        << "a full queue drops lines";
    EXPECT_LE(dropped, static_cast<std::uint64_t>(kLines - RealtimeLineQueue::kCapacity));

    log->FlushRealtimeLines();
    log->SetOutput(nullptr);
    const auto lines = sink.Lines();
    EXPECT_EQ(lines.size() + dropped, static_cast<std::size_t>(kLines)) << "every line written or counted";
    // Index 0 is "first", which has no number, and numbering starts at 1, so 0 is below every
    // queued n. Gaps are fine because dropped lines leave them.
    int previous = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto parsed = ParseLine(lines[i]);
        ASSERT_TRUE(parsed.whole) << lines[i];
        int n = 0;
        ASSERT_EQ(std::sscanf(parsed.message.c_str(), "n=%d", &n), 1) << lines[i];
        EXPECT_GT(n, previous) << "queued lines keep their order";
        previous = n;
    }
    CLog::DestroyInstance();
    const std::string file = ZephTest::ReadFile(scratch / "rt.txt");
    EXPECT_EQ(static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')), lines.size() + 1)
        << "the file has the redirection line and the same lines";
}

TEST_F(RealtimeLogTest, ManyRealtimeThreadsLoseNothingUncounted)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 3000;
    LineSink sink;
    CLog* log = InitWith("LogInRelease 0\nExtendedFilename 0\nrt debug\n", scratch / "many.txt");
    log->SetOutput(&sink);
    std::vector<std::future<bool>> producers;
    // The outer task exists only so that the waits inside runRealtime() overlap; called in a plain
    // loop, the producers would run one after another.
    for (int t = 0; t < kThreads; ++t)
        producers.push_back(std::async(std::launch::async, [t] {
            return runRealtime([t] {
                for (int n = 0; n < kLines; ++n)
                    CLog::LogMessage("rt", Kestova::LOG_INFO, "t=", t, " n=", n);
            });
        }));
    // get() also waits, so no producer is still queueing when the flush starts.
    for (auto& p : producers)
        EXPECT_TRUE(p.get());
    log->FlushRealtimeLines();
    log->SetOutput(nullptr);

    const auto lines = sink.Lines();
    // Written plus dropped must make 4 * 3000 = 12000; a line lost without being counted breaks
    // the sum.
    EXPECT_EQ(lines.size() + log->DroppedRealtimeLines(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> last(kThreads, -1);
    for (const std::string& line : lines) {
        const auto parsed = ParseLine(line);
        ASSERT_TRUE(parsed.whole) << line;
        int t = -1, n = -1;
        ASSERT_EQ(std::sscanf(parsed.message.c_str(), "t=%d n=%d", &t, &n), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // Greater than, not equal to the next number, because a full queue may have dropped lines
        // in between. Starting from -1 lets n=0 pass.
        EXPECT_GT(n, last[static_cast<std::size_t>(t)]) << line;
        last[static_cast<std::size_t>(t)] = n;
    }
}

TEST_F(RealtimeLogTest, OverlongMessageIsCutAndCounted)
{
    LineSink sink;
    CLog* log = InitWith("LogInRelease 0\nExtendedFilename 0\nrt debug\n", scratch / "long.txt");
    log->SetOutput(&sink);
    const std::string message(3000, 'm');
    ASSERT_TRUE(runRealtime([&] { CLog::LogMessage("rt", Kestova::LOG_ERROR, message); }));
    log->FlushRealtimeLines();
    log->SetOutput(nullptr);
    ASSERT_EQ(sink.Lines().size(), 1u);
    const auto parsed = ParseLine(sink.Lines()[0]);
    ASSERT_TRUE(parsed.whole);
    // The three dots count towards the limit, so the cut message is exactly kMessageBytes long.
    EXPECT_EQ(parsed.message, std::string(RealtimeLineQueue::kMessageBytes - 3, 'm') + "...");
    EXPECT_EQ(log->TruncatedRealtimeLines(), 1u);
}

TEST_F(RealtimeLogTest, WriterStartsOnTheFirstQueuedLineWithoutInit)
{
    LineSink sink;
    CLog* log = CLog::GetInstance();
    log->SetOutput(&sink);
    // Calls Log() directly: without Init no category is enabled, and LogMessage() would discard
    // the text before it reached the queue.
    ASSERT_TRUE(runRealtime([&] { log->Log("rt", Kestova::LOG_INFO, "lazy"); }));
    log->FlushRealtimeLines();
    log->SetOutput(nullptr);
    ASSERT_EQ(sink.Lines().size(), 1u);
    EXPECT_EQ(ParseLine(sink.Lines()[0]).message, "lazy");
}

TEST(RealtimeLineQueue, RefusesWhenFullAndKeepsOrder)
{
    RealtimeLineQueue queue;
    bool truncated = false;
    // Each message is its own index, so the pops below reveal the order.
    for (std::size_t i = 0; i < RealtimeLineQueue::kCapacity; ++i)
        ASSERT_TRUE(queue.TryPush(static_cast<std::int64_t>(i), 1, 2, "c", std::to_string(i), truncated)) << i;
    EXPECT_FALSE(queue.TryPush(0, 1, 2, "c", "one too many", truncated));

    std::string popped;
    // The line is only handed to the callback by reference, so its message is copied out into a
    // string there.
    ASSERT_TRUE(queue.TryPop([&](const RealtimeLineQueue::Line& line) { popped = line.Message(); }));
    EXPECT_EQ(popped, "0");
    // One pop must free one slot at once. This line is pushed after all the others and so has to
    // come out last, behind "1" up to kCapacity - 1.
    EXPECT_TRUE(queue.TryPush(9, 1, 2, "c", "fits again", truncated));
    for (std::size_t i = 1; i < RealtimeLineQueue::kCapacity; ++i) {
        ASSERT_TRUE(queue.TryPop([&](const RealtimeLineQueue::Line& line) { popped = line.Message(); }));
        EXPECT_EQ(popped, std::to_string(i));
    }
    ASSERT_TRUE(queue.TryPop([&](const RealtimeLineQueue::Line& line) { popped = line.Message(); }));
    EXPECT_EQ(popped, "fits again");
    // An empty queue answers false instead of waiting.
    EXPECT_FALSE(queue.TryPop([](const RealtimeLineQueue::Line&) {}));
}
