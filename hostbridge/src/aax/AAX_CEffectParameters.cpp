/*
 * Answers the host by looking identifiers up in mParameterManager and turning a failed lookup into
 * an error code. A value change travels in steps: SetParameterNormalizedValue() posts it to the
 * controller, UpdateParameterNormalizedValue() stores it and marks its packets dirty, and
 * GenerateCoefficients() sends the dirty packets. SetChunk() puts restored values through the same
 * update step. Saving needs GetChunkSize() before GetChunk(), because the second compares its data
 * with the size the first remembered.
 */
#include "hostbridge/src/aax/AAX_CEffectParameters.h"

#include "basictools/log/Log.h"

#include <cmath>
#include <cstring>

using Kestova::CLog;

namespace {

// Shared by all instances in the module and atomic, so instances may be created and destroyed on
// different threads.
std::atomic<std::int32_t> gLiveInstances{0};

// Accepts an identifier only if its terminator lies within the first 256 bytes, so at most 255
// characters. This bounds the scan before the pointer is converted to a string_view, which would
// look for the terminator without a limit.
bool ValidId(AAX_CParamID id)
{
    return id != nullptr && std::memchr(id, 0, 256) != nullptr;
}

} // namespace

// Cuts by bytes and still terminates: "Volume" with capacity 5 becomes "Volu" and gives false. A
// null buffer or a capacity below 1 also gives false, with nothing written.
bool AAX_CopyText(const std::string& text, char* out, std::int32_t capacity)
{
    if (out == nullptr || capacity <= 0)
        return false;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n == text.size();
}

AAX_CEffectParameters::AAX_CEffectParameters()
{
    gLiveInstances.fetch_add(1);
}

AAX_CEffectParameters::~AAX_CEffectParameters()
{
    gLiveInstances.fetch_sub(1);
}

std::int32_t AAX_CEffectParameters::LiveInstanceCount()
{
    return gLiveInstances.load();
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    // Stored before EffectInit() runs, so a plug-in's override can already reach the host through
    // Controller().
    mController = controller;
    return EffectInit();
}

// Only the link to the host is dropped; the parameters and their values stay. From here on
// SetParameterNormalizedValue() applies values directly, and touch and release calls fail.
AAX_Result AAX_CEffectParameters::Uninitialize()
{
    mController = nullptr;
    return AAX_SUCCESS;
}

// Every field starts as zero bytes, whatever its index. A null or empty buffer counts as success.
AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, std::uint32_t size) const
{
    if (data != nullptr && size > 0)
        std::memset(data, 0, size);
    return AAX_SUCCESS;
}

// Without a controller the dispatcher returns AAX_ERROR_NULL_OBJECT and the packets stay dirty.
AAX_Result AAX_CEffectParameters::GenerateCoefficients()
{
    return mPacketDispatcher.Dispatch(mParameterManager, mController);
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(std::int32_t index, char* id, std::int32_t capacity) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameter(index);
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // A cut identifier is an error here, unlike a cut name, because it would no longer find its
    // parameter in later calls.
    return AAX_CopyText(parameter->Identifier(), id, capacity) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, char* name, std::int32_t capacity) const
{
    const AAX_IParameter* parameter = ValidId(id) ? mParameterManager.GetParameterByID(id) : nullptr;
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // The result of the copy is ignored on purpose of display: a shortened name is still usable,
    // so the call succeeds.
    AAX_CopyText(parameter->Name(), name, capacity);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
    const AAX_IParameter* parameter = ValidId(id) ? mParameterManager.GetParameterByID(id) : nullptr;
    if (parameter == nullptr || value == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    *value = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const
{
    const AAX_IParameter* parameter = ValidId(id) ? mParameterManager.GetParameterByID(id) : nullptr;
    if (parameter == nullptr || value == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    *value = parameter->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) const
{
    const AAX_IParameter* parameter = ValidId(id) ? mParameterManager.GetParameterByID(id) : nullptr;
    if (parameter == nullptr || steps == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    *steps = parameter->GetNumberOfSteps();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const
{
    const AAX_IParameter* parameter = ValidId(id) ? mParameterManager.GetParameterByID(id) : nullptr;
    if (parameter == nullptr || automatable == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    *automatable = parameter->Automatable();
    return AAX_SUCCESS;
}

// Formats the value passed in, not the parameter's current one, and changes nothing, so the host
// can ask for the text of any position. Text that does not fit is cut and still counts as success.
AAX_Result AAX_CEffectParameters::GetParameterValueString(AAX_CParamID id, double normalized, char* text,
                                                          std::int32_t capacity) const
{
    const AAX_IParameter* parameter = ValidId(id) ? mParameterManager.GetParameterByID(id) : nullptr;
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (std::isnan(normalized))
        return AAX_ERROR_INVALID_ARGUMENT;
    AAX_CopyText(parameter->ValueString(normalized), text, capacity);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
    if (!ValidId(id) || mParameterManager.GetParameterByID(id) == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // Refused before the controller sees it, so the host is never asked to record such a value.
    if (std::isnan(value)) {
        CLog::LogMessage("parameters", Kestova::LOG_ERROR, "SetParameterNormalizedValue: ", id, " refused a value that is not a number");
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    // The host records the change and sends it back as an update; without a host it is applied.
    if (mController != nullptr)
        return mController->PostParameterValue(id, value);
    return UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter);
}

// The one place in this class where a parameter's value changes after setup, for host updates,
// direct sets and restored chunks alike. The source argument makes no difference.
AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource)
{
    AAX_IParameter* parameter = ValidId(id) ? mParameterManager.GetParameterByID(id) : nullptr;
    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (!parameter->SetNormalizedValue(value)) {
        CLog::LogMessage("parameters", Kestova::LOG_ERROR, "UpdateParameterNormalizedValue: ", id,
                         " refused a value that is not a number");
        return AAX_ERROR_INVALID_ARGUMENT;
    }
    // Counts accepted updates, including those that leave the value the same. Relaxed order is
    // enough for a plain counter, but a reader must not take it as a sign that other data is
    // visible.
    mPlugInChanges.fetch_add(1, std::memory_order_relaxed);
    // Only marks the packets; the algorithm gets the value at the next GenerateCoefficients().
    return mPacketDispatcher.SetDirty(id);
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
    return mController != nullptr ? mController->TouchParameter(id) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
    return mController != nullptr ? mController->ReleaseParameter(id) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const
{
    if (count == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const
{
    if (id == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *id = index == 0 ? kAAX_ControlsChunkID : 0;
    return index == 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_INDEX;
}

// Entries follow the manager's order. The index stays within NumParameters(), so GetParameter()
// cannot return null here.
void AAX_CEffectParameters::BuildControlsChunk(AAX_CChunkDataParser& parser) const
{
    parser.Clear();
    for (std::int32_t i = 0; i < mParameterManager.NumParameters(); ++i) {
        const AAX_IParameter* parameter = mParameterManager.GetParameter(i);
        parser.AddDouble(parameter->Identifier(), parameter->GetNormalizedValue());
    }
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (id != kAAX_ControlsChunkID) {
        *size = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    AAX_CChunkDataParser parser;
    BuildControlsChunk(parser);
    // The size depends on the identifiers and not on the values: one parameter named "gain" takes
    // 8 + 2 + 4 + 8 = 22 bytes. A value that changes between the two calls therefore does no harm,
    // but an added or removed parameter does.
    mControlsChunkSize = static_cast<std::uint32_t>(parser.Serialize().size());
    *size = mControlsChunkSize;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (id != kAAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    AAX_CChunkDataParser parser;
    BuildControlsChunk(parser);
    const std::vector<unsigned char> data = parser.Serialize();
    // The data is rebuilt, so it must still match the size reported earlier, and the host's fSize
    // must have room for it. Without an earlier GetChunkSize() the remembered size is 0 and the
    // call fails, as even an empty list takes 8 bytes.
    if (data.empty() || data.size() != mControlsChunkSize || chunk->fSize < static_cast<std::int32_t>(data.size()))
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    chunk->fVersion = kAAX_ChunkVersion;
    chunk->fChunkID = id;
    // Cleared first and copied with one byte held back, so the name is always terminated.
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    std::strncpy(chunk->fName, "Complete Controls State", sizeof chunk->fName - 1);
    std::memcpy(chunk->fData, data.data(), data.size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (chunk == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    if (id != kAAX_ControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    // Must come before the cast to size_t below, which would turn -1 into a huge length.
    if (chunk->fSize < 0) {
        CLog::LogMessage("parameters", Kestova::LOG_ERROR, "SetChunk: controls chunk of negative size ", chunk->fSize);
        return AAX_ERROR_MALFORMED_CHUNK;
    }
    AAX_CChunkDataParser parser;
    std::string error;
    // The whole chunk is parsed before the first parameter is touched, so a malformed one cannot
    // leave the instance half restored.
    if (!parser.Parse(reinterpret_cast<const unsigned char*>(chunk->fData), static_cast<std::size_t>(chunk->fSize),
                      error)) {
        CLog::LogMessage("parameters", Kestova::LOG_ERROR, "SetChunk: ", error, "; nothing restored");
        return AAX_ERROR_MALFORMED_CHUNK;
    }
    // Identifiers this instance does not have are skipped: a session saved with another version.
    for (const auto& [identifier, value] : parser.Entries())
        if (mParameterManager.GetParameterByID(identifier) != nullptr)
            UpdateParameterNormalizedValue(identifier.c_str(), value, AAX_eUpdateSource_Chunk);
    return AAX_SUCCESS;
}
