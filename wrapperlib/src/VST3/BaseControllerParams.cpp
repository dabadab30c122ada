#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/Params/VstParam.h"

#include <stdexcept>

// The controller's parameter side: creation from the descriptors, the host's normalised values,
// the central setter and the reserved tables. Message thread unless stated otherwise.

namespace Kestova::WrapperLib {

using namespace Steinberg;

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID)
{
    return 0.0;
}

tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID, Vst::ParamValue)
{
    return kResultFalse;
}

bool BaseController::CreateAndAddAllParameters(std::int32_t, std::int32_t)
{
    return true;
}

BaseParameter* BaseController::FindBaseParameter(std::uint32_t)
{
    return nullptr;
}

VstParam* BaseController::GetVstParam(std::uint32_t)
{
    return nullptr;
}

void BaseController::PushParamDataToEngine(std::uint32_t, const ParamValue&) {}

bool BaseController::HandleProgramChange(std::uint32_t, float, std::int32_t)
{
    return false;
}

void BaseController::BindReservedParams(std::int32_t) {}

std::int32_t BaseController::RegisterParamListener(std::uint32_t paramId, IParamListener* listener)
{
    return AddParamListener(paramId, listener);
}

void BaseController::UnregisterParamListener(std::uint32_t paramId, IParamListener* listener)
{
    RemoveParamListener(paramId, listener);
}

ParamInterface& BaseController::GetParam(std::uint32_t paramId)
{
    throw std::out_of_range("ParamInterface " + std::to_string(paramId) + " not found");
}

bool BaseController::SetParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value)
{
    ParamValue copy(value);
    return SetParamValueInOut(origin, paramId, copy);
}

bool BaseController::SetParamValueInOut(std::int32_t, std::uint32_t, ParamValue&)
{
    return false;
}

void BaseController::BeginEdit(std::int32_t, std::uint32_t) {}
void BaseController::EndEdit(std::int32_t, std::uint32_t) {}

void BaseController::SetParamTitle(std::uint32_t paramId, const std::string& title)
{
    RenameParam(paramId, title);
}

std::int32_t BaseController::RenameParam(std::uint32_t, const std::string&)
{
    return 0;
}

void BaseController::SetParamDefault(std::uint32_t, float) {}
void BaseController::SetParamValueMapping(std::uint32_t, const MappingTools::MappedRange&) {}
void BaseController::SetParamUnit(std::uint32_t, const std::string&) {}

std::int32_t BaseController::AddParamListener(std::uint32_t, IParamListener*)
{
    const std::uint32_t origin = mNextListenerOrigin;
    mNextListenerOrigin = ((origin - 9u) % 4294967285u) + 11u;
    return static_cast<std::int32_t>(origin);
}

void BaseController::RemoveParamListener(std::uint32_t, IParamListener*) {}
void BaseController::MoveParamListener(IParamListener*, std::uint32_t, std::uint32_t) {}

ParamInterface* BaseController::GetMandatoryParam(std::int32_t, std::int32_t)
{
    return nullptr;
}

ParamInterface* BaseController::GetReservedVstParam(std::int32_t, std::int32_t)
{
    throw std::out_of_range("ParamInterface for reserved vst not found");
}

ParamInterface* BaseController::GetReservedInternalParam(std::int32_t, std::int32_t)
{
    throw std::out_of_range("ParamInterface for reserved internal not found");
}

std::uint32_t BaseController::GetReservedVstParamId(std::int32_t, std::int32_t) const
{
    return kNoParamId;
}

std::uint32_t BaseController::GetReservedInternalParamId(std::int32_t, std::int32_t) const
{
    return kNoParamId;
}

std::uint32_t BaseController::GetMandatoryParamId(std::int32_t, std::int32_t)
{
    return kNoParamId;
}

const char* BaseController::GetMandatoryParamName(std::int32_t)
{
    return "";
}

const char* BaseController::GetReservedVstParamName(std::int32_t)
{
    return "";
}

const char* BaseController::GetReservedInternalParamName(std::int32_t)
{
    return "";
}

void BaseController::RecordUndoableParamChange(std::int32_t, std::uint32_t, const ParamValue&, bool) {}

float BaseController::GetParamFloat(std::uint32_t)
{
    return -1.0f;
}

void BaseController::GetParamValueBytes(std::uint32_t, std::uint64_t& byteCount, const std::uint8_t*& bytes)
{
    byteCount = 0;
    bytes = nullptr;
}

float BaseController::GetParamFloat(std::uint32_t, bool& changed)
{
    changed = false;
    return -1.0f;
}

void BaseController::GetParamData(std::uint32_t, std::uint32_t& size, const void*& data, bool& changed)
{
    size = 0;
    data = nullptr;
    changed = false;
}

Vst::ParamID BaseController::GetProgramChangeParamId(std::int32_t) const
{
    return Vst::kNoParamId;
}

std::int32_t BaseController::ResolveParamName(const std::string&) const
{
    return -1;
}

} // namespace Kestova::WrapperLib
