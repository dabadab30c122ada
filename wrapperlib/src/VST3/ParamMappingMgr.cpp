/*
 * Keeps one atomic suspend flag per slot; a slot outside 0..2 is ignored.
 */
#include "wrapperlib/src/VST3/ParamMappingMgr.h"

namespace Kestova::WrapperLib {

void ParamMappingMgr::SetSuspended(std::int32_t slot, bool suspended)
{
    if (slot >= 0 && slot < static_cast<std::int32_t>(mSuspended.size()))
        mSuspended[static_cast<std::size_t>(slot)].store(suspended, std::memory_order_relaxed);
}

// Reads the flags one after another, so concurrent changes may be seen in part.
bool ParamMappingMgr::IsAnySuspended() const
{
    for (const auto& flag : mSuspended)
    {
        if (flag.load(std::memory_order_relaxed))
            return true;
    }
    return false;
}

} // namespace Kestova::WrapperLib
