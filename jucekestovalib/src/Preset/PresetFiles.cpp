// Reading and writing preset files: the identity alone for indexing, the whole preset for
// loading, and writes that are verified before they replace anything.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Kestova::JuceKestovaLib {

namespace fs = std::filesystem;

// The log line carries the place of the call, so this has to be a macro: __FILE__ and __LINE__
// expand where it is used. `function` must be a string literal, because it is joined to its
// neighbours by adjacency, and at least one further argument must follow it.
#define PRESET_ERROR(function, ...)                                                                                   \
    CLog::LogMessage("preset", LOG_ERROR, fs::path(__FILE__).filename().string(), ":", __LINE__,                     \
                     " [ Kestova::JuceKestovaLib::" function " ] ", __VA_ARGS__)

namespace {

// An exception without text adds nothing, so the message does not end in a dangling " with error :
// ".
std::string WithError(const std::exception& error)
{
    const std::string text = error.what();
    return text.empty() ? std::string() : " with error : " + text;
}

// A hidden name beside the target, so that a folder scan running meanwhile skips it.
fs::path TemporaryPathFor(const fs::path& path)
{
    // For "User/Pads/Soft" and process 1234 this gives "User/Pads/.Soft.tmp1234". Staying in the
    // target's folder lets the final rename work within one file system, and the process id keeps
    // two processes that write the same preset apart.
    return path.parent_path() / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()));
}

// Decides whether a preset read back equals the one that was saved. Sizes are compared before the
// elements, so the paired iteration below cannot run past the end of the shorter container.
bool SameValues(const PresetData& a, const PresetData& b)
{
    if (a.mValues.size() != b.mValues.size())
        return false;
    for (auto left = a.mValues.begin(), right = b.mValues.begin(); left != a.mValues.end(); ++left, ++right) {
        // Numbers may differ by less than 0.00001: 0.5 against 0.500005 passes, 0.5 against
        // 0.50002 does not. The negated "less than" also makes a NaN on either side count as a
        // difference, which a plain "greater than" would let through.
        if (left->first != right->first || !(std::fabs(left->second - right->second) < 0.00001f)) {
            CLog::LogMessage("preset", LOG_INFO, "Preset are different ", left->first, " : ", left->second,
                             " =/= ", right->first, " : ", right->second);
            return false;
        }
    }
    if (a.mStringValues != b.mStringValues || a.mParts.size() != b.mParts.size() ||
        a.mPartChildren.size() != b.mPartChildren.size())
        return false;
    for (std::size_t i = 0; i < a.mParts.size(); ++i)
        if (!(a.mParts[i] == b.mParts[i]))
            return false;
    for (std::size_t i = 0; i < a.mPartChildren.size(); ++i)
        if (a.mPartChildren[i] != b.mPartChildren[i])
            return false;
    return true;
}

} // namespace

std::string PresetIdentityText(const PresetDataId& identity)
{
    return "[" + std::to_string(identity.mInstrumentId) + "] " + identity.mPackName + " / " + identity.mName;
}

// Reads the identity without the preset's values. Exceptions from the steps inside end here as a
// log line and false, so one damaged file does not stop a caller that walks a folder; `identity`
// may then be partly filled.
bool PresetData::ReadPresetId(const fs::path& path, PresetDataId& identity)
{
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error("the file does not open");
        LoadIdFromStream(file, identity);
        // The false keeps indexing free of writes: a name or pack that disagrees with the path is
        // corrected in memory only.
        CheckPresetDataAgainstFileSystem(path, identity, false);
        // The result is ignored on purpose of the flow: without a readable side file the favourite
        // mark stays as the preset file gave it.
        if (identity.mIsFactory)
            ReadPresetInfoFile(path, identity);
        identity.UpgradeTypeAndCharacteristics();
        return true;
    } catch (const std::exception& error) {
        PRESET_ERROR("PresetData::ReadPresetId", "Invalid preset : could not read data ", path.string(), WithError(error));
    } catch (...) {
        PRESET_ERROR("PresetData::ReadPresetId", "Invalid preset : could not read data ", path.string());
    }
    return false;
}

// Loads the whole preset, then completes it in order: name and pack from the path, favourite mark
// from the side file, variation, part instruments, upgrades. When it answers false, `preset` may
// already hold loaded data and should not be used as if unchanged.
bool PresetData::ReadPresetFile(const fs::path& path, PresetData& preset, bool checkAgainstFileSystem, bool applyUpgrades)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        PRESET_ERROR("PresetData::ReadPresetFile", "Could not read preset. File not found: ", path.string());
        return false;
    }
    try {
        preset.LoadFromStream(file);
        // Reading is finished before the check below, which may replace the file at this very
        // path.
        file.close();
        if (checkAgainstFileSystem)
            CheckPresetDataAgainstFileSystem(path, preset.mId);
        if (preset.mId.mIsFactory)
            ReadPresetInfoFile(path, preset.mId);
        if (preset.mId.mVariationIndex == -1)
            preset.UpdateVariationFromParameters();
        // A host preset stored without its parts' instruments takes them from its parts.
        PresetDataId& id = preset.mId;
        // Both parts must be 0 before anything is filled in; if either one is set, the stored pair
        // and its variations are kept as they are.
        if ((id.mInstrumentId == 1 || id.mInstrumentId == 50 || id.mInstrumentId == 60) && id.mInstrumentPart1 == 0 &&
            id.mInstrumentPart2 == 0) {
            id.mInstrumentPart1 = preset.GetPartInstrument(1);
            id.mInstrumentPart2 = preset.GetPartInstrument(2);
            id.mInstrumentPart1VariationIdx = preset.GetPartVariation(1);
            id.mInstrumentPart2VariationIdx = preset.GetPartVariation(2);
        }
        if (applyUpgrades && !preset.ApplyCompatibilityUpgrades())
            throw std::runtime_error("the preset could not be brought up to date");
        CLog::LogMessage("preset", LOG_INFO, "+ preset ", preset.mId.mName, " in bank ", preset.mId.mPackName,
                         " from file ", path.string());
        return true;
    } catch (const std::exception& error) {
        PRESET_ERROR("PresetData::ReadPresetFile", "Invalid preset : could not read data ", path.string(), WithError(error));
    } catch (...) {
        PRESET_ERROR("PresetData::ReadPresetFile", "Invalid preset : could not read data ", path.string());
    }
    return false;
}

// The path wins over the contents: the file name is the preset's name and its folder's name is the
// pack. A file at "User/Pads/Soft" that says "Old" becomes "Soft" in pack "Pads". Throws when a
// requested rewrite fails, and `identity` is then left untouched.
void PresetData::CheckPresetDataAgainstFileSystem(const fs::path& path, PresetDataId& identity, bool rewriteFile)
{
    const std::string name = path.filename().string();
    const std::string pack = path.parent_path().filename().string();
    if (identity.mName == name && identity.mPackName == pack)
        return;
    if (rewriteFile) {
        // The caller may have read the identity alone, so the whole preset is loaded again before
        // writing; otherwise its values would be lost from the file.
        PresetData whole;
        {
            std::ifstream file(path, std::ios::binary);
            if (!file)
                throw std::runtime_error("could not reopen preset for save for error checking permissions: " + path.string());
            whole.LoadFromStream(file);
        }
        whole.mId.mName = name;
        whole.mId.mPackName = pack;
        if (!WritePresetFile(path, whole))
            throw std::runtime_error("could not save the preset with its name and pack: " + path.string());
    }
    identity.mName = name;
    identity.mPackName = pack;
}

// Writes to a temporary file, reads that file back, compares it with `preset` and only then
// renames it over the target. A failure at one of these steps leaves the previous target in place.
bool PresetData::WritePresetFile(const fs::path& path, PresetData& preset)
{
    std::error_code error;
    if (fs::exists(path, error))
        CLog::LogMessage("preset", LOG_INFO, "Writing preset to a file that already exists.", " \"", path.string(), "\"");
    const fs::path temporary = TemporaryPathFor(path);
    try {
        if (!path.parent_path().empty() && !fs::is_directory(path.parent_path()))
            fs::create_directories(path.parent_path());
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            PRESET_ERROR("PresetData::WritePresetFile",
                         "could not reopen preset for save for error checking permissions: ", path.string());
        else
            CLog::LogMessage("preset", LOG_NOTICE, "save preset to file : ", path.string());
        preset.SaveToStream(file);
        // Closing flushes the buffered bytes, so a failure such as a full disk may show only now;
        // the stream state has to be tested after it.
        file.close();
        if (!file)
            throw std::runtime_error("the file could not be written");
    } catch (const std::exception& failure) {
        PRESET_ERROR("PresetData::WritePresetFile", "Failed to write data to \"", path.string(), "\"", WithError(failure));
        // The overload with an error code does not throw, so a failed clean-up cannot replace the
        // result being reported.
        fs::remove(temporary, error);
        return false;
    }
    try {
        std::ifstream file(temporary, std::ios::binary);
        if (!file)
            PRESET_ERROR("PresetData::WritePresetFile", "could not reopen preset after save for error checking: ",
                         path.string());
        PresetData written;
        written.LoadFromStream(file);
        file.close();
        if (!(written.mId == preset.mId) || !SameValues(preset, written)) {
            PRESET_ERROR("PresetData::WritePresetFile", "error while writing preset ", PresetIdentityText(preset.mId));
            fs::remove(temporary, error);
            return false;
        }
        // A rename that throws lands in the handler below, and the temporary file is removed after
        // it.
        fs::rename(temporary, path);
        return true;
    } catch (const std::exception& failure) {
        PRESET_ERROR("PresetData::WritePresetFile", "Failed to check for errors in file \"", path.string(), "\"",
                     WithError(failure));
    }
    fs::remove(temporary, error);
    return false;
}

// Checks only that pack and name are filled in; `path` is taken as given and is not compared with
// them.
bool PresetData::SaveToFileFromFullPath(const fs::path& path)
{
    if (mId.mName.empty() || mId.mPackName.empty()) {
        PRESET_ERROR("PresetData::SaveToFileFromFullPath", "can not save a preset that has no pack nor preset name : ",
                     PresetIdentityText(mId));
        return false;
    }
    return WritePresetFile(path, *this);
}

bool PresetData::SaveToFile(const fs::path& libraryFolder)
{
    // Names become path components: one component each, never "." or "..".
    if (!IsSafePathComponent(mId.mName) || !IsSafePathComponent(mId.mPackName)) {
        PRESET_ERROR("PresetData::SaveToFile", "can not save a preset whose pack or name is not a file name : ",
                     PresetIdentityText(mId));
        return false;
    }
    // User preset "Soft" of pack "Pads" goes to <libraryFolder>/User/Pads/Soft, so the names taken
    // from the path on reading match the stored ones.
    return SaveToFileFromFullPath(libraryFolder / (mId.mIsFactory ? "Factory" : "User") / mId.mPackName / mId.mName);
}

bool IsSafePathComponent(const std::string& name)
{
    // The separator test matters because appending an absolute path with operator/ drops
    // everything to its left. A NUL would end the name early in system calls.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string ReadWholeStream(std::istream& stream)
{
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    // A stream that cannot seek reports -1 here and is refused, while an empty stream gives size 0
    // and returns an empty string.
    if (size < 0)
        throw std::runtime_error("Failed to read file.");
    std::string text(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < text.size() && stream) {
        // The last block is cut to what remains: 10000 bytes are read as 8192 and then 1808.
        // Asking for no more than the measured size keeps the end of the stream from being hit.
        const std::size_t block = std::min<std::size_t>(8192, text.size() - done);
        stream.read(text.data() + done, static_cast<std::streamsize>(block));
        if (static_cast<std::size_t>(stream.gcount()) < block)
            throw std::runtime_error("Failed to read file.");
        done += block;
    }
    return text;
}

} // namespace Kestova::JuceKestovaLib
