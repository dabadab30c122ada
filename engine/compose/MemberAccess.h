#pragma once

#include "engine/framework/ModuleParameter.h"
#include "engine/framework/UnitModule.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Kestova::dsp::detail {

// The parameter record behind `index` of any module a composite may hold: a unit module's own
// table, or whatever a container, cloner or spreader resolves the index to. Null outside.
template <typename M>
ModuleParameter* ParameterRecord(M& module, std::uint32_t index)
{
    if constexpr (std::is_base_of_v<UnitModule, M>)
        return index < module.GetParameterCount() ? &module.Parameter(index) : nullptr;
    else
        return module.FindParameter(index);
}

// Writes a plain value into a stand-alone own-table entry the way UnitModule::SetPlainParameter
// does: the value only counts as a change when the entry was not already marked.
inline void StorePlain(ModuleParameter& parameter, std::uint8_t& changed, float plain)
{
    if (changed == 0 && plain != parameter.GetPlain())
        changed = 1;
    parameter.mPlain = plain;
    parameter.mSyncState = ModuleParameter::kPlainNewer;
}

// Writes a normalized value into a stand-alone own-table entry (plain value stale); marks it
// changed when the value differs.
inline void StoreNormalized(ModuleParameter& parameter, std::uint8_t& changed, float normalized)
{
    if (normalized != parameter.GetNormalized())
        changed = 1;
    parameter.mNormalized = normalized;
    parameter.mSyncState = ModuleParameter::kNormalizedNewer;
}

// A plain value that cannot be stored as such (NaN, infinite) becomes the nearer bound.
inline float SanitizePlainValue(const ModuleParameter& parameter, float plain)
{
    if (std::isfinite(plain))
        return plain;
    const float low = parameter.mLowerBound < parameter.mUpperBound ? parameter.mLowerBound : parameter.mUpperBound;
    const float high = parameter.mLowerBound < parameter.mUpperBound ? parameter.mUpperBound : parameter.mLowerBound;
    return plain > 0.0f ? high : low;
}

} // namespace Kestova::dsp::detail
