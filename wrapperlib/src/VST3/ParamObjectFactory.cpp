/*
 * Turns a parameter descriptor into one of three parameter objects. Each maker first logs an
 * unnamed descriptor, then builds the object all the same, with a title that is never empty. The
 * two host-style kinds get a default forced into 0..1, while the internal kind takes the
 * descriptor's default as it is.
 */
#include "wrapperlib/src/VST3/ParamObjectFactory.h"

#include "basictools/log/LogForms.h"

#include <algorithm>
#include <cmath>

namespace Kestova::WrapperLib {

namespace {

void CheckInitialised(const ParamDescriptor& descriptor, std::uint32_t paramId)
{
    if (descriptor.mName.empty())
        KLOG_AT("internal", LOG_ERROR, "descriptor is not initialized", KLOG_VAR(paramId));
}

float HostDefault(const ParamDescriptor& descriptor)
{
    // A data default logs and reads 0; the host is only ever given a default inside 0..1.
    const float defaultValue = descriptor.mDefaultValue.GetFloat();
    // NaN must be caught first, since std::clamp would let it through. So 1.5 becomes 1, -0.2
    // becomes 0 and NaN becomes 0.
    return std::isnan(defaultValue) ? 0.0f : std::clamp(defaultValue, 0.0f, 1.0f);
}

} // namespace

// Prefers the display name, then the name, then a fixed text. The reference may point into the
// descriptor, so it holds only while that lives and its names stay unchanged.
const std::string& HostTitle(const ParamDescriptor& descriptor)
{
    static const std::string kUndefined = "Undefined";
    if (!descriptor.mDisplayName.empty())
        return descriptor.mDisplayName;
    if (!descriptor.mName.empty())
        return descriptor.mName;
    return kUndefined;
}

// Returns a raw pointer from new, so the caller must see to its ownership, unlike the two makers
// below.
VstParam* MakeVstParam(std::uint32_t paramId, const ParamDescriptor& descriptor)
{
    CheckInitialised(descriptor, paramId);
    const float defaultValue = HostDefault(descriptor);
    return new VstParam(paramId, descriptor.mDiscrete, SharedName(HostTitle(descriptor)), descriptor.mUnit, defaultValue,
                        static_cast<std::int32_t>(descriptor.mHostFlags), SharedItemNames(descriptor.GetItemTexts()),
                        descriptor.mVstUnitId, descriptor.mValueMapping);
}

std::unique_ptr<MidiHelperParam> MakeMidiHelperParam(std::uint32_t paramId, const ParamDescriptor& descriptor)
{
    CheckInitialised(descriptor, paramId);
    return std::make_unique<MidiHelperParam>(paramId, descriptor.mDiscrete, SharedName(HostTitle(descriptor)),
                                             descriptor.mUnit, HostDefault(descriptor),
                                             static_cast<std::int32_t>(descriptor.mHostFlags),
                                             SharedItemNames(descriptor.GetItemTexts()), descriptor.mVstUnitId,
                                             descriptor.mValueMapping);
}

std::unique_ptr<InternalParam> MakeInternalParam(std::uint32_t paramId, const ParamDescriptor& descriptor)
{
    CheckInitialised(descriptor, paramId);
    // Host flags, unit id and value mapping are not passed on here.
    return std::make_unique<InternalParam>(paramId, SharedName(HostTitle(descriptor)), descriptor.mDiscrete,
                                           SharedItemNames(descriptor.GetItemTexts()), descriptor.mUnit,
                                           descriptor.mDefaultValue);
}

} // namespace Kestova::WrapperLib
