/*
 * Keeps the editor's sample parameters, the processor's path parameters and the folder indexers of
 * one instrument in step. A path is split into an indexed folder and a relative rest to be stored,
 * and a stored reference is resolved back into a full path for the processor. Indexers may have
 * parents, so folders are rebuilt by walking from an indexer to its parent. Preset changes reload
 * the indexers first and then apply each sample. Writes made by the manager itself come back as
 * notifications, which the shared flag mWritingOwnValue and the origin id keep it from handling
 * again.
 */
#include "wrapperlib/src/actions/SamplesManager/SamplesManager.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetFiles.h"
#include "platform/KnownFolders.h"
#include "platform/ModulePath.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;
using JuceKestovaLib::SampleLoadResult;
namespace Result = JuceKestovaLib;

namespace {

constexpr const char* kSource = "Kestova::WrapperLib::SamplesManager::SamplesManager";
// The constructor also tests against 53, the highest entry; an instrument with a higher index
// needs both places changed.
constexpr std::array<std::uint32_t, 7> kUsesSamples = {0, 15, 22, 26, 35, 52, 53};
// These bound the path as the caller gives it. The indexer methods test the normalised name once
// more against the node's own size, and the last limit applies to resolved paths in ApplySample.
constexpr std::size_t kAddPathLimit = 258;
constexpr std::size_t kSetPathLimit = 259;
constexpr std::size_t kEnginePathLimit = 255;

// Returns the extension with its dot, or "" when there is none, so it compares directly with
// entries such as ".wav".
std::string LowerExtension(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Status by stat(2): failure counts as missing.
enum class Entry { Missing, File, Folder, Other };
// stat follows links, so a link is judged by its target and a broken one is Missing. An empty path
// is Missing without a call.
Entry EntryKind(const std::string& path)
{
    // The word struct is needed because stat also names the function called below.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return Entry::Missing;
    if (S_ISREG(info.st_mode))
        return Entry::File;
    if (S_ISDIR(info.st_mode))
        return Entry::Folder;
    return Entry::Other;
}

// A folder counts as usable when it exists, holds at least one entry and has some permission bit
// set. An error on the way counts as not usable.
bool UsableSamplesFolder(const std::string& folder)
{
    std::error_code error;
    const fs::path path(folder);
    if (!fs::exists(path, error))
        return false;
    if (fs::is_empty(path, error) || error)
        return false;
    const fs::perms permissions = fs::status(path, error).permissions();
    return !error && (permissions & fs::perms::all) != fs::perms::none;
}

} // namespace

bool InstrumentUsesSamples(std::uint32_t instrumentIndex)
{
    return std::find(kUsesSamples.begin(), kUsesSamples.end(), instrumentIndex) != kUsesSamples.end();
}

// Tries the shared data folder first and, when that is missing or empty, the data folder beside
// the plug-in binary. The bundle's folder takes over only if it really is a directory, so an
// existing but empty data folder can still be returned in the end. "" means that there is no
// samples folder.
std::string GetSamplesFolder(const std::string& subFolder)
{
    const std::string sub = subFolder.empty() ? std::string() : "/" + subFolder;
    std::string chosen;
    const std::string data = Platform::ProgramDataFolder();
    if (!data.empty())
        chosen = data + "/Kestova/Samples" + sub;
    if (chosen.empty() || !UsableSamplesFolder(chosen)) {
        const std::string module = Platform::CurrentModulePath();
        if (!module.empty()) {
            // Three steps up from the binary reach the bundle: "/a/b/c/d.so" gives "/a", and a
            // sub-folder "X" is then looked for at "/a/data/sample/X".
            const fs::path bundle = fs::path(module).parent_path().parent_path().parent_path();
            const std::string candidate = bundle.string() + "/data/sample" + sub;
            std::error_code error;
            if (IsAbsolutePath(candidate) && fs::is_directory(candidate, error))
                chosen = candidate;
        }
    }
    std::error_code error;
    if (!chosen.empty() && fs::is_directory(chosen, error)) {
        CLog::LogMessage("description", LOG_INFO, "[CONF] Samples located on ", chosen);
        return chosen;
    }
    CLog::LogMessage("description", LOG_INFO, "[CONF] No samples folder defined.");
    return std::string();
}

// Builds the folder that imports write into. Unlike GetSamplesFolder it does not ask whether the
// folder exists, and it creates nothing, so the caller may get a path that is not there yet. The
// sub-folder must be one plain name; otherwise the result is "".
std::string ImportSamplesFolder(const std::string& subFolder)
{
    const std::string data = Platform::ProgramDataFolder();
    if (data.empty() || !IsAbsolutePath(data) || !JuceKestovaLib::IsSafePathComponent(subFolder)) {
        CLog::LogMessage("preset", LOG_ERROR, "Import : no samples folder can be made for '", subFolder, "'");
        return std::string();
    }
    return data + "/Kestova/Samples/" + subFolder;
}

// Checks its arguments, builds one indexer for each indexer parameter, registers for preset and
// parameter changes and enters the samples folder in indexer 0. The controller is not owned and
// must outlive the manager, because the destructor still calls it.
SamplesManager::SamplesManager(std::vector<std::uint32_t> indexerParamIds, std::vector<std::uint32_t> sampleParamIds,
                               std::vector<std::uint32_t> processorParamIds, std::string samplesFolder,
                               IParamActionController* controller, PresetListenerHooks presets, std::int32_t originId,
                               std::uint32_t instrumentIndex)
    : mController(controller)
    , mPresets(std::move(presets))
    , mOriginId(originId)
    , mIndexerParamIds(std::move(indexerParamIds))
    , mSampleParamIds(std::move(sampleParamIds))
    , mProcessorParamIds(std::move(processorParamIds))
    , mFactorySamplesFolder(std::move(samplesFolder))
    , mInstrumentIndex(instrumentIndex)
{
    if (instrumentIndex > 53 || !InstrumentUsesSamples(instrumentIndex))
        throw CException("[SamplesManager] You need to add the current instrumentId to `JuceKestovaLib::UsesSamples`",
                         kSource, __LINE__);
    if (mController == nullptr)
        throw CException("[SamplesManager] Controller not initialized", kSource, __LINE__);
    if (!mPresets.add)
        throw CException("[SamplesManager] Preset Manager not initialized", kSource, __LINE__);
    // The two lists are paired by position: the sample parameter at k drives the processor
    // parameter at k throughout this class.
    if (mSampleParamIds.size() != mProcessorParamIds.size())
        throw CException("[SAMPLE MGR] every sample needs its processor path", kSource, __LINE__);
    // Indexer 0 must exist: the samples folder is entered there, and paths that match no folder
    // are stored under its id.
    if (mIndexerParamIds.empty())
        throw CException("[SAMPLE MGR] Indexer count insufficient", kSource, __LINE__);

    for (std::size_t i = 0; i < mIndexerParamIds.size(); ++i) {
        const std::string bytes = ParamBytes(mIndexerParamIds[i]);
        std::int32_t capacity = FilePathIndexer::kMaxPaths;
        if (!bytes.empty()) {
            const FilePathIndexer stored = FilePathIndexer::Load(bytes);
            // Only the capacity is taken from the stored bytes here; the stored folders are read
            // in OnCurrentPresetChanged. A capacity below 1 falls back to the maximum.
            capacity = stored.mCapacity < 1 ? FilePathIndexer::kMaxPaths : stored.mCapacity;
        }
        // The id equals the position in mIndexers and mIndexerParamIds. SendIndexerChain relies on
        // this to find the parameter that belongs to an indexer.
        mIndexers.push_back(std::make_unique<FilePathIndexer>(static_cast<std::int32_t>(i), capacity));
    }

    mPresets.add(this);
    // Registered after every check: a throwing constructor leaves nothing behind.
    for (std::uint32_t id : mSampleParamIds)
        mController->RegisterParamListener(id, this);
    for (std::uint32_t id : mProcessorParamIds)
        mController->RegisterParamListener(id, this);

    std::int32_t scratch = -1;
    // This changes the indexer in memory only. Its parameter is written when SendIndexerChain runs
    // for a sample.
    if (!mFactorySamplesFolder.empty())
        AddIndexedPath(0, mFactorySamplesFolder, scratch, -1);
}

SamplesManager::~SamplesManager()
{
    // The constructor insists on the add hook only, so the remove hook may be empty and is tested
    // here.
    if (mPresets.remove)
        mPresets.remove(this);
    for (std::uint32_t id : mSampleParamIds)
        mController->UnregisterParamListener(id, this);
    for (std::uint32_t id : mProcessorParamIds)
        mController->UnregisterParamListener(id, this);
}

// Builds a manager from its XML node: reads the names, turns them into parameter ids, settles the
// samples folder and constructs the manager with them. Throws on a missing node or an unknown
// parameter name, as well as on whatever the constructor refuses.
std::unique_ptr<SamplesManager> SamplesManager::Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                       IParamActionController* controller, PresetListenerHooks presets,
                                                       std::int32_t originId, std::uint32_t instrumentIndex,
                                                       const std::string* samplesFolder)
{
    if (element == nullptr)
        throw CException("No samplesmanager node.", "wrapperlib/src/actions/SamplesManager", __LINE__);
    SamplesConfig config;
    GetAllParametersAndExtensions(element, config);
    const auto ids = [&resolve](const std::vector<std::string>& names) {
        std::vector<std::uint32_t> out;
        for (const std::string& name : names) {
            // With no resolver each name counts as unknown, so the first one throws instead of an
            // empty function being called.
            const std::uint32_t id = resolve ? resolve(name) : kUnknownParamId;
            if (id == kUnknownParamId)
                throw CException("[SAMPLES MANAGER] unknown parameter " + name, "SamplesManager::Create", __LINE__);
            out.push_back(id);
        }
        return out;
    };
    // A null pointer means that the folder is looked up from the instrument's name. A pointer to
    // an empty string is taken as given and means no folder.
    std::string folder = samplesFolder != nullptr
                             ? *samplesFolder
                             : GetSamplesFolder(JuceKestovaLib::GetInstrumentFullName(instrumentIndex));
    auto manager = std::make_unique<SamplesManager>(ids(config.mIndexerParams), ids(config.mSampleParams),
                                                    ids(config.mProcessorParams), std::move(folder), controller,
                                                    std::move(presets), originId, instrumentIndex);
    // ResolveSample needs this list, so the manager is complete only when Create returns. Without
    // configured extensions only ".wav" is accepted.
    manager->mExtensions = config.mExtensions.empty() ? std::vector<std::string>{".wav"} : std::move(config.mExtensions);
    manager->mIgnoreExportExtensions = std::move(config.mIgnoreExportExtensions);
    manager->mIgnoreExportFolders = std::move(config.mIgnoreExportFolders);
    manager->mExportSubfolders = std::move(config.mExportSubfolders);
    manager->mFullInAppExport = config.mFullInAppExport;
    return manager;
}

// The pointer belongs to mIndexers and dies when OnCurrentPresetChanged replaces that indexer, so
// it must not be kept across a preset change.
FilePathIndexer* SamplesManager::FindIndexer(std::int32_t id)
{
    for (auto& indexer : mIndexers)
        if (indexer->mId == id)
            return indexer.get();
    return nullptr;
}

const FilePathIndexer* SamplesManager::GetIndexer(std::int32_t id) const
{
    // The const_cast shares the one search; nothing is modified, and the caller gets a pointer to
    // const.
    return const_cast<SamplesManager*>(this)->FindIndexer(id);
}

std::string SamplesManager::ParamBytes(std::uint32_t paramId)
{
    std::uint64_t count = 0;
    const std::uint8_t* bytes = nullptr;
    mController->GetParamValueBytes(paramId, count, bytes);
    if (bytes == nullptr || count == 0)
        return std::string();
    // Returns a copy, so the text does not depend on how long the controller's pointer stays
    // valid, and it may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

// Writes bytes to a parameter under the manager's own origin. Null with a count of 0 is how the
// other methods empty a parameter.
void SamplesManager::SendParamData(std::uint32_t paramId, const void* bytes, std::size_t count)
{
    ParamValue value;
    value.SetData(bytes, count);
    // While this is set, ParamChangedNotification returns at once, so a write does not come back
    // as a change. It is cleared afterwards and not restored, so a caller that had set it must set
    // it again before a direct write of its own.
    mWritingOwnValue = true;
    mController->SetParamValue(mOriginId, paramId, value);
    mWritingOwnValue = false;
}

// The returned position also selects the matching entry of mProcessorParamIds; -1 means that the
// id is no sample parameter of this manager.
std::int32_t SamplesManager::SampleIndexOf(std::uint32_t paramId) const
{
    const auto found = std::find(mSampleParamIds.begin(), mSampleParamIds.end(), paramId);
    return found == mSampleParamIds.end() ? -1 : static_cast<std::int32_t>(found - mSampleParamIds.begin());
}

// Enters a folder name into an indexer, or finds the node that already has it, and returns the
// place in nodeIndex. parentIndex is a node of the parent indexer, or -1 for a root folder. Look
// at the return value and not at nodeIndex alone, as some failures leave nodeIndex as it was.
bool SamplesManager::AddIndexedPath(std::int32_t indexerId, const std::string& path, std::int32_t& nodeIndex,
                                    std::int32_t parentIndex)
{
    FilePathIndexer* indexer = FindIndexer(indexerId);
    if (indexer == nullptr) {
        CLog::LogMessage("internal", LOG_ERROR, "Unable to find indexer with id ", indexerId, " (", __FILE__, ":",
                         __LINE__, ")");
        return false;
    }
    if (path.size() > kAddPathLimit || indexer->mCount >= FilePathIndexer::kMaxPaths) {
        nodeIndex = -1;
        return false;
    }
    const std::string name = NormalisePath(path);
    // The name must be shorter than the array so that its terminating zero fits.
    if (name.size() >= FilePathIndexer::kNameBytes) {
        nodeIndex = -1;
        return false;
    }
    const std::int32_t present = indexer->IndexOf(name);
    // A node is reused only under the same parent, and the count then stays as it is. The same
    // name below another parent is a different folder and needs a node of its own.
    if (present != -1 && indexer->mNodes[static_cast<std::size_t>(present)].mParentIndex == parentIndex) {
        nodeIndex = present;
        return true;
    }
    // A free node is one with an empty name, so searching for "" finds a place.
    const std::int32_t free = indexer->IndexOf("");
    if (free == -1)
        return false;
    FilePathIndexer::PathNode& node = indexer->mNodes[static_cast<std::size_t>(free)];
    // Clearing the whole array ends the name with a zero and keeps the rest of an older, longer
    // name out of the saved bytes.
    std::memset(node.mName, 0, sizeof(node.mName));
    std::memcpy(node.mName, name.data(), name.size());
    node.mParentIndex = parentIndex;
    nodeIndex = free;
    ++indexer->mCount;
    return true;
}

bool SamplesManager::SetIndexedPath(std::int32_t indexerId, std::int32_t nodeIndex, const std::string& path,
                                    std::int32_t parentIndex)
{
    FilePathIndexer* indexer = FindIndexer(indexerId);
    if (indexer == nullptr) {
        CLog::LogMessage("internal", LOG_ERROR, "Unable to find indexer with id ", indexerId, " (", __FILE__, ":",
                         __LINE__, ")");
        return false;
    }
    // Only nodes already in use can be changed; new ones come from AddIndexedPath. The second
    // bound guards the array itself, as the count may come from stored bytes.
    if (path.size() > kSetPathLimit || nodeIndex < 0 || nodeIndex >= indexer->mCount ||
        static_cast<std::size_t>(nodeIndex) >= indexer->mNodes.size())
        return false;
    // An empty path is passed on unchanged instead of being normalised, because an empty name is
    // what marks a node as free.
    const std::string name = path.empty() ? std::string() : NormalisePath(path);
    if (name.size() >= FilePathIndexer::kNameBytes)
        return false;
    if (path.empty())
        indexer->mCount = std::max(0, indexer->mCount - 1);
    FilePathIndexer::PathNode& node = indexer->mNodes[static_cast<std::size_t>(nodeIndex)];
    std::memset(node.mName, 0, sizeof(node.mName));
    std::memcpy(node.mName, name.data(), name.size());
    node.mParentIndex = parentIndex;
    return true;
}

// Walks from a node up through the parent indexers and puts each name in front of what it has.
// Node "Kicks" in indexer 1 with parent index 0, and node 0 "/S" in indexer 0, give first "Kicks"
// and then "/S/Kicks". `folder` is written only on success.
SampleLoadResult SamplesManager::ReconstructPath(const FilePathIndexer& indexer, std::int32_t nodeIndex,
                                                 std::string& folder)
{
    std::string accumulated;
    const FilePathIndexer* current = &indexer;
    std::int32_t n = nodeIndex;
    // A chain longer than the indexers there are loops: stored bytes may say anything.
    for (std::size_t steps = 0; steps <= mIndexers.size(); ++steps) {
        // Checked on each step, because parent indices come from stored data just as the first
        // index does.
        if (n < 0 || n >= current->mCount || static_cast<std::size_t>(n) >= current->mNodes.size())
            return Result::PathNotFoundInIndexer;
        const FilePathIndexer::PathNode& node = current->mNodes[static_cast<std::size_t>(n)];
        const std::string name = current->NodeName(n);
        accumulated = accumulated.empty() ? name : name + "/" + accumulated;
        // -1 ends the chain. A root without a name would give a path that starts nowhere, so it is
        // refused.
        if (node.mParentIndex == -1) {
            if (name.empty())
                return Result::PathNotFoundInIndexer;
            folder = accumulated;
            return Result::Success;
        }
        // The node asks for a parent, but its indexer has none in which the index could be looked
        // up.
        if (current->mParentId == -1)
            return Result::InvalidNodeDependency;
        current = FindIndexer(current->mParentId);
        if (current == nullptr)
            return Result::IndexerNotFound;
        // `node` still refers to the entry of the indexer just left. Its parent index counts in
        // the parent indexer, which `current` now is.
        n = node.mParentIndex;
    }
    return Result::InvalidNodeDependency;
}

// Looks for a node whose folder holds the path and takes the first in index order. canonicalPath
// must already be canonical, since each folder is made canonical before the comparison.
bool SamplesManager::MatchIndexedFolder(const FilePathIndexer& indexer, const std::string& canonicalPath,
                                        std::string& folder, std::string& rest, std::int32_t& nodeIndex)
{
    for (std::int32_t n = 0; n < indexer.mCount; ++n) {
        nodeIndex = n;
        std::string found;
        // A node that cannot be rebuilt is logged and skipped, so one broken entry does not hide
        // the folders after it.
        if (ReconstructPath(indexer, n, found) != Result::Success) {
            CLog::LogMessage("internal", LOG_ERROR, "Unable to reconstruct path ", n, " for indexer ", indexer.mId);
            continue;
        }
        found = CanonicalPath(found);
        // Element by element: the folder /S/Dr does not hold /S/Drums/k.wav.
        if (!found.empty() && found != "/" && IsPathWithin(found, canonicalPath) && canonicalPath != found) {
            folder = found;
            // For folder "/S" and path "/S/Drums/k.wav" the cut leaves "/Drums/k.wav". The leading
            // '/' is then removed so that the rest is relative.
            rest = canonicalPath.substr(found.size());
            if (!rest.empty() && rest.front() == '/')
                rest.erase(0, 1);
            return true;
        }
    }
    // With no match the outputs are still set: no folder, the whole path as rest and node -1. The
    // loop has changed nodeIndex by then, so it must be reset.
    folder.clear();
    rest = canonicalPath;
    nodeIndex = -1;
    return false;
}

// Looks in indexer 0 alone, unlike MakeSampleFromPath, which tries all indexers. If that indexer
// is missing, the outputs stay untouched.
bool SamplesManager::SplitByIndexedFolder(const std::string& path, std::string& folder, std::string& rest,
                                          std::int32_t& nodeIndex)
{
    const FilePathIndexer* indexer = FindIndexer(0);
    if (indexer == nullptr) {
        CLog::LogMessage("internal", LOG_ERROR, "Unable to find indexer ", 0);
        return false;
    }
    return MatchIndexedFolder(*indexer, CanonicalPath(path), folder, rest, nodeIndex);
}

// Turns a full path into a storable reference. True means that it is relative to an indexed
// folder; false means that the path is kept as given with node -1. `sample` is filled either way.
bool SamplesManager::MakeSampleFromPath(const std::string& path, AudioSample& sample)
{
    const std::string canonical = CanonicalPath(path);
    std::vector<std::pair<int, const FilePathIndexer*>> byDepth;
    for (const auto& indexer : mIndexers) {
        int depth = 0;
        const FilePathIndexer* at = indexer.get();
        // The depth bound ends the walk when stored parent ids form a circle.
        while (at != nullptr && at->mParentId != -1 && depth <= static_cast<int>(mIndexers.size())) {
            at = FindIndexer(at->mParentId);
            ++depth;
        }
        byDepth.emplace_back(depth, indexer.get());
    }
    // Deeper indexers are tried first, so a path is stored against a nested folder before the root
    // that also holds it. With indexer 1 below indexer 0 the depths are 1 and 0, and indexer 1 is
    // asked first. The stable sort keeps equal depths in their order.
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, indexer] : byDepth) {
        std::string folder, rest;
        std::int32_t node = -1;
        if (MatchIndexedFolder(*indexer, canonical, folder, rest, node)) {
            sample = AudioSample();
            sample.SetPath(rest);
            sample.mIndexerId = indexer->mId;
            sample.mNodeIndex = node;
            return true;
        }
    }
    sample = AudioSample();
    sample.SetPath(path);
    sample.mIndexerId = 0;
    // ResolveSample reads node -1 as a path that stands on its own.
    sample.mNodeIndex = -1;
    return false;
}

// Rebuilds the full path of a reference and names the first thing that is wrong with it, so the
// order of the checks decides which result the caller sees. On failure fullPath still holds
// something to show: the stored text, or the full path once the folder could be rebuilt.
SampleLoadResult SamplesManager::ResolveSample(const AudioSample& sample, std::string& fullPath)
{
    const std::string text = sample.PathText();
    fullPath = text;
    if (text.empty())
        return Result::EmptySample;
    // A path stored outside the indexed folders is taken as it is while something exists there. If
    // it has gone, the code runs on and ReconstructPath answers PathNotFoundInIndexer for node -1.
    if (sample.mNodeIndex == -1 && IsAbsolutePath(text) && EntryKind(text) != Entry::Missing)
        return Result::Success;
    FilePathIndexer* indexer = FindIndexer(sample.mIndexerId);
    if (indexer == nullptr)
        return Result::IndexerNotFound;
    std::string folder;
    const SampleLoadResult rebuilt = ReconstructPath(*indexer, sample.mNodeIndex, folder);
    if (rebuilt != Result::Success)
        return rebuilt;
    std::string full = folder + "/" + text;
    // A reference stored as "Drums\k.wav" would otherwise be looked up as one odd file name
    // instead of a file in a folder.
    std::replace(full.begin(), full.end(), '\\', '/');
    fullPath = full;
    const Entry folderKind = EntryKind(folder);
    if (folderKind == Entry::Missing)
        return Result::PathDoesNotExist;
    if (folderKind == Entry::File)
        return Result::InvalidFolderPathFormat;
    // A stored relative path never steps out of its folder.
    if (!IsPathWithin(folder, full) || NormalisePath(full) == NormalisePath(folder))
        return Result::InvalidFilenameFormat;
    const Entry kind = EntryKind(full);
    if (kind == Entry::Missing)
        return Result::FileNotFound;
    if (kind != Entry::File)
        return Result::InvalidFilenameFormat;
    // The extension is lowered first, so "K.WAV" passes when the list holds ".wav".
    if (std::find(mExtensions.begin(), mExtensions.end(), LowerExtension(full)) == mExtensions.end())
        return Result::InvalidFilenameFormat;
    return Result::Success;
}

// Writes the indexer and then each of its parents to their parameters, since a reference can be
// read back only with the whole chain. False means that the chain is broken or circular; the
// indexers met before that have been sent already.
bool SamplesManager::SendIndexerChain(std::int32_t indexerId)
{
    if (indexerId == -1)
        return false;
    std::int32_t id = indexerId;
    // One pass more than there are indexers is enough for any chain without a circle, so running
    // out of passes means there is one.
    for (std::size_t steps = 0; steps <= mIndexers.size(); ++steps) {
        const FilePathIndexer* indexer = FindIndexer(id);
        if (indexer == nullptr || id < 0 || static_cast<std::size_t>(id) >= mIndexerParamIds.size())
            return false;
        const std::string bytes = indexer->Save();
        SendParamData(mIndexerParamIds[static_cast<std::size_t>(id)], bytes.data(), bytes.size());
        id = indexer->mParentId;
        if (id == -1)
            return true;
    }
    return false;
}

// Resolves a reference and hands the full path to the processor parameter paired with
// sampleParamId. `store` also writes the reference back; callers that have just read it from that
// parameter pass false.
SampleLoadResult SamplesManager::ApplySample(const AudioSample& sample, std::uint32_t sampleParamId, bool store,
                                             std::string& fullPath)
{
    fullPath.clear();
    const std::int32_t k = SampleIndexOf(sampleParamId);
    if (k < 0)
        return Result::InternalError;
    const std::uint32_t processor = mProcessorParamIds[static_cast<std::size_t>(k)];
    const SampleLoadResult resolved = ResolveSample(sample, fullPath);
    if (resolved != Result::Success) {
        // Emptying the processor parameter keeps the previous sample's path from staying there
        // after a failure.
        SendParamData(processor, nullptr, 0);
        return resolved;
    }
    // The indexers go out before the path and the reference, so the folders a reference depends on
    // are in their parameters by the time it is stored.
    if (!SendIndexerChain(sample.mIndexerId))
        return Result::IndexerNotFound;
    if (fullPath.size() > kEnginePathLimit) {
        SendParamData(processor, nullptr, 0);
        return Result::PathTooLong;
    }
    SendParamData(processor, fullPath.data(), fullPath.size());
    if (store) {
        const std::string bytes = sample.Save();
        SendParamData(sampleParamId, bytes.data(), bytes.size());
    }
    return Result::Success;
}

// Takes a full path chosen by the user or the processor and stores it as a reference. Only with
// `apply` is the path also written to the processor parameter. The file is not looked at here, so
// Success does not mean that it exists.
SampleLoadResult SamplesManager::SetSample(const std::string& path, std::uint32_t sampleParamId, bool apply)
{
    AudioSample sample;
    // The result is not needed: without a match the sample still carries the path as given, and
    // that is stored too.
    MakeSampleFromPath(path, sample);
    const std::int32_t k = SampleIndexOf(sampleParamId);
    if (k >= 0 && SendIndexerChain(sample.mIndexerId)) {
        const std::string bytes = sample.Save();
        SendParamData(sampleParamId, bytes.data(), bytes.size());
    }
    if (!apply)
        return Result::Success;
    if (k < 0)
        return Result::InternalError;
    const std::uint32_t processor = mProcessorParamIds[static_cast<std::size_t>(k)];
    // An empty path empties the processor parameter, but the sample parameter has already received
    // its empty reference above.
    if (path.empty()) {
        SendParamData(processor, nullptr, 0);
        return Result::EmptySample;
    }
    if (path.size() > kSetPathLimit) {
        SendParamData(processor, nullptr, 0);
        return Result::PathTooLong;
    }
    // The terminating zero is part of the value: "/S/k.wav" is sent as 9 bytes. The notification
    // code cuts at the first zero, so it reads values with and without one.
    const std::string text = path + '\0';
    SendParamData(processor, text.data(), text.size());
    return Result::Success;
}

// Writes a path to any parameter, without a sample reference and without asking whether the id
// belongs to this manager. A path that is too long empties the parameter.
SampleLoadResult SamplesManager::SetPathParam(const std::string& path, std::uint32_t paramId)
{
    if (path.size() > kSetPathLimit) {
        SendParamData(paramId, nullptr, 0);
        return Result::PathTooLong;
    }
    const std::string text = path + '\0';
    SendParamData(paramId, text.data(), text.size());
    return Result::Success;
}

ISamplesManager::AudioSample SamplesManager::GetSample(std::uint32_t sampleParamId)
{
    // An id that is not a sample parameter gives the default record, which ResolveSample reports
    // as EmptySample.
    if (SampleIndexOf(sampleParamId) < 0)
        return AudioSample();
    return AudioSample::Load(ParamBytes(sampleParamId));
}

void SamplesManager::NotifySampleChanged(std::uint32_t sampleParamId, SampleLoadResult result,
                                         const std::string& fullPath)
{
    // A listener may leave while it is told: walk a copy.
    const std::set<ISamplesManager::IListener*> listeners = mListeners;
    // Membership is asked again before each call, so a listener removed by an earlier one in this
    // round is not called. One added during the round is first told at the next change.
    for (ISamplesManager::IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnSampleChanged(sampleParamId, result, fullPath);
}

// Sets the stored folder and returns nothing. For "/R" it becomes "/R/", the instrument's full
// name and "/Samples/". Indexer 0 does not change here; it takes the new folder in
// OnCurrentPresetChanged if mResetFolderNode is set.
void SamplesManager::GetSamplesFolderForInstrument(const std::string& folder)
{
    mFactorySamplesFolder = folder + "/" + JuceKestovaLib::GetInstrumentFullName(mInstrumentIndex) + "/Samples/";
}

// Reloads the indexers from the new preset's parameters, then applies each sample and tells the
// listeners. All indexers must be in place before the first sample, because a sample's folder may
// run through several of them.
void SamplesManager::OnCurrentPresetChanged()
{
    for (std::size_t i = 0; i < mIndexerParamIds.size() && i < mIndexers.size(); ++i) {
        const std::string bytes = ParamBytes(mIndexerParamIds[i]);
        const FilePathIndexer stored = FilePathIndexer::Load(bytes);
        std::unique_ptr<FilePathIndexer> replacement;
        // A stored indexer keeps its place: its id must be the position it is stored at.
        if (stored.mId >= 0 && static_cast<std::size_t>(stored.mId) == i)
            replacement = std::make_unique<FilePathIndexer>(stored);
        else
            replacement = std::make_unique<FilePathIndexer>(static_cast<std::int32_t>(i), stored.mCapacity);
        // The old indexer is destroyed here, and pointers from FindIndexer or GetIndexer to it are
        // no longer valid.
        mIndexers[i] = std::move(replacement);
        // Node 0 gets the current samples folder in place of the one stored in the preset, so
        // references relative to it resolve on this machine.
        if (i == 0 && mResetFolderNode) {
            std::int32_t scratch = -1;
            // SetIndexedPath refuses nodes at or beyond the count, so an empty indexer has to get
            // its first node through AddIndexedPath.
            if (mIndexers[0]->mCount == 0)
                AddIndexedPath(0, mFactorySamplesFolder, scratch, -1);
            else
                SetIndexedPath(0, 0, mFactorySamplesFolder, -1);
        }
    }
    for (std::uint32_t id : mSampleParamIds) {
        std::string full;
        // The reference was just read from this parameter, so it is not stored again. Listeners
        // hear of failures too, with the result that explains them.
        const SampleLoadResult result = ApplySample(GetSample(id), id, false, full);
        NotifySampleChanged(id, result, full);
    }
}

// Reacts to changes made elsewhere. A new reference in a sample parameter is applied to the
// processor; a new path in a processor parameter is turned back into a reference for the paired
// sample parameter. Other parameters are ignored.
void SamplesManager::ParamChangedNotification(std::uint32_t paramId, const ParamValue&, std::int32_t origin)
{
    if (mWritingOwnValue || origin == mOriginId)
        return;
    mWritingOwnValue = true;
    if (SampleIndexOf(paramId) >= 0) {
        std::string full;
        const SampleLoadResult result = ApplySample(GetSample(paramId), paramId, false, full);
        NotifySampleChanged(paramId, result, full);
    } else {
        const auto found = std::find(mProcessorParamIds.begin(), mProcessorParamIds.end(), paramId);
        if (found != mProcessorParamIds.end()) {
            const std::size_t k = static_cast<std::size_t>(found - mProcessorParamIds.begin());
            std::string text = ParamBytes(paramId);
            // Cuts at the first zero. Without one, find gives npos and the whole text stays.
            text = text.substr(0, text.find('\0'));
            const bool absolute = IsAbsolutePath(text);
            // A relative path from outside is completed with the samples folder before it is
            // compared or stored.
            if (!absolute && !text.empty())
                text = mFactorySamplesFolder + "/" + text;
            const AudioSample current = GetSample(mSampleParamIds[k]);
            std::string held;
            // If the path names the file already held, the stored reference is left alone. Only a
            // path that arrived relative is then written back in full.
            if (!text.empty() && ResolveSample(current, held) == Result::Success && CanonicalPath(text) == CanonicalPath(held)) {
                if (!absolute) {
                    ParamValue value;
                    const std::string completed = text + '\0';
                    value.SetData(completed.data(), completed.size());
                    // Set again because this write bypasses SendParamData, and the calls before it
                    // are not relied on to have left the flag set. The write does not carry
                    // mOriginId, so the flag is what keeps it from being handled here again.
                    mWritingOwnValue = true;
                    mController->SetParamValue(3, paramId, value);
                }
            } else {
                // An absolute path is already in the processor parameter, so only the reference is
                // stored. One that was completed must be written back as well, hence the negation.
                SetSample(text, mSampleParamIds[k], !absolute);
            }
        }
    }
    mWritingOwnValue = false;
}

// Goes the opposite way to Create: ids become parameter names again, in the same order, so
// positions still match the export sub-folders. PrepareSamplesForExport and
// ImportSamplesFromArchive look up a preset's values by these names.
SamplesConfig SamplesManager::GetExportConfiguration() const
{
    SamplesConfig config;
    InstrumentParamDescProxy& registry = mController->GetParamDescProxy();
    const auto names = [&registry](const std::vector<std::uint32_t>& ids) {
        std::vector<std::string> out;
        for (std::uint32_t id : ids)
            out.push_back(registry.GetDescriptor(id).mName);
        return out;
    };
    config.mIndexerParams = names(mIndexerParamIds);
    config.mSampleParams = names(mSampleParamIds);
    config.mProcessorParams = names(mProcessorParamIds);
    config.mExtensions = mExtensions;
    config.mIgnoreExportExtensions = mIgnoreExportExtensions;
    config.mIgnoreExportFolders = mIgnoreExportFolders;
    config.mExportSubfolders = mExportSubfolders;
    config.mFullInAppExport = mFullInAppExport;
    return config;
}

void RegisterSampleParamDefaults()
{
    ContentLoader::SetSampleDefaultMakers(
        [](std::int32_t maxPaths) {
            // The id -1 matches no position, so OnCurrentPresetChanged does not take this default
            // as a stored indexer. It builds an empty one with the right id and keeps just the
            // capacity given here.
            const std::string bytes = FilePathIndexer(-1, maxPaths).Save();
            ParamValue value;
            value.SetData(bytes.data(), bytes.size());
            return value;
        },
        [](std::int32_t) {
            // The size argument is ignored, since a sample record has one fixed path capacity.
            const std::string bytes = ISamplesManager::AudioSample().Save();
            ParamValue value;
            value.SetData(bytes.data(), bytes.size());
            return value;
        });
}

} // namespace Kestova::WrapperLib
