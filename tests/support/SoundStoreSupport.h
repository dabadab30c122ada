#pragma once

// Pieces the store's tests share: timers on a manual clock, a message queue the test drains, a
// ZIP writer that can write what a hostile archive holds, a digest of a folder tree, pack folders
// and their archives.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/ZipFile.h"
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace SoundStoreTest {

namespace fs = std::filesystem;
using namespace Kestova::SoundStore;

// Timers that fire only when the test moves the clock.
class ManualTimers final : public IStoreTimers
{
public:
    void Start(int id, int periodMs) override { mTimers[id] = {periodMs, mNow + periodMs}; }
    void Stop(int id) override { mTimers.erase(id); }
    bool IsRunning(int id) const override { return mTimers.count(id) != 0; }
    int Period(int id) const { return IsRunning(id) ? mTimers.at(id).period : 0; }
    // Moves the clock by `ms`, firing every timer that comes due on the way, in time order.
    void Advance(SoundStoreController& controller, int ms)
    {
        const long end = mNow + ms;
        for (;;) {
            int next = -1;
            long due = end + 1;
            for (const auto& [id, timer] : mTimers)
                if (timer.due < due) {
                    due = timer.due;
                    next = id;
                }
            if (next < 0)
                break;
            mNow = due;
            mTimers[next].due = due + mTimers[next].period;
            controller.OnStoreTimer(next);
        }
        mNow = end;
    }

private:
    struct Timer
    {
        int period = 0;
        long due = 0;
    };
    std::map<int, Timer> mTimers;
    long mNow = 0;
};

// The message thread as the test sees it: jobs posted from any thread run when the test drains.
class PostQueue
{
public:
    MessagePoster Poster()
    {
        return [this](std::function<void()> job) {
            const std::lock_guard<std::mutex> lock(mLock);
            mJobs.push_back(std::move(job));
        };
    }
    void Drain()
    {
        for (;;) {
            std::function<void()> job;
            {
                const std::lock_guard<std::mutex> lock(mLock);
                if (mJobs.empty())
                    return;
                job = std::move(mJobs.front());
                mJobs.pop_front();
            }
            job();
        }
    }
    // Runs one job; false when there was none.
    bool RunOne()
    {
        std::function<void()> job;
        {
            const std::lock_guard<std::mutex> lock(mLock);
            if (mJobs.empty())
                return false;
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        job();
        return true;
    }
    // Runs jobs one at a time until `done` holds after one of them (or before any); false when
    // it still does not after `limitMs` of waiting.
    bool DrainUntil(const std::function<bool()>& done, int limitMs = 20000)
    {
        for (int waited = 0; waited < limitMs; waited += 5) {
            if (done())
                return true;
            bool ran = false;
            while (RunOne()) {
                ran = true;
                if (done())
                    return true;
            }
            if (!ran)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Drain();
        return done();
    }

private:
    std::mutex mLock;
    std::deque<std::function<void()>> mJobs;
};

struct ZipEntrySpec
{
    std::string name;
    std::string content;
    std::uint32_t unixMode = 0100644; // 0120777 makes a symbolic link
};

// Stored entries written as given (names are not checked: hostile archives are the point).
inline std::string WriteZip(const std::vector<ZipEntrySpec>& entries)
{
    std::ostringstream out;
    auto u16 = [&](std::uint16_t v) { out.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8)); };
    auto u32 = [&](std::uint32_t v) { u16(static_cast<std::uint16_t>(v & 0xffff)); u16(static_cast<std::uint16_t>(v >> 16)); };
    std::vector<std::uint32_t> offsets;
    for (const ZipEntrySpec& entry : entries) {
        offsets.push_back(static_cast<std::uint32_t>(out.tellp()));
        const std::uint32_t crc = Kestova::zip::Crc32(entry.content);
        u32(0x04034b50); u16(10); u16(0); u16(0); u16(0); u16(0x21);
        u32(crc); u32(static_cast<std::uint32_t>(entry.content.size())); u32(static_cast<std::uint32_t>(entry.content.size()));
        u16(static_cast<std::uint16_t>(entry.name.size())); u16(0);
        out << entry.name << entry.content;
    }
    const std::uint32_t directory = static_cast<std::uint32_t>(out.tellp());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntrySpec& entry = entries[i];
        const std::uint32_t crc = Kestova::zip::Crc32(entry.content);
        u32(0x02014b50); u16(0x031e); u16(10); u16(0); u16(0); u16(0); u16(0x21);
        u32(crc); u32(static_cast<std::uint32_t>(entry.content.size())); u32(static_cast<std::uint32_t>(entry.content.size()));
        u16(static_cast<std::uint16_t>(entry.name.size())); u16(0); u16(0); u16(0); u16(0);
        u32(entry.unixMode << 16); u32(offsets[i]);
        out << entry.name;
    }
    const std::uint32_t size = static_cast<std::uint32_t>(out.tellp()) - directory;
    u32(0x06054b50); u16(0); u16(0); u16(static_cast<std::uint16_t>(entries.size()));
    u16(static_cast<std::uint16_t>(entries.size())); u32(size); u32(directory); u16(0);
    return out.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline std::string Sha256(const std::string& bytes)
{
    return juce::SHA256(bytes.data(), bytes.size()).toHexString().toStdString();
}

// Every path below `root` with its kind and content, hashed: equal before and after means untouched.
// Files whose name begins with `skipPrefix` (when not empty) are left out.
inline std::string TreeDigest(const fs::path& root, const std::string& skipPrefix = {})
{
    std::string all;
    std::error_code code;
    if (!fs::exists(root, code))
        return "absent";
    std::vector<std::string> lines;
    for (fs::recursive_directory_iterator it(root, code), end; !code && it != end; it.increment(code)) {
        const fs::path relative = fs::relative(it->path(), root);
        const fs::file_status status = fs::symlink_status(it->path());
        if (!skipPrefix.empty() && it->path().filename().string().rfind(skipPrefix, 0) == 0)
            continue;
        std::string line = relative.string() + (fs::is_directory(status) ? "/" : fs::is_symlink(status) ? "@" : "");
        if (fs::is_regular_file(status))
            line += "=" + Sha256(ReadFile(it->path()));
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        all += line + "\n";
    return Sha256(all);
}

// A preset file's bytes with the given identity.
inline std::string PresetBytes(const std::string& pack, const std::string& name)
{
    Kestova::JuceKestovaLib::PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPackName = pack;
    preset.mId.mInstrumentId = 51;
    preset.mId.mIsFactory = false;
    preset.mId.mComment = "from the store";
    preset.mValues["Cutoff"] = 0.25f;
    const fs::path scratch = fs::temp_directory_path() / ("zeph-store-preset-" + std::to_string(::getpid()));
    Kestova::JuceKestovaLib::PresetData::WritePresetFile(scratch, preset);
    std::string bytes = ReadFile(scratch);
    fs::remove(scratch);
    return bytes;
}

// The entries of a well-made pack archive: the marker, two presets, the shared folder.
inline std::vector<ZipEntrySpec> PackEntries(const std::string& pack)
{
    return {{"Presets/" + pack + ".json", "{}"},
            {"Presets/Zeph V/User/" + pack + "/Bright", PresetBytes(pack, "Bright")},
            {"Presets/Zeph V/User/" + pack + "/Dark", PresetBytes(pack, "Dark")},
            {"Shared/" + pack + "/about.txt", "a pack"}};
}

// One pack of a served catalogue (JSON).
inline std::string CataloguePackJson(int id, const std::string& name, bool free, const std::string& url,
                                     std::uint64_t size, const std::string& sha256, bool owned = false)
{
    return "{\"product_id\": " + std::to_string(id) + ", \"name\": \"" + name +
           "\", \"baseline\": \"tag\", \"description\": \"desc\", \"price\": \"" + (free ? "" : "9,99 \u20ac") +
           "\", \"base_price\": \"\", \"is_free\": " + (free ? "true" : "false") +
           ", \"preset_count\": 2, \"parents\": [{\"id\": 51, \"name\": \"Zeph V\"}], \"sound_designer\": \"SD\"," +
           " \"previews\": [\"Bright\"], \"presets\": [\"Bright\", \"Dark\"], \"owned\": " + (owned ? "true" : "false") +
           ", \"archive\": {\"url\": \"" + url + "\", \"size\": " + std::to_string(size) + ", \"sha256\": \"" + sha256 +
           "\"}}";
}

} // namespace SoundStoreTest
