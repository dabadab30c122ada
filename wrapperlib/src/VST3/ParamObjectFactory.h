#pragma once

// Parameter objects made from their descriptors, as the controller creates a slot's parameters:
// a host parameter (VstParam, with the host's ParameterInfo fields) or an internal one.

#include "wrapperlib/src/Params/InternalParam.h"
#include "wrapperlib/src/Params/MidiHelperParam.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova::WrapperLib {

// The host's title for a descriptor: its display name, else its name, else "Undefined" (a host
// shows an empty title as a blank row).
const std::string& HostTitle(const ParamDescriptor& descriptor);

// Both read their title and item names in place from the descriptor and its item list: the
// descriptor must outlive them (the process's sets do: they stay until the module unloads), so a
// temporary one is refused.
// Ref-counted by the SDK: the caller hands it to a parameter container or releases it.
VstParam* MakeVstParam(std::uint32_t paramId, const ParamDescriptor& descriptor);
std::unique_ptr<InternalParam> MakeInternalParam(std::uint32_t paramId, const ParamDescriptor& descriptor);
// The host sees it exactly as the VstParam MakeVstParam would make from the same descriptor.
std::unique_ptr<MidiHelperParam> MakeMidiHelperParam(std::uint32_t paramId, const ParamDescriptor& descriptor);
std::unique_ptr<MidiHelperParam> MakeMidiHelperParam(std::uint32_t paramId, const ParamDescriptor&& descriptor) = delete;
VstParam* MakeVstParam(std::uint32_t paramId, const ParamDescriptor&& descriptor) = delete;
std::unique_ptr<InternalParam> MakeInternalParam(std::uint32_t paramId, const ParamDescriptor&& descriptor) = delete;

} // namespace Kestova::WrapperLib
