#pragma once

#include "basictools/math/mapping/MappedRange.h"
#include "wrapperlib/src/Params/HostParam.h"
#include "wrapperlib/src/Params/ParamArena.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestova::WrapperLib {

// A host parameter kept out of the SDK's container: the controller lists it and answers the
// host's calls for it, filling its ParameterInfo when asked. An instance has two thousand hidden
// MIDI controller helpers; as SDK parameters each would carry its own 800-byte record of texts.
// Values behave as VstParam's: normalised, clamped, NaN refused, atomic for the host's thread.
class MidiHelperParam final : public HostParam
{
public:
    MidiHelperParam(std::uint32_t id, std::uint8_t type, SharedName title, const std::string& unit,
                    float defaultNormalized, std::int32_t flags, SharedItemNames itemNames, std::int32_t unitId,
                    const MappingTools::MappedRange& mapping);

    // Made inside a ParamArena scope, from its block, like the host's other parameters.
    static void* operator new(std::size_t bytes) { return ParamArena::Allocate(bytes); }
    static void operator delete(void* object) noexcept { ParamArena::Release(object); }
    static constexpr std::size_t ArenaBytes(std::size_t count)
    {
        return ParamArena::BytesFor(count, sizeof(MidiHelperParam));
    }

    const ParamValue& GetValue() const override;
    void OnValueStored(const ParamValue& value, std::int32_t controllerId) override;
    void SetName(const std::string& name) override;

    double LoadNormalized() const override
    {
        return std::atomic_ref<double>(const_cast<double&>(mNormalized)).load(std::memory_order_relaxed);
    }
    bool StoreHostNormalized(double value) override;
    void FillHostInfo(Steinberg::Vst::ParameterInfo& info) const override;
    HostValueFormat GetValueFormat() const override;
    void SetHostDefault(double normalized) override { mHostDefault = normalized; }
    const MappingTools::MappedRange& GetValueMapping() const override { return mValueMapping; }
    void SetValueMapping(const MappingTools::MappedRange& mapping) override { mValueMapping = mapping; }
    void SetUnitText(const std::string& unit) override { SetUnit(unit); }

private:
    std::int32_t StepCount() const;

    MappingTools::MappedRange mValueMapping;
    double mNormalized = 0.0;
    double mHostDefault = 0.0;
    std::int32_t mFlags = 0;
    std::int32_t mUnitId = 0;
};

} // namespace Kestova::WrapperLib
