// Sample files in preset archives: where a preset's samples go inside an export archive, and where
// the files of an imported archive land in this machine's samples folder. Paths that come from
// presets or archives are confined: nothing is ever placed outside the samples folder.

#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;
using JuceKestovaLib::FileToExport;
using JuceKestovaLib::FileToImport;
using JuceKestovaLib::PresetData;

namespace {

// Numbered names tried before an import gives up on a file.
constexpr int kMaxNumberedNames = 1000;

// A std::istream read as JUCE's input stream, for the digest.
class StdInputStream : public juce::InputStream
{
public:
    // Keeps only a reference, so the std::istream must outlive this object. Reading here moves
    // that stream's own position.
    explicit StdInputStream(std::istream& stream) : mStream(stream) {}
    // JUCE takes -1 as a length that is not known, so the digest reads until no bytes come.
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return !mStream.good(); }
    int read(void* destination, int bytes) override
    {
        // A last short block puts the stream in its fail state, but gcount still tells what
        // arrived: with 10 bytes left and 64 asked for, 10 is returned, and the next call returns
        // 0.
        mStream.read(static_cast<char*>(destination), bytes);
        const auto got = static_cast<int>(mStream.gcount());
        mPosition += got;
        return got;
    }
    juce::int64 getPosition() override { return mPosition; }
    bool setPosition(juce::int64) override { return false; }

private:
    std::istream& mStream;
    juce::int64 mPosition = 0;
};

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of UTF-8 text would be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasParentStep(const fs::path& path)
{
    // Compares whole path elements, so "a/../b" is caught while a name such as "a..b" passes.
    for (const fs::path& part : path)
        if (part == "..")
            return true;
    return false;
}

// A relative path of plain names: no root, no "." or ".." element, no empty name.
bool IsConfinedRelative(const std::string& path)
{
    // A zero byte would end the path early in C calls, and a backslash would hide a separator from
    // the split at '/' below.
    if (path.empty() || IsAbsolutePath(path) || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
        return false;
    std::size_t start = 0;
    // The <= lets a trailing '/' show up as an empty last part: for "a/" the second pass starts at
    // 2, the size, finds an empty part and refuses the path. "a//b" fails the same way in the
    // middle.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// "Factory"|"User" / sub-folder / bank / file name; "" when a piece is not a plain name.
std::string ArchiveSamplePath(const PresetData& preset, const std::string& subFolder, const std::string& fileName)
{
    // An empty bank or sub-folder is allowed and simply left out of the path; the file name must
    // be there. Sub-folder "Kicks", bank "B" and file "k.wav" of a user preset give
    // "User/Kicks/B/k.wav", without a bank "User/Kicks/k.wav".
    const std::string& bank = preset.mId.mPackName;
    if (!JuceKestovaLib::IsSafePathComponent(fileName) || (!bank.empty() && !JuceKestovaLib::IsSafePathComponent(bank)) ||
        (!subFolder.empty() && !IsConfinedRelative(subFolder)))
        return std::string();
    std::string path = preset.mId.mIsFactory ? "Factory" : "User";
    for (const std::string* part : {&subFolder, &bank, &fileName})
        if (!part->empty())
            path += "/" + *part;
    return path;
}

// The stored length can shorten the text but not lengthen it: length 3 on "kick.wav" gives "kic",
// a negative length gives "", and a length past the end gives the whole text.
std::string StoredPath(const ISamplesManager::AudioSample& sample)
{
    const std::string text = sample.PathText();
    return text.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(0, sample.mPathLength)));
}

// Writes a fresh record over the preset's value for `key`. The path must be relative to indexer 0,
// since the record is tied to that indexer, and SetPath keeps at most 255 bytes of it.
void StoreReference(PresetData& preset, const std::string& key, const std::string& path, std::int32_t node)
{
    ISamplesManager::AudioSample sample;
    sample.SetPath(path);
    sample.mIndexerId = 0;
    sample.mNodeIndex = node;
    preset.mStringValues[key] = sample.Save();
}

// `inner` canonically inside `folder` (links resolved as far as they exist).
bool IsUnderSamplesFolder(const std::string& folder, const std::string& inner)
{
    // The second test refuses the folder itself, because a sample needs a place below it.
    return IsPathWithin(CanonicalPath(folder), CanonicalPath(inner)) && CanonicalPath(inner) != CanonicalPath(folder);
}

bool RegularFile(const fs::path& path)
{
    // Links are followed here, so a link to a regular file counts as one. An error counts as no
    // regular file.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool Exists(const fs::path& path)
{
    // symlink_status does not follow links, so a broken link still counts as a taken name. With a
    // plain exists() it would look free.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool SameContent(const fs::path& path, const std::string& data)
{
    std::istringstream stream(data, std::ios::binary);
    return IsSameFileContent(path.string(), stream, static_cast<std::int64_t>(data.size()));
}

} // namespace

// Reads from the stream's current position to its end and leaves it there, so a stream can be
// digested once unless the caller rewinds it.
std::string ComputeStreamMD5(std::istream& stream)
{
    StdInputStream input(stream);
    return juce::MD5(input).toHexString().toStdString();
}

// Compares sizes first, so files of different length are told apart without being read. Only equal
// sizes lead to the two digests, and `stream` is consumed by then.
bool IsSameFileContent(const std::string& path, std::istream& stream, std::int64_t size)
{
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(fs::path(path), error);
    const std::int64_t fileSize = error ? -1 : static_cast<std::int64_t>(bytes);
    // Without the second test a `size` of -1 would match the -1 that stands for a failed size
    // lookup.
    if (fileSize != size || fileSize < 0)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    return ComputeStreamMD5(stream) == ComputeStreamMD5(file);
}

// Puts the number between the stem and the last extension: "/S/kick.wav" with 2 gives
// "/S/kick_2.wav", and "a.b.wav" with 1 gives "a.b_1.wav". A relative path stays relative.
std::string NumberedSamplePath(const std::string& path, int n)
{
    const fs::path p(path);
    fs::path numbered = p.parent_path() / (p.stem().string() + "_" + std::to_string(n) + p.extension().string());
    return numbered.generic_string();
}

// For each sample parameter the preset holds, finds the file on disk, gives it a place in the
// archive, rewrites the preset's reference to that place and queues the file. The reference and
// the queue entry are made together at the end, so a sample left out on the way keeps its old
// reference. Both `preset` and `files` are changed in place.
void PrepareSamplesForExport(PresetData& preset, std::vector<FileToExport>& files, const SamplesConfig& config,
                             const std::string& samplesFolder, const std::string& keyPrefix, bool inAppExport)
{
    for (std::size_t i = 0; i < config.mSampleParams.size(); ++i) {
        const std::string key = keyPrefix + config.mSampleParams[i];
        const auto value = preset.mStringValues.find(key);
        if (value == preset.mStringValues.end())
            continue;
        const ISamplesManager::AudioSample sample = ISamplesManager::AudioSample::Load(value->second);
        const std::string f = StoredPath(sample);
        if (f.empty())
            continue;
        // Only a mark for now: it is weighed further down, where a full in-app export may override
        // it.
        bool excluded = std::find(config.mIgnoreExportExtensions.begin(), config.mIgnoreExportExtensions.end(),
                                  fs::path(f).extension().string()) != config.mIgnoreExportExtensions.end();
        fs::path source;
        fs::path base;
        if (IsAbsolutePath(f)) {
            // A received preset may name any file: only sample files leave the machine with it.
            const std::string extension = Lower(fs::path(f).extension().string());
            // An empty extension list stands for ".wav" alone, the same default that
            // SamplesManager::Create applies.
            const bool accepted = std::find(config.mExtensions.begin(), config.mExtensions.end(), extension) !=
                                      config.mExtensions.end() ||
                                  (config.mExtensions.empty() && extension == ".wav");
            if (!accepted || !RegularFile(f)) {
                CLog::LogMessage("preset", LOG_ERROR, "Export : the sample ", f,
                                 " is not a sample file of this instrument, left out");
                continue;
            }
            // `base` stays empty for an absolute source, since the file belongs to no samples
            // folder.
            source = f;
        } else {
            // Empty entries are skipped because an empty text is found in every path and would
            // exclude every sample.
            for (const std::string& folder : config.mIgnoreExportFolders)
                if (!folder.empty() && f.find(folder) != std::string::npos)
                    excluded = true;
            if (samplesFolder.empty() || !IsUnderSamplesFolder(samplesFolder, samplesFolder + "/" + f)) {
                CLog::LogMessage("preset", LOG_ERROR, "Export : the sample ", f, " lies outside the samples folder, left out");
                continue;
            }
            source = fs::path(samplesFolder) / f;
            base = samplesFolder;
        }
        // Excluded samples go along only when the caller asks for an in-app export and the
        // configuration allows the full one; either alone is not enough.
        if (excluded && !(inAppExport && config.mFullInAppExport))
            continue;
        // The sub-folder list runs parallel to the sample parameters but may be shorter;
        // parameters past its end get no sub-folder.
        const std::string subFolder = i < config.mExportSubfolders.size() ? config.mExportSubfolders[i] : std::string();
        const std::string archivePath = ArchiveSamplePath(preset, subFolder, fs::path(f).filename().string());
        if (archivePath.empty()) {
            CLog::LogMessage("preset", LOG_ERROR, "Export : no archive place for the sample ", f, " of bank ",
                             preset.mId.mPackName);
            continue;
        }
        // The preset now names the archive path, relative to node 0 of indexer 0. That is the node
        // OnCurrentPresetChanged can point at the local samples folder, so the reference does not
        // depend on this machine's paths.
        StoreReference(preset, key, archivePath, 0);
        files.push_back({source, archivePath, base});
    }
}

// Matches each sample reference of the preset with an archive entry and settles where that entry
// goes: its own path, the path built for this preset, or a numbered name beside it. On return
// `files` holds just the entries still to be written, with full target paths, and the preset's
// references name the chosen places.
void ImportSamplesFromArchive(PresetData& preset, std::vector<FileToImport>& files, const SamplesConfig& config,
                              const std::string& samplesFolder, const std::string& keyPrefix)
{
    const fs::path root(samplesFolder);
    // An entry ends as placed (to be written), dropped (refused, or its content is already on
    // disk) or neither, which means no sample parameter asked for it.
    std::vector<bool> placed(files.size(), false);
    std::vector<bool> drop(files.size(), false);
    for (std::size_t i = 0; i < config.mSampleParams.size(); ++i) {
        const std::string key = keyPrefix + config.mSampleParams[i];
        const auto value = preset.mStringValues.find(key);
        if (value == preset.mStringValues.end())
            continue;
        const ISamplesManager::AudioSample sample = ISamplesManager::AudioSample::Load(value->second);
        const std::string stored = StoredPath(sample);
        if (stored.empty())
            continue;
        // Both sides are normalised before comparing, so different spellings of one path still
        // match.
        const std::string b = NormalisePath(stored);
        std::size_t e = files.size();
        for (std::size_t j = 0; j < files.size(); ++j) {
            if (!placed[j] && !drop[j] && NormalisePath(files[j].mPath.generic_string()) == b) {
                e = j;
                break;
            }
        }
        if (e == files.size()) {
            CLog::LogMessage("internal", LOG_ERROR, "Couldn't find sample file ", b, " in imported archive. (", __FILE__,
                             ":", __LINE__, ")");
            continue;
        }
        FileToImport& entry = files[e];
        const std::string entryPath = entry.mPath.generic_string();
        // The name test refuses ".." and roots in the text; the canonical test also catches a link
        // inside the samples folder that leads out of it.
        if (samplesFolder.empty() || !IsAbsolutePath(samplesFolder) || !IsConfinedRelative(entryPath) ||
            !IsUnderSamplesFolder(samplesFolder, samplesFolder + "/" + entryPath)) {
            CLog::LogMessage("preset", LOG_ERROR, "Import : the sample file ", entryPath,
                             " has no place in the samples folder, not imported");
            drop[e] = true;
            continue;
        }
        fs::path destination = root / entryPath;
        fs::path relative = entryPath;
        // While the entry's own path is free, the file goes where this preset's bank and
        // sub-folder say. An entry "Old/k.wav" of user bank "B" is aimed at "User/B/k.wav"
        // instead. If its own path is taken, that place is kept and the contents are compared
        // below.
        if (!Exists(destination)) {
            const std::string d = ArchiveSamplePath(preset, i < config.mExportSubfolders.size() ? config.mExportSubfolders[i]
                                                                                                  : std::string(),
                                                    entry.mPath.filename().string());
            if (d.empty()) {
                CLog::LogMessage("preset", LOG_ERROR, "Import : no place for the sample file ", entryPath, " of bank ",
                                 preset.mId.mPackName);
                drop[e] = true;
                continue;
            }
            if (fs::path(d) == fs::path(entryPath)) {
                entry.mPath = destination;
                placed[e] = true;
                continue;
            }
            destination = root / d;
            // Written before looking whether the place is taken: the reference is right both for a
            // free place and for one that already holds this content. Only a numbered name
            // replaces it again.
            StoreReference(preset, key, d, sample.mNodeIndex);
            if (!Exists(destination)) {
                entry.mPath = destination;
                placed[e] = true;
                continue;
            }
            relative = d;
        }
        if (RegularFile(destination) && SameContent(destination, entry.mData)) {
            drop[e] = true; // already in place
            continue;
        }
        int n = 1;
        fs::path candidate = NumberedSamplePath(destination.string(), n);
        // Stops at the first name that is free or already holds these bytes. If k.wav and k_1.wav
        // hold other sounds and k_2.wav holds this one, n ends at 2, the preset refers to k_2.wav
        // and nothing is written.
        while (Exists(candidate) && !(RegularFile(candidate) && SameContent(candidate, entry.mData)) &&
               n < kMaxNumberedNames) {
            ++n;
            candidate = NumberedSamplePath(destination.string(), n);
        }
        // The loop also ends when the numbers run out, so the last candidate has to be tested once
        // more before it is used.
        if (Exists(candidate) && !(RegularFile(candidate) && SameContent(candidate, entry.mData))) {
            CLog::LogMessage("preset", LOG_ERROR, "Import : no free name for the sample file ", entryPath);
            drop[e] = true;
            continue;
        }
        // Built from the relative path with the same n as the candidate, so the stored reference
        // and the file on disk get the same name.
        const std::string numbered = NumberedSamplePath(relative.generic_string(), n);
        StoreReference(preset, key, numbered, sample.mNodeIndex);
        if (!Exists(candidate)) {
            entry.mPath = root / numbered;
            placed[e] = true;
        } else {
            drop[e] = true; // the numbered name already holds this content
        }
    }
    // Only files placed under the samples folder are written; the rest go, said once each.
    std::vector<FileToImport> kept;
    for (std::size_t j = 0; j < files.size(); ++j) {
        if (drop[j])
            continue;
        if (!placed[j]) {
            CLog::LogMessage("preset", LOG_WARNING, "Import : the file ", files[j].mPath.generic_string(),
                             " is no sample of the preset, not imported");
            continue;
        }
        const std::string target = files[j].mPath.string();
        // Tested again on the final target, because the preset's own path and the numbered names
        // were chosen after the first test.
        if (!IsUnderSamplesFolder(samplesFolder, target) || HasParentStep(files[j].mPath)) {
            CLog::LogMessage("preset", LOG_ERROR, "Import : ", target, " lies outside the samples folder, not imported");
            continue;
        }
        kept.push_back(std::move(files[j]));
    }
    files = std::move(kept);
}

} // namespace Kestova::WrapperLib
