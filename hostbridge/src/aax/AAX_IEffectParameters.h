#pragma once

// The data model of one plug-in instance as the host drives it: set-up, parameters by
// identifier, the context's fields, coefficient packets and chunks. Every call may come from the
// host's data-model thread; none from the audio thread.

#include "hostbridge/src/aax/AAX_Host.h"
#include "hostbridge/src/aax/AAX_Types.h"

#include <cstdint>

class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;

    virtual AAX_Result Initialize(AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size) const = 0;
    // Delivers the packets of parameters changed since the last call through the controller.
    virtual AAX_Result GenerateCoefficients() = 0;

    virtual AAX_Result GetNumberOfParameters(std::int32_t* count) const = 0;
    // `id` receives at most `capacity` bytes, terminated.
    virtual AAX_Result GetParameterIDFromIndex(std::int32_t index, char* id, std::int32_t capacity) const = 0;
    virtual AAX_Result GetParameterName(AAX_CParamID id, char* name, std::int32_t capacity) const = 0;
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID id, std::int32_t* steps) const = 0;
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID id, bool* automatable) const = 0;
    virtual AAX_Result GetParameterValueString(AAX_CParamID id, double normalized, char* text,
                                               std::int32_t capacity) const = 0;
    // A change the plug-in asks for: the host is told (PostParameterValue) and updates later.
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    // The host's update of a parameter (automation, its own controls, a recorded change).
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;

    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const = 0;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const = 0;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const = 0;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) = 0;
};
