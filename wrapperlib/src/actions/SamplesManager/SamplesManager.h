#pragma once

// A slot's samples manager: keeps references to sample files in the slot's data parameters in a
// form that survives moving a preset to another machine (a path relative to a folder of a sample
// path index), turns them back into full paths, checks them, hands the full path to the engine
// through a processor-path parameter and tells its listeners what came out. Message thread only;
// the audio thread sees nothing but the engine's path parameter.

#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/actions/IParamAction.h"
#include "wrapperlib/src/actions/SamplesConfig.h"
#include "wrapperlib/src/actions/SamplesManager/FilePathIndexer.h"
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {
class PresetData;
struct FileToExport;
struct FileToImport;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::WrapperLib {

using JuceKestovaLib::ISamplesManager;
using JuceKestovaLib::SampleLoadResult;

// The instruments that may own a samples manager.
bool InstrumentUsesSamples(std::uint32_t instrumentIndex);

// The samples folder of the instrument `subFolder` names ("" for the common one):
// <program data>/Kestova/Samples[/<sub-folder>], else the bundle's data/sample[/<sub-folder>] when
// the first is missing, empty or unreadable. "" (logged) when neither exists; never a folder
// relative to the working folder.
std::string GetSamplesFolder(const std::string& subFolder);
// Where an import places the samples of the instrument `subFolder` names when GetSamplesFolder
// answers none (a machine with no samples yet): <program data>/Kestova/Samples/<sub-folder>,
// which the import's writing makes. Nothing of an archive takes part in it. "" (logged) without
// an absolute program data folder, or when `subFolder` is not one plain name.
std::string ImportSamplesFolder(const std::string& subFolder);

// How the manager subscribes to preset loads: the controller hands over its preset manager's
// listener registration. Without `add` there is no preset manager.
struct PresetListenerHooks
{
    std::function<void(IPresetManager::IListener*)> add;
    std::function<void(IPresetManager::IListener*)> remove;
};

class SamplesManager : public ISamplesManager, public IPresetManager::IListener, public IParamAction
{
public:
    // Throws CException when the instrument may not use samples, without a controller, without a
    // preset manager, or without any indexer parameter.
    SamplesManager(std::vector<std::uint32_t> indexerParamIds, std::vector<std::uint32_t> sampleParamIds,
                   std::vector<std::uint32_t> processorParamIds, std::string samplesFolder,
                   IParamActionController* controller, PresetListenerHooks presets, std::int32_t originId,
                   std::uint32_t instrumentIndex);
    ~SamplesManager() override;
    SamplesManager(const SamplesManager&) = delete;
    SamplesManager& operator=(const SamplesManager&) = delete;

    // A manager from the "samplesmanager" element: names resolved through `resolve` (an unknown
    // one throws), the folder from GetSamplesFolder(instrument's full name) unless
    // `samplesFolder` names one. Throws CException on any configuration error.
    static std::unique_ptr<SamplesManager> Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                  IParamActionController* controller, PresetListenerHooks presets,
                                                  std::int32_t originId, std::uint32_t instrumentIndex,
                                                  const std::string* samplesFolder = nullptr);

    // ISamplesManager
    bool AddIndexedPath(std::int32_t indexerId, const std::string& path, std::int32_t& nodeIndex,
                        std::int32_t parentIndex) override;
    bool SplitByIndexedFolder(const std::string& path, std::string& folder, std::string& rest,
                              std::int32_t& nodeIndex) override;
    SampleLoadResult ResolveSample(const AudioSample& sample, std::string& fullPath) override;
    bool SetIndexedPath(std::int32_t indexerId, std::int32_t nodeIndex, const std::string& path,
                        std::int32_t parentIndex) override;
    SampleLoadResult ApplySample(const AudioSample& sample, std::uint32_t sampleParamId, bool store,
                                 std::string& fullPath) override;
    SampleLoadResult SetSample(const std::string& path, std::uint32_t sampleParamId, bool apply) override;
    SampleLoadResult SetPathParam(const std::string& path, std::uint32_t paramId) override;
    std::string GetFactorySamplesFolder() const override { return mFactorySamplesFolder; }
    // The samples folder becomes <folder>/<instrument's full name>/Samples/ (UTF-8): where a
    // product of the sound store keeps this instrument's samples. Indexed references follow it
    // from the next preset change on.
    void GetSamplesFolderForInstrument(const std::string& folder);
    AudioSample GetSample(std::uint32_t sampleParamId) override;
    const std::vector<std::uint32_t>& GetSampleParamIds() const override { return mSampleParamIds; }
    const std::vector<std::string>& GetExtensions() const override { return mExtensions; }

    // IPresetManager::IListener: after a preset load node 0 of indexer 0 names this machine's
    // samples folder again and every sample is resolved again.
    void OnCurrentPresetChanged() override;
    // IParamAction
    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

    // The declaration as names, with the samples folder: what preset archives work from.
    SamplesConfig GetExportConfiguration() const;
    const FilePathIndexer* GetIndexer(std::int32_t id) const;
    std::int32_t GetOriginId() const { return mOriginId; }

    // A reference for a chosen file: relative to the deepest indexed folder holding it, else the
    // path on its own (false).
    bool MakeSampleFromPath(const std::string& path, AudioSample& sample);

    // The extension list and export fields that Create fills.
    std::vector<std::string> mExtensions;
    std::vector<std::string> mExportSubfolders;
    std::vector<std::string> mIgnoreExportExtensions;
    std::vector<std::string> mIgnoreExportFolders;
    bool mFullInAppExport = false;

private:
    FilePathIndexer* FindIndexer(std::int32_t id);
    SampleLoadResult ReconstructPath(const FilePathIndexer& indexer, std::int32_t nodeIndex, std::string& folder);
    bool MatchIndexedFolder(const FilePathIndexer& indexer, const std::string& canonicalPath, std::string& folder,
                            std::string& rest, std::int32_t& nodeIndex);
    bool SendIndexerChain(std::int32_t indexerId);
    void SendParamData(std::uint32_t paramId, const void* bytes, std::size_t count);
    std::string ParamBytes(std::uint32_t paramId);
    void NotifySampleChanged(std::uint32_t sampleParamId, SampleLoadResult result, const std::string& fullPath);
    std::int32_t SampleIndexOf(std::uint32_t paramId) const;

    IParamActionController* mController;
    PresetListenerHooks mPresets;
    std::int32_t mOriginId;
    std::vector<std::unique_ptr<FilePathIndexer>> mIndexers;
    std::vector<std::uint32_t> mIndexerParamIds;
    std::vector<std::uint32_t> mSampleParamIds;
    std::vector<std::uint32_t> mProcessorParamIds;
    std::string mFactorySamplesFolder;
    std::uint32_t mInstrumentIndex;
    bool mResetFolderNode = true;
    bool mWritingOwnValue = false;
};

// ---- Sample files in preset archives (SampleArchives.cpp) ------------------------------------
// Points each sample reference of `preset` at its place inside the archive
// ("Factory"|"User"/<export sub-folder>/<bank>/<file>) and lists the files to pack. Only files
// under `samplesFolder`, or absolute references with an extension of `extensions`, are packed.
void PrepareSamplesForExport(JuceKestovaLib::PresetData& preset, std::vector<JuceKestovaLib::FileToExport>& files,
                             const SamplesConfig& config, const std::string& samplesFolder, const std::string& keyPrefix,
                             bool inAppExport);
// Gives each imported sample file its place under `samplesFolder` (an identical file already there
// is used, a different one makes the file arrive under a numbered name) and points the preset's
// references at it. Entries no sample refers to, and any place that would leave the samples
// folder, are dropped with a logged error. Writes nothing itself.
void ImportSamplesFromArchive(JuceKestovaLib::PresetData& preset, std::vector<JuceKestovaLib::FileToImport>& files,
                              const SamplesConfig& config, const std::string& samplesFolder, const std::string& keyPrefix);

// MD5 of everything the stream gives, as 32 lower-case hexadecimal digits.
std::string ComputeStreamMD5(std::istream& stream);
bool IsSameFileContent(const std::string& path, std::istream& stream, std::int64_t size);
// Kick.wav, 2 -> Kick_2.wav
std::string NumberedSamplePath(const std::string& path, int n);

// The default values of indexer and sample parameters, for the description loader.
void RegisterSampleParamDefaults();

} // namespace Kestova::WrapperLib
