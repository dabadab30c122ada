#pragma once

// The data-model base a plug-in derives from: it keeps the parameter manager, the packet
// dispatcher and the default controls chunk ('elck', "Complete Controls State"), and answers the
// host's parameter and chunk calls from them. A plug-in adds its parameters in EffectInit().
//
// Bad input from the host (unknown identifiers, values that are not numbers, malformed chunks,
// null pointers) is logged on "parameters" and answered with an error code; nothing changes.

#include "hostbridge/src/aax/AAX_CChunkDataParser.h"
#include "hostbridge/src/aax/AAX_CPacketDispatcher.h"
#include "hostbridge/src/aax/AAX_CParameterManager.h"
#include "hostbridge/src/aax/AAX_IEffectParameters.h"

#include <atomic>
#include <cstdint>

class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;

    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result Uninitialize() override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) const override;
    AAX_Result GenerateCoefficients() override;

    AAX_Result GetNumberOfParameters(std::int32_t* count) const override;
    AAX_Result GetParameterIDFromIndex(std::int32_t index, char* id, std::int32_t capacity) const override;
    AAX_Result GetParameterName(AAX_CParamID id, char* name, std::int32_t capacity) const override;
    AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
    AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) const override;
    AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const override;
    AAX_Result GetParameterValueString(AAX_CParamID id, double normalized, char* text,
                                       std::int32_t capacity) const override;
    AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;

    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;

    AAX_IController* Controller() const { return mController; }
    AAX_Result TouchParameter(AAX_CParamID id);
    AAX_Result ReleaseParameter(AAX_CParamID id);
    std::uint64_t PlugInChangeCount() const { return mPlugInChanges.load(std::memory_order_relaxed); }

    // Instances alive in this module (the module may unload when none is).
    static std::int32_t LiveInstanceCount();

protected:
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;

private:
    void BuildControlsChunk(AAX_CChunkDataParser& parser) const;

    AAX_IController* mController = nullptr;
    // The controls chunk's size as GetChunkSize() last reported it; GetChunk() refuses another.
    mutable std::uint32_t mControlsChunkSize = 0;
    std::atomic<std::uint64_t> mPlugInChanges{0};
};

// Copies `text` into `out` (at most capacity - 1 bytes and a terminator); false when it was cut.
bool AAX_CopyText(const std::string& text, char* out, std::int32_t capacity);
