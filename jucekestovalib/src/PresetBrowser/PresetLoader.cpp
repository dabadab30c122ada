#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kInstrumentTableRows = 62;

} // namespace

bool PresetLoader::ParseMajorVersion(const std::string& version, bool& checked, long& major, std::string& error)
{
    const std::size_t dot = version.find('.');
    checked = dot != std::string::npos;
    major = 0;
    if (!checked)
        return true;
    const std::string head = version.substr(0, dot);
    std::size_t at = 0;
    while (at < head.size() && std::isspace(static_cast<unsigned char>(head[at])) != 0)
        ++at;
    bool negative = false;
    if (at < head.size() && (head[at] == '+' || head[at] == '-'))
        negative = head[at++] == '-';
    long long value = 0;
    std::size_t digits = 0;
    for (; at < head.size() && std::isdigit(static_cast<unsigned char>(head[at])) != 0; ++at, ++digits) {
        value = value * 10 + (head[at] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            error = "stoi: out of range";
            return false;
        }
    }
    if (digits == 0) {
        error = "stoi: no conversion";
        return false;
    }
    value = negative ? -value : value;
    if (value > INT_MAX || value < INT_MIN) {
        error = "stoi: out of range";
        return false;
    }
    major = static_cast<long>(value);
    return true;
}

void PresetLoader::ClearPendingPreset()
{
    mPending = PresetData();
    mPendingPath.clear();
    mPendingSlot = 0;
    mNotify = false;
}

int PresetLoader::InitPresetToLoad(std::uint32_t slot, const std::string& path, std::uint32_t browserInstrument,
                                   bool checkFile, bool notify)
{
    ClearPendingPreset();
    mPendingSlot = slot;
    mPendingPath = path;
    mNotify = notify;
    mTarget.BeginPresetUndoStep(static_cast<std::int32_t>(slot));
    // Every failure below leaves the loader idle and the bracket closed again, so the next load's
    // step does not span the user's edits made in between.
    auto fail = [&](int code) {
        ClearPendingPreset();
        mTarget.CancelPresetUndoStep();
        return code;
    };

    const PresetData* current = slot != 0 ? mTarget.GetCurrentPreset() : nullptr;
    if (slot > 2 || (slot != 0 && current == nullptr)) {
        CLog::LogMessage("preset", LOG_ERROR, "a preset file loads into the main slot or parts 1 and 2, not into part ",
                         slot);
        return fail(kUnreadable);
    }
    // A part load ends with the sound modified and the views on that part.
    auto preparedPart = [&] {
        mTarget.OnPartPrepared(static_cast<std::int32_t>(slot));
        return kPrepared;
    };
    std::error_code error;
    // Only a regular file is read: a FIFO or device in a preset's place would hold the message thread.
    if (path.empty() || !fs::is_regular_file(path, error)) {
        if (slot != 0) {
            // No file for a part: the part is emptied in a copy of the current sound.
            PresetData emptied = *current;
            if (emptied.mId.mName.empty())
                emptied.mId.mName = "Tmp";
            emptied.mId.mMode = 1;
            emptied.RemoveSlot(slot);
            if (emptied.mId.mPackName.empty())
                emptied.mId.mPackName = "Tmp"; // the manager loads only named presets
            mPending = std::move(emptied);
            return preparedPart();
        }
        CLog::LogMessage("preset", LOG_ERROR, "The preset can't be found: ", path);
        return fail(kNotFound);
    }
    {
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            CLog::LogMessage("preset", LOG_ERROR, "The preset can't be opened: ", path);
            return fail(kNotFound);
        }
    }
    const auto size = fs::file_size(path, error);
    if (error || size > kPresetArchiveMaxBytes) {
        CLog::LogMessage("preset", LOG_ERROR, "Refused preset file larger than ", kPresetArchiveMaxBytes, " bytes: ", path);
        return fail(kUnreadable);
    }

    // The record is read whole into a local copy; nothing is pending until it passed every check.
    PresetData read;
    if (!PresetData::ReadPresetFile(path, read, false, false))
        return fail(kUnreadable);
    if (checkFile) {
        // The identity follows the file's place on disk; the file itself is left as it is.
        try {
            PresetData::CheckPresetDataAgainstFileSystem(path, read.mId, false);
        } catch (const std::exception& failure) {
            CLog::LogMessage("preset", LOG_ERROR, "preset identity not checked against ", path, ": ", failure.what());
            return fail(kUnreadable);
        }
    }

    bool checked = false;
    long major = 0;
    std::string versionError;
    if (!ParseMajorVersion(read.mId.mInstrumentVersion, checked, major, versionError)) {
        CLog::LogMessage("preset", LOG_ERROR, "PresetLoader.cpp [ Kestova::JuceKestovaLib::PresetLoader::InitPresetToLoad ] ",
                         "Error while checking if the current plugin's version is compatible with the preset's version",
                         versionError);
        return fail(kUnreadable);
    }
    const auto instrument = static_cast<unsigned>(read.mId.mInstrumentId);
    const long limit = instrument < kInstrumentTableRows ? GetInstrumentMajorVersion(instrument) : 0;
    if (checked && major > limit) {
        CLog::LogMessage("preset", LOG_ERROR, "preset ", path, " needs version ", major, " of its instrument, this plug-in has ",
                         limit);
        return fail(kUnreadable);
    }
    if (!read.ApplyCompatibilityUpgrades())
        return fail(kUnreadable);
    if (read.mId.mName.empty() || read.mId.mPackName.empty()) {
        CLog::LogMessage("preset", LOG_ERROR, "can not load a preset that has no bank nor preset name : ", path);
        return fail(kUnreadable);
    }
    if (slot != 0) {
        if (!read.ConvertPresetToOrvaneSlot(slot, 1))
            return fail(kUnreadable);
        mPending = std::move(read);
        return preparedPart();
    }
    // The multi-instrument host's browser loads a plug-in preset as its part 1.
    if (IsHostInstrument(static_cast<std::int32_t>(browserInstrument)) && !IsHostInstrument(read.mId.mInstrumentId) &&
        !read.ConvertPresetToOrvaneSlot(1, 0))
        return fail(kUnreadable);
    mPending = std::move(read);
    mTarget.RecordPresetOpened(path);
    return kPrepared;
}

bool PresetLoader::LoadInitializedPreset()
{
    if (!HasPendingPreset() || (mPendingSlot == 0 && mPendingPath.empty())) {
        ClearPendingPreset();
        return false;
    }
    bool loaded = false;
    try {
        loaded = mTarget.Load(mPending, static_cast<std::int32_t>(mPendingSlot));
        if (mNotify) {
            mTarget.SetModified(true);
            mTarget.NotifyCurrentPresetChanged();
        }
    } catch (...) {
        ClearPendingPreset();
        throw;
    }
    ClearPendingPreset();
    return loaded;
}

} // namespace Kestova::JuceKestovaLib
