#pragma once

// What every parameter the host lists offers besides BaseParameter: its normalised value as the
// host reads and writes it, its ParameterInfo record and the value's texts and plain values. Two
// kinds implement it: VstParam (an SDK parameter in the controller's container) and
// MidiHelperParam (a small object the controller answers the host for itself).

#include "basictools/math/mapping/MappedRange.h"
#include "wrapperlib/src/Params/BaseParameter.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// The value <-> text and plain value rules of one host parameter: discrete parameters show their
// item names, continuous ones the value mapping's plain value.
struct HostValueFormat
{
    bool discrete;
    const std::vector<std::string>& items;
    const MappingTools::MappedRange& mapping;
    std::int32_t stepCount;

    Steinberg::Vst::ParamValue ToPlain(Steinberg::Vst::ParamValue normalized) const;
    Steinberg::Vst::ParamValue ToNormalized(Steinberg::Vst::ParamValue plain) const;
    void ToString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const;
    bool FromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const;
};

class HostParam : public BaseParameter
{
public:
    using BaseParameter::BaseParameter;

    // The stored normalised value; any thread may read it.
    virtual double LoadNormalized() const = 0;
    // Clamped to 0..1 and stored; false when it was already the value.
    virtual bool StoreHostNormalized(double value) = 0;
    virtual void FillHostInfo(Steinberg::Vst::ParameterInfo& info) const = 0;
    virtual HostValueFormat GetValueFormat() const = 0;
    // The default the host is shown (BaseParameter's default is set apart from it).
    virtual void SetHostDefault(double normalized) = 0;
    virtual const MappingTools::MappedRange& GetValueMapping() const = 0;
    virtual void SetValueMapping(const MappingTools::MappedRange& mapping) = 0;
    // Replaces the unit the host is shown (with the "s-ms"/"ms-s" shorthand) and the full text.
    virtual void SetUnitText(const std::string& unit) = 0;
};

// The unit a host is shown for a unit text: "s" for texts beginning "s-ms", "ms" for "ms-s".
std::string DisplayedUnit(const std::string& unit);

// UTF-8 text into a 128-unit host string: cut to 127 code units (never inside a surrogate pair)
// and terminated.
void CopyToString128(const std::string& utf8, Steinberg::Vst::String128 destination);

// The ParameterInfo every host parameter starts from; a title copied as the short title too.
void FillParameterInfo(Steinberg::Vst::ParameterInfo& info, std::uint32_t id, const std::string& title,
                       const std::string& unit, std::int32_t stepCount, double defaultNormalized,
                       std::int32_t flags, std::int32_t unitId);

} // namespace Kestova::WrapperLib
