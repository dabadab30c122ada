#pragma once

// Captures what the process logger writes on chosen categories, for tests that check the log
// texts a component promises. The logger is made fresh for the capture and destroyed after it.

#include "basictools/log/Log.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace ZephTest {

class LogCapture : private Kestova::CLog::Output
{
public:
    // Every category in `categories` is enabled from the debug level up.
    explicit LogCapture(std::initializer_list<const char*> categories)
    {
        Kestova::CLog::DestroyInstance();
        Kestova::CLog* log = Kestova::CLog::GetInstance();
        log->SetStandardOutput(&mConsole);
        std::string conf = "LogInRelease 1\nExtendedFilename 0\n";
        for (const char* category : categories)
            conf += std::string(category) + " debug\n";
        WriteFile(mFolder.Path() / "log.conf", conf);
        log->Init(mFolder / "log.conf", "");
        log->SetOutput(this);
    }
    ~LogCapture() override
    {
        Kestova::CLog::GetInstance()->SetOutput(nullptr);
        Kestova::CLog::DestroyInstance();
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

    ScratchFolder mFolder;
    std::ostringstream mConsole;
    mutable std::mutex mMutex;
    std::vector<Line> mLines;
};

} // namespace ZephTest
