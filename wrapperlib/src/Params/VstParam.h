#pragma once

#include "basictools/math/mapping/MappedRange.h"
#include "wrapperlib/src/Params/HostParam.h"
#include "wrapperlib/src/Params/ParamArena.h"

#include "public.sdk/source/vst/vstparameters.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// A parameter the host sees. Its value is always the SDK's normalised value in 0..1 (origins 0
// and 1 may leave it outside); discrete parameters show their item names, continuous ones the
// value mapping's plain value.
class VstParam final : public Steinberg::Vst::Parameter, public HostParam
{
public:
    VstParam(std::uint32_t id, std::uint8_t type, const std::string& title, const std::string& unit,
             float defaultNormalized, std::int32_t flags, std::vector<std::string> itemNames,
             std::int32_t unitId, const MappingTools::MappedRange& mapping);
    // The same with title and item names read in place from the descriptor set.
    VstParam(std::uint32_t id, std::uint8_t type, SharedName title, const std::string& unit, float defaultNormalized,
             std::int32_t flags, SharedItemNames itemNames, std::int32_t unitId,
             const MappingTools::MappedRange& mapping);
    ~VstParam() override;

    // Made inside a ParamArena scope, from its block (an instance makes thousands at start).
    static void* operator new(std::size_t bytes) { return ParamArena::Allocate(bytes); }
    static void operator delete(void* object) noexcept { ParamArena::Release(object); }
    // Block room for `count` parameters.
    static constexpr std::size_t ArenaBytes(std::size_t count)
    {
        return ParamArena::BytesFor(count, sizeof(VstParam));
    }

    const ParamValue& GetValue() const override;
    // The stored normalised value. The message thread writes it while the host's UI thread reads
    // it (on Linux the two differ), so both go through one atomic word.
    double LoadNormalized() const override
    {
        return std::atomic_ref<double>(const_cast<double&>(valueNormalized)).load(std::memory_order_relaxed);
    }
    // The SDK's setter with the same clamping, its store atomic.
    bool setNormalized(Steinberg::Vst::ParamValue value) override;
    bool StoreHostNormalized(double value) override { return setNormalized(value); }
    void FillHostInfo(Steinberg::Vst::ParameterInfo& destination) const override { destination = info; }
    HostValueFormat GetValueFormat() const override
    {
        return {IsDiscrete(), GetItemNames(), mValueMapping, info.stepCount};
    }
    void SetHostDefault(double normalized) override { info.defaultNormalizedValue = normalized; }
    void OnValueStored(const ParamValue& value, std::int32_t controllerId) override;
    void SetName(const std::string& name) override;

    void toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue valueNormalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plainValue) const override;

    const MappingTools::MappedRange& GetValueMapping() const override { return mValueMapping; }
    void SetValueMapping(const MappingTools::MappedRange& mapping) override { mValueMapping = mapping; }
    void SetUnitText(const std::string& unit) override;

private:
    void SetUpInfo(std::uint32_t id, const std::string& title, const std::string& unit, float defaultNormalized,
                   std::int32_t flags, std::int32_t unitId);
    void StoreNormalized(double value)
    {
        std::atomic_ref<double>(valueNormalized).store(value, std::memory_order_relaxed);
    }
    bool IsDiscrete() const { return GetType() != 0; }

    MappingTools::MappedRange mValueMapping;
};

} // namespace Kestova::WrapperLib
