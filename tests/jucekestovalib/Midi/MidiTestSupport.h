/*
 * Provides what the MIDI tests share: a small concrete assignment manager, a listener that records
 * notices, and a capture of the log. A test drives the manager, then compares the recorded notices
 * or the parsed log lines with what it expects. The log capture replaces the process-wide log
 * instance for as long as it lives, so only one may exist at a time.
 */
#pragma once

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace MidiTest {

using Kestova::JuceKestovaLib::IMidiAssignmentManager;
using Kestova::JuceKestovaLib::MidiAssignmentConfig;
using Kestova::JuceKestovaLib::MidiConfigManager;

// The controller's side of the manager, as small as the tests need.
class TestAssignmentManager : public IMidiAssignmentManager
{
public:
    // Controllers 128 and 129 lie above the MIDI range of 0 to 127 and stand for aftertouch and
    // pitch bend, which is why there are 130 per channel.
    bool IsAftertouchController(std::int32_t controller) const override { return controller == 128; }
    bool IsPitchBendController(std::int32_t controller) const override { return controller == 129; }
    bool CheckAssignmentDimensions(std::int32_t channels, std::int32_t controllers) const override
    {
        return channels == 16 && controllers == 130;
    }
    bool IsMIDILearnOn() const override { return mLearnOn; }
    void SetMIDILearn(bool on) override { mLearnOn = on; }
    std::int32_t GetLearnTarget() const override { return mLearnTarget; }
    void SetLearnTarget(std::int32_t paramId) override
    {
        // Stored before the notice goes out, so a listener that asks for the learn target already
        // gets the new one.
        mLearnTarget = paramId;
        NotifyLearnTargetChanged(paramId);
    }
    std::int32_t GetMIDILearnParamId() const override { return 9000; }
    std::int32_t GetAssignmentDataParamId() const override { return 9001; }
    // Builds a predictable name from any number, so 7 gives "Param7" and no parameter table is
    // needed.
    std::string GetParamName(std::int32_t paramId) const override { return "Param" + std::to_string(paramId); }

    using MidiConfigManager::PublishAssignments;

private:
    bool mLearnOn = false;
    std::int32_t mLearnTarget = -1;
};

// One callback in a form that can be compared. Numbers the callback does not carry are -1, and
// missing limits are 0.
struct Notice
{
    std::string kind;
    std::int32_t paramId, controller, channel;
    float min, max;
};

// Keeps the notices in the order they arrive. The list has no lock, so read it only when no other
// thread can still be sending notices.
class RecordingListener : public MidiConfigManager::IListener
{
public:
    void OnMidiConfigChanged() override { notices.push_back({"config", -1, -1, -1, 0, 0}); }
    void OnLearnTargetChanged(std::int32_t paramId) override { notices.push_back({"target", paramId, -1, -1, 0, 0}); }
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel, float min,
                             float max) override
    {
        notices.push_back({"assignment", paramId, controller, channel, min, max});
    }
    void OnAssignmentRangeChanged(std::int32_t controller, std::int32_t channel, float min, float max) override
    {
        notices.push_back({"range", -1, controller, channel, min, max});
    }
    std::vector<Notice> notices;
};

struct LogEntry
{
    std::string category, level, message;
};

// Collects the log lines of the categories these Parts write, split into their fields.
class LogCapture : public Kestova::CLog::Output
{
public:
    LogCapture()
    {
        // The old instance goes first so that the settings below apply to a new one. The
        // configuration file has to be written before Init is given its path, and this object
        // becomes the output last, once the log is set up.
        Kestova::CLog::DestroyInstance();
        Kestova::CLog* log = Kestova::CLog::GetInstance();
        log->SetStandardOutput(&mConsole);
        ZephTest::WriteFile(mScratch.Path() / "log.conf",
                            "LogInRelease 1\nmidi debug\ndescription debug\ninternal debug\ncommon debug\n");
        log->Init(mScratch / "log.conf", "");
        log->SetOutput(this);
    }
    ~LogCapture() override
    {
        // Detached before the instance is destroyed, so that no later line is sent to an object
        // whose members are going away.
        Kestova::CLog::GetInstance()->SetOutput(nullptr);
        Kestova::CLog::DestroyInstance();
    }
    void Write(const std::string& line) override
    {
        // Lines may arrive from any thread that logs, so every access to the list takes this
        // mutex.
        std::lock_guard lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<LogEntry> Entries() const
    {
        std::lock_guard lock(mMutex);
        std::vector<LogEntry> entries;
        for (const std::string& line : mLines) {
            // "[LOG] elapsed | thread | category | level | message\n"
            std::vector<std::string> fields;
            std::size_t start = 0;
            // Only the first four separators split the line, so a message that contains " | "
            // itself stays whole. A line with fewer is skipped below.
            for (int i = 0; i < 4; ++i) {
                const std::size_t separator = line.find(" | ", start);
                if (separator == std::string::npos)
                    break;
                fields.push_back(Trim(line.substr(start, separator - start)));
                // Steps over the three characters of " | ".
                start = separator + 3;
            }
            if (fields.size() < 4)
                continue;
            std::string message = line.substr(start);
            if (!message.empty() && message.back() == '\n')
                message.pop_back();
            entries.push_back({fields[2], fields[3], message});
        }
        return entries;
    }
    // Lines of levels warning and above (the info line of every learn left out).
    std::vector<LogEntry> Problems() const
    {
        std::vector<LogEntry> problems;
        for (const LogEntry& entry : Entries()) {
            // Drops the info levels, and also any message that begins with this method name,
            // whatever its level; rfind with position 0 tests only the start. Everything else is
            // kept, debug lines included.
            if (entry.level.find("INFO") == std::string::npos && entry.level.find("info") == std::string::npos &&
                entry.message.rfind("MidiConfigManager::SetMIDICCAssigned", 0) != 0)
                problems.push_back(entry);
        }
        return problems;
    }
    void Clear()
    {
        std::lock_guard lock(mMutex);
        mLines.clear();
    }

private:
    static std::string Trim(const std::string& text)
    {
        // Removes trailing blanks only, so a padded "midi  " compares equal to "midi". Text made
        // of blanks alone becomes empty.
        const std::size_t end = text.find_last_not_of(' ');
        return end == std::string::npos ? std::string() : text.substr(0, end + 1);
    }

    ZephTest::ScratchFolder mScratch;
    std::ostringstream mConsole;
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

// Formats entries for a failure message, one per line, with a visible placeholder when there are
// none.
inline std::string Describe(const std::vector<LogEntry>& entries)
{
    std::string text;
    for (const LogEntry& entry : entries)
        text += "  [" + entry.category + "|" + entry.level + "] " + entry.message + "\n";
    return text.empty() ? "  (no lines)\n" : text;
}

} // namespace MidiTest
