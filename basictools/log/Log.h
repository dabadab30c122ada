#pragma once

// The process-wide diagnostic log. A call site asks IsEnabled(category, level) first and only
// then builds its message; LogMessage() does both. Logging is off until Init() read a
// configuration that turns on the console or an output file.
//
// Threads: every thread may log. IsEnabled() is lock-free. A line from a thread marked with
// SetRealtimeThread(true) is copied into a fixed-size queue and written by the log's writer
// thread, so the real-time thread never waits for the file, the console or the output sink;
// when that queue is full the line is dropped and counted.

#include "basictools/Singleton.h"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace Kestova {

enum LogLevel : std::int32_t
{
    LOG_DEBUG = 0,
    LOG_INFO = 1,
    LOG_NOTICE = 2,
    LOG_WARNING = 3,
    LOG_ERROR = 4,
    LOG_EXCEPT = 5,
    LOG_ASSERT = 6,
};

class CLog : public CSingleton<CLog>
{
public:
    // Receives every written line (with its final newline). Set and cleared by its owner; it is
    // read, called, set and cleared under one lock, so Write() may come from any thread, and
    // after SetOutput(nullptr) returns no call is in progress.
    class Output
    {
    public:
        virtual void Write(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    CLog();
    ~CLog() override;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Reads `log.conf` at `confPath`; `outputFileOverride`, when not empty, replaces its
    // "OutputFile". Logging stays off when the file is missing. Messages about the
    // configuration go to standard output; once an output file is open, standard output is
    // redirected into it until the logger is destroyed. Run before other threads log.
    void Init(const std::string& confPath, const std::string& outputFileOverride);

    bool IsEnabled(std::string_view category, std::int32_t level);

    // Changes one category's level after Init(); any thread, while others log.
    void SetCategoryLevel(std::string_view category, std::int32_t level) noexcept;

    // Formats and writes one line. Call only after IsEnabled() answered true. Never throws.
    void Log(std::string_view category, std::int32_t level, const std::string& message);

    // Streams every part into one message and logs it, when the category is enabled at `level`.
    template <typename... Parts>
    static void LogMessage(std::string_view category, std::int32_t level, const Parts&... parts)
    {
        CLog* log = GetInstance();
        if (!log->IsEnabled(category, level))
            return;
        std::ostringstream message;
        (message << ... << parts);
        log->Log(category, level, message.str());
    }

    void SetOutput(Output* output);
    Output* GetOutput();

    // Marks the calling thread as real-time (audio callback): its lines go through the
    // writer thread's queue. Per thread; off by default.
    static void SetRealtimeThread(bool realtime) noexcept;
    static bool IsRealtimeThread() noexcept;

    // Real-time lines refused because the queue was full, and lines whose text had to be cut to
    // fit a queue slot.
    std::uint64_t DroppedRealtimeLines() const noexcept;
    std::uint64_t TruncatedRealtimeLines() const noexcept;

    // Waits until every queued real-time line has been written. Not for real-time threads.
    void FlushRealtimeLines();

    // State after Init(), for diagnostics and tests.
    bool IsConsoleEnabled() const noexcept;
    bool IsFileEnabled() const noexcept;
    std::string OutputFileName() const;                                 // as opened
    std::optional<std::int32_t> CategoryLevel(std::string_view category) const; // adds nothing

    // Set-up hooks, to be called before Init(). The standard output stream is where Init()'s
    // messages and the console lines go and which stream the output file takes over
    // (std::cout unless replaced). Console colours follow whether the process's standard output
    // is a terminal unless forced. The start time dates the extended file name.
    void SetStandardOutput(std::ostream* stream);
    void SetConsoleIsTerminal(bool isTerminal);
    void SetStartTime(std::chrono::system_clock::time_point startTime);

    // The exact text of one line (see LogLine.h).
    static std::string FormatLine(std::int64_t elapsedMs, std::uint32_t threadId,
                                  std::string_view category, std::int32_t level,
                                  std::string_view message);

private:
    struct State;
    std::unique_ptr<State> mState;
};

inline void LogNotice(std::string_view category, const std::string& message)
{
    CLog::LogMessage(category, LOG_NOTICE, message);
}
inline void LogWarning(std::string_view category, const std::string& message)
{
    CLog::LogMessage(category, LOG_WARNING, message);
}
inline void LogError(std::string_view category, const std::string& message)
{
    CLog::LogMessage(category, LOG_ERROR, message);
}

} // namespace Kestova
