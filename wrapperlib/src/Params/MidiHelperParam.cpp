/*
 * Holds a host parameter's normalised value in one double, stored through atomic_ref so that other
 * threads can read it without a lock. Changes arrive through OnValueStored, which passes them to
 * StoreHostNormalized for clamping unless they come from the host's own origins. The host's record
 * and text rules are put together on request from the members and the current item count.
 */
#include "wrapperlib/src/Params/MidiHelperParam.h"

#include "basictools/log/LogForms.h"

#include <algorithm>
#include <cmath>

namespace Kestova::WrapperLib {

static_assert(alignof(MidiHelperParam) <= alignof(std::max_align_t));

MidiHelperParam::MidiHelperParam(std::uint32_t id, std::uint8_t type, SharedName title, const std::string& unit,
                                 float defaultNormalized, std::int32_t flags, SharedItemNames itemNames,
                                 std::int32_t unitId, const MappingTools::MappedRange& mapping)
    : HostParam(id, title, type, itemNames, unit, defaultNormalized)
    , mValueMapping(mapping)
    , mHostDefault(defaultNormalized)
    , mFlags(flags)
    , mUnitId(unitId)
{
    // NaN is tested first because clamp would let it through.
    mNormalized = std::isnan(defaultNormalized) ? 0.0 : std::clamp(static_cast<double>(defaultNormalized), 0.0, 1.0);
}

// The double is the real value; mValue is a float copy refreshed by each call, so a reference kept
// from an earlier call changes too.
const ParamValue& MidiHelperParam::GetValue() const
{
    mValue.SetFloat(static_cast<float>(LoadNormalized()));
    return mValue;
}

void MidiHelperParam::OnValueStored(const ParamValue& value, std::int32_t controllerId)
{
    const float normalized = value.GetFloat();
    if (std::isnan(normalized)) {
        KLOG_AT("parameters", LOG_ERROR, "NaN value refused for parameter ", GetName());
        return;
    }
    // The host's own origins store the value as it came (outside 0..1 too), as VstParam does.
    if (static_cast<std::uint32_t>(controllerId) <= 1u)
        std::atomic_ref<double>(mNormalized).store(normalized, std::memory_order_relaxed);
    else
        StoreHostNormalized(normalized);
}

bool MidiHelperParam::StoreHostNormalized(double value)
{
    // Compared after clamping: with 1.0 stored, 1.5 counts as no change. NaN has to be kept out by
    // the caller, as OnValueStored does.
    value = std::clamp(value, 0.0, 1.0);
    if (value == LoadNormalized())
        return false;
    std::atomic_ref<double>(mNormalized).store(value, std::memory_order_relaxed);
    return true;
}

void MidiHelperParam::SetName(const std::string& name)
{
    BaseParameter::SetName(name.empty() ? std::string("Undefined") : name);
}

std::int32_t MidiHelperParam::StepCount() const
{
    // Four items make three steps. No items would give -1 and are held at 0, which VST 3 takes as
    // continuous.
    return std::max<std::int32_t>(static_cast<std::int32_t>(GetItemCount()) - 1, 0);
}

void MidiHelperParam::FillHostInfo(Steinberg::Vst::ParameterInfo& info) const
{
    FillParameterInfo(info, GetId(), GetName(), GetUnit(), StepCount(), mHostDefault, mFlags, mUnitId);
}

HostValueFormat MidiHelperParam::GetValueFormat() const
{
    // Any type other than 0 is discrete. The result refers to this parameter's item names and
    // mapping, so use it only while the parameter lives.
    return {GetType() != 0, GetItemNames(), mValueMapping, StepCount()};
}

} // namespace Kestova::WrapperLib
