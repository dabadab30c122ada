#pragma once

#include "wrapperlib/src/Params/BaseParameter.h"

#include <cstdint>

namespace Kestova::WrapperLib {

// The controller's parameter table as the editor's per-parameter bridges reach it.
class IParamManager
{
public:
    virtual ~IParamManager() = default;
    // Registers `listener` with the parameter and hands out a controller id of its own.
    virtual std::int32_t RegisterParamListener(std::uint32_t paramId, IParamListener* listener) = 0;
    virtual void UnregisterParamListener(std::uint32_t paramId, IParamListener* listener) = 0;
};

} // namespace Kestova::WrapperLib
