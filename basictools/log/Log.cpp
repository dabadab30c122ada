/*
 * Decides whether a line is wanted, formats it and writes it to the output file or the console,
 * and to an optional sink. Ordinary threads format and write on the spot under a mutex; threads
 * marked real-time push the raw parts into a queue, which one background thread drains through the
 * same writing function. Set-up reads the configuration, fills the category levels, then takes
 * over the standard output stream by swapping its buffer for the file's. Destruction runs in a
 * fixed order: the background thread stops and drains first, then the stream gets its own buffer
 * back.
 */
#include "basictools/log/Log.h"

#include "basictools/log/CategoryTable.h"
#include "basictools/log/LogConf.h"
#include "basictools/log/LogLine.h"
#include "basictools/log/RealtimeLineQueue.h"
#include "platform/KnownFolders.h"
#include "platform/Thread.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

namespace Kestova {

namespace {

// Initial-exec: the plug-in's modules keep their few thread-locals in the static TLS block, so an
// access costs no lookup call and nothing is left behind in a thread's table when a host unloads
// the module.
[[gnu::tls_model("initial-exec")]] thread_local bool tRealtimeThread = false;

constexpr std::string_view kWarningColour = "\033[1;33m";
constexpr std::string_view kErrorColour = "\033[1;31m";
constexpr std::string_view kResetColour = "\033[0m";

// How long the writer sleeps when its queue is empty. Producers never wake it (waking takes a
// system call a real-time thread should not make), so this bounds the delay of a queued line.
constexpr auto kWriterPollInterval = std::chrono::milliseconds(2);

} // namespace

// The switches and counters are atomics read without a lock, while the streams, the sink and the
// writer's start and stop have separate mutexes, so a slow sink does not hold the stream lock.
struct CLog::State
{
    // Not owned: a replaced stream must outlive the logger, which hands its buffer back in the
    // destructor.
    std::ostream* standardOutput = &std::cout;
    std::optional<bool> consoleIsTerminal;
    bool consoleColours = false;

    // While the output file is open, `redirectedStream` writes into its buffer and
    // `savedStreamBuffer` is the stream's own buffer, given back at destruction.
    std::ofstream file;
    std::ostream* redirectedStream = nullptr;
    std::streambuf* savedStreamBuffer = nullptr;

    std::string outputFileName;
    bool extendedFilename = true;
    std::atomic<bool> consoleEnabled{false};
    std::atomic<bool> fileEnabled{false};

    std::chrono::system_clock::time_point startTime = std::chrono::system_clock::now();
    // Elapsed times use the monotonic clock so that a change of the wall clock cannot make
    // them jump or go negative.
    std::chrono::steady_clock::time_point elapsedOrigin = std::chrono::steady_clock::now();

    CategoryTable categories;

    std::mutex writeMutex; // file and console writes: one whole line at a time
    std::mutex outputMutex;
    Output* output = nullptr;

    // Real-time lines: created once (at Init when logging is on, else on the first queued
    // line), drained by `writer` until destruction.
    std::mutex writerStartMutex;
    std::unique_ptr<RealtimeLineQueue> queue;
    // Published only after the writer thread has started, so a non-null value means that queued
    // lines will be drained.
    std::atomic<RealtimeLineQueue*> readyQueue{nullptr};
    std::thread writer;
    std::mutex writerMutex;
    std::condition_variable writerWake;
    bool stopWriter = false;
    std::atomic<std::uint64_t> queuedLines{0};
    std::atomic<std::uint64_t> writtenQueuedLines{0};
    std::atomic<std::uint64_t> droppedLines{0};
    std::atomic<std::uint64_t> truncatedLines{0};

    void WriteLine(std::int32_t level, const std::string& line) noexcept;
    RealtimeLineQueue* StartWriter() noexcept;
    void StopWriter() noexcept;
    void WriterLoop();
    bool DrainQueue() noexcept;
    void RestoreStandardOutput() noexcept;
    void RedirectStandardOutput();
};

// An open file takes precedence over the console, so with both switched on a line goes to the file
// alone. The sink gets the line in either case, even with both switched off or after a stream
// error, because it has its own try block.
void CLog::State::WriteLine(std::int32_t level, const std::string& line) noexcept
{
    try {
        if (fileEnabled.load(std::memory_order_acquire) ||
            consoleEnabled.load(std::memory_order_acquire)) {
            std::lock_guard lock(writeMutex);
            if (file.is_open()) {
                file.write(line.data(), static_cast<std::streamsize>(line.size()));
                file.flush();
            } else if (consoleEnabled.load(std::memory_order_relaxed)) {
                std::ostream& out = *standardOutput;
                const bool coloured =
                    consoleColours && (level == LOG_WARNING || level == LOG_ERROR);
                if (coloured)
                    out << (level == LOG_WARNING ? kWarningColour : kErrorColour);
                out << line;
                if (coloured)
                    out << kResetColour;
                out.flush();
            }
        }
    } catch (...) {
        // A failing stream must not reach the caller.
    }
    try {
        // Held during the call, so SetOutput() waits for a running Write(). The mutex is not
        // recursive: a sink must not log directly or call SetOutput() or GetOutput() from Write().
        std::lock_guard lock(outputMutex);
        if (output != nullptr)
            output->Write(line);
    } catch (...) {
    }
}

// May be called repeatedly and from several threads: the mutex lets one caller create the queue
// and thread, and the others get the existing queue. On failure it returns null with nothing kept,
// so a later call tries again.
RealtimeLineQueue* CLog::State::StartWriter() noexcept
{
    std::lock_guard lock(writerStartMutex);
    if (RealtimeLineQueue* ready = readyQueue.load(std::memory_order_acquire))
        return ready;
    try {
        auto fresh = std::make_unique<RealtimeLineQueue>();
        // The thread reads `queue` as soon as it runs, so the member must be set before the thread
        // is created.
        queue = std::move(fresh);
        writer = std::thread([this] { WriterLoop(); });
    } catch (...) {
        queue.reset();
        return nullptr;
    }
    readyQueue.store(queue.get(), std::memory_order_release);
    return queue.get();
}

void CLog::State::StopWriter() noexcept
{
    {
        std::lock_guard lock(writerMutex);
        // Set under the mutex the writer holds between testing the flag and going to sleep, so the
        // wake-up cannot fall between the two.
        stopWriter = true;
    }
    writerWake.notify_all();
    if (writer.joinable())
        writer.join();
}

bool CLog::State::DrainQueue() noexcept
{
    bool any = false;
    while (queue->TryPop([this](const RealtimeLineQueue::Line& line) {
        try {
            WriteLine(line.level, LogText::FormatLine(line.elapsedMs, line.threadId,
                                                      line.Category(), line.level, line.Message()));
        } catch (...) {
            droppedLines.fetch_add(1, std::memory_order_relaxed); // no memory to format it
        }
        // Counted even when formatting failed, or FlushRealtimeLines() would wait for ever on the
        // lost line. The release pairs with the acquire there, so whoever sees the count also sees
        // the line handled.
        writtenQueuedLines.fetch_add(1, std::memory_order_release);
    }))
        any = true;
    return any;
}

void CLog::State::WriterLoop()
{
    for (;;) {
        DrainQueue();
        std::unique_lock lock(writerMutex);
        if (stopWriter)
            break;
        // Releases the mutex while asleep. No predicate is needed, as an early wake-up just drains
        // the queue sooner.
        writerWake.wait_for(lock, kWriterPollInterval);
    }
    DrainQueue(); // lines queued before the stop
}

void CLog::State::RestoreStandardOutput() noexcept
{
    std::lock_guard lock(writeMutex);
    if (redirectedStream != nullptr) {
        // Text still buffered belongs to the file, so it goes out before the swap; the stream must
        // also let go of the file's buffer before that buffer is destroyed.
        redirectedStream->flush();
        redirectedStream->rdbuf(savedStreamBuffer);
        redirectedStream = nullptr;
        savedStreamBuffer = nullptr;
    }
    if (file.is_open())
        file.close();
    fileEnabled.store(false, std::memory_order_release);
}

// A bare name goes to the desktop folder, while one with a slash or backslash is used as given.
// The date suffix follows the whole name, extension included, so `log.txt` becomes `log.txt_` plus
// the suffix. With no name, or a file that cannot be opened, the stream stays as it was.
void CLog::State::RedirectStandardOutput()
{
    std::string name = outputFileName;
    if (name.empty())
        return;
    if (name.find_first_of("/\\") == std::string::npos)
        name = Platform::DesktopFolder() + "/" + name;
    if (extendedFilename) {
        const std::time_t start = std::chrono::system_clock::to_time_t(startTime);
        std::tm local{};
        localtime_r(&start, &local);
        name += "_" + LogText::FileDateSuffix(local);
    }

    std::lock_guard lock(writeMutex);
    file.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file.is_open())
        return;
    outputFileName = name;
    savedStreamBuffer = standardOutput->rdbuf(file.rdbuf());
    redirectedStream = standardOutput;
    fileEnabled.store(true, std::memory_order_release);
    *standardOutput << "#### Stdout redirected to file " << name << '\n';
    standardOutput->flush();
}

CLog::CLog()
    : mState(std::make_unique<State>())
{
    // Clears error flags left on std::cout by earlier code, since a failed stream would swallow
    // the console lines.
    std::cout.clear();
}

CLog::~CLog()
{
    // The writer's last drain may still write to the file, so it has to finish before the file is
    // closed.
    mState->StopWriter();
    mState->RestoreStandardOutput();
}

void CLog::Init(const std::string& confPath, const std::string& outputFileOverride)
{
    State& state = *mState;
    try {
        state.RestoreStandardOutput(); // a second Init starts afresh
        state.categories.Clear();
        state.consoleEnabled.store(false, std::memory_order_release);

        std::ostream& out = *state.standardOutput;
        LogConf conf;
        if (confPath.empty()) {
            out << "#### Log conf file empty." << '\n';
        } else {
            out << std::left;
            std::ifstream in(confPath, std::ios::in | std::ios::binary);
            if (!in.is_open())
                out << "Conf file " << confPath << " not found." << '\n';
            else
                conf = ReadLogConf(in, out);
        }
        out.flush();
        // Console attach: on Linux the existing standard output is the console.

        for (const auto& [category, level] : conf.categoryLevels)
            state.categories.FindOrAdd(category, level);
        state.extendedFilename = conf.extendedFilename;
        state.outputFileName = outputFileOverride.empty() ? conf.outputFile : outputFileOverride;
        state.consoleColours = state.consoleIsTerminal.value_or(
            state.standardOutput == &std::cout && Platform::IsTerminal(stdout));
        state.consoleEnabled.store(conf.logInRelease, std::memory_order_release);
        state.RedirectStandardOutput();
    } catch (...) {
        // Logging never stops the program; whatever was set up stays.
    }
    // Started ahead so that a real-time thread finds the queue ready instead of creating it and a
    // thread inside Log().
    if (IsConsoleEnabled() || IsFileEnabled())
        state.StartWriter();
}

bool CLog::IsEnabled(std::string_view category, std::int32_t level)
{
    const State& state = *mState;
    if (!state.consoleEnabled.load(std::memory_order_relaxed) &&
        !state.fileEnabled.load(std::memory_order_relaxed))
        return false;
    // An unknown category is stored with LOG_WARNING (3): a notice (2) is then refused and an
    // error (4) passes.
    return level >= mState->categories.FindOrAdd(category, LOG_WARNING);
}

void CLog::SetCategoryLevel(std::string_view category, std::int32_t level) noexcept
{
    mState->categories.SetLevel(category, level);
}

void CLog::Log(std::string_view category, std::int32_t level, const std::string& message)
{
    State& state = *mState;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - state.elapsedOrigin)
                             .count();
    const std::uint32_t threadId = Platform::CurrentThreadId();

    // This branch hands over raw parts and returns without formatting; the text is built later on
    // the writer thread, but with the time and thread id taken here.
    if (tRealtimeThread) {
        RealtimeLineQueue* queue = state.readyQueue.load(std::memory_order_acquire);
        if (queue == nullptr)
            queue = state.StartWriter();
        bool truncated = false;
        if (queue != nullptr &&
            queue->TryPush(elapsed, threadId, level, category, message, truncated)) {
            state.queuedLines.fetch_add(1, std::memory_order_relaxed);
            if (truncated)
                state.truncatedLines.fetch_add(1, std::memory_order_relaxed);
        } else {
            state.droppedLines.fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }

    try {
        state.WriteLine(level, LogText::FormatLine(elapsed, threadId, category, level, message));
    } catch (...) {
    }
}

void CLog::SetOutput(Output* output)
{
    std::lock_guard lock(mState->outputMutex);
    mState->output = output;
}

CLog::Output* CLog::GetOutput()
{
    std::lock_guard lock(mState->outputMutex);
    return mState->output;
}

void CLog::SetRealtimeThread(bool realtime) noexcept
{
    tRealtimeThread = realtime;
}

bool CLog::IsRealtimeThread() noexcept
{
    return tRealtimeThread;
}

std::uint64_t CLog::DroppedRealtimeLines() const noexcept
{
    return mState->droppedLines.load(std::memory_order_relaxed);
}

std::uint64_t CLog::TruncatedRealtimeLines() const noexcept
{
    return mState->truncatedLines.load(std::memory_order_relaxed);
}

void CLog::FlushRealtimeLines()
{
    const State& state = *mState;
    // A snapshot: lines queued during the wait do not prolong it. With 5 queued and 3 written, it
    // polls until the written count reaches 5.
    const std::uint64_t target = state.queuedLines.load(std::memory_order_relaxed);
    while (state.writtenQueuedLines.load(std::memory_order_acquire) < target)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool CLog::IsConsoleEnabled() const noexcept
{
    return mState->consoleEnabled.load(std::memory_order_acquire);
}

bool CLog::IsFileEnabled() const noexcept
{
    return mState->fileEnabled.load(std::memory_order_acquire);
}

std::string CLog::OutputFileName() const
{
    return mState->outputFileName;
}

std::optional<std::int32_t> CLog::CategoryLevel(std::string_view category) const
{
    return mState->categories.Find(category);
}

void CLog::SetStandardOutput(std::ostream* stream)
{
    // Null restores std::cout, so the pointer is never null where it is used.
    mState->standardOutput = stream != nullptr ? stream : &std::cout;
}

void CLog::SetConsoleIsTerminal(bool isTerminal)
{
    mState->consoleIsTerminal = isTerminal;
}

void CLog::SetStartTime(std::chrono::system_clock::time_point startTime)
{
    mState->startTime = startTime;
}

std::string CLog::FormatLine(std::int64_t elapsedMs, std::uint32_t threadId,
                             std::string_view category, std::int32_t level,
                             std::string_view message)
{
    return LogText::FormatLine(elapsedMs, threadId, category, level, message);
}

} // namespace Kestova
