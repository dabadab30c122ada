/*
 * Builds a parameter that keeps its own value, a float or a block of bytes, by giving the base
 * class a float default and then storing the whole start value.
 */
#include "wrapperlib/src/Params/InternalParam.h"

#include <cstddef>

namespace Kestova::WrapperLib {

// A parameter block hands out storage aligned like the heap's.
static_assert(alignof(InternalParam) <= alignof(std::max_align_t));

// The base takes only a float default, so a value that holds data passes 0 and is not asked for a
// float.
InternalParam::InternalParam(std::uint32_t id, const std::string& name, std::uint8_t type,
                             std::vector<std::string> itemNames, const std::string& unit, const ParamValue& value)
    : BaseParameter(id, name, type, std::move(itemNames), unit, value.HoldsData() ? 0.0f : value.GetFloat())
{
    mValue = value;
}

// Name and item names stay in the descriptor set, which therefore has to outlive the parameter.
InternalParam::InternalParam(std::uint32_t id, SharedName name, std::uint8_t type, SharedItemNames itemNames,
                             const std::string& unit, const ParamValue& value)
    : BaseParameter(id, name, type, itemNames, unit, value.HoldsData() ? 0.0f : value.GetFloat())
{
    mValue = value;
}

} // namespace Kestova::WrapperLib
