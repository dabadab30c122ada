#pragma once

#include "basictools/log/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace LogTest {

// Collects every line the logger hands to its output sink.
class LineSink : public Kestova::CLog::Output
{
public:
    void Write(const std::string& line) override
    {
        std::lock_guard lock(mMutex);
        mLines.push_back(line);
        mWriterThreads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(mMutex);
        return mLines;
    }
    std::vector<std::thread::id> WriterThreads() const
    {
        std::lock_guard lock(mMutex);
        return mWriterThreads;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
    std::vector<std::thread::id> mWriterThreads;
};

// The five fields of a log line, or empty fields when the text is not one whole line.
struct ParsedLine
{
    bool whole = false;
    std::string elapsed, thread, category, level, message;
};

// Splits "[LOG] e | t | c | l | message\n" checking the field widths; the message may contain
// " | " itself.
inline ParsedLine ParseLine(const std::string& line)
{
    ParsedLine parsed;
    static const std::string prefix = "[LOG] ";
    if (line.rfind(prefix, 0) != 0 || line.empty() || line.back() != '\n')
        return parsed;
    std::string rest = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    std::string* fields[] = {&parsed.elapsed, &parsed.thread, &parsed.category, &parsed.level};
    const std::size_t widths[] = {6, 5, 15, 6};
    for (int i = 0; i < 4; ++i) {
        const std::size_t separator = rest.find(" | ");
        if (separator == std::string::npos || separator < widths[i])
            return parsed;
        *fields[i] = rest.substr(0, separator);
        rest = rest.substr(separator + 3);
        const std::size_t end = fields[i]->find_last_not_of(' ');
        if (end == std::string::npos)
            return parsed;
        fields[i]->resize(end + 1);
    }
    parsed.message = rest;
    parsed.whole = true;
    return parsed;
}

// Every test starts and ends without a logger.
class LogFixture : public ::testing::Test
{
protected:
    void SetUp() override { Kestova::CLog::DestroyInstance(); }
    void TearDown() override
    {
        Kestova::CLog::DestroyInstance();
        Kestova::CLog::SetRealtimeThread(false);
    }

    // A fresh logger whose standard output is `console`, configured from `confText`.
    Kestova::CLog* InitWith(const std::string& confText, const std::string& outputOverride = "")
    {
        Kestova::CLog* log = Kestova::CLog::GetInstance();
        log->SetStandardOutput(&console);
        ZephTest::WriteFile(scratch.Path() / "log.conf", confText);
        log->Init(scratch / "log.conf", outputOverride);
        return log;
    }

    ZephTest::ScratchFolder scratch;
    std::ostringstream console;
};

} // namespace LogTest
