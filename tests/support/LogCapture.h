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

    // The message part of every line so far (after the category and level fields).
    std::vector<std::string> Messages() const
    {
        std::lock_guard lock(mMutex);
        return mMessages;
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
        mMessages.clear();
    }

private:
    void Write(const std::string& line) override
    {
        // "[LOG] elapsed | thread | category | level | message\n"
        std::size_t start = 0;
        for (int field = 0; field < 4 && start != std::string::npos; ++field) {
            start = line.find(" | ", start);
            if (start != std::string::npos)
                start += 3;
        }
        std::string message = start == std::string::npos ? line : line.substr(start);
        if (!message.empty() && message.back() == '\n')
            message.pop_back();
        std::lock_guard lock(mMutex);
        mMessages.push_back(std::move(message));
    }

    ScratchFolder mFolder;
    std::ostringstream mConsole;
    mutable std::mutex mMutex;
    std::vector<std::string> mMessages;
};

} // namespace ZephTest
