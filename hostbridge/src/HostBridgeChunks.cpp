// The instance's chunks: 'elck', the parameter values (the format's default controls chunk), and
// 'Zeph', the plug-in's own component and controller states:
//   u32 C, C component bytes, u32 K, K controller bytes, 52 reserved bytes (zero)
// reported as C + K + 60 bytes. A restore checks both lengths against the chunk first and gives
// the plug-in nothing when they do not fit.

#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/HostBridge_Parameters.h"

#include <cstring>
#include <exception>

using namespace Kestova;
using namespace Kestova::HostBridge;

namespace {

// Clears the restoring flag however the restore ends.
class RestoreScope
{
public:
    explicit RestoreScope(std::atomic<bool>& flag) : mFlag(flag) { mFlag.store(true); }
    ~RestoreScope() { mFlag.store(false); }
    RestoreScope(const RestoreScope&) = delete;
    RestoreScope& operator=(const RestoreScope&) = delete;

private:
    std::atomic<bool>& mFlag;
};

template <typename Body>
AAX_Result GuardedChunk(const char* entry, Body&& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        CLog::LogMessage("parameters", LOG_ERROR, entry, ": ", error.what());
    } catch (...) {
        CLog::LogMessage("parameters", LOG_ERROR, entry, ": unknown exception");
    }
    return AAX_ERROR_UNEXPECTED;
}

} // namespace

AAX_Result HostBridge_Parameters::GetNumberOfChunks(std::int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = 2;
    return AAX_SUCCESS;
}

AAX_Result HostBridge_Parameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const
{
    if (id == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *id = index == 0 ? kAAX_ControlsChunkID : index == 1 ? kProductID : 0;
    return index == 0 || index == 1 ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result HostBridge_Parameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const
{
    return GuardedChunk("HostBridge_Parameters::GetChunkSize", [&]() -> AAX_Result {
        if (size == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        if (id == kProductID) {
            // Without a plug-in the chunk is empty.
            *size = 0;
            if (mFakeHost != nullptr && !mFakeHost->GetState(*size, nullptr, 0))
                return AAX_ERROR_INCORRECT_CHUNK_SIZE;
            return AAX_SUCCESS;
        }
        return AAX_CEffectParameters::GetChunkSize(id, size);
    });
}

AAX_Result HostBridge_Parameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    return GuardedChunk("HostBridge_Parameters::GetChunk", [&]() -> AAX_Result {
        if (chunk == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        CLog::LogMessage("parameters", LOG_INFO, "HostBridge_Parameters::GetChunk IN ", static_cast<std::int32_t>(id),
                         " size = ", chunk->fSize);
        if (id != kProductID)
            return AAX_CEffectParameters::GetChunk(id, chunk);
        if (mFakeHost == nullptr)
            return AAX_SUCCESS;
        const std::uint32_t capacity = chunk->fSize > 0 ? static_cast<std::uint32_t>(chunk->fSize) : 0;
        std::uint32_t size = 0;
        if (!mFakeHost->GetState(size, chunk->fData, capacity))
            return AAX_ERROR_INCORRECT_CHUNK_SIZE;
        chunk->fSize = static_cast<std::int32_t>(size);
        chunk->fChunkID = id;
        CLog::LogMessage("parameters", LOG_INFO, "HostBridge_Parameters::GetChunk OUT ", static_cast<std::int32_t>(id),
                         " size = ", chunk->fSize);
        return AAX_SUCCESS;
    });
}

AAX_Result HostBridge_Parameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    return GuardedChunk("HostBridge_Parameters::SetChunk", [&]() -> AAX_Result {
        // The audio thread plays silence while the flag is up; it comes down whatever happens,
        // so that a controls chunk alone or a refused chunk leaves no silent instance behind.
        RestoreScope restoring(mIsRestoringState);
        if (chunk == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        CLog::LogMessage("parameters", LOG_INFO, "HostBridge_Parameters::SetChunk IN ", static_cast<std::int32_t>(id),
                         " size = ", chunk->fSize);
        if (id != kProductID)
            return AAX_CEffectParameters::SetChunk(id, chunk);
        if (chunk->fSize < 0) {
            CLog::LogMessage("parameters", LOG_ERROR, "HostBridge_Parameters::SetChunk: a plug-in chunk of negative size ",
                             chunk->fSize, " is refused");
            return AAX_ERROR_MALFORMED_CHUNK;
        }
        AAX_Result result = AAX_SUCCESS;
        if (mFakeHost != nullptr && !mFakeHost->SetState(static_cast<std::uint32_t>(chunk->fSize), chunk->fData)) {
            CLog::LogMessage("parameters", LOG_ERROR, "HostBridge_Parameters::SetChunk: the plug-in chunk is malformed; ",
                             "the plug-in keeps its state");
            result = AAX_ERROR_MALFORMED_CHUNK;
        }
        CLog::LogMessage("parameters", LOG_INFO, "HostBridge_Parameters::SetChunk OUT ", static_cast<std::int32_t>(id),
                         " size = ", chunk->fSize);
        return result;
    });
}
