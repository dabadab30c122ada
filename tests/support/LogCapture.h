#pragma once

// Captures what the process logger writes on chosen categories, for tests that check the log
// texts a component promises. The capture never destroys or re-reads the logger while it may be in
// use: other threads (a controller's timer on the message thread, an audio thread) keep logging
// through a capture's start and end. The first capture turns the logger on (its console into a
// stream that keeps nothing); each capture raises its categories to the debug level and gives
// them back their levels when it goes.

#include "basictools/log/Log.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace ZephTest {

// Category levels a capture raised, to give back.
using LogLevels = std::vector<std::pair<std::string, std::int32_t>>;

// Turns the logger on for captures (once per logger instance), sets `levels` and answers the
// levels they had before (a category without one had the warning level, the default).
inline LogLevels RaiseLogLevels(const LogLevels& levels)
{
    // Marks a logger a capture turned on; a logger configured otherwise is started afresh, which
    // only a test that owns every thread may have done.
    static constexpr const char* kMarker = "zeph-test-log-capture";
    Kestova::CLog* log = Kestova::CLog::GetInstance();
    if (!log->CategoryLevel(kMarker).has_value()) {
        if (log->IsConsoleEnabled() || log->IsFileEnabled()) {
            Kestova::CLog::DestroyInstance();
            log = Kestova::CLog::GetInstance();
        }
        // Outlives the logger, which goes when the program unloads.
        struct NullBuffer : std::streambuf
        {
            int overflow(int c) override { return c; }
        };
        static std::ostream* const discard = new std::ostream(new NullBuffer);
        log->SetStandardOutput(discard);
        ScratchFolder folder;
        WriteFile(folder.Path() / "log.conf",
                  std::string("LogInRelease 1\nExtendedFilename 0\n") + kMarker + " debug\n");
        log->Init(folder / "log.conf", "");
    }
    LogLevels previous;
    for (const auto& [category, level] : levels) {
        previous.emplace_back(category, log->CategoryLevel(category).value_or(Kestova::LOG_WARNING));
        log->SetCategoryLevel(category, level);
    }
    return previous;
}

inline void RestoreLogLevels(const LogLevels& previous)
{
    Kestova::CLog* log = Kestova::CLog::GetInstance();
    for (auto it = previous.rbegin(); it != previous.rend(); ++it)
        log->SetCategoryLevel(it->first, it->second);
}

class LogCapture : private Kestova::CLog::Output
{
public:
    // Every category in `categories` is enabled from the debug level up.
    explicit LogCapture(std::initializer_list<const char*> categories)
    {
        LogLevels levels;
        for (const char* category : categories)
            levels.emplace_back(category, Kestova::LOG_DEBUG);
        mPrevious = RaiseLogLevels(levels);
        Kestova::CLog::GetInstance()->SetOutput(this);
    }
    ~LogCapture() override
    {
        // Once SetOutput returns no line is being written here; lines logged later go nowhere.
        Kestova::CLog::GetInstance()->SetOutput(nullptr);
        RestoreLogLevels(mPrevious);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line
    {
        std::string category;
        std::string level; // "debug", "info", "notice", "warning", "error", ...
        std::string message;
    };

    std::vector<Line> Lines() const
    {
        std::lock_guard lock(mMutex);
        return mLines;
    }
    // The message part of every line so far (after the category and level fields).
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        for (const Line& line : Lines())
            messages.push_back(line.message);
        return messages;
    }
    // Messages of one category at one level.
    std::vector<std::string> Messages(const std::string& category, const std::string& level) const
    {
        std::vector<std::string> messages;
        for (const Line& line : Lines()) {
            if (line.category == category && line.level == level)
                messages.push_back(line.message);
        }
        return messages;
    }
    // The level of the first line whose message contains `text`, or "" when none does.
    std::string LevelOf(const std::string& text) const
    {
        for (const Line& line : Lines()) {
            if (line.message.find(text) != std::string::npos)
                return line.level;
        }
        return {};
    }
    std::size_t Count(const std::string& text) const
    {
        const auto messages = Messages();
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
            return m.find(text) != std::string::npos;
        }));
    }
    std::string All() const
    {
        std::string all;
        for (const auto& message : Messages())
            all += message + "\n";
        return all;
    }
    void Clear()
    {
        std::lock_guard lock(mMutex);
        mLines.clear();
    }

private:
    static std::string Trimmed(const std::string& field)
    {
        const std::size_t first = field.find_first_not_of(' ');
        const std::size_t last = field.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : field.substr(first, last - first + 1);
    }

    void Write(const std::string& text) override
    {
        // "[LOG] elapsed | thread | category | level | message\n"
        std::size_t starts[5] = {};
        std::size_t start = 0;
        int field = 0;
        for (; field < 4; ++field) {
            start = text.find(" | ", start);
            if (start == std::string::npos)
                break;
            start += 3;
            starts[field + 1] = start;
        }
        Line line;
        if (field == 4) {
            line.category = Trimmed(text.substr(starts[2], starts[3] - 3 - starts[2]));
            line.level = Trimmed(text.substr(starts[3], starts[4] - 3 - starts[3]));
            line.message = text.substr(starts[4]);
        } else {
            line.message = text;
        }
        if (!line.message.empty() && line.message.back() == '\n')
            line.message.pop_back();
        std::lock_guard lock(mMutex);
        mLines.push_back(std::move(line));
    }

    LogLevels mPrevious;
    mutable std::mutex mMutex;
    std::vector<Line> mLines;
};

} // namespace ZephTest
