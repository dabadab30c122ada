#include "wrapperlib/src/Params/VstParam.h"

#include "basictools/log/LogForms.h"

#include <algorithm>
#include <cmath>

namespace Kestova::WrapperLib {

// A parameter block hands out storage aligned like the heap's.
static_assert(alignof(VstParam) <= alignof(std::max_align_t));

VstParam::VstParam(std::uint32_t id, std::uint8_t type, const std::string& title, const std::string& unit,
                   float defaultNormalized, std::int32_t flags, std::vector<std::string> itemNames,
                   std::int32_t unitId, const MappingTools::MappedRange& mapping)
    : HostParam(id, title, type, std::move(itemNames), unit, defaultNormalized)
    , mValueMapping(mapping)
{
    SetUpInfo(id, title, unit, defaultNormalized, flags, unitId);
}

VstParam::VstParam(std::uint32_t id, std::uint8_t type, SharedName title, const std::string& unit,
                   float defaultNormalized, std::int32_t flags, SharedItemNames itemNames, std::int32_t unitId,
                   const MappingTools::MappedRange& mapping)
    : HostParam(id, title, type, itemNames, unit, defaultNormalized)
    , mValueMapping(mapping)
{
    SetUpInfo(id, title.Get(), unit, defaultNormalized, flags, unitId);
}

void VstParam::SetUpInfo(std::uint32_t id, const std::string& title, const std::string& unit, float defaultNormalized,
                         std::int32_t flags, std::int32_t unitId)
{
    FillParameterInfo(info, id, title, unit, std::max<std::int32_t>(static_cast<std::int32_t>(GetItemCount()) - 1, 0),
                      defaultNormalized, flags, unitId);
    precision = 4;
    valueNormalized = std::clamp(static_cast<double>(defaultNormalized), 0.0, 1.0);
    if (std::isnan(defaultNormalized))
        valueNormalized = 0.0;
}

VstParam::~VstParam() = default;

const ParamValue& VstParam::GetValue() const
{
    // Refreshed by every reader, on any thread (the host's, the message thread, the audio
    // thread): the value object's float is one atomic word, so reads and refreshes never race.
    mValue.SetFloat(static_cast<float>(LoadNormalized()));
    return mValue;
}

void VstParam::OnValueStored(const ParamValue& value, std::int32_t controllerId)
{
    const float normalized = value.GetFloat();
    if (std::isnan(normalized)) {
        // A NaN would reach the host and the engine as the parameter's value: keep the last one.
        KLOG_AT("parameters", LOG_ERROR, "NaN value refused for parameter ", GetName());
        return;
    }
    if (static_cast<std::uint32_t>(controllerId) <= 1u)
        StoreNormalized(normalized);
    else
        setNormalized(normalized);
}

bool VstParam::setNormalized(Steinberg::Vst::ParamValue value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == LoadNormalized())
        return false;
    StoreNormalized(value);
    changed();
    return true;
}

void VstParam::SetName(const std::string& name)
{
    const std::string title = name.empty() ? std::string("Undefined") : name;
    BaseParameter::SetName(title);
    CopyToString128(title, info.title);
    // The same text: copied, not converted a second time (a start makes thousands of these).
    std::copy(std::begin(info.title), std::end(info.title), std::begin(info.shortTitle));
}

void VstParam::SetUnitText(const std::string& unit)
{
    SetUnit(unit);
    CopyToString128(DisplayedUnit(unit), info.units);
}

Steinberg::Vst::ParamValue VstParam::toPlain(Steinberg::Vst::ParamValue valueNormalized) const
{
    return GetValueFormat().ToPlain(valueNormalized);
}

Steinberg::Vst::ParamValue VstParam::toNormalized(Steinberg::Vst::ParamValue plainValue) const
{
    return GetValueFormat().ToNormalized(plainValue);
}

void VstParam::toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const
{
    GetValueFormat().ToString(valueNormalized, string);
}

bool VstParam::fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const
{
    return GetValueFormat().FromString(string, valueNormalized);
}

} // namespace Kestova::WrapperLib
