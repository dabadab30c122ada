#pragma once

#include "basictools/math/mapping/MappedRange.h"
#include "wrapperlib/src/Params/BaseParameter.h"

#include <cstdint>
#include <string>

namespace Kestova::WrapperLib {

// The controller's parameter table as editors and parameter actions reach it. Every call comes
// from the message thread.
class IParamManager
{
public:
    virtual ~IParamManager() = default;

    // Registers `listener` with the parameter and hands out a controller id of its own.
    virtual std::int32_t RegisterParamListener(std::uint32_t paramId, IParamListener* listener) = 0;
    virtual void UnregisterParamListener(std::uint32_t paramId, IParamListener* listener) = 0;

    // Throws std::out_of_range "ParamInterface <id> not found" for an unknown id.
    virtual ParamInterface& GetParam(std::uint32_t paramId) = 0;
    // False when the value's kind or size does not fit the parameter.
    virtual bool SetParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value) = 0;
    virtual void BeginEdit(std::int32_t origin, std::uint32_t paramId) = 0;
    virtual void EndEdit(std::int32_t origin, std::uint32_t paramId) = 0;

    // Metadata that some parameters change at run time.
    virtual void SetParamTitle(std::uint32_t paramId, const std::string& title) = 0;
    virtual void SetParamDefault(std::uint32_t paramId, float normalizedDefault) = 0;
    virtual void SetParamValueMapping(std::uint32_t paramId, const MappingTools::MappedRange& range) = 0;
    virtual void SetParamUnit(std::uint32_t paramId, const std::string& unit) = 0;

    // A widget of the parameter was pressed: while MIDI learn is on, the parameter becomes the
    // learn target. True when learn took the press (the widget then leaves it alone).
    virtual bool NotifyParamTouched(std::uint32_t /*paramId*/) { return false; }
    // The index of the main engine's parameter that `paramId` drives; -1 when it drives none (the
    // plug-in's own parameters, those of another engine slot).
    virtual std::int32_t GetEngineBinding(std::uint32_t /*paramId*/) const { return -1; }
};

} // namespace Kestova::WrapperLib
