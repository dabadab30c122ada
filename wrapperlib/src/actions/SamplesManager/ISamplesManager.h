#pragma once

// What the editor sees of a slot's samples manager: the sample reference record that sample
// parameters store, the results of resolving one, and the operations and notification of the
// manager itself. Every user copes with a slot that has no manager.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova::JuceKestovaLib {

enum SampleLoadResult : std::int32_t
{
    Success = 0,
    InternalError = 1,          // not one of the manager's sample parameters
    IndexerNotFound = 2,        // no such indexer, or its chain could not be written
    PathNotFoundInIndexer = 3,  // node outside the used range, or an unnamed root node
    PathDoesNotExist = 4,       // the folder rebuilt from the index is missing
    InvalidFolderPathFormat = 5,// that folder is a regular file
    FileNotFound = 6,
    InvalidFilenameFormat = 7,  // not a regular file, or an extension not accepted
    InvalidNodeDependency = 8,  // a node names a parent node of an indexer without parent
    EmptySample = 9,
    PathTooLong = 10,
};

class ISamplesManager
{
public:
    // Plain record; its layout is part of the stored archive form.
    struct AudioSample
    {
        static constexpr std::size_t kPathCapacity = 256;

        char mPath[kPathCapacity] = {};
        std::int64_t mPathLength = 0; // bytes of mPath in use, at most 255
        std::int32_t mIndexerId = -1;
        std::int32_t mNodeIndex = -1;

        // Stores at most 255 bytes, cut back to the last whole UTF-8 character, zero-terminated
        // and zero-padded. A cut is logged as a warning. The ids are not touched.
        void SetPath(std::string_view path);
        // Same after turning every '\' into '/'; invalid UTF-16 throws std::range_error.
        void SetPathFromWide(std::u16string_view path);
        // The path up to its terminating zero (never past the 256 bytes).
        std::string PathText() const;

        // The record as a portable binary archive (290 bytes for the default record).
        std::string Save() const;
        // The default record read over by `bytes`; bytes that do not decode are logged and give
        // what was read before the error. A stored length is never trusted beyond the path's
        // own terminating zero.
        static AudioSample Load(std::string_view bytes);
    };

    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnSampleChanged(std::uint32_t sampleParamId, SampleLoadResult result, const std::string& fullPath) = 0;
    };

    virtual ~ISamplesManager() = default;

    virtual bool AddIndexedPath(std::int32_t indexerId, const std::string& path, std::int32_t& nodeIndex,
                                std::int32_t parentIndex) = 0;
    virtual bool SplitByIndexedFolder(const std::string& path, std::string& folder, std::string& rest,
                                      std::int32_t& nodeIndex) = 0;
    virtual SampleLoadResult ResolveSample(const AudioSample& sample, std::string& fullPath) = 0;
    virtual bool SetIndexedPath(std::int32_t indexerId, std::int32_t nodeIndex, const std::string& path,
                                std::int32_t parentIndex) = 0;
    virtual SampleLoadResult ApplySample(const AudioSample& sample, std::uint32_t sampleParamId, bool store,
                                         std::string& fullPath) = 0;
    virtual SampleLoadResult SetSample(const std::string& path, std::uint32_t sampleParamId, bool apply) = 0;
    virtual SampleLoadResult SetPathParam(const std::string& path, std::uint32_t paramId) = 0;
    virtual std::string GetFactorySamplesFolder() const = 0;
    virtual AudioSample GetSample(std::uint32_t sampleParamId) = 0;
    virtual const std::vector<std::uint32_t>& GetSampleParamIds() const = 0;
    virtual const std::vector<std::string>& GetExtensions() const = 0;

    // A listener is held once; not owned.
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

protected:
    std::set<IListener*> mListeners;
};

} // namespace Kestova::JuceKestovaLib
